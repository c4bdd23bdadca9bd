// The undo history: its bound, the redo part dropped by a push, the ends, and the nodes that
// groups keep out of the paper deleted exactly once.
#include "nodes/undo_history.h"

#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<CUndoGroup> Group(int marker)
{
    auto group = std::make_unique<CUndoGroup>();
    group->RecordInt(UndoCode::kBold, nullptr, marker, marker + 1);
    return group;
}

int Marker(const CUndoGroup* group) { return group ? group->GetAt(0)->m_oldValue : -1; }

}  // namespace

TEST(UndoHistory, EndsOfAnEmptyAndAFreshHistory)
{
    CUndoHistory history;
    EXPECT_EQ(history.GetUndoRecord(), nullptr);
    EXPECT_EQ(history.GetPosition(), -1);
    EXPECT_EQ(history.GetRedoRecord(), nullptr);
    EXPECT_EQ(history.GetPosition(), -1);

    history.PushUndo(Group(1));
    history.PushUndo(Group(2));
    EXPECT_EQ(history.GetRedoRecord(), nullptr);  // nothing undone
    EXPECT_EQ(Marker(history.GetUndoRecord()), 2);
    EXPECT_EQ(Marker(history.GetUndoRecord()), 1);
    EXPECT_EQ(history.GetUndoRecord(), nullptr);
    EXPECT_EQ(history.GetPosition(), 2);
    EXPECT_EQ(Marker(history.GetRedoRecord()), 1);
    EXPECT_EQ(Marker(history.GetRedoRecord()), 2);
    EXPECT_EQ(history.GetRedoRecord(), nullptr);
}

TEST(UndoHistory, APushDropsWhatCouldBeRedone)
{
    CUndoHistory history;
    history.PushUndo(Group(1));
    history.PushUndo(Group(2));
    history.GetUndoRecord();
    history.PushUndo(Group(3));
    EXPECT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetRedoRecord(), nullptr);
    EXPECT_EQ(Marker(history.GetUndoRecord()), 3);
    EXPECT_EQ(Marker(history.GetUndoRecord()), 1);

    // Every group undone: the next push leaves only itself.
    history.PushUndo(Group(4));
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetPosition(), 0);
    EXPECT_EQ(Marker(history.GetUndoRecord()), 4);
}

TEST(UndoHistory, HoldsAtMost32769Groups)
{
    CUndoHistory history;
    for (int i = 0; i < 32769; ++i)
        history.PushUndo(Group(i));
    EXPECT_EQ(history.GetCount(), 32769);
    EXPECT_EQ(Marker(history.GetAt(32768)), 0);
    history.PushUndo(Group(32769));
    EXPECT_EQ(history.GetCount(), 32769);
    EXPECT_EQ(Marker(history.GetAt(32768)), 1);
    EXPECT_EQ(Marker(history.GetAt(0)), 32769);
}

// A removal undone leaves the node in the paper when the history is cleared; a removal never
// undone deletes its node once, also when a child of it was taken out before it.
TEST(UndoHistory, ClearingDeletesOnlyTheNodesOutsideThePaper)
{
    CEditContainer paper;
    auto* gone = new CEditChar(u'a');
    auto* box = new CEditContainer();
    auto* inner = new CEditChar(u'b');
    auto* last = new CEditChar(u'c');
    paper.AppendChild(gone);
    paper.AppendChild(box);
    box->AppendChild(inner);
    paper.AppendChild(last);

    CUndoHistory history;
    auto removeFirst = std::make_unique<CUndoGroup>();
    removeFirst->RecordNode(UndoCode::kRemoveBackward, gone, box, 0, 0)->TakeOut();
    history.PushUndo(std::move(removeFirst));
    auto removeNested = std::make_unique<CUndoGroup>();
    removeNested->RecordNodeEx(UndoCode::kRemoveAt, inner, nullptr, 0, box, 0, 0)->TakeOut();
    removeNested->RecordNode(UndoCode::kRemoveBackward, box, last, 0, 0)->TakeOut();
    history.PushUndo(std::move(removeNested));
    ASSERT_EQ(paper.GetChildCount(), 1);

    // The nested removal is taken back; the first one stays.
    const UNDO_REPLAY_RESULT result = ReplayUndoGroup(*history.GetUndoRecord(), UndoDirection::Undo);
    EXPECT_FALSE(result.abandoned);
    ASSERT_EQ(paper.GetChildCount(), 2);
    history.ClearUndo();
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_EQ(history.GetPosition(), -1);
    ASSERT_EQ(paper.GetChildCount(), 2);
    EXPECT_EQ(paper.GetChildAt(0), box);  // alive: the sanitizer reports any use after free
    EXPECT_EQ(box->GetChildAt(0), inner);

    // Both parked, never restored: each deleted once when the history goes.
    auto removeAgain = std::make_unique<CUndoGroup>();
    removeAgain->RecordNodeEx(UndoCode::kRemoveAt, inner, nullptr, 0, box, 0, 0)->TakeOut();
    removeAgain->RecordNode(UndoCode::kRemoveBackward, box, last, 0, 0)->TakeOut();
    history.PushUndo(std::move(removeAgain));
    history.ClearUndo();
    EXPECT_EQ(paper.GetChildCount(), 1);
}

namespace {

// A node that counts its deletions.
class CountedContainer : public CEditContainer {
public:
    explicit CountedContainer(int& deaths) : m_deaths(deaths) {}
    ~CountedContainer() override { ++m_deaths; }

private:
    int& m_deaths;
};

}  // namespace

// Blocks the paper deleted for good: one that actions name (itself, or a node inside it as a
// neighbour) stays with the history until it is cleared, and those actions replay as nothing;
// one that no action names is deleted at once. Other actions replay as before.
TEST(UndoHistory, RetiredNodesLiveWhileActionsNameThemAndReplayAsNothing)
{
    int deaths = 0;
    CEditContainer paper;
    auto* named = new CountedContainer(deaths);
    auto* mark = new CEditChar(u'm');
    named->AppendChild(mark);
    auto* unnamed = new CountedContainer(deaths);
    auto* text = new CEditChar(u't');
    paper.AppendChild(named);
    paper.AppendChild(unnamed);
    paper.AppendChild(text);

    CUndoHistory history;
    auto insertion = std::make_unique<CUndoGroup>();
    insertion->RecordNodeEx(UndoCode::kInsertAt, named, text, 0, &paper, 0, 0);
    history.PushUndo(std::move(insertion));
    auto typing = std::make_unique<CUndoGroup>();
    auto* typed = new CEditChar(u'x');
    typing->RecordNode(UndoCode::kInsertBefore, typed, mark, 0, 0)->Keep(std::unique_ptr<CEditNode>(typed));
    const int weight = text->m_lf->lfWeight;
    SetNodeProperty(*text, UndoCode::kBold, 700, typing.get());
    history.PushUndo(std::move(typing));

    std::vector<std::unique_ptr<CEditNode>> removed;
    named->Detach();
    removed.emplace_back(named);
    unnamed->Detach();
    removed.emplace_back(unnamed);
    history.RetireNodes(std::move(removed));
    EXPECT_EQ(deaths, 1);

    CUndoGroup* last = history.GetUndoRecord();
    EXPECT_TRUE(last->GetAt(0)->IsRetired());
    EXPECT_FALSE(last->GetAt(1)->IsRetired());
    const UNDO_REPLAY_RESULT undone = ReplayUndoGroup(*last, UndoDirection::Undo);
    EXPECT_EQ(undone.applied, 1);
    EXPECT_EQ(undone.caretNode, nullptr);
    EXPECT_EQ(text->m_lf->lfWeight, weight);
    EXPECT_EQ(named->GetChildCount(), 1);  // alive: the sanitizer reports any use after free
    EXPECT_EQ(ReplayUndoAction(*last->GetAt(0), UndoDirection::Redo), UndoStep::Retired);
    // The insertion, retired whole, went.
    EXPECT_EQ(history.GetUndoRecord(), nullptr);
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(named->GetParent(), nullptr);
    EXPECT_EQ(paper.GetChildCount(), 1);

    history.ClearUndo();
    EXPECT_EQ(deaths, 2);
}

// A container whose children were put in another order outside the history: the nearest group on
// each side that places one of its children (at an index or beside a neighbour standing there)
// goes, with every group beyond it; groups that only edit inside the children stay. The nodes
// the dropped groups kept, and a retired node only they named, are parked until the history is
// cleared.
TEST(UndoHistory, GroupsPlacingChildrenOfAReorderedContainerGoWithThoseBeyondThem)
{
    int deaths = 0;
    CEditContainer paper;
    auto* first = new CEditContainer();
    auto* second = new CEditContainer();
    auto* x = new CEditChar(u'x');
    auto* y = new CEditChar(u'y');
    first->AppendChild(x);
    second->AppendChild(y);
    paper.AppendChild(first);
    paper.AppendChild(second);
    auto* retired = new CountedContainer(deaths);
    paper.AppendChild(retired);

    CUndoHistory history;
    auto push = [&history](const std::function<void(CUndoGroup&)>& record) {
        auto group = std::make_unique<CUndoGroup>();
        record(*group);
        history.PushUndo(std::move(group));
    };
    // 0: typing inside the first block, beside a character there
    auto* typed = new CEditChar(u'a');
    first->InsertChildAt(0, typed);
    push([&](CUndoGroup& g) { g.RecordNode(UndoCode::kInsertBefore, typed, x, 0, 0); });
    // 1: a block put into the paper at an index, beside the block that goes later
    auto* block = new CEditContainer();
    paper.InsertChildAt(2, block);
    push([&](CUndoGroup& g) { g.RecordNodeEx(UndoCode::kInsertAt, block, retired, 2, &paper, 0, 0); });
    // 2: a property of a character in the second block
    push([&](CUndoGroup& g) { SetNodeProperty(*y, UndoCode::kBold, 700, &g); });
    // 3: a block put in beside the second block, then undone: its record keeps it
    auto* besides = new CountedContainer(deaths);
    second->InsertBefore(besides);
    push([&](CUndoGroup& g) { g.RecordNode(UndoCode::kInsertBefore, besides, second, 0, 0); });
    // 4: a character taken out of the second block at an index, then undone
    auto* cut = new CountedContainer(deaths);
    second->AppendChild(cut);
    push([&](CUndoGroup& g) { g.RecordNodeEx(UndoCode::kRemoveAt, cut, y, 1, second, 0, 0)->TakeOut(); });
    ReplayUndoGroup(*history.GetUndoRecord(), UndoDirection::Undo);
    ReplayUndoGroup(*history.GetUndoRecord(), UndoDirection::Undo);
    ASSERT_EQ(besides->GetParent(), nullptr);
    ASSERT_EQ(cut->GetParent(), second);
    retired->Detach();
    std::vector<std::unique_ptr<CEditNode>> gone;
    gone.emplace_back(retired);
    history.RetireNodes(std::move(gone));
    ASSERT_EQ(deaths, 0);

    history.ForgetPlacesIn(&paper);
    // The block put in beside the second block and the retired block are parked, not freed.
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(history.GetParkedCount(), 2);
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetPosition(), 0);
    EXPECT_EQ(history.GetRedoRecord(), nullptr);
    CUndoGroup* left = history.GetUndoRecord();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetAt(0)->m_code, UndoCode::kBold);
    EXPECT_EQ(history.GetUndoRecord(), nullptr);
    EXPECT_EQ(cut->GetParent(), second);  // put back by the undo: the paper's, not freed

    // Nothing left that places a child: the history stays; an emptied one is at −1.
    history.ForgetPlacesIn(&paper);
    EXPECT_EQ(history.GetCount(), 1);
    CUndoHistory only;
    auto placing = std::make_unique<CUndoGroup>();
    placing->RecordNodeEx(UndoCode::kMoveAt, first, nullptr, 1, &paper, 0, 0);
    only.PushUndo(std::move(placing));
    only.ForgetPlacesIn(&paper);
    EXPECT_EQ(only.GetCount(), 0);
    EXPECT_EQ(only.GetPosition(), -1);

    history.ClearUndo();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(history.GetParkedCount(), 0);
}

// A push drops a group on the Redo side whose removal still keeps a block out (its Undo
// replayed nothing of it), and an older group names a node inside that block: the block is
// parked, so replaying the older group reads no freed node, and clearing the history deletes it
// once.
TEST(UndoHistory, AGroupAPushDropsParksWhatItKeptForTheGroupsThatStillNameIt)
{
    int deaths = 0;
    CEditContainer paper;
    auto* block = new CountedContainer(deaths);
    auto* end = new CEditChar(u'e');
    paper.AppendChild(block);
    paper.AppendChild(end);
    auto* typed = new CEditChar(u'x');
    block->AppendChild(typed);

    CUndoHistory history;
    auto typing = std::make_unique<CUndoGroup>();
    typing->RecordNodeEx(UndoCode::kInsertAt, typed, nullptr, 0, block, 0, 0);
    history.PushUndo(std::move(typing));
    auto removal = std::make_unique<CUndoGroup>();
    removal->RecordNode(UndoCode::kRemoveBackward, block, end, 0, 0)->TakeOut();
    history.PushUndo(std::move(removal));
    ASSERT_NE(history.GetUndoRecord(), nullptr);
    history.PushUndo(Group(7));
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(history.GetParkedCount(), 1);
    EXPECT_EQ(history.GetCount(), 2);

    history.GetUndoRecord();
    const UNDO_REPLAY_RESULT undone = ReplayUndoGroup(*history.GetUndoRecord(), UndoDirection::Undo);
    EXPECT_EQ(undone.applied, 1);
    EXPECT_FALSE(CEditNode::IsFreed(block));
    EXPECT_EQ(block->GetChildCount(), 0);  // alive: the sanitizer reports any use after free
    history.ClearUndo();
    EXPECT_EQ(deaths, 1);
}

// Only what an action replays through retires it: its node, its container, the neighbour it puts
// a node back beside. The caret's place recorded with an action placed by index, or with a change
// of mode, is a hint: a block holding it retires nothing, and stays alive while the action does.
TEST(UndoHistory, ACaretHintIsNoNameThatRetiresAnAction)
{
    int deaths = 0;
    CEditContainer paper;
    auto* layer = new CEditContainer();
    auto* field = new CEditChar(u'f');
    layer->AppendChild(field);
    auto* gone = new CountedContainer(deaths);
    auto* hint = new CEditChar(u'h');
    gone->AppendChild(hint);
    auto* text = new CEditChar(u't');
    paper.AppendChild(layer);
    paper.AppendChild(gone);
    paper.AppendChild(text);

    CUndoHistory history;
    auto typing = std::make_unique<CUndoGroup>();
    auto* typed = new CEditChar(u'y');
    typing->RecordNode(UndoCode::kInsertBefore, typed, hint, 0, 0)->Keep(std::unique_ptr<CEditNode>(typed));
    ASSERT_TRUE(typing->GetAt(0)->PutBack());
    history.PushUndo(std::move(typing));
    auto edit = std::make_unique<CUndoGroup>();
    edit->RecordNode(0x101, field, hint, 4, 0);
    edit->RecordNodeEx(UndoCode::kRemoveAt, field, hint, 0, layer, 0, 0)->TakeOut();
    history.PushUndo(std::move(edit));

    gone->Detach();
    std::vector<std::unique_ptr<CEditNode>> removed;
    removed.emplace_back(gone);
    history.RetireNodes(std::move(removed));
    EXPECT_EQ(deaths, 0);
    ASSERT_EQ(history.GetCount(), 1);  // the older typing beside the hint, retired whole, went
    CUndoGroup* left = history.GetAt(0);
    EXPECT_FALSE(left->GetAt(0)->IsRetired());
    EXPECT_FALSE(left->GetAt(1)->IsRetired());
    EXPECT_EQ(ReplayUndoAction(*left->GetAt(1), UndoDirection::Undo), UndoStep::Applied);
    EXPECT_EQ(field->GetParent(), layer);
    history.ClearUndo();
    EXPECT_EQ(deaths, 1);
}

// A group whose every action is retired leaves Undo and Redo nothing to do: it goes with every
// group beyond it, older ones on the Undo side and newer ones on the Redo side.
TEST(UndoHistory, AGroupRetiredWholeGoesWithTheGroupsBeyondIt)
{
    for (const bool undoSide : {true, false}) {
        SCOPED_TRACE(undoSide ? "undo side" : "redo side");
        CEditContainer paper;
        auto* gone = new CEditContainer();
        auto* mark = new CEditChar(u'm');
        gone->AppendChild(mark);
        paper.AppendChild(gone);
        CUndoHistory history;
        history.PushUndo(Group(1));
        history.PushUndo(Group(2));
        auto named = std::make_unique<CUndoGroup>();
        SetNodeProperty(*mark, UndoCode::kBold, 700, named.get());
        history.PushUndo(std::move(named));
        history.PushUndo(Group(4));
        history.PushUndo(Group(5));
        if (!undoSide) {
            for (int i = 0; i < 4; ++i)
                history.GetUndoRecord();
        }
        gone->Detach();
        std::vector<std::unique_ptr<CEditNode>> removed;
        removed.emplace_back(gone);
        history.RetireNodes(std::move(removed));
        if (undoSide) {
            EXPECT_EQ(history.GetCount(), 2);
            EXPECT_EQ(history.GetPosition(), 0);
            EXPECT_EQ(Marker(history.GetUndoRecord()), 5);
            EXPECT_EQ(Marker(history.GetUndoRecord()), 4);
            EXPECT_EQ(history.GetUndoRecord(), nullptr);
        } else {
            EXPECT_EQ(history.GetCount(), 2);
            EXPECT_EQ(history.GetPosition(), 1);
            EXPECT_EQ(Marker(history.GetRedoRecord()), 2);
            EXPECT_EQ(history.GetRedoRecord(), nullptr);
            EXPECT_EQ(Marker(history.GetUndoRecord()), 2);
            EXPECT_EQ(Marker(history.GetUndoRecord()), 1);
        }
    }
}

// A value set anew where no action recorded it (a part layout showed or hid parts): the actions
// that set it on those nodes are retired, the same value of other nodes and other values of the
// same nodes are not, and a group left with nothing to replay goes with the groups older than it.
TEST(UndoHistory, AValueSetAnewWithoutARecordRetiresTheActionsThatSetItOnThoseNodes)
{
    CEditContainer changed;
    CEditContainer other;
    CUndoHistory history;
    auto push = [&](std::vector<std::pair<int, CEditNode*>> records) {
        auto group = std::make_unique<CUndoGroup>();
        for (auto [code, node] : records)
            group->RecordInt(code, node, 0, 2);
        history.PushUndo(std::move(group));
    };
    push({{UndoCode::kBold, &other}});                                               // oldest
    push({{UndoCode::kPartDisplay, &changed}});                                      // wholly retired
    push({{UndoCode::kPartDisplay, &changed}, {UndoCode::kPartDisplay, &other}});
    push({{UndoCode::kBold, &changed}});                                             // newest
    history.RetireValuesOf(UndoCode::kPartDisplay, {&changed});

    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_FALSE(history.GetAt(0)->GetAt(0)->IsRetired());
    EXPECT_TRUE(history.GetAt(1)->GetAt(0)->IsRetired());
    EXPECT_FALSE(history.GetAt(1)->GetAt(1)->IsRetired());
    EXPECT_EQ(history.GetPosition(), 0);
}
