// The embedded-object node: its stream (path, item, node part) in the node archive and on the
// clipboard, its size rules, and the placeholder of an object whose file could not be read.
#include "nodes/edit_object.h"

#include "nodes/display_map.h"
#include "nodes/edit_kind.h"
#include "nodes/node_archive.h"
#include "platform/embedding.h"
#include "platform/gdi_recording.h"
#include "tests/support/stream_bytes.h"

#include <gtest/gtest.h>

namespace {

// Builds a node whose client item has a fixed class name, a 3000 by 2000 extent and the given
// storage bytes; the layout rectangle (10..3010, 20..2020) and the size match that extent, and the
// node takes ownership of the item.
std::unique_ptr<CEditObject> Object(const std::string& path, const std::string& storage)
{
    Embedding::OBJECT_RECORD record;
    record.className = "Vumat.Document";
    record.state.extent = SIZE{3000, 2000};
    record.state.storage.assign(storage.begin(), storage.end());
    auto item = std::make_unique<COleClientItem>();
    item->SetRecord(record);
    auto node = std::make_unique<CEditObject>();
    node->SetClientItem(std::move(item));
    node->m_strFile = path;
    node->m_rcLayout = RECT{10, 20, 3010, 2020};
    node->m_width = 3000;
    node->m_height = 2000;
    return node;
}

// Node classes for the problem-editor program, registered once on the first call and shared by the
// tests that read nodes back.
const CRuntimeClassRegistry& Classes()
{
    static const CRuntimeClassRegistry registry = [] {
        CRuntimeClassRegistry classes;
        RegisterNodeClasses(classes, NODE_PROGRAM::ProblemEditor);
        return classes;
    }();
    return registry;
}

// Empty document type whose address the item factory should receive.
class TestDocument : public COleDocument {};

}  // namespace

// The stream is the path as a length byte and its characters (12 for paper-01.bin), then the
// item's own stream, which opens with the five tag bytes, then the base node's part.
TEST(EditObject, StreamsThePathThenTheItemThenTheNodePart)
{
    auto node = Object("paper-01.bin", "abc");
    const Bytes stored = StoreBytes([&](CArchive& ar) { node->Serialize(ar); });
    const Bytes path = Cat({Bytes{12}, Ascii("paper-01.bin")});
    const Bytes item = StoreBytes([&](CArchive& ar) { node->GetClientItem()->Serialize(ar); });
    const Bytes nodePart = StoreBytes([&](CArchive& ar) { node->CEditNode::Serialize(ar); });
    EXPECT_EQ(stored, Cat({path, item, nodePart}));
    EXPECT_EQ(Bytes(item.begin(), item.begin() + 5), Ascii("QNOBJ"));
}

// A node-list round trip restores kind, path, storage and layout, and the item created on read
// points back to the new node.
TEST(EditObject, ANodeListReadsBackWithTheItemMadeForTheArchivesDocument)
{
    auto node = Object("x.bin", "storage bytes");
    CEditNode* list[] = {node.get()};
    const std::vector<BYTE> bytes = NodeListToBytes(list);

    auto read = NodeListFromBytes(bytes, &Classes());
    ASSERT_EQ(read.size(), 1u);
    auto* again = dynamic_cast<CEditObject*>(read[0].get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetKind(), EditKind::Code(EditKind::kObject));
    EXPECT_EQ(again->m_strFile, "x.bin");
    ASSERT_NE(again->GetClientItem(), nullptr);
    EXPECT_EQ(again->GetClientItem()->GetOwner(), again);
    EXPECT_EQ(again->GetClientItem()->GetDocument(), nullptr) << "read without a document";
    EXPECT_EQ(again->GetClientItem()->GetStorage(), node->GetClientItem()->GetStorage());
    EXPECT_EQ(again->m_rcLayout.right, 3010);

    // The program's factory makes the items, for the document the archive names.
    TestDocument document;
    COleDocument* madeFor = nullptr;
    // SetFactory returns the factory it replaces, which is restored after the read so that other
    // tests get the former one.
    auto former = COleClientItem::SetFactory([&](COleDocument* doc) {
        madeFor = doc;
        return std::make_unique<COleClientItem>(doc);
    });
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load, &Classes());
    // Items created while reading get this document because the archive carries it.
    ar.m_pDocument = &document;
    auto list2 = ReadNodeList(ar);
    COleClientItem::SetFactory(former);
    ASSERT_EQ(list2.size(), 1u);
    EXPECT_EQ(madeFor, &document);
    EXPECT_EQ(dynamic_cast<CEditObject*>(list2[0].get())->GetClientItem()->GetDocument(), &document);
}

TEST(EditObject, ADamagedItemInANodeListFailsTheWholeRead)
{
    auto node = Object("x.bin", "abc");
    CEditNode* list[] = {node.get()};
    std::vector<BYTE> bytes = NodeListToBytes(list);
    // The item's record begins after the list count, the class tag and the path.
    const auto tag = std::search(bytes.begin(), bytes.end(), std::begin("QNOBJ"), std::end("QNOBJ") - 1);
    ASSERT_NE(tag, bytes.end());
    tag[5] = 9;  // version 9
    // A bad item version makes the whole list read throw rather than losing only this node.
    EXPECT_THROW(NodeListFromBytes(bytes, &Classes()), CArchiveException);
}

// Measure takes the size from the layout rectangle and sets ascent and axis to half the height
// (800 gives 400); Layout moves the rectangle to the context origin and keeps its size, so the
// bottom is 700 + 800 = 1500.
TEST(EditObject, MeasureTakesTheRectanglesSizeAndLayoutPlacesIt)
{
    auto node = Object("", "");
    node->m_rcLayout = RECT{0, 0, 1200, 800};
    node->Measure(nullptr, nullptr, nullptr);
    EXPECT_EQ(node->m_width, 1200);
    EXPECT_EQ(node->m_height, 800);
    EXPECT_EQ(node->m_ascent, 400);
    EXPECT_EQ(node->m_axis, 400);
    LAYOUT_CONTEXT context{};
    context.originX = 500;
    context.originY = 700;
    node->Layout(&context, 0);
    EXPECT_EQ(node->m_rcLayout.left, 500);
    EXPECT_EQ(node->m_rcLayout.bottom, 1500);

    CEditObject empty;
    empty.m_rcLayout = RECT{0, 0, 10, 10};
    empty.m_width = 99;
    empty.Measure(nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.m_width, 99) << "without an item nothing is measured";
}

// An object whose side file could not be read keeps its name and size, is measured, draws as a
// frame with its name inside, and stays a placeholder through the node archive (undo, clipboard);
// taking an item makes it an object again.
TEST(EditObject, APlaceholderDrawsAFrameWithItsNameAndKeepsItThroughStreams)
{
    CEditObject node;
    // A placeholder keeps its name and width 3000 but is given height 0; Measure replaces that
    // height with the fixed side.
    node.MakePlaceholder("paper-02.bin", 3000, 0);
    EXPECT_TRUE(node.IsPlaceholder());
    EXPECT_EQ(node.GetClientItem(), nullptr);
    node.Measure(nullptr, nullptr, nullptr);
    EXPECT_EQ(node.m_width, 3000);
    EXPECT_EQ(node.m_height, CEditObject::kPlaceholderSide);
    LAYOUT_CONTEXT context{};
    context.originX = 100;
    // Layout at originX 100 places the frame where the loop below expects it, from 100 to 3100
    // across.
    node.Layout(&context, 0);

    // Both directions must draw one Rectangle and one clipped ExtTextOutW; vertical turns the
    // name's font by escapement 2700, and the start point must lie inside the frame.
    for (const int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CDisplayMap map;
        map.SetResolution(2540, 2540, 100);  // one pixel per 1/100 mm
        map.SetVertical(vertical);
        CRecordingDC dc;
        LAYOUT_CONTEXT draw{};
        node.Draw(&dc, &map, &draw);
        RECT frame{100, 0, 3100, 1000};
        // The expected frame passes through the same map that the drawing used, so both are
        // compared in device units.
        map.DocToDeviceRect(&frame);
        const std::vector<GdiCall> frames = dc.CallsOf(GdiOp::Rectangle);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].rect.left, frame.left);
        EXPECT_EQ(frames[0].rect.bottom, frame.bottom);
        const std::vector<GdiCall> names = dc.CallsOf(GdiOp::ExtTextOutW);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].text, u"paper-02.bin");
        EXPECT_TRUE(names[0].hasRect && names[0].options & ETO_CLIPPED) << "the name stays inside its frame";
        EXPECT_EQ(names[0].font.lfEscapement, vertical ? 2700 : 0);
        EXPECT_TRUE(names[0].points[0].x >= frame.left && names[0].points[0].x <= frame.right);
        EXPECT_TRUE(names[0].points[0].y >= frame.top && names[0].points[0].y <= frame.bottom);
    }

    // The placeholder state, the reference name and the width survive the node archive.
    CEditNode* list[] = {&node};
    auto read = NodeListFromBytes(NodeListToBytes(list), &Classes());
    ASSERT_EQ(read.size(), 1u);
    auto* again = dynamic_cast<CEditObject*>(read[0].get());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsPlaceholder());
    EXPECT_EQ(again->GetReference(), "paper-02.bin");
    EXPECT_EQ(again->m_rcLayout.right - again->m_rcLayout.left, 3000);

    // A node without an item whose path names a folder is none; taking an item ends one.
    CEditObject empty;
    empty.m_strFile = "/papers/p-01.bin";
    CEditNode* emptyList[] = {&empty};
    auto readEmpty = NodeListFromBytes(NodeListToBytes(emptyList), &Classes());
    EXPECT_FALSE(dynamic_cast<CEditObject*>(readEmpty[0].get())->IsPlaceholder());
    again->SetClientItem(std::make_unique<COleClientItem>());
    EXPECT_FALSE(again->IsPlaceholder());
}
