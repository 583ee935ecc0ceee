#include "try_probe.h"

#include <cstring>

const char ProbeArgument[] = "--try-probe";
const char FindingsFileName[] = "findings";
const char ProbeFolderPrefix[] = "vgalaunch-try-";

namespace {

// The findings are the record's own bytes, behind a line that says what they are: the probe is
// this very program, so both sides lay the record out alike.
const char FindingsHeader[] = "vgalaunch-check findings 1\n";
const size_t HeaderLength = sizeof FindingsHeader - 1;

}  // namespace

std::string FindingsBytes(const ScreenSeen& seen) {
    return std::string(FindingsHeader) + std::string(reinterpret_cast<const char*>(&seen), sizeof seen);
}

bool FindingsFrom(const std::string& bytes, ScreenSeen& seen) {
    if (bytes.size() != HeaderLength + sizeof seen || bytes.compare(0, HeaderLength, FindingsHeader) != 0)
        return false;
    std::memcpy(&seen, bytes.data() + HeaderLength, sizeof seen);
    return true;
}

bool IsProbeRun(int argc, char** argv) { return argc == 1 && argv[0] && std::strcmp(argv[0], ProbeArgument) == 0; }

bool IsProbeFolder(const std::string& path, char separator) {
    size_t last = path.find_last_of(separator);
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    return name.compare(0, std::strlen(ProbeFolderPrefix), ProbeFolderPrefix) == 0;
}
