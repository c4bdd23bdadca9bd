/*
 * Builds a small tree of nodes in a fixture and checks how the node type answers position and
 * neighbour queries, inserts, removes and moves children, and handles null pointers through its
 * static helpers. It also checks how the node collects subtree text and carries its class down the
 * tree. The streaming tests write a node through an archive and read it back, then compare the two
 * trees through Describe, which folds every integer, the text and the child shape into one string.
 * Describe also checks each child's parent link as it goes. Loading creates classes by name, so
 * each test registers the base classes and the derived test class before any archive is read.
 */
#include "base/xml_node.h"
#include "platform/memory_file.h"
#include "tests/support/stream_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A derived node with a field of its own, streamed in front of the element part and read
// into a local until the element part has been read.
class CTestElement : public CQNXMLNode {
    // Makes the class creatable from its stored name. IMPLEMENT_SERIAL below ties it to schema 1,
    // and the fixture adds it to the registry.
    DECLARE_SERIAL(CTestElement)
public:
    // The fixed type code 0x77 is what the stream table expects after this class's text, and what
    // a refused copy must leave in place.
    CTestElement() : CQNXMLNode(0x77) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_extra;
            CQNXMLNode::Serialize(ar);
            return;
        }
        // The extra field is read into a local and assigned only after the base part has loaded,
        // so a base read that throws leaves m_extra as it was.
        int32_t extra;
        ar >> extra;
        CQNXMLNode::Serialize(ar);
        m_extra = extra;
    }
    int32_t m_extra = 0;
};
IMPLEMENT_SERIAL(CTestElement, CQNXMLNode, 1)

Bytes StoreNode(CQNXMLNode& node)
{
    // The node is serialized directly rather than through WriteObject, so the stored bytes begin
    // with the node's own fields, as the expected tables show.
    return StoreBytes([&](CArchive& ar) { node.Serialize(ar); });
}

// The heap node passes to the parent on AppendChild. The tests delete a node themselves only after
// it has been detached.
CQNXMLNode* Add(CQNXMLNode* parent, int code, const char16_t* text = u"")
{
    auto* node = new CQNXMLNode(code);
    node->SetText(text);
    parent->AppendChild(node);
    return node;
}

// The integers and text of a node, with the shape of its subtree, as one comparable text.
std::string Describe(const CQNXMLNode& node)
{
    // m_flags and m_idClass are read as fields and the blank flag through GetBlank, so the string
    // covers each integer the stream tables write for a node.
    std::string s = std::to_string(node.m_typeCode) + "/" + std::to_string(node.m_flags) + "/" +
                    std::to_string(node.GetBlank()) + "/" + std::to_string(node.m_idClass) + "/" +
                    std::to_string(node.m_class) + ":";
    // Each UTF-16 unit is narrowed to one char, which keeps the ASCII texts used in these tests
    // exact.
    for (char16_t u : node.GetText().View())
        s += static_cast<char>(u);
    s += "(";
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const CQNXMLNode* child = node.GetChildAt(i);
        // Checking the back link while walking makes a round trip that loses a parent pointer
        // fail, even when the shape matches.
        EXPECT_EQ(child->GetParent(), &node);
        s += Describe(*child) + ",";
    }
    return s + ")";
}

class XmlNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration runs in every SetUp. The registry is what loading consults to create a node
        // class from its stored name.
        RegisterBaseClasses(ProgramClassRegistry());
        ProgramClassRegistry().Add(RUNTIME_CLASS(CTestElement));
        // root(1): a(2) [a1(3), a2(4)], b(5) [b1(6)], c(7)
        a = Add(&root, 2, u"a");
        a1 = Add(a, 3, u"a1");
        a2 = Add(a, 4, u"a2");
        b = Add(&root, 5, u"b");
        b1 = Add(b, 6, u"b1");
        c = Add(&root, 7, u"c");
    }

    // The root is a fixture member, not a heap node, and its descendants are reached through the
    // raw pointers below.
    CQNXMLNode root{1};
    CQNXMLNode *a, *a1, *a2, *b, *b1, *c;
};

}  // namespace

TEST_F(XmlNode, ConstructionAndBlankFlag)
{
    const CQNXMLNode fresh(9);
    EXPECT_EQ(fresh.m_typeCode, 9);
    // A fresh node starts with m_flags 1 and the other integers 0. The default constructor gives
    // type code 0.
    EXPECT_EQ(fresh.m_flags, 1);
    EXPECT_EQ(fresh.GetBlank(), 0);
    EXPECT_EQ(fresh.m_idClass, 0);
    EXPECT_EQ(fresh.m_class, 0);
    EXPECT_EQ(CQNXMLNode().m_typeCode, 0);

    struct Case { const char16_t* text; int blank; };
    // Only empty text and runs of ASCII spaces count as blank. An ideographic space, a tab, or
    // text with any other character does not.
    const Case cases[] = {{u"", 1}, {u"  ", 1}, {u" ", 1}, {u"\u3000", 0}, {u"\t", 0}, {u" a ", 0}};
    for (const Case& t : cases) {
        CQNXMLNode node;
        // SetText returns the blank flag it stores, and the pointer and CStringW overloads agree
        // on every case.
        EXPECT_EQ(node.SetText(t.text), t.blank);
        EXPECT_EQ(node.GetBlank(), t.blank);
        EXPECT_EQ(node.SetText(CStringW(t.text)), t.blank);
    }
    CQNXMLNode node;
    // The single-character overload follows the same rule and replaces the text, leaving exactly
    // "x".
    EXPECT_EQ(node.SetText(u' '), 1);
    EXPECT_EQ(node.SetText(u'x'), 0);
    EXPECT_EQ(node.GetText(), u"x");
}

TEST_F(XmlNode, PositionQueries)
{
    // A root reports index 0. Only the static helper on a null node gives -1.
    EXPECT_EQ(root.GetIndexInParent(), 0);
    EXPECT_EQ(a2->GetIndexInParent(), 1);
    EXPECT_EQ(c->GetIndexInParent(), 2);
    EXPECT_EQ(b1->GetRoot(), &root);
    EXPECT_EQ(root.GetRoot(), &root);

    // The second argument says whether the node itself is tested: with 0 the search starts at the
    // parent, with 1 it includes the node.
    EXPECT_EQ(b1->FindAncestorOfType(6, 0), nullptr);
    EXPECT_EQ(b1->FindAncestorOfType(6, 1), b1);
    EXPECT_EQ(b1->FindAncestorOfType(1, 0), &root);
    // The walk ends at the root, so with 0 the root's own type is not found.
    EXPECT_EQ(root.FindAncestorOfType(1, 0), nullptr);
    // The mask is tested against the type code, since every m_flags here is 1. a1's code 3 has bit
    // 0x2, a's code 2 has it, and none of 3, 2 or 1 has 0x8.
    EXPECT_EQ(a1->FindAncestorWithFlags(0x2, 1), a1);   // 3 has bit 2
    EXPECT_EQ(a1->FindAncestorWithFlags(0x2, 0), a);    // 2
    EXPECT_EQ(a1->FindAncestorWithFlags(0x8, 1), nullptr);

    // IsChild looks at direct children only. IsAncestorOf is strict, so a node is not its own
    // ancestor.
    EXPECT_EQ(root.IsChild(b), 1);
    EXPECT_EQ(root.IsChild(b1), 0);
    EXPECT_EQ(root.IsAncestorOf(b1), 1);
    EXPECT_EQ(root.IsAncestorOf(&root), 0);
    EXPECT_EQ(a->IsAncestorOf(b1), 0);
    EXPECT_EQ(root.IndexOfChild(c), 2);
    // IndexOfChild finds direct children only: a grandchild, or a node under another parent, gives
    // -1.
    EXPECT_EQ(root.IndexOfChild(a1), -1);
    EXPECT_EQ(c->IndexOfChild(a1), -1);
}

TEST_F(XmlNode, Neighbours)
{
    struct Case { const char* what; CQNXMLNode* got; CQNXMLNode* expected; };
    // Same-depth moves cross parents: after a2, the last child of a, comes b1, the first child of
    // a's next sibling. Past b1 there is nothing, because c has no children. FindDescendantOfType
    // counts the node itself. FindDescendantWithFlags searches in pre-order, so a, a1 and a2 are
    // tried before b, and a2 (code 4) is the first with bit 0x4, ahead of b (5) and c (7).
    const Case cases[] = {
        {"first child", root.GetFirstChild(), a},
        {"last child", root.GetLastChild(), c},
        {"no children", c->GetFirstChild(), nullptr},
        {"next sibling", a1->GetNextSibling(), a2},
        {"next of last", a2->GetNextSibling(), nullptr},
        {"prev sibling", b->GetPrevSibling(), a},
        {"prev of first", a->GetPrevSibling(), nullptr},
        {"siblings of root", root.GetNextSibling(), nullptr},
        {"next at same depth, sibling", a1->GetNextAtSameDepth(), a2},
        {"next at same depth, across", a2->GetNextAtSameDepth(), b1},
        {"next at same depth, parent's sibling has no children", b1->GetNextAtSameDepth(), nullptr},
        {"next at same depth of the root", root.GetNextAtSameDepth(), nullptr},
        {"prev at same depth, across", b1->GetPrevAtSameDepth(), a2},
        {"prev at same depth, parent is first", a1->GetPrevAtSameDepth(), nullptr},
        {"descendant of own type", root.FindDescendantOfType(1), &root},
        {"descendant of type", root.FindDescendantOfType(6), b1},
        {"descendant missing", a->FindDescendantOfType(6), nullptr},
        {"descendant with flags, pre-order", root.FindDescendantWithFlags(0x4), a2},
        {"child at index", root.GetChildAt(1), b},
        {"child outside the list", root.GetChildAt(3), nullptr},
    };
    for (const Case& t : cases)
        EXPECT_EQ(t.got, t.expected) << t.what;

    // The last child of the last child of a root.
    CQNXMLNode lone(1);
    // A chain with no siblings at any level, so the same-depth search runs out at the root and
    // returns null.
    CQNXMLNode* only = Add(&lone, 2);
    CQNXMLNode* leaf = Add(only, 3);
    EXPECT_EQ(leaf->GetNextAtSameDepth(), nullptr);
}

TEST_F(XmlNode, NullNodeHelpers)
{
    CQNXMLNode* none = nullptr;
    // orphan is offered to each null-parent helper and must still be parentless afterwards. It is
    // then attached to c and freed.
    auto* orphan = new CQNXMLNode(8);
    // The static helpers take the node first and do nothing on null. They return 0, -1 or nullptr,
    // matching the kind of result the member gives.
    EXPECT_EQ(CQNXMLNode::SetText(none, u"x"), 0);
    EXPECT_EQ(CQNXMLNode::SetText(none, CStringW(u"x")), 0);
    EXPECT_EQ(CQNXMLNode::SetText(none, u'x'), 0);
    EXPECT_EQ(CQNXMLNode::GetIndexInParent(none), -1);
    EXPECT_EQ(CQNXMLNode::GetRoot(none), nullptr);
    EXPECT_EQ(CQNXMLNode::FindAncestorOfType(none, 1, 1), nullptr);
    EXPECT_EQ(CQNXMLNode::FindAncestorWithFlags(none, 1, 1), nullptr);
    EXPECT_EQ(CQNXMLNode::IsChild(none, a), 0);
    EXPECT_EQ(CQNXMLNode::IsAncestorOf(none, a), 0);
    EXPECT_EQ(CQNXMLNode::AppendChild(none, orphan), -1);
    EXPECT_EQ(CQNXMLNode::InsertChildAt(none, 0, orphan), -1);
    CQNXMLNode::RemoveChildren(none, 0, 1);
    CQNXMLNode::RemoveChild(none, a);
    CQNXMLNode::RemoveAllChildren(none);
    CQNXMLNode::Detach(none);
    EXPECT_EQ(CQNXMLNode::DetachAndDelete(none), nullptr);
    EXPECT_EQ(orphan->GetParent(), nullptr);

    // The same helpers on a real node do the operation.
    EXPECT_EQ(CQNXMLNode::GetIndexInParent(b), 1);
    EXPECT_EQ(CQNXMLNode::AppendChild(c, orphan), 0);
    // DetachAndDelete unlinks the node from c, frees it and returns null, leaving c with no
    // children.
    EXPECT_EQ(CQNXMLNode::DetachAndDelete(orphan), nullptr);
    EXPECT_EQ(c->GetChildCount(), 0);
}

TEST_F(XmlNode, InsertingAndRemoving)
{
    auto* x = new CQNXMLNode(10);
    // InsertChildAt returns the index the node landed at, and later siblings shift: b moves from 1
    // to 2.
    EXPECT_EQ(root.InsertChildAt(1, x), 1);
    EXPECT_EQ(root.IndexOfChild(b), 2);
    EXPECT_EQ(x->GetParent(), &root);

    auto* y = new CQNXMLNode(11);
    // Root now holds a, x, b and c, so an index past the end appends y at 4.
    EXPECT_EQ(root.InsertChildAt(99, y), 4);  // beyond the end: appended
    auto* z = new CQNXMLNode(12);
    // InsertBefore is called on the sibling and places the argument just ahead of it in that
    // sibling's parent. Its result here is 0, not the new index.
    EXPECT_EQ(c->InsertBefore(z), 0);
    EXPECT_EQ(z->GetNextSibling(), c);

    // After z went in before c the list is a, x, b, z, c, y. RemoveChildren(1, 2) detaches x and b
    // without freeing them, so the test deletes them.
    root.RemoveChildren(1, 2);  // x and b
    EXPECT_EQ(x->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildCount(), 4);  // a, z, c, y
    EXPECT_EQ(root.GetChildAt(1), z);
    delete x;
    delete b;

    root.RemoveChild(y);
    EXPECT_EQ(y->GetParent(), nullptr);
    // A node that is no longer a child is ignored, and the count stays at 3.
    root.RemoveChild(y);  // no longer a child: nothing
    EXPECT_EQ(root.GetChildCount(), 3);
    delete y;

    // From a, z, c, a count running past the end is cut to the list, so only c goes.
    root.RemoveChildren(2, 5);  // cut to the list: c only
    EXPECT_EQ(root.GetChildCount(), 2);
    delete c;

    z->Detach();
    EXPECT_EQ(z->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildCount(), 1);
    // A second Detach on a parentless node does nothing, and DetachAndDelete still frees it.
    z->Detach();
    EXPECT_EQ(z->DetachAndDelete(), nullptr);

    // DeleteChildAt frees a1 and shifts a2 to the front. An index past the end does nothing.
    a->DeleteChildAt(0);
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(a->GetFirstChild(), a2);
    a->DeleteChildAt(5);
    EXPECT_EQ(a->GetChildCount(), 1);

    CQNXMLNode* kept = a2;
    // RemoveAllChildren detaches and keeps the children. DeleteAllChildren, below, frees them.
    a->RemoveAllChildren();
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_EQ(kept->GetParent(), nullptr);
    delete kept;

    root.DeleteAllChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST_F(XmlNode, MovingANodeTakesItOutOfItsFormerParent)
{
    // a1 moves from a to c: listed once, in c only.
    EXPECT_EQ(c->AppendChild(a1), 0);
    // Appending an attached node first takes it out of its old parent, so a drops to one child and
    // no longer lists a1.
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(a->IndexOfChild(a1), -1);
    EXPECT_EQ(a1->GetParent(), c);

    // Within one list: b moves to the front, then before c from the front.
    EXPECT_EQ(root.InsertChildAt(0, b), 0);
    EXPECT_EQ(root.GetFirstChild(), b);
    // Root is b, a, c. The removal happens before the insert position is taken, so b ends between
    // a and c, at 1. Taking c's index first would have put b last.
    EXPECT_EQ(c->InsertBefore(b), 0);
    EXPECT_EQ(root.GetChildAt(0), a);
    EXPECT_EQ(root.GetChildAt(1), b);
    EXPECT_EQ(root.GetChildAt(2), c);
    // Appending a node already in the list moves it to the end and returns its new index, 2, with
    // the count unchanged.
    EXPECT_EQ(root.AppendChild(a), 2);
    EXPECT_EQ(root.GetLastChild(), a);
    EXPECT_EQ(root.GetChildCount(), 3);

    // A node cannot become its own child or its descendant's.
    EXPECT_EQ(a->AppendChild(a), -1);
    EXPECT_EQ(a2->AppendChild(&root), -1);
    EXPECT_EQ(a2->InsertChildAt(0, a), -1);
    // InsertBefore returns 0 even here. a stays under root, because placing it beside its child a2
    // would nest a in itself, and a2 before itself stays at index 0 in a.
    EXPECT_EQ(a2->InsertBefore(a), 0);
    EXPECT_EQ(a2->InsertBefore(a2), 0);
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(a->IndexOfChild(a2), 0);
    EXPECT_EQ(a->AppendChild(nullptr), -1);
}

TEST_F(XmlNode, DeletingAnAttachedNodeLeavesItsParent)
{
    // Deleting a node that is still attached unlinks it first, so root keeps a and c, with c
    // moving to 1.
    delete b;
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChildAt(1), c);
}

TEST_F(XmlNode, SubtreeTextAndClasses)
{
    CQNXMLNode paragraph(0x20);
    Add(&paragraph, 1, u"ab");
    // From the paragraph, a line-break child adds \r\n in place of its text, its own children are
    // skipped, and empty texts add nothing.
    CQNXMLNode* lineBreak = Add(&paragraph, CQNXMLNode::kLineBreakType, u"ignored");
    Add(lineBreak, 1, u"also ignored");
    CQNXMLNode* inner = Add(&paragraph, 1, u"c");
    Add(inner, 1, u"d");
    Add(&paragraph, 1, u"");
    // The result replaces what the string held; the old contents do not remain.
    CStringW text(u"old");
    paragraph.GetSubtreeText(text);
    EXPECT_EQ(text, u"ab\r\ncd");
    // Started on the line-break node itself, the output is \r\n followed by its children's text.
    lineBreak->GetSubtreeText(text);
    EXPECT_EQ(text, u"\r\nalso ignored");

    root.m_class = 2;
    a->m_class = 5;
    // PropagateClass copies the root's m_class to every descendant, overwriting a's own 5.
    root.PropagateClass();
    for (CQNXMLNode* n : {a, a1, a2, b, b1, c})
        EXPECT_EQ(n->m_class, 2);
}

TEST_F(XmlNode, StreamFormMatchesTheTable)
{
    CQNXMLNode node(0x1234);
    node.SetText(u"ab");
    node.m_idClass = 3;
    node.m_class = 2;
    Add(&node, 5, u"");
    CQNXMLNode* second = Add(&node, 6, u"x");
    second->m_flags = 7;
    const Bytes nodeClass = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CQNXMLNode")});
    // After each node's text come, in order: type code, m_flags, the blank flag, m_idClass,
    // m_class and the child count, then each child. For the top node that is 0x1234, 1, 0 (since
    // "ab" is not blank), 3, 2 and 2 children. nodeClass precedes the first child only.
    const Bytes expected = Cat({
        {0x06, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}, Int32(0x1234), Int32(1), Int32(0), Int32(3), Int32(2), Int32(2),
        nodeClass, {0x02, 0, 0, 0, 0, 0}, Int32(5), Int32(1), Int32(1), Int32(0), Int32(0), Int32(0),
        {0x01, 0x80}, {0x04, 0, 0, 0, 'x', 0, 0, 0}, Int32(6), Int32(7), Int32(0), Int32(0), Int32(0), Int32(0),
    });
    EXPECT_EQ(StoreNode(node), expected);

    // A derived class writes its own field first and the element part last.
    CTestElement element;
    element.m_extra = -2;
    element.SetText(u"");
    // The derived node writes m_extra, -2, before its text. Its own type code 0x77 follows the
    // text, and the empty text gives blank 1.
    const Bytes derived = Cat({Int32(-2), {0x02, 0, 0, 0, 0, 0}, Int32(0x77), Int32(1), Int32(1), Int32(0),
                               Int32(0), Int32(0)});
    EXPECT_EQ(StoreNode(element), derived);
}

TEST_F(XmlNode, StreamRoundTripKeepsTextsIntegersOrderAndParents)
{
    a->m_idClass = 4;
    b1->m_flags = 9;
    b1->m_class = -3;
    // The attribute is stored before writing, yet the loaded root has none, so attributes do not
    // travel in the stream.
    root.StoreAttribute(u"id", u"kasen1");
    auto* element = new CTestElement;
    element->m_extra = 42;
    Add(element, 13, u"inside");
    // The element sits two levels down, under c, so loading must create a derived class by name
    // inside a subtree of base nodes.
    c->AppendChild(element);

    CMemFile file;
    CArchive store(&file, CArchive::store);
    // Unlike StoreNode, WriteObject also records the root's class, which ReadNewObject needs in
    // order to create the new root.
    store.WriteObject(&root);
    store.Close();
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    std::unique_ptr<CQNXMLNode> read = load.ReadNewObject<CQNXMLNode>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetParent(), nullptr);
    EXPECT_EQ(Describe(*read), Describe(root));
    EXPECT_TRUE(read->GetAttributes().empty());
    // The root's last child is c, and c's first child is the element appended above.
    const auto* readElement = dynamic_cast<const CTestElement*>(read->GetLastChild()->GetFirstChild());
    ASSERT_NE(readElement, nullptr);
    EXPECT_EQ(readElement->m_extra, 42);
}

TEST_F(XmlNode, LoadingAppendsAfterExistingChildrenAndKeepsAttributes)
{
    const Bytes bytes = StoreNode(*a);
    CQNXMLNode target(99);
    target.StoreAttribute(u"id", u"x");
    Add(&target, 50, u"mine");
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    // Loading into an existing node overwrites its integers and text with a's. target already had
    // one child, so a1 and a2 land at 1 and 2, for a count of 3, and its attribute stays.
    target.Serialize(ar);
    EXPECT_EQ(target.m_typeCode, 2);
    EXPECT_EQ(target.GetText(), u"a");
    ASSERT_EQ(target.GetChildCount(), 3);
    EXPECT_EQ(target.GetChildAt(0)->GetText(), u"mine");
    EXPECT_EQ(target.GetChildAt(2)->GetText(), u"a2");
    EXPECT_EQ(target.GetAttributes().size(), 1u);
}

// Children and attributes share one holder: dropping either leaves the other as it was.
TEST_F(XmlNode, ChildrenAndAttributesOutliveEachOther)
{
    CQNXMLNode node(0);
    node.StoreAttribute(u"id", u"keep");
    Add(&node, 1, u"c1");
    Add(&node, 2, u"c2");
    // Deleting every child leaves the attribute readable, and a later child is added as the only
    // one.
    node.DeleteAllChildren();
    EXPECT_EQ(node.GetChildCount(), 0);
    EXPECT_EQ(node.GetAttributes().at(u"id"), u"keep");
    Add(&node, 3, u"c3");
    EXPECT_EQ(node.GetChildAt(0)->GetText(), u"c3");

    // The reverse order: with no attribute ever stored, deleting the children leaves no
    // attributes, and both kinds can still be added afterwards.
    CQNXMLNode bare(0);
    Add(&bare, 1, u"c1");
    bare.DeleteAllChildren();
    EXPECT_TRUE(bare.GetAttributes().empty());
    bare.StoreAttribute(u"id", u"later");
    Add(&bare, 2, u"c2");
    EXPECT_EQ(bare.GetChildCount(), 1);
    EXPECT_EQ(bare.GetAttributes().size(), 1u);
}

TEST_F(XmlNode, CopyIntoAppendsCopiesAfterTheTargetsChildren)
{
    CQNXMLNode target(0);
    target.StoreAttribute(u"id", u"keep");
    Add(&target, 20, u"old1");
    Add(&target, 21, u"old2");
    // The source's integers and text are copied onto the target, and deep copies of its children
    // go after the target's own: old1, old2, a, b, c, so b's copy sits at 3. The target's
    // attribute and the source's children stay.
    root.CopyInto(&target);
    ASSERT_EQ(target.GetChildCount(), 5);
    EXPECT_EQ(target.GetChildAt(1)->GetText(), u"old2");
    EXPECT_EQ(Describe(*target.GetChildAt(3)), Describe(*b));
    EXPECT_NE(target.GetChildAt(3), b);
    EXPECT_EQ(target.m_typeCode, 1);
    EXPECT_EQ(target.GetAttributes().size(), 1u);
    EXPECT_EQ(root.GetChildCount(), 3);

    // A target of another class is left alone.
    CTestElement other;
    // A target whose class differs from the source's is left with no children and its own type
    // code 0x77. A null target is ignored.
    root.CopyInto(&other);
    EXPECT_EQ(other.GetChildCount(), 0);
    EXPECT_EQ(other.m_typeCode, 0x77);
    root.CopyInto(nullptr);

    // Copying into itself appends copies of its own children.
    b->CopyInto(b);
    ASSERT_EQ(b->GetChildCount(), 2);
    EXPECT_EQ(b->GetChildAt(1)->GetText(), u"b1");
}

TEST_F(XmlNode, MalformedStreamsRaiseAndChangeNothing)
{
    auto* element = new CTestElement;
    element->m_extra = 5;
    b1->AppendChild(element);
    // The good stream includes a derived element under b1, so the cuts fall inside base and
    // derived parts alike.
    const Bytes good = StoreNode(root);

    // Each bad stream is loaded into a target that already has text, an id class and a child.
    // After the exception its description must equal the snapshot, so nothing read before the
    // failure may reach the target.
    auto check = [](const Bytes& bytes, const CRuntimeClassRegistry& registry, const char* what) {
        CQNXMLNode target(99);
        target.SetText(u"keep");
        target.m_idClass = 8;
        Add(&target, 50, u"mine");
        const std::string before = Describe(target);
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load, &registry);
        EXPECT_THROW(target.Serialize(ar), CArchiveException) << what;
        EXPECT_EQ(Describe(target), before) << what;
    };

    CRuntimeClassRegistry registry;
    RegisterBaseClasses(registry);
    registry.Add(RUNTIME_CLASS(CTestElement));
    // Every proper prefix of the good stream must throw, from no bytes to one byte short.
    for (size_t n = 0; n < good.size(); ++n)
        check(Bytes(good.begin(), good.begin() + n), registry, ("cut at " + std::to_string(n)).c_str());

    // A program that lacks a class of the stream.
    CRuntimeClassRegistry fewer;
    // This registry lacks CTestElement, so the good stream names a class that it cannot create.
    RegisterBaseClasses(fewer);
    check(good, fewer, "unknown class");

    // head is an empty-text node without its child count, and emptyNode adds a count of 0. Each
    // case below appends its own count and children to head.
    const Bytes head = Cat({{0x02, 0, 0, 0, 0, 0}, Int32(1), Int32(1), Int32(1), Int32(0), Int32(0)});
    const Bytes emptyNode = Cat({{0x02, 0, 0, 0, 0, 0}, Int32(1), Int32(1), Int32(1), Int32(0), Int32(0), Int32(0)});
    const Bytes nodeClass = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, Ascii("CQNXMLNode")});
    check(Cat({head, Int32(-1)}), registry, "negative child count");
    const Bytes text = {0x02, 0, 0, 0, 0, 0};
    // 64 and -65 lie just outside -64..63, the values a signed 7-bit field holds.
    check(Cat({text, Int32(1), Int32(1), Int32(1), Int32(64), Int32(0), Int32(0)}), registry, "id class beyond 7 bits");
    check(Cat({text, Int32(1), Int32(1), Int32(1), Int32(0), Int32(-65), Int32(0)}), registry, "class beyond 7 bits");
    check(Cat({head, Int32(1), {0x00, 0x00}}), registry, "null child");
    // The child slot holds a registered class that is not a node.
    check(Cat({head, Int32(1), {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}, Ascii("CStringW"), {0x02, 0, 0, 0, 0, 0}}),
          registry, "child that is not a node");
    // The second child refers back to the first child object already read, which would list one
    // node twice.
    check(Cat({head, Int32(2), nodeClass, emptyNode, {0x02, 0x00}}), registry, "the same child twice");
    // The child refers back to the outer node, which would make the node its own child.
    check(Cat({head, Int32(1), nodeClass, head, Int32(1), {0x02, 0x00}}), registry, "a node inside itself");
    // The class header differs from nodeClass only in its schema.
    check(Cat({head, Int32(1), {0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00}, Ascii("CQNXMLNode"), emptyNode}), registry,
          "other schema");
    // The count says two children, but the stream ends after one.
    check(Cat({head, Int32(2), nodeClass, emptyNode}), registry, "fewer children than counted");

    CQNXMLNode target(99);
    CMemFile file(good);
    CArchive ar(&file, CArchive::load, &registry);
    // The same registry and target type load the good stream without error, so the failures above
    // come from the altered bytes alone.
    target.Serialize(ar);
    EXPECT_EQ(Describe(target), Describe(root));
}

TEST_F(XmlNode, TreesAsDeepAsTheLoadLimitRoundTrip)
{
    // chain(n) builds a single path of n nodes with type codes 1 to n and stores it with
    // WriteObject. The unique_ptr frees the chain once the bytes are taken.
    auto chain = [](int depth) {
        auto top = std::make_unique<CQNXMLNode>(1);
        CQNXMLNode* bottom = top.get();
        for (int i = 1; i < depth; ++i)
            bottom = Add(bottom, i + 1);
        return StoreBytes([&](CArchive& ar) { ar.WriteObject(top.get()); });
    };
    auto load = [](const Bytes& bytes) {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        return ar.ReadNewObject<CQNXMLNode>();
    };
    // A chain exactly kMaxLoadDepth deep loads, with its deepest node found by its type code. One
    // level more throws.
    std::unique_ptr<CQNXMLNode> read = load(chain(CArchive::kMaxLoadDepth));
    ASSERT_TRUE(read);
    EXPECT_NE(read->FindDescendantOfType(CArchive::kMaxLoadDepth), nullptr);
    EXPECT_THROW(load(chain(CArchive::kMaxLoadDepth + 1)), CArchiveException);
}
