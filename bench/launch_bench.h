// How launch_bench starts a program on each platform.
#pragma once

#include <string>
#include <vector>

// Runs `words` (the program, then its arguments) once with its output sent away and waits for
// it; its wall time in microseconds, or a negative value when it could not start or failed.
double RunOnce(const std::vector<std::string>& words);

bool ChangeFolder(const char* folder);
