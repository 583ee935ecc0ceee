/* The second floor under Wine: nothing but starting .\Morlix.exe with the command line "arg" and
   waiting for it, so that the cost of the display calls themselves shows. */
#include <windows.h>

#include "start_morlix_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    StartMorlixAndWait();
    (void)instance, (void)previous, (void)commandLine, (void)show;
    return 0;
}
