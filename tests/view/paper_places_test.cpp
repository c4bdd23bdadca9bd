// What the view keeps of the paper across commands, and what the undo history keeps of it, on the
// samples kept as test data and on a paper with an embedded object: a name-field edit undone
// across a part layout that removed the page break its text caret stood on, and an object
// selected, deleted and freed by nothing while the view still names it.
#include "tests/view/document_view_fixture.h"

#include "dialogs/name_field_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "editor/document_commands.h"
#include "editor/name_field_command.h"
#include "nodes/edit_print.h"
#include "nodes/node_pool.h"
#include "platform/shell.h"
#include "printfile/print_reader.h"
#include "tests/printfile/printfile_fixture.h"

#include <string>

using namespace viewtest;

namespace {

std::u16string SubtreeText(const CEditNode* node)
{
    CStringW text;
    node->GetSubtreeText(text);
    return std::u16string(text.View());
}

class PaperPlacesTest : public ::testing::Test, protected ViewOnNewDocument {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        printfiletest::RegisterPaperFaces();
    }

    PaperPlacesTest() { forView.view = &view; }
    ~PaperPlacesTest() override
    {
        SetPageSetupRunner(m_formerSheet);
        SetNameFieldRunner(m_formerNameField);
    }

    CEditPrint* Root() { return doc.GetRoot(); }

    void Open(const std::string& path)
    {
        auto root = std::make_unique<CEditPrint>();
        ASSERT_TRUE(LoadXmlFile(root.get(), std::string(QN_TEST_DATA_DIR) + "/" + path));
        doc.PutRoot(std::move(root));
        view.OnInitialUpdate();
    }

    // 記名欄 with the first page ticked alone.
    void TickNameFieldOfFirstPage()
    {
        m_formerNameField = SetNameFieldRunner([](CNameFieldDlg& dialog) {
            for (int page = 0; page < dialog.Grid()->GetPageCount(); ++page)
                dialog.Grid()->SetFlag(page, page == 0 ? 1 : 0);
            return IDOK;
        });
        doc.DoNameFieldDialog(nullptr);
    }

    // 別紙解答... with the pattern given, OK.
    void SeparateAnswerSheet(int layout)
    {
        m_formerSheet = SetPageSetupRunner([layout](CPageSetupSheet& sheet) {
            sheet.FieldPage().m_layoutIndex = layout;
            return IDOK;
        });
        ASSERT_EQ(doc.DoPageSetup(2, nullptr), IDOK);
    }

    POINT OnScreen(const CEditNode* node, int dx = 300, int dy = 300)
    {
        POINT p{node->m_rcLayout.left + dx, node->m_rcLayout.top + dy};
        view.LogicalToDevicePoint(&p);
        return p;
    }

    void Click(POINT at)
    {
        view.OnLButtonDown(0, at);
        view.OnLButtonUp(0, at);
    }

    // A double click, and the commands it posts run after it, as the window runs them.
    void DoubleClick(POINT at)
    {
        Click(at);
        view.OnLButtonDblClk(0, at);
        view.OnLButtonUp(0, at);
        std::vector<int> posted;
        posted.swap(host.posted);
        for (int id : posted)
            view.OnCommand(id);
    }

    void Type(const std::u16string& text)
    {
        for (char16_t unit : text)
            view.OnChar(unit);
    }

    CEditNode* FirstNameField() { return Root()->GetNameFieldLayer()->GetEditChild(0); }

    PageSetupRunner m_formerSheet;
    NameFieldRunner m_formerNameField;
};

class ElevenSteps : public PaperPlacesTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// 記名欄 for page 1; 改ページ; the caret on the break's line; a double click on page 1's name
// field; X typed; 別紙解答 パターン１; 元に戻す; Y typed; 元に戻す twice. The part layout removes the
// break the text caret stood on, which the name-field edit recorded as where the caret goes back
// to: the edit is still taken back whole, the field's typing with it, and nothing is freed that a
// step of the history names.
TEST_P(ElevenSteps, ANameFieldEditIsUndoneAcrossAPartLayoutThatRemovedTheBreakItsCaretStoodOn)
{
    ASSERT_TRUE(made);
    Open(GetParam());
    TickNameFieldOfFirstPage();
    ASSERT_NE(FirstNameField(), nullptr);
    const std::u16string fieldBefore = SubtreeText(FirstNameField());

    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    CEditNode* pageBreak = nullptr;
    for (int i = 0; i < Root()->GetChildCount() && pageBreak == nullptr; ++i) {
        if (Root()->GetEditChild(i)->IsKind(EditKind::kKaiPage))
            pageBreak = Root()->GetEditChild(i);
    }
    ASSERT_NE(pageBreak, nullptr);
    view.PlaceCaret(pageBreak->FirstCaretStop());
    view.Relayout();

    DoubleClick(OnScreen(FirstNameField()));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    Type(u"X");
    ASSERT_NE(SubtreeText(FirstNameField()).find(u'X'), std::u16string::npos);

    SeparateAnswerSheet(1);
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    // The edit on every page is taken back: the field being edited is page 1's, with its X.
    view.OnEditUndo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    ASSERT_NE(FirstNameField(), nullptr);
    EXPECT_EQ(view.GetNameField(), FirstNameField());
    EXPECT_NE(SubtreeText(FirstNameField()).find(u'X'), std::u16string::npos);

    Type(u"Y");
    view.OnEditUndo();
    view.OnEditUndo();
    EXPECT_EQ(SubtreeText(FirstNameField()), fieldBefore);
    view.Relayout();
}

INSTANTIATE_TEST_SUITE_P(OnBothSamples, ElevenSteps,
                         ::testing::Values("command_runs/observation_tables_sample.xml",
                                           "command_runs/observation_tables_vertical_sample.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Horizontal" : "Vertical");
                         });

// The object of a paper clicked, so selected, then deleted; a new major question and 別紙解答
// パターン１ arrange the parts again, which drops the deletion from the history; a click in the text
// then reads the object the view selected: it must not be one that was freed, and the view
// selects no object that left the paper.
TEST_F(PaperPlacesTest, AnObjectSelectedThenDeletedIsNoLongerSelectedNorFreedUnderTheView)
{
    ASSERT_TRUE(made);
    Open("printfile/horizontal_object.xml");
    CEditNode* object = nullptr;
    for (CEditNode* block : Root()->GetEditChildren(0, Root()->GetChildCount() - 1)) {
        if (CQNXMLNode* found = block->FindDescendantOfType(EditKind::Code(EditKind::kObject)); found != nullptr) {
            object = CEditNode::FromNode(found);
            break;
        }
    }
    ASSERT_NE(object, nullptr);
    Click(OnScreen(object, 100, 100));
    ASSERT_EQ(view.GetSelectedObject(), object);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEditClear));
    EXPECT_EQ(view.GetSelectedObject(), nullptr);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNewLargeQuestion));
    SeparateAnswerSheet(1);
    EXPECT_FALSE(CEditNode::IsFreed(view.GetSelectedObject()));
    Click(OnScreen(Root()->GetEditChild(0)));
    EXPECT_FALSE(CEditNode::IsFreed(view.GetSelectedObject()));
    EXPECT_NE(view.GetCaret().CaretNode(), nullptr);
}
