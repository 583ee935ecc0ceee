// Placeholder until the RandR provider lands: the display refuses, so nothing is ever changed.
#include "launch/launch_operations.h"

void SaveCurrentMode(DisplayModeRecord& savedMode) { savedMode = DisplayModeRecord{}; }
bool TestTargetMode(DisplayModeRecord& targetMode) {
    targetMode = DisplayModeRecord{};
    return false;
}
void ApplyMode(const DisplayModeRecord&) {}
