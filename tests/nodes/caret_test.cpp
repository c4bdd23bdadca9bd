#include "nodes/caret.h"

#include "base/gdi_cache.h"
#include "nodes/edit_char.h"
#include "nodes/edit_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Nodes of no tree, which the caret only names.
CEditNode* FakeNode(int n)
{
    static CEditNode nodes[3];
    return &nodes[n];
}

} // namespace

TEST(Caret, ResetTakesTheDefaultFontOfTheWritingDirection)
{
    CCaret caret;
    caret.SetCaretNode(FakeNode(1));
    caret.m_rememberedX = -1;
    caret.m_color.m_color = 0xFF;
    caret.Reset(1);
    EXPECT_EQ(caret.CaretNode(), nullptr);
    EXPECT_EQ(caret.m_rememberedX, 0);
    EXPECT_EQ(caret.m_color.m_color, 0u);
    EXPECT_STREQ(caret.m_logFont.lfFaceName, "@\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9");  // @ＭＳ 明朝
    EXPECT_EQ(caret.m_logFont.lfEscapement, 2700);
    EXPECT_EQ(caret.m_logFont.lfHeight, -371);

    caret.Reset();
    EXPECT_STREQ(caret.m_logFont.lfFaceName, kMsPMinchoFace);
    EXPECT_EQ(caret.m_logFont.lfEscapement, 0);
}

TEST(Caret, ClearSelectionKeepsTheCaret)
{
    CCaret caret;
    caret.SetAnchorNode(FakeNode(1));
    caret.SetAnchorAfter(1);
    caret.SetCaretNode(FakeNode(2));
    caret.SetCaretAfter(1);
    caret.ClearSelection();
    EXPECT_EQ(caret.AnchorNode(), nullptr);
    EXPECT_EQ(caret.AnchorAfter(), 0);
    EXPECT_EQ(caret.CaretNode(), FakeNode(2));
    EXPECT_EQ(caret.CaretAfter(), 1);
}

TEST(Caret, TypingFaceComesOnlyFromTheInstalledList)
{
    LOGFONTA installed{};
    std::strcpy(installed.lfFaceName, "Caret Test Face");
    installed.lfCharSet = 77;
    installed.lfPitchAndFamily = 0x31;
    installed.lfHeight = 999;
    CGdiCache::Instance().InstalledFonts().Add(installed, NEWTEXTMETRICA{});

    CCaret caret;
    const LOGFONTA before = caret.m_logFont;
    caret.SetTypingFace("Not Installed Anywhere");
    EXPECT_EQ(std::memcmp(&before, &caret.m_logFont, sizeof before), 0);

    caret.SetTypingFace("Caret Test Face");
    EXPECT_STREQ(caret.m_logFont.lfFaceName, "Caret Test Face");
    EXPECT_EQ(caret.m_logFont.lfCharSet, 77);
    EXPECT_EQ(caret.m_logFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(caret.m_logFont.lfHeight, -371);
    EXPECT_STREQ(caret.m_font.m_fontFace, kMsPMinchoFace);  // the font record is not touched
}

// The caret's ends bound to a paper: when the caret node leaves, the caret stands where it stood,
// before the child after the leaving ones, else after the one before them, else on their parent
// without the selection; when the anchor leaves, the selection goes and the caret stays. A
// position taken before names the nodes as they were; a caret that takes another's place keeps
// its binding.
TEST(Caret, EndsBoundToAPaperMoveOffTheNodesThatLeave)
{
    struct CPaper : CEditContainer {
        CPlaceRegistry* PlaceRegistry() override { return &places; }
        CPlaceRegistry places;
    };
    const auto line = [](CPaper& paper, int count) {
        std::vector<CEditNode*> nodes;
        for (int i = 0; i < count; ++i) {
            nodes.push_back(new CEditChar(static_cast<char16_t>(u'a' + i)));
            paper.AppendChild(nodes.back());
        }
        return nodes;
    };
    {
        CPaper paper;
        const std::vector<CEditNode*> n = line(paper, 4);
        CCaret caret;
        caret.Bind(&paper.places);
        caret.SetAnchorNode(n[0]);
        caret.SetCaretNode(n[1]);
        caret.SetCaretAfter(1);
        const CARET_POSITION before = caret.Position();
        paper.RemoveChildren(1, 2);  // b and c leave
        EXPECT_EQ(caret.CaretNode(), n[3]);
        EXPECT_EQ(caret.CaretAfter(), 0);
        EXPECT_EQ(caret.AnchorNode(), n[0]);
        EXPECT_EQ(before.caretNode, n[1]);
        paper.RemoveChild(n[0]);
        EXPECT_EQ(caret.AnchorNode(), nullptr);
        EXPECT_EQ(caret.CaretNode(), n[3]);
        paper.RemoveChild(n[3]);  // nothing after: the caret goes to the parent
        EXPECT_EQ(caret.CaretNode(), &paper);
        for (CEditNode* node : n)
            delete node;
    }
    {
        CPaper paper;
        const std::vector<CEditNode*> n = line(paper, 3);
        CCaret caret;
        CCaret other;
        caret.Bind(&paper.places);
        other.SetCaretNode(n[2]);
        caret.TakeFrom(other);
        paper.RemoveChild(n[2]);  // the last: the caret stands after the one before it
        EXPECT_EQ(caret.CaretNode(), n[1]);
        EXPECT_EQ(caret.CaretAfter(), 1);
        EXPECT_EQ(other.CaretNode(), n[2]);
        delete n[2];
    }
}
