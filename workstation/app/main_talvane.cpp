/*
 * Entry point of the Talvane build; Run does all the work.
 */
#include "workstation/app/builds.h"

int main(int argc, char **argv) { return ws::app::Run(argc, argv, ws::app::TalvaneBuild()); }
