// Start-up cost of whole programs, measured side by side: each round runs every variant once, in
// a rotating order, and each variant's time is also taken as a ratio to the first variant's time
// in the same round, so that drift and load on the machine cancel out.
//   launch_bench FOLDER ROUNDS WARMUP LABEL=WORD|WORD... ...
// Prints one line per variant: label, median and quartiles in microseconds, and the median and
// quartiles of its ratio to the first variant.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Variant {
    std::string Label;
    std::vector<std::string> Words;
    std::vector<double> Times;   // microseconds, one a round
    std::vector<double> Ratios;  // to the first variant of the same round
};

Variant Parse(const std::string& text) {
    Variant variant;
    size_t equals = text.find('=');
    variant.Label = text.substr(0, equals);
    std::string rest = text.substr(equals + 1);
    for (size_t start = 0;;) {
        size_t bar = rest.find('|', start);
        variant.Words.push_back(rest.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return variant;
}

// Runs the variant once; its wall time in microseconds, or a negative value when it failed.
double RunOnce(const Variant& variant) {
    std::vector<char*> argv;
    for (const std::string& word : variant.Words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // What the programs print is not part of the measure.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t child;
    int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double At(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: launch_bench FOLDER ROUNDS WARMUP LABEL=WORD|WORD... ...\n");
        return 2;
    }
    if (chdir(argv[1]) != 0)
        return 1;
    int rounds = std::atoi(argv[2]);
    int warmup = std::atoi(argv[3]);
    std::vector<Variant> variants;
    for (int i = 4; i < argc; ++i)
        variants.push_back(Parse(argv[i]));

    size_t count = variants.size();
    for (int round = -warmup; round < rounds; ++round) {
        std::vector<double> times(count);
        for (size_t step = 0; step < count; ++step) {
            size_t which = (static_cast<size_t>(round + warmup) + step) % count;
            times[which] = RunOnce(variants[which]);
            if (times[which] < 0) {
                std::fprintf(stderr, "launch_bench: %s failed\n", variants[which].Label.c_str());
                return 1;
            }
        }
        if (round < 0)
            continue;
        for (size_t i = 0; i < count; ++i) {
            variants[i].Times.push_back(times[i]);
            variants[i].Ratios.push_back(times[i] / times[0]);
        }
    }
    for (const Variant& variant : variants)
        std::printf("%s\t%.0f\t%.0f\t%.0f\t%.3f\t%.3f\t%.3f\n", variant.Label.c_str(), At(variant.Times, 0.5),
                    At(variant.Times, 0.25), At(variant.Times, 0.75), At(variant.Ratios, 0.5),
                    At(variant.Ratios, 0.25), At(variant.Ratios, 0.75));
    return 0;
}
