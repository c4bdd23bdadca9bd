#include "platform/file_identity.h"

#include "tests/platform/xml_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The same file through every spelling that leads to it, and a file that does not exist yet
// through the spellings and links a write would follow to it.
TEST(FileIdentity, APathIsTheSameFileHoweverItIsSpelt)
{
    XmlTempDir dir;
    const std::string file = dir.File("paper-01.bin");
    WriteBytes(file, "object");
    WriteBytes(dir.File("other.bin"), "object");
    fs::create_directory(dir.File("sub"));
    fs::create_symlink(file, dir.File("link.htm"));
    fs::create_hard_link(file, dir.File("hard.htm"));
    fs::create_directory_symlink(dir.Path(), dir.File("alias"));
    fs::create_symlink("missing-02.bin", dir.File("dangling.htm"));
    const std::string missing = dir.File("missing-02.bin");
    struct Case {
        std::string first;
        std::string second;
        bool same;
    } const cases[] = {
        {file, file, true},
        {dir.File("sub/../paper-01.bin"), file, true},
        {dir.File("./paper-01.bin"), file, true},
        {dir.File("link.htm"), file, true},
        {dir.File("hard.htm"), file, true},
        {dir.File("alias/paper-01.bin"), file, true},
        {dir.File("other.bin"), file, false},
        {missing, file, false},
        {dir.File("sub/../missing-02.bin"), missing, true},
        {dir.File("alias/missing-02.bin"), missing, true},
        {dir.File("dangling.htm"), missing, true},
        {dir.File("dangling.htm"), dir.File("missing-03.bin"), false},
        {"", file, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
}

// A set of paths answers for many paths at once as IsSameFile answers against each: through
// spellings, symbolic and hard links; a path of the set that leads to no file adds nothing.
TEST(FileIdentity, ASetOfPathsKnowsTheFilesTheyLeadTo)
{
    XmlTempDir dir;
    const std::string file = dir.File("paper.xml");
    WriteBytes(file, "paper");
    WriteBytes(dir.File("other.png"), "picture");
    fs::create_directory(dir.File("sub"));
    fs::create_symlink(file, dir.File("sub/01m.png"));
    fs::create_hard_link(file, dir.File("sub/02m.png"));
    const FileIdentitySet set({dir.File("sub/../paper.xml"), dir.File("gone-01.bin"), ""});
    struct Case {
        std::string path;
        bool contained;
    } const cases[] = {
        {file, true},
        {dir.File("sub/01m.png"), true},
        {dir.File("sub/02m.png"), true},
        {dir.File("other.png"), false},
        {dir.File("gone-01.bin"), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.Contains(c.path), c.contained) << c.path;
}
