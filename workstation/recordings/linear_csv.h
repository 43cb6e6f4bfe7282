// The CSV file written beside the data file of a linear download
// (csv_rules.h): the header lines of the data file, a column line for the
// channel, then one sample (channels 1 and 2) or one X,Y pair (channel 3) per
// line.
#pragma once

#include "workstation/rules/csv_rules.h"

#include <QString>

namespace ws::rec {

// Writes the CSV file of a linear data file, whole or not at all: a failure
// goes to the error log with Source "MakeLinearCSV", and a CSV file that was
// begun is removed; the report names it and says whether it could be.
void MakeLinearCSV(QString &FileName);

} // namespace ws::rec
