// Settings reader throughput: writes large Settings.ini files of realistic entries and scans them
// with the launcher's own reader and file access.
//   settings_bench generate BYTES FILE   writes a file of about BYTES bytes
//   settings_bench scan FOLDER [RUNS]    scans FOLDER/Settings.ini RUNS times, prints the median
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "launch/read_launch_settings.h"

namespace {

const char ExpectedProject[] = "Bench Project";
const char ExpectedTask[] = "Demo.exe";

// One block of entries of the kinds a game's settings file holds: numbers, quoted names, paths,
// long lists, comments in other keys. Numbers vary with `index` so no two blocks are the same.
std::string Block(unsigned index) {
    char text[640];
    std::snprintf(text, sizeof text,
                  "#Level: %u \"Castle of Morning %u\" 640 480\r\n"
                  "#LevelFile: \"data\\levels\\level%04u.lvl\"\r\n"
                  "#Sound: \"snd\\track%02u.wav\" 44100 16 stereo\r\n"
                  "#Palette: %u %u %u 255 128 64 32 16 8 4 2 1 0\r\n"
                  "#Note: \"Keys are read byte for byte; a value may span lines\"\r\n"
                  "\t#Speed:\t%u\t#Lives:  3  #Bonus: %u\r\n"
                  "#Text: \"Willkommen zur\xfc"
                  "ck, Spieler %u!\"\n",
                  index, index, index % 10000, index % 100, index % 256, (index * 7) % 256, (index * 13) % 256,
                  index % 9 + 1, index * 100, index);
    return text;
}

int Generate(long long bytes, const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::string head = "#ProjectName: \"Early Name\"\r\n#Version: 2\r\n#PCTaskName: \"Early\"\r\n";
    std::string tail =
        std::string("#ProjectName: \"") + ExpectedProject + "\"\r\n#Version: 2\r\n#PCTaskName: \"Demo\"\r\n";
    std::fwrite(head.data(), 1, head.size(), out);
    long long written = static_cast<long long>(head.size() + tail.size());
    std::string chunk;
    for (unsigned index = 0; written < bytes; ++index) {
        std::string block = Block(index);
        if (written + static_cast<long long>(block.size()) > bytes)
            block.resize(static_cast<size_t>(bytes - written));
        // A cut block must not end inside a quoted value that would swallow the tail's key.
        if (block.size() < Block(index).size())
            block = std::string(block.size(), ' ');
        chunk += block;
        written += static_cast<long long>(block.size());
        if (chunk.size() > (1u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    chunk += tail;
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

int Scan(const char* folder, int runs) {
    if (chdir(folder) != 0)
        return 1;
    struct stat status;
    if (stat("Settings.ini", &status) != 0)
        return 1;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        LaunchSettings settings = ReadLaunchSettings();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
        if (std::strcmp(settings.ProjectName, ExpectedProject) != 0 ||
            std::strcmp(settings.TaskProgram, ExpectedTask) != 0) {
            std::fprintf(stderr, "wrong result: '%s' '%s'\n", settings.ProjectName, settings.TaskProgram);
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    double median = seconds[seconds.size() / 2];
    double low = seconds[seconds.size() / 4], high = seconds[seconds.size() * 3 / 4];
    double megabytes = static_cast<double>(status.st_size) / 1e6;
    // bytes, runs, median MB/s, MB/s at the slow and fast quartile
    std::printf("%lld %d %.0f %.0f %.0f\n", static_cast<long long>(status.st_size), runs, megabytes / median,
                megabytes / high, megabytes / low);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "generate") == 0)
        return Generate(std::atoll(argv[2]), argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "scan") == 0)
        return Scan(argv[2], argc >= 4 ? std::atoi(argv[3]) : 1);
    std::fprintf(stderr, "usage: settings_bench generate BYTES FILE | scan FOLDER [RUNS]\n");
    return 2;
}
