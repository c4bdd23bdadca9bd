// The arrangement of the question parts: which order the root's children stand in, with the
// page-break blocks between sections. The new order is planned first (new page-break blocks
// made beforehand); only then are the children taken out and put back, so a failure leaves the
// paper as it was. The old page-break blocks go back to the caller.
#include "nodes/edit_print.h"
#include "nodes/page_furniture.h"
#include "nodes/question_parts.h"

#include <memory>
#include <new>
#include <vector>

namespace {

using NodeList = std::vector<CEditNode*>;

bool Shown(const CEditNode* node) { return node->m_hidden == 0; }

bool AnyShown(const NodeList& list)
{
    for (const CEditNode* node : list) {
        if (Shown(node))
            return true;
    }
    return false;
}

// Whether the list holds a shown sub-question part of major question m.
bool HasShownSubPart(const NodeList& list, int m)
{
    for (CEditNode* node : list) {
        const CEditSentence* part = AsQuestionPart(node);
        if (part != nullptr && Shown(part) && part->m_questionNumber == m && part->m_subQuestionNumber != 0)
            return true;
    }
    return false;
}

// The root's children sorted into the arrangement's lists.
struct PART_LISTS {
    NodeList main;
    NodeList answerFields;
    NodeList answers;
    NodeList explanations;
    NodeList pageBreaks;
};

PART_LISTS SortChildren(CEditPrint* root, bool showAll)
{
    PART_LISTS lists;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditNode* child = root->GetEditChild(i);
        if (child == nullptr)
            continue;
        if (CEditSentence* part = AsQuestionPart(child)) {
            if (showAll)
                part->m_hidden = 0;
            switch (part->m_partKind) {
            case PART_ANSWER_FIELD: lists.answerFields.push_back(part); break;
            case PART_ANSWER: lists.answers.push_back(part); break;
            case PART_EXPLANATION: lists.explanations.push_back(part); break;
            default: lists.main.push_back(part); break;
            }
        } else if (CEditPrint::ArrangementRemoves(child)) {
            lists.pageBreaks.push_back(child);
        } else {
            lists.main.push_back(child);
        }
    }
    return lists;
}

void HideEmptyParts(const NodeList& list)
{
    for (CEditNode* node : list) {
        if (CEditSentence* part = AsQuestionPart(node))
            part->m_hidden = part->HasContent() ? 0 : 2;
    }
}

// Shows a hidden major part as the heading of its shown sub-question parts, unless one of the
// earlier lists printed interleaved with it already shows a sub part of the question.
void ShowHeadings(const NodeList& list, const std::vector<const NodeList*>& earlier)
{
    for (CEditNode* node : list) {
        CEditSentence* part = AsQuestionPart(node);
        if (part == nullptr || Shown(part) || part->m_subQuestionNumber != 0)
            continue;
        const int m = part->m_questionNumber;
        if (!HasShownSubPart(list, m))
            continue;
        bool shownBefore = false;
        for (const NodeList* other : earlier)
            shownBefore = shownBefore || HasShownSubPart(*other, m);
        if (!shownBefore)
            part->m_hidden = 0;
    }
}

// The new order of the children, with the page-break blocks it needs.
class Plan {
public:
    int vertical = 0;  // the paper's writing direction, which new page breaks are set for
    NodeList order;
    std::vector<std::unique_ptr<CEditKaiPage>> newBreaks;

    void Append(const NodeList& list)
    {
        order.insert(order.end(), list.begin(), list.end());
    }
    void PageBreak()
    {
        auto pageBreak = std::make_unique<CEditKaiPage>();
        pageBreak->Fill(vertical);
        order.push_back(pageBreak.get());
        newBreaks.push_back(std::move(pageBreak));
    }
    // The lists in turn, one block from each, exhausted lists skipped.
    void Interleave(const std::vector<const NodeList*>& lists, size_t from = 0)
    {
        for (size_t i = from;; ++i) {
            bool any = false;
            for (const NodeList* list : lists) {
                if (i < list->size()) {
                    order.push_back((*list)[i]);
                    any = true;
                }
            }
            if (!any)
                return;
        }
    }
    // The main blocks in their order, each question text followed by the next block of each of
    // the other lists; a main block that is no question text (a text box, a heading) takes no
    // turn, so that it never parts a question text from its answer field, answer and explanation.
    // What the question texts leave of the other lists follows in turn.
    void InterleaveWithQuestionTexts(const NodeList& main, const std::vector<const NodeList*>& parts)
    {
        size_t turn = 0;
        for (CEditNode* block : main) {
            order.push_back(block);
            const CEditSentence* part = AsQuestionPart(block);
            if (part == nullptr || part->m_partKind != PART_QUESTION)
                continue;
            for (const NodeList* list : parts) {
                if (turn < list->size())
                    order.push_back((*list)[turn]);
            }
            ++turn;
        }
        Interleave(parts, turn);
    }
};

// A section that shows something follows a page break when something shown stands before it.
void AppendSection(Plan& plan, const NodeList& list, bool& seen)
{
    if (seen && AnyShown(list)) {
        plan.PageBreak();
        seen = false;
    }
    plan.Append(list);
    seen = seen || AnyShown(list);
}

Plan PlanOrder(int mode, const PART_LISTS& lists, int vertical)
{
    Plan plan;
    plan.vertical = vertical;
    plan.order.reserve(lists.main.size() + lists.answerFields.size() + lists.answers.size() +
                       lists.explanations.size() + 3);
    if (mode == kInterleaved) {
        plan.InterleaveWithQuestionTexts(lists.main, {&lists.answerFields, &lists.answers, &lists.explanations});
        return plan;
    }
    plan.Append(lists.main);
    bool seen = AnyShown(lists.main);
    switch (mode) {
    case kBySection:
        AppendSection(plan, lists.answerFields, seen);
        AppendSection(plan, lists.answers, seen);
        AppendSection(plan, lists.explanations, seen);
        break;
    case kAnswersPaired:
        AppendSection(plan, lists.answerFields, seen);
        if (seen && (AnyShown(lists.answers) || AnyShown(lists.explanations)))
            plan.PageBreak();
        plan.Interleave({&lists.answers, &lists.explanations});
        break;
    default:  // answer blocks
        if (seen && (AnyShown(lists.answerFields) || AnyShown(lists.answers) || AnyShown(lists.explanations)))
            plan.PageBreak();
        plan.Interleave({&lists.answerFields, &lists.answers, &lists.explanations});
        break;
    }
    return plan;
}

// Puts the children in the planned order: the old page breaks leave the root for `removed`, the
// new ones come in, and every other block stays in the root throughout, so what the editors keep
// of it stays on it. On a failure (out of memory) the root is as it was.
void Reassemble(CEditPrint* root, Plan& plan, std::vector<std::unique_ptr<CEditNode>>& removed)
{
    std::vector<CQNXMLNode*> order(plan.order.begin(), plan.order.end());
    std::vector<std::unique_ptr<CQNXMLNode>> leaving = root->ReplaceChildren(order);
    for (auto& pageBreak : plan.newBreaks)
        pageBreak.release();  // the root's now
    for (std::unique_ptr<CQNXMLNode>& node : leaving)
        removed.emplace_back(CEditNode::FromNode(node.release()));
}

}  // namespace

std::vector<std::unique_ptr<CEditNode>> CEditPrint::ArrangeParts(int mode, int hideEmpty)
{
    std::vector<std::unique_ptr<CEditNode>> removed;
    switch (mode) {
    case kBySection: removed = ArrangeBySection(hideEmpty); break;
    case kAnswersPaired: removed = ArrangeAnswersPaired(hideEmpty); break;
    case kAnswerBlocks: removed = ArrangeAnswerBlocks(hideEmpty); break;
    default: removed = ArrangeInterleaved(hideEmpty); break;
    }
    SetDirtyAll(1);
    return removed;
}

bool CEditPrint::ArrangementRemoves(const CEditNode* block)
{
    return block != nullptr && block->IsKind(EditKind::kKaiPage);
}

namespace {

std::vector<std::unique_ptr<CEditNode>> Arrange(CEditPrint* root, int mode, int hideEmpty)
{
    std::vector<std::unique_ptr<CEditNode>> removed;
    try {
        PART_LISTS lists = SortChildren(root, mode == kInterleaved);
        if (hideEmpty) {
            HideEmptyParts(lists.answerFields);
            HideEmptyParts(lists.answers);
            HideEmptyParts(lists.explanations);
            if (mode != kInterleaved) {
                const bool paired = mode == kAnswersPaired;
                const bool blocks = mode == kAnswerBlocks;
                ShowHeadings(lists.answerFields, {});
                ShowHeadings(lists.answers, blocks ? std::vector<const NodeList*>{&lists.answerFields}
                                                   : std::vector<const NodeList*>{});
                std::vector<const NodeList*> beforeExplanations;
                if (paired)
                    beforeExplanations = {&lists.answers};
                else if (blocks)
                    beforeExplanations = {&lists.answerFields, &lists.answers};
                ShowHeadings(lists.explanations, beforeExplanations);
            }
        }
        Plan plan = PlanOrder(mode, lists, root->m_vertical);
        removed.reserve(lists.pageBreaks.size());
        Reassemble(root, plan, removed);
        root->m_partLayoutMode = mode;
    } catch (const std::bad_alloc&) {
        // The paper stays as far as the arrangement got.
    }
    return removed;
}

}  // namespace

std::vector<std::unique_ptr<CEditNode>> CEditPrint::ArrangeInterleaved(int hideEmpty)
{
    return Arrange(this, kInterleaved, hideEmpty);
}
std::vector<std::unique_ptr<CEditNode>> CEditPrint::ArrangeBySection(int hideEmpty)
{
    return Arrange(this, kBySection, hideEmpty);
}
std::vector<std::unique_ptr<CEditNode>> CEditPrint::ArrangeAnswersPaired(int hideEmpty)
{
    return Arrange(this, kAnswersPaired, hideEmpty);
}
std::vector<std::unique_ptr<CEditNode>> CEditPrint::ArrangeAnswerBlocks(int hideEmpty)
{
    return Arrange(this, kAnswerBlocks, hideEmpty);
}
