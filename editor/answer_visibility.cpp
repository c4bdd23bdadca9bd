/*
 * Moves the hidden flags of each question's answer field, answer and explanation parts between the
 * paper and a dialog. ReadAnswerDisplayRows makes one row per question and sub-question, and
 * WriteAnswerDisplayRows sets the flags back through an undo group. The dialog runs through a
 * runner that can be swapped with SetAnswerDisplayRunner, and falls back to DoModal.
 * DoAnswerVisibilityDialog links the steps in one paper command, then detaches the name fields of
 * pages lost to the new layout.
 */
#include "editor/answer_visibility.h"

#include "editor/sorel_doc.h"

#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/pagination.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "platform/shell.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Order matters: position i here is the field that Field returns for i.
constexpr int kPartKinds[] = {PART_ANSWER_FIELD, PART_ANSWER, PART_EXPLANATION};

// A function-local static, created on first use and empty until a runner is set.
AnswerDisplayRunner& Runner()
{
    static AnswerDisplayRunner runner;
    return runner;
}

// Sub 0 stands for the major question's own part.
CEditSentence* FindRowPart(CEditPrint& root, const ANSWER_DISPLAY_ROW& row, int kind)
{
    return row.sub == 0 ? root.FindPart(row.question, kind) : root.FindSubPart(row.question, row.sub, kind);
}

int32_t* Field(ANSWER_DISPLAY_ROW& row, int index)
{
    // Index 0 is answerField, 1 is answer, and any other index is explanation.
    return index == 0 ? &row.answerField : index == 1 ? &row.answer : &row.explanation;
}

}  // namespace

std::vector<ANSWER_DISPLAY_ROW> ReadAnswerDisplayRows(CEditPrint& root)
{
    std::vector<ANSWER_DISPLAY_ROW> rows;
    const int questions = root.CountQuestions();
    for (int m = 1; m <= questions; ++m) {
        const int subs = root.CountSubQuestions(m);
        // s starts at 0, so a question with 2 sub-questions gives 3 rows. A missing part reads as
        // 0.
        for (int s = 0; s <= subs; ++s) {
            ANSWER_DISPLAY_ROW row;
            row.question = m;
            row.sub = s;
            for (int i = 0; i < 3; ++i) {
                const CEditSentence* part = FindRowPart(root, row, kPartKinds[i]);
                *Field(row, i) = part != nullptr ? part->m_hidden : 0;
            }
            rows.push_back(row);
        }
    }
    return rows;
}

void WriteAnswerDisplayRows(CEditPrint& root, const std::vector<ANSWER_DISPLAY_ROW>& rows, CUndoGroup* group)
{
    // The row is copied because Field needs a non-const row. Parts that are not found are skipped.
    for (ANSWER_DISPLAY_ROW row : rows) {
        for (int i = 0; i < 3; ++i) {
            if (CEditSentence* part = FindRowPart(root, row, kPartKinds[i]))
                SetNodeProperty(*part, UndoCode::kPartDisplay, *Field(row, i), group);
        }
    }
}

int DetachVanishedNameFields(CEditPrint& root, int oldPageCount, CUndoGroup& group)
{
    CEditNode* layer = root.GetNameFieldLayer();
    int detached = 0;
    // Goes from the old page count, capped at kMaxPages, down to just above the new count: 5 pages
    // down to 3 visits pages 5 and 4.
    for (int page = std::min(oldPageCount, CEditPrint::kMaxPages); page > root.Pagination().PageCount(); --page) {
        if (!root.IsPageFlagged(page))
            continue;
        const int last = layer->GetChildCount() - 1;
        if (last >= 0) {
            CEditNode* field = layer->GetEditChild(last);
            // Each removal is recorded with its position, layer and page in the group, so that
            // undo can restore it.
            CUndoAction* action = group.RecordNodeEx(UndoCode::kNameFieldRemoved, field, nullptr, last, layer, page, 0);
            action->TakeOut();
            ++detached;
        }
        root.SetPageFlagged(page, false);
    }
    return detached;
}

AnswerDisplayRunner SetAnswerDisplayRunner(AnswerDisplayRunner runner)
{
    // Returns the runner it replaces, so a caller can put it back.
    AnswerDisplayRunner former = std::move(Runner());
    Runner() = std::move(runner);
    return former;
}

int RunAnswerDisplayDialog(CAnswerDisplayDlg& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.DoModal();
}

void CSorelDoc::DoAnswerVisibilityDialog(QWidget* parent)
{
    CEditPrint* root = GetRoot();
    if (root == nullptr)
        return;
    std::vector<ANSWER_DISPLAY_ROW> rows;
    try {
        rows = ReadAnswerDisplayRows(*root);
    } catch (const std::exception& error) {
        // No rows to show: nothing changes, with no message.
        ReportCommandFailure(error.what());
        return;
    }
    CAnswerDisplayDlg dialog(parent);
    dialog.SetRows(rows.data(), static_cast<int>(rows.size()));
    // Taken before the dialog, to tell after relayout whether pages were lost.
    const int oldPageCount = root->Pagination().PageCount();
    // Cancel, or rows taken back after a failure, change nothing, and the views are repainted all
    // the same.
    if (RunAnswerDisplayDialog(dialog) != IDOK) {
        m_host.UpdateAllViews(0);
        return;
    }
    // Fills the same buffer, so the row count matches what the dialog was given.
    dialog.GetRows(rows.data(), static_cast<int>(rows.size()));
    // Rows that cannot all be written are taken back, with no message: the failure goes to the log.
    const std::optional<COMMAND_RESULT> result = RunPaperCommand(DocumentCloses::kWholeOrNothing, 0, [&](CUndoGroup* group) {
        try {
            WriteAnswerDisplayRows(*root, rows, group);
        } catch (const std::exception&) {
            // Undoes the writes already made before the failure travels on to RunPaperCommand.
            RollBackUndoGroup(*group, 0);
            throw;
        }
        root->SetDirtyAll(1);
        // Name fields of pages that are gone go with them, once the paper is laid out anew.
        if (m_host.RelayoutActiveView() && root->Pagination().PageCount() < oldPageCount) {
            try {
                DetachVanishedNameFields(*root, oldPageCount, *group);
            } catch (const std::exception& error) {
                // What was taken out so far is recorded: the group stays whole.
                ReportCommandFailure(error.what());
            }
        }
    });
    // When the command gives no result or is abandoned, the views are repainted here.
    if (!result || result->abandoned)
        m_host.UpdateAllViews(0);
}
