// The container's side of the link, against the test object server in its own process.
#include "platform/archive.h"
#include "platform/embedding.h"
#include "platform/memory_file.h"
#include "tests/support/embedding_server.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// An item that keeps the notifications it receives.
class RecordingItem : public COleClientItem {
public:
    void OnChange(int notification, DWORD) override { notifications.push_back(notification); }
    std::vector<int> notifications;
};

class EmbeddingLinkTest : public ::testing::Test {
protected:
    TestServerRegistration server{QN_EMBEDDING_TEST_SERVER};
};

// A paper that holds items and tells their servers the files it is given.
class PaperOfFiles : public COleDocument {
public:
    Embedding::PAPER_FILES PaperFilesForServers() const override { return files; }
    Embedding::PAPER_FILES files;
};

SIZE ExtentOf(const COleClientItem& item)
{
    SIZE extent{-1, -1};
    item.GetCachedExtent(&extent);
    return extent;
}

}  // namespace

TEST_F(EmbeddingLinkTest, ANewObjectTakesTheServersFirstStateAndItsSaveOnClose)
{
    server.NewExtent("2500x1500");
    RecordingItem item;
    ASSERT_TRUE(item.CreateNewItem("Test.Object"));
    EXPECT_TRUE(item.IsOpen());
    EXPECT_EQ(item.GetItemState(), COleClientItem::openState);
    EXPECT_EQ(ExtentOf(item).cx, 2500);
    EXPECT_EQ(ExtentOf(item).cy, 1500);
    EXPECT_EQ(item.GetPictureKind(), Embedding::kPngPicture);
    EXPECT_FALSE(item.RenderPng().empty());
    EXPECT_TRUE(item.notifications.empty()) << "the first state is the creation's, not a change";

    item.Close(OLECLOSE_SAVEIFDIRTY);
    EXPECT_FALSE(item.IsOpen());
    EXPECT_EQ(item.GetItemState(), COleClientItem::loadedState);
    EXPECT_EQ(item.notifications, (std::vector<int>{OLE_SAVED, OLE_CLOSED}));
    EXPECT_EQ(std::string(item.GetStorage().begin(), item.GetStorage().end()), "n=1;cx=2500;cy=1500");
    EXPECT_EQ(server.linkLostNotices, 0);
}

TEST_F(EmbeddingLinkTest, ReopeningLoadsTheStorageAndFollowsTheServersChanges)
{
    server.Script("change 4000 2500\n");
    RecordingItem item;
    ASSERT_TRUE(item.CreateNewItem("Test.Object"));
    item.Close(OLECLOSE_NOSAVE);
    item.notifications.clear();

    // The object goes through its stream, as a saved paper keeps it, and is opened from there.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        item.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    RecordingItem reopened;
    {
        CArchive ar(&file, CArchive::load);
        reopened.Serialize(ar);
    }
    ASSERT_TRUE(reopened.DoVerb(OLEIVERB_PRIMARY));
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return ExtentOf(reopened).cx == 4000; }));
    EXPECT_EQ(ExtentOf(reopened).cy, 2500);
    EXPECT_EQ(std::string(reopened.GetStorage().begin(), reopened.GetStorage().end()), "n=2;cx=4000;cy=2500");
    EXPECT_EQ(reopened.notifications, (std::vector<int>{OLE_CHANGED_STATE, OLE_CHANGED}));
    reopened.Close();
}

TEST_F(EmbeddingLinkTest, ACrashOrBadDataKeepsTheLastGoodStateAndTellsTheUser)
{
    for (const char* ending : {"crash", "garbage", "empty"}) {
        SCOPED_TRACE(ending);
        server.linkLostNotices = 0;
        server.Script(std::string("change 4000 2500 ") + ending + "\n");
        RecordingItem item;
        ASSERT_TRUE(item.CreateNewItem("Test.Object"));
        ASSERT_TRUE(item.DoVerb(OLEIVERB_SHOW));
        ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return !item.IsOpen(); }));
        EXPECT_EQ(ExtentOf(item).cx, 4000);
        EXPECT_EQ(std::string(item.GetStorage().begin(), item.GetStorage().end()), "n=2;cx=4000;cy=2500");
        EXPECT_EQ(item.GetItemState(), COleClientItem::loadedState);
        EXPECT_EQ(server.linkLostNotices, 1);
        EXPECT_EQ(item.notifications.back(), OLE_CLOSED);
    }
}

// The server is told the files of the paper that holds the object as it starts, each name
// absolute whatever the working folder and none empty, and again when the paper's files change;
// an object in no paper tells none.
TEST_F(EmbeddingLinkTest, TheServerIsToldThePapersFilesAtTheStartAndWhenTheyChange)
{
    PaperOfFiles paper;
    server.KeepPapers();
    paper.files = {{"/desk/p.xml", "p-01.bin", ""}, {"/desk/p.xml"}};
    RecordingItem item;
    item.SetDocument(&paper);
    ASSERT_TRUE(item.CreateNewItem("Test.Object"));
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 1; }));
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(server.PapersReceived()[0], (Embedding::PAPER_FILES{{"/desk/p.xml", here + "/p-01.bin"}, {"/desk/p.xml"}}));

    paper.files = {{"/desk/q.xml", "/desk/q-01.bin"}, {"/desk/q.xml"}};
    item.PaperFilesChanged();
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 2; }));
    EXPECT_EQ(server.PapersReceived()[1], paper.files);
    item.Close(OLECLOSE_NOSAVE);
    // A closed object has no server to tell.
    item.PaperFilesChanged();

    COleClientItem alone;
    ASSERT_TRUE(alone.CreateNewItem("Test.Object"));
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 3; }));
    EXPECT_EQ(server.PapersReceived()[2], Embedding::PAPER_FILES{});
    alone.Close(OLECLOSE_NOSAVE);
    EXPECT_EQ(server.linkLostNotices, 0);
}

// The document keeps the items whose servers run, each put there as its server starts and taken
// out however the server stops (closed, ended by itself, deleted with its object), so that the
// paper's files are told to those servers alone and the paper closes them, never looking through
// its nodes for objects.
TEST_F(EmbeddingLinkTest, TheDocumentKnowsTheItemsWhoseServersRun)
{
    PaperOfFiles paper;
    server.KeepPapers();
    server.Script("change 4000 2500 crash\n");  // run by the server whose window is shown
    RecordingItem closed, ended, deleted, open, never;
    for (RecordingItem* item : {&closed, &ended, &deleted, &open, &never})
        item->SetDocument(&paper);
    for (RecordingItem* item : {&closed, &ended, &deleted, &open})
        ASSERT_TRUE(item->CreateNewItem("Test.Object"));
    EXPECT_EQ(paper.OpenItems(), (std::vector<COleClientItem*>{&closed, &ended, &deleted, &open}));

    closed.Close(OLECLOSE_NOSAVE);
    deleted.Delete();
    ASSERT_TRUE(ended.DoVerb(OLEIVERB_SHOW));
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return !ended.IsOpen(); }));
    EXPECT_EQ(paper.OpenItems(), std::vector<COleClientItem*>{&open});

    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 4; }));
    paper.files = {{"/desk/q.xml"}, {"/desk/q.xml"}};
    paper.TellOpenItemsTheirPaper();
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 5; }));
    EXPECT_EQ(server.PapersReceived().back(), paper.files);

    paper.CloseOpenItems();
    EXPECT_FALSE(open.IsOpen());
    EXPECT_TRUE(paper.OpenItems().empty());
    EXPECT_EQ(open.notifications.back(), OLE_CLOSED);
    EXPECT_EQ(server.PapersReceived().size(), 5u) << "no server but the open one's was told";
}

TEST_F(EmbeddingLinkTest, ServersThatCannotBeStartedOrDoNotAnswerChangeNothing)
{
    RecordingItem item;
    EXPECT_FALSE(item.CreateNewItem("Kiran.Document"));
    EXPECT_EQ(item.GetLastFailure(), EmbeddingFailure::NoServer);

    // A server registered without a full path is never looked for on the search path.
    TestServerRegistration::Register("Relative.Object", "embedding_test_server", "{11111111-2222-3333-4444-555555555555}");
    EXPECT_FALSE(item.CreateNewItem("Relative.Object"));
    EXPECT_EQ(item.GetLastFailure(), EmbeddingFailure::NoServer);

    COleClientItem::SetTimeouts(300, 300);
    server.StartMode("silent");
    EXPECT_FALSE(item.CreateNewItem("Test.Object"));
    EXPECT_EQ(item.GetLastFailure(), EmbeddingFailure::NoAnswer);
    server.StartMode("fail");
    EXPECT_FALSE(item.CreateNewItem("Test.Object"));
    EXPECT_FALSE(item.IsOpen());
    EXPECT_FALSE(item.GetCachedExtent(nullptr));
    EXPECT_TRUE(item.GetObjectClassName().empty());
    EXPECT_EQ(item.GetItemState(), COleClientItem::emptyState);
}

TEST_F(EmbeddingLinkTest, WaitingForAServerKeepsTheWindowsPaintingUnderTheWaitCursor)
{
    COleClientItem::SetTimeouts(600, 600);
    server.StartMode("silent");
    // A repaint or any other queued work stands for the window's events.
    bool ranWhileWaiting = false;
    bool waitCursor = false;
    QTimer::singleShot(50, [&] {
        ranWhileWaiting = true;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
    COleClientItem item;
    EXPECT_FALSE(item.CreateNewItem("Test.Object"));
    EXPECT_EQ(item.GetLastFailure(), EmbeddingFailure::NoAnswer);
    EXPECT_TRUE(ranWhileWaiting);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor ends with the wait";
}

TEST_F(EmbeddingLinkTest, TheRegistryListsInsertableClassesWithAServer)
{
    TestServerRegistration::Register("Another.Object", QN_EMBEDDING_TEST_SERVER, "{22222222-2222-3333-4444-555555555555}");
    TestServerRegistration::Register("Missing.Object", "/nonexistent/server", "{33333333-2222-3333-4444-555555555555}");
    EXPECT_EQ(Embedding::InsertableClasses(), (std::vector<std::string>{"Another.Object", "Test.Object"}));
    EXPECT_EQ(Embedding::ClassNameForClassId(TestServerRegistration::kClsid), "Test.Object");
    EXPECT_EQ(Embedding::ClassNameForClassId("{00000000-0000-0000-0000-000000000000}"), "");
}
