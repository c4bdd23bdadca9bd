/*
 * Tests how inline edit nodes are written to and read back from archive streams. One test checks
 * the raw bytes each node's own Serialize writes. Others send nodes through NodeListToBytes and
 * NodeListFromBytes with a program-specific class registry, and check the class, children and
 * fields that come back, and that the copy lays out the same as the original. The last two tests
 * truncate or corrupt a stream and require that loading throws CArchiveException, or that whatever
 * loads can still be measured, laid out, drawn and hit-tested.
 */
#include "tests/nodes/node_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/edit_table.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/labelled_underline.h"
#include "nodes/node_archive.h"
#include "nodes/ruby.h"
#include "platform/memory_file.h"

#include <cstring>

using namespace nodetest;

namespace {

// Each registry is built once, on first use, as a function-local static, and is shared by every
// later call. Any program other than ProblemEditor gets the formula editor's registry.
const CRuntimeClassRegistry& Classes(NODE_PROGRAM program)
{
    static const CRuntimeClassRegistry problem = [] {
        CRuntimeClassRegistry r;
        RegisterNodeClasses(r, NODE_PROGRAM::ProblemEditor);
        return r;
    }();
    static const CRuntimeClassRegistry formula = [] {
        CRuntimeClassRegistry r;
        RegisterNodeClasses(r, NODE_PROGRAM::FormulaEditor);
        return r;
    }();
    return program == NODE_PROGRAM::ProblemEditor ? problem : formula;
}

// Holds only what the node's own Serialize writes, without the framing that NodeListToBytes adds.
// The archive is closed before Detach so its buffered bytes reach the file.
std::vector<BYTE> OwnBytes(CObject& node)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    node.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Reads the first count 32-bit values in host byte order. The caller must pass at least count * 4
// bytes, because nothing here checks the size.
std::vector<int32_t> Ints(const std::vector<BYTE>& bytes, size_t count)
{
    std::vector<int32_t> values(count);
    std::memcpy(values.data(), bytes.data(), count * 4);
    return values;
}

// Writes and reads back a one-element list. If the read yields nothing, the failed size check is
// recorded and null is returned, so callers test for null before using the result.
std::unique_ptr<CEditNode> RoundTrip(CEditNode* node, NODE_PROGRAM program = NODE_PROGRAM::ProblemEditor)
{
    CEditNode* nodes[] = {node};
    auto copies = NodeListFromBytes(NodeListToBytes(nodes), &Classes(program));
    EXPECT_EQ(copies.size(), 1u);
    return copies.empty() ? nullptr : std::move(copies[0]);
}

}  // namespace

TEST(InlineNodeStreams, OwnFieldsStandBeforeTheBaseForm)
{
    CEditKunten marks;
    marks.SetLimits(2, 60);
    // The two limits are the first two ints, before any base-class state.
    EXPECT_EQ(Ints(OwnBytes(marks), 2), (std::vector<int32_t>{2, 60}));

    CEditOkurigana kana;
    kana.m_pushToEnd = 1;
    EXPECT_EQ(Ints(OwnBytes(kana), 1), (std::vector<int32_t>{1}));

    CEditKanCR lineBreak;
    lineBreak.m_lineSpacing = 71;
    lineBreak.m_textAlign = 2;
    // Spacing 71 is the third int and alignment 2 the fifth; the other values are written by
    // default.
    EXPECT_EQ(Ints(OwnBytes(lineBreak), 5), (std::vector<int32_t>{16, 0, 71, 0, 2}));

    CEditKan cell;
    cell.m_hyphenMode = 1;
    const std::vector<BYTE> cellBytes = OwnBytes(cell);
    EXPECT_EQ(Ints(cellBytes, 1), (std::vector<int32_t>{1}));
    // Then the anchor in the character's form: its content state first.
    CEditChar space(u'\u3000');
    const std::vector<BYTE> anchorBytes = OwnBytes(space);
    // Bytes 4 to 8 follow the single int hyphen mode, so they start the anchor's form.
    EXPECT_EQ(std::vector<BYTE>(cellBytes.begin() + 4, cellBytes.begin() + 8),
              std::vector<BYTE>(anchorBytes.begin(), anchorBytes.begin() + 4));

    // A table carries the node part, not the container's margins and layout boxes.
    CEditTable table;
    table.Create(1, 2);
    const std::vector<BYTE> tableBytes = OwnBytes(table);
    EXPECT_EQ(Ints(tableBytes, 2), (std::vector<int32_t>{1, 2}));
    CEditNode plain(EditKind::Code(EditKind::kTable));
    // Offset 8 skips the two ints, 1 row and 2 columns, that the table writes itself.
    EXPECT_EQ(Ints(std::vector<BYTE>(tableBytes.begin() + 8, tableBytes.end()), 1), Ints(OwnBytes(plain), 1));
}

TEST(InlineNodeStreams, CellsComeBackInTheirFormAndLayTheSameOut)
{
    CreateGdiResources();
    CEditKan cell;
    cell.BuildFromText(u"漢", 0, nullptr);
    cell.SetReturnMarkText(u"一レ", nullptr);
    // Mode is set to 1 and then back to 0, so the copy must keep the last value, 0.
    cell.SetMode(1, nullptr, nullptr);
    cell.SetMode(0, nullptr, nullptr);
    cell.LockSubBoxes(1);
    auto copy = RoundTrip(&cell);
    auto* back = dynamic_cast<CEditKan*>(copy.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_hyphenMode, 0);
    ASSERT_EQ(back->GetChildCount(), 7);
    EXPECT_EQ(back->GetPunctuationBox()->m_spacing, 60);
    EXPECT_EQ(back->GetReturnMarkBox()->m_maxChars, 2);
    EXPECT_EQ(back->GetRightKanaBox()->m_pushToEnd, 1);
    CStringW marks;
    EXPECT_EQ(back->GetReturnMarkText(marks), 1);
    EXPECT_EQ(marks, CStringW(u"一レ"));
    EXPECT_EQ(back->GetHyphenAnchor().GetText(), cell.GetHyphenAnchor().GetText());

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    // The original and the copy get identical measure and layout contexts. Each row ascent comes
    // from that node's own measurement, so any difference in the child rectangles comes from the
    // stream.
    for (CEditKan* each : {&cell, back}) {
        LAYOUT_CONTEXT measure = MeasureContext(10000);
        each->Measure(&dc, &map, &measure);
        LAYOUT_CONTEXT layout = LayoutContext(0, 0);
        layout.rowAscent = each->m_ascent;
        each->Layout(&layout, 0);
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(SameRect(back->GetEditChild(i)->m_rcLayout, cell.GetEditChild(i)->m_rcLayout)) << i;
}

TEST(InlineNodeStreams, EveryInlineClassComesBackWithItsChildren)
{
    CEditTable table;
    table.Create(2, 2);
    auto tableCopy = RoundTrip(&table);
    auto* tableBack = dynamic_cast<CEditTable*>(tableCopy.get());
    ASSERT_NE(tableBack, nullptr);
    EXPECT_EQ(tableBack->GetRows(), 2);
    EXPECT_TRUE(tableBack->HasGridShape());
    // Child 3 is the fourth child, the last of the 2 x 2 grid's cells.
    EXPECT_NE(dynamic_cast<CEditCell*>(tableBack->GetEditChild(3)), nullptr);

    CEditRuby ruby;
    ruby.AppendChild(new CEditRubyBase());
    ruby.AppendChild(new CEditRubyText());
    AddCR(ruby.GetEditChild(1), 1);
    // Ruby is read back with the formula editor's classes.
    auto rubyCopy = RoundTrip(&ruby, NODE_PROGRAM::FormulaEditor);
    ASSERT_NE(dynamic_cast<CEditRuby*>(rubyCopy.get()), nullptr);
    EXPECT_NE(dynamic_cast<CEditRubyText*>(rubyCopy->GetEditChild(1)), nullptr);

    CEditKasen kasen;
    AddChar(&kasen, u'a');
    auto kasenCopy = RoundTrip(&kasen);
    ASSERT_NE(dynamic_cast<CEditKasen*>(kasenCopy.get()), nullptr);
    // The copy carries label number 1 with an empty label text.
    EXPECT_EQ(static_cast<CEditKasen*>(kasenCopy.get())->m_labelNumber, 1);
    EXPECT_TRUE(static_cast<CEditKasen*>(kasenCopy.get())->GetLabel().GetText().IsEmpty());

    CEditCyukai answer;
    answer.AddLineBreak(0);
    EXPECT_NE(dynamic_cast<CEditCyukai*>(RoundTrip(&answer).get()), nullptr);

    // The reading-mark editor's root belongs to the problem editor's classes only.
    CEditEditKan root;
    EXPECT_NE(RoundTrip(&root).get(), nullptr);
    CEditNode* nodes[] = {&root};
    // Loading with the wrong program's registry throws rather than returning a partial list.
    EXPECT_THROW(NodeListFromBytes(NodeListToBytes(nodes), &Classes(NODE_PROGRAM::FormulaEditor)), CArchiveException);
}

TEST(InlineNodeStreams, DamagedStreamsAreRefused)
{
    CEditKan cell;
    cell.BuildEmpty(0);
    CEditNode* nodes[] = {&cell};
    const std::vector<BYTE> bytes = NodeListToBytes(nodes);
    // Prefixes of length 0, 5, 10 and so on are tried. The full stream is never reached, so every
    // length tested must throw.
    for (size_t length = 0; length < bytes.size(); length += 5) {
        EXPECT_THROW(NodeListFromBytes(std::span<const BYTE>(bytes.data(), length), &Classes(NODE_PROGRAM::ProblemEditor)),
                     CArchiveException)
            << length;
    }
}

TEST(InlineNodeStreams, AlteredStreamsLoadSafelyOrAreRefusedAndWhatLoadsIsDrawnSafely)
{
    CreateGdiResources();
    CEditKan cell;
    cell.m_hyphenMode = 1;
    cell.BuildFromText(u"漢", 1, nullptr);
    CEditTable table;
    table.Create(1, 2);
    CEditRuby ruby;
    ruby.AppendChild(new CEditRubyBase());
    ruby.AppendChild(new CEditRubyText());
    CEditCyukai answer;
    answer.AddLineBreak(0);
    CEditNode* nodes[] = {&cell, &table, &ruby, &answer};
    const std::vector<BYTE> bytes = NodeListToBytes(nodes);

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    int loaded = 0;
    // Each byte is inverted on its own, one copy of the stream per position.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<BYTE> altered = bytes;
        altered[at] ^= 0xFF;
        std::vector<std::unique_ptr<CEditNode>> copies;
        try {
            copies = NodeListFromBytes(altered, &Classes(NODE_PROGRAM::ProblemEditor));
        } catch (const CArchiveException&) {
            // A refused stream counts as acceptable and is not drawn.
            continue;
        }
        ++loaded;
        for (auto& node : copies) {
            LAYOUT_CONTEXT measure = MeasureContext(10000);
            node->Measure(&dc, &map, &measure);
            LAYOUT_CONTEXT layout = LayoutContext(0, 0);
            // Unlike the round-trip layout check, rowAscent is left at its default here.
            node->Layout(&layout, 0);
            LAYOUT_CONTEXT draw;
            node->Draw(&dc, &map, &draw);
            int after = 0;
            node->HitTest(10, 10, &after);
            // Recorded drawing calls are cleared after each node so they do not pile up across
            // iterations.
            dc.ClearCalls();
        }
    }
    // At least one altered stream must load, so the drawing path is actually exercised.
    EXPECT_GT(loaded, 0);
}
