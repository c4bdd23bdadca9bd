/*
 * Checks the wildcard lookup helpers against a scratch folder made under the system temp
 * directory. FileExists and DirectoryExists report whether a pattern in the last path part matches
 * an entry of that kind, and FindFiles lists the matching names as stored on disk. Each test
 * builds its tree with std::filesystem, runs its patterns against it, and removes the tree at the
 * end.
 */
#include "base/file_search.h"
#include "base/swap_ints.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(FileSearch, PatternsTellFilesFromDirectories)
{
    namespace fs = std::filesystem;
    // The process id in the folder name keeps concurrent runs of the suite from sharing, or
    // removing, each other's files.
    const fs::path root = fs::temp_directory_path() / ("qn-find-" + std::to_string(::getpid()));
    fs::create_directories(root / "sub.dir");
    std::ofstream(root / "a.txt") << "x";
    std::ofstream(root / "b[1].txt") << "x";
    const std::string base = root.string() + "/";
    // Here *.txt matches only regular files, so the same pattern must fail as a directory; sub.*
    // is the reverse case.
    EXPECT_TRUE(FileExists((base + "*.txt").c_str()));
    EXPECT_FALSE(DirectoryExists((base + "*.txt").c_str()));
    EXPECT_TRUE(DirectoryExists((base + "sub.*").c_str()));
    EXPECT_FALSE(FileExists((base + "sub.*").c_str()));
    EXPECT_TRUE(FileExists((base + "b[1].txt").c_str()));  // brackets are no wildcards
    // A ? takes exactly one character, which the a of a.txt supplies.
    EXPECT_TRUE(FileExists((base + "?.txt").c_str()));
    EXPECT_FALSE(FileExists((base + "none*").c_str()));
    EXPECT_FALSE(DirectoryExists((base + "none*").c_str()));
    fs::remove_all(root);
}

TEST(FileSearch, NamesInAnyScriptAreMatchedAndGivenAsTheFileSystemHoldsThem)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qn-find-names-" + std::to_string(::getpid()));
    fs::create_directories(root / "問題集");
    for (const char* name : {"テスト.xml", "ソ表能.txt", "𠮷😀.txt"})
        std::ofstream(root / "問題集" / name) << "x";
    const std::string base = root.string() + "/問題集/";
    struct Case { const char* pattern; std::vector<std::string> found; };
    // テ?ト.xml shows that ? consumes one whole multi-byte character, not a single byte; *.csv
    // expects an empty list rather than a failure.
    const Case cases[] = {{"テスト*", {"テスト.xml"}}, {"*表能.txt", {"ソ表能.txt"}}, {"*😀.txt", {"𠮷😀.txt"}},
                          {"ソ表能.txt", {"ソ表能.txt"}}, {"テ?ト.xml", {"テスト.xml"}}, {"*.csv", {}}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const FoundFile& entry : FindFiles((base + c.pattern).c_str()))
            names.push_back(entry.name);
        EXPECT_EQ(names, c.found) << c.pattern;
    }
    // Wildcards also match a directory whose name is in that script.
    EXPECT_TRUE(DirectoryExists((root.string() + "/問題*").c_str()));
    fs::remove_all(root);
}

TEST(FileSearch, OnlyTheLastPartHoldsWildcards)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qn-find-folders-" + std::to_string(::getpid()));
    fs::create_directories(root / "d1" / "d2");
    fs::create_directories(root / "a*b");
    std::ofstream(root / "d1" / "x.txt") << "x";
    std::ofstream(root / "a*b" / "y.txt") << "y";
    const std::string base = root.string() + "/";
    EXPECT_TRUE(FileExists((base + "d1/x.txt").c_str()));
    EXPECT_TRUE(FileExists((base + "d1/*.txt").c_str()));
    EXPECT_TRUE(DirectoryExists((base + "d1/d?").c_str()));
    // Wildcards in a folder part are no wildcards: they name a folder of that name.
    EXPECT_FALSE(FileExists((base + "d*/x.txt").c_str()));
    EXPECT_FALSE(FileExists((base + "*/x.txt").c_str()));
    EXPECT_FALSE(DirectoryExists((base + "*/d2").c_str()));
    EXPECT_TRUE(FileExists((base + "a*b/y.txt").c_str()));
    EXPECT_TRUE(FileExists((base + "a*b/*").c_str()));
    struct Case { const char* pattern; bool found; };
    const Case cases[] = {{"d1/*.t*t", true}, {"d1/**x*", true}, {"d1/x.txt*", true}, {"d1/?.txt", true},
                          {"d1/??.txt", false}, {"d1/x*y", false}, {"d1/*.tx", false}};
    for (const Case& c : cases)
        EXPECT_EQ(FileExists((base + c.pattern).c_str()) != FALSE, c.found) << c.pattern;
    // A path that ends at a separator names no entry.
    EXPECT_FALSE(DirectoryExists((base + "d1/").c_str()));
    fs::remove_all(root);
}

TEST(SwapInts, ExchangesAndReturnsTheFirst)
{
    int a = 1;
    int b = 2;
    // SwapInts hands back its first argument, so the result is compared with &a after the values
    // are exchanged.
    EXPECT_EQ(SwapInts(&a, &b), &a);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}
