// The text export: exact code page 932 bytes for hand-written XSL-FO, and the files it writes
// and deletes.
#include "export/text_exporter.h"

#include "tests/export/export_fixture.h"
#include "tests/editor/shell_answers.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// The bytes the text export writes for an XSL-FO flow.
std::string TextOf(const std::u16string& flow, std::vector<EXPORT_PART> parts = {}, bool vertical = false,
                   bool answersVisible = true)
{
    QTemporaryDir dir;
    Prepared<CTextExporter> exporter;
    // The parts list is matched to the flow's block containers in order: the cases below show a
    // hidden container still using up an entry, and labels past the end of the list writing
    // nothing.
    exporter.SetFo(Fo(flow), std::move(parts), vertical);
    // Answer visibility goes in through the render options, so the second test can export one flow
    // with its answers both shown and hidden.
    exporter.SetRenderOptions(AnswersShown(answersVisible));
    const std::string path = dir.path().toStdString() + "/out.txt";
    // FALSE keeps any source file; the last test passes TRUE to see the source deleted. A failed
    // save is only an EXPECT, so the file is still read back and the case also fails on its bytes.
    EXPECT_TRUE(exporter.SaveText(path, FALSE));
    // The output is read before the function returns, because the temporary folder and the file in
    // it are removed when dir goes out of scope.
    return ReadText(path);
}

// A block ends its output with CR LF, while a bare formula adds no line end, as the expected "a/b"
// and "x^2" show.
std::u16string Block(const std::u16string& content) { return u"<fo:block>" + content + u"</fo:block>"; }
std::u16string Formula(const std::u16string& math)
{
    return u"<fo:instream-foreign-object><math>" + math + u"</math></fo:instream-foreign-object>";
}
std::u16string Instream(const std::u16string& child)
{
    // The label element sits in its own block container, so it takes the next entry of the parts
    // list passed to TextOf.
    return u"<fo:block-container><fo:instream-foreign-object>" + child +
           u"</fo:instream-foreign-object></fo:block-container>";
}

// kMajor3 yields "[3]" for a dno label and kMinor2 yields text ending in "(2)" for a no label, and
// both change form in vertical writing, per the cases below.
const EXPORT_PART kMajor3 = {3, 0, ExportPartKind::kDai};
const EXPORT_PART kMinor2 = {3, 2, ExportPartKind::kDai};

}  // namespace

TEST(TextExport, WritesTheExactBytesOfEachConstruct)
{
    struct Case {
        const char* what;
        std::u16string flow;
        std::string bytes;
        std::vector<EXPORT_PART> parts = {};
        bool vertical = false;
    };
    // 300 full-width characters check that a long block is never wrapped; longBytes repeats the
    // same two bytes for each character, 600 bytes followed by one CR LF.
    const std::u16string longLine(300, u'あ');
    std::string longBytes;
    for (int i = 0; i < 300; ++i)
        longBytes += "\x82\xA0";
    // Each expected string is the exact output, line ends included; an empty string, as for points
    // of type 5, means the construct writes nothing.
    const Case cases[] = {
        {"blocks end lines", Block(u"問題") + Block(u"解答"), "\x96\xE2\x91\xE8\r\n\x89\xF0\x93\x9A\r\n"},
        {"a long block stays one line", Block(longLine), longBytes + "\r\n"},
        {"hidden part left out, hidden inline written",
         u"<fo:block-container visibility=\"collapse\"><fo:block>A</fo:block></fo:block-container>"
         u"<fo:block-container><fo:block><fo:inline visibility=\"collapse\">B</fo:inline></fo:block></fo:block-container>",
         "B\r\n"},
        {"ruby: base, then reading",
         Block(u"<fo:inline-container id=\"ruby1\"><fo:inline>かんじ</fo:inline><fo:inline>漢字</fo:inline></fo:inline-container>"),
         "\x8A\xBF\x8E\x9A\x82\xA9\x82\xF1\x82\xB6\r\n"},
        {"fraction", Formula(u"<mfrac><mi>a</mi><mi>b</mi></mfrac>"), "a/b"},
        {"square root", Formula(u"<msqrt><mi>x</mi></msqrt>"), "\x81\xE3x"},
        {"cube root", Formula(u"<mroot><mi>x</mi><mn>3</mn></mroot>"), "3\x81\xE3x"},
        {"superscript", Formula(u"<msup><mi>x</mi><mn>2</mn></msup>"), "x^2"},
        {"subscript has no marker", Formula(u"<msub><mi>x</mi><mn>2</mn></msub>"), "x2"},
        {"fences from attributes", Formula(u"<mfenced open=\"(\" close=\")\"><mi>x</mi></mfenced>"), "(x)"},
        {"fences without attributes", Formula(u"<mfenced><mi>x</mi></mfenced>"), "x"},
        {"multiscripts", Formula(u"<mmultiscripts><mi>X</mi><mi>a</mi><mi>b</mi><mrow><mi>p</mi><mi>q</mi></mrow></mmultiscripts>"),
         "qpXba"},
        {"multiscripts of two", Formula(u"<mmultiscripts><mi>X</mi><mrow><mi>p</mi><mi>q</mi></mrow></mmultiscripts>"), "qpX"},
        {"gaiji text", Block(u"<fo:inline font-family=\"Orvellan Gaiji\">abc</fo:inline>"), "\x81\xA1\x81\xA1\x81\xA1\r\n"},
        {"major number", Instream(u"<dno/>"), "[3]", {kMajor3}},
        {"major number, vertical", Instream(u"<dno/>"), "\x8E\x4F", {kMajor3}, true},
        {"minor number", Instream(u"<no/>"), "\x81\x40(2)", {kMinor2}},
        {"minor number, vertical", Instream(u"<no/>"), "\x82\x51", {kMinor2}, true},
        {"points of type 2", Instream(u"<hai type=\"2\" p1=\"5\" p2=\"2\" p3=\"10\"/>"),
         "(\x8A\x65" "5\x93\x5F\x81\x7E" "2=10\x93\x5F)", {kMajor3}},
        {"points of type 4 in a minor question", Instream(u"<hai type=\"4\" p3=\"7\"/>"), "(7\x93\x5F)", {kMinor2}},
        {"points of type 4 in a major question, vertical", Instream(u"<hai type=\"4\" p3=\"7\"/>"),
         "(\x8C\x76\x82\x56\x93\x5F)", {kMajor3}, true},
        {"points of type 5", Instream(u"<hai type=\"5\" p3=\"7\"/>"), "", {kMajor3}},
        {"hidden part still counts", u"<fo:block-container visibility=\"collapse\"/>" + Instream(u"<dno/>"), "[3]",
         {{1, 0, ExportPartKind::kDai}, kMajor3}},
        {"labels past the part list write nothing", Instream(u"<dno/>") + Instream(u"<dno/><no/><hai type=\"1\" p3=\"1\"/>"),
         "[3]", {kMajor3}},
        {"pictures and objects left out",
         Block(u"a<fo:external-graphic src=\"p-01.png\"/><fo:instream-foreign-object><object data=\"p-01.bin\"/>"
               u"</fo:instream-foreign-object>b"),
         "ab\r\n"},
        {"text outside the code page", Block(u"x\u00e9\U0002000B"), "x??\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.flow, c.parts, c.vertical), c.bytes) << c.what;
}

TEST(TextExport, HiddenInTextAnswersAreBlanksOfTheirCharactersWidths)
{
    // The answer mixes a kanji, hiragana, a Latin letter, a digit, a surrogate pair and a gaiji
    // character, so that one flow covers each width the hidden output blanks.
    const std::u16string answer =
        Block(u"答<fo:inline-container id=\"cyukai0011\"><fo:block><fo:inline color=\"Red\">かA1\U00020B9F</fo:inline>"
              u"<fo:inline font-family=\"Orvellan Gaiji\">\uE000</fo:inline></fo:block></fo:inline-container>。");
    const std::u16string formula =
        Formula(u"<mi>x</mi><mo>=</mo><mrow qntype=\"cyukai\"><mfrac><mn>1</mn><mn>2</mn></mfrac></mrow>");
    // The square root sits inside an answer container rather than being marked itself, which
    // checks that hiding reaches into a nested formula.
    const std::u16string rootInAnswer = Block(u"<fo:inline-container id=\"cyukai0012\"><fo:block>" +
                                              Formula(u"<msqrt><mi>y</mi></msqrt>") + u"</fo:block></fo:inline-container>");
    struct Case {
        const char* what;
        std::u16string flow;
        int answersVisible;
        std::string bytes;
    };
    const Case cases[] = {
        {"shown: the answer's text", answer, 1, "\x93\x9A\x82\xA9" "A1?\x81\xA1\x81\x42\r\n"},
        // Full-width characters, the surrogate pair and the gaiji character give U+3000, letters a space.
        {"hidden: blanks", answer, 0, "\x93\x9A\x81\x40  \x81\x40\x81\x40\x81\x42\r\n"},
        {"a formula answer, shown", formula, 1, "x=1/2"},
        {"a formula answer, hidden: its marks too", formula, 0, "x=   "},
        {"a formula inside a hidden answer", rootInAnswer, 0, "\x81\x40 \r\n"},
    };
    for (const Case& c : cases) {
        // answersVisible is stored as an int and turned into the bool TextOf takes.
        EXPECT_EQ(TextOf(c.flow, {}, false, c.answersVisible != 0), c.bytes) << c.what;
    }
}

TEST(TextExport, TheSourceIsDeletedAndUnwritableOutputsFail)
{
    // The order matters: the two failing saves run first, and the source must still exist after
    // them, which shows that a failed save does not delete it.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string source = folder + "/paper.tmp";
    WriteText(source, "print file");
    Prepared<CTextExporter> exporter;
    exporter.SetFo(Fo(Block(u"x")));
    exporter.SetSource(source);
    // An empty path fails even though deletion of the source is requested.
    EXPECT_FALSE(exporter.SaveText("", TRUE));
    // A path inside a folder that does not exist fails as well.
    EXPECT_FALSE(exporter.SaveText(folder + "/missing/out.txt", FALSE));
    EXPECT_TRUE(fs::exists(source));
    // ASSERT because the folder listing below would mean nothing otherwise: after a successful
    // save with TRUE, only out.txt remains, so the source is gone and no other file is left beside
    // it.
    ASSERT_TRUE(exporter.SaveText(folder + "/out.txt", TRUE));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.txt"});

    // A reader without document, as after a failed load, writes nothing.
    CTextExporter empty;
    // This exporter is built directly, not through Prepared, and is given no document, so the save
    // returns FALSE.
    EXPECT_FALSE(empty.SaveText(folder + "/empty.txt", FALSE));
    // The failed save must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(folder + "/empty.txt"));
}
