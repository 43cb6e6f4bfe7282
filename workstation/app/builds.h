// The two builds of the workstation and what starts them.
#pragma once

#include "workstation/rules/build_info.h"

namespace ws::app {

BuildInfo TalvaneBuild();
BuildInfo TalvornBuild();

// Picks the build, fills in the window openers of both subsystems.
void SelectBuild(const BuildInfo &build);

// The whole start: frame, start-up, main window; returns the exit code.
int Run(int argc, char **argv, const BuildInfo &build);

} // namespace ws::app
