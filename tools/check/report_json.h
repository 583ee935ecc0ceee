// The check report for scripts: one JSON object on one line, every text byte for byte.
#pragma once

#include <string>

#include "check_report.h"
#include "try_run.h"

// The version of the JSON report's layout; it grows when a field changes its meaning or goes.
constexpr int JsonFormatVersion = 3;

std::string JsonReport(const CheckReport& report);

// What --try found, as one JSON object with a "try" object.
std::string TryJson(const TryReport& report);
