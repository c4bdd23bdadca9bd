/*
 * Holds a question's identity: six classification codes, a problem number, a sub number and a
 * modified flag. It converts that identity to and from a short zero-padded text, a nine-field long
 * text and two binary node records. List texts are comma-terminated fields, split by CommaFields.
 * CEditPrint's AssignMondaiIds gives temporary numbers to unclassified questions and rebuilds
 * m_mondaiList from the question parts in child order. DistributeMondaiInfo copies that list back
 * onto the parts in the same order, so the list and the parts must stay in step.
 */
#include "nodes/mondai_info.h"

#include "nodes/edit_print.h"
#include "nodes/question_parts.h"
#include "platform/wide_runtime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A record whose six codes equal exactly these is unclassified; every record starts this way until
// its codes are set or read.
constexpr std::array<int32_t, 6> kUnclassifiedCodes = {999, 0, 0, 0, 0, 0};
// The width of the problem number in the short text, matching the %08d in FormatId.
constexpr size_t kProblemDigits = 8;

CStringW FormatInt(const char16_t* format, int value)
{
    CStringW text;
    text.Format(format, value);
    return text;
}

int ReadInt(const CStringW& text)
{
    return WideAtoi(text.View());
}

// The texts between commas; the text after the last comma is dropped (it ends no field).
std::vector<CStringW> CommaFields(const CStringW& text)
{
    // Only comma-terminated texts become fields: "a,b,c" gives {"a","b"}, ",," gives two empty
    // fields, and an empty text gives none.
    std::vector<CStringW> fields;
    std::u16string_view rest = text.View();
    for (size_t comma = rest.find(u','); comma != std::u16string_view::npos; comma = rest.find(u',')) {
        fields.emplace_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    return fields;
}

}  // namespace

// kind records which text form the record was made for; CopyFrom overwrites it.
CMondaiInfo::CMondaiInfo(int kind) : m_kind(kind), m_codes(kUnclassifiedCodes) {}

bool CMondaiInfo::IsUnclassified() const
{
    // The whole array is compared, so any code that differs from the marker makes the record
    // classified.
    return m_codes == kUnclassifiedCodes;
}

void CMondaiInfo::CopyFrom(const CMondaiInfo& other)
{
    // The kind is copied too, so a record made as kShortForm takes the source's kind.
    m_kind = other.m_kind;
    m_codes = other.m_codes;
    m_problemNumber = other.m_problemNumber;
    m_subNumber = other.m_subNumber;
    m_modified = other.m_modified;
}

void CMondaiInfo::SetNumbers(int problemNumber, int subNumber, int modified)
{
    m_problemNumber = problemNumber;
    m_subNumber = subNumber;
    m_modified = modified;
}

void CMondaiInfo::SetCodes(const std::array<int32_t, 6>& codes)
{
    m_codes = codes;
}

void CMondaiInfo::ParseId(const CStringW& problem, const CStringW& sub, const CStringW& modified)
{
    // The short form carries no codes, so m_codes keeps whatever it held.
    SetNumbers(ReadInt(problem), ReadInt(sub), ReadInt(modified));
}

void CMondaiInfo::FormatId(CStringW& problem, CStringW& sub, CStringW& modified) const
{
    // Problem 123 and sub 4 give "00000123" and "00004". A negative problem such as -5 gives
    // "-0000005", still eight units, and the text round-trips only while the problem number fits
    // eight units.
    problem = FormatInt(u"%08d", m_problemNumber);
    sub = FormatInt(u"%05d", m_subNumber);
    modified = FormatInt(u"%d", m_modified);
}

void CMondaiInfo::ParseId2(const std::array<CStringW, 9>& texts)
{
    // Texts run six codes, then problem, sub and modified: the same order FormatId2 writes.
    for (size_t i = 0; i < 6; ++i)
        m_codes[i] = ReadInt(texts[i]);
    SetNumbers(ReadInt(texts[6]), ReadInt(texts[7]), ReadInt(texts[8]));
}

std::array<CStringW, 9> CMondaiInfo::FormatId2() const
{
    std::array<CStringW, 9> texts;
    for (size_t i = 0; i < 6; ++i)
        texts[i] = FormatInt(u"%d", m_codes[i]);
    texts[6] = FormatInt(u"%d", m_problemNumber);
    texts[7] = FormatInt(u"%d", m_subNumber);
    texts[8] = FormatInt(u"%d", m_modified);
    return texts;
}

void CMondaiInfo::ToIdNode(MONDAI_ID_NODE& node) const
{
    // The two numbers are packed into one value: 123 and 4 give 12300004. The sub number must stay
    // below 100000 for ids to remain distinct, and a double holds such integers exactly.
    node.id = static_cast<double>(m_problemNumber) * 100000.0 + static_cast<double>(m_subNumber);
    node.modified = m_modified;
}

void CMondaiInfo::ToIdNode2(MONDAI_ID_NODE2& node) const
{
    // The codes are copied as raw bytes, sized by the node's array.
    std::memcpy(node.codes, m_codes.data(), sizeof node.codes);
    node.problemNumber = m_problemNumber;
    node.subNumber = m_subNumber;
    node.modified = m_modified;
}

void CMondaiInfo::FromIdNode2(const MONDAI_ID_NODE2& node)
{
    std::memcpy(m_codes.data(), node.codes, sizeof node.codes);
    SetNumbers(node.problemNumber, node.subNumber, node.modified);
}

// ---------------------------------------------------------------------------------------------
// Text forms of a list

CStringW FormatMondaiIdText(const std::vector<const CMondaiInfo*>& records)
{
    CStringW text;
    for (const CMondaiInfo* record : records) {
        CStringW problem, sub, modified;
        record->FormatId(problem, sub, modified);
        // Each record adds two fields, for example "0000012300004,0,": the joined id, then the
        // modified flag.
        text += problem + sub + u"," + modified + u",";
    }
    return text;
}

CStringW FormatMondaiId2Text(const std::vector<const CMondaiInfo*>& records)
{
    CStringW text;
    for (const CMondaiInfo* record : records) {
        for (const CStringW& field : record->FormatId2())
            text += field + u",";
    }
    return text;
}

std::vector<std::unique_ptr<CMondaiInfo>> ParseMondaiIdText(const CStringW& text)
{
    const std::vector<CStringW> fields = CommaFields(text);
    std::vector<std::unique_ptr<CMondaiInfo>> records;
    // Fields are taken in pairs, so five fields give two records and the lone fifth field is
    // ignored.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        // The problem number takes the first eight units, its sign included; the sub number the rest.
        const std::u16string_view id = fields[i].View();
        // An id shorter than eight units becomes the whole problem text, with an empty sub text.
        const size_t split = std::min(id.size(), kProblemDigits);
        auto record = std::make_unique<CMondaiInfo>(CMondaiInfo::kShortForm);
        record->ParseId(CStringW(id.substr(0, split)), CStringW(id.substr(split)), fields[i + 1]);
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::unique_ptr<CMondaiInfo>> ParseMondaiId2Text(const CStringW& text)
{
    const std::vector<CStringW> fields = CommaFields(text);
    std::vector<std::unique_ptr<CMondaiInfo>> records;
    // Only complete groups of nine make records: twenty fields give two records, and the last two
    // fields are dropped.
    for (size_t i = 0; i + 9 <= fields.size(); i += 9) {
        std::array<CStringW, 9> texts;
        for (size_t j = 0; j < 9; ++j)
            texts[j] = fields[i + j];
        auto record = std::make_unique<CMondaiInfo>(CMondaiInfo::kLongForm);
        record->ParseId2(texts);
        records.push_back(std::move(record));
    }
    return records;
}

// ---------------------------------------------------------------------------------------------
// The root's records

namespace {

// The parts that share a question's numbering besides the question text itself.
constexpr int kOtherPartKinds[] = {PART_ANSWER_FIELD, PART_ANSWER, PART_EXPLANATION};

// Gives the question text and the question's other parts the problem and sub number.
void NumberQuestion(const QuestionPartIndex& index, CEditSentence* text, int problem, int sub)
{
    // text must not be null; the other parts are found by the question's own question and
    // sub-question numbers.
    text->m_mondaiInfo.m_problemNumber = problem;
    text->m_mondaiInfo.m_subNumber = sub;
    for (int kind : kOtherPartKinds) {
        if (CEditSentence* part = index.Find(text->m_questionNumber, text->m_subQuestionNumber, kind)) {
            part->m_mondaiInfo.m_problemNumber = problem;
            part->m_mondaiInfo.m_subNumber = sub;
        }
    }
}

}  // namespace

int CEditPrint::AssignMondaiIds()
{
    // With no children the list is left as it was and 0 is returned.
    if (GetChildCount() == 0)
        return 0;
    try {
        // Numbering changes no part's numbers or kind, so one index serves the whole pass.
        const QuestionPartIndex index(this);
        const int questions = index.QuestionCount();
        // Unclassified questions get base+1, base+2, … in question-number order; classified
        // questions keep their numbers and use no temporary number.
        int nextTemporary = 1;
        for (int i = 1; i <= questions; ++i) {
            CEditSentence* text = index.Find(i, 0, PART_QUESTION);
            // Numbering stops at the first question number with no question text, so later numbers
            // are not visited.
            if (text == nullptr)
                break;
            if (text->m_mondaiInfo.IsUnclassified())
                NumberQuestion(index, text, CMondaiInfo::kTemporaryProblemBase + nextTemporary++, 0);
            // Sub-questions take the parent's problem number, read after any temporary number was
            // set just above. nextSub restarts at 1 for each question.
            const int subQuestions = index.SubQuestionCount(i);
            int nextSub = 1;
            for (int s = 1; s <= subQuestions; ++s) {
                CEditSentence* subText = index.Find(i, s, PART_QUESTION);
                if (subText == nullptr)
                    break;
                if (subText->m_mondaiInfo.IsUnclassified())
                    NumberQuestion(index, subText, text->m_mondaiInfo.m_problemNumber,
                                   CMondaiInfo::kTemporarySubBase + nextSub++);
            }
        }
        std::vector<std::unique_ptr<CMondaiInfo>> list;
        // The list is built in child order, not question-number order; DistributeMondaiInfo walks
        // the children in the same order.
        for (int i = 0; i < GetChildCount(); ++i) {
            CEditSentence* text = AsQuestionPart(GetChildAt(i));
            if (text == nullptr || text->m_partKind != PART_QUESTION)
                continue;
            auto record = std::make_unique<CMondaiInfo>(CMondaiInfo::kShortForm);
            record->CopyFrom(text->m_mondaiInfo);
            // The modified flag is only raised here, never cleared: it turns to 1 when the
            // question or any of its other parts carries its own m_modified.
            if (record->m_modified == 0) {
                std::vector<CEditSentence*> parts{text};
                for (int kind : kOtherPartKinds) {
                    if (CEditSentence* part = index.Find(text->m_questionNumber, text->m_subQuestionNumber, kind))
                        parts.push_back(part);
                }
                bool edited = false;
                for (const CEditSentence* part : parts)
                    edited = edited || part->m_modified != 0;
                if (edited) {
                    record->m_modified = 1;
                    for (CEditSentence* part : parts)
                        part->m_mondaiInfo.m_modified = 1;
                }
            }
            list.push_back(std::move(record));
        }
        // The list is replaced only once it is complete. After a bad_alloc the old list stays,
        // though numbers given in the first pass remain on the parts.
        m_mondaiList = std::move(list);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CEditPrint::DistributeMondaiInfo()
{
    if (GetChildCount() == 0)
        return 0;
    // The first part of each question, sub-question and kind, found in one pass: a search per
    // question would make reading a paper cost the square of its parts.
    const QuestionPartIndex index(this);
    size_t next = 0;
    // Walking stops when the list runs out, so questions beyond its length keep their own info.
    for (int i = 0; i < GetChildCount() && next < m_mondaiList.size(); ++i) {
        CEditSentence* text = AsQuestionPart(GetChildAt(i));
        if (text == nullptr || text->m_partKind != PART_QUESTION)
            continue;
        const CMondaiInfo& record = *m_mondaiList[next++];
        text->m_mondaiInfo.CopyFrom(record);
        for (int kind : kOtherPartKinds) {
            if (CEditSentence* part = index.Find(text->m_questionNumber, text->m_subQuestionNumber, kind))
                part->m_mondaiInfo.CopyFrom(record);
        }
    }
    return 1;
}

// Returns the first child of the given kind whose problem and sub numbers match; the codes are not
// compared.
CEditSentence* CEditPrint::FindPartByMondai(const CMondaiInfo* record, int partKind)
{
    if (record == nullptr)
        return nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(GetChildAt(i));
        if (part != nullptr && part->m_partKind == partKind &&
            part->m_mondaiInfo.m_problemNumber == record->m_problemNumber &&
            part->m_mondaiInfo.m_subNumber == record->m_subNumber)
            return part;
    }
    return nullptr;
}
