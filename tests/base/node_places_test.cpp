// Places kept into a tree: every way children leave a list tells the places bound to the tree's
// registry, which let go (or move, as a place of their own says); a move within a list and a new
// order of the children keep the places of those that stay; the registry's end unbinds them.
#include "base/node_places.h"
#include "base/xml_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The topmost node of a tree that keeps a registry.
class CPaperNode : public CQNXMLNode {
public:
    CPlaceRegistry* PlaceRegistry() override { return &places; }
    CPlaceRegistry places;
};

// A place that moves beside the leaving children as the caret does: to the child after them,
// else the one before them, else their parent.
class CFollowingPlace : public CNodePlace {
protected:
    void Leaving(CQNXMLNode* parent, int first, int last) override
    {
        if (CQNXMLNode* after = parent->GetChildAt(last))
            Set(after);
        else if (CQNXMLNode* before = parent->GetChildAt(first - 1))
            Set(before);
        else
            Set(parent);
    }
};

// paper: a [a1 a2], b, c [c1]
struct Tree {
    Tree()
    {
        for (CQNXMLNode** node : {&a, &b, &c})
            paper.AppendChild(*node = new CQNXMLNode(1));
        a->AppendChild(a1 = new CQNXMLNode(2));
        a->AppendChild(a2 = new CQNXMLNode(2));
        c->AppendChild(c1 = new CQNXMLNode(2));
    }
    CPaperNode paper;
    CQNXMLNode* a = nullptr;
    CQNXMLNode* b = nullptr;
    CQNXMLNode* c = nullptr;
    CQNXMLNode* a1 = nullptr;
    CQNXMLNode* a2 = nullptr;
    CQNXMLNode* c1 = nullptr;
};

}  // namespace

// Each way a child leaves its list: places on it or inside it let go, places elsewhere stay, and a
// place of its own moves where it says.
TEST(NodePlaces, EveryWayChildrenLeaveTellsThePlacesOnThemAndBelow)
{
    const struct {
        const char* name;
        // Takes a (and a1, a2 with it) out of the paper; a when the caller owns it then.
        std::function<CQNXMLNode*(Tree&)> leave;
    } cases[] = {
        {"detach", [](Tree& t) { t.a->Detach(); return t.a; }},
        {"remove children", [](Tree& t) { t.paper.RemoveChildren(0, 1); return t.a; }},
        {"insert elsewhere", [](Tree& t) { t.c->AppendChild(t.a); return static_cast<CQNXMLNode*>(nullptr); }},
        {"delete", [](Tree& t) { return t.a->DetachAndDelete(); }},
        {"delete from the parent", [](Tree& t) { t.paper.DeleteChildAt(0); return static_cast<CQNXMLNode*>(nullptr); }},
        {"destructor", [](Tree& t) { delete t.a; return static_cast<CQNXMLNode*>(nullptr); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Tree tree;
        CNodePlace onA(tree.a), inA(tree.a2), onB(tree.b), unbound(tree.a1);
        CFollowingPlace follows;
        follows.Set(tree.a1);
        for (CNodePlace* place : {&onA, &inA, &onB, static_cast<CNodePlace*>(&follows)})
            place->Bind(&tree.paper.places);
        const std::unique_ptr<CQNXMLNode> owned(row.leave(tree));
        EXPECT_EQ(onA.Node(), nullptr);
        EXPECT_EQ(inA.Node(), nullptr);
        EXPECT_EQ(onB.Node(), tree.b);
        EXPECT_EQ(follows.Node(), tree.b);
        EXPECT_EQ(unbound.Node(), tree.a1);  // a plain pointer: nothing tells it
    }
}

// Emptying a list tells the places of every child; a tree without a registry tells nothing.
TEST(NodePlaces, EmptyingAListTellsThePlacesOfEveryChild)
{
    Tree tree;
    CNodePlace inC(tree.c1), onB(tree.b);
    inC.Bind(&tree.paper.places);
    onB.Bind(&tree.paper.places);
    tree.c->DeleteAllChildren();
    EXPECT_EQ(inC.Node(), nullptr);
    EXPECT_EQ(onB.Node(), tree.b);
    tree.paper.RemoveAllChildren();
    EXPECT_EQ(onB.Node(), nullptr);
    std::unique_ptr<CQNXMLNode> a(tree.a), b(tree.b), c(tree.c);

    CQNXMLNode plain(0);
    auto* child = new CQNXMLNode(1);
    plain.AppendChild(child);
    CNodePlace elsewhere(child);
    elsewhere.Bind(&tree.paper.places);
    plain.RemoveChild(child);
    EXPECT_EQ(elsewhere.Node(), child);
    delete child;
}

// A child moved within its list, and a new order of the children, keep the places of those that
// stay; the children the new order leaves out leave, their places moving beside them onto a child
// that stays.
TEST(NodePlaces, MovesWithinAListAndANewOrderKeepThePlacesOfThoseThatStay)
{
    Tree tree;
    CNodePlace onA(tree.a), inA(tree.a1), onB(tree.b);
    CFollowingPlace onC;
    onC.Set(tree.c);
    for (CNodePlace* place : {&onA, &inA, &onB, static_cast<CNodePlace*>(&onC)})
        place->Bind(&tree.paper.places);
    tree.paper.MoveChild(0, 2);
    EXPECT_EQ(tree.paper.GetChildAt(2), tree.a);
    EXPECT_EQ(tree.a->GetIndexInParent(), 2);
    EXPECT_EQ(onA.Node(), tree.a);
    EXPECT_EQ(inA.Node(), tree.a1);

    // b c a → d a b: c leaves, d is new.
    auto* d = new CQNXMLNode(1);
    std::vector<std::unique_ptr<CQNXMLNode>> left = tree.paper.ReplaceChildren({d, tree.a, tree.b});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get(), tree.c);
    EXPECT_EQ(tree.c->GetParent(), nullptr);
    ASSERT_EQ(tree.paper.GetChildCount(), 3);
    EXPECT_EQ(tree.paper.GetChildAt(0), d);
    EXPECT_EQ(tree.paper.GetChildAt(1), tree.a);
    EXPECT_EQ(tree.b->GetIndexInParent(), 2);
    EXPECT_EQ(d->GetParent(), &tree.paper);
    EXPECT_EQ(onA.Node(), tree.a);
    EXPECT_EQ(inA.Node(), tree.a1);
    EXPECT_EQ(onB.Node(), tree.b);
    EXPECT_EQ(onC.Node(), tree.a);  // stood after c in the former order
}

// A place bound to a registry that ends lets go and is bound to nothing; one that ends first
// leaves its registry. Whether a node hangs in the registry's tree.
TEST(NodePlaces, TheRegistrysEndUnbindsItsPlaces)
{
    CNodePlace outlives;
    {
        Tree tree;
        EXPECT_TRUE(tree.paper.places.InTree(tree.c1));
        EXPECT_FALSE(tree.paper.places.InTree(nullptr));
        {
            CNodePlace brief(tree.a);
            brief.Bind(&tree.paper.places);
            EXPECT_EQ(tree.paper.places.Places().size(), 1u);
        }
        EXPECT_TRUE(tree.paper.places.Places().empty());
        outlives.Set(tree.b);
        outlives.Bind(&tree.paper.places);
        CNodePlace copy(outlives);
        EXPECT_EQ(copy.Registry(), nullptr);
        EXPECT_EQ(copy.Node(), tree.b);
        tree.b->Detach();
        EXPECT_FALSE(tree.paper.places.InTree(tree.b));
        delete tree.b;
    }
    EXPECT_EQ(outlives.Node(), nullptr);
    EXPECT_EQ(outlives.Registry(), nullptr);
}
