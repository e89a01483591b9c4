// The include directions between the engine's folders are the ones the
// README's Layout lists: each folder of src/ may include the folders listed
// before it and, above it, only those its entry names with a reason. The
// libraries below the engine include nothing of src/ at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Checks the #include lines of a source tree against the folder order written in its README.
// ReadFolderRules turns the README text into rules in list order, the fixture's SetUp indexes them
// by position, and its two tests compare them with the directories on disk and with the includes
// ReadEngineIncludes collects. An include passes when its target is listed earlier or is named in
// the includer's own upward set. The last test needs no rules and scans the library folders
// directly.
struct folder_rule_t
{
    std::string name;
    std::set<std::string> above;   // folders after it that it may include
    // These names are in above as well, so Allowed accepts them and the missing reason is reported
    // only once, by the first test.
    std::vector<std::string> reasonless;
};

std::string SourceDir()
{
    const char *dir = std::getenv("KRAG_SOURCE_DIR");
    return dir ? dir : ".";
}

// A file that cannot be opened gives an empty string, which for the README ends in SetUp's
// assertion.
std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entries of the README's list "The engine's folders, from the bottom
// up", each a bullet that may run over several lines.
std::vector<folder_rule_t> ReadFolderRules(const std::string &readme)
{
    std::vector<folder_rule_t> rules;
    const size_t start = readme.find("### The engine's folders, from the bottom up");
    if (start == std::string::npos)
        return rules;
    // The section runs to the next line that begins with #, whatever its heading level, or to the
    // end of the text.
    size_t end = readme.find("\n#", start + 1);
    std::istringstream lines(readme.substr(start, end == std::string::npos ? std::string::npos
                                                                            : end - start));
    std::vector<std::string> entries;
    std::string line;
    while (std::getline(lines, line))
    {
        // A bullet opens an entry and a line indented by two spaces continues it, joined with one
        // space so the patterns below can match across the break. The first blank line after a
        // bullet ends the list; blank lines before it are skipped.
        if (line.rfind("- `src/", 0) == 0)
            entries.push_back(line);
        else if (!entries.empty() && line.rfind("  ", 0) == 0)
            entries.back() += " " + line.substr(2);
        else if (!entries.empty() && line.empty())
            break;
    }
    static const std::regex folder_re("^- `src/([a-z_]+)/`");
    // Group 1 is the folder and group 3 the reason, empty when the parentheses are absent or hold
    // nothing. The reason is consumed together with its name, so a backticked word inside it is
    // not taken for another folder.
    static const std::regex upward_re("`([a-z_]+)`( \\(([^)]*)\\))?");
    for (const std::string &entry : entries)
    {
        std::smatch m;
        if (!std::regex_search(entry, m, folder_re))
            continue;
        folder_rule_t rule;
        rule.name = m[1];
        const size_t above = entry.find("Above: ");
        if (above != std::string::npos)
        {
            // Skips the 7 characters of the marker. The text needs a named string because the
            // regex iterators keep pointing into it.
            const std::string list = entry.substr(above + 7);
            for (auto it = std::sregex_iterator(list.begin(), list.end(), upward_re);
                 it != std::sregex_iterator(); ++it)
            {
                rule.above.insert((*it)[1]);
                if ((*it)[3].str().empty())
                    rule.reasonless.push_back((*it)[1]);
            }
        }
        rules.push_back(rule);
    }
    return rules;
}

struct include_t
{
    std::string file;   // relative to the source tree
    int line;
    std::string from, to;
};

// Every #include "src/<folder>/..." of a file in a folder of src/.
std::vector<include_t> ReadEngineIncludes(const fs::path &src)
{
    std::vector<include_t> found;
    // The slash after the folder name is required, so a header lying directly in src/ does not
    // match.
    static const std::regex include_re("^\\s*#\\s*include\\s+\"src/([a-z_]+)/[^\"]+\"");
    for (const auto &folder : fs::directory_iterator(src))
    {
        // Files directly in src/ belong to no folder, so their includes are not checked.
        if (!folder.is_directory())
            continue;
        const std::string from = folder.path().filename().string();
        for (const auto &file : fs::recursive_directory_iterator(folder.path()))
        {
            if (!file.is_regular_file())
                continue;
            std::istringstream lines(ReadFile(file.path()));
            std::string line;
            int number = 0;
            while (std::getline(lines, line))
            {
                ++number;
                std::smatch m;
                // Includes within one folder need no rule and are dropped here. Files in nested
                // directories count for the top folder they lie under.
                if (std::regex_search(line, m, include_re) && m[1].str() != from)
                    found.push_back({fs::relative(file.path(), src.parent_path()).string(), number,
                                     from, m[1].str()});
            }
        }
    }
    return found;
}

class IncludeDirections : public testing::Test
{
protected:
    void SetUp() override
    {
        rules = ReadFolderRules(ReadFile(fs::path(SourceDir()) / "README.md"));
        // A fatal failure here keeps the test body from running with no rules.
        ASSERT_FALSE(rules.empty()) << "README.md has no list of the engine's folders";
        for (size_t i = 0; i < rules.size(); i++)
            position[rules[i].name] = static_cast<int>(i);
    }

    // A smaller position means lower in the list. With a, b, c listed in that order, b may include
    // a because 0 < 1, but c only if b's entry names it. A folder missing from the list is refused
    // in either role.
    bool Allowed(const std::string &from, const std::string &to) const
    {
        auto a = position.find(from), b = position.find(to);
        if (a == position.end() || b == position.end())
            return false;
        return b->second < a->second || rules[a->second].above.count(to) > 0;
    }

    std::vector<folder_rule_t> rules;
    // Folder name to its index in rules; a name listed twice keeps the later index.
    std::map<std::string, int> position;
};

}  // namespace

TEST_F(IncludeDirections, TheListNamesEveryFolderOnceAndEveryUpwardEdgeWithAReason)
{
    std::set<std::string> on_disk;
    for (const auto &entry : fs::directory_iterator(fs::path(SourceDir()) / "src"))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory())
            on_disk.insert(name);
        else
            EXPECT_TRUE(name == "i_main.cpp" || name == "CMakeLists.txt")
                << "src/" << name << " lies outside the subsystem folders";
    }
    std::set<std::string> listed;
    for (const folder_rule_t &rule : rules)
    {
        EXPECT_TRUE(listed.insert(rule.name).second) << rule.name << " is listed twice";
        // The count test comes first because at() throws for a name that is not listed.
        for (const std::string &up : rule.above)
            EXPECT_TRUE(position.count(up) && position.at(up) > position.at(rule.name))
                << rule.name << " names " << up << " above it, but " << up
                << " is not a folder listed after it";
        for (const std::string &up : rule.reasonless)
            ADD_FAILURE() << rule.name << " may include " << up << " with no reason given";
    }
    // Comparing whole sets catches both a folder without an entry and an entry without a folder.
    EXPECT_EQ(listed, on_disk);
}

TEST_F(IncludeDirections, EveryIncludeBetweenFoldersIsOneTheListAllows)
{
    std::set<std::pair<std::string, std::string>> used_upward;
    for (const include_t &inc : ReadEngineIncludes(fs::path(SourceDir()) / "src"))
    {
        EXPECT_TRUE(Allowed(inc.from, inc.to))
            << inc.file << ":" << inc.line << ": src/" << inc.from << "/ includes a header of src/"
            << inc.to << "/, which the README's Layout does not allow";
        // Collects the upward edges in real use for the loop below. Unlisted folders are left out,
        // having already failed Allowed.
        if (position.count(inc.from) && position.count(inc.to) &&
            position.at(inc.to) > position.at(inc.from))
            used_upward.insert({inc.from, inc.to});
    }
    // A listed upward edge that nothing uses any more is a stale line of the
    // README: the list says what the code does, no more.
    for (const folder_rule_t &rule : rules)
        for (const std::string &up : rule.above)
            EXPECT_TRUE(used_upward.count({rule.name, up}))
                << rule.name << " may include " << up << ", but no file of it does";
}

TEST(IncludeDirectionsOfLibraries, NoLibraryBelowTheEngineIncludesIt)
{
    static const std::regex engine_re("^\\s*#\\s*include\\s+\"src/");
    for (const char *library : {"plib", "qsl", "nodix", "deh_krag", "onyx", "synth", "md5_conv"})
    {
        const fs::path dir = fs::path(SourceDir()) / library;
        // Iterating over a missing directory would throw, so the test stops here instead.
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto &file : fs::recursive_directory_iterator(dir))
        {
            if (!file.is_regular_file())
                continue;
            std::istringstream lines(ReadFile(file.path()));
            std::string line;
            int number = 0;
            while (std::getline(lines, line))
            {
                ++number;
                EXPECT_FALSE(std::regex_search(line, engine_re))
                    << file.path().string() << ":" << number << ": " << line;
            }
        }
    }
}
