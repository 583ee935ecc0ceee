// The GUI-subsystem entry: no window, no console; the command line and show state are ignored.
#include <windows.h>

#include "launch/launch_sequence.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return LaunchSequence(); }
