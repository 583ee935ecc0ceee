// The Linux entry: arguments are ignored, nothing is printed. The standard descriptors are held
// and the stop signals blocked first, so that no file of the launcher's lands on 0-2 and no signal
// can end the launcher while the display is switched.
#include "launch/launch_sequence.h"
#include "standard_descriptors.h"
#include "stop_signals.h"

int main() {
    HoldClosedStandardDescriptors();
    HoldStopSignals();
    return LaunchSequence();
}
