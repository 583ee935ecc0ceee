/* The no-op Windows program the Wine benchmark starts as Morlix.exe: a GUI program, as task
   programs are, so that no console is made for it. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance, (void)previous, (void)commandLine, (void)show;
    return 0;
}
