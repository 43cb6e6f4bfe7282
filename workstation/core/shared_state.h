// State shared by the workstation's windows for the whole run. Everything
// starts zeroed; the start-up sets what it needs.
#pragma once

#include "workstation/rules/device_parameters.h"
#include "workstation/rules/reply_latency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace ws {

extern QString AppVersion;
extern int16_t CommPortNumber;          // 1..16, 0 = none
extern QByteArray CommBuffer;           // the byte being sent; after a read, the bytes received
extern bool GraphImmediately;
extern QString GraphFileName;
extern QString FirmwareVersion;
extern double SerialNumber;
extern QString LaunchTime;
extern QString SamplingFrequency;
extern QString ChannelGains, ChannelOffsets, Tares;
extern double AccX, AccY, AccZ;
extern double AngleX, AngleY;
extern double AngleWordX, AngleWordY;
extern bool DownloadEndReached;
extern int16_t PageCount;
extern int32_t DownloadPage;
extern QDateTime LastReceiveTime;
extern double DownloadSeconds;
extern DeviceParameterSet DeviceParameters;
extern int16_t ParamIndex;
extern QByteArray ReadArray;
extern QString SampleTime;
extern bool SaveToFile;
extern QString DataFileName;
extern QString PageDataLine;
extern int64_t PerfFrequency;
extern int64_t PerfCount;
extern int64_t PerfStart;

// How long the line on a port has held replies back, as its last taken reads
// showed (reply_latency.h): a line's latency (a cable, a USB adapter, a radio
// link) seldom changes between reads, and a read that forgot it would trust
// the first byte that comes; one slow answer is let go after a few reads.
ReplyLatency &LineLatency(int16_t port);

// How long the live windows' replies on a port took in its last sessions that
// had a reply (reply_latency.h: a session counts as a read).
ReplyLatency &LiveLatency(int16_t port);

// An answer still owed on a port: a live window stopped sampling before the
// answer to its last request had come, and that answer may still reach the
// port, bytes long, until dueMs (MSComm::ClockMs). It answers nothing asked
// since: whichever window samples next on the port lets it pass first.
struct OwedAnswer {
    qint64 dueMs = 0;
    int bytes = 0;
};
OwedAnswer &OwedLiveAnswer(int16_t port);

// One window's recording: SaveToFile switched on by a window for the file
// DataFileName names at that moment, and off again only while that recording
// is still the one running, so that a window never stops a recording another
// window started since (a download's pages). A recording started since takes
// the current place: the earlier one writes nothing more, so no window's
// samples go into a file that a download or another window chose.
int SwitchRecordingOn();                 // SaveToFile = true; the new recording's number
void SwitchRecordingOff(int recording);  // SaveToFile = false if recording is the current one
// The file of that recording while it is the current one and on; else empty.
QString RecordingFile(int recording);

// Seconds since PerfStart, rounded to 2 decimals (halves to even); sets
// PerfCount. Division by zero (11) before the start-up set PerfFrequency.
double GetElapsedSeconds();

// Everything back to its zero state (tests).
void ResetSharedState();

} // namespace ws
