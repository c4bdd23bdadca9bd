// After a typed character, Enter, Backspace over a line start and a pasted line, the view
// invalidates only what the edit changed on screen and the caret's places. Painting that area over
// the picture from before the edit gives, pixel for pixel, what painting the whole view anew
// gives, in both writing directions, at the start, middle and end of a paper built like the
// sample paper, in a table cell and in a formula. Set QN_TEST_OUTPUT_DIR to keep the pictures.
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"

#include "math/formula_family.h"
#include "printfile/print_reader.h"
#include "tests/printfile/printfile_fixture.h"

// The benchmarks' papers built like the sample paper, from the sample as it stood when these
// cases were cut, kept as test data. GCC warns falsely of uninitialised members inside std::regex
// when sanitizing.
#define QN_SAMPLE_PAPER QN_TEST_DATA_DIR "/command_runs/observation_tables_sample.xml"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "bench/big_paper.h"
#pragma GCC diagnostic pop

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

#include <functional>
#include <string>

using namespace viewtest;

namespace {

constexpr SIZE kClient{1200, 900};

// The window around the view: a 1200 × 900 client that gathers what the view invalidates into
// the one rectangle its next paint covers.
class RepaintHost : public IEditViewHost {
public:
    SIZE GetClientSize() const override { return kClient; }
    SIZE GetScreenSize() const override { return SIZE{1920, 1080}; }
    CDC* GetMeasuringDC() override { return measuring.get(); }
    void Invalidate(const RECT* area) override
    {
        const RECT r = area != nullptr ? *area : RECT{0, 0, kClient.cx, kClient.cy};
        invalid = invalid.right <= invalid.left
                      ? r
                      : RECT{std::min(invalid.left, r.left), std::min(invalid.top, r.top), std::max(invalid.right, r.right),
                             std::max(invalid.bottom, r.bottom)};
    }
    RECT TakeInvalidArea() { return std::exchange(invalid, RECT{}); }

    std::unique_ptr<CDC> measuring = CQtDC::WithImage(16, 16);
    RECT invalid{};
};

struct REPAINT_EDIT {
    const char* name;
    std::function<void(CEditViewController&)> apply;
};

const REPAINT_EDIT kEdits[] = {
    {"keystroke", [](CEditViewController& view) { view.OnChar(u'字'); }},
    {"enter", [](CEditViewController& view) { view.OnChar(13); }},
    {"backspace", [](CEditViewController& view) { view.OnChar(8); }},
    {"paste", [](CEditViewController& view) {
         QGuiApplication::clipboard()->setText(QString::fromUtf16(u"貼り付けた一行の文字\r\n"));
         view.OnEditPaste();
     }},
};

void PlaceCaretBefore(CEditViewController& view, CEditNode* node)
{
    CCaret caret;
    caret.TakeFrom(view.GetCaret());
    caret.SetCaretNode(node);
    caret.SetAnchorNode(nullptr);
    caret.SetCaretAfter(0);
    view.SetCaret(caret);
    view.UpdateCaret(FALSE);
    view.EnsureCaretVisible();
}

// The view's off-screen picture of the client area.
QImage ClientPicture(CEditViewController& view)
{
    return view.GetOffscreenDC()->Image()->copy(0, 0, kClient.cx, kClient.cy);
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

// Paints only the area an edit invalidated, then the whole client area, and expects the same
// pixels; with QN_TEST_OUTPUT_DIR set, both pictures are kept there under the stem given.
void ExpectTheAreaPaintedAsAWholeRepaint(CEditViewController& view, const RECT& area, const QString& stem)
{
    view.Paint(area);
    const QImage partial = ClientPicture(view);
    ASSERT_TRUE(view.Paint(RECT{0, 0, kClient.cx, kClient.cy}));
    const QImage whole = ClientPicture(view);
    EXPECT_EQ(DifferingPixels(partial, whole), 0);
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(keep));
        partial.save(QString::fromUtf8(keep) + "/" + stem + "_partial.png");
        whole.save(QString::fromUtf8(keep) + "/" + stem + "_whole.png");
    }
}

class ChangedAreaRepaintTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        printfiletest::RegisterPaperFaces();
        RegisterFormulaFamily();
    }
};

}  // namespace

TEST_P(ChangedAreaRepaintTest, PaintingTheInvalidatedAreaGivesTheWholeRepaint)
{
    using bigpaper::Place;
    const int vertical = GetParam();
    TestDocument document;
    ASSERT_TRUE(LoadXmlString(document.root.get(), bigpaper::Utf8ToUtf16Text(bigpaper::RepeatedPaper(12, vertical))));
    bigpaper::AddEveryNodeKind(document.root.get());
    RepaintHost host;
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    const RECT client{0, 0, kClient.cx, kClient.cy};

    for (Place place : {Place::kStart, Place::kMiddle, Place::kEnd, Place::kTableCell, Place::kFormula}) {
        for (const REPAINT_EDIT& edit : kEdits) {
            // In a table cell and a formula, the typed character alone.
            if ((place == Place::kTableCell || place == Place::kFormula) && &edit != &kEdits[0])
                break;
            const std::string name = std::string(edit.name) + " at " + bigpaper::PlaceName(place);
            SCOPED_TRACE(name);
            CEditNode* caretNode = bigpaper::CaretPlace(document.root.get(), place);
            ASSERT_NE(caretNode, nullptr);
            PlaceCaretBefore(view, caretNode);
            ASSERT_TRUE(view.Paint(client));
            host.TakeInvalidArea();
            const size_t done = document.groups.size() - document.undone;
            const int pages = document.root->Pagination().PageCount();

            edit.apply(view);
            ASSERT_GT(document.groups.size() - document.undone, done) << "the edit changed nothing";
            const RECT area = host.TakeInvalidArea();
            // An edit that adds or takes a page moves the scroll range: the whole view is painted.
            if (document.root->Pagination().PageCount() == pages) {
                EXPECT_LT(static_cast<int64_t>(area.right - area.left) * (area.bottom - area.top),
                          static_cast<int64_t>(kClient.cx) * kClient.cy)
                    << "the whole view was invalidated";
            }
            ExpectTheAreaPaintedAsAWholeRepaint(view, area,
                                                QString("repaint_") + (vertical ? "vertical_" : "horizontal_") +
                                                    QString::fromStdString(name).replace(' ', '_'));

            view.OnEditUndo();
            host.TakeInvalidArea();
            if (HasFailure())
                return;
        }
    }
}

// Typing into the text box of a vertical paper: its dotted frame, drawn round the caret's
// container, stays dotted where only the changed area is painted.
TEST(ChangedAreaRepaintTextBox, TypingKeepsTheTextBoxFrameAsAWholeRepaintDrawsIt)
{
    printfiletest::RegisterPaperFaces();
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("vertical_two_columns.xml")));
    RepaintHost host;
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    CEditNode* box = nullptr;
    for (int i = 0; i < document.root->GetChildCount() && box == nullptr; ++i) {
        if (document.root->GetEditChild(i)->IsKind(EditKind::kGai))
            box = document.root->GetEditChild(i);
    }
    ASSERT_NE(box, nullptr);
    PlaceCaretBefore(view, box->GetEditChild(2));
    const RECT client{0, 0, kClient.cx, kClient.cy};
    ASSERT_TRUE(view.Paint(client));
    host.TakeInvalidArea();
    const char16_t typed[] = u"書き足す";
    for (int i = 0; typed[i] != 0; ++i) {
        SCOPED_TRACE(i);
        view.OnChar(typed[i]);
        const RECT area = host.TakeInvalidArea();
        ASSERT_GT(area.right, area.left);
        ExpectTheAreaPaintedAsAWholeRepaint(view, area, QString("repaint_text_box_%1").arg(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, ChangedAreaRepaintTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("vertical") : std::string("horizontal"); });

// A cut of a selection that is only the paper's last line break removes nothing (a part keeps its
// closing line break) but ends the selection: its inverted block goes from the screen with it.
TEST(ChangedAreaRepaintSelection, ACutOfThePapersLastLineBreakTakesItsSelectionOffTheScreen)
{
    printfiletest::RegisterPaperFaces();
    TestDocument document;
    ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("horizontal_one_column.xml")));
    RepaintHost host;
    VIEW_SETTINGS settings;
    CEditViewController view(document, host, settings);
    document.view = &view;
    view.OnInitialUpdate();
    CEditNode* last = nullptr;
    for (int i = document.root->GetChildCount() - 1; i >= 0 && last == nullptr; --i)
        last = document.root->GetEditChild(i)->LastCaretStop();
    ASSERT_NE(last, nullptr);
    PlaceCaretBefore(view, last);
    view.OnChar(13);
    view.OnKeyDown(ViewKey::kRight, true);
    ASSERT_NE(view.GetCaret().AnchorNode(), nullptr);
    const RECT client{0, 0, kClient.cx, kClient.cy};
    ASSERT_TRUE(view.Paint(client));
    host.TakeInvalidArea();

    view.OnEditCut();
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    ExpectTheAreaPaintedAsAWholeRepaint(view, host.TakeInvalidArea(), "repaint_cut_last_line_break");
}
