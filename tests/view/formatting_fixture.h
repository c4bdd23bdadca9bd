// The view fixture with what the formatting, answer and numbering tests share: a paragraph that
// holds one node of every kind the commands treat apart, a picture of the whole paper's formats
// to compare before and after undo and redo, and the format bar's boxes and message boxes answered.
#pragma once

#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "math/math_char.h"
#include "nodes/edit_char.h"
#include "view/render_settings.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/ruby.h"
#include "platform/shell.h"

#include <cstring>
#include <string>
#include <vector>

namespace viewtest {

// Builds a formula that no tree holds yet, so the caller must insert it. After
// CreateDefaultSlots(0), each character goes in as a formula character at the next index from 0,
// so u"xy" puts x at 0 and y at 1.
inline CEditMath* NewFormula(std::u16string_view text)
{
    auto* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    int at = 0;
    for (char16_t c : text)
        formula->InsertChildAt(at++, new CEditMathChar(c));
    return formula;
}

// Returns null for any node that is not a line break, and callers use the result directly, so it
// is only given line breaks such as a paragraph's closing one.
inline CEditCR* AsCR(CEditNode* node) { return dynamic_cast<CEditCR*>(node); }

// The index moves on with each character, so the text keeps its order: u"cd" at 3 puts c at 3 and
// d at 4, and whatever stood at 3 moves to 5.
inline void AddCharsAt(CEditNode* parent, int index, std::u16string_view text)
{
    for (char16_t c : text)
        parent->InsertChildAt(index++, new CEditChar(c));
}

// Every format field of a node and its subtree, with the structure, in one text.
inline void SnapshotInto(const CEditNode* node, std::string& out)
{
    // Each node writes its kind, its text as decimal code units, a fixed list of format fields,
    // its faces and numbering text, and then its children inside brackets. A moved, added or lost
    // node therefore changes the text as surely as a changed field does.
    out += std::to_string(node->GetKind()) + ":";
    for (char16_t c : node->GetText().View())
        out += std::to_string(c) + ",";
    const LOGFONTA& f = node->m_lf;
    const int fields[] = {f.lfHeight, f.lfWidth, f.lfWeight, f.lfItalic, static_cast<int>(node->m_color),
                          static_cast<int>(node->BorderRecord().m_backgroundColor), node->BorderRecord().m_backgroundPattern, node->FontRecord().m_fontWidth,
                          node->m_scriptPosition, node->CharacterRecord().m_underlineStyle, node->CharacterRecord().m_underlineWidth,
                          node->CharacterRecord().m_lineThroughStyle, node->CharacterRecord().m_lineThroughWidth, node->BorderRecord().m_borderStyle, node->BorderRecord().m_borderWidth,
                          node->BorderRecord().m_beforeStyle, node->BorderRecord().m_beforeWidth, node->BorderRecord().m_afterStyle, node->BorderRecord().m_afterWidth,
                          node->Numbering().m_renbanType, node->Numbering().m_renbanSize, node->Numbering().m_renbanForce};
    for (int v : fields)
        out += std::to_string(v) + " ";
    out += std::string(f.lfFaceName) + "/" + node->Numbering().m_renbanFace + "/";
    for (char16_t c : node->Numbering().m_renbanString.View())
        out += std::to_string(c) + ",";
    // Only line breaks add an alignment, and that is where the alignment tests read it.
    if (const auto* cr = dynamic_cast<const CEditCR*>(node))
        out += "align" + std::to_string(cr->m_textAlign);
    out += "[";
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (const CEditNode* child = node->GetEditChild(i))
            SnapshotInto(child, out);
    out += "]";
}

class FormattingTest : public ViewTest {
protected:
    FormattingTest()
    {
        // Every shell request is answered IDOK, and message box texts are kept in messages so a
        // test can count and read them. The handler in place before is kept for the destructor.
        previousShell = SetShellHandler([this](SHELL_REQUEST& request) {
            if (request.kind == ShellRequestKind::MessageBox)
                messages.push_back(request.text);
            return IDOK;
        });
        // The view reads the bar through formatBar. Its callbacks read barFace, barSize and
        // barSizeReadable at the moment of the call, so a test sets these before it runs a
        // command.
        view.m_formatBar = &formatBar;
        formatBar.getFont = [this](LOGFONTA* font) {
            *font = LOGFONTA{};
            // The font was zeroed just above and at most LF_FACESIZE - 1 bytes are copied, so the
            // face name stays terminated even when barFace is longer.
            std::strncpy(font->lfFaceName, barFace.c_str(), LF_FACESIZE - 1);
            font->lfCharSet = 128;
            font->lfHeight = barSize;
            return 0;
        };
        formatBar.selectFontName = [this](const char* face) { shownFace = face; };
        formatBar.getSize = [this](int* size) {
            // With barSizeReadable false, size is left unwritten and the call fails; the size
            // command answers that with a message.
            if (!barSizeReadable)
                return false;
            *size = barSize;
            return true;
        };
        formatBar.setSize = [this](int size) { shownSize = size; };
    }
    ~FormattingTest() override
    {
        // The shell handler and the in-text answer option reach beyond this test, so both go back
        // to what they were at construction.
        SetShellHandler(previousShell);
        ProblemEditorRenderOptions().inTextAnswers = answersVisible;
    }

    void ResetPaper()
    {
        // The caret is cleared before the nodes are deleted so it does not stand on a deleted
        // node. The undo groups and the modified flag are reset so each rebuilt paper starts with
        // no history.
        view.PlaceCaret(nullptr);
        document.groups.clear();
        document.undone = 0;
        document.root->DeleteAllChildren();
        document.modified = false;
    }

    // a, a ruby (base b and a formula character x, reading r), a kanbun cell, an in-text answer
    // holding c, a formula holding y, d, and the closing line break.
    void BuildMixedParagraph()
    {
        // With a at 0 from Build, the paragraph ends up as a 0, ruby 1, kanbun cell 2, answer 3,
        // formula 4, d 5 and the closing line break 6.
        Build({u"a"});
        CEditNode* part = document.root->GetEditChild(0);
        auto* ruby = new CEditRuby();
        auto* base = new CEditRubyBase();
        AddChars(base, u"b");
        base->AppendChild(new CEditMathChar(u'x'));
        AddCR(base);
        auto* reading = new CEditRubyText();
        AddChars(reading, u"r");
        AddCR(reading);
        ruby->AppendChild(base);
        ruby->AppendChild(reading);
        part->InsertChildAt(1, ruby);
        auto* cell = new CEditKan();
        cell->BuildFromText(u"漢", 0, nullptr);
        part->InsertChildAt(2, cell);
        auto* answer = new CEditCyukai();
        AddChars(answer, u"c");
        answer->AddLineBreak(0);
        part->InsertChildAt(3, answer);
        part->InsertChildAt(4, NewFormula(u"y"));
        AddCharsAt(part, 5, u"d");
        view.OnUpdate(UpdateHint::kAll);
    }

    // Selects indexes 0 to 5, a up to d, and leaves the closing line break at 6 unselected, just
    // as Select(0, 0, 2) in the toggle test leaves its index 2 unselected.
    void SelectWholeMixedParagraph() { Select(0, 0, 6); }

    std::vector<CEditNode*> MixedProbes()
    {
        CEditNode* ruby = At(0, 1);
        auto* cell = dynamic_cast<CEditKan*>(At(0, 2));
        CEditNode* baseBox = cell->GetBaseBox();
        // These ten probes come in the same order as the digits in each row of the scope table.
        return {At(0, 0),
                ruby->GetEditChild(0)->GetEditChild(0),
                ruby->GetEditChild(0)->GetEditChild(1),
                ruby,
                baseBox->GetEditChild(0),
                cell,
                At(0, 3)->GetEditChild(0),
                At(0, 3),
                At(0, 4),
                At(0, 5)};
    }

    std::string Snapshot()
    {
        std::string out;
        SnapshotInto(document.root.get(), out);
        return out;
    }

    // Undo brings back the paper as it was before the last command, redo as it was after.
    void ExpectExactUndoRedo(const std::string& before, const char* name)
    {
        // Runs undo and then redo, so the paper is left in its state after the command, ready for
        // the test's next step.
        const std::string after = Snapshot();
        view.OnEditUndo();
        EXPECT_EQ(Snapshot(), before) << name << ": undo";
        view.OnEditRedo();
        EXPECT_EQ(Snapshot(), after) << name << ": redo";
    }

    ShellHandler previousShell;
    std::vector<std::u16string> messages;
    FakeFormatBar formatBar;
    std::string barFace = "Times New Roman";
    int barSize = 371;
    bool barSizeReadable = true;
    std::string shownFace;
    int shownSize = 0;
    bool answersVisible = ProblemEditorRenderOptions().inTextAnswers;
};

}  // namespace viewtest
