// The probe's folder and files on Linux: a folder that mkdtemp makes (mode 0700) in the first of
// TMPDIR, /tmp and XDG_RUNTIME_DIR that lets programs run from it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text_form.h"
#include "try_probe.h"

namespace {

const char ProbeFileName[] = "vgalaunch-try-probe";

std::string Within(const std::string& folder, const char* name) { return folder + "/" + name; }

bool WriteAll(int descriptor, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// The bytes of the file open as `descriptor`, up to `limit`; false on a read error or a larger file.
bool ReadAll(int descriptor, std::string& bytes, size_t limit) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > limit)
            return false;
    }
}

// This program's own file: /proc's link, else the name it was started by.
int OpenOwnFile() {
    int own = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (own < 0 && started)
        own = open(started, O_RDONLY | O_CLOEXEC);
    return own;
}

bool CopyOwnFile(const std::string& target, std::string& problem) {
    int own = OpenOwnFile();
    if (own < 0) {
        problem = "this program's own file cannot be read to copy it (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    std::string bytes;
    bool read = ReadAll(own, bytes, 256u << 20);
    close(own);
    int copy = read ? open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700) : -1;
    bool copied = copy >= 0 && WriteAll(copy, bytes);
    if (copy >= 0 && close(copy) != 0)
        copied = false;
    if (!copied)
        problem = "the probe cannot be copied to " + Quoted(target) + " (" + std::strerror(errno) + ")";
    return copied;
}

// A folder of this user's own in `parent`, from which programs may run; empty where none can be
// made there.
std::string PrivateFolderIn(const char* parent) {
    if (!parent || parent[0] != '/')
        return "";
    std::string name = Within(parent, (std::string(ProbeFolderPrefix) + "XXXXXX").c_str());
    if (!mkdtemp(&name[0]))
        return "";
    struct statvfs volume;
    if (statvfs(name.c_str(), &volume) == 0 && (volume.f_flag & ST_NOEXEC)) {
        rmdir(name.c_str());
        return "";
    }
    return name;
}

}  // namespace

bool MakeProbe(ProbePlace& place, std::string& problem) {
    const char* parents[] = {getenv("TMPDIR"), "/tmp", getenv("XDG_RUNTIME_DIR")};
    for (const char* parent : parents) {
        place.Folder = PrivateFolderIn(parent);
        if (!place.Folder.empty())
            break;
    }
    if (place.Folder.empty()) {
        problem =
            "no private folder can be made for the probe in TMPDIR, /tmp or XDG_RUNTIME_DIR, on a file "
            "system that lets programs run";
        return false;
    }
    place.Program = Within(place.Folder, ProbeFileName);
    if (CopyOwnFile(place.Program, problem))
        return true;
    RemoveProbe(place);
    return false;
}

bool ReadFindings(const ProbePlace& place, ScreenSeen& seen) {
    int findings = open(Within(place.Folder, FindingsFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (findings < 0)
        return false;
    std::string bytes;
    bool read = ReadAll(findings, bytes, 4096);
    close(findings);
    return read && FindingsFrom(bytes, seen);
}

void RemoveProbe(ProbePlace& place) {
    if (place.Folder.empty())
        return;
    unlink(Within(place.Folder, FindingsFileName).c_str());
    unlink(Within(place.Folder, ProbeFileName).c_str());
    rmdir(place.Folder.c_str());
    place = ProbePlace{};
}

// The findings go beside the program file the probe was started as: the runner starts it by
// its full name, which the kernel keeps.
int RunProbe() {
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    std::string name = started ? started : "";
    size_t slash = name.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || !IsProbeFolder(name.substr(0, slash), '/'))
        return 1;
    ScreenSeen seen;
    SeeScreen(seen);
    std::string path = Within(name.substr(0, slash), FindingsFileName);
    int findings = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (findings < 0)
        return 1;
    bool written = WriteAll(findings, FindingsBytes(seen));
    return close(findings) == 0 && written ? 0 : 1;
}
