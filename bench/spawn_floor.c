/* The floor for the launch overhead: nothing but posix_spawn and waitpid of ./Morlix.exe "arg". */
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(void) {
    char program[] = "./Morlix.exe";
    char argument[] = "arg";
    char* arguments[] = {argument, 0};
    pid_t child;
    int status;
    if (posix_spawn(&child, program, 0, 0, arguments, environ) == 0)
        waitpid(child, &status, 0);
    return 0;
}
