// The check report for a person.
#pragma once

#include <string>

#include "check_report.h"
#include "try_run.h"

// The report in lines of at most `width` - 1 columns, the one thing to do last.
std::string TextReport(const CheckReport& report, int width);

// What --try found, beginning with the one line of what a program started here gets.
std::string TryText(const TryReport& report, int width);
