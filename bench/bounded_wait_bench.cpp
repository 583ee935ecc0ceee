// What the bounds on X waits cost: one connection with one round trip, made the plain XCB way
// (xcb_connect, xcb_wait_for_reply) and the launcher's way (its own socket, the set-up under a
// timer with standard error and SIGPIPE held aside, the reply polled for within the bounds), in
// alternation on the display that DISPLAY names.
//   bounded_wait_bench ROUNDS
// Prints the medians in microseconds: plain, bounded, and their difference.
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "xcb_connection.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Plain() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool answered = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        answered = reply != nullptr;
        free(reply);
    }
    xcb_disconnect(connection);
    return answered;
}

bool Bounded() {
    XConnection x;
    bool answered = false;
    if (OpenXConnection(x) == XOpenResult::Open) {
        void* reply = AwaitReply(x, x.Api->GetInputFocus(x.Connection).sequence);
        answered = reply != nullptr;
        free(reply);
    }
    CloseXConnection(x);
    return answered;
}

template <typename Step>
double Time(Step step) {
    auto start = std::chrono::steady_clock::now();
    if (!step())
        return -1;
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 1000;
    std::vector<double> plain, bounded;
    for (int round = 0; round < rounds + 20; ++round) {
        double a = round % 2 ? Time(Plain) : Time(Bounded);
        double b = round % 2 ? Time(Bounded) : Time(Plain);
        if (a < 0 || b < 0) {
            fprintf(stderr, "bounded_wait_bench: no display answered\n");
            return 1;
        }
        if (round < 20)
            continue;  // warm-up
        (round % 2 ? plain : bounded).push_back(a);
        (round % 2 ? bounded : plain).push_back(b);
    }
    double p = Median(plain), q = Median(bounded);
    printf("%.0f\t%.0f\t%.0f\n", p, q, q - p);
    return 0;
}
