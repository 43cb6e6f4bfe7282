// Waking the bootloader and learning what target it runs on.
#include "loader/engine/bootloader_engine.h"

#include "loader/platform/sio.h"
#include "loader/rules/bootloader_protocol.h"
#include "loader/rules/device_table.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"

namespace pintra {

// Clears the input, sends '*' and waits waitMs from then on for 'n'; other
// characters are dropped.
bool BootloaderEngine::wakeUp(int waitMs)
{
    const int port = state().PortIndex;
    SioRxClear(port);
    SioPutc(port, '*');
    m_host.startTimeOut(waitMs);
    for (;;) {
        const int c = SioGetc(port);
        if (c == 'n') return true;
        if (c >= 0) continue;
        m_host.breathe();
        if (m_host.timedOut()) return false;
        SioWaitInput(port, 1);
    }
}

// The wake-up, then a reset pulse on DTR and one more wake-up, then the
// user's reset. False when the target stays silent (reported) or the user
// gives up; the port is closed then.
bool BootloaderEngine::wakeTarget()
{
    const int port = state().PortIndex;
    bool awake = wakeUp(state().WaitTime);
    if (!awake) {
        SioDTR(port, 'S');
        m_host.startTimeOut(1);
        waitForTimeOut();
        SioDTR(port, 'C');
        awake = wakeUp(10);
    }
    m_host.stopTimeOut();
    if (awake) return true;
    if (state().SilentMode) {
        ClosePort();
        m_host.report(LoaderMessage::TargetNotResponding);
        return false;
    }
    if (m_host.waitForReset()) return true;
    ClosePort();
    return false;
}

long BootloaderEngine::connectTarget()
{
    if (!OpenPort()) return 0;
    m_pointer = -1;
    TargetInfo.Cancelled = 0;
    if (!wakeTarget()) return 0;

    SioRxClear(state().PortIndex);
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
            m_host.report(LoaderMessage::UnknownTargetDevice);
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
bool BootloaderEngine::readVersion(int &version, long &statusAddress)
{
    char reply[8];
    if (!SendCommand("rFFFF\n") || !ReadReply(reply, 7)) return false;
    return parseVersionReply(reply, version, statusAddress) || invalidReply();
}

// The status word at statusAddress, as its four hex digits.
bool BootloaderEngine::readStatusWord(long statusAddress, char (&reply)[6])
{
    return setAddress(statusAddress) && readWordText(reply);
}

// Reads the status word at statusAddress; its high byte is the device code.
bool BootloaderEngine::readStatusCode(long statusAddress, int &deviceCode)
{
    char reply[6];
    if (!readStatusWord(statusAddress, reply)) return false;
    const long code = hexField(reply, 0, 2);
    if (code < 0) return invalidReply();
    deviceCode = int(code);
    return true;
}

bool BootloaderEngine::showTargetInfo()
{
    if (!connectTarget()) return false;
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
    m_host.showInformation(LoaderTitle + " - Target Information", QString::fromStdString(text));
    return true;
}

} // namespace pintra
