// The client item's notifications on an item whose extent the test sets, without a server.
#include "editor/sorel_cntr_item.h"

#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "tests/nodes/node_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The paper as the item sees it: the hints it sends and the modified flag.
class RecordingContainer : public CContainerDocument {
public:
    // Keeps each hint with its node in arrival order, so a test can compare the exact sequence the
    // item sent.
    void UpdateAllViews(int hint, CEditNode* node) override { hints.emplace_back(hint, node); }
    void SetModifiedFlag(bool value) override { modified = value; }
    // Doubles every coordinate and reports the page's direction as set by the test, e.g. device
    // {1, 2, 3, 4} becomes document {2, 4, 6, 8}.
    bool DeviceToDocRect(RECT* rect, bool* isVertical) override
    {
        // Device pixels are document units here, halved.
        *rect = RECT{rect->left * 2, rect->top * 2, rect->right * 2, rect->bottom * 2};
        *isVertical = vertical;
        return true;
    }
    std::vector<std::pair<int, CEditNode*>> hints;
    bool modified = false;
    bool vertical = false;
};

class SorelCntrItemTest : public ::testing::Test {
protected:
    // Builds the tree paper → sentence → object, with the object owning the item; each raw pointer
    // is taken before its owner is moved or released. The node starts 1000 wide and 500 high at
    // (100, 200).
    SorelCntrItemTest()
    {
        auto object = std::make_unique<CEditObject>();
        node = object.get();
        auto owned = std::make_unique<CSorelCntrItem>(&container);
        item = owned.get();
        object->SetClientItem(std::move(owned));
        node->m_rcLayout = RECT{100, 200, 1100, 700};
        auto ownedPart = std::make_unique<CEditSentence>();
        part = ownedPart.get();
        part->AppendChild(object.release());
        paper.AppendChild(ownedPart.release());
    }
    // Gives the item a record whose extent is what OnChange and SyncExtent then see, as if a
    // server had reported it.
    void Extent(int cx, int cy)
    {
        Embedding::OBJECT_RECORD record;
        record.className = "Vumat.Document";
        record.state.extent = SIZE{cx, cy};
        item->SetRecord(record);
    }

    RecordingContainer container;
    CEditPrint paper;
    CEditSentence* part = nullptr;
    CEditObject* node = nullptr;
    CSorelCntrItem* item = nullptr;
};

using Hints = std::vector<std::pair<int, CEditNode*>>;

}  // namespace

TEST_F(SorelCntrItemTest, ANewExtentResizesTheNodeAndMarksThePaper)
{
    // The fixture is built once for both directions, so each pass resets the layout, hints and
    // modified flags first.
    for (const int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        paper.m_vertical = vertical;
        node->m_rcLayout = RECT{100, 200, 1100, 700};
        container.hints.clear();
        container.modified = false;
        part->m_modified = 0;
        Extent(3000, 2000);
        item->OnChange(OLE_CHANGED, DVASPECT_CONTENT);
        // Width and height exchange on a vertical page, which is drawn turned.
        EXPECT_EQ(node->m_rcLayout.right, vertical ? 2100 : 3100);
        EXPECT_EQ(node->m_rcLayout.bottom, vertical ? 3200 : 2200);
        EXPECT_EQ(node->m_rcLayout.left, 100);
        EXPECT_TRUE(container.modified);
        EXPECT_EQ(part->m_modified, 1);
        EXPECT_EQ(container.hints, (Hints{{1, node}, {1, node}, {1, node}, {0, nullptr}}));
    }
}

// An extent of 1000 by 500 equals the node's current size, so only the repaint hint is sent.
TEST_F(SorelCntrItemTest, TheSameExtentAgainChangesNothing)
{
    Extent(1000, 500);
    item->OnChange(OLE_CHANGED, DVASPECT_CONTENT);
    EXPECT_EQ(node->m_rcLayout.right, 1100);
    EXPECT_FALSE(container.modified);
    EXPECT_EQ(container.hints, (Hints{{1, node}}));
}

TEST_F(SorelCntrItemTest, OtherNotificationsRepaintTheObjectOrThePaper)
{
    const struct {
        int notification;
        Hints hints;
    } cases[] = {
        {OLE_SAVED, {{0, nullptr}, {1, node}}},   {OLE_CLOSED, {{0, nullptr}, {1, node}}},
        {OLE_RENAMED, {{1, node}}},               {OLE_CHANGED_STATE, {{1, node}}},
        {OLE_CHANGED_ASPECT, {{1, node}}},        {9, {}},
    };
    // The value 9 is none of the named notifications, so it sends no hint at all.
    for (const auto& c : cases) {
        container.hints.clear();
        item->OnChange(c.notification, 0);
        EXPECT_EQ(container.hints, c.hints) << c.notification;
    }
    EXPECT_FALSE(container.modified);
}

TEST_F(SorelCntrItemTest, AnItemWithoutANodeOnlyPassesTheNotificationOn)
{
    // This item is attached to no object, so a changed extent has no node to resize.
    CSorelCntrItem loose(&container);
    Embedding::OBJECT_RECORD record;
    record.className = "Vumat.Document";
    record.state.extent = SIZE{10, 10};
    loose.SetRecord(record);
    for (int notification = OLE_CHANGED; notification <= OLE_CHANGED_ASPECT; ++notification)
        loose.OnChange(notification, 0);
    EXPECT_TRUE(container.hints.empty());
    EXPECT_FALSE(container.modified);
}

TEST_F(SorelCntrItemTest, SyncExtentAndAMovedPositionFollowTheRules)
{
    RECT rect{0, 0, 5000, 5000};
    // SyncExtent returns true only when it writes a new extent into the rectangle. Before any
    // extent, and again once the rectangle matches, it returns false.
    EXPECT_FALSE(item->SyncExtent(&rect)) << "no extent yet";
    Extent(3000, 2000);
    EXPECT_TRUE(item->SyncExtent(&rect));
    EXPECT_EQ(rect.right, 3000);
    EXPECT_EQ(rect.bottom, 2000);
    EXPECT_FALSE(item->SyncExtent(&rect));

    container.vertical = true;
    // With a vertical page, device {1, 2, 3, 4} becomes document {2, 4, 6, 8}. The node then takes
    // that rectangle's top, right, bottom and left as its left, top, right and bottom.
    EXPECT_TRUE(item->OnChangeItemPosition(RECT{1, 2, 3, 4}));
    // Turned back by a quarter: (top, right, bottom, left) of the document rectangle.
    EXPECT_EQ(node->m_rcLayout.left, 4);
    EXPECT_EQ(node->m_rcLayout.top, 6);
    EXPECT_EQ(node->m_rcLayout.right, 8);
    EXPECT_EQ(node->m_rcLayout.bottom, 2);
    EXPECT_TRUE(container.modified);
}
