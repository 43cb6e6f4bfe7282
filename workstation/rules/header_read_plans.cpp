/*
 * Builds the request lists for the four header reads and turns the reply bytes into the texts the
 * windows show. Each cell plan sends the ReadByte command with one address per cell, so its
 * expected bytes equal its cell count. PlanWaitMs adds the byte gap for each addressed request on
 * top of every wait. The text functions read bytes and words at fixed offsets of a reply, so they
 * need a reply of the plan's expected length.
 */
#include "workstation/rules/header_read_plans.h"

#include "workstation/rules/device_protocol.h"
#include "workstation/rules/number_text.h"

#include <QLocale>

namespace ws::rec {

namespace {

constexpr int CellReadWaitMs = 100;

// One request per address from first to last inclusive, each expecting one byte; 100 to 109 gives
// 10 requests and 10 expected bytes.
HeaderReadPlan cellPlan(int first, int last, int waitAfterMs)
{
    HeaderReadPlan plan;
    for (int address = first; address <= last; ++address)
        plan.requests.push_back({double(Cmd::ReadByte), double(address), waitAfterMs});
    return plan;
}

int word(const QByteArray &reply, int at) { return DeviceWord(reply, at); }
int cell(const QByteArray &reply, int at) { return uint8_t(reply.at(at)); }

QString twoDigits(int v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v); }

} // namespace

int HeaderReadPlan::expectedBytes() const
{
    int bytes = 0;
    for (const HeaderRequest &r : requests)
        bytes += r.replyBytes;
    return bytes;
}

HeaderReadPlan ModeReadPlan()
{
    // Two cells with 250 ms after each and 250 ms before, so PlanWaitMs gives 250 + 2 × (gap +
    // 250).
    HeaderReadPlan plan = cellPlan(42, 43, 250);
    plan.waitBeforeMs = 250;
    return plan;
}

HeaderReadPlan FirmwareReadPlan()
{
    HeaderReadPlan plan;
    // Neither request has an address, so no byte gap is counted; each expects two bytes, so the
    // plan expects 4 bytes and waits 1000 ms.
    plan.requests = {{double(Cmd::GetFirmwareVersion), std::nullopt, 500, 2},
                     {double(Cmd::GetSamplingFrequency), std::nullopt, 500, 2}};
    return plan;
}

HeaderReadPlan Header1ReadPlan() { return cellPlan(100, 109, CellReadWaitMs); }
HeaderReadPlan Header2ReadPlan() { return cellPlan(2, 17, CellReadWaitMs); }

int PlanWaitMs(const HeaderReadPlan &plan)
{
    int ms = plan.waitBeforeMs;
    for (const HeaderRequest &r : plan.requests)
        ms += (r.address ? StandardByteGapMs : 0) + r.waitAfterMs;
    return ms;
}

QString GeneralNumber(double value)
{
    QString text = NumberText(value);
    // NumberText drops the zero before the point, so .5 becomes 0.5 and -.25 becomes -0.25; the
    // point is swapped for the locale's separator only after that.
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    else if (text.startsWith(QLatin1String("-.")))
        text.insert(1, QLatin1Char('0'));
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString FirmwareVersionText(const QByteArray &r) { return GeneralNumber(word(r, 0) / 1000.0); }
// Offset 2 is the second reply's word, because the two 2-byte replies arrive one after the other;
// a word of 75 gives 7.5.
QString SamplingFrequencyText(const QByteArray &r) { return GeneralNumber(word(r, 2) / 10.0); }
double SerialNumberOf(const QByteArray &h) { return word(h, 0); }

// Byte i of the reply is cell 100 + i, the layout LaunchTimeCells writes: month (9), day (3), year
// word (4), then hour, minute and second (6, 7, 8).
QString LaunchTimeText(const QByteArray &h)
{
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(twoDigits(cell(h, 9)), twoDigits(cell(h, 3)), QString::number(word(h, 4)), twoDigits(cell(h, 6)),
             twoDigits(cell(h, 7)), twoDigits(cell(h, 8)));
}

QString ChannelGainsText(const QByteArray &h)
{
    return QStringLiteral("X=%1 Y=%2 Z=%3").arg(word(h, 6)).arg(word(h, 8)).arg(word(h, 10));
}

QString ChannelOffsetsText(const QByteArray &h)
{
    return QStringLiteral("X=%1 Y=%2 Z=%3").arg(word(h, 0)).arg(word(h, 2)).arg(word(h, 4));
}

// Offsets 12 and 14 are cells 14 and 16, the tare addresses of X and Y.
QString TaresText(const QByteArray &h) { return QStringLiteral("X=%1 Y=%2").arg(word(h, 12)).arg(word(h, 14)); }

QString ModeText(double mode)
{
    if (mode == 0)
        return QStringLiteral("Bin");
    if (mode == 1)
        return QStringLiteral("Linear");
    return QString();
}

} // namespace ws::rec
