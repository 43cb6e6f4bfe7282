// The four groups of on-board facts read before every download (recording
// mode, firmware and sampling frequency, serial number and launch time,
// calibration words): what each group sends, how long it waits, how many
// bytes it expects, and the texts made of the replies. Running a plan over
// the serial control is header_reads.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace ws::rec {

// One request of a read: a command byte, its address byte if any (12 ms
// after it), the wait after the request, and the length of its reply.
struct HeaderRequest {
    double command;
    std::optional<double> address;
    int waitAfterMs;
    int replyBytes = 1;
};

struct HeaderReadPlan {
    int waitBeforeMs = 0;
    std::vector<HeaderRequest> requests;
    // The bytes of all its replies.
    int expectedBytes() const;
};

HeaderReadPlan ModeReadPlan();     // cells 42, 43
HeaderReadPlan FirmwareReadPlan(); // 'l' and 'm'
HeaderReadPlan Header1ReadPlan();  // cells 100 to 109
HeaderReadPlan Header2ReadPlan();  // cells 2 to 17

// Milliseconds a plan spends in its waits (12 ms between the bytes of a
// request included).
int PlanWaitMs(const HeaderReadPlan &plan);

// A value in the user's number format, shortest form with a leading zero
// below 1 (2100 / 1000 gives 2.1, 75 / 10 gives 7.5).
QString GeneralNumber(double value);

// The texts the replies give (each takes a reply of the expected length).
QString FirmwareVersionText(const QByteArray &reply);   // word 0 / 1000
QString SamplingFrequencyText(const QByteArray &reply); // word 1 / 10
double SerialNumberOf(const QByteArray &header1);
QString LaunchTimeText(const QByteArray &header1);      // mm/dd/yyyy hh:mm:ss
QString ChannelGainsText(const QByteArray &header2);    // X=… Y=… Z=…
QString ChannelOffsetsText(const QByteArray &header2);
QString TaresText(const QByteArray &header2);           // X=… Y=…

// The Mode box for a mode value: "Bin", "Linear", or nothing for another value.
QString ModeText(double mode);

} // namespace ws::rec
