// The trainer's folders keep the direction trainer/README.md gives them: a
// library includes only the trainer folders its row names, so the model never
// reaches the video player and the windows never reach the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kTrainer = fs::path(TREMAVEN_SOURCE_DIR) / "trainer";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    size_t from = 1;
    for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
        out.push_back(line.substr(from, bar - from));
    return out;
}

std::vector<std::string> lowerWords(const std::string& text)
{
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    return words;
}

// folder -> the trainer folders it may include, from the README's table rows
// "| `folder/` | library | what | may include | tested in |".
std::map<std::string, std::set<std::string>> readTable()
{
    std::map<std::string, std::set<std::string>> table;
    std::istringstream lines(readFile(kTrainer / "README.md"));
    for (std::string line; std::getline(lines, line);) {
        const auto row = cells(line);
        if (row.size() != 5 || row[0].size() < 5 || row[0].substr(0, 2) != " `" || row[0].find("/`") == std::string::npos)
            continue;
        const std::string folder = row[0].substr(2, row[0].find("/`") - 2);
        for (const std::string& word : lowerWords(row[3]))
            if (!word.empty())
                table[folder].insert(word);
        table[folder];  // a folder that may include nothing of the trainer
    }
    return table;
}

// The folders named by `#include "folder/..."` lines.
std::vector<std::string> folderIncludes(const std::string& text)
{
    std::vector<std::string> folders;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string directive = "#include \"";
        if (line.rfind(directive, 0) != 0)
            continue;
        const size_t slash = line.find('/', directive.size());
        if (slash != std::string::npos)
            folders.push_back(line.substr(directive.size(), slash - directive.size()));
    }
    return folders;
}

TEST(TrainerLayersTest, EveryFolderHasARowAndIncludesOnlyWhatItMay)
{
    const auto table = readTable();
    ASSERT_GE(table.size(), 6u) << "trainer/README.md's table was not read";

    std::vector<std::string> reachingUp;
    for (const auto& entry : fs::directory_iterator(kTrainer)) {
        if (!entry.is_directory())
            continue;
        const std::string folder = entry.path().filename();
        const auto row = table.find(folder);
        if (row == table.end()) {
            ADD_FAILURE() << "trainer/" << folder << "/ has no row in trainer/README.md";
            continue;
        }
        for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
            const auto ext = file.path().extension();
            if (ext != ".h" && ext != ".cpp")
                continue;
            for (const std::string& used : folderIncludes(readFile(file.path())))
                if (used != folder && table.count(used) && !row->second.count(used))
                    reachingUp.push_back(fs::relative(file.path(), kTrainer).string() + " includes " + used + "/");
        }
    }
    EXPECT_EQ(reachingUp, std::vector<std::string>{});
}

// The table itself points down only: no two folders may include each other.
TEST(TrainerLayersTest, TheTableHasNoCycle)
{
    const auto table = readTable();
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::function<bool(const std::string&)> cyclic = [&](const std::string& folder) {
        if (state[folder] == 1)
            return true;
        if (state[folder] == 2)
            return false;
        state[folder] = 1;
        if (const auto row = table.find(folder); row != table.end())
            for (const std::string& used : row->second)
                if (table.count(used) && cyclic(used))
                    return true;
        state[folder] = 2;
        return false;
    };
    for (const auto& [folder, allowed] : table)
        EXPECT_FALSE(cyclic(folder)) << "a cycle through " << folder << "/";
}

}  // namespace
