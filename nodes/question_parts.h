// Question parts under the root: the plain paragraphs (kind exactly that of a paragraph) that
// carry a question's major number, sub number and part kind. Everything else under the root is
// passed over by the question operations.
#pragma once

#include "nodes/edit_sentence.h"

#include <array>
#include <cstddef>
#include <unordered_map>

class CEditPrint;

// How the root arranges its question parts (its part layout mode): each question's parts
// together; a section per kind; questions, answer fields, then answers paired with their
// explanations; or questions, then every question's other parts together.
enum PART_LAYOUT_MODE : int {
    kInterleaved = 0,
    kBySection = 1,
    kAnswersPaired = 2,
    kAnswerBlocks = 3,
};

// The node as a plain question part, or null.
CEditSentence* AsQuestionPart(CQNXMLNode* node);

// The root's question parts by their numbers, listed in one pass so that work over every question
// costs time in proportion to the parts: each (major, sub, kind) names its first part in document
// order, kind 0 the first part of any kind, as CEditPrint::FindSubPart finds them. Valid while
// the root's children and their numbers stay as they were.
class QuestionPartIndex {
public:
    explicit QuestionPartIndex(CEditPrint* root);
    CEditSentence* Find(int m, int s, int kind) const;
    // The major question texts, as CEditPrint::CountQuestions counts them.
    int QuestionCount() const { return m_questions; }
    // The sub-question texts of m; 0 when m has no question text, as CEditPrint::CountSubQuestions.
    int SubQuestionCount(int m) const;

private:
    using Key = std::array<int, 3>;
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, CEditSentence*, KeyHash> m_first;
    std::unordered_map<int, int> m_subQuestions;
    int m_questions = 0;
};
