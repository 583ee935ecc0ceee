#include "check_run.h"

#include <algorithm>

#include "test_process.h"

namespace {
const int TimeLimitMs = 60000;
}  // namespace

CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    CheckRun run;
    TestFolder capture;
    TestProcess process;
    if (StartProcess(BuiltProgramPath(VGALAUNCH_CHECK_PATH), arguments, folder, environment, process,
                     ProcessOutput{capture.At("out"), capture.At("err")})) {
        run.Ended = WaitProcess(process, TimeLimitMs, run.Status);
        KillProcess(process);
    }
    for (auto [text, name] : {std::pair<std::string*, const char*>{&run.Out, "out"}, {&run.Err, "err"}}) {
        *text = capture.Read(name);
        text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    }
    return run;
}
