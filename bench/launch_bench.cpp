// Start-up cost of whole programs, measured side by side: each round runs every variant once, in
// a rotating order, and each variant's time is also taken as a ratio to the first variant's time
// in the same round, so that drift and load on the machine cancel out.
//   launch_bench FOLDER ROUNDS WARMUP LABEL=WORD|WORD... ...
// Prints one line per variant: label, median and quartiles in microseconds, and the median and
// quartiles of its ratio to the first variant. Each platform starts the programs in its own file
// (launch_bench_posix.cpp, launch_bench_win32.cpp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launch_bench.h"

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
    if (!ChangeFolder(argv[1]))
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
            times[which] = RunOnce(variants[which].Words);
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
                    At(variant.Times, 0.25), At(variant.Times, 0.75), At(variant.Ratios, 0.5), At(variant.Ratios, 0.25),
                    At(variant.Ratios, 0.75));
    return 0;
}
