#include "device_link.h"

#include "error_log.h"
#include "mscomm.h"
#include "number_text.h"
#include "common/runtime_error.h"
#include "shared_state.h"

#include <QWidget>
#include <chrono>
#include <thread>

namespace ws {

QString WindowText(QWidget *window)
{
    if (!window)
        return QStringLiteral("Communications");
    if (!window->windowTitle().isEmpty())
        return window->windowTitle();
    return QString::fromLatin1(window->metaObject()->className());
}

void OpenCommPort(MSComm &control, QWidget *window)
{
    Trap(QStringLiteral("OpenCommPort"), [window] { return WindowText(window); }, [&] {
        if (control.PortOpen())
            return;
        control.setCommPort(CommPortNumber);
        control.setInputLen(0);
        control.setPortOpen(true);
    });
}

void CloseCommPort(MSComm &control, QWidget *window)
{
    Trap(QStringLiteral("CloseCommPort"), [window] { return WindowText(window); }, [&] {
        if (control.PortOpen())
            control.setPortOpen(false);
    });
}

int16_t ValueToMSB(int32_t value)
{
    int16_t result = 0;
    Trap(QStringLiteral("ValueToMSB"), [] { return QStringLiteral("Communications"); }, [&] {
        const int32_t q = value / 256;
        if (q < -32768 || q > 32767)
            RaiseError(err::Overflow);
        result = int16_t(q);
    });
    return result;
}

int16_t ValueToLSB(int32_t value) { return int16_t(value & 255); }

void Delay(int32_t ms)
{
    if (ms <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}

int64_t PerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double GetElapsedSeconds()
{
    PerfCount = PerformanceCounter();
    if (PerfFrequency == 0)
        RaiseError(err::DivisionByZero);
    return RoundHalfEven(double(PerfCount - PerfStart) / double(PerfFrequency), 2);
}

double ToSigned16(double x) { return x > 32767 ? x - 65536 : x; }

static double angleToInteger(double angle, double fullScale, const char *source)
{
    double v = 0;
    Trap(QString::fromLatin1(source), [] { return QStringLiteral("General"); }, [&] {
        double r = angle * 32767.0 / fullScale;
        if (r > 32767)
            r -= 65536;
        if (r < 0)
            r += 65536;
        v = r;
    });
    return v;
}

double AngleToInteger90(double angle) { return angleToInteger(angle, 90.0, "AngleToInteger90"); }
double AngleToInteger180(double angle) { return angleToInteger(angle, 180.0, "AngleToInteger180"); }

double StoredAngleDegrees(double word, double fullScale) { return ToSigned16(word) / 32767.0 * fullScale; }

double LiveAngleWord(int high, int low)
{
    double w = high * 256 + low;
    if (w > 32767)
        w -= 65535;
    return w;
}

double LiveAngleX(double reducedWord) { return RoundHalfEven(reducedWord / 32767.0 * 180.0, 1); }
double LiveAngleY(double reducedWord) { return RoundHalfEven(reducedWord / 32767.0 * 90.0, 1); }

void SendCommand(MSComm &control, std::initializer_list<double> bytes, int gapMs)
{
    // Every value is converted before the first byte goes out, so that a bad
    // argument never leaves a lone command byte waiting in the device.
    QByteArray converted;
    for (double b : bytes)
        converted.append(char(ToByte(b)));
    for (int i = 0; i < converted.size(); ++i) {
        if (i > 0)
            Delay(gapMs);
        CommBuffer = QByteArray(1, converted.at(i));
        control.Output(CommBuffer);
    }
}

} // namespace ws
