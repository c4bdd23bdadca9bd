// The HTML export: the page built from hand-written XSL-FO, the picture files beside it, and the
// sources it deletes.
#include "export/html_exporter.h"

#include "tests/export/export_fixture.h"
#include "tests/editor/shell_answers.h"

#include "platform/archive.h"
#include "platform/embedding.h"
#include "platform/memory_file.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/template_emitters.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// A part that, in the cases below, gives the label [3] across the page and 三 down it; kMinor2
// below shares its first number.
const EXPORT_PART kMajor3 = {3, 0, ExportPartKind::kDai};
// The style of the frame that stands for a picture that could not be written.
constexpr char16_t kFrame[] = u"display:inline-block; box-sizing:border-box; border:1px solid black; overflow:hidden; "
                              u"font-size:8pt; vertical-align:middle; ";
// With its second number 2 the labels gain (2), and a type 4 point label reads (7点) instead of the
// (計１２点) it gives beside kMajor3.
const EXPORT_PART kMinor2 = {3, 2, ExportPartKind::kDai};

class HtmlTest : public ::testing::Test {
protected:
    // The folder as a std::string, the form the exporter and the file helpers take.
    std::string Folder() const { return dir.path().toStdString(); }
    // The page's "html" element written out, for a flow exported to page.htm.
    std::u16string Page(Prepared<CHtmlExporter>& exporter, BOOL deleteSource = FALSE)
    {
        // EXPECT rather than ASSERT: a failed save is reported, but the HTML DOM is still
        // returned, so the caller's comparison shows what was built.
        EXPECT_TRUE(exporter.SaveHtml(Folder() + "/page.htm", deleteSource));
        // The built HTML is read from the exporter's DOM, not from the file, so the comparison
        // does not depend on the UTF-16 bytes written to disk.
        return exporter.GetHtml().documentElement().xml();
    }
    // A fresh exporter with the flow wrapped by Fo, the given parts and direction, and answers
    // shown unless asked otherwise. Its print file is paper.tmp in the test folder, so side files
    // and pictures named without folders resolve there. The source is never deleted on this path.
    std::u16string Page(const std::u16string& flow, std::vector<EXPORT_PART> parts = {}, bool vertical = false,
                        bool answersVisible = true)
    {
        Prepared<CHtmlExporter> exporter;
        exporter.SetFo(Fo(flow), std::move(parts), vertical);
        exporter.SetRenderOptions(AnswersShown(answersVisible));
        exporter.SetSource(Folder() + "/paper.tmp");
        return Page(exporter);
    }
    QTemporaryDir dir;
    ShellAnswers shell;
};

// Wraps labels or objects in a block container, so the page shows them inside one div, as the
// expected HTML of the label cases reads.
std::u16string Instream(const std::u16string& children)
{
    return u"<fo:block-container><fo:instream-foreign-object>" + children +
           u"</fo:instream-foreign-object></fo:block-container>";
}

// The colour type of a PNG file: the byte after the bit depth in its header.
int PngColourType(const std::string& path)
{
    // Reads the whole file; a missing file gives an empty string and so -1.
    const std::string bytes = ReadText(path);
    // Bytes 0 to 7 are the signature, whose bytes 1 to 3 spell PNG. Then come 4 bytes of chunk
    // length, the 4-byte IHDR type, 4 bytes each of width and height, and the bit depth at 24,
    // leaving the colour type at 25. Anything shorter than 26 bytes, or not a PNG, gives -1.
    return bytes.size() > 25 && bytes.compare(1, 3, "PNG") == 0 ? static_cast<unsigned char>(bytes[25]) : -1;
}

// The side file of an object with the given picture, as the paper's package writes it.
void WriteSideFile(const std::string& path, uint16_t kind, const std::vector<uint8_t>& picture, SIZE extent)
{
    // The record is serialised through an archive into memory, the way the paper's package stores
    // an object, and the bytes are then written out whole. Its extent and picture kind decide how
    // the exporter draws the object.
    Embedding::OBJECT_RECORD record;
    record.className = "Vumat.Document";
    record.state.extent = extent;
    record.state.pictureKind = kind;
    record.state.picture = picture;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Embedding::WriteObjectRecord(ar, record);
    ar.Close();
    // The archive is closed before Detach, so the record is complete when its bytes are taken.
    const std::vector<BYTE> bytes = file.Detach();
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Copies a string's bytes unchanged, for SVG text and for side file contents read as text.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A PNG file's bytes of a picture whose left half is red and right half blue.
std::vector<uint8_t> RedBluePng()
{
    // Four by two pixels filled blue, then the two left columns painted red. These are the halves
    // the object test samples at (19, 19) and (57, 19) once the picture is stretched to 76 by 38.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The PNG bytes as Qt saved them, which the side file keeps as the object's picture.
    return std::vector<uint8_t>(png.begin(), png.end());
}

// Converts to RGB32 so pixels compare as plain colours whatever the file's palette. A file that
// does not load gives a null image, which LargestDifference turns into -1.
QImage ReadPng(const std::string& path)
{
    QImage image;
    image.load(QString::fromStdString(path), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two pictures of one size; -1 for sizes
// that differ.
int LargestDifference(const QImage& a, const QImage& b)
{
    // Sizes are checked first; a null a with an equal size means b is null too, and both give -1
    // rather than a 0 that would pass a limit.
    if (a.size() != b.size() || a.isNull())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // For each pixel the worst of the three channel differences is kept, so one channel
            // off by 41 fails a limit of 40 even if the other two match.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

}  // namespace

TEST_F(HtmlTest, ElementsConvertToTheirHtml)
{
    // Parts default to none and writing to horizontal, so most cases give only a flow and its
    // expected HTML.
    struct Case {
        const char* what;
        std::u16string flow;
        std::u16string html;
        std::vector<EXPORT_PART> parts = {};
        bool vertical = false;
    };
    const std::u16string table =
        u"<fo:table border=\"solid\"><fo:table-body><fo:table-row><fo:table-cell border=\"1pt solid\">"
        u"<fo:block>A</fo:block><fo:block>B</fo:block></fo:table-cell></fo:table-row></fo:table-body></fo:table>";
    // Two cases need a worked reading. In "hidden part advances the counter", the collapsed
    // container uses the first part, {1, 0}, so the label after it takes kMajor3 and reads [3]. In
    // "labels past the part list are empty", the first foreign object takes the only part and the
    // second finds none, so its label and point spans come out empty.
    const Case cases[] = {
        {"blocks and containers", u"<fo:block-container id=\"x\"><fo:block font-size=\"9pt\">文</fo:block></fo:block-container>",
         u"<html><div><div>文</div></div></html>"},
        {"table, horizontal", table,
         u"<html><table style=\"border-collapse:collapse;\"><tr><td style=\"border:1pt solid; \"><div>A</div><div>B</div></td></tr></table></html>"},
        {"table, vertical: divs, cells lose their blocks", table,
         u"<html style=\"writing-mode:vertical-rl;\"><div style=\"writing-mode:vertical-rl;\">"
         u"<div><div>AB</div></div></div></html>", {}, true},
        {"hidden part advances the counter",
         u"<fo:block-container visibility=\"collapse\"><fo:block>X</fo:block></fo:block-container>" + Instream(u"<dno/>"),
         u"<html><div><span>[3]</span></div></html>", {{1, 0, ExportPartKind::kDai}, kMajor3}},
        {"scripts", u"<fo:block><fo:inline baseline-shift=\"sub\">2</fo:inline><fo:inline baseline-shift=\"super\" color=\"red\">3</fo:inline>"
                    u"<fo:inline font-size=\"10.5pt\" color=\"red\">r</fo:inline></fo:block>",
         u"<html><div><sub>2</sub><sup style=\"color:red; \">3</sup><span style=\"font-size:10.5pt; color:red; \">r</span></div></html>"},
        {"a shifted block is a plain block", u"<fo:block baseline-shift=\"sub\">x</fo:block>", u"<html><div>x</div></html>"},
        {"ruby", u"<fo:inline-container id=\"ruby1\"><fo:inline>かんじ</fo:inline><fo:inline>漢字</fo:inline></fo:inline-container>",
         u"<html><ruby><rb>漢字</rb><rt>かんじ</rt></ruby></html>"},
        {"ruby of one child is empty", u"<fo:inline-container id=\"ruby2\"><fo:inline>かんじ</fo:inline></fo:inline-container>",
         u"<html><ruby/></html>"},
        {"other inline containers are spans", u"<fo:inline-container><fo:inline>a</fo:inline></fo:inline-container>",
         u"<html><span><span>a</span></span></html>"},
        {"an inline's id is no style", u"<fo:block><fo:inline id=\"s1\" font-size=\"9pt\">a</fo:inline></fo:block>",
         u"<html><div><span style=\"font-size:9pt; \">a</span></div></html>"},
        {"float", u"<fo:float float=\"left\" id=\"f1\">x</fo:float>", u"<html><div align=\"left\" style=\"float:left; id:f1; \">x</div></html>"},
        {"labels", Instream(u"<dno/><no/><hai type=\"2\" p1=\"5\" p2=\"2\" p3=\"10\"/>"),
         u"<html><div><span>[3]</span><span>　(2)</span><span>(各5点×2=10点)</span></div></html>", {kMinor2}},
        {"labels, vertical", Instream(u"<dno/><hai type=\"4\" p3=\"12\"/>"),
         u"<html style=\"writing-mode:vertical-rl;\"><div style=\"writing-mode:vertical-rl;\">"
         u"<div><span style=\"font-family:@ＭＳ 明朝; font-size:10.5pt;\">三</span>"
         u"<span>(計１２点)</span></div></div></html>",
         {kMajor3}, true},
        {"points of type 4 in a minor question, and of types 0 and 5",
         Instream(u"<hai type=\"4\" p3=\"7\"/><hai type=\"0\" p3=\"7\"/><hai type=\"5\" p3=\"7\"/>"),
         u"<html><div><span>(7点)</span><span/><span/></div></html>", {kMinor2}},
        {"a hidden child ends the foreign object", Instream(u"<dno/><no visibility=\"collapse\"/><dno/>"),
         u"<html><div><span>[3]</span></div></html>", {kMajor3}},
        {"labels past the part list are empty", Instream(u"<dno/>") + Instream(u"<dno/><hai type=\"1\" p3=\"1\"/>"),
         u"<html><div><span>[3]</span></div><div><span/><span/></div></html>", {kMajor3}},
        {"picture styles swap in vertical writing (the frame of one without its file)", u"<fo:external-graphic width=\"10mm\" height=\"5mm\" content-type=\"png\"/>",
         u"<html style=\"writing-mode:vertical-rl;\"><div style=\"writing-mode:vertical-rl;\">"
         u"<span style=\"" + std::u16string(kFrame) + u"height:10mm; width:5mm; \"/></div></html>", {}, true},
        {"an object's frame turns with a vertical page as a picture's does",
         u"<fo:instream-foreign-object><object data=\"../x-01.bin\" width=\"15mm\" height=\"4mm\"/></fo:instream-foreign-object>",
         u"<html style=\"writing-mode:vertical-rl;\"><div style=\"writing-mode:vertical-rl;\">"
         u"<span style=\"" + std::u16string(kFrame) + u"height:15mm; width:4mm; \">../x-01.bin</span></div></html>", {}, true},
        {"kanbun passage", u"<fo:inline-container id=\"kan1\"><fo:inline>a</fo:inline><fo:inline-container>"
                           u"<fo:inline>b</fo:inline><fo:inline>漢</fo:inline><fo:inline>c</fo:inline></fo:inline-container>"
                           u"<fo:inline>d</fo:inline></fo:inline-container>",
         u"<html><span>漢</span></html>"},
    };
    // Compared as UTF-8 so a failure prints readable text; each case builds its own exporter and
    // writes over the same page.htm.
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(Page(c.flow, c.parts, c.vertical)), Utf16ToUtf8(c.html)) << c.what;
    // No case reports anything to the user.
    EXPECT_TRUE(shell.requests.empty());
    // None of these needs a picture, so no images folder is made.
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"page.htm"});
}

TEST_F(HtmlTest, ThePageIsUtf16WithByteOrderMark)
{
    // The flow holds a non-ASCII character, so the encoding shows in the bytes written.
    Page(u"<fo:block>問</fo:block>");
    const std::string bytes = ReadText(Folder() + "/page.htm");
    ASSERT_GT(bytes.size(), 4u);
    // FF FE is the byte order mark of little-endian UTF-16, followed by '<' as two bytes, low byte
    // first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    // The encoding name as the page writes it, UTF-16 in two-byte units. The literal is split
    // after each "\0" that a digit follows, or the digit would join the octal escape.
    EXPECT_NE(bytes.find(std::string("U\0T\0F\0-\0" "1\0" "6\0", 12)), std::string::npos);
}

// Two formulas give 01m.png and 02m.png. An export over a page that shows those names starts
// again at 01m, under names that page does not show, and removes the former pictures once its own
// page stands; the export after it takes the first names again.
TEST_F(HtmlTest, FormulasBecomeNumberedPngsUnderNamesThePageInPlaceDoesNotShow)
{
    const std::u16string formula =
        u"<fo:instream-foreign-object><math><mfrac><mi>a</mi><mi>b</mi></mfrac></math></fo:instream-foreign-object>";
    // Three exports in a row. The first finds no page and takes 01m and 02m. The second finds a
    // page showing those names and takes 01m_2 and 02m_2. The third finds a page showing only the
    // _2 names, so the bare names are free again. Each time the folder lists just the two new
    // pictures.
    for (const std::string suffix : {"", "_2", ""}) {
        SCOPED_TRACE("pictures named with \"" + suffix + "\"");
        const std::u16string page = Page(u"<fo:block>" + formula + formula + u"</fo:block>");
        EXPECT_EQ(Utf16ToUtf8(page), "<html><div><img src=\"page.files\\01m" + suffix + ".png\" style=\"vertical-align:middle;\"/>"
                                     "<img src=\"page.files\\02m" + suffix + ".png\" style=\"vertical-align:middle;\"/></div></html>");
        EXPECT_EQ(FolderEntries(Folder() + "/page.files"),
                  (std::vector<std::string>{"01m" + suffix + ".png", "02m" + suffix + ".png"}));
        // 3 is the palette colour type of the PNG standard: the formula is written with a palette
        // of at most 256 colours.
        EXPECT_EQ(PngColourType(Folder() + "/page.files/01m" + suffix + ".png"), 3);
    }
}

// What the page in place shows decides the names: a picture takes its own name unless that page
// shows a file of it in its pictures folder, then the next "_<number>" free. Once the new page
// stands, the files the former page showed and a killed export recorded (bare names alone) go,
// and what else the folder holds stays; a page that shows no picture leaves no folder that held
// only the former page's pictures.
TEST_F(HtmlTest, PicturesTakeNamesThePageInPlaceDoesNotShowAndTheFormerOnesGo)
{
    // The graphic's source beside the paper; it must come through every case unchanged.
    WriteText(Folder() + "/x-02.png", "picture bytes");
    const std::u16string pictures =
        u"<fo:block><fo:instream-foreign-object><math><mi>a</mi></math></fo:instream-foreign-object>"
        u"<fo:external-graphic src=\"x-02.png\"/></fo:block>";
    // A page in place of the export, holding just the img sources a case needs; the exporter reads
    // the names it must avoid from them.
    const auto formerPage = [](const std::string& sources) {
        return "<?xml version='1.0' encoding='UTF-8'?><html>" + sources + "</html>";
    };
    struct Case {
        const char* what;
        std::string page;                  // the page in place
        std::vector<std::string> files;    // what its pictures folder holds
        std::string record;                // what a killed export recorded there
        std::u16string flow;
        std::vector<std::string> written;  // the pictures the new page shows, in its order
        std::vector<std::string> left;     // what the folder holds after
    };
    // In the third case the page in place shows 01m, 01m_2 and x-02, so the formula skips to 01m_3
    // and the picture to x-02_2, and all three shown files then go. In the sixth, the record lists
    // 01m_2, 03m_2, a name with a folder and the record's own name. 01m_2 is free, since the page
    // shows only 01m, and is written anew. 03m_2, 01m and the record go, ../x-02.png reaches
    // nothing outside, and notes.txt stays.
    const Case cases[] = {
        {"no page in place: the names of their own, beside a file of the user's", "", {"notes.txt"}, "", pictures,
         {"01m.png", "x-02.png"}, {"01m.png", "notes.txt", "x-02.png"}},
        {"a page showing one name", formerPage("<img src='page.files\\01m.png'/>"), {"01m.png"}, "", pictures,
         {"01m_2.png", "x-02.png"}, {"01m_2.png", "x-02.png"}},
        {"a page showing both names and a second one", formerPage("<div><img src='page.files\\01m.png'/><img "
                                                                  "src='page.files\\01m_2.png'/><img src='page.files\\x-02.png'/></div>"),
         {"01m.png", "01m_2.png", "x-02.png"}, "", pictures, {"01m_3.png", "x-02_2.png"}, {"01m_3.png", "x-02_2.png"}},
        {"another folder's pictures and names out of the folder are no concern, a file of the user's stays",
         formerPage("<img src='other.files\\01m.png'/><img src='page.files\\..\\x-02.png'/>"), {"01m.png"}, "", pictures,
         {"01m_2.png", "x-02.png"}, {"01m.png", "01m_2.png", "x-02.png"}},
        {"a file of the user's under a second name stays as it was", formerPage("<img src='page.files\\01m.png'/>"),
         {"01m.png", "01m_2.png"}, "", pictures, {"01m_3.png", "x-02.png"}, {"01m_2.png", "01m_3.png", "x-02.png"}},
        {"what a killed export recorded goes; bare names alone",
         formerPage("<img src='page.files\\01m.png'/>"), {"01m.png", "01m_2.png", "03m_2.png", "notes.txt"},
         "01m_2.png\n03m_2.png\n../x-02.png\n.~export-pictures\n", pictures, {"01m_2.png", "x-02.png"},
         {"01m_2.png", "notes.txt", "x-02.png"}},
        {"a page without pictures over one with them", formerPage("<img src='page.files\\01m.png'/>"), {"01m.png"}, "",
         u"<fo:block>文</fo:block>", {}, {}},
        {"... beside a file of the user's", formerPage("<img src='page.files\\01m.png'/>"), {"01m.png", "notes.txt"}, "",
         u"<fo:block>文</fo:block>", {}, {"notes.txt"}},
    };
    const std::string folder = Folder() + "/page.files";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty pictures folder and no page, then lays down just what it
        // describes.
        fs::remove_all(folder);
        fs::remove(Folder() + "/page.htm");
        fs::create_directory(folder);
        if (!c.page.empty())
            WriteText(Folder() + "/page.htm", c.page);
        for (const std::string& file : c.files)
            WriteText(folder + "/" + file, "former " + file);
        if (!c.record.empty())
            WriteText(folder + "/.~export-pictures", c.record);
        Prepared<CHtmlExporter> exporter;
        exporter.SetFo(Fo(c.flow));
        exporter.SetSource(Folder() + "/x.tmp");
        // Saved without deleting the source; the exporter's DOM is then read for the names it
        // chose.
        Page(exporter);
        std::vector<std::string> written;
        for (const XmlNode& image : exporter.GetHtml().selectNodes(u"//img")) {
            const std::string source = Utf16ToUtf8(image.getAttribute(u"src").value_or(u""));
            written.push_back(source.substr(source.find('\\') + 1));
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(FolderEntries(folder), c.left);
        // The folder exists exactly when something is left in it. A page without pictures, written
        // over one that had them, removes the emptied folder, but a folder that still holds
        // notes.txt stays.
        EXPECT_EQ(fs::exists(folder), !c.left.empty());
        EXPECT_EQ(ReadText(Folder() + "/x-02.png"), "picture bytes");
        for (const std::string& name : c.written) {
            // Every picture the new page shows was written by this export, never a former file
            // kept under its name.
            EXPECT_NE(ReadText(folder + "/" + name).substr(0, 7), "former ") << name;
        }
        // A file the case laid down, which the export neither wrote nor removed, keeps its former
        // bytes.
        for (const std::string& name : c.left)
            if (std::find(c.files.begin(), c.files.end(), name) != c.files.end() &&
                std::find(c.written.begin(), c.written.end(), name) == c.written.end()) {
                EXPECT_EQ(ReadText(folder + "/" + name), "former " + name);
            }
    }
    EXPECT_TRUE(shell.requests.empty());
}

TEST_F(HtmlTest, ObjectsAndPicturesAreDrawnOrCopiedAndTheirSourcesDeleted)
{
    // The print file and both sources sit side by side; with deleteSource TRUE, the listing below
    // shows all three gone from the folder.
    WriteText(Folder() + "/paper.tmp", "print file");
    WriteText(Folder() + "/paper-02.bin", std::string("QNOBJ\x01", 6));
    WriteText(Folder() + "/paper-01.png", "picture bytes");
    Prepared<CHtmlExporter> exporter;
    exporter.SetFo(Fo(u"<fo:block><fo:instream-foreign-object><object data=\"paper-02.bin\" width=\"20mm\" height=\"10mm\"/>"
                      u"</fo:instream-foreign-object><fo:external-graphic src=\"paper-01.png\" width=\"5mm\"/></fo:block>"));
    exporter.SetSource(Folder() + "/paper.tmp");
    // The object's picture takes its side file's stem with an o added, paper-02o.png, while the
    // picture keeps its own name. Each img carries only the sizes its element gave.
    EXPECT_EQ(Utf16ToUtf8(Page(exporter, TRUE)),
              "<html><div><img src=\"page.files\\paper-02o.png\" style=\"width:20mm; height:10mm; \"/>"
              "<img src=\"page.files\\paper-01.png\" style=\"width:5mm; \"/></div></html>");
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"page.files", "page.htm"}));
    EXPECT_EQ(FolderEntries(Folder() + "/page.files"), (std::vector<std::string>{"paper-01.png", "paper-02o.png"}));
    // The picture is copied byte for byte, not re-encoded.
    EXPECT_EQ(ReadText(Folder() + "/page.files/paper-01.png"), "picture bytes");
    // The object's picture, by contrast, is drawn and written as a palette PNG.
    EXPECT_EQ(PngColourType(Folder() + "/page.files/paper-02o.png"), 3);
}

TEST_F(HtmlTest, AnObjectIsDrawnFromItsPictureAtItsSize)
{
    // The element's size, 20 mm by 10 mm, is 76 by 38 pixels at 96 dots per inch.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
                            "<rect width='20' height='20' fill='#00ff00'/><circle cx='30' cy='10' r='8' fill='black'/></svg>";
    struct Case {
        const char* what;
        uint16_t kind;
        std::vector<uint8_t> picture;
        SIZE extent;
        QRgb left, right, corner;  // at (19, 19), (57, 19) and (0, 0)
    } const cases[] = {
        {"a PNG picture, stretched from its smaller extent", Embedding::kPngPicture, RedBluePng(), SIZE{1000, 500},
         qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)},
        {"an SVG picture", Embedding::kSvgPicture, Bytes(svg), SIZE{2000, 1000}, qRgb(0, 255, 0), qRgb(0, 0, 0),
         qRgb(0, 255, 0)},
        {"a picture that does not read keeps the frame", Embedding::kPngPicture, {1, 2, 3}, SIZE{2000, 1000},
         qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"no picture keeps the frame", Embedding::kNoPicture, {}, SIZE{2000, 1000}, qRgb(255, 255, 255),
         qRgb(255, 255, 255), qRgb(0, 0, 0)},
    };
    // In the SVG case the 40-unit width stretches to 76 pixels, 1.9 per unit. The green square
    // then covers x 0 to 38, and the circle, centre 30 and radius 8, covers 41.8 to 72.2 on row
    // 19, which holds 57. A picture that does not read, or no picture, leaves the frame: a black
    // border at (0, 0) around white.
    for (const Case& c : cases) {
        // Each case a first export, whose picture takes its own name.
        fs::remove(Folder() + "/page.htm");
        fs::remove_all(Folder() + "/page.files");
        // The side file is rewritten for each case under one name, so the object element stays the
        // same.
        WriteSideFile(Folder() + "/paper-01.bin", c.kind, c.picture, c.extent);
        Prepared<CHtmlExporter> exporter;
        exporter.SetFo(Fo(u"<fo:instream-foreign-object><object data=\"paper-01.bin\" width=\"20mm\" height=\"10mm\"/>"
                          u"</fo:instream-foreign-object>"));
        exporter.SetSource(Folder() + "/paper.tmp");
        Page(exporter);
        // The drawn picture takes the side file's stem plus o.
        const std::string written = Folder() + "/page.files/paper-01o.png";
        EXPECT_EQ(PngColourType(written), 3) << c.what;
        const QImage image = ReadPng(written);
        // ASSERT, because the pixel reads below would fall outside a picture of another size.
        ASSERT_EQ(image.size(), QSize(76, 38)) << c.what;
        // Alpha is masked off so only the colour is compared.
        EXPECT_EQ(image.pixel(19, 19) & 0xFFFFFF, c.left & 0xFFFFFF) << c.what;
        EXPECT_EQ(image.pixel(57, 19) & 0xFFFFFF, c.right & 0xFFFFFF) << c.what;
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.corner & 0xFFFFFF) << c.what;
    }
    EXPECT_TRUE(shell.requests.empty());
}

TEST_F(HtmlTest, AFormulaObjectOfTheFormulaEditorComesOutAsItsFormula)
{
    // A formula typed in the formula editor ("y=2x+1"), as its side file keeps it.
    const std::string data = QN_TEST_DATA_DIR "/printfile/horizontal_object-01.bin";
    // Copied beside paper.tmp under the name the object element gives.
    fs::copy_file(data, Folder() + "/paper-01.bin");
    // The same bytes are loaded into an item to learn the picture kind and extent the exporter
    // will meet.
    CMemFile file(Bytes(ReadText(data)));
    CArchive ar(&file, CArchive::load);
    COleClientItem item;
    item.Serialize(ar);
    ASSERT_EQ(item.GetPictureKind(), Embedding::kSvgPicture);
    // The paper gives the object's size in whole millimetres; the picture is drawn at that size.
    const SIZE extent = item.GetRecord().state.extent;
    Embedding::OBJECT_RECORD atElementSize = item.GetRecord();
    // Integer division drops the last two digits: an extent of 2345 becomes 2300, the size the
    // paper's whole millimetres give. The reference is therefore drawn at the size the exporter
    // uses.
    atElementSize.state.extent = SIZE{extent.cx / 100 * 100, extent.cy / 100 * 100};
    COleClientItem reference;
    reference.SetRecord(atElementSize);
    // The item's own drawing at that size is the picture the exported file is held to.
    const std::vector<uint8_t> own = reference.RenderPng();
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(own.data(), int(own.size()), "PNG"));

    Prepared<CHtmlExporter> exporter;
    // The element's width and height are the extent formatted as millimetres, as the paper would
    // write them.
    exporter.SetFo(Fo(u"<fo:instream-foreign-object><object data=\"paper-01.bin\" width=\"" +
                      std::u16string(FormatMillimetres(extent.cx).View()) + u"\" height=\"" +
                      std::u16string(FormatMillimetres(extent.cy).View()) + u"\"/></fo:instream-foreign-object>"));
    exporter.SetSource(Folder() + "/paper.tmp");
    Page(exporter);
    const QImage image = ReadPng(Folder() + "/page.files/paper-01o.png");
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // More than 30 dark pixels rules out a blank picture or an empty frame.
    EXPECT_GT(dark, 30) << "the glyphs are drawn";
    // The same pixels as the object's own picture, but for the 256 colours of the file.
    const int difference = LargestDifference(image, expected.convertToFormat(QImage::Format_RGB32));
    // -1 would mean the sizes differ or the file did not load; a limit of 40 per channel leaves
    // room for the palette.
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 40);
}

TEST_F(HtmlTest, HiddenInTextAnswersAreBlanksInTheirOwnFormat)
{
    // The id marks an in-text answer holding a red run and a ruby. Hidden, か gives U+3000, A and 1
    // give U+00A0 each, and the surrogate pair gives one U+3000: four blanks for five UTF-16
    // units. The ruby's base and reading are each blanked per character, while 答 and 。 outside the
    // answer stay.
    const std::u16string flow =
        u"<fo:block>答<fo:inline-container id=\"cyukai0011\"><fo:block><fo:inline color=\"Red\">かA1\U00020B9F</fo:inline>"
        u"<fo:inline-container id=\"ruby1\"><fo:inline>よ</fo:inline><fo:inline>読</fo:inline></fo:inline-container>"
        u"</fo:block></fo:inline-container>。</fo:block>";
    // Shown, the answer comes out as ordinary spans, divs and ruby with its text intact.
    EXPECT_EQ(Utf16ToUtf8(Page(flow)),
              "<html><div>答<span><div><span style=\"color:Red; \">かA1\U00020B9F</span>"
              "<ruby><rb>読</rb><rt>よ</rt></ruby></div></span>。</div></html>");
    // A full-width blank for every full-width character (the pair of surrogates is one), a
    // space that the browser keeps for every half-width one.
    EXPECT_EQ(Utf16ToUtf8(Page(flow, {}, false, false)),
              "<html><div>答<span><div><span style=\"color:Red; \">\u3000\u00A0\u00A0\u3000</span>"
              "<ruby><rb>\u3000</rb><rt>\u3000</rt></ruby></div></span>。</div></html>");
}

TEST_F(HtmlTest, AFormulaInsideAHiddenAnswerIsDrawnBlank)
{
    const std::u16string formula =
        u"<fo:instream-foreign-object><math><mfrac><mi>a</mi><mi>b</mi></mfrac></math></fo:instream-foreign-object>";
    // The same formula once in plain text and once inside an answer, so their pictures, 01m and
    // 02m in that order, can be compared.
    const std::u16string flow = u"<fo:block>" + formula + u"<fo:inline-container id=\"cyukai0011\"><fo:block>" +
                                formula + u"</fo:block></fo:inline-container></fo:block>";
    Prepared<CHtmlExporter> exporter;
    exporter.SetFo(Fo(flow));
    // Answers hidden, so the second formula's picture is drawn blank.
    exporter.SetRenderOptions(AnswersShown(false));
    exporter.SetSource(Folder() + "/paper.tmp");
    Page(exporter);
    // Counts pixels darker than mid-grey.
    auto darkPixels = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    const QImage shownFormula = ReadPng(Folder() + "/page.files/01m.png");
    const QImage answerFormula = ReadPng(Folder() + "/page.files/02m.png");
    // More than 5 dark pixels: the formula outside the answer is drawn.
    EXPECT_GT(darkPixels(shownFormula), 5);
    EXPECT_EQ(darkPixels(answerFormula), 0);
    // The answer keeps the formula's place: the same size, blank.
    EXPECT_EQ(answerFormula.size(), shownFormula.size());
    // The formula's element is left as it came.
    EXPECT_EQ(exporter.GetDom().xml().find(u"qntype"), std::u16string::npos);
}

TEST_F(HtmlTest, APictureAlreadyInPlaceIsNeitherCopiedNorDeleted)
{
    // The print file itself sits in the pictures folder, so p.png is already where the page links
    // it.
    fs::create_directory(Folder() + "/page.files");
    WriteText(Folder() + "/page.files/p.png", "picture");
    Prepared<CHtmlExporter> exporter;
    exporter.SetFo(Fo(u"<fo:external-graphic src=\"p.png\"/>"));
    exporter.SetSource(Folder() + "/page.files/paper.tmp");
    // Deleting sources is on, yet the picture is neither overwritten nor removed.
    Page(exporter, TRUE);
    EXPECT_EQ(ReadText(Folder() + "/page.files/p.png"), "picture");
}

TEST_F(HtmlTest, BadSideFilesAndNamesAreReportedOrLeftAlone)
{
    // Files outside the paper's folder that names with folders could reach; the end of the test
    // shows they stay.
    const std::string outside = Folder() + "/outside";
    fs::create_directory(outside);
    WriteText(outside + "/x.bin", "QNOBJ");
    WriteText(outside + "/x.png", "x");
    WriteText(Folder() + "/paper/corrupt.bin", "");
    fs::create_directory(Folder() + "/paper");
    // Text that is not an object record: the side file exists but cannot be taken as one.
    WriteText(Folder() + "/paper/corrupt.bin", "NOT AN OBJECT");
    WriteText(Folder() + "/paper/huge.bin", "QNOBJ");
    // Grown to 65 MiB behind its short start; the "oversized" case expects it to end in a frame.
    fs::resize_file(Folder() + "/paper/huge.bin", std::uintmax_t(65) << 20);
    struct Case {
        const char* what;
        std::u16string flow;
        std::u16string html;
        std::vector<std::u16string> messages;
    };
    // Where a picture could not be written, the page shows a frame with its file's name: it never
    // links a file that is not there.
    const auto frame = [](const std::u16string& style, const std::u16string& name) {
        // The frame's fixed style, then the element's own sizes, around the file name as the
        // element gave it.
        return u"<span style=\"" + std::u16string(kFrame) + style + u"\">" + name + u"</span>";
    };
    // Only a missing side file is reported; corrupt, oversized and out-of-folder ones draw a frame
    // without a message. In the first case the label after the missing object is not drawn, though
    // kMajor3 is given.
    const Case cases[] = {
        {"a missing side file is reported and ends its foreign object",
         u"<fo:instream-foreign-object><object data=\"gone.bin\"/><dno/></fo:instream-foreign-object>",
         u"<html>" + frame(u"", u"gone.bin") + u"</html>", {u"ファイル gone.bin を開けません。"}},
        {"a corrupt side file draws its frame", u"<fo:instream-foreign-object><object data=\"corrupt.bin\" width=\"1mm\"/></fo:instream-foreign-object>",
         u"<html>" + frame(u"width:1mm; ", u"corrupt.bin") + u"</html>", {}},
        {"an oversized side file draws its frame", u"<fo:instream-foreign-object><object data=\"huge.bin\"/></fo:instream-foreign-object>",
         u"<html>" + frame(u"", u"huge.bin") + u"</html>", {}},
        {"names with folders are not read", u"<fo:instream-foreign-object><object data=\"../outside/x.bin\"/></fo:instream-foreign-object>"
                                            u"<fo:external-graphic src=\"../outside/x.png\"/><fo:external-graphic src=\"" +
                                                Utf8ToUtf16(outside) + u"/x.png\"/>",
         u"<html>" + frame(u"", u"../outside/x.bin") + frame(u"", u"../outside/x.png") +
             frame(u"", Utf8ToUtf16(outside) + u"/x.png") + u"</html>",
         {}},
        {"a missing picture is not copied", u"<fo:external-graphic src=\"none.png\" width=\"5mm\"/>",
         u"<html>" + frame(u"width:5mm; ", u"none.png") + u"</html>", {}},
    };
    for (const Case& c : cases) {
        shell.requests.clear();
        Prepared<CHtmlExporter> exporter;
        exporter.SetFo(Fo(c.flow), {kMajor3});
        // The print file sits in paper/, so side files are looked for there.
        exporter.SetSource(Folder() + "/paper/paper.tmp");
        // Sources are deleted on success, yet nothing outside the paper's folder may go.
        EXPECT_EQ(Utf16ToUtf8(Page(exporter, TRUE)), Utf16ToUtf8(c.html)) << c.what;
        EXPECT_EQ(shell.Messages(), c.messages) << c.what;
    }
    EXPECT_EQ(FolderEntries(outside), (std::vector<std::string>{"x.bin", "x.png"}));
    // No picture was written. The listing is empty whether or not the folder exists, since
    // FolderEntries ignores a missing folder.
    EXPECT_EQ(FolderEntries(Folder() + "/page.files"), std::vector<std::string>{});
}

// Every file the export writes replaces the name it is written under: a link standing there
// (symbolic or hard, onto a file of the paper) is replaced, and the file it leads to stays as it was.
// The pictures' links stand under names a killed export recorded, which an export takes.
TEST_F(HtmlTest, FilesReplaceTheNamesTheyAreWrittenUnderNeverWritingThroughLinks)
{
    // The paper's files that the links will lead to; they must keep their bytes.
    const std::string paper = Folder() + "/paper";
    fs::create_directory(paper);
    WriteText(paper + "/p.xml", "the teacher's paper");
    WriteText(paper + "/p-01.bin", "the teacher's object");
    WriteSideFile(Folder() + "/x-01.bin", Embedding::kPngPicture, RedBluePng(), SIZE{1000, 500});
    WriteText(Folder() + "/x-01.png", "picture bytes");
    fs::create_directory(Folder() + "/page.files");
    struct Link {
        const char* name;
        std::string target;
        bool hard;
    } const links[] = {
        {"page.htm", paper + "/p.xml", false},
        {"page.files/01m.png", paper + "/p.xml", false},
        {"page.files/x-01o.png", paper + "/p-01.bin", true},
        {"page.files/x-01.png", paper + "/p-01.bin", false},
    };
    // Each name the export writes is a link before it runs: page.htm and two pictures as symbolic
    // links, and the object's picture as a hard link sharing p-01.bin's file.
    for (const Link& link : links) {
        if (link.hard)
            fs::create_hard_link(link.target, Folder() + "/" + link.name);
        else
            fs::create_symlink(link.target, Folder() + "/" + link.name);
    }
    // The record marks the three picture names as a killed export's, so the export takes them as
    // they stand rather than moving to _2 names.
    WriteText(Folder() + "/page.files/.~export-pictures", "01m.png\nx-01o.png\nx-01.png\n");
    Prepared<CHtmlExporter> exporter;
    exporter.SetFo(Fo(u"<fo:block><fo:instream-foreign-object><math><mi>a</mi></math></fo:instream-foreign-object>"
                      u"<fo:instream-foreign-object><object data=\"x-01.bin\" width=\"10mm\" height=\"5mm\"/>"
                      u"</fo:instream-foreign-object><fo:external-graphic src=\"x-01.png\"/></fo:block>"));
    exporter.SetSource(Folder() + "/x.tmp");
    const std::u16string page = Page(exporter);
    // The formula took its bare name, the one a link stood under.
    EXPECT_NE(page.find(u"page.files\\01m.png"), std::u16string::npos);
    EXPECT_EQ(ReadText(paper + "/p.xml"), "the teacher's paper");
    EXPECT_EQ(ReadText(paper + "/p-01.bin"), "the teacher's object");
    for (const Link& link : links) {
        const std::string written = Folder() + "/" + link.name;
        // symlink_status does not follow a link, so this holds only when a regular file replaced
        // it. A count of 1 shows the name no longer shares the paper's object file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << link.name;
        EXPECT_EQ(fs::hard_link_count(written), 1u) << link.name;
    }
    EXPECT_EQ(PngColourType(Folder() + "/page.files/01m.png"), 3);
    EXPECT_EQ(PngColourType(Folder() + "/page.files/x-01o.png"), 3);
    // The copied picture replaced its link with the source's bytes.
    EXPECT_EQ(ReadText(Folder() + "/page.files/x-01.png"), "picture bytes");
}

// A picture, an object's picture or a formula's picture that cannot be written into the images
// folder fails the export, saying which folder and why, and leaves no page; sources that cannot be
// read still stand as frames on a page that is saved. The folder is made unwritable as it is for
// any user, root included: a regular file in its place, a folder in the place of the picture, or
// a disk that fills as the picture is written.
TEST_F(HtmlTest, APictureThatCannotBeWrittenFailsTheExportWithoutAPage)
{
    // The sources: an object drawn from a PNG, and a picture to copy.
    WriteSideFile(Folder() + "/x-01.bin", Embedding::kPngPicture, RedBluePng(), SIZE{1000, 500});
    WriteText(Folder() + "/x-02.png", "picture bytes");
    struct Case {
        const char* what;
        std::u16string flow;
        const char* blocked;  // the picture's name in the images folder
    } const cases[] = {
        {"a formula", u"<fo:instream-foreign-object><math><mi>a</mi></math></fo:instream-foreign-object>", "01m.png"},
        {"an object", u"<fo:instream-foreign-object><object data=\"x-01.bin\" width=\"10mm\" height=\"5mm\"/>"
                      u"</fo:instream-foreign-object>",
         "x-01o.png"},
        {"a picture", u"<fo:external-graphic src=\"x-02.png\" width=\"5mm\"/>", "x-02.png"},
    };
    const std::string folder = Folder() + "/page.files";
    // The three ways the images folder is kept from taking a picture, each tried with each kind of
    // picture.
    enum class Blocked { kFileInPlaceOfFolder, kFolderInPlaceOfPicture, kFullDisk };
    const struct {
        const char* what;
        Blocked blocked;
        const char16_t* cause;
    } blocks[] = {
        {"a file in place of the folder", Blocked::kFileInPlaceOfFolder, u"同じ名前のファイルがあります。"},
        {"a folder in place of the picture", Blocked::kFolderInPlaceOfPicture, u"同じ名前のフォルダーがあります。"},
        {"a full disk", Blocked::kFullDisk, u"ディスクに十分な空き領域がありません。"},
    };
    for (const Case& c : cases) {
        for (const auto& block : blocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + block.what);
            fs::remove_all(folder);
            // Default replacement steps, changed only for the full disk.
            FILE_REPLACEMENT_STEPS steps;
            if (block.blocked == Blocked::kFileInPlaceOfFolder) {
                // A regular file under the folder's name, so the folder cannot be made.
                WriteText(folder, "not a folder");
            } else if (block.blocked == Blocked::kFolderInPlaceOfPicture) {
                // Under a name a killed export recorded, which the picture takes.
                fs::create_directories(folder + "/" + c.blocked);
                // The folder under the picture's name holds a file, so it is not empty.
                WriteText(folder + "/" + c.blocked + "/keep", "");
                // The record names the blocked picture, so the export writes under that name
                // rather than moving to a free one.
                WriteText(folder + "/.~export-pictures", std::string(c.blocked) + "\n");
            } else {
                // Any write under the images folder fails with ENOSPC, the errno of a full disk;
                // writes elsewhere, the page's included, succeed. rfind from position 0 tests for
                // the prefix.
                steps.write = [&folder](const std::string& path) { return path.rfind(folder, 0) == 0 ? ENOSPC : 0; };
            }
            // The former steps are kept and set back right after the save, before any check, so
            // later cases and tests write normally.
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
            shell.requests.clear();
            Prepared<CHtmlExporter> exporter;
            // Text on both sides of the picture, so the page would have content of its own.
            exporter.SetFo(Fo(u"<fo:block>前" + c.flow + u"後</fo:block>"));
            exporter.SetSource(Folder() + "/x.tmp");
            // The whole save fails, not just the one picture.
            EXPECT_FALSE(exporter.SaveHtml(Folder() + "/page.htm", FALSE));
            SetFileReplacementSteps(former);
            EXPECT_FALSE(fs::exists(Folder() + "/page.htm"));
            // One message: the folder's path, then on its own line the cause of the block.
            EXPECT_EQ(shell.Messages(), std::vector<std::u16string>{u"画像フォルダ " + Utf8ToUtf16(folder) +
                                                                     u" に画像を書き込めませんでした。\n" + block.cause});
        }
    }
    // Sources that cannot be read need no folder: their frames stand on a page that is saved.
    fs::remove_all(folder);
    // The folder is blocked again, but neither source can be read, so nothing needs it.
    WriteText(folder, "not a folder");
    shell.requests.clear();
    Prepared<CHtmlExporter> exporter;
    exporter.SetFo(Fo(u"<fo:instream-foreign-object><object data=\"gone.bin\"/></fo:instream-foreign-object>"
                      u"<fo:external-graphic src=\"gone.png\"/>"));
    exporter.SetSource(Folder() + "/x.tmp");
    EXPECT_EQ(Utf16ToUtf8(Page(exporter)), "<html><span style=\"" + Utf16ToUtf8(kFrame) + "\">gone.bin</span>"
                                           "<span style=\"" + Utf16ToUtf8(kFrame) + "\">gone.png</span></html>");
    // Only the missing side file is reported; the missing picture stands as a frame without a
    // message.
    EXPECT_EQ(shell.Messages(), std::vector<std::u16string>{u"ファイル gone.bin を開けません。"});
}

TEST_F(HtmlTest, NoDocumentOrNoPathSavesNothing)
{
    // An exporter with no XSL-FO loaded, so it has no document to save.
    CHtmlExporter exporter;
    EXPECT_FALSE(exporter.SaveHtml(Folder() + "/page.htm", FALSE));
    // An empty path fails as well.
    EXPECT_FALSE(exporter.SaveHtml("", FALSE));
    // Neither call writes anything into the folder.
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{});
}
