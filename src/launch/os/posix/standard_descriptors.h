// Descriptors 0, 1 and 2 as the launcher received them.
#pragma once

// Puts a stand-in that closes on exec on each of descriptors 0-2 that the launcher was started
// without. Every descriptor the launcher opens afterwards lands at 3 or above, so none of its
// files ever takes the place of standard input, output or error, and a started program finds a
// closed one closed.
void HoldClosedStandardDescriptors();
