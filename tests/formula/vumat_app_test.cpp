// The formula editor's start-up without windows: how the command line starts it, and its
// settings in the profile, read from and written as the exact blocks of the profile's table.
#include "formula/vumat_app.h"

#include "base/default_fonts.h"
#include "platform/codepage.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One parse case: the arguments given to ParseVumatCommandLine, the start kind expected, and the
// file expected, which is empty when none is. The name becomes the test's name.
struct COMMAND_LINE_CASE {
    const char* name;
    std::vector<std::string> arguments;
    VumatStart start;
    std::string file;
};

class CommandLineCase : public ::testing::TestWithParam<COMMAND_LINE_CASE> {};

TEST_P(CommandLineCase, StartsAsTheSwitchesSay)
{
    // The cases show the rules. A switch is -Name or /Name, matched in any case but only as the
    // whole word, and unknown switches are skipped. The first other argument is the file, and an
    // -Embedding after a file still wins and leaves the file empty.
    const VUMAT_COMMAND_LINE line = ParseVumatCommandLine(GetParam().arguments);
    EXPECT_EQ(line.start, GetParam().start);
    EXPECT_EQ(line.file, GetParam().file);
}

// The generator turns each case's name into the test name, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(
    VumatApp, CommandLineCase,
    ::testing::Values(COMMAND_LINE_CASE{"Nothing", {}, VumatStart::None, ""},
                      COMMAND_LINE_CASE{"HyphenEmbedding", {"-Embedding"}, VumatStart::Embedding, ""},
                      COMMAND_LINE_CASE{"SlashEmbeddingAnyCase", {"/embedding"}, VumatStart::Embedding, ""},
                      COMMAND_LINE_CASE{"Automation", {"-Automation"}, VumatStart::Automation, ""},
                      COMMAND_LINE_CASE{"AFile", {"a.qni"}, VumatStart::File, "a.qni"},
                      COMMAND_LINE_CASE{"EmbeddingWinsOverAFile", {"b.qni", "-Embedding"}, VumatStart::Embedding, ""},
                      COMMAND_LINE_CASE{"UnknownSwitchIsIgnored", {"-Embeddingx"}, VumatStart::None, ""},
                      COMMAND_LINE_CASE{"SwitchWordAloneIsAFile", {"Embedding"}, VumatStart::File, "Embedding"},
                      COMMAND_LINE_CASE{"FirstFileCounts", {"-x", "c.qni", "d.qni"}, VumatStart::File, "c.qni"},
                      COMMAND_LINE_CASE{"AbsolutePathIsAFile", {"/home/t/e.qni"}, VumatStart::File, "/home/t/e.qni"}),
    [](const ::testing::TestParamInfo<COMMAND_LINE_CASE>& info) { return std::string(info.param.name); });

// A 60-byte LOGFONTA as the profile's table gives it: five 32-bit fields (height, width,
// escapement, orientation, weight), eight bytes (italic, underline, strike-out, charset and
// precisions, quality, pitch), then the 32-byte face name in code page 932.
std::vector<BYTE> LogFontBytes(int32_t height, int32_t weight, BYTE italic, const std::string& face)
{
    // Worked layout: the weight at byte 16 is the fifth int, the italic at byte 20 is the first of
    // the eight bytes, and the face at 28 = 5×4 + 8 runs to byte 59. At most 31 face bytes are
    // copied, so byte 59 stays zero as the terminator.
    std::vector<BYTE> bytes(60, 0);
    std::memcpy(bytes.data(), &height, 4);
    std::memcpy(bytes.data() + 16, &weight, 4);
    bytes[20] = italic;
    std::memcpy(bytes.data() + 28, face.data(), std::min<size_t>(face.size(), 31));
    return bytes;
}

// The value's four bytes in the machine's byte order, the form in which the profile's int blocks
// are compared.
std::vector<BYTE> Int32Bytes(int32_t value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

class VumatSettingsTest : public ::testing::Test {
protected:
    // LoadSettings fills the process-wide CDefaultFontTable. A copy is therefore kept and put back
    // afterwards, so that one test's fonts do not reach the next test.
    void SetUp() override { m_saved = CDefaultFontTable::Instance(); }
    void TearDown() override { CDefaultFontTable::Instance() = m_saved; }
    // The profile sits in a fresh temporary directory, so each test starts with no profile file at
    // all.
    std::string ProfilePath() const { return (m_dir.path() + "/Vumat.ini").toStdString(); }
    static const DEFAULT_FONT& Entry(CDefaultFontTable::Entry entry) { return CDefaultFontTable::Instance().GetEntry(entry); }

    QTemporaryDir m_dir;
    CDefaultFontTable m_saved;
};

TEST_F(VumatSettingsTest, AnEmptyStoreGivesTheDefaults)
{
    // No profile file exists yet, so every value read falls back to its default.
    CVumatApp app(ProfilePath(), "/opt/orvellan/Vumat");
    app.LoadSettings();
    const std::string pMincho = WideToCp932(u"ＭＳ Ｐ明朝");
    for (auto entry : {CDefaultFontTable::Math, CDefaultFontTable::MathNumeric, CDefaultFontTable::MathOperator}) {
        SCOPED_TRACE(entry);
        EXPECT_STREQ(Entry(entry).font.lfFaceName, pMincho.c_str());
        // The default LOGFONT height is the negative of the entry's own height: -371 against 371.
        EXPECT_EQ(Entry(entry).font.lfHeight, -371);
        EXPECT_EQ(Entry(entry).font.lfWidth, 0);
        EXPECT_EQ(Entry(entry).italic, 0);
        EXPECT_EQ(Entry(entry).height, 371);
    }
    EXPECT_EQ(app.m_bango.m_renbanType, 1);
    EXPECT_STREQ(app.m_bango.m_renbanFace, WideToCp932(u"ＭＳ 明朝").c_str());
    EXPECT_EQ(app.m_bango.m_renbanSize, 176);
    EXPECT_EQ(app.m_bango.m_renbanForce, 0);
    EXPECT_TRUE(app.m_bango.m_renbanString.IsEmpty());
    EXPECT_EQ(app.m_underlineStyle, 1);
    EXPECT_EQ(app.m_underlineWidth, 1);
}

TEST_F(VumatSettingsTest, StoredBlocksOfTheirSizeAreTakenAndOthersIgnored)
{
    {
        // This block ends after Flush, so the app below reads the written file instead of sharing
        // this object.
        CProfile profile(ProfilePath());
        const std::vector<BYTE> times = LogFontBytes(-500, 700, 1, "Times New Roman");
        profile.WriteProfileBinary("Settings\\Font", "MathDefault", times.data(), times.size());
        const std::vector<BYTE> italic = Int32Bytes(1);
        profile.WriteProfileBinary("Settings\\Font", "MathItalic", italic.data(), italic.size());
        const std::vector<BYTE> height = Int32Bytes(423);
        profile.WriteProfileBinary("Settings\\Font", "MathHeight", height.data(), height.size());
        // Too short, too long, and an int where a block belongs: each keeps its default whole.
        std::vector<BYTE> shortFont = LogFontBytes(-600, 400, 0, "Arial");
        shortFont.resize(40);
        profile.WriteProfileBinary("Settings\\Font", "MathNumericDefault", shortFont.data(), shortFont.size());
        const std::vector<BYTE> longItalic = {1, 0, 0, 0, 0, 0, 0, 0};
        profile.WriteProfileBinary("Settings\\Font", "MathNumericItalic", longItalic.data(), longItalic.size());
        profile.WriteProfileInt("Settings\\Font", "MathOperatorHeight", 500);
        const std::vector<BYTE> bangoFont = LogFontBytes(282, 0, 0, WideToCp932(u"ＭＳ ゴシック"));
        profile.WriteProfileBinary("Settings\\Bango", "Font", bangoFont.data(), bangoFont.size());
        profile.WriteProfileInt("Settings\\Bango", "Type", 4);
        ASSERT_TRUE(profile.Flush());
    }
    // Trace of what is kept. MathDefault has 60 bytes and both Math ints have 4, so all three are
    // taken. MathNumericDefault has 40 bytes and MathNumericItalic has 8, so both are ignored.
    // MathOperatorHeight is stored as an int, not a block, and is ignored too.
    CVumatApp app(ProfilePath(), "Vumat");
    app.LoadSettings();
    const DEFAULT_FONT& math = Entry(CDefaultFontTable::Math);
    EXPECT_STREQ(math.font.lfFaceName, "Times New Roman");
    EXPECT_EQ(math.font.lfWeight, 700);
    EXPECT_EQ(math.italic, 1);
    EXPECT_EQ(math.height, 423);
    EXPECT_STREQ(Entry(CDefaultFontTable::MathNumeric).font.lfFaceName, WideToCp932(u"ＭＳ Ｐ明朝").c_str());
    EXPECT_EQ(Entry(CDefaultFontTable::MathNumeric).font.lfHeight, -371);
    EXPECT_EQ(Entry(CDefaultFontTable::MathNumeric).italic, 0);
    EXPECT_EQ(Entry(CDefaultFontTable::MathOperator).height, 371);
    EXPECT_EQ(app.m_bango.m_renbanType, 4);
    // The numbering font's height field, 282, becomes the numbering size unchanged, and its face
    // becomes the numbering face.
    EXPECT_EQ(app.m_bango.m_renbanSize, 282);
    EXPECT_STREQ(app.m_bango.m_renbanFace, WideToCp932(u"ＭＳ ゴシック").c_str());
}

TEST_F(VumatSettingsTest, SavingWritesBothSectionsAsTheirBlocks)
{
    CVumatApp app(ProfilePath(), "Vumat");
    // Saving after loading from an empty store writes the defaults; only the numbering values and
    // the underline style changed below differ from them.
    app.LoadSettings();
    app.m_bango.m_renbanType = 2;
    app.m_bango.m_renbanForce = 3;
    app.m_bango.m_renbanString = CStringW(u"問");
    app.m_underlineStyle = 2;
    ASSERT_TRUE(app.SaveSettings());

    CProfile profile(ProfilePath());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(profile.GetProfileBinary("Settings\\Font", "MathDefault", &bytes));
    EXPECT_EQ(bytes.size(), 60u);
    // The first four bytes are lfHeight, so the default -371 shows there. The face starts at byte
    // 28, as in LogFontBytes.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), Int32Bytes(-371));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), WideToCp932(u"ＭＳ Ｐ明朝"));
    for (const char* name : {"MathItalic", "MathNumericItalic", "MathOperatorItalic"}) {
        ASSERT_TRUE(profile.GetProfileBinary("Settings\\Font", name, &bytes)) << name;
        EXPECT_EQ(bytes, Int32Bytes(0)) << name;
    }
    for (const char* name : {"MathHeight", "MathNumericHeight", "MathOperatorHeight"}) {
        ASSERT_TRUE(profile.GetProfileBinary("Settings\\Font", name, &bytes)) << name;
        EXPECT_EQ(bytes, Int32Bytes(371)) << name;
    }
    // The numbering font is zero but for its height (5 pt) and its face.
    ASSERT_TRUE(profile.GetProfileBinary("Settings\\Bango", "Font", &bytes));
    EXPECT_EQ(bytes, LogFontBytes(176, 0, 0, WideToCp932(u"ＭＳ 明朝")));
    // The numbering string is written in code page 932. UnderlineWidth keeps its default of 1.
    EXPECT_EQ(profile.GetProfileInt("Settings\\Bango", "Type", 0), 2);
    EXPECT_EQ(profile.GetProfileInt("Settings\\Bango", "Force", 0), 3);
    EXPECT_EQ(profile.GetProfileString("Settings\\Bango", "String", ""), WideToCp932(u"問"));
    EXPECT_EQ(profile.GetProfileInt("Settings\\Bango", "UnderlineStyle", 0), 2);
    EXPECT_EQ(profile.GetProfileInt("Settings\\Bango", "UnderlineWidth", 0), 1);
    // The text fonts are not this program's to write.
    EXPECT_FALSE(profile.GetProfileBinary("Settings\\Font", "Default", &bytes));
}

TEST_F(VumatSettingsTest, OnlySavingWritesTheProfile)
{
    CVumatApp app(ProfilePath(), "Vumat");
    // Starting with the embedding switch returns that start kind yet leaves no Settings section in
    // the profile.
    EXPECT_EQ(app.InitInstance({"-Embedding"}).start, VumatStart::Embedding);
    CProfile profile(ProfilePath());
    EXPECT_FALSE(profile.HasSection("Settings"));
}

}  // namespace
