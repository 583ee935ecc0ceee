#include "check_run.h"

#include <algorithm>

#include "test_process.h"

namespace {

const int TimeLimitMs = 60000;

CheckRun RunCapturing(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& outputPath) {
    CheckRun run;
    TestFolder capture;
    TestProcess process;
    if (StartProcess(BuiltProgramPath(VGALAUNCH_CHECK_PATH), arguments, folder, environment, process,
                     ProcessOutput{outputPath.empty() ? capture.At("out") : outputPath, capture.At("err")})) {
        run.Ended = WaitProcess(process, TimeLimitMs, run.Status);
        KillProcess(process);
    }
    for (auto [text, name] : {std::pair<std::string*, const char*>{&run.Out, "out"}, {&run.Err, "err"}}) {
        *text = capture.Read(name);
        text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    }
    return run;
}

}  // namespace

CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    return RunCapturing(folder, arguments, environment, "");
}

CheckRun RunCheckInto(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& outputPath) {
    return RunCapturing(folder, arguments, RefusingEnvironment(), outputPath);
}
