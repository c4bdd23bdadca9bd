// The names of a paper's side files: a name a print file gives is found in the paper's folder,
// also as earlier builds wrote it (the UTF-8 of the name read as code page 932), but never by a
// reading that two files share; and a write is refused when a file it makes could not be named.
#include "tests/printfile/printfile_fixture.h"

#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/picture_node.h"
#include "platform/codepage.h"
#include "printfile/side_file_names.h"

#include <fstream>
#include <memory>
#include <string>

using namespace printfiletest;

namespace {

std::string Kana(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "あ";
    return text;
}

// The name as an earlier build stored it: its UTF-8 bytes read as code page 932.
std::string EarlierReading(const std::string& name) { return Utf16ToUtf8(Cp932ToWide(name)); }

}  // namespace

TEST(SideFileFinder, FindsTheNameOrItsEarlierReadingButNoReadingTwoFilesShare)
{
    TempFolder folder;
    // The last two read alike as code page 932: "・" (0x8145), and a pair that is no character.
    for (const char* name : {"日本-01.bin", "テスト問題-01.png", "paper-01.png", "\x81\x45-01.bin", "\x85\x40-01.bin"})
        std::ofstream(folder.File(name)) << "x";
    ASSERT_EQ(EarlierReading("\x81\x45-01.bin"), EarlierReading("\x85\x40-01.bin"));
    CEditPrint root;
    root.SetPathName(folder.File("paper.xml").c_str());
    struct Case {
        std::string name;
        const char* found;  // the file's name in the folder
    } const cases[] = {
        {"日本-01.bin", "日本-01.bin"},
        {EarlierReading("日本-01.bin"), "日本-01.bin"},
        // A reading that lost bytes on the way ("繝・せ繝亥撫鬘・") still names one file.
        {EarlierReading("テスト問題-01.png"), "テスト問題-01.png"},
        {"paper-01.png", "paper-01.png"},
        // No file, or two by the reading: the name stays as it is, for the open to report.
        {"無い-01.png", "無い-01.png"},
        {"・-01.bin", "・-01.bin"},
    };
    CSideFileFinder finder;
    for (const Case& c : cases) {
        std::string path;
        CStringW error;
        ASSERT_TRUE(finder.Find(&root, c.name, path, error)) << c.name;
        EXPECT_EQ(path, folder.File(c.found)) << c.name;
    }
    std::string path;
    CStringW error;
    EXPECT_FALSE(finder.Find(&root, "../日本-01.bin", path, error));
    EXPECT_FALSE(error.IsEmpty());
}

namespace {

// A paper whose first part holds the pictures and objects given.
std::unique_ptr<CEditPrint> PaperWith(int pictures, int objects)
{
    auto root = std::make_unique<CEditPrint>();
    auto part = std::make_unique<CEditSentence>();
    for (int i = 0; i < pictures; ++i)
        part->AppendChild(new CEditGraphic);
    for (int i = 0; i < objects; ++i)
        part->AppendChild(new CEditObject);
    root->AppendChild(part.release());
    return root;
}

}  // namespace

TEST(PaperFileNames, AWriteIsRefusedWhenAFileItMakesCannotBeNamed)
{
    struct Case {
        const char* what;
        int pictures;
        int objects;
        PaperWrite write;
        std::string name;
        bool named;
    } const cases[] = {
        {"a name of 255 bytes without side files", 0, 0, PaperWrite::PrintFile, std::string(251, 'a') + ".xml", true},
        {"a name of 256 bytes", 0, 0, PaperWrite::PrintFile, std::string(252, 'a') + ".xml", false},
        {"a package's print file of 255 bytes", 0, 0, PaperWrite::Package, std::string(251, 'a') + ".qns", true},
        {"a package named without extension", 0, 0, PaperWrite::Package, std::string(252, 'a'), false},
        {"a side file of 255 bytes", 1, 0, PaperWrite::PrintFile, std::string(248, 'a') + ".xml", true},
        {"a side file of 256 bytes", 1, 0, PaperWrite::PrintFile, std::string(249, 'a') + ".xml", false},
        // The hundredth picture takes three digits.
        {"the 100th side file of 255 bytes", 100, 0, PaperWrite::PrintFile, std::string(247, 'a') + ".xml", true},
        {"the 100th side file of 256 bytes", 100, 0, PaperWrite::PrintFile, std::string(248, 'a') + ".xml", false},
        {"an object's side file of 255 bytes", 0, 1, PaperWrite::Package, std::string(248, 'a') + ".qns", true},
        // A page's picture may take "_2" before its extension, over a page that shows its own name.
        {"an object's second picture on a page of 255 bytes", 0, 1, PaperWrite::HtmlPage, std::string(245, 'a') + ".htm", true},
        {"an object's second picture on a page of 256 bytes", 0, 1, PaperWrite::HtmlPage, std::string(246, 'a') + ".htm", false},
        {"a copied picture's second name of 255 bytes", 1, 0, PaperWrite::HtmlPage, std::string(246, 'a') + ".htm", true},
        {"a copied picture's second name of 256 bytes", 1, 0, PaperWrite::HtmlPage, std::string(247, 'a') + ".htm", false},
        {"an export's print file of 256 bytes", 0, 0, PaperWrite::TextFile, std::string(252, 'a') + ".txt", false},
        {"a Word document beside a long stem", 2, 1, PaperWrite::WordProcessor, std::string(250, 'a') + ".docx", true},
        {"kana counted by their bytes", 1, 0, PaperWrite::PrintFile, Kana(83) + ".xml", false},
        {"kana counted by their bytes, fitting", 1, 0, PaperWrite::PrintFile, Kana(82) + "aa.xml", true},
        {"a question mark in a print file", 1, 1, PaperWrite::PrintFile, "何?.xml", true},
        {"a question mark in a package", 1, 1, PaperWrite::Package, "何?.qns", false},
        {"a drive colon", 0, 0, PaperWrite::PrintFile, "a:b.xml", false},
        {"a backslash", 0, 0, PaperWrite::HtmlPage, "a\\b.htm", false},
        {"a control character", 0, 0, PaperWrite::TextFile, "a\tb.txt", false},
        {"bytes that are no UTF-8", 0, 0, PaperWrite::WordProcessor, "\xE3\x81.docx", false},
        {"a character XML cannot hold", 0, 0, PaperWrite::PrintFile, "\xEF\xBF\xBF.xml", false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CEditPrint> root = PaperWith(c.pictures, c.objects);
        EXPECT_EQ(CanNamePaperFiles(root.get(), "/papers/" + c.name, c.write), c.named) << c.what;
    }
}
