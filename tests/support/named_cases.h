// Parameterized cases that carry their own Name: it names each case in ctest and in GoogleTest's
// messages.
#pragma once

#include <ostream>
#include <string>
#include <utility>

// The test name of each case: INSTANTIATE_TEST_SUITE_P(Prefix, Suite, Values(...), ByCaseName()).
struct ByCaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.Name;
    }
};

namespace {
// How GoogleTest prints a case ("where GetParam() = ..."): by its Name. GoogleTest looks for the
// operator in the case's own namespace, the test file's unnamed namespace, which this is.
template <class Case, class = decltype(std::string(std::declval<const Case&>().Name))>
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.Name;
}
}  // namespace
