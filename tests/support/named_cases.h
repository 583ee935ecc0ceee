// Parameterized cases that carry their own Name: it names each case in ctest and in GoogleTest's
// messages.
#pragma once

#include <cctype>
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

// The test name of a case whose Name is words ("fallback is a directory"): the words run together,
// each begun with a capital, without what is no letter or digit ("FallbackIsADirectory").
struct ByCaseWords {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name;
        bool wordStart = true;
        for (char c : std::string(info.param.Name)) {
            bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
            if (letter)
                name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            wordStart = !letter;
        }
        return name;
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
