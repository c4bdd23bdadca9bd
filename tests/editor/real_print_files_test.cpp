// The document over the program's own print-file reader, writer and package: a sample paper opens,
// is changed, saved in place or as a package and reopened unchanged; a failed save keeps the
// earlier file, a damaged package changes nothing on disk, and the servers of open objects are
// reached through the objects open in the paper.
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"
#include "tests/support/unprivileged_child.h"

#include "nodes/edit_kind.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/picture_node.h"
#include "platform/embedding.h"
#include "platform/file_identity.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"
#include "printfile/paper_files.h"
#include "tests/support/embedding_server.h"
#include "tests/support/failing_folder.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(RealPrintFiles, ASamplePaperIsSavedInPlaceAndReadBackUnchanged)
{
    QTemporaryDir dir;
    const std::string paper = dir.path().toStdString() + "/sample.qnp";
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/horizontal_one_column.xml", paper);
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;

    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OpenDocumentFile(paper));
    EXPECT_FALSE(doc.IsPackage());
    const int parts = doc.GetRoot()->GetChildCount();
    ASSERT_GT(parts, 0);
    doc.GetRoot()->m_searchInfo = CStringW(u"変更した問題");  // a change the file keeps
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_FALSE(doc.IsModified());

    CSorelDoc again(*files, host);
    ASSERT_TRUE(again.OpenDocumentFile(paper));
    EXPECT_EQ(again.GetRoot()->GetChildCount(), parts);
    EXPECT_TRUE(again.GetRoot()->m_searchInfo.View() == u"変更した問題");

    // Saving into a folder that cannot hold files fails and changes nothing.
    const std::string before = ReadWholeFile(paper);
    fs::remove(paper);
    fs::create_directory(paper);  // the path is now a folder: the writer cannot replace it
    again.SetModifiedFlag();
    const size_t boxesBefore = shell.Messages().size();
    EXPECT_FALSE(again.OnFileSave());
    EXPECT_TRUE(fs::is_directory(paper));
    // One box: the failure to save and the file first, the writer's own words after.
    ASSERT_EQ(shell.Messages().size(), boxesBefore + 1);
    EXPECT_EQ(shell.Messages().back().rfind(u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(paper) + u"\n", 0), 0u);
    EXPECT_FALSE(before.empty());
}

namespace {

// The print file a paper writes under a fixed name, so that two papers can be compared by bytes.
std::string PrintFileBytes(IPrintFileAccess& files, CEditPrint* root, const std::string& folder)
{
    fs::create_directory(folder);
    const std::string path = folder + "/check.qnp";
    EXPECT_TRUE(files.WritePrintFile(root, path));
    return ReadWholeFile(path);
}

// The entries of a folder, but for the lock files that stay beside the papers opened or saved.
std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".~lock-", 0) != 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the print file of inline nodes with its two pictures into folder.
void CopyInlineNodesPaper(const std::string& folder)
{
    for (const char* name : {"horizontal_inline_nodes.xml", "inline-01.png", "inline-02.png"})
        fs::copy_file(std::string(QN_TEST_DATA_DIR "/printfile/") + name, folder + "/" + name);
}

}  // namespace

TEST(RealPrintFiles, APaperWithPicturesIsSavedAsAPackageAndReopenedUnchanged)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    CopyInlineNodesPaper(folder);
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;

    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OpenDocumentFile(folder + "/horizontal_inline_nodes.xml"));
    EXPECT_FALSE(doc.IsPackage());
    const std::string package = folder + "/paper.qns";
    shell.ChooseFile(package);
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_TRUE(doc.IsPackage());
    EXPECT_EQ(ReadWholeFile(package).substr(0, 4), "MSCF");
    EXPECT_TRUE(shell.Messages().empty());

    CSorelDoc again(*files, host);
    ASSERT_TRUE(again.OpenDocumentFile(package));
    EXPECT_TRUE(again.IsPackage());
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.GetRoot()->GetChildCount(), doc.GetRoot()->GetChildCount());
    const std::string saved = PrintFileBytes(*files, doc.GetRoot(), folder + "/saved");
    EXPECT_EQ(PrintFileBytes(*files, again.GetRoot(), folder + "/reopened"), saved);
    EXPECT_EQ(EntriesOf(folder + "/reopened"), EntriesOf(folder + "/saved"));
    EXPECT_GT(EntriesOf(folder + "/saved").size(), 1u);  // the pictures came back out of the package

    // A package cut short: the open fails with the message, and the package and the folder
    // beside it stay as they were.
    const std::string whole = ReadWholeFile(package);
    const std::string cut = folder + "/cut.qns";
    WriteWholeFile(cut, whole.substr(0, whole.size() / 2));
    const std::vector<std::string> before = EntriesOf(folder);
    CSorelDoc damaged(*files, host);
    EXPECT_FALSE(damaged.OpenDocumentFile(cut));
    EXPECT_EQ(shell.Messages().back(),
              u"ファイルの読込に失敗しました。\n" + Utf8ToUtf16(cut) + u"\nパッケージの展開に失敗しました。");
    EXPECT_EQ(ReadWholeFile(cut), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(EntriesOf(folder), before);
    EXPECT_EQ(ReadWholeFile(package), whole);
}

namespace {

std::vector<CEditObject*> ObjectsOf(CEditNode* node)
{
    std::vector<CEditObject*> found;
    if (auto* object = dynamic_cast<CEditObject*>(node))
        found.push_back(object);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto below = ObjectsOf(node->GetEditChild(i));
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::vector<uint8_t> PngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(buffer.data().begin(), buffer.data().end());
}

}  // namespace

TEST(RealPrintFiles, AnEmbeddedObjectComesBackFromAPackageByteForByte)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;
    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OnFileNew());
    CEditNode* part = nullptr;
    for (int i = 0; part == nullptr && doc.GetRoot()->GetEditChild(i) != nullptr; ++i)
        if (doc.GetRoot()->GetEditChild(i)->IsKind(EditKind::kSentence))
            part = doc.GetRoot()->GetEditChild(i);
    ASSERT_NE(part, nullptr);

    // Storage with zero bytes, high bytes and a line end: nothing of it may be read as text.
    Embedding::OBJECT_RECORD record;
    record.className = "Vumat.Document";
    record.state.storage = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 'n', '=', '7', 0x00, 0x80};
    record.state.pictureKind = Embedding::kPngPicture;
    record.state.picture = PngOfSize(5, 3);
    record.state.extent = SIZE{3150, 1720};
    const Embedding::OBJECT_RECORD expected = record;
    auto item = std::make_unique<COleClientItem>();
    item->SetRecord(std::move(record));
    auto object = std::make_unique<CEditObject>();
    object->SetClientItem(std::move(item));
    object->m_width = 3150;
    object->m_height = 1720;
    part->InsertChildAt(0, object.release());
    doc.SetModifiedFlag();

    // Saved as a package, reopened, saved as a package again from the reopened paper (whose
    // side files came out of the first package), and reopened once more.
    std::string package = folder + "/object.qns";
    for (int round = 0; round < 2; ++round) {
        CSorelDoc* source = &doc;
        CSorelDoc again(*files, host);
        if (round == 1) {
            ASSERT_TRUE(again.OpenDocumentFile(package));
            source = &again;
            package = folder + "/object-again.qns";
        }
        shell.ChooseFile(package);
        ASSERT_TRUE(source->OnFileSaveAs());
        ASSERT_TRUE(source->IsPackage());
        EXPECT_EQ(ReadWholeFile(package).substr(0, 4), "MSCF");

        CSorelDoc reopened(*files, host);
        ASSERT_TRUE(reopened.OpenDocumentFile(package));
        const std::vector<CEditObject*> objects = ObjectsOf(reopened.GetRoot());
        ASSERT_EQ(objects.size(), 1u) << "round " << round;
        const COleClientItem* back = objects[0]->GetClientItem();
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->IsForeign());
        EXPECT_EQ(back->GetObjectClassName(), expected.className);
        EXPECT_EQ(back->GetStorage(), expected.state.storage);
        EXPECT_EQ(back->GetPictureKind(), expected.state.pictureKind);
        EXPECT_EQ(back->GetPicture(), expected.state.picture);
        SIZE extent{};
        ASSERT_TRUE(back->GetCachedExtent(&extent));
        EXPECT_EQ(extent.cx, 3150);
        EXPECT_EQ(extent.cy, 1720);
        // The node's place is the element's, in the file's whole millimetres.
        EXPECT_EQ(objects[0]->m_width, 3100);
        EXPECT_EQ(objects[0]->m_height, 1700);
    }
    EXPECT_TRUE(shell.Messages().empty());
}

TEST(RealPrintFiles, ANewPaperComesFromTheTemplateWithTheDefaultTextFont)
{
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;
    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OnFileNew());
    ASSERT_NE(doc.GetRoot(), nullptr);
    EXPECT_TRUE(doc.IsPackage());
    EXPECT_TRUE(shell.Messages().empty());
    int checked = 0;
    for (int i = 0; CEditNode* part = doc.GetRoot()->GetEditChild(i); ++i) {
        if (!part->IsKind(EditKind::kSentence))
            continue;
        for (int j = 0; CEditNode* child = part->GetEditChild(j); ++j, ++checked)
            EXPECT_EQ(child->m_lf->lfHeight, -371);
    }
    EXPECT_GT(checked, 0);
}

TEST(RealPrintFiles, APrintFileThatDoesNotParseGivesOneBoxWithTheFileAndThePosition)
{
    QTemporaryDir dir;
    const std::string paper = dir.path().toStdString() + "/broken.xml";
    WriteWholeFile(paper, "<?xml version=\"1.0\"?>\n<root>\n<unclosed>\n</root>\n");
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;
    CSorelDoc doc(*files, host);
    EXPECT_FALSE(doc.OpenDocumentFile(paper));
    ASSERT_EQ(shell.Messages().size(), 1u);
    const std::u16string text = shell.Messages().front();
    const std::u16string lead = u"ファイルの読込に失敗しました。\n" + Utf8ToUtf16(paper) + u"\n";
    EXPECT_EQ(text.rfind(lead, 0), 0u) << Utf16ToUtf8(text);
    // The parser's words follow on the next line, once.
    EXPECT_NE(text.find(u"Line:", lead.size()), std::u16string::npos) << Utf16ToUtf8(text);
}

namespace {

// The container of a paper's objects: it counts the objects it tells the paper's files, which it
// takes from the document.
class CountingContainer : public COleDocument {
public:
    Embedding::PAPER_FILES PaperFilesForServers() const override
    {
        ++told;
        if (document == nullptr)
            return {};
        const CPaperFiles files = document->PaperFiles();
        return Embedding::PAPER_FILES{files.Files(), files.Saved()};
    }
    const CSorelDoc* document = nullptr;
    mutable int told = 0;
};

class ContainerHost : public CSorelDocHost {
public:
    COleDocument* PaperObjects() override { return &objects; }
    CountingContainer objects;
};

// A plain print file with three objects whose storages are "A", "B" and "C", in that order.
class PlainPaperWithObjects {
public:
    explicit PlainPaperWithObjects(const std::string& path)
        : files(CreatePrintFileAccess()), doc(*files, host), m_path(path)
    {
        host.objects.document = &doc;
        EXPECT_TRUE(doc.OnFileNew());
        CEditNode* part = nullptr;
        for (int i = 0; part == nullptr && doc.GetRoot()->GetEditChild(i) != nullptr; ++i)
            if (doc.GetRoot()->GetEditChild(i)->IsKind(EditKind::kSentence))
                part = doc.GetRoot()->GetEditChild(i);
        for (const char* storage : {"C", "B", "A"}) {
            Embedding::OBJECT_RECORD record;
            record.className = "Vumat.Document";
            record.state.storage.assign(storage, storage + 1);
            record.state.extent = SIZE{1000, 500};
            auto item = std::make_unique<COleClientItem>();
            item->SetRecord(std::move(record));
            auto object = std::make_unique<CEditObject>();
            object->SetClientItem(std::move(item));
            object->m_width = 1000;
            object->m_height = 500;
            part->InsertChildAt(0, object.release());
        }
        shell.ChooseFile(path, kSaveAsPlainFilter);
        EXPECT_TRUE(doc.OnFileSaveAs());
        EXPECT_FALSE(doc.IsPackage());
    }

    // The storages of the objects of the paper at path, in their order; "unreadable" when it
    // does not open.
    std::string StoragesAt(const std::string& path)
    {
        CSorelDocHost reader;
        CSorelDoc reopened(*files, reader);
        if (!reopened.OpenDocumentFile(path))
            return "unreadable";
        std::string storages;
        for (CEditObject* object : ObjectsOf(reopened.GetRoot()))
            storages.append(object->GetClientItem()->GetStorage().begin(), object->GetClientItem()->GetStorage().end());
        return storages;
    }

    std::unique_ptr<IPrintFileAccess> files;
    ContainerHost host;
    ShellAnswers shell;
    CSorelDoc doc;

private:
    std::string m_path;
};

// Hidden files beside a paper: temporary files and journals.
std::vector<std::string> HiddenEntriesOf(const std::string& folder)
{
    std::vector<std::string> hidden;
    for (const std::string& name : EntriesOf(folder))
        if (name[0] == '.')
            hidden.push_back(name);
    return hidden;
}

}  // namespace

// The servers of the paper's open objects, as the document reaches them: through the objects open
// in the paper's container, never through the paper's nodes. With no object open a save and an
// open reach nothing; with one open of three, only its server is told the paper's files after a
// save under a new name, and opening another paper closes it.
TEST(RealPrintFiles, ASaveAndAnOpenReachOnlyTheObjectsOpenInThePaper)
{
    TestServerRegistration server(QN_EMBEDDING_TEST_SERVER, "Vumat.Document");
    server.KeepPapers();
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.xml").toStdString();
    PlainPaperWithObjects paper(path);
    CountingContainer& objects = paper.host.objects;

    paper.doc.SetModifiedFlag();
    ASSERT_TRUE(paper.doc.OnFileSave());
    ASSERT_TRUE(paper.doc.OpenDocumentFile(path));
    EXPECT_EQ(objects.told, 0);
    EXPECT_TRUE(objects.OpenItems().empty());
    EXPECT_TRUE(server.PapersReceived().empty());

    const std::vector<CEditObject*> nodes = ObjectsOf(paper.doc.GetRoot());
    ASSERT_EQ(nodes.size(), 3u);
    COleClientItem* open = nodes[1]->GetClientItem();
    open->SetDocument(&objects);
    ASSERT_TRUE(open->DoVerb(OLEIVERB_PRIMARY));
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 1; }));
    EXPECT_EQ(objects.OpenItems(), std::vector<COleClientItem*>{open});
    ASSERT_TRUE(paper.doc.DoSave(dir.filePath("q.xml").toStdString()));
    const CPaperFiles own = paper.doc.PaperFiles();
    const Embedding::PAPER_FILES saved{own.Files(), own.Saved()};
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().back() == saved; }));
    for (CEditObject* node : nodes)
        EXPECT_EQ(node->GetClientItem()->IsOpen(), node == nodes[1]);

    ASSERT_TRUE(paper.doc.OpenDocumentFile(path));
    EXPECT_TRUE(objects.OpenItems().empty());
    EXPECT_TRUE(paper.shell.Messages().empty());
    EXPECT_EQ(server.linkLostNotices, 0);
}

TEST(RealPrintFiles, ASaveACrashCutsShortOpensAsOneSaveOrTheOtherNeverAMix)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/paper";
    fs::create_directory(folder);
    PlainPaperWithObjects paper(folder + "/paper.xml");
    ASSERT_EQ(paper.StoragesAt(folder + "/paper.xml"), "ABC");
    const std::string former = dir.path().toStdString() + "/former";
    fs::copy(folder, former);

    // The first object goes, and the save is stopped at each of its renames in turn: the folder
    // as it stands before the first rename and after each one is what a crash would leave.
    CEditObject* first = ObjectsOf(paper.doc.GetRoot()).front();
    first->Detach();
    delete first;
    paper.doc.SetModifiedFlag();
    int renames = 0;
    std::vector<std::string> crashes;
    auto keepCrash = [&] {
        const std::string copy = dir.path().toStdString() + "/crash-" + std::to_string(crashes.size());
        fs::copy(folder, copy);
        crashes.push_back(copy);
    };
    FILE_REPLACEMENT_STEPS steps;
    steps.rename = [&](const std::string& from, const std::string& to) {
        if (renames++ == 0)
            keepCrash();
        const int error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        keepCrash();
        return error;
    };
    const FILE_REPLACEMENT_STEPS systemSteps = SetFileReplacementSteps(steps);
    const bool saved = paper.doc.OnFileSave();
    SetFileReplacementSteps(systemSteps);
    ASSERT_TRUE(saved);
    // The print file and the two side files, each put in place of a former one.
    EXPECT_EQ(renames, 6);
    EXPECT_TRUE(HiddenEntriesOf(folder).empty());
    EXPECT_EQ(paper.StoragesAt(folder + "/paper.xml"), "BC");

    for (const std::string& crash : crashes) {
        SCOPED_TRACE(crash);
        const std::string storages = paper.StoragesAt(crash + "/paper.xml");
        EXPECT_TRUE(storages == "ABC" || storages == "BC") << storages;
        EXPECT_TRUE(HiddenEntriesOf(crash).empty()) << "the open clears what the save left";
    }
    EXPECT_TRUE(paper.shell.Messages().empty());

    // A rename that fails at any point leaves the paper as it was, with nothing beside it.
    for (int failing = 0; failing < 6; ++failing) {
        SCOPED_TRACE(failing);
        const std::string copy = dir.path().toStdString() + "/failing-" + std::to_string(failing);
        fs::copy(former, copy);
        ASSERT_EQ(paper.StoragesAt(copy + "/paper.xml"), "ABC");
        CSorelDoc doc(*paper.files, paper.host);
        ASSERT_TRUE(doc.OpenDocumentFile(copy + "/paper.xml"));
        CEditObject* object = ObjectsOf(doc.GetRoot()).front();
        object->Detach();
        delete object;
        doc.SetModifiedFlag();
        int call = 0;
        steps.rename = [&](const std::string& from, const std::string& to) {
            return call++ == failing ? EIO : (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
        };
        SetFileReplacementSteps(steps);
        EXPECT_FALSE(doc.OnFileSave());
        SetFileReplacementSteps(systemSteps);
        EXPECT_EQ(paper.StoragesAt(copy + "/paper.xml"), "ABC");
        EXPECT_TRUE(HiddenEntriesOf(copy).empty());
    }
}

TEST(RealPrintFiles, AReadOnlyPaperIsNeverReplaced)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    for (const int filter : {kSaveAsPlainFilter, kSaveAsPackageFilter}) {
        for (const bool saveAs : {false, true}) {
            SCOPED_TRACE(std::to_string(filter) + (saveAs ? " Save As" : " Save"));
            const std::string path = folder + "/paper-" + std::to_string(filter) + (saveAs ? "a" : "s") + ".qns";
            PlainPaperWithObjects paper(path);
            paper.shell.ChooseFile(path, filter);
            ASSERT_TRUE(paper.doc.OnFileSaveAs());
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            const std::string before = ReadWholeFile(path);
            const std::vector<std::string> entries = EntriesOf(folder);
            paper.doc.SetModifiedFlag();
            paper.shell.requests.clear();
            if (saveAs)
                paper.shell.ChooseFile(path, filter);
            EXPECT_FALSE(saveAs ? paper.doc.OnFileSaveAs() : paper.doc.OnFileSave());
            EXPECT_EQ(ReadWholeFile(path), before);
            EXPECT_EQ(EntriesOf(folder), entries);
            ASSERT_EQ(paper.shell.Messages().size(), 1u);
            EXPECT_EQ(paper.shell.Messages()[0].substr(0, 16), u"ファイルの保存に失敗しました。\n");
            EXPECT_NE(paper.shell.Messages()[0].find(u"読み取り専用"), std::u16string::npos);
            EXPECT_TRUE(paper.doc.IsModified());
        }
    }
}

// A stylesheet that calls itself nests its result as deep as it likes: the paper is refused with
// the read failure, as a print file and as a package, and the package's extraction folder goes.
TEST(RealPrintFiles, APaperNestedDeeperThanADocumentMayIsRefusedAndLeavesNoExtractionFolder)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string temp = folder + "/temp";
    fs::create_directory(temp);
    const char* formerTemp = std::getenv("TMPDIR");
    const std::string former = formerTemp ? formerTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);
    const std::string paper = folder + "/nested.xml";
    fs::copy_file(QN_TEST_DATA_DIR "/printfile/crafted/nested_blocks.xml", paper);
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    ASSERT_TRUE(files->PackFilesToCabinet({paper}, folder + "/", "nested.qns"));
    CSorelDocHost host;

    for (const std::string& path : {paper, folder + "/nested.qns"}) {
        ShellAnswers shell;
        CSorelDoc doc(*files, host);
        EXPECT_FALSE(doc.OpenDocumentFile(path));
        ASSERT_EQ(shell.Messages().size(), 1u) << path;
        const std::u16string text = shell.Messages().front();
        EXPECT_EQ(text.rfind(u"ファイルの読込に失敗しました。\n" + Utf8ToUtf16(path) + u"\n", 0), 0u) << Utf16ToUtf8(text);
        EXPECT_NE(text.find(u"FO Parsing Error"), std::u16string::npos) << Utf16ToUtf8(text);
        EXPECT_TRUE(fs::is_empty(temp)) << path;
    }
    if (formerTemp)
        setenv("TMPDIR", former.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A Save As onto another of the paper's files would destroy it: its side file (however spelt or
// linked to), or the lock file, journal or a temporary of its saves, or, for a print file, the
// paper's side files its own would replace. Each is refused with the exports' reason and nothing
// on disk changes; a Save As onto the paper's own name is a Save.
TEST(RealPrintFiles, ASaveAsOntoAFileOfThePaperIsRefusedAndOntoItsOwnNameSaves)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/d";
    fs::create_directory(folder);
    const std::string paperPath = folder + "/paper.xml";
    PlainPaperWithObjects paper(paperPath);
    CSorelDoc& doc = paper.doc;
    ASSERT_TRUE(doc.OpenDocumentFile(paperPath));
    fs::create_hard_link(folder + "/paper-02.bin", dir.path().toStdString() + "/hard.bin");
    fs::create_symlink(folder + "/paper-03.bin", dir.path().toStdString() + "/soft.bin");
    const std::string outside = dir.path().toStdString();

    const char* const refused[] = {
        "/d/paper-01.bin",
        "/d/../d/./paper-01.bin",
        "/hard.bin",
        "/soft.bin",
        "/d/.~lock-paper.xml",
        "/d/.~journal-paper.xml",
        "/d/.~tmp-paper.xml.0123456789abcdef",
    };
    for (const int filter : {kSaveAsPlainFilter, kSaveAsPackageFilter}) {
        for (const char* name : refused) {
            SCOPED_TRACE(std::string(name) + " filter " + std::to_string(filter));
            const std::string target = outside + name;
            const auto before = FolderState(folder);
            const auto beside = FolderState(outside);
            doc.SetModifiedFlag();
            paper.shell.requests.clear();
            paper.shell.ChooseFile(target, filter);
            EXPECT_FALSE(doc.OnFileSaveAs());
            ASSERT_EQ(paper.shell.Messages().size(), 1u);
            EXPECT_EQ(paper.shell.Messages()[0],
                      u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(target) + u" はこのプリントのファイルです。");
            EXPECT_EQ(FolderState(folder), before);
            EXPECT_EQ(FolderState(outside), beside);
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(doc.GetPathName(), paperPath);
            EXPECT_FALSE(doc.IsPackage());
        }
    }
    EXPECT_EQ(paper.StoragesAt(paperPath), "ABC");

    // The paper's own name, spelt another way, saves the paper.
    paper.shell.requests.clear();
    paper.shell.ChooseFile(folder + "/../d/paper.xml", kSaveAsPlainFilter);
    EXPECT_TRUE(doc.OnFileSaveAs());
    EXPECT_TRUE(paper.shell.Messages().empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(paper.StoragesAt(paperPath), "ABC");

    // A print file under the paper's name with another extension would write its side files over
    // the paper's: refused; a package there keeps its side files inside and is saved.
    const auto before = FolderState(folder);
    doc.SetModifiedFlag();
    paper.shell.requests.clear();
    paper.shell.ChooseFile(folder + "/paper.qnp", kSaveAsPlainFilter);
    EXPECT_FALSE(doc.OnFileSaveAs());
    ASSERT_EQ(paper.shell.Messages().size(), 1u);
    // The paper's side file, named as the paper now spells its folder.
    const std::u16string told = paper.shell.Messages()[0];
    EXPECT_EQ(told.rfind(u"ファイルの保存に失敗しました。\n", 0), 0u) << Utf16ToUtf8(told);
    EXPECT_TRUE(told.ends_with(u"/paper-01.bin はこのプリントのファイルです。")) << Utf16ToUtf8(told);
    EXPECT_EQ(FolderState(folder), before);
    paper.shell.ChooseFile(folder + "/paper.qnp", kSaveAsPackageFilter);
    EXPECT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(paper.StoragesAt(paperPath), "ABC");
    EXPECT_EQ(paper.StoragesAt(folder + "/paper.qnp"), "ABC");
}

// An object whose side file is missing stays in the paper: a Save in place, a Save As as a
// package and a Save As elsewhere keep its name, and it reads again once its file is back.
TEST(RealPrintFiles, AnObjectWhoseSideFileIsMissingSurvivesEverySave)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string paperPath = folder + "/paper.xml";
    PlainPaperWithObjects paper(paperPath);
    const std::string kept = folder + "/kept-02.bin";
    fs::rename(folder + "/paper-02.bin", kept);  // moved away for a moment

    CSorelDoc& doc = paper.doc;
    ASSERT_TRUE(doc.OpenDocumentFile(paperPath));
    ASSERT_EQ(paper.shell.Messages().size(), 1u);
    EXPECT_NE(paper.shell.Messages()[0].find(u"paper-02.bin"), std::u16string::npos);
    std::vector<CEditObject*> objects = ObjectsOf(doc.GetRoot());
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(objects[1]->IsPlaceholder());
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnFileSave());

    const std::string package = folder + "/elsewhere/paper.qns";
    fs::create_directory(folder + "/elsewhere");
    paper.shell.ChooseFile(package, kSaveAsPackageFilter);
    ASSERT_TRUE(doc.OnFileSaveAs());
    CSorelDoc reopened(*paper.files, paper.host);
    ASSERT_TRUE(reopened.OpenDocumentFile(package));
    objects = ObjectsOf(reopened.GetRoot());
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(objects[1]->IsPlaceholder());
    EXPECT_EQ(objects[1]->GetReference(), "paper-02.bin");
    EXPECT_EQ(objects[2]->GetClientItem()->GetStorage(), std::vector<uint8_t>{'C'});

    // Its file back beside the print file, the object reads again, in its place.
    fs::rename(kept, folder + "/paper-02.bin");
    EXPECT_EQ(paper.StoragesAt(paperPath), "ABC");
}

namespace {

// The one box of a save of path that could not begin, with its cause.
std::u16string SaveRefused(const std::string& path, const std::u16string& cause)
{
    return u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(path) + u"\n" + cause;
}

}  // namespace

// A save that another program holds off past the wait, or that finds the paper's lock file or
// journal name taken by what is not the paper's, says why instead of naming the side files,
// changes nothing and leaves the paper modified; a Save As to another name in the same folder
// saves all the same.
TEST(RealPrintFiles, ASaveThatCannotBeginSaysWhyAndAnotherNameStillSaves)
{
    using Hold = std::function<std::shared_ptr<void>(const std::string& paper, const std::string& file)>;
    const auto fifo = [](const std::string&, const std::string& file) {
        fs::remove(file);
        EXPECT_EQ(::mkfifo(file.c_str(), 0666), 0);
        return std::shared_ptr<void>();
    };
    const std::u16string remedy =
        std::u16string(u"\n") + PrintFileText::kRemoveThatFile + u"\n" + PrintFileText::kSaveUnderAnotherName;
    const struct {
        const char* name;
        const char* file;  // the file the cause names, after it
        Hold hold;
        std::u16string cause;
    } cases[] = {
        {"another program saves the paper", "",
         [](const std::string& paper, const std::string&) { return std::make_shared<FileReplacementGroup>(paper); },
         PrintFileText::kFileInUse},
        {"another program reads the paper", "",
         [](const std::string& paper, const std::string&) { return std::make_shared<PaperReading>(paper); },
         PrintFileText::kFileInUse},
        {"the lock file is a FIFO", ".~lock-paper.xml", fifo, PrintFileText::kNotUsableAsLock + remedy},
        {"the journal's name is a FIFO", ".~journal-paper.xml", fifo, PrintFileText::kNotThePapers + remedy},
        {"the journal's name is a folder", ".~journal-paper.xml",
         [](const std::string&, const std::string& file) {
             fs::create_directory(file);
             return std::shared_ptr<void>();
         },
         PrintFileText::kNotThePapers + remedy},
    };
    QTemporaryDir dir;
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps({nullptr, std::chrono::milliseconds(200)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.path().toStdString() + "/" + std::to_string(&c - cases);
        fs::create_directory(folder);
        const std::string path = folder + "/paper.xml";
        PlainPaperWithObjects paper(path);
        const std::string file = folder + "/" + c.file;
        const std::shared_ptr<void> held = c.hold(path, file);
        const std::string before = ReadWholeFile(path);
        paper.doc.SetModifiedFlag();
        paper.shell.requests.clear();
        EXPECT_FALSE(paper.doc.OnFileSave());
        ASSERT_EQ(paper.shell.Messages().size(), 1u);
        EXPECT_EQ(paper.shell.Messages()[0], SaveRefused(path, (*c.file ? Utf8ToUtf16(file) : u"") + c.cause))
            << Utf16ToUtf8(paper.shell.Messages()[0]);
        EXPECT_EQ(ReadWholeFile(path), before);
        EXPECT_TRUE(paper.doc.IsModified());

        paper.shell.ChooseFile(folder + "/copy.xml", kSaveAsPlainFilter);
        EXPECT_TRUE(paper.doc.OnFileSaveAs());
        EXPECT_EQ(paper.StoragesAt(folder + "/copy.xml"), "ABC");
    }
    SetFileReplacementSteps(former);
}

// A save that fails part way for a full disk or a name too long says that cause in its box, as
// a print file and as a package (whose print file is written in a private folder first and
// packed beside its name), and leaves no file of its own beside the paper.
TEST(RealPrintFiles, ASaveThatFailsPartWaySaysItsCause)
{
    const struct {
        const char* name;
        int error;
        const char16_t* cause;
    } cases[] = {
        {"a full disk", ENOSPC, PrintFileText::kNoSpaceLeft},
        {"a name too long", ENAMETOOLONG, PrintFileText::kNameTooLong},
    };
    for (const auto& c : cases) {
        for (const int filter : {kSaveAsPlainFilter, kSaveAsPackageFilter}) {
            SCOPED_TRACE(std::string(c.name) + (filter == kSaveAsPackageFilter ? " as a package" : " as a print file"));
            QTemporaryDir dir;
            const std::string folder = dir.path().toStdString();
            PlainPaperWithObjects paper(folder + "/paper.xml");
            const std::string target = folder + (filter == kSaveAsPackageFilter ? "/copy.qns" : "/copy.xml");
            FILE_REPLACEMENT_STEPS steps;
            steps.create = [&](const std::string& path) { return path.rfind(folder + "/", 0) == 0 ? c.error : 0; };
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
            const size_t boxesBefore = paper.shell.Messages().size();
            std::vector<std::string> before;
            for (const auto& entry : fs::directory_iterator(folder))
                before.push_back(entry.path().filename().string());
            paper.shell.ChooseFile(target, filter);
            EXPECT_FALSE(paper.doc.OnFileSaveAs());
            SetFileReplacementSteps(former);
            ASSERT_EQ(paper.shell.Messages().size(), boxesBefore + 1);
            EXPECT_EQ(paper.shell.Messages().back(), SaveRefused(target, c.cause))
                << Utf16ToUtf8(paper.shell.Messages().back());
            std::vector<std::string> after;
            for (const auto& entry : fs::directory_iterator(folder))
                after.push_back(entry.path().filename().string());
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
        }
    }
}

// A Save As that fails leaves the folder it saves into as it was, at whatever step of its save it
// fails (a full disk at a file made or a write, a folder made read-only at a rename): a dangling
// link at the name chosen, as a print file or a package, stays as it was, and no lock file,
// journal, temporary or side file is left beside it; nor beside a folder at that name, which no
// save can replace.
TEST(RealPrintFiles, AFailedSaveAsLeavesTheFolderAsItWas)
{
    const struct {
        const char* name;
        const char* chosen;
        int filter;
        std::function<void(const std::string& chosen)> make;
    } cases[] = {
        {"a dangling link, as a print file", "new.xml", kSaveAsPlainFilter,
         [](const std::string& chosen) { fs::create_symlink("missing.xml", chosen); }},
        {"a dangling link, as a package", "new.qns", kSaveAsPackageFilter,
         [](const std::string& chosen) { fs::create_symlink("missing.qns", chosen); }},
        {"a folder, as a print file", "new.xml", kSaveAsPlainFilter,
         [](const std::string& chosen) { fs::create_directory(chosen); }},
        {"a folder, as a package", "new.qns", kSaveAsPackageFilter,
         [](const std::string& chosen) { fs::create_directory(chosen); }},
    };
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string out = root + "/out";
    fs::create_directory(root + "/paper");
    PlainPaperWithObjects paper(root + "/paper/p.xml");
    const std::vector<std::string> paperBefore = FolderState(root + "/paper");
    const std::string pathBefore = paper.doc.GetPathName();
    for (const auto& c : cases) {
        const std::string chosen = out + "/" + c.chosen;
        const auto prepare = [&] {
            fs::remove_all(out);
            fs::create_directory(out);
            c.make(chosen);
            return FolderState(out);
        };
        // The files made, the writes and the renames of a Save As that meets no failure.
        int creates = 0;
        int writes = 0;
        int renames = 0;
        {
            SCOPED_TRACE(c.name);
            const std::vector<std::string> before = prepare();
            PlainPaperWithObjects counted(root + "/counted.xml");
            FILE_REPLACEMENT_STEPS steps;
            steps.create = [&](const std::string&) { return ++creates, 0; };
            steps.write = [&](const std::string&) { return ++writes, 0; };
            steps.rename = [&](const std::string& from, const std::string& to) {
                ++renames;
                return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
            };
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
            counted.shell.ChooseFile(chosen, c.filter);
            const bool saved = counted.doc.OnFileSaveAs();
            SetFileReplacementSteps(former);
            if (!saved) {
                EXPECT_EQ(FolderState(out), before);  // nothing can take a folder's name
            }
            ASSERT_GE(creates, 5);
            ASSERT_GE(writes, 5);
        }
        struct STEP_CASE {
            const char* step;
            int at;
            int error;
        };
        std::vector<STEP_CASE> steps;
        for (int at = 1; at <= creates; ++at)
            steps.push_back({"create", at, ENOSPC});
        for (int at = 1; at <= writes; ++at)
            steps.push_back({"write", at, ENOSPC});
        for (int at = 1; at <= renames; ++at)
            steps.push_back({"rename", at, EACCES});
        for (const STEP_CASE& step : steps) {
            SCOPED_TRACE(std::string(c.name) + ": " + step.step + " " + std::to_string(step.at) + " fails");
            const std::vector<std::string> before = prepare();
            int calls = 0;
            const auto failAt = [&](const std::string&) { return ++calls == step.at ? step.error : 0; };
            FILE_REPLACEMENT_STEPS failing;
            if (std::string(step.step) == "create")
                failing.create = failAt;
            else if (std::string(step.step) == "write")
                failing.write = failAt;
            else
                failing.rename = [&](const std::string& from, const std::string& to) {
                    return ++calls == step.at ? step.error : ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
                };
            const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(failing);
            paper.shell.requests.clear();
            paper.shell.ChooseFile(chosen, c.filter);
            EXPECT_FALSE(paper.doc.OnFileSaveAs());
            SetFileReplacementSteps(former);
            EXPECT_EQ(FolderState(out), before);
            EXPECT_EQ(FolderState(root + "/paper"), paperBefore);
            EXPECT_EQ(paper.doc.GetPathName(), pathBefore);
        }
    }
}

// A save into a folder the user may not write says so, whether the paper's lock file is there
// (made by a user who may) or not, instead of naming the side files it could not write.
TEST(RealPrintFiles, ASaveIntoAFolderTheUserCannotWriteSaysSo)
{
    for (const bool lockFileThere : {true, false}) {
        SCOPED_TRACE(lockFileThere ? "with its lock file" : "without a lock file");
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string path = folder + "/paper.xml";
        { PlainPaperWithObjects paper(path); }
        if (!lockFileThere)
            fs::remove(folder + "/.~lock-paper.xml");
        for (const auto& entry : fs::directory_iterator(folder))
            ASSERT_EQ(::chmod(entry.path().c_str(), 0666), 0);  // a paper the user may write
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const std::string before = ReadWholeFile(path);
        UnprivilegedChild child([&] {
            std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
            CSorelDocHost host;
            ShellAnswers shell;
            CSorelDoc doc(*files, host);
            ASSERT_TRUE(doc.OpenDocumentFile(path));
            doc.SetModifiedFlag();
            EXPECT_FALSE(doc.OnFileSave());
            ASSERT_EQ(shell.Messages().size(), 1u);
            EXPECT_EQ(shell.Messages()[0], SaveRefused(path, PrintFileText::kFolderNotWritable))
                << Utf16ToUtf8(shell.Messages()[0]);
        });
        EXPECT_TRUE(child.Passed());
        EXPECT_EQ(ReadWholeFile(path), before);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }
}

// A save that meets a journal of the paper it may not read (a colleague's save whose journal is
// private to it) waits as for a held save, then says the paper is in use and names the journal,
// whose owner can be asked; it never calls it foreign nor advises removing it, and changes nothing.
// So does the print file's writer itself, which a journal made after the document's check meets.
TEST(RealPrintFiles, ASaveBesideAJournalItCannotReadSaysItIsInUseNamingIt)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/paper.xml";
    PlainPaperWithObjects paper(path);
    for (const auto& entry : fs::directory_iterator(folder))
        ASSERT_EQ(::chmod(entry.path().c_str(), 0666), 0);  // a paper the colleague may write
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string journal = folder + "/.~journal-paper.xml";
    WriteWholeFile(journal, "QNJOURNAL1\n");
    const std::vector<std::string> before = FolderState(folder);
    ASSERT_EQ(::chmod(journal.c_str(), 0000), 0);
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps({nullptr, std::chrono::milliseconds(200)});
    const std::u16string cause =
        PrintFileText::kFileInUse + (u"\n" + Utf8ToUtf16(journal)) + PrintFileText::kUnreadableJournal;
    UnprivilegedChild colleague([&] {
        paper.doc.SetModifiedFlag();
        paper.shell.requests.clear();
        EXPECT_FALSE(paper.doc.OnFileSave());
        ASSERT_EQ(paper.shell.Messages().size(), 1u);
        EXPECT_EQ(paper.shell.Messages()[0], SaveRefused(path, cause)) << Utf16ToUtf8(paper.shell.Messages()[0]);
        EXPECT_TRUE(paper.doc.IsModified());

        std::vector<std::u16string> said;
        const PrintFileMessageSink sink =
            SetPrintFileMessageSink([&said](const CStringW& text) { said.emplace_back(text.View()); });
        EXPECT_FALSE(paper.files->WritePrintFile(paper.doc.GetRoot(), path));
        SetPrintFileMessageSink(sink);
        EXPECT_EQ(said, std::vector<std::u16string>{cause});
    });
    EXPECT_TRUE(colleague.Passed());
    SetFileReplacementSteps(former);
    ASSERT_EQ(::chmod(journal.c_str(), 0666), 0);
    EXPECT_EQ(FolderState(folder), before);
}

namespace {

// The storages of the objects of the document's paper, in order, "?" for a placeholder.
std::string StoragesOf(const CSorelDoc& doc)
{
    std::string storages;
    for (CEditObject* object : ObjectsOf(doc.GetRoot())) {
        if (object->GetClientItem() == nullptr)
            storages += '?';
        else
            storages.append(object->GetClientItem()->GetStorage().begin(), object->GetClientItem()->GetStorage().end());
    }
    return storages;
}

}  // namespace

// A paper opened through a symbolic link to its file (a print file with its side files, or a
// package) is the file the link names: every object reads from that file's folder, Save replaces
// that file and leaves the link, nothing is written beside the link, and a direct open of a print
// file holds off a save made through the link, as they share one lock.
TEST(RealPrintFiles, APaperOpenedThroughALinkIsTheFileTheLinkNames)
{
    QTemporaryDir dir;
    const std::string real = dir.path().toStdString() + "/real";
    const std::string desk = dir.path().toStdString() + "/desk";
    fs::create_directory(real);
    fs::create_directory(desk);
    PlainPaperWithObjects paper(real + "/p.xml");
    paper.shell.ChooseFile(real + "/q.qns", kSaveAsPackageFilter);
    ASSERT_TRUE(paper.doc.OnFileSaveAs());
    fs::create_symlink("../real/p.xml", desk + "/p.xml");
    fs::create_symlink("../real/q.qns", desk + "/q.qns");

    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps({nullptr, std::chrono::milliseconds(200)});
    for (const char* name : {"p.xml", "q.qns"}) {
        SCOPED_TRACE(name);
        const std::string link = desk + "/" + name;
        const std::string target = real + "/" + name;
        paper.shell.requests.clear();
        CSorelDoc doc(*paper.files, paper.host);
        ASSERT_TRUE(doc.OpenDocumentFile(link));
        EXPECT_TRUE(paper.shell.Messages().empty());
        EXPECT_EQ(StoragesOf(doc), "ABC");
        EXPECT_TRUE(IsSameFile(doc.GetPathName(), target));
        EXPECT_FALSE(fs::is_symlink(doc.GetPathName()));

        CEditObject* first = ObjectsOf(doc.GetRoot()).front();
        first->Detach();
        delete first;
        doc.SetModifiedFlag();
        if (!doc.IsPackage()) {
            // Another program reading the print file by its own name holds off the save of its
            // group of files (a package is one file, replaced whole).
            const PaperReading reading(target);
            EXPECT_FALSE(doc.OnFileSave());
            ASSERT_EQ(paper.shell.Messages().size(), 1u);
            EXPECT_NE(paper.shell.Messages()[0].find(PrintFileText::kFileInUse), std::u16string::npos)
                << Utf16ToUtf8(paper.shell.Messages()[0]);
        }
        ASSERT_TRUE(doc.OnFileSave());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(paper.StoragesAt(target), "BC");
        EXPECT_EQ(paper.StoragesAt(link), "BC");

        // Save As onto the link's name is a Save of the paper, too.
        CEditObject* second = ObjectsOf(doc.GetRoot()).front();
        second->Detach();
        delete second;
        doc.SetModifiedFlag();
        paper.shell.ChooseFile(link, doc.IsPackage() ? kSaveAsPackageFilter : kSaveAsPlainFilter);
        ASSERT_TRUE(doc.OnFileSaveAs());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(paper.StoragesAt(target), "C");
    }
    SetFileReplacementSteps(former);
    // No lock file, journal or copy beside the links.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(desk))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"p.xml", "q.qns"}));
}

// Save As onto a link to another paper saves that paper: the file the link names, relative or at
// the end of a chain of links, is replaced beside its own side files and under its own lock (a
// reader of that print file holds the save off), every link stays, nothing is written beside
// them, and the window goes on with that file.
TEST(RealPrintFiles, ASaveAsOntoALinkToAnotherPaperSavesThatPaperAndKeepsTheLinks)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // in desk/: the link, what it names
        const char* link;                                        // the name chosen, in desk/
        const char* paper;                                       // the file it names, in real/
        int filter;
    } cases[] = {
        {"a relative link", {{"other.xml", "../real/other.xml"}}, "other.xml", "other.xml", kSaveAsPlainFilter},
        {"a chain of links",
         {{"other.xml", "../real/other.xml"}, {"chain.xml", "other.xml"}},
         "chain.xml",
         "other.xml",
         kSaveAsPlainFilter},
        {"a link to a package", {{"q.qns", "../real/q.qns"}}, "q.qns", "q.qns", kSaveAsPackageFilter},
    };
    const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps({nullptr, std::chrono::milliseconds(200)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string real = dir.path().toStdString() + "/real";
        const std::string desk = dir.path().toStdString() + "/desk";
        const std::string mine = dir.path().toStdString() + "/mine";
        for (const std::string& folder : {real, desk, mine})
            fs::create_directory(folder);
        {
            PlainPaperWithObjects other(real + "/other.xml");
            other.shell.ChooseFile(real + "/q.qns", kSaveAsPackageFilter);
            ASSERT_TRUE(other.doc.OnFileSaveAs());
        }
        std::vector<std::string> links;
        for (const auto& [link, named] : c.links) {
            fs::create_symlink(named, desk + "/" + link);
            links.push_back(link);
        }
        std::sort(links.begin(), links.end());
        const std::string chosen = desk + "/" + c.link;
        const std::string target = real + "/" + c.paper;

        PlainPaperWithObjects paper(mine + "/p.xml");
        CEditObject* first = ObjectsOf(paper.doc.GetRoot()).front();
        first->Detach();
        delete first;
        paper.doc.SetModifiedFlag();
        if (c.filter == kSaveAsPlainFilter) {
            // Another program reading that paper holds the save off: the two share its lock.
            const PaperReading reading(target);
            paper.shell.requests.clear();
            paper.shell.ChooseFile(chosen, c.filter);
            EXPECT_FALSE(paper.doc.OnFileSaveAs());
            ASSERT_EQ(paper.shell.Messages().size(), 1u);
            EXPECT_NE(paper.shell.Messages()[0].find(PrintFileText::kFileInUse), std::u16string::npos)
                << Utf16ToUtf8(paper.shell.Messages()[0]);
            EXPECT_EQ(paper.StoragesAt(target), "ABC");
        }
        paper.shell.requests.clear();
        paper.shell.ChooseFile(chosen, c.filter);
        // The second try under the same name saves: the failed one left the paper naming its own
        // files, never the file it could not write.
        ASSERT_TRUE(paper.doc.OnFileSaveAs());
        EXPECT_TRUE(paper.shell.Messages().empty());
        EXPECT_EQ(paper.doc.GetPathName(), fs::canonical(target).string());
        EXPECT_FALSE(paper.doc.IsModified());
        // The links alone, with no lock file, journal or copy beside them.
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(desk)) {
            EXPECT_TRUE(entry.is_symlink()) << entry.path();
            beside.push_back(entry.path().filename().string());
        }
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, links);
        EXPECT_EQ(paper.StoragesAt(target), "BC");
        EXPECT_EQ(paper.StoragesAt(chosen), "BC");
        EXPECT_EQ(paper.StoragesAt(mine + "/p.xml"), "ABC");
    }
    SetFileReplacementSteps(former);
}

namespace {

// The members of a package by name, with their bytes.
std::map<std::string, std::string> MembersOf(IPrintFileAccess& files, const std::string& package)
{
    QTemporaryDir out;
    std::string first;
    std::error_code writeError;
    EXPECT_TRUE(files.ExtractCabinet(package, out.path().toStdString() + "/", &first, writeError)) << package;
    std::map<std::string, std::string> members;
    for (const auto& entry : fs::directory_iterator(out.path().toStdString()))
        members[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return members;
}

// The names of the members or files whose bytes are these.
std::vector<std::string> NamesHolding(const std::map<std::string, std::string>& files, const std::string& bytes)
{
    std::vector<std::string> names;
    for (const auto& [name, held] : files)
        if (held == bytes)
            names.push_back(name);
    return names;
}

std::vector<CEditGraphic*> PicturesOf(CEditNode* node)
{
    std::vector<CEditGraphic*> found;
    if (auto* picture = dynamic_cast<CEditGraphic*>(node))
        found.push_back(picture);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        auto below = PicturesOf(node->GetEditChild(i));
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

}  // namespace

// A package member that is there but cannot be read (an object's file cut short, a picture cut
// to a few bytes) is kept byte for byte: a Save packs it again under its name, a Save As to
// another package or to a print file writes it under a name of the new paper. The open's
// messages name the member inside the package, never the folder it was extracted into.
TEST(RealPrintFiles, APackageMemberThatCannotBeReadIsKeptByEverySave)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    CopyInlineNodesPaper(folder);
    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDocHost host;
    ShellAnswers shell;
    const std::string package = folder + "/t.qns";
    {
        CSorelDoc doc(*files, host);
        ASSERT_TRUE(doc.OpenDocumentFile(folder + "/horizontal_inline_nodes.xml"));
        ASSERT_FALSE(PicturesOf(doc.GetRoot()).empty());
        Embedding::OBJECT_RECORD record;
        record.className = "Vumat.Document";
        record.state.storage.assign(5000, 'x');
        record.state.extent = SIZE{1000, 500};
        auto item = std::make_unique<COleClientItem>();
        item->SetRecord(std::move(record));
        auto object = std::make_unique<CEditObject>();
        object->SetClientItem(std::move(item));
        object->m_width = 1000;
        object->m_height = 500;
        CEditNode* part = nullptr;
        for (int i = 0; part == nullptr && doc.GetRoot()->GetEditChild(i) != nullptr; ++i)
            if (doc.GetRoot()->GetEditChild(i)->IsKind(EditKind::kSentence))
                part = doc.GetRoot()->GetEditChild(i);
        ASSERT_NE(part, nullptr);
        part->InsertChildAt(0, object.release());
        shell.ChooseFile(package, kSaveAsPackageFilter);
        ASSERT_TRUE(doc.OnFileSaveAs());
    }
    // The object's member cut to 3,000 bytes and the first picture's to 40, packed again.
    std::map<std::string, std::string> members = MembersOf(*files, package);
    ASSERT_TRUE(members.count("t.qnp") && members.count("t-01.bin") && members.count("t-01.png"));
    ASSERT_GT(members["t-01.bin"].size(), 3000u);
    const std::string object = members["t-01.bin"].substr(0, 3000);
    const std::string picture = members["t-01.png"].substr(0, 40);
    {
        QTemporaryDir packing;
        std::vector<std::string> list;
        for (auto& [name, bytes] : members) {
            if (name == "t-01.bin")
                bytes = object;
            if (name == "t-01.png")
                bytes = picture;
            const std::string path = packing.path().toStdString() + "/" + name;
            WriteWholeFile(path, bytes);
            if (name == "t.qnp")
                list.insert(list.begin(), path);
            else
                list.push_back(path);
        }
        ASSERT_TRUE(files->PackFilesToCabinet(list, folder + "/", "t.qns"));
    }

    shell.requests.clear();
    CSorelDoc doc(*files, host);
    ASSERT_TRUE(doc.OpenDocumentFile(package));
    ASSERT_EQ(shell.Messages().size(), 1u);
    const std::u16string told = shell.Messages()[0];
    EXPECT_NE(told.find(Utf8ToUtf16(package) + u" の t-01.bin "), std::u16string::npos) << Utf16ToUtf8(told);
    EXPECT_NE(told.find(Utf8ToUtf16(package) + u" の t-01.png"), std::u16string::npos) << Utf16ToUtf8(told);
    EXPECT_EQ(told.find(u"tarsel-"), std::u16string::npos) << Utf16ToUtf8(told);
    ASSERT_TRUE(ObjectsOf(doc.GetRoot()).front()->IsPlaceholder());
    ASSERT_TRUE(PicturesOf(doc.GetRoot()).front()->IsPlaceholder());

    // Saved in place, twice: the members stay under their names.
    for (int round = 0; round < 2; ++round) {
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnFileSave());
        members = MembersOf(*files, package);
        EXPECT_EQ(NamesHolding(members, object), std::vector<std::string>{"t-01.bin"});
        EXPECT_EQ(NamesHolding(members, picture), std::vector<std::string>{"t-01.png"});
    }

    // Saved as another package and as a print file: the bytes go with the paper.
    const std::string other = folder + "/other/u.qns";
    fs::create_directory(folder + "/other");
    shell.ChooseFile(other, kSaveAsPackageFilter);
    ASSERT_TRUE(doc.OnFileSaveAs());
    members = MembersOf(*files, other);
    EXPECT_EQ(NamesHolding(members, object).size(), 1u);
    EXPECT_EQ(NamesHolding(members, picture).size(), 1u);

    const std::string plain = folder + "/plain/v.xml";
    fs::create_directory(folder + "/plain");
    shell.ChooseFile(plain, kSaveAsPlainFilter);
    ASSERT_TRUE(doc.OnFileSaveAs());
    std::map<std::string, std::string> beside;
    for (const auto& entry : fs::directory_iterator(folder + "/plain"))
        beside[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    const std::vector<std::string> objectFiles = NamesHolding(beside, object);
    const std::vector<std::string> pictureFiles = NamesHolding(beside, picture);
    ASSERT_EQ(objectFiles.size(), 1u);
    ASSERT_EQ(pictureFiles.size(), 1u);
    EXPECT_TRUE(IsSideFileNameOf(objectFiles[0], "v.xml")) << objectFiles[0];
    EXPECT_TRUE(IsSideFileNameOf(pictureFiles[0], "v.xml")) << pictureFiles[0];

    // The print file names them: opened, it finds them and keeps them as placeholders again.
    shell.requests.clear();
    CSorelDoc reopened(*files, host);
    ASSERT_TRUE(reopened.OpenDocumentFile(plain));
    EXPECT_EQ(shell.Messages().size(), 1u);
    EXPECT_EQ(ObjectsOf(reopened.GetRoot()).front()->GetReference(), objectFiles[0]);
    EXPECT_EQ(PicturesOf(reopened.GetRoot()).front()->GetReference(), pictureFiles[0]);
}

// A package save or open that its temporary folder fails (full, or one the user may not write, so
// that the folder of its own cannot be made there) names that folder and the cause, never the
// package's own folder nor a damaged package, and changes nothing.
TEST(RealPrintFiles, APackageSaveOrOpenThatItsTemporaryFolderFailsNamesThatFolderAndItsCause)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string temp = folder + "/temp";
    fs::create_directory(temp);
    const char* formerTemp = std::getenv("TMPDIR");
    const std::string formerValue = formerTemp ? formerTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);
    PlainPaperWithObjects paper(folder + "/paper.xml");
    const std::string package = folder + "/paper.qns";
    paper.shell.ChooseFile(package, kSaveAsPackageFilter);
    ASSERT_TRUE(paper.doc.OnFileSaveAs());
    const std::string packageBytes = ReadWholeFile(package);

    const struct {
        const char* name;
        bool full;  // else the folder takes no new file
        const char16_t* cause;
    } cases[] = {
        {"a full temporary folder", true, PrintFileText::kNoSpaceLeft},
        {"a temporary folder the user may not write", false, PrintFileText::kTemporaryFolderNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string failure =
            u"一時フォルダー " + Utf8ToUtf16(temp) + u" にファイルを書き込めません。\n" + c.cause;
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(StepsFailingUnder(temp, c.full));

        paper.shell.requests.clear();
        paper.doc.SetModifiedFlag();
        EXPECT_FALSE(paper.doc.OnFileSave());
        ShellAnswers shell;
        CSorelDoc reader(*paper.files, paper.host);
        EXPECT_FALSE(reader.OpenDocumentFile(package));
        SetFileReplacementSteps(former);

        EXPECT_EQ(paper.shell.Messages(), std::vector<std::u16string>{SaveRefused(package, failure)});
        EXPECT_EQ(shell.Messages(), std::vector<std::u16string>{u"ファイルの読込に失敗しました。\n" +
                                                                Utf8ToUtf16(package) + u"\n" + failure});
        EXPECT_EQ(ReadWholeFile(package), packageBytes);
        EXPECT_TRUE(fs::is_empty(temp));
    }
    if (formerTemp)
        setenv("TMPDIR", formerValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
