// A labelled underline and an in-text answer set one line. A paper whose underline or answer
// holds a line break (a hand-edited print file, or one an earlier version wrote) opens with what
// follows the break never laid out, and the caret never stands there: not after a caret key in
// either direction, with or without Shift, a click, an Undo or a Redo. The paper saves back as it
// was read.
#include "tests/printfile/printfile_fixture.h"
#include "tests/support/case_names.h"
#include "tests/view/view_fixture.h"

#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <cstring>
#include <set>

using namespace viewtest;
using printfiletest::ReadBytes;
using printfiletest::TempFolder;

namespace {

struct STORED_BREAK_PAPER {
    const char* what;
    const char* file;  // under the test data
    uint32_t container;
};

const STORED_BREAK_PAPER kStoredBreakPapers[] = {
    {"labelled underline", "/printfile/crafted/stored_break_in_labelled_underline.xml", EditKind::kKasen},
    {"in-text answer", "/printfile/crafted/stored_break_in_in_text_answer.xml", EditKind::kCyukai},
};

std::string PaperPath(const STORED_BREAK_PAPER& paper) { return std::string(QN_TEST_DATA_DIR) + paper.file; }

CEditNode* FindKind(CEditNode* node, uint32_t kind)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child->IsKind(kind))
            return child;
        if (CEditNode* found = FindKind(child, kind))
            return found;
    }
    return nullptr;
}

class StoredLineBreakTest : public ViewTest, public ::testing::WithParamInterface<STORED_BREAK_PAPER> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadXmlFile(document.root.get(), PaperPath(GetParam())));
        view.OnInitialUpdate();
        UseIdentityScale();
        m_container = FindKind(document.root.get(), GetParam().container);
        ASSERT_NE(m_container, nullptr);
        m_part = m_container->GetEditParent();
        ASSERT_TRUE(m_part->IsKind(EditKind::kSentence));
        // The paper's container holds 一行目, its break, 二行目 and its closing break.
        ASSERT_EQ(m_container->GetChildCount(), 8);
        ASSERT_TRUE(IsLineBreak(m_container->GetEditChild(3)));
    }

    CEditNode* FirstBreak() { return m_container->GetEditChild(3); }

    // What follows the container's first line break: nodes no layout places.
    std::set<const CEditNode*> BeyondTheBreak()
    {
        std::set<const CEditNode*> nodes;
        bool beyond = false;
        for (int i = 0; i < m_container->GetChildCount(); ++i) {
            if (beyond)
                nodes.insert(m_container->GetEditChild(i));
            beyond = beyond || IsLineBreak(m_container->GetEditChild(i));
        }
        return nodes;
    }

    // Every place the caret may stand before a key: the part's children and the container's
    // first line.
    std::vector<CEditNode*> StartingPlaces()
    {
        std::vector<CEditNode*> places;
        for (int i = 0; i < m_part->GetChildCount(); ++i) {
            if (m_part->GetEditChild(i) != m_container)
                places.push_back(m_part->GetEditChild(i));
        }
        for (int i = 0; i <= 3; ++i)
            places.push_back(m_container->GetEditChild(i));
        return places;
    }

    void ExpectCaretOnTheLaidOutLine(const std::string& after)
    {
        const std::set<const CEditNode*> beyond = BeyondTheBreak();
        const CCaret& caret = view.GetCaret();
        ASSERT_NE(caret.CaretNode(), nullptr) << after;
        EXPECT_EQ(beyond.count(caret.CaretNode()), 0u) << "the caret after " << after;
        EXPECT_EQ(beyond.count(caret.AnchorNode()), 0u) << "the anchor after " << after;
    }

    // The paper as the writer puts it into a file, read back as its text (UTF-16 after its mark).
    static std::u16string SavedText(CEditPrint* root)
    {
        TempFolder folder;
        EXPECT_TRUE(SavePrintFile(root, folder.File("saved.xml")));
        const std::string bytes = ReadBytes(folder.File("saved.xml"));
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text;
    }
    std::u16string SavedText() { return SavedText(document.root.get()); }

    // The paper as read and saved at once, untouched.
    std::u16string UntouchedSave()
    {
        CEditPrint untouched;
        EXPECT_TRUE(LoadXmlFile(&untouched, PaperPath(GetParam())));
        return SavedText(&untouched);
    }

    // The container's two lines as the paper stores them.
    std::u16string StoredLines() const
    {
        const std::u16string element = GetParam().container == EditKind::kKasen ? u"kasen" : u"cyukai";
        return u"<" + element + u"><sp>一行目</sp><sp>二行目</sp></" + element + u">";
    }

    POINT ClientCentre(const CEditNode* node)
    {
        const RECT& r = node->LayoutRect();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        view.LogicalToDevicePoint(&p);
        return p;
    }

    CEditNode* m_container = nullptr;
    CEditNode* m_part = nullptr;
};

struct CARET_KEY {
    const char* name;
    int key;
};
constexpr CARET_KEY kCaretKeys[] = {
    {"Right", ViewKey::kRight}, {"Left", ViewKey::kLeft}, {"Down", ViewKey::kDown},
    {"Up", ViewKey::kUp},       {"End", ViewKey::kEnd},   {"Home", ViewKey::kHome},
};

}  // namespace

TEST_P(StoredLineBreakTest, NoCaretKeyPutsTheCaretAfterTheBreak)
{
    for (CEditNode* start : StartingPlaces()) {
        for (const CARET_KEY& key : kCaretKeys) {
            for (const bool shift : {false, true}) {
                view.PlaceCaret(start);
                view.OnKeyDown(key.key, shift);
                ExpectCaretOnTheLaidOutLine(std::string(shift ? "Shift+" : "") + key.name + " from child " +
                                            std::to_string(start->GetIndexInParent()) + " of the " +
                                            (start->GetEditParent() == m_container ? "container" : "part"));
            }
        }
    }
    // Right from the first line's end goes on past the container; Left comes back to that end.
    view.PlaceCaret(FirstBreak());
    view.OnKeyDown(ViewKey::kRight, false);
    EXPECT_EQ(view.GetCaret().CaretNode()->GetEditParent(), m_part);
    EXPECT_GT(view.GetCaret().CaretNode()->GetIndexInParent(), m_container->GetIndexInParent());
    view.PlaceCaret(m_part->GetEditChild(m_container->GetIndexInParent() + 1));
    view.OnKeyDown(ViewKey::kLeft, false);
    EXPECT_EQ(view.GetCaret().CaretNode(), FirstBreak());
}

TEST_P(StoredLineBreakTest, TypingAfterTheKeysShowsAndTheUntouchedPaperSavesBackUnchanged)
{
    // Laid out and shown with the caret moved over it, the paper saves as the untouched paper
    // does, the container's second line kept.
    const std::u16string untouched = UntouchedSave();
    EXPECT_NE(untouched.find(StoredLines()), std::u16string::npos);
    for (CEditNode* start : StartingPlaces()) {
        view.PlaceCaret(start);
        view.OnKeyDown(ViewKey::kRight, false);
    }
    EXPECT_TRUE(SavedText() == untouched);
    // What is typed after moving off the first line's end stands where the paper shows it.
    view.PlaceCaret(FirstBreak());
    view.OnKeyDown(ViewKey::kRight, false);
    view.OnChar(u'X');
    for (const CEditNode* node : BeyondTheBreak())
        EXPECT_NE(node->GetText().View(), u"X");
}

TEST_P(StoredLineBreakTest, AClickWhereWhatFollowsTheBreakOnceStoodLandsOnTheLine)
{
    // Deleting the break (where the container lets it be deleted) sets 二行目 on the line;
    // Undo puts the break back, leaving 二 the rectangle it had.
    view.PlaceCaret(FirstBreak());
    view.OnCommand(ViewCommand::kEditClear);
    if (m_container->GetChildCount() == 8)
        GTEST_SKIP() << "an in-text answer keeps its line breaks";
    const CEditNode* second = m_container->GetEditChild(3);
    const POINT where = ClientCentre(second);
    view.OnCommand(ViewCommand::kEditUndo);
    ASSERT_EQ(m_container->GetChildCount(), 8);
    ExpectCaretOnTheLaidOutLine("Undo");
    view.OnLButtonDown(0, where);
    view.OnLButtonUp(0, where);
    ExpectCaretOnTheLaidOutLine("a click");
    view.OnCommand(ViewCommand::kEditRedo);
    view.OnCommand(ViewCommand::kEditUndo);
    ExpectCaretOnTheLaidOutLine("Redo and Undo again");
    EXPECT_NE(SavedText().find(StoredLines()), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Papers, StoredLineBreakTest, ::testing::ValuesIn(kStoredBreakPapers), CaseNameFromWhat());
