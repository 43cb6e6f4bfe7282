// How the shell opens the windows it does not own. The program fills these
// in at start-up (workstation/app), so that the shell needs no knowledge of
// the recordings windows; an empty opener means the window is not part of
// this program.
#pragma once

#include <functional>

namespace ws {

struct WindowOpeners {
    std::function<void()> Connect;        // modal
    std::function<void()> DownloadErase;  // modeless children of the frame
    std::function<void()> Configuration;
    std::function<void()> Accelerometers;
    std::function<void()> Angles;
    std::function<void()> Calibrate;
    std::function<void()> RemoteSession;
    std::function<void()> Graph;
    std::function<void()> GraphBP;
    std::function<void()> Launch;         // the launch lives in Main
};

WindowOpeners &Openers();

inline void Open(const std::function<void()> &opener)
{
    if (opener)
        opener();
}

} // namespace ws
