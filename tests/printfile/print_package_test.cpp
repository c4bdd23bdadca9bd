/*
 * Tests PackFilesToCabinet, which writes the listed files into a cabinet in a given directory, and
 * ExtractCabinet, which writes a cabinet's files into a folder and reports the path of the first
 * one. Sources builds a temporary tree of three files with fixed modification times, one of them
 * read-only, and packs them, with "+" in the list starting a new folder. The tests read the header
 * and entry tables byte by byte, and check that cabextract and gcab accept the result when they
 * are installed. They also check the kPrintPackageMaxEntries and kPrintPackageMaxBytes limits.
 * Failed calls must write no files and must leave any former package unchanged.
 */
#include "printfile/print_package.h"

#include "tests/support/cabinet_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>

using namespace cabtest;

namespace {

class PrintPackageTest : public ::testing::Test {
protected:
    // Runs once before the suite. It fixes the zone to one without daylight saving, so the local
    // times set by WriteSource give the same DOS dates and times on every host.
    static void SetUpTestSuite()
    {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
};

// The same seed gives the same bytes on every run. Each 32-bit draw of the engine is cut to its
// low byte.
Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Writes a source file with a given local modification time.
void WriteSource(const std::string& path, const Bytes& bytes, int year, int month, int day, int hour, int minute,
                 int second)
{
    WriteFile(path, bytes);
    // mktime reads these fields as local time under the zone fixed in SetUpTestSuite. An isdst of
    // -1 lets it work out daylight saving itself.
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    // The access and modification times are both set to the same instant. The nanosecond part is
    // zero because DOS times hold whole seconds only.
    const timespec when{std::mktime(&local), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A print file, a picture of several data blocks after a folder break, and an object that the
// owner may not write.
struct Sources {
    TempDir dir;
    Bytes paper = BytesOf("<?xml version=\"1.0\" encoding=\"UTF-16\"?><fo:root/>");
    // 70000 picture bytes plus the 5000 object bytes make 75000 bytes in the second folder. At
    // 32768 bytes per block that is two full blocks and one partial block, three in all.
    Bytes picture = RandomBytes(70000, 1);
    Bytes object = BytesOf(std::string(5000, 'o'));
    std::vector<std::string> list;

    Sources()
    {
        std::filesystem::create_directory(dir.Path() / "temp");
        WriteSource(dir.File("temp/paper.qnp"), paper, 2003, 4, 1, 9, 30, 58);
        WriteSource(dir.File("temp/paper-01.png"), picture, 2010, 12, 31, 23, 59, 58);
        WriteSource(dir.File("temp/paper-01.bin"), object, 1999, 1, 2, 3, 4, 6);
        ::chmod(dir.File("temp/paper-01.bin").c_str(), 0444);
        // The "+" between the print file and the picture starts a second folder. The print file is
        // alone in folder 0, and the picture and object share folder 1 at offsets 0 and 70000. The
        // object was made read-only just above.
        list = {dir.File("temp/paper.qnp"), "+", dir.File("temp/paper-01.png"), dir.File("temp/paper-01.bin")};
    }

    // The pointers point into the strings in list, so list must not change during the call. The
    // cabinet is written into dir under name.
    BOOL Pack(const std::string& name = "paper.qns") const
    {
        std::vector<const char*> files;
        for (const std::string& path : list)
            files.push_back(path.c_str());
        return PackFilesToCabinet(int(files.size()), files.data(), dir.Path().c_str(), name.c_str());
    }
};

}  // namespace

TEST_F(PrintPackageTest, PacksBareNamesInOrderWithFoldersDatesAndAttributesInTheHeaderTables)
{
    Sources s;
    ASSERT_TRUE(s.Pack());
    const Bytes cab = ReadFile(s.dir.File("paper.qns"));
    ASSERT_GE(cab.size(), 36u);
    EXPECT_EQ(Bytes(cab.begin(), cab.begin() + 4), BytesOf("MSCF"));
    // In the cabinet header, offset 8 holds the total cabinet size, and bytes 24 and 25 hold the
    // format version 1.3.
    EXPECT_EQ(Get32(cab, 8), cab.size());
    EXPECT_EQ(cab[24], 3);
    EXPECT_EQ(cab[25], 1);
    EXPECT_EQ(Get16(cab, 26), 2) << "folders";
    EXPECT_EQ(Get16(cab, 30), 0) << "flags";
    EXPECT_EQ(Get16(cab, 32), 12345) << "set ID";
    EXPECT_EQ(Get16(cab, 34), 0) << "cabinet index";
    // The flags are zero, so no reserved area follows the 36-byte header. The 8-byte folder
    // records start there, with the block count at +4 and the compression type at +6.
    EXPECT_EQ(Get16(cab, 36 + 6), 1) << "MSZIP";
    EXPECT_EQ(Get16(cab, 44 + 6), 1) << "MSZIP";
    EXPECT_EQ(Get16(cab, 44 + 4), 3) << "70005 bytes make three data blocks";
    const std::vector<EntryFields> entries = EntriesOf(cab);
    ASSERT_EQ(entries.size(), 3u);
    // Entry names are stored without their directories. Offsets restart at 0 in each folder. The
    // read-only source gets attribute 0x21 (archive plus read-only), and the others get 0x20.
    const struct {
        const char* name;
        uint16_t folder;
        uint32_t offset, size;
        uint16_t date, time, attributes;
    } expected[] = {
        {"paper.qnp", 0, 0, uint32_t(s.paper.size()), DosDate(2003, 4, 1), DosTime(9, 30, 58), 0x20},
        {"paper-01.png", 1, 0, 70000, DosDate(2010, 12, 31), DosTime(23, 59, 58), 0x20},
        {"paper-01.bin", 1, 70000, 5000, DosDate(1999, 1, 2), DosTime(3, 4, 6), 0x21},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].folder, expected[i].folder) << entries[i].name;
        EXPECT_EQ(entries[i].offset, expected[i].offset) << entries[i].name;
        EXPECT_EQ(entries[i].size, expected[i].size) << entries[i].name;
        EXPECT_EQ(entries[i].date, expected[i].date) << entries[i].name;
        EXPECT_EQ(entries[i].time, expected[i].time) << entries[i].name;
        EXPECT_EQ(entries[i].attributes, expected[i].attributes) << entries[i].name;
    }
}

TEST_F(PrintPackageTest, PackagesAreListedAndExtractedByCabextractAndGcab)
{
    // Skips rather than fails on hosts that lack either tool.
    if (!HaveTool("cabextract") || !HaveTool("gcab"))
        GTEST_SKIP() << "cabextract or gcab is not installed";
    Sources s;
    ASSERT_TRUE(s.Pack());
    const std::string cab = s.dir.File("paper.qns");
    int status = -1;
    EXPECT_EQ(RunCommand("gcab -t '" + cab + "'", &status), "paper.qnp\npaper-01.png\npaper-01.bin\n");
    EXPECT_EQ(status, 0);
    // gcab shows the stored local time as if it were UTC in the local zone.
    EXPECT_EQ(RunCommand("TZ=UTC gcab -l '" + cab + "'", &status),
              "paper.qnp " + std::to_string(s.paper.size()) + " 2003-04-01 09:30:58 0x20\n"
              "paper-01.png 70000 2010-12-31 23:59:58 0x20\n"
              "paper-01.bin 5000 1999-01-02 03:04:06 0x21\n");
    // find is used because the listing has header lines, and the padding of the first size column
    // depends on the print file's size.
    const std::string listing = RunCommand("cabextract -l '" + cab + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find(" | 01.04.2003 09:30:58 | paper.qnp\n"
                           "     70000 | 31.12.2010 23:59:58 | paper-01.png\n"
                           "      5000 | 02.01.1999 03:04:06 | paper-01.bin\n"),
              std::string::npos)
        << listing;
    // The -t option tests the checksums and data without writing any files.
    RunCommand("cabextract -q -t '" + cab + "' 2>&1", &status);
    EXPECT_EQ(status, 0);

    // Each tool extracts into its own empty directory, and every file must come back byte for
    // byte.
    for (const std::string tool : {"cabextract -q -d", "gcab -x -C"}) {
        TempDir out;
        RunCommand(tool + " '" + out.Path().string() + "' '" + cab + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << tool;
        EXPECT_EQ(ReadFile(out.File("paper.qnp")), s.paper) << tool;
        EXPECT_EQ(ReadFile(out.File("paper-01.png")), s.picture) << tool;
        EXPECT_EQ(ReadFile(out.File("paper-01.bin")), s.object) << tool;
    }
}

TEST_F(PrintPackageTest, ExtractsAPackageIntoTheFolderAndNamesThePrintFileFirst)
{
    Sources s;
    ASSERT_TRUE(s.Pack());
    std::filesystem::create_directory(s.dir.Path() / "open");
    // A folder given without a trailing slash is the folder written into.
    std::string first = "stale";
    // first is set to "stale" beforehand so the test shows that the call overwrites it.
    ASSERT_TRUE(ExtractCabinet(s.dir.File("paper.qns").c_str(), s.dir.File("open").c_str(), &first));
    EXPECT_EQ(first, s.dir.File("open/paper.qnp"));
    EXPECT_EQ(Listing(s.dir.Path() / "open"), (std::vector<std::string>{"paper-01.bin", "paper-01.png", "paper.qnp"}));
    EXPECT_EQ(ReadFile(s.dir.File("open/paper.qnp")), s.paper);
    EXPECT_EQ(ReadFile(s.dir.File("open/paper-01.png")), s.picture);
    EXPECT_EQ(ReadFile(s.dir.File("open/paper-01.bin")), s.object);
    struct stat info {};
    ASSERT_EQ(::stat(s.dir.File("open/paper-01.bin").c_str(), &info), 0);
    // The read-only attribute in the cabinet is not carried into the mode of the extracted file.
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "extracted files can be deleted and written again";
    struct stat source {};
    ASSERT_EQ(::stat(s.dir.File("temp/paper-01.bin").c_str(), &source), 0);
    // The stored DOS time comes back as the file's modification time. The source times have even
    // seconds, so no precision is lost.
    EXPECT_EQ(info.st_mtime, source.st_mtime);

    // The document deletes what it read; the same package opens a second time, also over
    // files left from the first.
    std::filesystem::remove(s.dir.File("open/paper.qnp"));
    first.clear();
    // The trailing-slash form must give the same path as the form without it. The existing
    // paper-01 files are written over.
    ASSERT_TRUE(ExtractCabinet(s.dir.File("paper.qns").c_str(), (s.dir.File("open") + "/").c_str(), &first));
    EXPECT_EQ(first, s.dir.File("open/paper.qnp"));
}

// An MSZIP block of 32 KiB of zeros, deflated on its own: a few bytes that extract to much.
Block ZeroBlock()
{
    const uint8_t head[] = {'C', 'K', 0xED, 0xC1, 0x01, 0x01, 0x00, 0x00, 0x00, 0x80, 0x90, 0xFE, 0xAF, 0xEE, 0x08, 0x0A};
    Block block;
    // The whole block at its size at once, the head copied in: growing the vector from the head
    // makes GCC 12 warn falsely of a copy past its end.
    block.packed.assign(sizeof head + 29 + 1, 0x00);
    std::copy(std::begin(head), std::end(head), block.packed.begin());
    block.packed.back() = 0x18;
    block.unpacked = 32768;
    return block;
}

Entry EntryOf(const std::string& name, uint32_t offset, uint32_t size)
{
    return Entry{BytesOf(name), 0, offset, size, DosDate(2003, 4, 1), DosTime(9, 30, 58), 0x20};
}

TEST_F(PrintPackageTest, APackageBeyondWhatAPaperHoldsIsRefusedBeforeAnythingIsWritten)
{
    // More entries than a paper has files, each of one byte.
    Cabinet manyEntries;
    // One folder holds a single block of kPrintPackageMaxEntries + 1 bytes. Entry i covers byte i,
    // so the entries fill the block exactly.
    manyEntries.folders.push_back(Folder{1, {StoredMszip(std::string(kPrintPackageMaxEntries + 1, 'x'))}});
    for (uint32_t i = 0; i <= kPrintPackageMaxEntries; ++i)
        manyEntries.entries.push_back(EntryOf("paper-" + std::to_string(i) + ".png", i, 1));
    // A few hundred kilobytes that extract to one block more than a paper holds.
    Cabinet manyBytes;
    // The block count is the floor of the limit over 32768, plus one, so the total always exceeds
    // the limit. For example, a limit of 1048576 would give 33 blocks, or 1081344 bytes.
    const uint32_t blocks = uint32_t(kPrintPackageMaxBytes / 32768) + 1;
    manyBytes.folders.push_back(Folder{1, std::vector<Block>(blocks, ZeroBlock())});
    manyBytes.entries.push_back(EntryOf("paper.qnp", 0, 1));
    // The two entries cover 1 + (blocks × 32768 − 1) bytes, exactly what the folder unpacks to. So
    // the only fault in the cabinet is its size.
    manyBytes.entries.push_back(EntryOf("paper-01.bmp", 1, blocks * 32768 - 1));

    for (const Cabinet* cabinet : {&manyEntries, &manyBytes}) {
        TempDir dir;
        WriteFile(dir.File("paper.qns"), Build(*cabinet));
        std::filesystem::create_directory(dir.Path() / "open");
        std::string first = "stale";
        EXPECT_FALSE(ExtractCabinet(dir.File("paper.qns").c_str(), dir.File("open").c_str(), &first));
        // On failure, first is emptied, and the open folder must still be empty. This shows the
        // limits are checked before any file is written.
        EXPECT_EQ(first, "");
        EXPECT_TRUE(Listing(dir.Path() / "open").empty());
    }
}

TEST_F(PrintPackageTest, PackingMoreFilesThanAPaperHoldsFails)
{
    TempDir dir;
    std::vector<std::string> paths;
    // Makes one one-byte file more than the limit allows.
    for (uint32_t i = 0; i <= kPrintPackageMaxEntries; ++i) {
        paths.push_back(dir.File(("paper-" + std::to_string(i) + ".png").c_str()));
        WriteFile(paths.back(), BytesOf("p"));
    }
    std::vector<const char*> files;
    for (const std::string& path : paths)
        files.push_back(path.c_str());
    EXPECT_FALSE(PackFilesToCabinet(int(files.size()), files.data(), dir.Path().c_str(), "paper.qns"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("paper.qns")));
    // Exactly kPrintPackageMaxEntries files are accepted. This also shows the refused call above
    // left nothing in the way of a new pack.
    EXPECT_TRUE(PackFilesToCabinet(int(files.size()) - 1, files.data(), dir.Path().c_str(), "paper.qns"));
}

TEST_F(PrintPackageTest, AFileThatIsNotAPackageExtractsNothing)
{
    TempDir dir;
    WriteFile(dir.File("paper.qnp"), BytesOf("<?xml version=\"1.0\"?><fo:root/>"));
    std::filesystem::create_directory(dir.Path() / "open");
    std::string first = "stale";
    // Plain XML is given as the package, so no cabinet signature is found.
    EXPECT_FALSE(ExtractCabinet(dir.File("paper.qnp").c_str(), dir.File("open").c_str(), &first));
    EXPECT_EQ(first, "");
    EXPECT_TRUE(Listing(dir.Path() / "open").empty());
}

TEST_F(PrintPackageTest, AFailedPackLeavesTheFormerPackageAsItWas)
{
    // Each case appends one bad item after the three good sources, so the pack fails partway
    // through the list.
    const struct {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {
        {"a missing side file", {"missing.png"}},
        {"a folder in place of a file", {"."}},
        {"a name no entry may hold", {"a*b.png"}},
    };
    for (const auto& c : cases) {
        Sources s;
        for (const std::string& name : c.extra) {
            const std::string path = s.dir.File("temp/" + name);
            // Only the name with '*' gets a real file. That way its failure comes from the name
            // and not from the file being absent.
            if (name == "a*b.png")
                WriteFile(path, BytesOf("x"));
            // "." stands for the temp directory itself, so a directory is passed where a file is
            // expected.
            s.list.push_back(name == "." ? s.dir.File("temp") : path);
        }
        WriteFile(s.dir.File("paper.qns"), BytesOf("former package"));
        // The snapshot includes the former package. A listing unchanged after the pack shows that
        // no partial or temporary file was left behind.
        const std::vector<std::string> before = Listing(s.dir.Path());
        EXPECT_FALSE(s.Pack()) << c.what;
        EXPECT_EQ(ReadFile(s.dir.File("paper.qns")), BytesOf("former package")) << c.what;
        EXPECT_EQ(Listing(s.dir.Path()), before) << c.what << ": no temporary file is left";
    }
}
