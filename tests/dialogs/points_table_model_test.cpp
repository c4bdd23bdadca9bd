// The points table's rows without their controls: what each control of a row shows, the
// arithmetic of a new form and of typed values, and the scrolling over the rows.
#include "dialogs/points_table_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Edits = std::array<std::u16string, POINTS_ROW_VIEW::kEdits>;

// Takes the eight fields in the struct's own order (question, sub-question, form, shown, per item,
// count, total, sub-question count), so each case below reads as one row; a sub of 0 marks a major
// question's row.
HAITEN_ROW Row(int question, int sub, int form, int shown, int perItem, int count, int total, int subs)
{
    return HAITEN_ROW{question, sub, form, shown, perItem, count, total, subs};
}

// A major question with three sub-questions, total 10, as the points command builds it.
std::vector<HAITEN_ROW> ThreeSubQuestions(int form = PointsForm::kTotal)
{
    // The major total of 10 is not the 9 its three shares of 3 add up to; the form tests below
    // rely on a newly chosen form keeping the stored 10 until a share is typed.
    return {Row(1, 0, form, 1, 3, 3, 10, 3), Row(1, 1, form, 1, 0, 1, 3, 0), Row(1, 2, form, 1, 0, 1, 3, 0),
            Row(1, 3, form, 1, 0, 1, 3, 0)};
}

// Rows are loaded before the show flag is set, so SetShowPoints acts on rows already held;
// RowsInAndOut relies on this when every returned row carries shown 0.
CPointsTableModel Model(const std::vector<HAITEN_ROW>& rows, int show = 1)
{
    CPointsTableModel model;
    model.SetRows(rows.data(), static_cast<int>(rows.size()));
    model.SetShowPoints(show);
    return model;
}

// Each control as one character: '.' hidden, 'd' shown but disabled, 'e' enabled.
template <size_t N>
std::string States(const std::array<bool, N>& shown, const std::array<bool, N>& enabled)
{
    std::string out;
    for (size_t i = 0; i < N; ++i)
        out += !shown[i] ? '.' : enabled[i] ? 'e' : 'd';
    return out;
}

// Joins the radios (4), edits (7) and statics (11) with spaces, then the checked form, 0 for none;
// in "eeee deeeddd ddeeeeddddd 2" the enabled ones are edits 2 to 4 and statics 3 to 6.
std::string Matrix(const POINTS_ROW_VIEW& view)
{
    return States(view.radioShown, view.radioEnabled) + " " + States(view.editShown, view.editEnabled) + " " +
           States(view.staticShown, view.staticEnabled) + " " + std::to_string(view.checkedForm);
}

// Copies the seven edit texts so a test can change some of them and feed the whole set back to
// OnValueChanged.
Edits EditsOf(const POINTS_ROW_VIEW& view) { return view.editText; }

}  // namespace

TEST(PointsTableModel, FillRowMatrix)
{
    // A major row enables all four radios but only its own form's edits and statics; a
    // sub-question's row hides the radios and shows just edit 7 and statics 10 and 11, enabled for
    // the shown form-4 share and disabled for the hidden form-2 one; with points not shown, radios
    // and edits are disabled while statics 10 and 11 stay enabled.
    const struct {
        const char* name;
        HAITEN_ROW row;
        int show;
        const char* expected;
    } cases[] = {
        {"major form 1", Row(1, 0, 1, 1, 3, 3, 10, 3), 1, "eeee edddddd eeddddddddd 1"},
        {"major form 2", Row(1, 0, 2, 1, 3, 3, 10, 3), 1, "eeee deeeddd ddeeeeddddd 2"},
        {"major form 3", Row(1, 0, 3, 1, 3, 3, 10, 3), 1, "eeee ddddeed ddddddeeedd 3"},
        {"major form 4", Row(1, 0, 4, 1, 3, 3, 10, 3), 1, "eeee dddddde dddddddddee 4"},
        {"major, unknown form", Row(1, 0, 7, 1, 3, 3, 10, 3), 1, "eeee ddddddd ddddddddddd 0"},
        {"sub form 4", Row(1, 1, 4, 1, 0, 1, 3, 0), 1, ".... ......e .........ee 4"},
        {"sub form 2", Row(1, 1, 2, 0, 0, 0, 0, 0), 1, ".... ......d .........dd 2"},
        {"major form 4, points not shown", Row(1, 0, 4, 0, 3, 3, 10, 3), 0, "dddd ddddddd dddddddddee 4"},
    };
    for (const auto& c : cases) {
        // Each case loads a single record, so FillRow(1) shows it as the first of the seven
        // visible rows.
        CPointsTableModel model = Model({c.row}, c.show);
        EXPECT_EQ(Matrix(model.FillRow(1)), c.expected) << c.name;
    }
    CPointsTableModel model = Model({Row(1, 0, 2, 1, 3, 3, 10, 3)});
    // Row 2 has no record behind it: every control is hidden and no form is checked.
    EXPECT_EQ(Matrix(model.FillRow(2)), ".... ....... ........... 0") << "no record";
    // Form 2 puts per item, count and total into edits 2 to 4 and leaves the other edits empty.
    EXPECT_EQ(EditsOf(model.FillRow(1)), (Edits{u"", u"3", u"3", u"10", u"", u"", u""}));
}

TEST(PointsTableModel, BracketsFollowTheStyle)
{
    CPointsTableModel model = Model({Row(1, 0, 4, 1, 0, 0, 6, 1), Row(1, 1, 4, 1, 0, 0, 6, 0)});
    // Style 0 is the default; SetBracketStyle(1) changes only the brackets, and the words between
    // them stay the same.
    const std::array<std::u16string, 11> round{u"(", u"点)", u"(各", u"点×", u"＝", u"点)", u"(各", u"点：計", u"点)", u"(計", u"点)"};
    EXPECT_EQ(model.FillRow(1).staticText, round);
    model.SetBracketStyle(1);
    const std::array<std::u16string, 11> square{u"[", u"点]", u"[各", u"点×", u"＝", u"点]", u"[各", u"点：計", u"点]", u"[計", u"点]"};
    EXPECT_EQ(model.FillRow(1).staticText, square);
    // A sub-question's row shows statics 10 and 11 as a bare bracket and 点], without the 計 that
    // the major row carries.
    EXPECT_EQ(model.FillRow(2).staticText[9], u"[");
    EXPECT_EQ(model.FillRow(2).staticText[10], u"点]");
}

TEST(PointsTableModel, FormEachDividesTheTotalAndEmptiesTheSubQuestions)
{
    CPointsTableModel model = Model(ThreeSubQuestions(PointsForm::kSum));
    // Choosing form 2 on the major sets count to its 3 sub-questions and per item to 10 / 3 = 3 by
    // integer division, leaving the total at 10.
    EXPECT_TRUE(model.OnFormClicked(1, PointsForm::kEach));
    const HAITEN_ROW& major = model.Rows()[0];
    EXPECT_EQ(major.count, 3);
    EXPECT_EQ(major.perItem, 3);
    EXPECT_EQ(major.total, 10);
    for (int r = 2; r <= 4; ++r) {
        const HAITEN_ROW& sub = model.Rows()[static_cast<size_t>(r - 1)];
        // Each sub-question is reset to form 2, hidden and zeroed, which FillRow shows as a
        // disabled edit 7 and disabled statics.
        EXPECT_EQ((std::vector<int>{sub.form, sub.shown, sub.perItem, sub.count, sub.total}),
                  (std::vector<int>{2, 0, 0, 0, 0}));
        EXPECT_EQ(Matrix(model.FillRow(r)), ".... ......d .........dd 2");
    }
    // The same form again, and a sub-question's row, change nothing.
    EXPECT_FALSE(model.OnFormClicked(1, PointsForm::kEach));
    EXPECT_FALSE(model.OnFormClicked(2, PointsForm::kSum));
}

TEST(PointsTableModel, FormSumSharesTheTotalAndTypedSharesAddUp)
{
    CPointsTableModel model = Model(ThreeSubQuestions());
    // Form 4 keeps the major's 10 and shows each stored share of 3 in the sub-question's edit 7.
    EXPECT_TRUE(model.OnFormClicked(1, PointsForm::kSum));
    EXPECT_EQ(model.Rows()[0].total, 10);
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(model.FillRow(r).editText[6], u"3");

    // Each write names a visible row, a 1-based edit and the value the view must put there.
    std::vector<POINTS_EDIT_WRITE> writes;
    // The new sum equals the total already shown in row 1, so the view is asked to write nothing.
    EXPECT_TRUE(model.OnValueChanged(2, Edits{u"", u"", u"", u"", u"", u"", u"4"}, &writes));
    EXPECT_EQ(model.Rows()[0].total, 10);  // 4 + 3 + 3
    EXPECT_TRUE(writes.empty());
    // 4 + 5 + 3 = 12 differs from the shown 10, so one write puts 12 into edit 7 of row 1, and the
    // grand total follows.
    EXPECT_TRUE(model.OnValueChanged(3, Edits{u"", u"", u"", u"", u"", u"", u"5"}, &writes));
    EXPECT_EQ(model.Rows()[0].total, 12);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].row, 1);
    EXPECT_EQ(writes[0].edit, 7);
    EXPECT_EQ(writes[0].value, 12);
    EXPECT_EQ(model.GrandTotal(), 12);

    // The major total typed is shared out again.
    writes.clear();
    // Typing 9 on the major splits it as 9 / 3 = 3 per share and queues writes only for shares
    // whose value changes.
    EXPECT_TRUE(model.OnValueChanged(1, Edits{u"", u"", u"", u"", u"", u"", u"9"}, &writes));
    EXPECT_EQ(writes.size(), 2u);  // the third share was 3 already
    EXPECT_EQ(model.Rows()[3].total, 3);
}

TEST(PointsTableModel, FormEachMultipliesPerItemByCount)
{
    // A cleared count falls back to the sub-question count; with no sub-questions, an empty count
    // or a count of 0 means one item; otherwise the typed count wins, as 6 × 5 = 30 shows.
    const struct {
        const char* name;
        int subs;
        std::u16string perItem, count;
        int expectedCount, expectedTotal;
    } cases[] = {
        {"count typed", 3, u"6", u"3", 3, 18},
        {"count cleared: the sub-questions count", 3, u"6", u"", 3, 18},
        {"count typed differs from the sub-questions", 3, u"6", u"5", 5, 30},
        {"no sub-questions and no count: one item", 0, u"6", u"", 1, 6},
        {"no sub-questions, count 0: one item", 0, u"6", u"0", 1, 6},
    };
    for (const auto& c : cases) {
        std::vector<HAITEN_ROW> rows{Row(1, 0, PointsForm::kEach, 1, 3, 3, 10, c.subs)};
        for (int j = 1; j <= c.subs; ++j)
            rows.push_back(Row(1, j, PointsForm::kEach, 0, 0, 0, 0, 0));
        CPointsTableModel model = Model(rows);
        std::vector<POINTS_EDIT_WRITE> writes;
        EXPECT_TRUE(model.OnValueChanged(1, Edits{u"", c.perItem, c.count, u"", u"", u"", u""}, &writes)) << c.name;
        EXPECT_EQ(model.Rows()[0].count, c.expectedCount) << c.name;
        EXPECT_EQ(model.Rows()[0].total, c.expectedTotal) << c.name;
        // Only the total in edit 4 is written back, even when the count was filled in from the
        // sub-questions.
        ASSERT_EQ(writes.size(), 1u) << c.name;
        EXPECT_EQ(writes[0].edit, 4) << c.name;
        EXPECT_EQ(writes[0].value, c.expectedTotal) << c.name;
    }
}

TEST(PointsTableModel, FormEachOnQuestionWithoutSubQuestionsCountsOne)
{
    CPointsTableModel model = Model({Row(1, 0, PointsForm::kTotal, 1, 10, 1, 10, 0)});
    // With no sub-questions the count becomes 1 and per item takes the whole total, 10 / 1 = 10.
    EXPECT_TRUE(model.OnFormClicked(1, PointsForm::kEach));
    EXPECT_EQ(model.Rows()[0].count, 1);
    EXPECT_EQ(model.Rows()[0].perItem, 10);
}

TEST(PointsTableModel, OtherFormsFollowTypedValues)
{
    CPointsTableModel model = Model({Row(1, 0, PointsForm::kTotal, 1, 0, 0, 0, 2), Row(1, 1, 1, 0, 0, 0, 0, 0),
                                     Row(1, 2, 1, 0, 0, 0, 0, 0)});
    // Typing 9 into edit 1 under form 1 takes the count from the two sub-questions and sets per
    // item to 9 / 2 = 4; a null writes pointer is accepted.
    EXPECT_TRUE(model.OnValueChanged(1, Edits{u"9", u"", u"", u"", u"", u"", u""}, nullptr));
    EXPECT_EQ((std::vector<int>{model.Rows()[0].total, model.Rows()[0].count, model.Rows()[0].perItem}),
              (std::vector<int>{9, 2, 4}));
    model.OnFormClicked(1, PointsForm::kEachTotal);
    std::vector<POINTS_EDIT_WRITE> writes;
    // Form 3 reads per item from edit 5 and multiplies it by the count: 7 × 2 = 14, written into
    // edit 6.
    EXPECT_TRUE(model.OnValueChanged(1, Edits{u"", u"", u"", u"", u"7", u"", u""}, &writes));
    EXPECT_EQ(model.Rows()[0].total, 14);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].edit, 6);
}

TEST(PointsTableModel, BadValuesAreRefused)
{
    // Nine digits, a sign, a letter, a full-width digit and eleven digits are each refused:
    // OnValueChanged returns false and the stored total stays 10.
    for (const char16_t* text : {u"123456789", u"-1", u"1a", u"１", u"99999999999"}) {
        CPointsTableModel model = Model({Row(1, 0, PointsForm::kTotal, 1, 10, 1, 10, 0)});
        EXPECT_FALSE(model.OnValueChanged(1, Edits{text, u"", u"", u"", u"", u"", u""}, nullptr));
        EXPECT_EQ(model.Rows()[0].total, 10);
    }
    int value = -1;
    // An empty text is accepted and read as 0.
    EXPECT_TRUE(CPointsTableModel::ReadValue(u"", &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(CPointsTableModel::ReadValue(u"9999", &value));
    EXPECT_EQ(value, 9999);
}

// A paper may hold any value: what comes in is cut to 0 … kMaxPoints, sums and products stay
// there, and a row's own edit takes effect whatever the row held.
TEST(PointsTableModel, PaperValuesAreBoundedAndTheRowsEditAlwaysCounts)
{
    // kMaxPoints is 99999999, as the shown text of the cut 2000000000 below confirms.
    constexpr int kMax = CPointsTableModel::kMaxPoints;
    // SetRows cuts negatives to 0 (per item −5, count −2, total −7, sub-question count −3) and
    // values past the bound to kMaxPoints, while 12345 stays as it is.
    CPointsTableModel model = Model({Row(1, 0, PointsForm::kEach, 1, -5, -2, 12345, 2),
                                     Row(1, 1, PointsForm::kSum, 1, 0, 1, 2000000000, 0),
                                     Row(1, 2, PointsForm::kSum, 1, 0, 1, 2000000000, 0),
                                     Row(2, 0, PointsForm::kTotal, 1, 0, 0, -7, -3)});
    const std::vector<HAITEN_ROW>& rows = model.Rows();
    EXPECT_EQ(rows[0].perItem, 0);
    EXPECT_EQ(rows[0].count, 0);
    EXPECT_EQ(rows[0].total, 12345);
    EXPECT_EQ(rows[1].total, kMax);
    EXPECT_EQ(rows[3].total, 0);
    EXPECT_EQ(rows[3].subQuestions, 0);
    // Every value shows whole.
    EXPECT_EQ(model.FillRow(1).editText[3], u"12345");
    EXPECT_EQ(model.FillRow(2).editText[6], u"99999999");

    // Per item typed on the row: the total follows, in spite of the other values it held.
    std::vector<POINTS_EDIT_WRITE> writes;
    // Starting from what row 1 shows, only per item and count differ: 2500 × 4 = 10000, written to
    // edit 4.
    Edits edits = EditsOf(model.FillRow(1));
    edits[1] = u"2500";
    edits[2] = u"4";
    ASSERT_TRUE(model.OnValueChanged(1, edits, &writes));
    EXPECT_EQ(rows[0].total, 10000);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 10000);
    // 99999999 × 99999999 is far beyond the int range; the total stops at kMaxPoints.
    edits[1] = u"99999999";
    edits[2] = u"99999999";
    ASSERT_TRUE(model.OnValueChanged(1, edits, nullptr));
    EXPECT_EQ(rows[0].total, kMax);

    // The sum of two sub-questions' totals stops at the bound rather than turning negative.
    edits = EditsOf(model.FillRow(3));
    edits[6] = u"99999999";
    ASSERT_TRUE(model.OnValueChanged(3, edits, nullptr));
    EXPECT_EQ(rows[0].total, kMax);
    EXPECT_EQ(model.GrandTotal(), int64_t(kMax));
}

TEST(PointsTableModel, ScrollingStaysWithinTheLastSevenRows)
{
    // Twelve questions, so the first visible row can go no further than 12 − 7 + 1 = 6.
    std::vector<HAITEN_ROW> twelve;
    for (int q = 1; q <= 12; ++q)
        twelve.push_back(Row(q, 0, 1, 1, 10, 1, 10, 0));
    // Scroll returns the old first row minus the new one, negative when moving down: a page down
    // from 1 would reach 8 but stops at 6, giving −5, and a thumb at 10 is likewise held at 6.
    const struct {
        int first, code, thumb, offset, after;
    } cases[] = {
        {1, PointsScroll::kPageDown, 0, -5, 6},
        {6, PointsScroll::kPageDown, 0, 0, 6},
        {6, PointsScroll::kLineDown, 0, 0, 6},
        {5, PointsScroll::kLineDown, 0, -1, 6},
        {6, PointsScroll::kPageUp, 0, 5, 1},
        {1, PointsScroll::kLineUp, 0, 0, 1},
        {1, PointsScroll::kBottom, 0, -5, 6},
        {6, PointsScroll::kTop, 0, 5, 1},
        {1, PointsScroll::kThumb, 4, -3, 4},
        {1, PointsScroll::kThumb, 10, -5, 6},
    };
    for (const auto& c : cases) {
        CPointsTableModel model = Model(twelve);
        // A thumb move to c.first sets each case's starting position.
        model.Scroll(PointsScroll::kThumb, c.first);
        ASSERT_EQ(model.GetFirstVisible(), c.first);
        EXPECT_EQ(model.Scroll(c.code, c.thumb), c.offset) << c.first << " code " << c.code;
        EXPECT_EQ(model.GetFirstVisible(), c.after) << c.first << " code " << c.code;
    }
    // Twenty rows: a page moves seven.
    std::vector<HAITEN_ROW> twenty(20, Row(1, 0, 1, 1, 10, 1, 10, 0));
    CPointsTableModel model = Model(twenty);
    // With twenty rows the first page moves the full seven (1 to 8); the next is cut at 20 − 7 + 1
    // = 14, giving −6.
    EXPECT_EQ(model.Scroll(PointsScroll::kPageDown), -7);
    EXPECT_EQ(model.Scroll(PointsScroll::kPageDown), -6);
    EXPECT_EQ(model.GetFirstVisible(), 14);
    // RecordAt takes a 1-based visible row: row 7 with row 14 first is record 20, index 19.
    EXPECT_EQ(model.RecordAt(7), &model.Rows()[19]);
    // Five rows never scroll.
    CPointsTableModel five = Model(std::vector<HAITEN_ROW>(5, Row(1, 0, 1, 1, 10, 1, 10, 0)));
    // Five records fit within the seven rows, so no code moves the view, and visible row 6 has no
    // record.
    for (int code : {PointsScroll::kPageDown, PointsScroll::kBottom, PointsScroll::kLineDown})
        EXPECT_EQ(five.Scroll(code), 0);
    EXPECT_EQ(five.RecordAt(6), nullptr);
}

TEST(PointsTableModel, RowsInAndOut)
{
    CPointsTableModel empty;
    empty.SetRows(nullptr, 0);
    HAITEN_ROW out{};
    // With no rows, GetRows reports false and the grand total is 0.
    EXPECT_FALSE(empty.GetRows(&out, 1));
    EXPECT_EQ(empty.GrandTotal(), 0);

    // Loaded with points hidden, every returned row carries shown 0, and the grand total counts
    // the major's 10 rather than adding its three shares of 3.
    CPointsTableModel model = Model(ThreeSubQuestions(), 0);
    std::vector<HAITEN_ROW> back(4);
    EXPECT_TRUE(model.GetRows(back.data(), 4));
    for (const HAITEN_ROW& row : back)
        EXPECT_EQ(row.shown, 0);
    EXPECT_EQ(model.GrandTotal(), 10);
}
