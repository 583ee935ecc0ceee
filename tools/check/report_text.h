// The check report for a person.
#pragma once

#include <string>

#include "check_report.h"

// The report in lines of at most `width` - 1 columns, the one thing to do last.
std::string TextReport(const CheckReport& report, int width);
