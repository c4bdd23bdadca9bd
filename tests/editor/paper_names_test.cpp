// Papers under names in any script: a paper with a formula object and two pictures is saved as a
// print file and as a package under names of kana, kanji, half-width kana, characters whose code
// page 932 form ends in the byte 0x5C, a space, characters without a code page 932 form and the
// longest name whose files still fit, reopened with all of them, saved again and exported three
// ways; a name that cannot be stored is refused before anything is written; and papers that name
// their side files as Unicode text, or as earlier builds wrote them (the UTF-8 of the name read as
// code page 932), open with their objects.
#include "editor/command_line.h"
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/export_process.h"
#include "tests/editor/shell_answers.h"

#include "export/word_server/word_server.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/picture_node.h"
#include "platform/cabinet.h"
#include "platform/embedding.h"
#include "platform/utf8.h"
#include "platform/xml.h"
#include "platform/zip_archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = QN_TEST_DATA_DIR "/printfile/names/";

std::string Repeat(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// What a paper holds of its side files, in paper order: each embedded object's class and
// storage, each picture's size and file bytes; an object or picture whose file was not read
// counts as missing.
struct PAPER_OBJECTS {
    std::vector<std::string> objects;
    std::vector<std::string> pictures;
    int missing = 0;
    bool operator==(const PAPER_OBJECTS&) const = default;
};

void Collect(CEditNode* node, PAPER_OBJECTS& found)
{
    if (auto* object = dynamic_cast<CEditObject*>(node)) {
        if (const COleClientItem* item = object->GetClientItem())
            found.objects.push_back(item->GetObjectClassName() + ":" +
                                    std::string(item->GetStorage().begin(), item->GetStorage().end()));
        else
            ++found.missing;
    } else if (auto* picture = dynamic_cast<CEditGraphic*>(node)) {
        if (picture->IsPlaceholder())
            ++found.missing;
        else
            found.pictures.push_back(std::to_string(picture->GetPixelWidth()) + "x" +
                                     std::to_string(picture->GetPixelHeight()) + ":" +
                                     std::string(picture->GetFileBytes().begin(), picture->GetFileBytes().end()));
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        Collect(node->GetEditChild(i), found);
}

PAPER_OBJECTS ObjectsOf(const CSorelDoc& doc)
{
    PAPER_OBJECTS found;
    if (doc.GetRoot() != nullptr)
        Collect(doc.GetRoot(), found);
    return found;
}

// The entries of a folder, but for the lock files that stay beside the papers saved there.
std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".~lock-", 0) != 0)
            names.insert(entry.path().filename().string());
    return names;
}

// The side-file names a print file holds, as its text holds them.
std::set<std::u16string> NamesInPrintFile(const std::string& path)
{
    XmlDocument document;
    EXPECT_TRUE(document.load(path)) << path;
    document.setProperty(u"SelectionLanguage", u"XPath");
    std::set<std::u16string> names;
    for (const XmlNode& attribute : document.selectNodes(u"//object/@data | //img/@src"))
        names.insert(attribute.nodeValue());
    return names;
}

// The side files a save of the paper of this stem writes: the formula object and the pictures.
std::set<std::string> SideFilesOf(const std::string& stem)
{
    return {stem + "-01.bin", stem + "-01.png", stem + "-02.png"};
}

std::set<std::u16string> StoredSideFileNames(const std::string& stem)
{
    std::set<std::u16string> names;
    for (const std::string& name : SideFilesOf(stem))
        names.insert(Utf8ToUtf16(name));
    return names;
}

// Runs the Word export as "-wq" does: our own server, the word processor quit afterwards.
class WordExportHost : public CSorelDocHost {
public:
    int GetCommandLineMode() const override { return CommandLineMode::kWordQuit; }
};

// Papers copied from the fixtures into folders of the test's own, and opened there.
class PaperNames : public ::testing::Test {
protected:
    std::string Folder(const std::string& name) const
    {
        const std::string folder = m_dir.path().toStdString() + "/" + name;
        fs::create_directories(folder);
        return folder;
    }
    // A copy of a fixture paper with its side files, in a folder of its own.
    std::string CopyOfFixture(const std::string& stem)
    {
        const std::string folder = Folder("fixture-" + std::to_string(m_copies++));
        for (const auto& entry : fs::directory_iterator(kFixtures))
            if (const std::string name = entry.path().filename().string();
                name.rfind(stem + ".", 0) == 0 || name.rfind(stem + "-", 0) == 0)
                fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
        return folder + "/" + stem + ".xml";
    }
    std::unique_ptr<CSorelDoc> Open(const std::string& path)
    {
        auto doc = std::make_unique<CSorelDoc>(*m_files, m_host);
        EXPECT_TRUE(doc->OpenDocumentFile(path)) << path;
        return doc;
    }
    QTemporaryDir m_dir;
    int m_copies = 0;
    std::unique_ptr<IPrintFileAccess> m_files = CreatePrintFileAccess();
    WordExportHost m_host;
    ShellAnswers m_shell;
};

}  // namespace

TEST_F(PaperNames, PapersNamingTheirSideFilesInUnicodeOrAsEarlierBuildsDidOpenWithTheirObjects)
{
    // テスト.xml names its side files as Unicode text, as print files store names; 日本.xml and
    // テスト問題.xml were saved by an earlier build, which wrote the UTF-8 of each name read as
    // code page 932 ("譌･譛ｬ-01.bin"; for テスト問題 a reading that lost bytes on the way).
    const PAPER_OBJECTS expected = ObjectsOf(*Open(CopyOfFixture("テスト")));
    ASSERT_EQ(expected.objects.size(), 1u);
    EXPECT_EQ(expected.objects.front().rfind("Vumat.Document:", 0), 0u);
    EXPECT_EQ(expected.pictures, (std::vector<std::string>{
                                     "8x4:" + ReadWholeFile(QN_TEST_DATA_DIR "/printfile/inline-01.png"),
                                     "16x8:" + ReadWholeFile(QN_TEST_DATA_DIR "/printfile/inline-02.png")}));
    EXPECT_EQ(expected.missing, 0);
    for (const std::string stem : {"日本", "テスト問題"}) {
        SCOPED_TRACE(stem);
        const std::string paper = CopyOfFixture(stem);
        std::unique_ptr<CSorelDoc> doc = Open(paper);
        EXPECT_EQ(ObjectsOf(*doc), expected);
        // The next save writes the names as Unicode text.
        doc->SetModifiedFlag();
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_EQ(NamesInPrintFile(paper), StoredSideFileNames(stem));
        std::set<std::string> files = SideFilesOf(stem);
        files.insert(stem + ".xml");
        EXPECT_EQ(EntriesOf(fs::path(paper).parent_path().string()), files);
        EXPECT_EQ(ObjectsOf(*Open(paper)), expected);
    }
    for (const std::u16string& message : m_shell.Messages())
        ADD_FAILURE() << Utf16ToUtf8(message);
}

namespace {

struct PAPER_NAME {
    const char* label;
    std::string stem;
};

const PAPER_NAME kPaperNames[] = {
    {"Ascii", "paper"},
    {"Kana", "てすとテスト"},
    {"Kanji", "期末試験"},
    {"HalfWidthKana", "ﾃｽﾄﾓﾝﾀﾞｲ"},
    // Their code page 932 forms end in the byte 0x5C, a backslash when read alone.
    {"SecondByteBackslash", "ソ表能十予"},
    {"Space", "期末 テスト"},
    {"NoCodePage932Form", "𠮷野家😀"},
    // 245 bytes: the HTML page's picture of the object, "-01o.png" after the stem, or "-01o_2.png"
    // over a page that shows that name, still fits in the 255 bytes a file name may have; the
    // lock and journal names are shortened.
    {"Longest", Repeat("あ", 80) + "12345"},
};

void PrintTo(const PAPER_NAME& name, std::ostream* out) { *out << name.label; }

class PaperNamesTable : public PaperNames,
                        public ::testing::WithParamInterface<std::tuple<PAPER_NAME, bool>> {};

// The side-file names of a saved paper, from its print file or from the print file it packs.
std::set<std::u16string> StoredNames(const std::string& paper, bool package, const std::string& scratch)
{
    if (!package)
        return NamesInPrintFile(paper);
    const std::string bytes = ReadWholeFile(paper);
    CabinetContents contents;
    std::string error;
    EXPECT_TRUE(ReadCabinet(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &contents, &error))
        << error;
    if (contents.entries.empty())
        return {};
    const std::string printFile = scratch + "/packed.xml";
    WriteWholeFile(printFile, std::string(contents.entries.front().bytes.begin(), contents.entries.front().bytes.end()));
    return NamesInPrintFile(printFile);
}

std::set<std::string> MembersOf(const std::string& package)
{
    const std::string bytes = ReadWholeFile(package);
    CabinetContents contents;
    std::string error;
    ReadCabinet(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &contents, &error);
    std::set<std::string> names;
    for (const CabinetEntry& entry : contents.entries)
        names.insert(entry.name);
    return names;
}

std::u16string Utf16File(const std::string& path)
{
    const std::string bytes = ReadWholeFile(path);
    std::string text;
    if (bytes.size() >= 2)
        AppendUtf16BytesAsUtf8(std::string_view(bytes).substr(2), false, false, text);
    return Utf8ToUtf16(text);
}

}  // namespace

TEST_P(PaperNamesTable, SavedReopenedSavedAgainAndExportedKeepTheirObjects)
{
    const auto& [name, package] = GetParam();
    const std::string& stem = name.stem;
    std::unique_ptr<CSorelDoc> source = Open(CopyOfFixture("テスト"));
    const PAPER_OBJECTS expected = ObjectsOf(*source);
    ASSERT_EQ(expected.objects.size() + expected.pictures.size(), 3u);

    const std::string folder = Folder("saved");
    const std::string paper = folder + "/" + stem + (package ? ".qns" : ".xml");
    m_shell.ChooseFile(paper, package ? kSaveAsPackageFilter : kSaveAsPlainFilter);
    ASSERT_TRUE(source->OnFileSaveAs());
    std::set<std::string> files = SideFilesOf(stem);
    if (package) {
        files.insert(stem + ".qnp");
        EXPECT_EQ(MembersOf(paper), files);
        files = {stem + ".qns"};
    } else {
        files.insert(stem + ".xml");
    }
    // Saved, reopened with every object, saved again and reopened once more.
    std::unique_ptr<CSorelDoc> reopened;
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        EXPECT_EQ(EntriesOf(folder), files);
        EXPECT_EQ(StoredNames(paper, package, Folder("scratch")), StoredSideFileNames(stem));
        reopened = Open(paper);
        EXPECT_EQ(ObjectsOf(*reopened), expected);
        reopened->SetModifiedFlag();
        if (save == 0) {
            ASSERT_TRUE(reopened->OnFileSave());
        }
    }

    const std::string out = Folder("exported");
    const std::string page = out + "/" + stem + ".htm";
    EXPECT_TRUE(reopened->ExportHtml(page));
    EXPECT_TRUE(reopened->ExportText(out + "/" + stem + ".txt"));
    {
        const auto word = RegisterWordServer([](const std::string&) {});
        EXPECT_TRUE(reopened->ExportWord(out + "/" + stem + ".docx"));
    }
    EXPECT_EQ(EntriesOf(out), (std::set<std::string>{stem + ".htm", stem + ".files", stem + ".txt", stem + ".docx"}));
    // The page shows both pictures and the object's picture from its pictures folder.
    const std::set<std::string> pictures{stem + "-01.png", stem + "-02.png", stem + "-01o.png"};
    EXPECT_EQ(EntriesOf(out + "/" + stem + ".files"), pictures);
    const std::u16string html = Utf16File(page);
    for (const std::string& picture : pictures)
        EXPECT_NE(html.find(Utf8ToUtf16("src=\"" + stem + ".files\\" + picture + "\"")), std::u16string::npos)
            << picture;
    // Exported again over that page, the pictures take their second names, which fit as well.
    EXPECT_TRUE(reopened->ExportHtml(page));
    EXPECT_EQ(EntriesOf(out + "/" + stem + ".files"),
              (std::set<std::string>{stem + "-01_2.png", stem + "-02_2.png", stem + "-01o_2.png"}));
    EXPECT_GT(fs::file_size(out + "/" + stem + ".txt"), 0u);
    std::vector<ZIP_ENTRY> entries;
    ASSERT_TRUE(ReadZipArchive(ReadWholeFile(out + "/" + stem + ".docx"), &entries));
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const ZIP_ENTRY& entry) { return entry.name.rfind("word/media/", 0) == 0; }),
              3);
    for (const std::u16string& message : m_shell.Messages())
        ADD_FAILURE() << Utf16ToUtf8(message);
}

INSTANTIATE_TEST_SUITE_P(AsPrintFileAndPackage, PaperNamesTable,
                         ::testing::Combine(::testing::ValuesIn(kPaperNames), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<PAPER_NAME, bool>>& info) {
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "_Package" : "_PrintFile");
                         });

TEST_F(PaperNames, ANameThatCannotBeStoredIsRefusedBeforeAnythingIsWritten)
{
    // 255 bytes: the name itself fits, but not the names of the side files made from it.
    const std::string longest = Repeat("あ", 82) + "abcde";
    struct REFUSAL {
        const char* what;
        std::string name;
        int filter;  // the Save As dialog's filter; 0: the Word export
    } const refusals[] = {
        {"print file of 255 bytes", longest + ".xml", kSaveAsPlainFilter},
        {"package of 255 bytes", longest + ".qns", kSaveAsPackageFilter},
        {"page of 255 bytes", longest + ".htm", kSaveAsHtmlFilter},
        {"text of 255 bytes", longest + ".txt", kSaveAsTextFilter},
        {"Word document of 256 bytes", longest + ".docx", 0},
        // One byte past the longest name whose side files fit ("-01.bin" after 249 bytes).
        {"print file whose side files do not fit", Repeat("あ", 83) + ".xml", kSaveAsPlainFilter},
        // The page's picture of the object, by its second name ("-01o_2.png" after 246 bytes),
        // does not fit.
        {"page whose object picture does not fit", Repeat("あ", 80) + "123456.htm", kSaveAsHtmlFilter},
        {"name that is no UTF-8", "\xff\xfe\x81.xml", kSaveAsPlainFilter},
        {"package with a character Windows names refuse", "a?b.qns", kSaveAsPackageFilter},
    };
    std::unique_ptr<CSorelDoc> doc = Open(CopyOfFixture("テスト"));
    const std::string former = doc->GetPathName();
    const std::string folder = Folder("refused");
    for (const REFUSAL& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const std::string path = folder + "/" + refusal.name;
        const size_t messages = m_shell.Messages().size();
        bool written = false;
        if (refusal.filter == 0) {
            const auto word = RegisterWordServer([](const std::string&) {});
            written = doc->ExportWord(path);
        } else {
            m_shell.ChooseFile(path, refusal.filter);
            written = doc->OnFileSaveAs();
        }
        EXPECT_FALSE(written);
        // Nothing at all: no file, no lock file, no temporary.
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(doc->GetPathName(), former);
        if (refusal.filter != 0) {
            ASSERT_EQ(m_shell.Messages().size(), messages + 1);
            EXPECT_EQ(m_shell.Messages().back(), std::u16string(SorelDocText::kSaveFailed) + u"\n" +
                                                     Utf8ToUtf16(path) + SorelDocText::kNameCannotBeStored);
        }
    }
    // The paper still saves under a name that fits.
    m_shell.ChooseFile(folder + "/" + Repeat("あ", 82) + "a.qns", kSaveAsPackageFilter);
    EXPECT_TRUE(doc->OnFileSaveAs());
}

TEST_F(PaperNames, TheProgramExportsAPaperOfAJapaneseNameFromTheCommandLine)
{
    const std::string out = Folder("出力");
    const EXPORT_PROCESS process = RunExportProcess("-html", CopyOfFixture("テスト"), out + "/テスト.htm");
    ASSERT_TRUE(process.ended) << "the export did not end";
    EXPECT_EQ(process.exitCode, 0) << process.errors.toStdString();
    EXPECT_TRUE(process.errors.isEmpty()) << process.errors.toStdString();
    EXPECT_EQ(EntriesOf(out + "/テスト.files"),
              (std::set<std::string>{"テスト-01.png", "テスト-02.png", "テスト-01o.png"}));
}
