/*
 * Times one child process from just before the spawn until it has been reaped, with file actions
 * prepared before the clock starts.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "launch_bench.h"

extern char** environ;

double RunOnce(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    // The pointers borrow the strings in `words`, which outlive the call.
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // What the programs print is not part of the measure.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t child;
    // The spawn returns its error number directly, so zero means a child exists to wait for.
    int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    // Death by a signal counts as a failure, as does a nonzero exit code.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

bool ChangeFolder(const char* folder) { return chdir(folder) == 0; }
