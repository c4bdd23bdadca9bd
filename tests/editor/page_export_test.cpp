// The HTML and text exports of the open paper through the program's own print-file access: Save
// As and the HTML command write the page or the text, nothing of the command stays in the
// temporary folder, and a failed export says so.
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"

#include "view/render_settings.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "tests/support/failing_folder.h"
#include "tests/support/headless_chromium.h"
#include "tests/printfile/printfile_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PageExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }
    PageExportTest()
    {
        // The commands' temporary folders land in a folder of the test's own.
        const char* former = std::getenv("TMPDIR");
        m_formerTemp = former ? former : "";
        m_hadTemp = former != nullptr;
        fs::create_directory(Temp());
        setenv("TMPDIR", Temp().c_str(), 1);
    }
    ~PageExportTest() override
    {
        if (m_hadTemp)
            setenv("TMPDIR", m_formerTemp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string Temp() const { return m_dir.path().toStdString() + "/temp"; }
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    bool TempIsEmpty() const { return fs::is_empty(Temp()); }
    // A test paper opened from its print file.
    std::unique_ptr<CSorelDoc> Open(const char* name)
    {
        const std::string paper = Path(std::string(name) + ".qnp");
        fs::copy_file(std::string(QN_TEST_DATA_DIR "/printfile/") + name, paper);
        for (const char* picture : {"inline-01.png", "inline-02.png"})
            fs::copy_file(std::string(QN_TEST_DATA_DIR "/printfile/") + picture, Path(picture),
                          fs::copy_options::skip_existing);
        auto doc = std::make_unique<CSorelDoc>(*m_files, m_host);
        EXPECT_TRUE(doc->OpenDocumentFile(paper));
        return doc;
    }

    // A paper opened from a copy of a test paper, "次の式を計算せよ。", 1/2 and a picture of 8 by 4
    // pixels; when earlier is set, an earlier version of it, "次の式を求めよ。", 7/2 and a picture
    // of 16 by 8.
    std::unique_ptr<CSorelDoc> OpenFormulaPaper(bool earlier)
    {
        std::string text = ReadWholeFile(QN_TEST_DATA_DIR "/printfile/horizontal_formula.xml");
        for (const auto& [now, before] : {std::pair<std::string, std::string>{"<mn>1</mn><mn>2</mn>", "<mn>7</mn><mn>2</mn>"},
                                          std::pair<std::string, std::string>{"計算せよ", "求めよ"}}) {
            EXPECT_NE(text.find(now), std::string::npos);
            if (earlier)
                text.replace(text.find(now), now.size(), before);
        }
        const std::string picture = earlier ? "inline-02.png" : "inline-01.png";
        fs::copy_file(std::string(QN_TEST_DATA_DIR "/printfile/") + picture, Path(picture), fs::copy_options::skip_existing);
        // The picture after the formula, in the data and in the question's template.
        const std::string formula = "<xsl:copy-of select=\"math[1]\"/></fo:instream-foreign-object>";
        EXPECT_NE(text.find(formula), std::string::npos);
        text.insert(text.find(formula) + formula.size(), "<fo:external-graphic src=\"{img[1]/@src}\" width=\"10mm\" height=\"5mm\"/>");
        text.insert(text.find("</math>") + 7, "<img src=\"" + picture + "\"/>");
        const std::string paper = Path(earlier ? "earlier.xml" : "now.xml");
        WriteWholeFile(paper, text);
        auto doc = std::make_unique<CSorelDoc>(*m_files, m_host);
        EXPECT_TRUE(doc->OpenDocumentFile(paper));
        return doc;
    }

    QTemporaryDir m_dir;
    std::string m_formerTemp;
    bool m_hadTemp = false;
    std::unique_ptr<IPrintFileAccess> m_files = CreatePrintFileAccess();
    CSorelDocHost m_host;
    ShellAnswers m_shell;
};

// Every file under a folder by its path below it and its bytes, a folder by its path and "/".
std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            files[name + "/"] = "";
        else
            files[name] = ReadWholeFile(entry.path().string());
    }
    return files;
}

// The files of the pictures folder that a page shows: every "src" of its UTF-16 text, after the
// folder's name.
std::set<std::string> PicturesShown(const std::string& pageBytes, const std::string& folderName)
{
    const std::u16string page(reinterpret_cast<const char16_t*>(pageBytes.data()), pageBytes.size() / 2);
    const std::u16string prefix = u"src=\"" + Utf8ToUtf16(folderName) + u"\\";
    std::set<std::string> shown;
    for (size_t at = page.find(prefix); at != std::u16string::npos; at = page.find(prefix, at + 1)) {
        const size_t start = at + prefix.size();
        shown.insert(Utf16ToUtf8(page.substr(start, page.find(u'"', start) - start)));
    }
    return shown;
}

// Whether a folder (by FilesUnder) holds the page o.htm of one export (also by FilesUnder) and
// every picture that page shows, each as that export wrote it.
bool HoldsPageWhole(const std::map<std::string, std::string>& folder, const std::map<std::string, std::string>& output)
{
    if (folder.count("o.htm") == 0 || folder.at("o.htm") != output.at("o.htm"))
        return false;
    for (const std::string& picture : PicturesShown(output.at("o.htm"), "o.files")) {
        const std::string name = "o.files/" + picture;
        if (folder.count(name) == 0 || folder.at(name) != output.at(name))
            return false;
    }
    return true;
}

// The steps of an export's own files (not those of its temporary folder), by kind, each counted
// from 1; a step returns the error number it fails with, or 0.
using ExportStep = std::function<int(const std::string& kind, int at)>;

FILE_REPLACEMENT_STEPS ExportSteps(const std::string& temporaries, const ExportStep& step)
{
    auto counts = std::make_shared<std::map<std::string, int>>();
    const auto counted = [temporaries, step, counts](const char* kind, const std::string& path) {
        return path.rfind(temporaries, 0) == 0 ? 0 : step(kind, ++(*counts)[kind]);
    };
    FILE_REPLACEMENT_STEPS steps;
    steps.create = [counted](const std::string& path) { return counted("create", path); };
    steps.write = [counted](const std::string& path) { return counted("write", path); };
    steps.flush = [counted](const std::string& path) { return counted("flush", path); };
    steps.rename = [counted](const std::string& from, const std::string& to) {
        const int error = counted("rename", to);
        return error != 0 ? error : (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
    };
    steps.link = [counted](const std::string& from, const std::string& to) {
        const int error = counted("link", to);
        return error != 0 ? error : (::link(from.c_str(), to.c_str()) == 0 ? 0 : errno);
    };
    steps.remove = [counted](const std::string& path) { return counted("remove", path); };
    return steps;
}

}  // namespace

TEST_F(PageExportTest, SaveAsWritesThePageOrTheTextAndLeavesNothingBehind)
{
    for (const char* paper : {"vertical_two_columns.xml", "horizontal_formula.xml", "horizontal_one_column.xml",
                              "horizontal_inline_nodes.xml"}) {
        SCOPED_TRACE(paper);
        std::unique_ptr<CSorelDoc> doc = Open(paper);
        const std::string page = Path(std::string(paper) + ".htm");
        const std::string text = Path(std::string(paper) + ".txt");
        m_shell.ChooseFile(page, 2);
        EXPECT_TRUE(doc->DoSave(""));
        m_shell.ChooseFile(text, 3);
        EXPECT_TRUE(doc->DoSave(""));
        for (const std::u16string& message : m_shell.Messages())
            ADD_FAILURE() << Utf16ToUtf8(message);
        EXPECT_TRUE(TempIsEmpty());

        const std::string pageBytes = ReadWholeFile(page);
        ASSERT_GT(pageBytes.size(), 2u);
        EXPECT_EQ(pageBytes.substr(0, 2), "\xFF\xFE");
        // The text is the paper's, written by hand in code page 932 from what the paper holds.
        const std::string expected = std::string(paper).replace(std::string(paper).size() - 4, 4, ".txt");
        EXPECT_EQ(ReadWholeFile(text), ReadWholeFile(QN_TEST_DATA_DIR "/export/" + expected));
        // Save As to another format leaves the paper's own name alone.
        EXPECT_EQ(doc->GetPathName(), Path(std::string(paper) + ".qnp"));
    }
}

TEST_F(PageExportTest, TheHtmlCommandAsksForThePageAndAFailedExportIsReported)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_formula.xml");
    const std::string rootPath = doc->GetRoot()->m_pathName;
    const std::vector<std::string> rootSideFiles = doc->GetRoot()->m_sideFiles;
    doc->SetModifiedFlag(true);
    m_shell.ChooseFile(Path("page.htm"));
    EXPECT_TRUE(doc->OnFileSaveHtml());
    ASSERT_FALSE(m_shell.requests.empty());
    const SHELL_REQUEST& dialog = m_shell.requests.front();
    EXPECT_EQ(dialog.title, u"HTML形式で保存");
    // The paper's name with ".htm" in place of its extension.
    EXPECT_EQ(dialog.file, Path("horizontal_formula.xml.htm"));
    ASSERT_EQ(dialog.filters.size(), 2u);
    EXPECT_EQ(dialog.filters[0].label, u"HTMLファイル(*.htm)");
    EXPECT_TRUE(fs::exists(Path("page.htm")));
    EXPECT_TRUE(fs::exists(Path("page.files/01m.png")));
    // The paper still names its own file, in the document and in the root, and stays modified.
    EXPECT_EQ(doc->GetPathName(), Path("horizontal_formula.xml.qnp"));
    EXPECT_EQ(doc->GetRoot()->m_pathName, rootPath);
    EXPECT_EQ(doc->GetRoot()->m_sideFiles, rootSideFiles);
    EXPECT_TRUE(doc->IsModified());

    m_shell.requests.clear();
    EXPECT_FALSE(doc->ExportHtml(Path("missing/page.htm")));
    EXPECT_FALSE(doc->ExportText(Path("missing/page.txt")));
    // The folder the page and the text would go into is not there, which each box names.
    const std::u16string missing = u"ファイルの保存に失敗しました。\nフォルダー " + Utf8ToUtf16(Path("missing")) + u" が見つかりません。";
    EXPECT_EQ(m_shell.Messages(), (std::vector<std::u16string>{missing, missing}));
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(PageExportTest, WhileAnswersAreHiddenNeitherExportShowsThemAndTheObjectKeepsItsPicture)
{
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/horizontal_object-01.bin", Path("horizontal_object-01.bin"));
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_object.xml");
    const RENDER_OPTIONS former = ProblemEditorRenderOptions();
    ProblemEditorRenderOptions().inTextAnswers = false;
    const bool pageWritten = doc->ExportHtml(Path("page.htm"));
    const bool textWritten = doc->ExportText(Path("page.txt"));
    ProblemEditorRenderOptions() = former;
    ASSERT_TRUE(pageWritten);
    ASSERT_TRUE(textWritten);
    EXPECT_TRUE(TempIsEmpty());

    const std::string page = ReadWholeFile(Path("page.htm"));
    const std::u16string pageText(reinterpret_cast<const char16_t*>(page.data()), page.size() / 2);
    EXPECT_NE(pageText.find(u"答え："), std::u16string::npos);
    EXPECT_EQ(pageText.find(u"正解"), std::u16string::npos);
    // "答え：", then the answer 正解A1 as two full-width and two half-width blanks, then "です".
    const std::string text = ReadWholeFile(Path("page.txt"));
    EXPECT_NE(text.find("\x93\x9A\x82\xA6\x81\x46\x81\x40\x81\x40  \x82\xC5"), std::string::npos) << text;

    // The object went through the paper's side file and back, and is drawn from its picture.
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(Path("page.files")))
        pictures.push_back(entry.path().string());
    ASSERT_EQ(pictures.size(), 1u);
    const QImage picture(QString::fromStdString(pictures.front()));
    ASSERT_FALSE(picture.isNull());
    // Dark pixels inside the border, where a frame has none.
    int dark = 0;
    for (int y = 1; y + 1 < picture.height(); ++y)
        for (int x = 1; x + 1 < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 30) << "the formula's glyphs, not a frame";
}

TEST_F(PageExportTest, AnExportNeverReplacesThePaperItselfOrAReadOnlyFile)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_formula.xml");
    const std::string paper = doc->GetPathName();
    const std::string readOnly = Path("read-only.htm");
    WriteWholeFile(readOnly, "kept");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string paperBytes = ReadWholeFile(paper);
    for (const std::string& target : {paper, readOnly}) {
        for (const int filter : {kSaveAsHtmlFilter, kSaveAsTextFilter}) {
            SCOPED_TRACE(target + " " + std::to_string(filter));
            m_shell.requests.clear();
            m_shell.ChooseFile(target, filter);
            EXPECT_FALSE(doc->DoSave(""));
            ASSERT_EQ(m_shell.Messages().size(), 1u);
            const std::u16string message = m_shell.Messages()[0];
            EXPECT_EQ(message.substr(0, 16), u"ファイルの保存に失敗しました。\n");
            EXPECT_NE(message.find(Utf8ToUtf16(target)), std::u16string::npos);
        }
    }
    EXPECT_EQ(ReadWholeFile(paper), paperBytes);
    EXPECT_EQ(ReadWholeFile(readOnly), "kept");
    EXPECT_EQ(doc->GetPathName(), paper);
    EXPECT_TRUE(TempIsEmpty());
}

// A file the paper reads (its formula's side file, or one its latest save wrote) is refused as the
// paper itself is, however the target is spelt: another spelling of the path, a symbolic link or
// a hard link to it. Save As, the HTML command and the export calls of the command line all ask.
TEST_F(PageExportTest, AnExportNeverReplacesAFileThePaperReads)
{
    const std::string side = Path("horizontal_object-01.bin");
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/horizontal_object-01.bin", side);
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_object.xml");
    const std::string sideBytes = ReadWholeFile(side);
    fs::create_symlink(side, Path("symbolic.htm"));
    fs::create_hard_link(side, Path("hard.htm"));
    fs::create_symlink("horizontal_object-01.bin", Path("relative.txt"));
    const std::string spellings[] = {side, Path("./horizontal_object-01.bin"), Path("temp/../horizontal_object-01.bin"),
                                     Path("symbolic.htm"), Path("hard.htm"), Path("relative.txt")};
    enum class Way { SaveAsHtml, SaveAsText, HtmlCommand, Html, Text };
    for (const std::string& target : spellings) {
        for (const Way way : {Way::SaveAsHtml, Way::SaveAsText, Way::HtmlCommand, Way::Html, Way::Text}) {
            SCOPED_TRACE(target + " " + std::to_string(static_cast<int>(way)));
            m_shell.requests.clear();
            bool exported = true;
            switch (way) {
            case Way::SaveAsHtml:
            case Way::SaveAsText:
                m_shell.ChooseFile(target, way == Way::SaveAsHtml ? kSaveAsHtmlFilter : kSaveAsTextFilter);
                exported = doc->DoSave("");
                break;
            case Way::HtmlCommand:
                m_shell.ChooseFile(target);
                exported = doc->OnFileSaveHtml();
                break;
            case Way::Html: exported = doc->ExportHtml(target); break;
            case Way::Text: exported = doc->ExportText(target); break;
            }
            EXPECT_FALSE(exported);
            EXPECT_EQ(m_shell.Messages(),
                      std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(target) +
                                                  u" はこのプリントのファイルです。"});
            EXPECT_EQ(ReadWholeFile(side), sideBytes);
        }
    }
    EXPECT_FALSE(fs::exists(Path("horizontal_object-01.files")));
    EXPECT_TRUE(TempIsEmpty());

    // Saved as a plain print file elsewhere, the paper reads the side files of that save too.
    m_shell.requests.clear();
    m_shell.ChooseFile(Path("saved.xml"), kSaveAsPlainFilter);
    ASSERT_TRUE(doc->DoSave(""));
    const std::string savedSide = Path("saved-01.bin");
    const std::string savedBytes = ReadWholeFile(savedSide);
    ASSERT_FALSE(savedBytes.empty());
    EXPECT_FALSE(doc->ExportText(savedSide));
    EXPECT_FALSE(doc->ExportText(side));
    EXPECT_EQ(ReadWholeFile(savedSide), savedBytes);
    EXPECT_EQ(ReadWholeFile(side), sideBytes);
    // Any other file is written.
    EXPECT_TRUE(doc->ExportText(Path("other.txt")));
}

// The HTML export writes its pictures into "<page name>.files": a page whose pictures folder holds
// the paper, directly or through a link, is refused before anything is written, naming the file.
TEST_F(PageExportTest, AnHtmlExportNeverWritesItsPicturesAmongThePapersFiles)
{
    fs::create_directory(Path("page.files"));
    const std::string paper = Path("page.files/horizontal_object.xml");
    const std::string side = Path("page.files/horizontal_object-01.bin");
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/horizontal_object.xml", paper);
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/horizontal_object-01.bin", side);
    fs::create_directory_symlink(Path("page.files"), Path("alias.files"));
    CSorelDoc doc(*m_files, m_host);
    ASSERT_TRUE(doc.OpenDocumentFile(paper));
    const std::string sideBytes = ReadWholeFile(side);
    for (const char* page : {"page.htm", "alias.htm", "alias.html"}) {
        SCOPED_TRACE(page);
        m_shell.requests.clear();
        EXPECT_FALSE(doc.ExportHtml(Path(page)));
        EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(paper) +
                                                                   u" はこのプリントのファイルです。"});
        EXPECT_FALSE(fs::exists(Path(page)));
    }
    EXPECT_EQ(ReadWholeFile(side), sideBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("page.files")), fs::directory_iterator()), 2);
    // The text export writes no pictures, and a page beside another folder writes its own.
    m_shell.requests.clear();
    EXPECT_TRUE(doc.ExportText(Path("page.txt")));
    EXPECT_TRUE(doc.ExportHtml(Path("other.htm")));
    EXPECT_TRUE(fs::exists(Path("other.files")));
    EXPECT_TRUE(m_shell.Messages().empty());
}

// Pictures that cannot be written into the page's folder (a regular file stands under its name)
// fail Save As HTML and the HTML command, saying which folder and why, and leave no page.
TEST_F(PageExportTest, AnHtmlExportWhosePicturesCannotBeWrittenFailsAndSaysWhere)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_formula.xml");
    WriteWholeFile(Path("page.files"), "not a folder");
    for (const bool command : {false, true}) {
        SCOPED_TRACE(command ? "the HTML command" : "Save As");
        m_shell.requests.clear();
        if (command) {
            m_shell.ChooseFile(Path("page.htm"));
            EXPECT_FALSE(doc->OnFileSaveHtml());
        } else {
            m_shell.ChooseFile(Path("page.htm"), kSaveAsHtmlFilter);
            EXPECT_FALSE(doc->DoSave(""));
        }
        EXPECT_EQ(m_shell.Messages(),
                  std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n画像フォルダ " + Utf8ToUtf16(Path("page.files")) +
                                              u" に画像を書き込めませんでした。\n同じ名前のファイルがあります。"});
        EXPECT_FALSE(fs::exists(Path("page.htm")));
        EXPECT_EQ(ReadWholeFile(Path("page.files")), "not a folder");
        EXPECT_TRUE(TempIsEmpty());
    }
}

// An export whose page or text cannot be written (the disk fills once the pictures are in) says
// why after the output's name, as a save does, and writes no page; an HTML export takes away the
// pictures folder it made, and leaves one that was there before.
TEST_F(PageExportTest, AnExportWhoseOutputCannotBeWrittenSaysWhyAndLeavesNoFolderItMade)
{
    const struct {
        const char* name;
        int filter;
        const char* output;
        bool folderBefore;
    } cases[] = {
        {"a page", kSaveAsHtmlFilter, "page.htm", false},
        {"a page beside its earlier pictures", kSaveAsHtmlFilter, "page.htm", true},
        {"a text", kSaveAsTextFilter, "page.txt", false},
    };
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_formula.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Path(c.output);
        if (c.folderBefore) {
            fs::create_directory(Path("page.files"));
            WriteWholeFile(Path("page.files/older.png"), "older");
        }
        // The output's own file alone finds the disk full; the pictures before it fit.
        const std::string temporaries = Path(std::string(".~tmp+") + c.output + ".");
        FILE_REPLACEMENT_STEPS steps;
        steps.write = [&](const std::string& path) { return path.rfind(temporaries, 0) == 0 ? ENOSPC : 0; };
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
        m_shell.requests.clear();
        m_shell.ChooseFile(output, c.filter);
        EXPECT_FALSE(doc->DoSave(""));
        SetFileReplacementSteps(former);
        EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(output) +
                                                                  u"\nディスクに十分な空き領域がありません。"});
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(fs::exists(Path("page.files")), c.folderBefore);
        if (c.folderBefore) {
            EXPECT_EQ(ReadWholeFile(Path("page.files/older.png")), "older");
        }
        EXPECT_TRUE(TempIsEmpty());
        fs::remove_all(Path("page.files"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_dir.path().toStdString()))
            if (entry.path().filename().string().rfind(".~tmp", 0) == 0)
                left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

// An export whose temporary folder fails it (full, or one the user may not write, so that the
// export's own folder cannot be made there) names that folder and the cause, not the output's
// own folder, and writes nothing.
TEST_F(PageExportTest, AnExportWhoseTemporaryFolderFailsNamesThatFolderAndItsCause)
{
    const struct {
        const char* name;
        bool full;  // else the folder takes no new file
        const char16_t* cause;
    } causes[] = {
        {"a full temporary folder", true, u"ディスクに十分な空き領域がありません。"},
        {"a temporary folder the user may not write", false, u"このフォルダーに書き込む権限がありません。"},
    };
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_inline_nodes.xml");
    const std::string temporaries = Temp() + "/";
    for (const auto& c : causes) {
        for (const int filter : {kSaveAsHtmlFilter, kSaveAsTextFilter}) {
            SCOPED_TRACE(std::string(c.name) + (filter == kSaveAsHtmlFilter ? ", a page" : ", a text"));
            const std::string output = Path(filter == kSaveAsHtmlFilter ? "page.htm" : "page.txt");
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(StepsFailingUnder(temporaries, c.full));
            m_shell.requests.clear();
            m_shell.ChooseFile(output, filter);
            EXPECT_FALSE(doc->DoSave(""));
            SetFileReplacementSteps(former);
            EXPECT_EQ(m_shell.Messages(),
                      std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(output) +
                                                  u"\n一時フォルダー " + Utf8ToUtf16(Temp()) +
                                                  u" にファイルを書き込めません。\n" + c.cause});
            EXPECT_FALSE(fs::exists(output));
            EXPECT_FALSE(fs::exists(Path("page.files")));
            EXPECT_TRUE(TempIsEmpty());
        }
    }
}

// The print file and side files an export writes for itself alone, and removes, are never flushed
// to disk; a save flushes every file it puts in place, print file, side files and package.
TEST_F(PageExportTest, AnExportFlushesNoneOfItsOwnFilesWhileASaveFlushesEveryFileItPutsInPlace)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_inline_nodes.xml");
    std::vector<std::string> flushed;
    std::set<ino_t> flushedFiles;
    FILE_REPLACEMENT_STEPS steps;
    steps.flush = [&](const std::string& path) {
        flushed.push_back(path);
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            flushedFiles.insert(status.st_ino);
        return 0;
    };
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
    EXPECT_TRUE(doc->ExportHtml(Path("page.htm")));
    EXPECT_TRUE(doc->ExportText(Path("page.txt")));
    const std::vector<std::string> byExports = std::exchange(flushed, {});
    for (const std::string& path : byExports)
        EXPECT_NE(path.rfind(Temp(), 0), 0u) << path << " is a file of an export's own";
    EXPECT_FALSE(byExports.empty()) << "the page and the text are flushed";

    const auto everyFileFlushed = [&](const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            struct stat status {};
            ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
            EXPECT_EQ(flushedFiles.count(status.st_ino), 1u) << file << " was put in place unflushed";
        }
    };
    m_shell.ChooseFile(Path("copy.xml"), kSaveAsPlainFilter);
    ASSERT_TRUE(doc->DoSave(""));
    const std::vector<std::string> sideFiles = doc->GetRoot()->m_sideFiles;
    ASSERT_EQ(sideFiles.size(), 2u);
    everyFileFlushed({Path("copy.xml"), sideFiles[0], sideFiles[1]});
    m_shell.ChooseFile(Path("copy.qns"), kSaveAsPackageFilter);
    ASSERT_TRUE(doc->DoSave(""));
    everyFileFlushed({Path("copy.qns")});
    SetFileReplacementSteps(former);
    EXPECT_TRUE(m_shell.Messages().empty());
}

// An HTML export looks for what killed writes left among its pictures once, however many pictures
// it writes there, into an empty pictures folder as into one that holds other files.
TEST_F(PageExportTest, AnHtmlExportListsItsPicturesFolderOnceHoweverManyPicturesItWrites)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_inline_nodes.xml");
    const std::string pictures = Path("page.files");
    int listings = 0;
    FILE_REPLACEMENT_STEPS steps;
    steps.list = [&](const std::string& folder) {
        listings += folder == pictures ? 1 : 0;
        return 0;
    };
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded ? "a crowded folder" : "an empty folder");
        if (crowded)
            for (const char* name : {"older.png", ".~tmp+older.png.0123456789abcdef"})
                WriteWholeFile(pictures + "/" + name, "older");
        listings = 0;
        EXPECT_TRUE(doc->ExportHtml(Path("page.htm")));
        EXPECT_EQ(listings, 1);
    }
    SetFileReplacementSteps(former);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(pictures))
        written.push_back(entry.path().filename().string());
    EXPECT_GE(written.size(), 3u) << "the paper's pictures and the older file";
    EXPECT_TRUE(m_shell.Messages().empty());
}

// An HTML export onto an earlier one (its formula 7/2 and a picture, the paper's now 1/2 and
// another picture) that fails at any step of writing its own files (a full disk, a folder that
// takes no new file nor rename, a disk error) says that the save failed and leaves the earlier
// page and its pictures as they were, with nothing beside them. A step the export can do without
// (a second name for a former file, on a file system without links; the removal of what the
// earlier page showed, once the new page stands) leaves the new page with its pictures, and the
// next export takes away what stayed. Either way the folder holds one export whole.
TEST_F(PageExportTest, AnHtmlExportThatFailsAtAnyStepLeavesTheEarlierPageAndItsPictures)
{
    fs::create_directory(Path("out"));
    const std::string page = Path("out/o.htm");
    ASSERT_TRUE(OpenFormulaPaper(true)->ExportHtml(page));
    const auto earlier = FilesUnder(Path("out"));
    ASSERT_EQ(PicturesShown(earlier.at("o.htm"), "o.files").size(), 2u) << "the formula's picture and the copy";
    fs::copy(Path("out"), Path("earlier"), fs::copy_options::recursive);
    const auto restoreEarlier = [&] {
        fs::remove_all(Path("out"));
        fs::copy(Path("earlier"), Path("out"), fs::copy_options::recursive);
    };
    std::unique_ptr<CSorelDoc> doc = OpenFormulaPaper(false);

    // A clean export counts its steps and gives what the folder holds after it; the export after
    // it gives what the folder holds then.
    std::map<std::string, int> counted;
    {
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(ExportSteps(Temp(), [&](const std::string& kind, int at) {
            counted[kind] = at;
            return 0;
        }));
        EXPECT_TRUE(doc->ExportHtml(page));
        SetFileReplacementSteps(former);
    }
    const auto now = FilesUnder(Path("out"));
    ASSERT_NE(now.at("o.htm"), earlier.at("o.htm"));
    ASSERT_TRUE(doc->ExportHtml(page));
    const auto next = FilesUnder(Path("out"));
    EXPECT_EQ(counted["rename"], 4) << "the record, the formula's picture, the copy and the page";
    EXPECT_EQ(counted["remove"], 4) << "the earlier pictures, the record and the former page's second name";

    const std::map<std::string, int> errors = {{"create", ENOSPC}, {"write", ENOSPC}, {"flush", EIO},
                                               {"rename", EACCES}, {"link", EPERM},   {"remove", EACCES}};
    for (const auto& [kind, error] : errors) {
        for (int at = 1; at <= counted[kind]; ++at) {
            SCOPED_TRACE(kind + " " + std::to_string(at) + " fails with " + std::strerror(error));
            restoreEarlier();
            m_shell.requests.clear();
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(ExportSteps(
                Temp(), [&](const std::string& failing, int step) { return failing == kind && step == at ? error : 0; }));
            const bool exported = doc->ExportHtml(page);
            SetFileReplacementSteps(former);
            const auto left = FilesUnder(Path("out"));
            if (exported) {
                EXPECT_TRUE(m_shell.Messages().empty());
                EXPECT_TRUE(HoldsPageWhole(left, now));
                if (kind != "remove") {
                    EXPECT_EQ(left, now);
                }
                ASSERT_TRUE(doc->ExportHtml(page));
                EXPECT_EQ(FilesUnder(Path("out")), next);
            } else {
                EXPECT_EQ(left, earlier);
                ASSERT_EQ(m_shell.Messages().size(), 1u);
                EXPECT_EQ(m_shell.Messages()[0].substr(0, 15), u"ファイルの保存に失敗しました。");
            }
            EXPECT_TRUE(TempIsEmpty());
        }
    }
}

// An HTML export onto an earlier one killed at any step of writing its own files leaves the
// folder holding one export's page with every picture it shows, as that export wrote them: the
// earlier page and its pictures until the new page stands, the new page and its own after it.
// The new pictures take names the earlier page does not show, and Chromium shows every picture of
// each page a kill left. The next export takes away what the killed one left: the folder then
// holds its page and the pictures that page shows, nothing else.
TEST_F(PageExportTest, AnHtmlExportKilledAtAnyStepLeavesOnePageWithItsOwnPictures)
{
    fs::create_directory(Path("out"));
    const std::string page = Path("out/o.htm");
    ASSERT_TRUE(OpenFormulaPaper(true)->ExportHtml(page));
    const auto earlier = FilesUnder(Path("out"));
    fs::copy(Path("out"), Path("earlier"), fs::copy_options::recursive);
    std::unique_ptr<CSorelDoc> doc = OpenFormulaPaper(false);
    ASSERT_TRUE(doc->ExportHtml(page));
    const auto now = FilesUnder(Path("out"));
    ASSERT_TRUE(doc->ExportHtml(page));
    const auto next = FilesUnder(Path("out"));

    // Each export leaves its page and the pictures it shows, nothing else. The new pictures' names
    // are none of the earlier page's; the export after them takes the earlier names again.
    const auto shownOf = [](const std::map<std::string, std::string>& files) {
        return PicturesShown(files.at("o.htm"), "o.files");
    };
    for (const auto* files : {&earlier, &now, &next}) {
        std::set<std::string> expected{"o.htm", "o.files/"};
        for (const std::string& picture : shownOf(*files))
            expected.insert("o.files/" + picture);
        std::set<std::string> names;
        for (const auto& [name, bytes] : *files)
            names.insert(name);
        EXPECT_EQ(names, expected);
    }
    EXPECT_EQ(shownOf(earlier), (std::set<std::string>{"01m.png", "o-01.png"}));
    EXPECT_EQ(shownOf(now), (std::set<std::string>{"01m_2.png", "o-01_2.png"}));
    EXPECT_EQ(shownOf(next), shownOf(earlier));
    ASSERT_NE(now.at("o.files/01m_2.png"), earlier.at("o.files/01m.png"));
    ASSERT_NE(now.at("o.files/o-01_2.png"), earlier.at("o.files/o-01.png"));

    int kills = 0;
    std::map<std::string, std::string> leftFolders;  // each different folder a kill left, kept aside
    for (const char* kind : {"create", "write", "flush", "link", "rename", "remove"}) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string("killed at ") + kind + " " + std::to_string(at));
            fs::remove_all(Path("out"));
            fs::copy(Path("earlier"), Path("out"), fs::copy_options::recursive);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SetFileReplacementSteps(ExportSteps(Temp(), [&](const std::string& step, int count) {
                    if (step == kind && count == at)
                        ::raise(SIGKILL);
                    return 0;
                }));
                ::_exit(doc->ExportHtml(page) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (!WIFSIGNALED(status)) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;  // the export ended before that step
            }
            ++kills;
            const auto left = FilesUnder(Path("out"));
            const bool earlierStands = HoldsPageWhole(left, earlier);
            EXPECT_TRUE(earlierStands || HoldsPageWhole(left, now)) << "a page without its own pictures";
            std::string names;
            for (const auto& [name, bytes] : left)
                names += name + "\n";
            if (leftFolders.count(names) == 0) {
                leftFolders[names] = Path("left/" + std::to_string(leftFolders.size()));
                fs::create_directories(leftFolders[names]);
                fs::copy(Path("out"), leftFolders[names], fs::copy_options::recursive);
            }
            // The next export takes away what the killed one left, and replaces page and pictures.
            ASSERT_TRUE(doc->ExportHtml(page));
            EXPECT_EQ(FilesUnder(Path("out")), earlierStands ? now : next);
            EXPECT_TRUE(TempIsEmpty());
        }
    }
    EXPECT_GE(kills, 20);
    EXPECT_GE(leftFolders.size(), 3u);

    const QString chromium = Chromium();
    if (chromium.isEmpty())
        GTEST_SKIP() << "Chromium is not installed: the pages the kills left are not shown in it";
    CBrowserPipe browser;
    ASSERT_TRUE(browser.Open(chromium, "about:blank", 800, 600));
    for (const auto& [names, folder] : leftFolders) {
        SCOPED_TRACE(names);
        ASSERT_TRUE(browser.Navigate(PageUrl(folder + "/o.htm")));
        const QString found = browser.Evaluate(
            "JSON.stringify([...document.images].map(i => i.complete && i.naturalWidth > 0))").toString();
        const QJsonArray shown = QJsonDocument::fromJson(found.toUtf8()).array();
        EXPECT_EQ(size_t(shown.size()), PicturesShown(ReadWholeFile(folder + "/o.htm"), "o.files").size());
        for (const QJsonValue& image : shown)
            EXPECT_TRUE(image.toBool()) << "a picture the browser could not show: " << found.toStdString();
    }
}

// An export whose page or text cannot be written, for a folder standing under its name or a fault
// of the disk, names the output and the cause, as a picture that cannot be written is told, and
// leaves what stood there as it was; an HTML export takes away the pictures folder it made.
TEST_F(PageExportTest, AnExportWhoseOutputCannotBeWrittenNamesItAndTheCause)
{
    std::unique_ptr<CSorelDoc> doc = Open("horizontal_formula.xml");
    const std::u16string diskError = u"(" + Utf8ToUtf16(std::error_code(EIO, std::generic_category()).message()) + u")";
    const struct {
        const char* what;
        const char* output;
        bool folder;  // a folder stands under the output's name, else the output's flush fails
        std::u16string cause;
    } cases[] = {
        {"a page onto a folder", "o.htm", true, u"同じ名前のフォルダーがあります。"},
        {"a text onto a folder", "o.txt", true, u"同じ名前のフォルダーがあります。"},
        {"a page the disk fails", "o.htm", false, diskError},
        {"a text the disk fails", "o.txt", false, diskError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = Path(c.output);
        if (c.folder) {
            fs::create_directory(output);
            WriteWholeFile(output + "/kept", "kept");
        }
        const std::string temporaries = Path(std::string(".~tmp+") + c.output + ".");
        FILE_REPLACEMENT_STEPS steps;
        steps.flush = [&](const std::string& path) { return path.rfind(temporaries, 0) == 0 ? EIO : 0; };
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(c.folder ? FILE_REPLACEMENT_STEPS() : steps);
        m_shell.requests.clear();
        const bool exported = std::string(c.output).ends_with(".htm") ? doc->ExportHtml(output) : doc->ExportText(output);
        SetFileReplacementSteps(former);
        EXPECT_FALSE(exported);
        EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(output) +
                                                                  u"\n" + c.cause});
        if (c.folder) {
            EXPECT_EQ(ReadWholeFile(output + "/kept"), "kept");
        } else {
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_FALSE(fs::exists(Path("o.files")));
        EXPECT_TRUE(TempIsEmpty());
        fs::remove_all(output);
    }
}

namespace {

// The pictures each page of a folder shows of the pictures folder o.files, by the page's name:
// each picture's name and what it holds as it stands (its size and a digest of its bytes),
// "missing" for one that is not there.
using PagePictures = std::map<std::string, std::map<std::string, std::string>>;

std::string Fingerprint(const std::string& bytes)
{
    return std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>()(bytes));
}

PagePictures PicturesOfPages(const std::string& folder)
{
    PagePictures pages;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".htm") && !name.ends_with(".html"))
            continue;
        auto& shown = pages[name];
        for (const std::string& picture : PicturesShown(ReadWholeFile(entry.path().string()), "o.files")) {
            const std::string path = folder + "/o.files/" + picture;
            shown[picture] = fs::is_regular_file(path) ? Fingerprint(ReadWholeFile(path)) : "missing";
        }
    }
    return pages;
}

// Whether Chromium shows every picture of every page of a folder; each page that does not, with
// how many of its pictures it shows, in failures.
void ExpectEveryPictureShown(CBrowserPipe& browser, const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".htm") && !name.ends_with(".html"))
            continue;
        ASSERT_TRUE(browser.Navigate(PageUrl(entry.path().string())));
        const QString found = browser.Evaluate(
            "JSON.stringify([...document.images].map(i => i.complete && i.naturalWidth > 0))").toString();
        const QJsonArray images = QJsonDocument::fromJson(found.toUtf8()).array();
        const auto shown = std::count_if(images.begin(), images.end(), [](const QJsonValue& image) { return image.toBool(); });
        EXPECT_FALSE(images.isEmpty()) << name;
        EXPECT_EQ(shown, images.size()) << name << " shows " << shown << " of its " << images.size() << " pictures";
    }
}

}  // namespace

// Pages that share the pictures folder o.files (o.html beside o.htm, and a copy of an earlier
// page kept beside it) keep every picture they show, as its export wrote it, through the exports
// of the other page: an export writes over and removes only pictures an export made that no
// other page beside it shows. A file of the teacher's in the folder, named as an export's second
// name is, stays byte for byte. Checked by the bytes of each page's pictures after every export,
// and in headless Chromium.
TEST_F(PageExportTest, AnHtmlExportKeepsWhatTheOtherPagesOfItsPicturesFolderShowAndTheTeachersFiles)
{
    const QString chromium = Chromium();
    std::unique_ptr<CBrowserPipe> browser;
    if (!chromium.isEmpty()) {
        browser = std::make_unique<CBrowserPipe>();
        ASSERT_TRUE(browser->Open(chromium, "about:blank", 800, 600));
    }
    const std::unique_ptr<CSorelDoc> now = OpenFormulaPaper(false);
    const std::unique_ptr<CSorelDoc> earlier = OpenFormulaPaper(true);
    // A step exports a paper onto a page, or copies o.htm as it stands onto o-copy.htm.
    struct STEP {
        CSorelDoc* paper;
        const char* page;
    };
    const struct {
        const char* name;
        std::vector<STEP> steps;
    } rows[] = {
        {"o.html beside o.htm",
         {{now.get(), "o.htm"}, {earlier.get(), "o.html"}, {now.get(), "o.htm"}, {earlier.get(), "o.html"},
          {earlier.get(), "o.htm"}}},
        {"a copy of the earlier page beside it",
         {{earlier.get(), "o.htm"}, {nullptr, "o-copy.htm"}, {now.get(), "o.htm"}, {earlier.get(), "o.htm"},
          {now.get(), "o.htm"}}},
        {"o.htm alone", {{now.get(), "o.htm"}, {earlier.get(), "o.htm"}, {now.get(), "o.htm"}}},
    };
    const std::map<std::string, std::string> teachers = {{"01m_2.png", "the teacher's own 01m_2.png"},
                                                         {"o-01_2.png", "the teacher's own o-01_2.png"},
                                                         {"01m_3.png", "the teacher's own 01m_3.png"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = Path("out");
        fs::remove_all(out);
        fs::create_directories(out + "/o.files");
        for (const auto& [name, bytes] : teachers)
            WriteWholeFile(out + "/o.files/" + name, bytes);
        PagePictures expected;
        for (size_t step = 0; step < row.steps.size(); ++step) {
            SCOPED_TRACE("after step " + std::to_string(step + 1) + ", onto " + row.steps[step].page);
            const std::string page = out + "/" + row.steps[step].page;
            if (row.steps[step].paper == nullptr) {
                fs::copy_file(out + "/o.htm", page);
                expected[row.steps[step].page] = expected["o.htm"];
            } else {
                ASSERT_TRUE(row.steps[step].paper->ExportHtml(page));
                expected[row.steps[step].page] = PicturesOfPages(out)[row.steps[step].page];
                ASSERT_EQ(expected[row.steps[step].page].size(), 2u) << "the formula's picture and the copy";
            }
            EXPECT_EQ(PicturesOfPages(out), expected);
            for (const auto& [name, bytes] : teachers)
                EXPECT_TRUE(ReadWholeFile(out + "/o.files/" + name) == bytes) << "the teacher's " << name;
            if (browser)
                ExpectEveryPictureShown(*browser, out);
        }
    }
    EXPECT_TRUE(m_shell.Messages().empty());
    if (chromium.isEmpty())
        GTEST_SKIP() << "Chromium is not installed: the pages were not shown in it";
}

namespace {

// A picture's name without the number an export gives a second picture of that name:
// "01m_3.png" is "01m.png".
std::string FirstPictureName(const std::string& name)
{
    const size_t point = name.rfind('.');
    const size_t mark = name.rfind('_', point);
    if (point == std::string::npos || mark == std::string::npos || mark + 1 == point ||
        name.find_first_not_of("0123456789", mark + 1) != point)
        return name;
    return name.substr(0, mark) + name.substr(point);
}

// Each picture a page shows by its first name, with its bytes.
std::map<std::string, std::string> ByFirstNames(const std::map<std::string, std::string>& pictures)
{
    std::map<std::string, std::string> named;
    for (const auto& [name, bytes] : pictures)
        named[FirstPictureName(name)] = bytes;
    return named;
}

}  // namespace

// Two programs exporting into one folder at the same moment, onto o.htm and o.html (which share
// o.files) or both onto o.htm, papers of different formulas and pictures: each is held at its
// first file put in place until the other has come as far or a few seconds have passed. Neither
// fails, and each page that stands shows its own paper's pictures, every one of them in Chromium.
TEST_F(PageExportTest, TwoHtmlExportsIntoOneFolderAtOnceNeitherFailNorMix)
{
    const std::unique_ptr<CSorelDoc> now = OpenFormulaPaper(false);
    const std::unique_ptr<CSorelDoc> earlier = OpenFormulaPaper(true);
    // Each paper's page and pictures, exported alone.
    std::map<const CSorelDoc*, std::map<std::string, std::string>> alone;
    for (const CSorelDoc* doc : {now.get(), earlier.get()}) {
        const std::string folder = Path(doc == now.get() ? "alone-now" : "alone-earlier");
        fs::create_directory(folder);
        ASSERT_TRUE(const_cast<CSorelDoc*>(doc)->ExportHtml(folder + "/o.htm"));
        alone[doc] = ByFirstNames(PicturesOfPages(folder)["o.htm"]);
        ASSERT_EQ(alone[doc].size(), 2u);
    }
    ASSERT_NE(alone[now.get()], alone[earlier.get()]);
    const QString chromium = Chromium();
    std::unique_ptr<CBrowserPipe> browser;
    if (!chromium.isEmpty()) {
        browser = std::make_unique<CBrowserPipe>();
        ASSERT_TRUE(browser->Open(chromium, "about:blank", 800, 600));
    }

    for (const auto& [first, second] : {std::pair<const char*, const char*>{"o.htm", "o.html"}, {"o.htm", "o.htm"}}) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        const std::string out = Path("out");
        fs::remove_all(out);
        fs::create_directory(out);
        int up[2];
        ASSERT_EQ(::pipe(up), 0);
        std::vector<std::pair<pid_t, int>> children;  // each one's process and the end it is let go by
        for (const auto& [doc, page] : {std::pair<CSorelDoc*, const char*>{now.get(), first}, {earlier.get(), second}}) {
            int down[2];
            ASSERT_EQ(::pipe(down), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(down[1]);
                FILE_REPLACEMENT_STEPS steps;
                auto held = std::make_shared<bool>(false);
                steps.rename = [&, held](const std::string& from, const std::string& to) {
                    if (!*held) {
                        *held = true;
                        char c = 'r';
                        if (::write(up[1], &c, 1) != 1 || ::read(down[0], &c, 1) != 1)
                            ::_exit(3);
                    }
                    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
                };
                SetFileReplacementSteps(steps);
                ::_exit(doc->ExportHtml(out + "/" + page) ? 0 : 1);
            }
            ::close(down[0]);
            children.emplace_back(child, down[1]);
        }
        // Both held, or a few seconds for one that waits for the other: then both let go.
        int arrived = 0;
        for (int waited = 0; arrived < 2 && waited < 300; ++waited) {
            pollfd ready{up[0], POLLIN, 0};
            char c;
            if (::poll(&ready, 1, 10) == 1 && ::read(up[0], &c, 1) == 1)
                ++arrived;
        }
        for (const auto& [child, release] : children) {
            const char c = 'g';
            EXPECT_EQ(::write(release, &c, 1), 1);
            ::close(release);
        }
        for (const auto& [child, release] : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an export failed";
        }
        ::close(up[0]);
        ::close(up[1]);

        for (const auto& [page, pictures] : PicturesOfPages(out)) {
            SCOPED_TRACE(page);
            const std::string text = ReadWholeFile(out + "/" + page);
            const std::u16string asked = u"求めよ";
            const bool isEarlier = std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size() / 2)
                                       .find(asked) != std::u16string::npos;
            EXPECT_EQ(ByFirstNames(pictures), alone[isEarlier ? earlier.get() : now.get()]);
        }
        if (browser)
            ExpectEveryPictureShown(*browser, out);
    }
    if (chromium.isEmpty())
        GTEST_SKIP() << "Chromium is not installed: the pages were not shown in it";
}
