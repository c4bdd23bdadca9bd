// What keeps a long formula quick to edit. A formula far longer than the window is one line, and a
// paint of part of the window draws only the nodes of that line near the area painted: painted
// through the off-screen bitmap with the installed faces, each narrow area along the line gives,
// pixel for pixel, what the whole window's paint gives there, with slanted and large glyphs at the
// area's edges, templates, and decoration runs (underlines of several styles, lines through,
// frames, backgrounds, hatches) that begin before the area and end after it drawn whole and alike.
// An edit measures only what it changed: after each kind of edit the formula's geometry is what
// measuring every node anew gives. Set QN_TEST_OUTPUT_DIR to keep the windows' pictures.
#include "formula/vumat_doc.h"
#include "formula/vumat_view.h"
#include "tests/formula/vumat_commands_fixture.h"

#include "base/gdi_cache.h"
#include "math/formula_family.h"
#include "nodes/edit_kind.h"
#include "nodes/run_decorations.h"
#include "platform/gdi_qt.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr SIZE kClient{800, 300};

class PaintHost : public IVumatViewHost {
public:
    SIZE GetClientSize() const override { return kClient; }
    SIZE GetScreenSize() const override { return SIZE{1024, 768}; }
    void Invalidate(const RECT*) override {}
};

// Formatting given to a stretch of the formula's characters, from `first` for `count` of them.
struct STRETCH {
    int first;
    int count;
    void (*apply)(CEditNode*);
};

const STRETCH kStretches[] = {
    {20, 140, [](CEditNode* n) { n->SetUnderlineStyle(DECORATION_DOTTED, nullptr); }},
    {60, 200, [](CEditNode* n) { n->SetLineThroughStyle(DECORATION_DOUBLE, nullptr); }},
    {180, 90, [](CEditNode* n) { n->SetUnderlineStyle(DECORATION_WAVE, nullptr); }},
    {190, 70, [](CEditNode* n) { n->SetBorderStyle(DECORATION_DASHED, nullptr); }},
    {300, 120, [](CEditNode* n) { n->SetBackColor(0x00C0FF, nullptr); }},
    {330, 60, [](CEditNode* n) { n->SetHatch(3, nullptr); }},
    {400, 90, [](CEditNode* n) {
         n->SetUnderlineStyle(DECORATION_SOLID, nullptr);
         n->SetUnderlineWidth(DECORATION_THICK, nullptr);
     }},
    {440, 40, [](CEditNode* n) { n->SetItalic(1, nullptr); }},
    {500, 30, [](CEditNode* n) {
         const SIZE large{0, -1500};
         n->SetFontSize(&large, nullptr);
         n->SetItalic(1, nullptr);
     }},
    {540, 200, [](CEditNode* n) { n->SetBorderStyle(DECORATION_DOT_DASH, nullptr); }},
};

class LongFormulaPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        RegisterFormulaFamily();
    }

    LongFormulaPaintTest()
    {
        document.SetViewUpdater([this](intptr_t hint) { view.OnUpdate(static_cast<int>(hint)); });
        document.OnNewDocument();
        view.OnInitialUpdate();
    }

    CEditNode* Formula() const { return document.GetRoot()->GetEditChild(0); }

    QImage Picture() { return view.GetOffscreenDC()->Image()->copy(0, 0, kClient.cx, kClient.cy); }

    PaintHost host;
    CVumatDoc document;
    CVumatView view{document, host};
};

int DifferingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

}  // namespace

TEST_F(LongFormulaPaintTest, ANarrowAreaAnywhereAlongTheLinePaintsAsTheWholeWindowDoes)
{
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += u"x+2=ab"[i % 6];
    view.OnImeComposition(text);
    // A fraction in the middle of the line, with characters in its slots.
    view.OnCommand(159);
    view.OnImeComposition(u"12");
    CCaret& caret = view.Caret();
    caret.SetCaretNode(Formula()->GetEditChild(Formula()->GetChildCount() - 1));
    caret.SetCaretAfter(0);
    caret.SetAnchorNode(nullptr);
    view.OnImeComposition(text + u"ｙ＋ｚ");
    const int count = Formula()->GetChildCount();
    ASSERT_GT(count, 800);
    for (const STRETCH& stretch : kStretches) {
        for (int i = stretch.first; i < stretch.first + stretch.count && i < count; ++i) {
            CEditNode* child = Formula()->GetEditChild(i);
            if (IsCharacter(child) && !IsLineBreak(child))
                stretch.apply(child);
        }
    }
    view.OnUpdate(VumatHint::kAll);
    const RECT client{0, 0, kClient.cx, kClient.cy};
    ASSERT_GT(Formula()->m_width, 6 * 2540 * kClient.cx / 96) << "the formula is not longer than six windows";

    // Windows along the line: its start, where each stretch of formatting starts, the fraction,
    // and its end.
    std::vector<int> origins = {0};
    for (const STRETCH& stretch : kStretches)
        origins.push_back(Formula()->GetEditChild(stretch.first)->m_rcLayout.left - 3000);
    origins.push_back(Formula()->GetEditChild(400)->m_rcLayout.left - 10000);
    origins.push_back(Formula()->m_width - 20000);
    for (int origin : origins) {
        SCOPED_TRACE("origin " + std::to_string(origin));
        view.DisplayMap().SetOrigin(origin, 0);
        ASSERT_TRUE(view.OnPaint(client));
        const QImage whole = Picture();
        const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
        if (!keep.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(keep));
            whole.save(QString::fromUtf8(keep) + QString("/long_formula_%1.png").arg(origin));
        }
        for (int left = 0; left < kClient.cx; left += 61) {
            SCOPED_TRACE("area from " + std::to_string(left));
            ASSERT_TRUE(view.OnPaint(RECT{left, 0, left + 23, kClient.cy}));
            EXPECT_EQ(DifferingPixels(Picture(), whole), 0);
            if (HasFailure())
                return;
        }
    }
}

namespace {

using formulatest::VumatCommandsTest;

// The place and size of every node below the node, in document order.
void CollectGeometry(const CEditNode* node, std::vector<std::vector<int>>* out)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        const RECT& own = child->m_rcLayout;
        const RECT& hit = child->m_rcHit;
        out->push_back({own.left, own.top, own.right, own.bottom, hit.left, hit.top, hit.right, hit.bottom,
                        child->m_width, child->m_height, child->m_ascent, child->m_axis});
        CollectGeometry(child, out);
    }
}

class ChangedOnlyLayoutTest : public VumatCommandsTest {
protected:
    std::vector<std::vector<int>> Geometry() const
    {
        std::vector<std::vector<int>> geometry;
        const CEditNode* root = document.GetRoot();
        geometry.push_back({root->m_width, root->m_height});
        CollectGeometry(root, &geometry);
        return geometry;
    }
};

}  // namespace

TEST_F(ChangedOnlyLayoutTest, EachEditLeavesTheGeometryThatMeasuringEveryNodeGives)
{
    for (char16_t ch : std::u16string(u"x+2=ab+c"))
        view.OnChar(ch);
    view.m_hooks.getSize = [](int* size) {
        *size = 529;
        return true;
    };
    auto selectXY = [&] { Select(Formula(), 0, 1); };
    struct STEP {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<STEP> steps = {
        {"typing", [&] { view.OnChar(u'y'); }},
        {"template", [&] { view.OnCommand(159); }},
        {"typing in a slot", [&] { view.OnImeComposition(u"12"); }},
        {"emptying the slot", [&] {
             view.OnChar(8);
             view.OnChar(8);
         }},
        {"size", [&] { selectXY(); view.OnCommand(VumatCommand::kFontSizeBox); }},
        {"bold", [&] { selectXY(); view.OnCommand(VumatCommand::kBold); }},
        {"underline", [&] { selectXY(); view.OnCommand(32938); }},
        {"border", [&] { selectXY(); view.OnCommand(32956); }},
        {"enter", [&] { view.OnChar(13); }},
        {"backspace over the line end", [&] { view.OnChar(8); }},
        {"cut", [&] { selectXY(); view.OnCommand(VumatCommand::kEditCut); }},
        {"paste", [&] { view.OnCommand(VumatCommand::kEditPaste); }},
        {"delete", [&] {
             view.OnKeyDown(VumatKey::kHome, false);
             view.OnEditClear();
         }},
        {"undo", [&] { view.OnCommand(VumatCommand::kEditUndo); }},
    };
    for (const STEP& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        const std::vector<std::vector<int>> edited = Geometry();
        view.LayoutRoot();
        EXPECT_EQ(edited, Geometry());
    }
}
