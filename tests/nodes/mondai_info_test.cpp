// Question-bank records: the chain records as exact byte images, the text forms, temporary
// numbers, the modified flag and handing the root's list out to the parts.
#include "nodes/mondai_info.h"

#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "tests/nodes/paper_fixture.h"
#include "tests/support/stream_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies a record's bytes in memory order, so padding, field order and byte order all take part in
// the comparison with the expected image.
Bytes ImageOf(const void* record, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    return Bytes(bytes, bytes + size);
}

using papertest::AddEmptyPart;
using papertest::AddEmptyQuestion;

// Borrows raw pointers from the root's owned list for the text formatters. They stay valid only
// while the root and its list are unchanged.
std::vector<const CMondaiInfo*> ListOf(const CEditPrint& root)
{
    std::vector<const CMondaiInfo*> list;
    for (const auto& record : root.m_mondaiList)
        list.push_back(record.get());
    return list;
}

}  // namespace

TEST(MondaiInfo, ChainRecordsHaveTheirExactImages)
{
    CMondaiInfo info;
    // The arguments are problem number, sub number and modified flag. The long-form image below
    // shows them in that order after the six codes.
    info.SetNumbers(123, 5, 1);
    info.SetCodes({1, 2, 3, 4, 5, 6});
    MONDAI_ID_NODE node{};
    // A link is set before the call. It comes out unchanged as the last field of the image, so
    // ToIdNode fills the id and flag and leaves the link as it was.
    node.next = 0x11223344;
    info.ToIdNode(node);
    // id = 123 × 100000 + 5 = 12300005.0 as a little-endian IEEE double, then the flag and the link.
    EXPECT_EQ(ImageOf(&node, sizeof node), Cat({{0x00, 0x00, 0x00, 0xa0, 0xdc, 0x75, 0x67, 0x41}, Int32(1),
                                                Int32(0x11223344)}));

    MONDAI_ID_NODE2 node2{};
    // The long form: the six codes, then problem, sub and modified. A final zero field is expected
    // as well.
    info.ToIdNode2(node2);
    EXPECT_EQ(ImageOf(&node2, sizeof node2), Cat({Int32(1), Int32(2), Int32(3), Int32(4), Int32(5), Int32(6),
                                                  Int32(123), Int32(5), Int32(1), Int32(0)}));

    // This stands for a record that arrives from outside as raw bytes: codes 9 down to 4, problem
    // 777, sub 3, then two zero fields.
    const Bytes incoming = Cat({Int32(9), Int32(8), Int32(7), Int32(6), Int32(5), Int32(4), Int32(777), Int32(3),
                                Int32(0), Int32(0)});
    std::memcpy(&node2, incoming.data(), sizeof node2);
    // The kind is not part of the record image. FromIdNode2 must leave the kind given at
    // construction, which is checked below.
    CMondaiInfo fromSearch(CMondaiInfo::kLongForm);
    fromSearch.FromIdNode2(node2);
    EXPECT_EQ(fromSearch.m_codes, (std::array<int32_t, 6>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(fromSearch.m_problemNumber, 777);
    EXPECT_EQ(fromSearch.m_subNumber, 3);
    EXPECT_EQ(fromSearch.m_kind, CMondaiInfo::kLongForm);
}

TEST(MondaiInfo, DefaultsAndClassification)
{
    CMondaiInfo info;
    // A fresh record has kind 1 and numbers −1, and counts as unclassified.
    EXPECT_EQ(info.m_kind, 1);
    EXPECT_TRUE(info.IsUnclassified());
    EXPECT_EQ(info.m_problemNumber, -1);
    EXPECT_EQ(info.m_subNumber, -1);
    info.SetNumbers(5, 6, 0);
    EXPECT_TRUE(info.IsUnclassified()) << "the numbers do not count";
    // Classification follows the codes alone. With these six codes set, the record is no longer
    // unclassified.
    info.SetCodes({999, 0, 0, 0, 0, 1});
    EXPECT_FALSE(info.IsUnclassified());
    CMondaiInfo copy(2);
    // CopyFrom also takes the kind: the copy was built with kind 2 and ends with kind 1.
    copy.CopyFrom(info);
    EXPECT_EQ(copy.m_kind, 1);
    EXPECT_EQ(copy.m_codes[5], 1);
    EXPECT_EQ(copy.m_subNumber, 6);
}

TEST(MondaiInfo, ShortAndLongTextForms)
{
    CMondaiInfo info;
    // Leading zeros are read as a decimal number, so "00012345" gives 12345.
    info.ParseId(u"00012345", u"00007", u"1");
    EXPECT_EQ(info.m_problemNumber, 12345);
    EXPECT_EQ(info.m_subNumber, 7);
    EXPECT_EQ(info.m_modified, 1);
    // An empty or non-numeric field reads as 0, and a field with trailing letters keeps its
    // leading digits ("12abc" gives 12).
    info.ParseId(u"", u"x", u"12abc");
    EXPECT_EQ(info.m_problemNumber, 0);
    EXPECT_EQ(info.m_subNumber, 0);
    EXPECT_EQ(info.m_modified, 12);

    // The default −1 keeps its sign in the fixed widths, and reads back as −1.
    CMondaiInfo fresh;
    CStringW problem, sub, modified;
    // The problem number is written 8 characters wide and the sub number 5 wide, with the sign
    // inside the width: −1 gives "-0000001" and "-0001".
    fresh.FormatId(problem, sub, modified);
    EXPECT_EQ(problem, u"-0000001");
    EXPECT_EQ(sub, u"-0001");
    EXPECT_EQ(modified, u"0");

    CMondaiInfo bank;
    bank.SetNumbers(99980001, 20002, 1);
    bank.SetCodes({1, 22, 333, 0, 0, 7});
    // In the short form each record is problem and sub run together, then modified, each field
    // followed by a comma. So 99980001 and 20002 with flag 1 give "9998000120002,1,".
    const CStringW shortText = FormatMondaiIdText({&bank, &fresh});
    EXPECT_EQ(shortText, u"9998000120002,1,-0000001-0001,0,");
    // In the long form each of the ten fields ends with a comma. The fresh record's codes come out
    // as 999,0,0,0,0,0.
    const CStringW longText = FormatMondaiId2Text({&bank, &fresh});
    EXPECT_EQ(longText, u"1,22,333,0,0,7,99980001,20002,1,999,0,0,0,0,0,-1,-1,0,");

    // Reading splits the joined field back into its 8 and 5 character widths, and "-0000001-0001"
    // returns −1 and −1. Records read from this form get kShortForm.
    const auto shortRead = ParseMondaiIdText(shortText);
    ASSERT_EQ(shortRead.size(), 2u);
    EXPECT_EQ(shortRead[0]->m_problemNumber, 99980001);
    EXPECT_EQ(shortRead[0]->m_subNumber, 20002);
    EXPECT_EQ(shortRead[0]->m_modified, 1);
    EXPECT_EQ(shortRead[1]->m_problemNumber, -1);
    EXPECT_EQ(shortRead[1]->m_subNumber, -1);
    EXPECT_EQ(shortRead[1]->m_kind, CMondaiInfo::kShortForm);

    const auto longRead = ParseMondaiId2Text(longText);
    ASSERT_EQ(longRead.size(), 2u);
    EXPECT_EQ(longRead[0]->m_codes, bank.m_codes);
    EXPECT_EQ(longRead[0]->m_subNumber, 20002);
    EXPECT_EQ(longRead[1]->m_problemNumber, -1);
    EXPECT_EQ(longRead[1]->m_kind, CMondaiInfo::kLongForm);
    // An incomplete last record is dropped.
    EXPECT_EQ(ParseMondaiId2Text(u"1,2,3,").size(), 0u);
    // The second record has no modified field and no closing comma, so only the first record is
    // kept.
    EXPECT_EQ(ParseMondaiIdText(u"0000000100000,0,0000000200000").size(), 1u);
}

TEST(MondaiInfo, TemporaryNumbersForQuestionsNotFromTheBank)
{
    CEditPrint root;
    // With no questions, there is nothing to number and the call returns 0.
    EXPECT_EQ(root.AssignMondaiIds(), 0);
    AddEmptyQuestion(root, 1, 0);
    AddEmptyQuestion(root, 2, 0);
    AddEmptyQuestion(root, 2, 1);
    AddEmptyQuestion(root, 2, 2);
    ASSERT_EQ(root.AssignMondaiIds(), 1);
    ASSERT_EQ(root.m_mondaiList.size(), 4u);
    // A temporary problem number is 99980000 plus the question number. A sub-question adds 20000
    // to its sub number, and a question text keeps sub 0. For example, question 2, sub 2 gives
    // (99980002, 20002).
    const std::pair<int, int> expected[] = {{99980001, 0}, {99980002, 0}, {99980002, 20001}, {99980002, 20002}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(root.m_mondaiList[i]->m_problemNumber, expected[i].first) << i;
        EXPECT_EQ(root.m_mondaiList[i]->m_subNumber, expected[i].second) << i;
    }
    // The other parts carry the numbers of their question.
    EXPECT_EQ(root.FindSubPart(2, 2, PART_EXPLANATION)->m_mondaiInfo.m_subNumber, 20002);
    EXPECT_EQ(root.FindPart(1, PART_ANSWER)->m_mondaiInfo.m_problemNumber, 99980001);
    // The list is formatted in question order, so the first record, (99980001, 0) with flag 0,
    // leads the text.
    EXPECT_TRUE(FormatMondaiIdText(ListOf(root)).View().starts_with(u"9998000100000,0,"));
    // FindPartByMondai maps a record of the list back to the part of the same kind in its
    // question; the third record belongs to sub-question 2.1.
    EXPECT_EQ(root.FindPartByMondai(root.m_mondaiList[2].get(), PART_ANSWER), root.FindSubPart(2, 1, PART_ANSWER));
}

TEST(MondaiInfo, TemporaryNumbersFollowTheQuestionNumbersOfIrregularPapers)
{
    // Question texts 1, 1 again, 2 and 4, with sub-questions 2.2 before 2.1 and 5.1 without a
    // question text: numbering looks for questions 1 to 3 (the count of question texts) and
    // stops at the missing 3; it numbers each (question, sub) once, at its first question text,
    // and the sub-questions of 2 in the order of their numbers.
    CEditPrint root;
    AddEmptyQuestion(root, 1, 0);
    AddEmptyQuestion(root, 2, 2);
    AddEmptyQuestion(root, 1, 0);
    AddEmptyQuestion(root, 2, 0);
    AddEmptyQuestion(root, 2, 1);
    AddEmptyQuestion(root, 4, 0);
    AddEmptyQuestion(root, 5, 1);
    ASSERT_EQ(root.AssignMondaiIds(), 1);
    // There is one list entry for each question text, in the order they were added. Entries for
    // the repeated 1, for the 4 after the gap, and for 5.1 stay at −1.
    const std::pair<int, int> expected[] = {{99980001, 0},     {99980002, 20002}, {-1, -1}, {99980002, 0},
                                            {99980002, 20001}, {-1, -1},          {-1, -1}};
    ASSERT_EQ(root.m_mondaiList.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(root.m_mondaiList[i]->m_problemNumber, expected[i].first) << i;
        EXPECT_EQ(root.m_mondaiList[i]->m_subNumber, expected[i].second) << i;
    }
    // The answer of the second question text 1 is not the first of its numbers: it keeps its own.
    EXPECT_EQ(NodeAs<CEditSentence>(root.GetChildAt(9))->m_mondaiInfo.m_problemNumber, -1);
    EXPECT_EQ(NodeAs<CEditSentence>(root.GetChildAt(1))->m_mondaiInfo.m_problemNumber, 99980001);
}

TEST(MondaiInfo, BankQuestionsKeepTheirNumbersAndEditsAreFlagged)
{
    CEditPrint root;
    AddEmptyQuestion(root, 1, 0);
    AddEmptyQuestion(root, 2, 0);
    // Setting codes makes this question classified, so AssignMondaiIds keeps its bank number 4711
    // instead of giving it a temporary one.
    CEditSentence* bankText = root.FindPart(1, PART_QUESTION);
    bankText->m_mondaiInfo.SetCodes({5, 1, 0, 0, 0, 0});
    bankText->m_mondaiInfo.SetNumbers(4711, 0, 0);
    root.FindPart(1, PART_ANSWER)->m_modified = 1;
    // The second pass runs after the answer's part flag has been cleared, and it must still find
    // the modified flag at 1. Once a record's flag is set, later passes keep it.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(root.AssignMondaiIds(), 1);
        ASSERT_EQ(root.m_mondaiList.size(), 2u);
        EXPECT_EQ(root.m_mondaiList[0]->m_problemNumber, 4711);
        EXPECT_EQ(root.m_mondaiList[0]->m_modified, 1) << pass;
        for (int kind = PART_QUESTION; kind <= PART_EXPLANATION; ++kind)
            EXPECT_EQ(root.FindPart(1, kind)->m_mondaiInfo.m_modified, 1) << kind;
        // The unclassified second question takes the first temporary number.
        EXPECT_EQ(root.m_mondaiList[1]->m_problemNumber, 99980001);
        EXPECT_EQ(root.m_mondaiList[1]->m_modified, 0);
        root.FindPart(1, PART_ANSWER)->m_modified = 0;  // the part flags may be cleared between saves
    }
}

TEST(MondaiInfo, ListIsHandedOutToTheQuestionsInOrder)
{
    CEditPrint root;
    // With no questions, nothing is handed out and the call returns 0.
    EXPECT_EQ(root.DistributeMondaiInfo(), 0);
    AddEmptyQuestion(root, 1, 0);
    AddEmptyQuestion(root, 1, 1);
    AddEmptyQuestion(root, 2, 0);
    for (int i = 0; i < 2; ++i) {
        // Two records for three question texts. The first goes to question 1 and the second to
        // sub-question 1.1, and question 2 gets none.
        auto record = std::make_unique<CMondaiInfo>(CMondaiInfo::kLongForm);
        record->SetNumbers(100 + i, i, 0);
        record->SetCodes({i, 0, 0, 0, 0, 0});
        root.m_mondaiList.push_back(std::move(record));
    }
    EXPECT_EQ(root.DistributeMondaiInfo(), 1);
    EXPECT_EQ(root.FindPart(1, PART_EXPLANATION)->m_mondaiInfo.m_problemNumber, 100);
    EXPECT_EQ(root.FindSubPart(1, 1, PART_ANSWER_FIELD)->m_mondaiInfo.m_problemNumber, 101);
    // Handing out copies the record's kind as well as its numbers into every part of the question.
    EXPECT_EQ(root.FindSubPart(1, 1, PART_ANSWER_FIELD)->m_mondaiInfo.m_kind, CMondaiInfo::kLongForm);
    // A question text beyond the list keeps its record.
    EXPECT_EQ(root.FindPart(2, PART_QUESTION)->m_mondaiInfo.m_problemNumber, -1);
}
