// What the Windows pieces of the check tool ask of Windows itself: its version, as it is and not
// as the manifest makes it look, and the session the tool runs in.
#pragma once

// Windows 8 (6.2) or later, as RtlGetVersion tells: there the screen stays at 32 bits per pixel
// and Windows emulates 8 and 16 bits for each program that asks. False where it cannot be told.
bool IsWindows8OrLater();

// A Remote Desktop session (GetSystemMetrics(SM_REMOTESESSION)).
bool InRemoteSession();
