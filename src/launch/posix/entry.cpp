// The Linux entry: arguments are ignored, nothing is printed. The stop signals are caught first,
// so that none can end the launcher while the display is switched.
#include "launch/launch_sequence.h"
#include "stop_signals.h"

int main() {
    CatchStopSignals();
    return LaunchSequence();
}
