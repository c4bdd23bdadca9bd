// Exported pages as a browser reads them: headless Chromium decodes the UTF-16 page and keeps
// its vertical writing, ruby, formula pictures and table; the papers show their objects'
// pictures and none of their hidden answers; a vertical page opens at its first question.
// Skipped where Chromium is missing.
#include "export/html_exporter.h"

#include "tests/export/export_fixture.h"
#include "tests/editor/shell_answers.h"
#include "tests/support/headless_chromium.h"

#include "platform/archive.h"
#include "platform/embedding.h"
#include "platform/memory_file.h"
#include "platform/utf8.h"
#include "platform/xml.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace exporttest;

namespace {

const QStringList kHeadless = {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                                "--virtual-time-budget=2000"};

// A screenshot of the page as Chromium shows it, 800 by 600 pixels, into the file shot.
bool Screenshot(const QString& chromium, const std::string& page, const QString& shot)
{
    QProcess process;
    process.start(chromium, kHeadless + QStringList{"--window-size=800,600", "--force-device-scale-factor=1",
                                                    "--hide-scrollbars", "--screenshot=" + shot, PageUrl(page)});
    return process.waitForFinished(60000) && QFile::exists(shot);
}

// The page's DOM as Chromium builds it; a screenshot beside it when QN_KEEP_BROWSER_SHOTS names
// a folder, for a person to look at.
std::string BrowserDom(const QString& chromium, const std::string& page, const std::string& shotName)
{
    const QString url = PageUrl(page);
    if (const QByteArray keep = qgetenv("QN_KEEP_BROWSER_SHOTS"); !keep.isEmpty())
        Screenshot(chromium, page, QString::fromLocal8Bit(keep) + "/" + QString::fromStdString(shotName) + ".png");
    QProcess process;
    process.start(chromium, kHeadless + QStringList{"--dump-dom", url});
    if (!process.waitForFinished(60000))
        return std::string();
    return process.readAllStandardOutput().toStdString();
}

class HtmlInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (chromium.isEmpty())
            GTEST_SKIP() << "Chromium is not installed";
    }
    const QString chromium = Chromium();
    QTemporaryDir dir;
    ShellAnswers shell;
};

}  // namespace

TEST_F(HtmlInBrowser, ChromiumReadsTheVerticalPageWithRubyFormulaAndTable)
{
    const std::u16string flow =
        u"<fo:block-container><fo:block>縦書きの<fo:inline-container id=\"ruby1\"><fo:inline>かんじ</fo:inline>"
        u"<fo:inline>漢字</fo:inline></fo:inline-container>と式<fo:instream-foreign-object><math><mfrac><mi>a</mi>"
        u"<mi>b</mi></mfrac></math></fo:instream-foreign-object>です。</fo:block></fo:block-container>"
        u"<fo:block-container><fo:table><fo:table-body><fo:table-row><fo:table-cell border=\"0.5pt solid black\">"
        u"<fo:block>表</fo:block></fo:table-cell><fo:table-cell border=\"0.5pt solid black\"><fo:block>枠</fo:block>"
        u"</fo:table-cell></fo:table-row></fo:table-body></fo:table></fo:block-container>";
    for (const bool vertical : {true, false}) {
        Prepared<CHtmlExporter> exporter;
        exporter.SetFo(Fo(flow), {}, vertical);
        const std::string page = dir.path().toStdString() + (vertical ? "/vertical.htm" : "/horizontal.htm");
        ASSERT_TRUE(exporter.SaveHtml(page, FALSE));
        const std::string dom = BrowserDom(chromium, page, vertical ? "vertical" : "horizontal");
        ASSERT_FALSE(dom.empty());
        EXPECT_NE(dom.find("<ruby><rb>漢字</rb><rt>かんじ</rt></ruby>"), std::string::npos) << dom;
        EXPECT_NE(dom.find("縦書きの"), std::string::npos);
        EXPECT_NE(dom.find(vertical ? "vertical.files\\01m.png" : "horizontal.files\\01m.png"), std::string::npos);
        if (vertical)
            EXPECT_NE(dom.find("writing-mode:vertical-rl;"), std::string::npos);
        else
            EXPECT_NE(dom.find("<td style=\"border:0.5pt solid black; \">"), std::string::npos) << dom;
    }
}

namespace {

// The texts of the in-text answers in a print file's data.
std::vector<std::string> AnswerTexts(const std::string& paper)
{
    XmlDocument document;
    std::vector<std::string> texts;
    if (!document.load(paper))
        return texts;
    for (const XmlNode& answer : document.node().selectNodes(u"//cyukai"))
        if (const std::u16string text = answer.text(); !text.empty())
            texts.push_back(Utf16ToUtf8(text));
    return texts;
}

size_t Occurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// The picture of the object in a side file, drawn by the object at a size in 1/100 mm.
QImage ObjectPicture(const std::string& sideFile, SIZE size)
{
    std::ifstream in(sideFile, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    COleClientItem item;
    item.Serialize(ar);
    Embedding::OBJECT_RECORD record = item.GetRecord();
    record.state.extent = size;
    item.SetRecord(record);
    const std::vector<uint8_t> png = item.RenderPng();
    QImage image;
    image.loadFromData(png.data(), int(png.size()), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST_F(HtmlInBrowser, ThePapersShowNoHiddenAnswerAndTheObjectsPicture)
{
    const std::string data = QN_TEST_DATA_DIR;
    const std::string papers[] = {data + "/../../samples/sample_paper.xml", data + "/printfile/horizontal_object.xml",
                                  data + "/printfile/horizontal_inline_nodes.xml", data + "/printfile/horizontal_formula.xml",
                                  data + "/printfile/horizontal_one_column.xml", data + "/printfile/vertical_kanbun.xml",
                                  data + "/printfile/vertical_two_columns.xml"};
    size_t answersSeen = 0;
    for (const std::string& paper : papers) {
        SCOPED_TRACE(paper);
        const std::string name = std::filesystem::path(paper).stem().string();
        std::string shown;
        for (const bool hide : {false, true}) {
            CHtmlExporter exporter;
            exporter.SetRenderOptions(AnswersShown(!hide));
            ASSERT_TRUE(exporter.Load(paper));
            const std::string page = dir.path().toStdString() + "/" + name + (hide ? "_hidden" : "_shown") + ".htm";
            ASSERT_TRUE(exporter.SaveHtml(page, FALSE));
            const std::string dom = BrowserDom(chromium, page, name + (hide ? "_hidden" : "_shown"));
            ASSERT_FALSE(dom.empty());
            if (!hide) {
                shown = dom;
                continue;
            }
            // Each answer's text is gone from the page; the same text elsewhere in the paper stays.
            for (const std::string& answer : AnswerTexts(paper)) {
                ++answersSeen;
                EXPECT_GT(Occurrences(shown, answer), Occurrences(dom, answer)) << answer;
            }
        }
    }
    EXPECT_GE(answersSeen, 2u);
    EXPECT_TRUE(shell.requests.empty());

    // The object's picture file is its formula as the object draws it at the paper's size of 15 by
    // 4 mm, in 256 colours.
    const std::string page = dir.path().toStdString() + "/horizontal_object_hidden.htm";
    const QString picturePath = dir.path() + "/horizontal_object_hidden.files/horizontal_object-01o.png";
    const QImage picture = QImage(picturePath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    const QImage expected = ObjectPicture(data + "/printfile/horizontal_object-01.bin", SIZE{1500, 400});
    ASSERT_EQ(picture.size(), expected.size());
    int largest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            largest = std::max(largest, std::abs(qGray(picture.pixel(x, y)) - qGray(expected.pixel(x, y))));
    EXPECT_LE(largest, 40);
    const int pictureDark = DarkPixels(picture);
    EXPECT_GT(pictureDark, 30);

    // On the screen: the page as shown, less the page with a blank picture in its place, leaves
    // the dark pixels of the picture.
    ASSERT_TRUE(Screenshot(chromium, page, dir.path() + "/with.png"));
    QImage blank(picture.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(picturePath, "PNG"));
    ASSERT_TRUE(Screenshot(chromium, page, dir.path() + "/without.png"));
    const int drawn = DarkPixels(QImage(dir.path() + "/with.png")) - DarkPixels(QImage(dir.path() + "/without.png"));
    EXPECT_GT(drawn, pictureDark * 3 / 4);
    EXPECT_LT(drawn, pictureDark * 5 / 4);
}

namespace {

// A horizontal print file written vertically: its page masters run top to bottom, right to left.
std::string TurnedVertical(std::string text)
{
    const std::string master = "<fo:simple-page-master ";
    const std::string turned = master + "writing-mode=\"tb-rl\" ";
    for (size_t at = text.find(master); at != std::string::npos; at = text.find(master, at + turned.size()))
        text.replace(at, master.size(), turned);
    return text;
}

// The major question numbers of a vertical page, in order, each with whether any of it lies on
// the window's first screen.
constexpr char kMajorNumbersOnScreen[] = R"(JSON.stringify([...document.querySelectorAll('span')]
    .filter(s => /^[一二三四五六七八九十]+$/.test(s.textContent))
    .map(s => { const r = s.getBoundingClientRect();
                return [s.textContent,
                        r.right > 0 && r.left < innerWidth && r.bottom > 0 && r.top < innerHeight]; })))";

}  // namespace

TEST_F(HtmlInBrowser, AVerticalPageOpensAtItsFirstQuestion)
{
    const std::string data = QN_TEST_DATA_DIR;
    const std::string paper = dir.path().toStdString() + "/sample_vertical.xml";
    WriteText(paper, TurnedVertical(ReadText(data + "/../../samples/sample_paper.xml")));
    CHtmlExporter exporter;
    ASSERT_TRUE(exporter.Load(paper));
    const std::string page = dir.path().toStdString() + "/sample_vertical.htm";
    ASSERT_TRUE(exporter.SaveHtml(page, FALSE));

    CBrowserPipe browser;
    ASSERT_TRUE(browser.Open(chromium, PageUrl(page), 1000, 700));
    const QString found = browser.Evaluate(QString::fromUtf8(kMajorNumbersOnScreen)).toString();
    const QJsonArray numbers = QJsonDocument::fromJson(found.toUtf8()).array();
    if (const QByteArray keep = qgetenv("QN_KEEP_BROWSER_SHOTS"); !keep.isEmpty()) {
        QFile shot(QString::fromLocal8Bit(keep) + "/sample_vertical_first_screen.png");
        if (shot.open(QIODevice::WriteOnly))
            shot.write(browser.Screen());
    }
    // The sample's questions run on past the first screen: the first one is on it, the last not.
    ASSERT_GE(numbers.size(), 5) << found.toStdString();
    EXPECT_EQ(numbers.first()[0].toString(), QStringLiteral("一"));
    EXPECT_TRUE(numbers.first()[1].toBool()) << found.toStdString();
    EXPECT_FALSE(numbers.last()[1].toBool()) << found.toStdString();
}

TEST_F(HtmlInBrowser, APageOfAJapaneseNameShowsEveryPictureFromItsFolder)
{
    // The page, its pictures folder and its pictures take names of kana and kanji, with a space
    // and characters whose code page 932 forms end in the byte of a backslash.
    CHtmlExporter exporter;
    ASSERT_TRUE(exporter.Load(QN_TEST_DATA_DIR "/printfile/names/テスト.xml"));
    const std::string page = dir.path().toStdString() + "/期末 テスト ソ表.htm";
    ASSERT_TRUE(exporter.SaveHtml(page, FALSE));
    EXPECT_TRUE(std::filesystem::exists(dir.path().toStdString() + "/期末 テスト ソ表.files/テスト-01o.png"));

    CBrowserPipe browser;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
    ASSERT_TRUE(browser.Open(chromium, url.toString(QUrl::FullyEncoded), 800, 600));
    // The two pictures at their own widths, and the object's picture.
    const QJsonArray widths = QJsonDocument::fromJson(
        browser.Evaluate("JSON.stringify([...document.images].map(i => i.naturalWidth))").toString().toUtf8()).array();
    ASSERT_EQ(widths.size(), 3);
    EXPECT_EQ(widths[0].toInt(), 8);
    EXPECT_EQ(widths[1].toInt(), 16);
    EXPECT_GT(widths[2].toInt(), 0);
    EXPECT_TRUE(shell.requests.empty());
}

namespace {

// Every image of the page, as [its source, whether the browser drew it], and every frame that
// stands for a picture, as [its text, its width and height in pixels].
constexpr char kImagesAndFrames[] = R"(JSON.stringify({
    images: [...document.images].map(i => [i.getAttribute('src'), i.complete && i.naturalWidth > 0]),
    frames: [...document.querySelectorAll('span')].filter(s => s.style.border !== '')
        .map(s => { const r = s.getBoundingClientRect(); return [s.textContent, r.width, r.height]; })}))";

}  // namespace

// Papers whose object and picture files are missing (placeholders the editor keeps): the page
// links no missing file, and where each picture would be, the browser shows a frame of its size
// with the file's name.
TEST_F(HtmlInBrowser, APaperWhoseFilesAreMissingLinksNoMissingPicture)
{
    const std::string data = QN_TEST_DATA_DIR;
    const std::string folder = dir.path().toStdString();
    // Each paper copied without its side files.
    for (const char* name : {"horizontal_object.xml", "horizontal_inline_nodes.xml"}) {
        SCOPED_TRACE(name);
        const std::string paper = folder + "/" + name;
        std::filesystem::copy_file(data + "/printfile/" + name, paper);
        CHtmlExporter exporter;
        ASSERT_TRUE(exporter.Load(paper));
        const std::string page = folder + "/" + std::filesystem::path(name).stem().string() + ".htm";
        ASSERT_TRUE(exporter.SaveHtml(page, FALSE));

        CBrowserPipe browser;
        ASSERT_TRUE(browser.Open(chromium, PageUrl(page), 1000, 700));
        const QString found = browser.Evaluate(QString::fromUtf8(kImagesAndFrames)).toString();
        const QJsonObject shown = QJsonDocument::fromJson(found.toUtf8()).object();
        for (const QJsonValue& image : shown["images"].toArray())
            EXPECT_TRUE(image[1].toBool()) << "a broken image: " << found.toStdString();
        const QJsonArray frames = shown["frames"].toArray();
        ASSERT_FALSE(frames.isEmpty()) << found.toStdString();
        for (const QJsonValue& frame : frames) {
            EXPECT_TRUE(frame[0].toString().endsWith(".bin") || frame[0].toString().endsWith(".png")) << found.toStdString();
            EXPECT_GT(frame[1].toDouble(), 10) << found.toStdString();
            EXPECT_GT(frame[2].toDouble(), 5) << found.toStdString();
        }
    }
    // The object's file was reported once.
    EXPECT_EQ(shell.Messages().size(), 1u);
}
