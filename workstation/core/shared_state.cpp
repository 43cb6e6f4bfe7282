/*
 * Defines the run-wide globals the header declares, together with per-port tables of reply latency
 * and owed answers. Each table entry is created the first time its port is asked for. Recordings
 * are numbered from a counter that only rises, so a window holding an older number can no longer
 * switch the current recording off. GetElapsedSeconds reads the performance counter against
 * PerfStart, and ResetSharedState clears everything except that counter.
 */
#include "workstation/core/shared_state.h"

#include "common/runtime_error.h"
#include "workstation/platform/timing.h"
#include "workstation/rules/number_text.h"

#include <map>

namespace ws {

QString AppVersion;
int16_t CommPortNumber = 0;
QByteArray CommBuffer;
bool GraphImmediately = false;
QString GraphFileName;
QString FirmwareVersion;
double SerialNumber = 0;
QString LaunchTime;
QString SamplingFrequency;
QString ChannelGains, ChannelOffsets, Tares;
double AccX = 0, AccY = 0, AccZ = 0;
double AngleX = 0, AngleY = 0;
double AngleWordX = 0, AngleWordY = 0;
bool DownloadEndReached = false;
int16_t PageCount = 0;
int32_t DownloadPage = 0;
QDateTime LastReceiveTime;
double DownloadSeconds = 0;
DeviceParameterSet DeviceParameters;
int16_t ParamIndex = 0;
QByteArray ReadArray;
QString SampleTime;
bool SaveToFile = false;
QString DataFileName;
QString PageDataLine;
int64_t PerfFrequency = 0;
int64_t PerfCount = 0;
int64_t PerfStart = 0;

namespace {
// Starts at 0 and only increases, so 0 never names a recording, which is why 0 is rejected below.
int g_recording = 0;     // number of the recording that switched SaveToFile on last
QString g_recordingFile; // the file that recording writes into
std::map<int16_t, ReplyLatency> g_lineLatencies;
} // namespace

// operator[] creates a default entry the first time a port is asked for, and std::map never moves
// its entries, so the returned reference stays valid.
ReplyLatency &LineLatency(int16_t port) { return g_lineLatencies[port]; }

std::map<int16_t, ReplyLatency> g_liveLatencies;
std::map<int16_t, OwedAnswer> g_owedAnswers;

ReplyLatency &LiveLatency(int16_t port) { return g_liveLatencies[port]; }

OwedAnswer &OwedLiveAnswer(int16_t port) { return g_owedAnswers[port]; }

int SwitchRecordingOn()
{
    SaveToFile = true;
    // The file is captured at switch-on, so a later change of DataFileName does not redirect this
    // recording.
    g_recordingFile = DataFileName;
    return ++g_recording;
}

void SwitchRecordingOff(int recording)
{
    // For example, a window switches on and gets 1, then a download gets 2; the window's
    // SwitchRecordingOff(1) leaves SaveToFile on.
    if (recording != 0 && recording == g_recording)
        SaveToFile = false;
}

QString RecordingFile(int recording)
{
    // A current number still gives nothing once SaveToFile was turned off.
    if (recording == 0 || recording != g_recording || !SaveToFile)
        return QString();
    return g_recordingFile;
}

double GetElapsedSeconds()
{
    PerfCount = PerformanceCounter();
    // The check runs before the division, so a frequency that the start-up never set raises error
    // 11 instead of dividing by zero.
    if (PerfFrequency == 0)
        RaiseError(err::DivisionByZero);
    // With PerfStart 1000, PerfCount 3500 and PerfFrequency 1000, the result is 2.5 seconds.
    return RoundHalfEven(double(PerfCount - PerfStart) / double(PerfFrequency), 2);
}

void ResetSharedState()
{
    AppVersion.clear();
    CommPortNumber = 0;
    CommBuffer.clear();
    GraphImmediately = false;
    GraphFileName.clear();
    FirmwareVersion.clear();
    SerialNumber = 0;
    LaunchTime.clear();
    SamplingFrequency.clear();
    ChannelGains.clear();
    ChannelOffsets.clear();
    Tares.clear();
    AccX = AccY = AccZ = 0;
    AngleX = AngleY = 0;
    AngleWordX = AngleWordY = 0;
    DownloadEndReached = false;
    PageCount = 0;
    DownloadPage = 0;
    LastReceiveTime = QDateTime();
    DownloadSeconds = 0;
    DeviceParameters = DeviceParameterSet{};
    ParamIndex = 0;
    ReadArray.clear();
    SampleTime.clear();
    SaveToFile = false;
    // g_recording is not reset, so a number handed out before a reset never matches a later
    // recording.
    g_recordingFile.clear();
    DataFileName.clear();
    PageDataLine.clear();
    g_lineLatencies.clear();
    g_liveLatencies.clear();
    g_owedAnswers.clear();
    PerfFrequency = PerfCount = PerfStart = 0;
}

} // namespace ws
