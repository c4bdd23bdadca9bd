// Page furniture: points-label texts, the page-break block's line, its measuring (typed nodes are
// hidden, never deleted, so undo records stay valid), its drawing only on screen, and the text
// box's first line.
#include "nodes/page_furniture.h"

#include "nodes/caret.h"
#include "nodes/edit_print.h"
#include "nodes/undo.h"
#include "tests/nodes/node_fixture.h"

#include <gtest/gtest.h>

using namespace nodetest;

TEST(PageFurniture, PointsLabelTexts)
{
    struct Case {
        int style;
        int p1, p2, p3;
        const char16_t* fence;
        bool vertical;
        bool majorPart;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, 0, 0, 20, u"（", false, true, u"（20点）"},
        {1, 0, 0, 20, u"（", true, true, u"（２０点）"},
        {2, 5, 4, 20, u"（", false, true, u"（各5点×4＝20点）"},
        {2, 5, 4, 20, u"（", true, true, u"（各５点×４＝２０点）"},
        {3, 5, 0, 20, u"（", false, true, u"（各5点：計20点）"},
        {3, 5, 0, 20, u"（", true, true, u"（各５点：計２０点）"},
        {4, 0, 0, 3, u"（", false, false, u"（3点）"},
        {4, 0, 0, 3, u"（", false, true, u"（計3点）"},
        {4, 0, 0, 3, u"（", true, true, u"（計３点）"},
        {4, 0, 0, 3, u"（", true, false, u"（３点）"},
        {1, 0, 0, 7, u"［", false, true, u"［7点］"},
        {1, 0, 0, 7, u"[", false, true, u"（7点）"},
        {0, 0, 0, 7, u"（", false, true, u"（ --- 点）"},
        {5, 0, 0, 7, u"［", true, true, u"［ --- 点］"},
    };
    for (const Case& c : cases) {
        HAITEN_INFO info;
        info.style = c.style;
        info.p1 = c.p1;
        info.p2 = c.p2;
        info.p3 = c.p3;
        info.fence = c.fence;
        EXPECT_EQ(HaitenText(info, c.vertical, c.majorPart), CStringW(c.expected)) << c.style;
    }
}

// The label takes its own font from construction (height -371 and a fixed face name, compared byte
// for byte), and this test checks that measuring it under a numbered question part yields the
// style-4 text without the "計" prefix.
TEST(PageFurniture, PointsLabelMeasuresFromItsPartAndDrawsInItsOwnFont)
{
    CEditPrint root;
    auto* part = new CEditSentence();
    part->m_questionNumber = 1;
    part->m_subQuestionNumber = 2;
    root.AppendChild(part);
    auto* label = new CEditHaiten();
    // The font is checked before the label joins a part, so these values come from the constructor
    // alone.
    EXPECT_EQ(label->m_lf->lfHeight, -371);
    EXPECT_EQ(std::string(label->m_lf->lfFaceName), "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    label->m_info.style = 4;
    label->m_info.p3 = 3;
    part->AppendChild(label);
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    LAYOUT_CONTEXT context = MeasureContext(10000);
    label->Measure(&dc, &map, &context);
    EXPECT_EQ(label->GetText(), u"（3点）");
    EXPECT_GT(label->m_width, 1);
    // Setting m_hidden to 1 makes Measure collapse the label to a width of exactly 1 instead of
    // its text width.
    label->m_hidden = 1;
    label->Measure(&dc, &map, &context);
    EXPECT_EQ(label->m_width, 1);
    label->m_hidden = 0;
    // The label is measured again while visible so that it has text boxes for the Layout and Draw
    // calls below.
    label->Measure(&dc, &map, &context);

    // The shared font of the row is not used, and is handed back afterwards.
    CFont shared;
    // The shared row font is deliberately given a different height (-999) so that drawing with it
    // instead of the label's own -371 would show up in the recorded TextOutW call.
    LOGFONTA other{};
    other.lfHeight = -999;
    shared.CreateFontIndirect(&other);
    LAYOUT_CONTEXT draw = LayoutContext(0, 0);
    draw.font = shared;
    label->Layout(&draw, 0);
    // Each device gets exactly one TextOutW call: the screen draws in 0xFF00FF and the printer in
    // COLORREF 0, both with the label's own font. Afterwards draw.font must again be the shared
    // font, on both passes.
    for (auto [kind, color] : {std::pair{DeviceKind::Screen, 0xFF00FFu}, std::pair{DeviceKind::Printer, 0u}}) {
        CRecordingDC target(kind);
        label->Draw(&target, &map, &draw);
        const auto texts = target.CallsOf(GdiOp::TextOutW);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].textColor, color);
        EXPECT_EQ(texts[0].font.lfHeight, -371);
        EXPECT_EQ(draw.font, HFONT(shared));
    }
}

TEST(PageFurniture, PageBreakLineAndTextBoxLine)
{
    // Fill gives the page-break block a single CEditCR child carrying the text, a grey colour of
    // 0x808080 and a font height of -282.
    CEditKaiPage pageBreak;
    EXPECT_EQ(pageBreak.GetKind(), EditKind::Code(EditKind::kKaiPage));
    pageBreak.Fill();
    ASSERT_EQ(pageBreak.GetChildCount(), 1);
    auto* line = dynamic_cast<CEditCR*>(pageBreak.GetChildAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetText(), u"----- 改ページ -----");
    EXPECT_EQ(line->m_color, 0x808080u);
    EXPECT_EQ(line->m_lf->lfHeight, -282);

    CEditGai textBox;
    EXPECT_EQ(textBox.GetKind(), EditKind::Code(EditKind::kGai));
    // AddLineBreak(0) on an empty text box leaves it with exactly one child, and that child is a
    // CEditCR.
    textBox.AddLineBreak(0);
    ASSERT_EQ(textBox.GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<CEditCR*>(textBox.GetChildAt(0)), nullptr);
    EXPECT_EQ(CEditKimeiran().GetKind(), EditKind::Code(EditKind::kKimeiran));
}

TEST(PageFurniture, PageBreakShowsOnScreenOnlyAndOnlyItsMarkedLine)
{
    CEditPrint root;
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    root.AppendChild(pageBreak);
    CEditNode* marked = pageBreak->GetEditChild(0);

    // Nodes that reached the block (a paste, an older file); undo records may name them.
    std::vector<CEditNode*> typed;
    // Each character is inserted at index size()-1, so 'a' goes to 0 and then 'b' to 1. Both end
    // up in front of the marked line, which moves to index 2.
    for (char16_t c : std::u16string_view(u"ab")) {
        typed.push_back(new CEditChar(c));
        pageBreak->InsertChildAt(static_cast<int>(typed.size()) - 1, typed.back());
    }
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    LAYOUT_CONTEXT context = MeasureContext(10000);
    pageBreak->Measure(&dc, &map, &context);
    // Still in the block (the sanitizers would report a freed one), hidden by the system.
    ASSERT_EQ(pageBreak->GetChildCount(), 3);
    // After Measure, each typed node is still at its index with m_hidden 2, while the marked line
    // stays at m_hidden 0.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pageBreak->IndexOfChild(typed[static_cast<size_t>(i)]), i);
        EXPECT_EQ(typed[static_cast<size_t>(i)]->m_hidden, 2);
    }
    EXPECT_EQ(pageBreak->GetEditChild(2), marked);
    EXPECT_EQ(marked->m_hidden, 0);
    EXPECT_GT(pageBreak->GetBoxCount(), 0);
    // Taken out again (as undoing the paste does), the block keeps its marked line.
    for (CEditNode* node : typed)
        delete node;
    // Deleting a typed node detaches it from the block, so the count drops from 3 to 1 while the
    // marked line remains.
    EXPECT_EQ(pageBreak->GetChildCount(), 1);

    LAYOUT_CONTEXT place = LayoutContext(0, 0);
    pageBreak->Layout(&place, 0);
    CRecordingDC screen;
    pageBreak->Draw(&screen, &map, &place);
    EXPECT_FALSE(screen.CallsOf(GdiOp::TextOutW).empty());
    CRecordingDC printer(DeviceKind::Printer);
    pageBreak->Draw(&printer, &map, &place);
    // On a printer the page break records no drawing at all, whereas on the screen it records at
    // least one TextOutW.
    EXPECT_TRUE(printer.Drawings().empty());

    // A hidden page break measures to nothing.
    pageBreak->m_hidden = 1;
    // Setting m_hidden to 1 on the block itself makes Measure produce no boxes and a height of 0.
    pageBreak->Measure(&dc, &map, &context);
    EXPECT_EQ(pageBreak->GetBoxCount(), 0);
    EXPECT_EQ(pageBreak->m_height, 0);
}

TEST(PageFurniture, TypingIntoAPageBreakIsRefused)
{
    CEditPrint root;
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    root.AppendChild(pageBreak);
    CCaret caret;
    // The caret sits on the marked line, the only child the block has.
    caret.SetCaretNode(pageBreak->GetEditChild(0));
    CUndoGroup group;
    CStringW text(u"x");
    EXPECT_FALSE(pageBreak->InsertChars(&caret, &text, &group));
    EXPECT_FALSE(pageBreak->InsertString(&caret, &text, &group));
    EXPECT_FALSE(pageBreak->InsertLineBreak(&caret, &group));
    // All three refused insertions leave the block's single child in place and add nothing to the
    // undo group.
    EXPECT_EQ(pageBreak->GetChildCount(), 1);
    EXPECT_EQ(group.GetCount(), 0);
}

TEST(PageFurniture, DefaultNameFieldCellsInBothDirections)
{
    // Each cell's text with line breaks as "/" and U+3000 as "_", in front of its own content.
    auto cellText = [](int column, int vertical) {
        // Each cell starts with one CEditCR. FillDefaultCell puts its content in front of that
        // line, which is why every expected string ends in "/".
        CEditContainer cell(EditKind::Code(EditKind::kCell));
        cell.AppendChild(new CEditCR(vertical));
        CEditKimeiran::FillDefaultCell(&cell, column, vertical);
        std::u16string text;
        for (int i = 0; i < cell.GetChildCount(); ++i) {
            const CEditNode* node = cell.GetEditChild(i);
            if (node->HasKindFlags(EditKind::kLineBreak))
                text += u'/';
            else
                text += node->GetText().View() == u"\u3000" ? std::u16string(u"_") : std::u16string(node->GetText().View());
        }
        return text;
    };
    // The spaces helper returns n underscores, each standing for one U+3000 in the cell text.
    auto spaces = [](int n) { return std::u16string(static_cast<size_t>(n), u'_'); };
    // In the horizontal cells, column 0 reads two breaks, 6 spaces, "テスト" and then 4 spaces.
    // Column 2 begins with "得点" and has no leading breaks. The vertical cells below keep the same
    // shape with fewer spaces, for example 3 and 2 around "テスト".
    EXPECT_EQ(cellText(0, 0), u"//" + spaces(6) + u"テスト" + spaces(4) + u"/");
    EXPECT_EQ(cellText(1, 0), u"//" + spaces(6) + u"年" + spaces(6) + u"組" + spaces(6) + u"番（名前）" + spaces(27) + u"/");
    EXPECT_EQ(cellText(2, 0), u"得点" + spaces(7) + u"//" + spaces(7) + u"／１００/");
    EXPECT_EQ(cellText(0, 1), u"//" + spaces(3) + u"テスト" + spaces(2) + u"/");
    EXPECT_EQ(cellText(1, 1), u"//" + spaces(3) + u"年" + spaces(3) + u"組" + spaces(3) + u"番（名前）" + spaces(19) + u"/");
    EXPECT_EQ(cellText(2, 1), u"得点" + spaces(4) + u"//" + spaces(4) + u"／１００/");
}
