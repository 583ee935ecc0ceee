// The exit statuses that the README, the man page and the zip's README.txt quote are the ones the
// tool lists in its help, each with the help's meaning; the README's kinds of warning are the
// tool's table of them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "check_run.h"
#include "warning_kinds.h"

namespace {

using Statuses = std::map<int, std::string>;

std::string SourceFile(const std::string& path) {
    std::ifstream in(VGALAUNCH_SOURCE_DIR "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without double quotes and backquotes and with each run of white space one blank: how a document
// quotes a name or breaks its lines does not count.
std::string Plain(const std::string& text) {
    std::string plain;
    for (char c : text) {
        if (c == '"' || c == '`')
            continue;
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && (plain.empty() || plain.back() == ' '))
            continue;
        plain += blank ? ' ' : c;
    }
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    return plain;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// A one-digit status at `at` of `line`, between `before` and `after`; -1 where there is none.
int StatusAt(const std::string& line, const std::string& before, const std::string& after) {
    size_t at = before.size();
    bool found = line.size() >= at + 1 + after.size() && StartsWith(line, before) && std::isdigit(line[at]) &&
                 line.compare(at + 1, after.size(), after) == 0;
    return found ? line[at] - '0' : -1;
}

std::set<int> Keys(const Statuses& statuses) {
    std::set<int> keys;
    for (const auto& entry : statuses)
        keys.insert(entry.first);
    return keys;
}

// The lines "  N  meaning" after "Exit status:" in the tool's help.
Statuses HelpStatuses() {
    TestFolder folder;
    std::istringstream lines(RunCheck(folder.Path, {"--help"}).Out);
    Statuses statuses;
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
        int status = StatusAt(line, "  ", "  ");
        if (inList && status >= 0)
            statuses[status] = line.substr(5);
        inList = inList || line == "Exit status:";
    }
    return statuses;
}

// The rows "| N | meaning |" of the README's table under "| exit status | meaning |".
Statuses ReadmeStatuses(const std::string& markdown) {
    std::istringstream lines(markdown);
    Statuses statuses;
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        int status = StatusAt(line, "| ", " | ");
        if (line == "| exit status | meaning |")
            inTable = true;
        else if (inTable && line.empty())
            break;
        else if (inTable && status >= 0 && line.size() >= 8 && line.compare(line.size() - 2, 2, " |") == 0)
            statuses[status] = line.substr(6, line.size() - 8);
    }
    return statuses;
}

// A roff text with its escaped hyphens ("\-") as the hyphens they print.
std::string Unescaped(std::string text) {
    for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The text of a roff line: a font macro's words (joined, for the alternating ones such as .BR),
// nothing for any other request.
std::string RoffText(const std::string& line) {
    if (line.empty() || line[0] != '.')
        return Unescaped(line);
    std::istringstream words(line.substr(1));
    std::string macro, word, text;
    words >> macro;
    bool alternating = macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
                       std::string("BIR").find(macro[1]) != std::string::npos;
    if (macro != "B" && macro != "I" && !alternating)
        return "";
    while (words >> word)
        text += (text.empty() || alternating ? "" : " ") + word;
    return Unescaped(text);
}

// The man page's EXIT STATUS section: each ".TP", ".B N" and the text up to the next ".TP".
Statuses ManStatuses(const std::string& roff) {
    std::istringstream lines(roff);
    Statuses statuses;
    bool inSection = false;
    int status = -1;
    for (std::string line; std::getline(lines, line);) {
        if (StartsWith(line, ".SH")) {
            inSection = line == ".SH EXIT STATUS";
            status = -1;
        } else if (inSection && line == ".TP") {
            status = -1;
        } else if (inSection && status < 0 && line.size() == 4 && StatusAt(line, ".B ", "") >= 0) {
            status = StatusAt(line, ".B ", "");
        } else if (inSection && status >= 0) {
            statuses[status] += RoffText(line) + "\n";
        }
    }
    return statuses;
}

// The statuses README.txt names as "(exit status N)".
std::set<int> ZipReadmeStatuses(const std::string& text) {
    std::set<int> statuses;
    const std::string mention = "(exit status ";
    for (size_t at = text.find(mention); at != std::string::npos; at = text.find(mention, at + 1)) {
        int status = StatusAt(text.substr(at, mention.size() + 2), mention, ")");
        if (status >= 0)
            statuses.insert(status);
    }
    return statuses;
}

// The rows of the README's table under "| warning kind | when |": each kind that the first cell
// names (a row may name more than one, "`a`, `b`") with the row's second cell, and a kind named
// twice in `twice`.
std::map<std::string, std::string> ReadmeWarningKinds(const std::string& markdown, std::string& twice) {
    std::istringstream lines(markdown);
    std::map<std::string, std::string> kinds;
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "| warning kind | when |") {
            inTable = true;
            continue;
        }
        if (inTable && line.empty())
            break;
        size_t cellEnd = line.find(" | ");
        if (!inTable || !StartsWith(line, "| `") || cellEnd == std::string::npos)
            continue;
        std::string when = line.substr(cellEnd + 3, line.size() - cellEnd - 5);
        for (size_t open = line.find('`'); open < cellEnd; open = line.find('`', line.find('`', open + 1) + 1)) {
            std::string kind = line.substr(open + 1, line.find('`', open + 1) - open - 1);
            if (!kinds.emplace(kind, when).second)
                twice = kind;
        }
    }
    return kinds;
}

TEST(CheckDocuments, ListTheKindsOfWarningOfTheToolsTable) {
    std::string twice;
    std::map<std::string, std::string> readme = ReadmeWarningKinds(SourceFile("README.md"), twice);
    EXPECT_EQ(twice, "") << "a kind named twice in the README";
    std::set<std::string> table, listed;
    for (const WarningKindRow& row : WarningKindRows) {
        table.insert(row.Word);
        auto quoted = readme.find(row.Word);
        if (row.Platforms == WarningPlatforms::Windows && quoted != readme.end()) {
            EXPECT_TRUE(StartsWith(quoted->second, "on Windows")) << row.Word << ": " << quoted->second;
        }
    }
    for (const auto& entry : readme)
        listed.insert(entry.first);
    EXPECT_EQ(listed, table);
}

TEST(CheckDocuments, QuoteTheExitStatusesTheToolLists) {
    Statuses help = HelpStatuses();
    ASSERT_EQ(Keys(help), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "the help's list";
    struct Document {
        const char* Name;
        Statuses Quoted;
    };
    const Document documents[] = {
        {"README.md", ReadmeStatuses(SourceFile("README.md"))},
        {"vgalaunch-check.1", ManStatuses(SourceFile("packaging/man/vgalaunch-check.1"))},
    };
    for (const Document& document : documents) {
        SCOPED_TRACE(document.Name);
        EXPECT_EQ(Keys(document.Quoted), Keys(help));
        for (const auto& entry : help) {
            // A document may say "it" for the launcher that its sentence before names.
            const std::string launcher = "the launcher ";
            std::string meaning =
                Plain(StartsWith(entry.second, launcher) ? entry.second.substr(launcher.size()) : entry.second);
            auto quoted = document.Quoted.find(entry.first);
            std::string words = quoted == document.Quoted.end() ? "" : Plain(quoted->second);
            EXPECT_NE(words.find(meaning), std::string::npos)
                << entry.first << ": \"" << words << "\" lacks \"" << meaning << "\"";
        }
    }
    // On Windows there is never a display lease, so README.txt quotes the report's statuses alone.
    std::set<int> reportStatuses;
    for (const auto& entry : help) {
        if (!StartsWith(entry.second, "--restore"))
            reportStatuses.insert(entry.first);
    }
    EXPECT_EQ(ZipReadmeStatuses(SourceFile("packaging/windows/README.txt")), reportStatuses) << "README.txt";
}

}  // namespace
