/*
 * Entry point of the Talvorn build, which first ignores the file size signal.
 */
#include "common/file_size_signal.h"
#include "workstation/app/builds.h"

int main(int argc, char **argv)
{
    common::IgnoreFileSizeSignal();
    return ws::app::Run(argc, argv, ws::app::TalvornBuild());
}
