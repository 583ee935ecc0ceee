/*
 * Starts a program, waits a bounded time for it and returns its exit status with both output
 * streams as text. RunCheck, RunCheckAt and RunCheckInto all go through RunCapturing and differ in
 * the program, environment and output file they pass.
 */
#include "check_run.h"

#include <algorithm>

#include "test_process.h"

namespace {

const int TimeLimitMs = 60000;

CheckRun RunCapturing(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& outputPath) {
    // A program that cannot be started leaves Ended false and Status -1.
    CheckRun run;
    TestFolder capture;
    TestProcess process;
    if (StartProcess(program, arguments, folder, environment, process,
                     ProcessOutput{outputPath.empty() ? capture.At("out") : outputPath, capture.At("err")})) {
        // KillProcess follows whatever the wait returned, so a program past the limit is stopped
        // before its files are read.
        run.Ended = WaitProcess(process, TimeLimitMs, run.Status);
        KillProcess(process);
    }
    for (auto [text, name] : {std::pair<std::string*, const char*>{&run.Out, "out"}, {&run.Err, "err"}}) {
        *text = capture.Read(name);
        // Without its CRs, "a\r\nb" compares equal to "a\nb" on either platform.
        text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    }
    return run;
}

}  // namespace

CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    return RunCapturing(CheckPath(), folder, arguments, environment, "");
}

CheckRun RunCheckAt(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
    return RunCapturing(program, folder, arguments, environment, "");
}

std::string CheckPath() { return BuiltProgramPath(VGALAUNCH_CHECK_PATH); }

CheckRun RunCheckInto(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& outputPath) {
    return RunCapturing(CheckPath(), folder, arguments, RefusingEnvironment(), outputPath);
}
