// The check report for scripts: one JSON object on one line, every text byte for byte.
#pragma once

#include <string>

#include "check_report.h"

// The version of the JSON report's layout; it grows when a field changes its meaning or goes.
constexpr int JsonFormatVersion = 3;

std::string JsonReport(const CheckReport& report);
