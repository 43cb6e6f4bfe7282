// The loader's engine as the main window and the command line use it: the
// device operations and the target information, run by the progress dialog
// TDeviceForm (which forwards them to its BootloaderEngine); the reset
// dialog, the images and the reports beside it.
#pragma once

#include "loader/platform/loader_report.h"
#include "loader/rules/images.h"
#include "loader/ui/device_form.h"
#include "loader/ui/reset_form.h"
