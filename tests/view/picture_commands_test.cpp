// The picture commands: a picture file inline or in a floating frame on its own line, the
// file that does not load, and the switch into picture resizing.
#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "math/math_char.h"
#include "nodes/page_furniture.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "surface/rect_tracker.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace viewtest;

namespace {

// Writes a 2 × 1 blue PNG and a file of plain text named broken.png into a temporary folder, and
// answers the shell's requests in their place: each request is recorded, any that is not an
// open-file request gets IDOK, and an open-file request gets the file in answer, or IDCANCEL when
// answer is empty.
class PictureTest : public ViewTest {
protected:
    PictureTest()
    {
        // Two pixels by one, so the inline test can tell the picture's length along the line from
        // its height.
        QImage image(2, 1, QImage::Format_RGB32);
        image.fill(Qt::blue);
        picture = (dir.path() + "/two.png").toStdString();
        image.save(QString::fromStdString(picture), "PNG");
        broken = (dir.path() + "/broken.png").toStdString();
        QFile file(QString::fromStdString(broken));
        file.open(QIODevice::WriteOnly);
        file.write("not a picture");
        // The handler captures this, so the destructor must put back the handler that
        // SetShellHandler returned before the fixture goes.
        previous = SetShellHandler([this](SHELL_REQUEST& request) {
            requests.push_back(request);
            if (request.kind != ShellRequestKind::OpenFile)
                return IDOK;
            if (answer.empty())
                return IDCANCEL;
            request.file = answer;
            return IDOK;
        });
    }
    ~PictureTest() override { SetShellHandler(previous); }

    QTemporaryDir dir;
    std::string picture;
    std::string broken;
    // Empty makes the open dialog come back cancelled.
    std::string answer;
    // Every request in order; the tests read the last open dialog's filters and, for a file that
    // does not load, the second request's message.
    std::vector<SHELL_REQUEST> requests;
    ShellHandler previous;
};

}  // namespace

TEST_F(PictureTest, FrameStandsOnItsOwnLine)
{
    answer = picture;
    const struct {
        const char* where;
        int index;
        std::string expected;
    } cases[] = {
        {"mid-line: the line is split", 2, "c:a c:b | float[picture |] | c:c |"},
        {"at the line start: no empty line in front", 0, "float[picture |] | c:a c:b c:c |"},
        {"after a line break: none added", 3, "c:a c:b | float[picture |] | c:c |"},
    };
    // Each case rebuilds the paper and clears the undo groups and the undone count, so the check
    // of one group counts only this case's insertion.
    for (const auto& c : cases) {
        document.root->DeleteAllChildren();
        document.groups.clear();
        document.undone = 0;
        Build({u"abc"});
        // A break before c gives a b CR c, so index 3 puts the caret just after the break, where
        // no new line is needed.
        if (c.index == 3)
            At(0, 2)->InsertBefore(new CEditCR());  // a b | c
        PlaceCaret(0, c.index == 3 ? 3 : c.index);
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertImage));
        EXPECT_EQ(Describe(document.root->GetEditChild(0)), c.expected) << c.where;
        EXPECT_EQ(view.GetCaret().CaretNode()->GetEditParent()->GetKind(), EditKind::Code(EditKind::kFloat)) << c.where;
        // The line split and the frame go into the history as one group, so one undo takes both
        // back.
        ASSERT_EQ(document.groups.size(), 1u) << c.where;
        EXPECT_TRUE(document.modified);
    }
    // The filter of the open dialog.
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(requests.back().filters.size(), 2u);
    EXPECT_EQ(requests.back().filters[0].label, u"イメージファイル (*.bmp;*.jpg;*.png)");

    // One undo step takes the frame back; redo puts it again.
    view.OnEditUndo();
    // After the loop the paper holds the last case; the undo leaves the break that case built
    // between b and c.
    EXPECT_EQ(Describe(document.root->GetEditChild(0)), "c:a c:b | c:c |");
    view.OnEditRedo();
    EXPECT_EQ(Describe(document.root->GetEditChild(0)), "c:a c:b | float[picture |] | c:c |");
}

TEST_F(PictureTest, PictureIsItsPixelSizeAtEveryZoom)
{
    answer = picture;
    for (int vertical : {0, 1}) {
        document.root->DeleteAllChildren();
        document.groups.clear();
        document.undone = 0;
        Build({u"ab"}, vertical);
        // The zoom is set before the insertion, and the picture's size in document units must not
        // depend on it.
        ChangeDisplayMap([](CDisplayMap& map) { map.SetZoom(200); });
        PlaceCaret(0, 1);
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertImageInline));
        EXPECT_EQ(Describe(document.root->GetEditChild(0)), "c:a picture c:b |");
        // Two by one pixels at 96 dpi; along the line in vertical writing is down the screen.
        const CEditNode* node = At(0, 1);
        // At 96 dpi in hundredths of a millimetre, 2 px is 2 × 2540 / 96 ≈ 52.9, so 53, and 1 px ≈
        // 26.5, kept as 26; vertical writing swaps width and height.
        EXPECT_EQ(node->m_width, vertical ? 26 : 53);
        EXPECT_EQ(node->m_height, vertical ? 53 : 26);
        EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 2)) << "the caret stays before the same node";
        view.OnEditUndo();
        EXPECT_EQ(Describe(document.root->GetEditChild(0)), "c:a c:b |");
    }
}

TEST_F(PictureTest, CommandsThatInsertNothing)
{
    Build({u"ab"});
    auto* box = new CEditGai();
    AddChars(box, u"c");
    AddCR(box);
    document.root->AppendChild(box);
    CEditMath* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    At(0, 1)->InsertBefore(formula);

    struct Case {
        const char* what;
        int command;
        CEditNode* caret;
        std::string file;
        bool asks;
    };
    // In a text box or a formula the command gives up before any dialog opens; the last three
    // cases reach the open dialog.
    const Case cases[] = {
        {"a frame in a text box", ViewCommand::kInsertImage, box->GetEditChild(0), picture, false},
        {"an inline picture in a formula", ViewCommand::kInsertImageInline, formula->GetEditChild(0), picture, false},
        {"a cancelled dialog", ViewCommand::kInsertImage, At(0, 0), "", true},
        {"a file that does not load", ViewCommand::kInsertImage, At(0, 0), broken, true},
        {"an inline file that does not load", ViewCommand::kInsertImageInline, At(0, 0), broken, true},
    };
    for (const Case& c : cases) {
        requests.clear();
        answer = c.file;
        view.SetCaretNode(c.caret);
        view.OnCommand(c.command);
        EXPECT_EQ(Describe(document.root->GetEditChild(0)), "c:a math[|] c:b |") << c.what;
        EXPECT_EQ(Describe(box), "c:c |") << c.what;
        // Nothing that inserts nothing may leave an undo group or mark the paper modified.
        EXPECT_TRUE(document.groups.empty()) << c.what;
        EXPECT_FALSE(document.modified) << c.what;
        EXPECT_EQ(!requests.empty(), c.asks) << c.what;
        if (c.file == broken) {
            // The open dialog comes first, then the message naming the file that failed.
            ASSERT_EQ(requests.size(), 2u) << c.what;
            EXPECT_EQ(requests[1].text, u"イメージを読み込めませんでした。\n\n" + Utf8ToUtf16(broken));
        }
    }
}

TEST_F(PictureTest, PictureSizeToggleNeedsAPictureAtTheCaret)
{
    answer = picture;
    Build({u"ab"});
    PlaceCaret(0, 1);
    // With the caret before b there is no picture at the caret, so the size command is disabled.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kImageSize).enabled);
    view.OnCommand(ViewCommand::kInsertImageInline);
    // After the insertion the caret stands before b at index 2; index 1 puts it back on the
    // picture.
    PlaceCaret(0, 1);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kImageSize));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kPicture);
    EXPECT_EQ(view.GetSizedImage(), At(0, 1));
    // The same command again leaves picture mode and releases the sized picture.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kImageSize));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetSizedImage(), nullptr);
}

// The picture being sized leaves the paper by an Undo of its insertion or by a cut of it selected:
// the sizing ends with it.
TEST_F(PictureTest, ThePictureBeingSizedLeavingThePaperEndsTheSizing)
{
    answer = picture;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "undo");
        // A fresh root for each pass, so the cut pass starts again from "ab" and not from the undo
        // pass's leftovers.
        document.root = std::make_unique<CEditPrint>();
        document.groups.clear();
        Build({u"ab"});
        PlaceCaret(0, 1);
        view.OnCommand(ViewCommand::kInsertImageInline);
        // The picture selected, the caret on it.
        view.PlaceCaret(At(0, 1), cut ? At(0, 2) : nullptr);
        view.OnCommand(ViewCommand::kImageSize);
        ASSERT_EQ(view.GetViewMode(), ViewMode::kPicture);
        if (cut)
            ASSERT_TRUE(view.OnCommand(ViewCommand::kEditCut));
        else
            view.OnEditUndo();
        EXPECT_EQ(Text(0), u"ab|");
        EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
        EXPECT_EQ(view.GetSizedImage(), nullptr);
        // A new change drops the undone insertion with its picture; the mouse finds no tracker.
        view.OnChar(u'x');
        EXPECT_EQ(view.TrackerHitAt(POINT{0, 0}), CRectTracker::hitNothing);
    }
}
