/*
 * Finds question parts among the root's direct children and looks them up by major number, sub
 * number and part kind. The CEditPrint methods scan the children on each call. QuestionPartIndex
 * scans once and answers the same lookups from hash maps, giving matching results while the
 * children stay unchanged.
 */
#include "nodes/question_parts.h"

#include "nodes/edit_print.h"

CEditSentence* AsQuestionPart(CQNXMLNode* node)
{
    // Only the exact paragraph type code passes; other node kinds are never treated as question
    // parts.
    if (node == nullptr || node->m_typeCode != EditKind::Code(EditKind::kSentence))
        return nullptr;
    return NodeAs<CEditSentence>(node);
}

int CEditPrint::CountQuestions()
{
    int count = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditSentence* part = AsQuestionPart(GetChildAt(i));
        // A question is counted by its major question text: sub number 0 and part kind
        // PART_QUESTION.
        if (part != nullptr && part->m_subQuestionNumber == 0 && part->m_partKind == PART_QUESTION)
            ++count;
    }
    return count;
}

int CEditPrint::CountSubQuestions(int m)
{
    // Without a major question text, m counts no sub-questions, even if sub parts numbered m
    // exist.
    if (FindPart(m, PART_QUESTION) == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditSentence* part = AsQuestionPart(GetChildAt(i));
        if (part != nullptr && part->m_questionNumber == m && part->m_subQuestionNumber != 0 &&
            part->m_partKind == PART_QUESTION)
            ++count;
    }
    return count;
}

CEditSentence* CEditPrint::FindPart(int m, int kind)
{
    return FindSubPart(m, 0, kind);
}

CEditSentence* CEditPrint::FindSubPart(int m, int s, int kind)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(GetChildAt(i));
        // The first match in child order wins, and kind 0 matches any part kind.
        if (part != nullptr && part->m_questionNumber == m && part->m_subQuestionNumber == s &&
            (kind == 0 || part->m_partKind == kind))
            return part;
    }
    return nullptr;
}

size_t QuestionPartIndex::KeyHash::operator()(const Key& key) const
{
    size_t hash = 0;
    // The running hash is multiplied before each xor, so the order of the three values changes the
    // result.
    for (const int value : key)
        hash = hash * 1000003u ^ std::hash<int>()(value);
    return hash;
}

QuestionPartIndex::QuestionPartIndex(CEditPrint* root)
{
    for (int i = 0; i < root->GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(root->GetChildAt(i));
        if (part == nullptr)
            continue;
        const int m = part->m_questionNumber;
        const int s = part->m_subQuestionNumber;
        // emplace never replaces an existing key, so each key keeps the first part in document
        // order, as FindSubPart returns it. A part of kind 0 tries the same key twice.
        m_first.emplace(Key{m, s, 0}, part);
        m_first.emplace(Key{m, s, part->m_partKind}, part);
        // Only question texts are tallied: a major one adds to the question total, a sub one to
        // its major's count.
        if (part->m_partKind != PART_QUESTION)
            continue;
        if (s == 0)
            ++m_questions;
        else
            ++m_subQuestions[m];
    }
}

CEditSentence* QuestionPartIndex::Find(int m, int s, int kind) const
{
    const auto found = m_first.find(Key{m, s, kind});
    return found != m_first.end() ? found->second : nullptr;
}

int QuestionPartIndex::SubQuestionCount(int m) const
{
    // As in CountSubQuestions, a major with no question text reports 0 sub-questions.
    if (Find(m, 0, PART_QUESTION) == nullptr)
        return 0;
    const auto counted = m_subQuestions.find(m);
    return counted != m_subQuestions.end() ? counted->second : 0;
}
