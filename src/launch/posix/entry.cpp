// The Linux entry: arguments are ignored, nothing is printed.
#include "launch/launch_sequence.h"

int main() { return LaunchSequence(); }
