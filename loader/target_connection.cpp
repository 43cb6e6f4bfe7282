// Waking the bootloader and learning what target it runs on.
#include "bootloader_protocol.h"
#include "device_form.h"
#include "device_table.h"
#include "images.h"
#include "loader_state.h"
#include "reset_form.h"
#include "sio.h"

#include <QCoreApplication>
#include <QTimer>

namespace pintra {

// Clears the input, sends '*' and waits waitMs from then on for 'n'; other
// characters are dropped.
bool TDeviceForm::wakeUp(int waitMs)
{
    const int port = state().PortIndex;
    SioRxClear(port);
    SioPutc(port, '*');
    startTimeOut(waitMs);
    for (;;) {
        const int c = SioGetc(port);
        if (c == 'n') return true;
        if (c >= 0) continue;
        QCoreApplication::processEvents();
        if (TargetInfo.TimedOut) return false;
        SioWaitInput(port, 1);
    }
}

long TDeviceForm::ConnectTarget()
{
    const int port = state().PortIndex;
    if (!OpenPort()) return 0;
    pointer_ = -1;
    TargetInfo.Cancelled = 0;
    bool awake = wakeUp(state().WaitTime);
    if (!awake) {
        // Reset pulse on DTR, then one more wake-up.
        SioDTR(port, 'S');
        startTimeOut(1);
        waitForTimeOut();
        SioDTR(port, 'C');
        awake = wakeUp(10);
    }
    Timer1->stop();
    if (!awake) {
        if (state().SilentMode) {
            ClosePort();
            Report(LoaderMessage::TargetNotResponding);
            return 0;
        }
        if (!resetForm()->WaitForReset()) {
            ClosePort();
            return 0;
        }
    }

    SioRxClear(port);
    int version = 0;
    long statusAddress = 0;
    if (!readVersion(version, statusAddress)) return 0;

    const DeviceModel *model = &LegacyModel;
    if (version != LegacyBootloaderVersion) {
        int deviceCode = 0;
        if (!readStatusCode(statusAddress, deviceCode)) return 0;
        model = findDevice(deviceCode);
        if (!model) {
            ClosePort();
            Report(LoaderMessage::UnknownTargetDevice);
            return 0;
        }
    }
    const DeviceGeometry g = geometryOf(*model, statusAddress);
    TargetInfo.WordMode = g.wordMode;
    TargetInfo.CodeSize = g.codeSize;
    TargetInfo.DataSize = g.dataSize;
    TargetInfo.BlockSize = g.blockSize;
    TargetInfo.CanErase = g.canErase ? 1 : 0;
    return statusAddress;
}

// "rFFFF\n": the bootloader's version and the address of its status word.
bool TDeviceForm::readVersion(int &version, long &statusAddress)
{
    char reply[8];
    if (!SendCommand("rFFFF\n") || !ReadReply(reply, 7)) return false;
    return parseVersionReply(reply, version, statusAddress) || invalidReply();
}

// The status word at statusAddress, as its four hex digits.
bool TDeviceForm::readStatusWord(long statusAddress, char (&reply)[6])
{
    return setAddress(statusAddress) && readWordText(reply);
}

// Reads the status word at statusAddress; its high byte is the device code.
bool TDeviceForm::readStatusCode(long statusAddress, int &deviceCode)
{
    char reply[6];
    if (!readStatusWord(statusAddress, reply)) return false;
    const long code = hexField(reply, 0, 2);
    if (code < 0) return invalidReply();
    deviceCode = int(code);
    return true;
}

bool TDeviceForm::ShowTargetInfo()
{
    if (!ConnectTarget()) return false;
    int version = 0;
    long statusAddress = 0;
    char reply[6];
    if (!readVersion(version, statusAddress) || !readStatusWord(statusAddress, reply)) return false;
    int deviceCode = 0, status = 0;
    if (!parseStatusWord(reply, deviceCode, status)) return invalidReply();

    std::string_view name = "Unknown";
    if (version == LegacyBootloaderVersion) name = LegacyModel.name;
    else if (const DeviceModel *model = findDevice(deviceCode)) name = model->name;
    ClosePort();

    const std::string text = targetInfoText(version, name, status);
    ReportText(LoaderTitle + " - Target Information", QString::fromStdString(text), ReportIcon::Information);
    return true;
}

} // namespace pintra
