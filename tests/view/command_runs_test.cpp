// The editor's random command runs, short and seeded: the program's document and editing view
// driven by a few fixed seeds on the samples, the test papers and a new paper, every step checked
// against the editing rules, every caret key against its own rule and every save reopened; a
// failure prints its seed and its shortest replay. Also the runs' own parts: replays read back as
// written, a failing list is cut to the steps its failure needs, the comparison of a reopened
// paper with its exceptions, the copy of a paper never measured that the layout is compared with,
// and the letters a print must show of the name fields.
#include "fuzz/command_runner/command_run.h"
#include "fuzz/command_runner/fresh_layout.h"
#include "fuzz/command_runner/paper_tree.h"
#include "fuzz/command_runner/printed_name_fields.h"
#include "fuzz/command_runner/shortest_replay.h"

#include "editor/print_file_access.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "platform/gdi_qt.h"
#include "view/render_settings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A run that fails prints what the runner prints, its replay cut short.
std::string Explain(const RUN_REPORT& report)
{
    return report.failure ? ReportText(report, ShortestReplay(report)) : std::string();
}

struct SEEDED_RUN {
    const char* paper;
    uint64_t seed;
    int steps;
    RUN_RULES rules = {};
};

// A few runs on papers of both directions, with formulas, kanbun, pictures, an embedded object and
// inline nodes, letters before a question's number, and on a new paper; each run saves two to five
// times and most set pages up. The samples run as shipped, and as they stood when their seeds were
// chosen, kept as test data.
const SEEDED_RUN kSeededRuns[] = {
    {"samples/sample_paper.xml", 1307, 60},
    {"samples/vertical_sample.xml", 2169, 60},
    {"tests/data/command_runs/observation_tables_sample.xml", 1307, 60},
    {"tests/data/command_runs/observation_tables_vertical_sample.xml", 2169, 60},
    {"tests/data/printfile/horizontal_inline_nodes.xml", 1913, 60},
    {"tests/data/printfile/vertical_kanbun.xml", 559, 60},
    {"tests/data/printfile/horizontal_formula.xml", 1385, 60},
    {"tests/data/printfile/vertical_two_columns.xml", 2416, 60},
    {"tests/data/printfile/horizontal_object.xml", 1500, 60},
    {"tests/data/printfile/names/テスト.xml", 1307, 60},
    {"tests/data/printfile/crafted/stored_break_in_labelled_underline.xml", 1307, 60},
    {"tests/data/printfile/crafted/stored_break_in_in_text_answer.xml", 2169, 60},
    {"tests/data/command_runs/two_layouts/two_layouts.xml", 1913, 60},
    {kNewPaper, 1307, 60},
};

}  // namespace

TEST(CommandRuns, SeededRunsKeepTheEditingRulesAndEverySaveReopensAsShown)
{
    for (const SEEDED_RUN& run : kSeededRuns) {
        SCOPED_TRACE(std::string(run.paper) + " seed " + std::to_string(run.seed));
        bool opened = false;
        RUN_REPORT report =
            RunSteps(PaperPath(run.paper), SeededSteps(run.seed, run.steps, kRunnerClient), &opened, {}, run.rules);
        report.seed = run.seed;
        ASSERT_TRUE(opened);
        EXPECT_FALSE(report.failure.has_value()) << Explain(report);
    }
}

namespace {

// The replay of a cause the runs found, which must keep every rule.
void ExpectTheReplayKeepsTheRules(const char* paper, const char* replay)
{
    std::vector<STEP> steps;
    std::string bad;
    ASSERT_TRUE(ParseReplay(replay, &steps, &bad)) << bad;
    bool opened = false;
    const RUN_REPORT report = RunSteps(PaperPath(paper), steps, &opened);
    ASSERT_TRUE(opened) << paper;
    EXPECT_FALSE(report.failure.has_value()) << ReportText(report, report.steps);
}

}  // namespace

// A formula's line break cut with a selection inside a matrix and pasted outside any formula
// became an empty character, which the save dropped.
TEST(CommandRunReplays, AFormulaLineBreakPastedIntoTextIsLeftOut)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト問題.xml", R"(
        command 233 answer 4  # 数式テンプレート
        key Up shift
        command 57635 answer 162  # 切り取り
        command 252 answer 573  # 数式　（開始・終了）
        command 57637 answer 384  # 貼り付け
        save
    )");
}

// The same line break pasted into a formula's in-text answer stood beside the answer's own, and
// the save dropped it.
TEST(CommandRunReplays, AFormulaLineBreakPastedIntoAFormulaIsLeftOut)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_inline_nodes.xml", R"(
        command 252 answer 692  # 数式　（開始・終了）
        key Up shift
        command 57635 answer 926  # 切り取り
        command 32880 answer 949  # 文中解答　（開始・終了）
        command 57637 answer 304  # 貼り付け
        save-as plain
    )");
}

// A page-break mark's line break copied and pasted into a question showed the mark's text there,
// which the save does not keep.
TEST(CommandRunReplays, APageBreakMarkPastedIntoAQuestionIsAPlainLineBreak)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/question_in_two_parts.xml", R"(
        command 32904 answer 803  # 改ページ
        key Up
        key End shift
        command 57634 answer 37  # コピー
        key Right
        command 57637 answer 425  # 貼り付け
        save
    )");
}

// A formula template cut alone and pasted into text went into a new formula without the slot end
// every formula ends with; the reader gave it one.
TEST(CommandRunReplays, AFormulaTemplatePastedIntoTextGetsAWholeFormula)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_inline_nodes.xml", R"(
        command 216 answer 427  # 数式テンプレート
        key Right
        key Home shift
        command 57635 answer 352  # 切り取り
        drag 144 268 to 161 178
        command 57637 answer 268  # 貼り付け
        save-as package
    )");
}

// A paper whose one question has two question texts counts two questions: deleting the question
// left a paper of no part, and no caret.
TEST(CommandRunReplays, DeletingTheOnlyQuestionOfTwoTextsKeepsIt)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/question_in_two_parts.xml", R"(
        command 32897 answer 484  # 大問削除
    )");
}

// すべて選択 anchored the selection on the part's first child, a question number the part layout
// hides.
TEST(CommandRunReplays, SelectAllStartsAtTheFirstShownChild)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        enter
        command 32889 answer 568  # 表示倍率...
        command 32894 answer 832  # 新規小問挿入
        page-setup page 2 layout 0 columns 1 paper 0 landscape 0 line -1 char -1 result 1
        command 32894 answer 176  # 新規小問挿入
        double-click 751 632
        click 738 117
        type "、１1々"
        drag 420 541 to 267 372
        command 32997 answer 721  # すべて選択
    )");
}

// An integral sign standing alone stays marked for measuring on purpose: a caret moved onto it
// read its place as if it were not laid out, and a checked build stopped there.
TEST(CommandRunReplays, TheCaretMovesOntoAnIntegralSign)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト.xml", R"(
        command 215 answer 109  # 数式テンプレート
        key Left
    )");
}

// Deleting a text box put the caret into the block after it also when the answer display had
// hidden that block, where a checked build stopped at the caret's place.
TEST(CommandRunReplays, DeletingATextBoxPutsTheCaretIntoAShownBlock)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト.xml", R"(
        command 32893 answer 899  # 新規大問挿入
        command 32903 answer 308  # テキストボックス
        click 210 96
        command 32896 answer 342  # 問題を後に
        answer-display answer 645
        command 32897 answer 647  # 大問削除
        type "(々＝"
        key Right
        command 57644 answer 973  # やり直し
        type "Ａうx("
        command 32895 answer 675  # 問題を前に
        key Left
        command 32931 answer 206  # フィールド削除
    )");
}

// The answer-sheet layout deleted the page-break blocks an undo record still named: the Undo after
// it read the freed block.
TEST(CommandRunReplays, TheAnswerSheetLayoutKeepsThePageBreakAnUndoNames)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_two_columns.xml", R"(
        command 32904 answer 902  # 改ページ
        page-setup page 2 layout 2 columns 1 paper 0 landscape 0 line 0 char -1 result 1
        command 57643 answer 387  # 元に戻す
    )");
}

// ... and the page-break mark a drag anchored the selection on: the next layout read it.
TEST(CommandRunReplays, TheAnswerSheetLayoutMovesTheSelectionOffThePageBreaks)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_formula.xml", R"(
        page-setup page 2 layout 2 columns 0 paper 2 landscape 0 line 1000 char -1 result 1
        drag 886 108 to 423 354
        page-setup page 2 layout 0 columns 0 paper 0 landscape 0 line -1 char 0 result 1
    )");
}

// The answer-sheet layout hid the empty answer field being sized, and the paint after it drew its
// tracker where the field was never laid out: the sizing ends with its field.
TEST(CommandRunReplays, TheAnswerSheetLayoutEndsTheSizingOfAFieldItHides)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_one_column_utf16.xml", R"(
        drag 495 98 to 536 418
        key Up
        command 32930 answer 462  # フィールドサイズ変更
        page-setup page 0 layout 2 columns 0 paper 0 landscape 0 line 400 char -1 result 1
    )");
}

// ... and so did the answer display, and a Redo of it.
TEST(CommandRunReplays, TheAnswerDisplayEndsTheSizingOfAFieldItHides)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_one_column_utf16.xml", R"(
        drag 495 98 to 536 418
        key Up
        command 32930 answer 462  # フィールドサイズ変更
        answer-display answer 0
    )");
}

TEST(CommandRunReplays, ARedoEndsTheSizingOfAFieldItHides)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_one_column_utf16.xml", R"(
        drag 495 98 to 536 418
        key Up
        answer-display answer 0
        command 57643 answer 1  # 元に戻す
        key Down
        command 32930 answer 462  # フィールドサイズ変更
        command 57644 answer 1  # やり直し
    )");
}

// A character beyond U+FFFF was two nodes, and the save wrote the first half alone.
TEST(CommandRunReplays, ACharacterBeyondUffffIsSavedWhole)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_kanbun.xml", R"(
        commit "𠮟る。"
        save
    )");
}

// A summation sign followed by ＋ in its formula came back as a plain formula character.
TEST(CommandRunReplays, ASummationSignBeforeAnOperatorIsSavedAsTheSign)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_sample.xml", R"(
        command 252 answer 1  # 数式　（開始・終了）
        command 208 answer 1  # 数式テンプレート
        type "+"
        save
    )");
}

// ... and so did an integral sign.
TEST(CommandRunReplays, AnIntegralSignBeforeAnOperatorIsSavedAsTheSign)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_object.xml", R"(
        command 214 answer 119  # 数式テンプレート
        key Up shift
        type "＋"
        save
    )");
}

// A summation sign typed into a formula is a plain formula character on screen, written in a
// token of its own, which reopens as the sign: the comparison takes it so.
TEST(CommandRunReplays, ATypedSummationSignReopensAsTheSign)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/empty_questions.xml", R"(
        command 238 answer 577  # 数式テンプレート
        type "Σ2"
        save
    )");
}

// A drag ended the selection on a ruby's reading container, which is no caret stop.
TEST(CommandRunReplays, ADragEndsOnNoRubyContainer)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_sample.xml", R"(
        spacing line 50 ok
        drag 868 147 to 653 282
        command 32880 answer 515  # 文中解答　（開始・終了）
        drag 3 305 to 16 294
    )");
}

// A drag ended the caret on a table's cell itself, which is no caret stop.
TEST(CommandRunReplays, ADragEndsOnNoTableCell)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_kanbun.xml", R"(
        enter
        right-click 750 231 item 3
        key Left
        command 32882 answer 876  # 表組み　挿入...
        drag 709 137 to 545 129
    )");
}

// Leaving an in-text answer that ends the part's text, and deleting a sub-question, put the
// caret on the part's hidden points label.
TEST(CommandRunReplays, LeavingAnInTextAnswerPutsNoCaretOnAHiddenPointsLabel)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト.xml", R"(
        page-setup page 0 layout 2 columns 0 paper 2 landscape 1 line 0 char 100 result 1
        command 32893 answer 206  # 新規大問挿入
        key Down
        command 32880 answer 833  # 文中解答　（開始・終了）
        command 32900 answer 753  # 配点　設定...
        command 32880 answer 547  # 文中解答　（開始・終了）
    )");
}

TEST(CommandRunReplays, DeletingASubQuestionPutsNoCaretOnAHiddenPointsLabel)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        key Left
        type "あ字 "
        page-setup page 2 layout 3 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        key Right
        key Home shift
        key Right
        key Left
        command 32898 answer 68  # 小問削除
    )");
}

// Select All and Cut take a sub-question's hidden points label with its text, and the paste puts
// it into an in-text answer; the points set there then are the part's, and reopen with it.
TEST(CommandRunReplays, APointsLabelPastedIntoAnInTextAnswerKeepsItsPoints)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト問題.xml", R"(
        command 32894 answer 220  # 新規小問挿入
        key Down
        page-setup page 0 layout 3 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        type "字"
        command 32900 answer 928  # 配点　設定...
        command 32997 answer 578  # すべて選択
        command 57635 answer 339  # 切り取り
        command 32880 answer 852  # 文中解答　（開始・終了）
        command 57637 answer 979  # 貼り付け
        command 32900 answer 179  # 配点　設定...
        save
    )");
}

// A drag ended the caret on a text box itself, a child of the root that is no caret stop.
TEST(CommandRunReplays, ADragEndsOnNoTextBox)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/empty_questions.xml", R"(
        command 32903 answer 752  # テキストボックス
        key PageDown
        key Down shift
        command 32903 answer 381  # テキストボックス
        drag 166 18 to 52 75
    )");
}

// A drag ended the caret on a page-break block itself, which is no caret stop.
TEST(CommandRunReplays, ADragEndsOnNoPageBreakBlock)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_formula.xml", R"(
        page-setup page 0 layout 3 columns 0 paper 0 landscape 0 line 1000 char -1 result 1
        command 32903 answer 329  # テキストボックス
        drag 236 115 to 760 461
    )");
}

// 返り点消去 over a selection that ends in a kanbun cell left the caret on the line break of a
// reading-mark box inside the cell, which is no caret stop.
TEST(CommandRunReplays, ErasingReturnMarksPutsNoCaretInAReadingMarkBox)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_kanbun.xml", R"(
        key Left
        key Left
        key PageDown
        commit "答え"
        key Right shift
        right-click 828 15 item 8
    )");
}

// The causes below wait for their mends; each test is enabled once its cause is mended.

// An Undo of a question move after the answer-sheet layout arranged the parts again moved parts
// by their old places: a sub-question's part came before its question's, the numbering gave it
// question 0 at the next question command, and no save succeeded. The layout now drops the
// groups that place parts.
TEST(CommandRunReplays, UndoingAQuestionMoveAfterTheAnswerSheetLayoutScramblesNoParts)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_sample.xml", R"(
        command 32896 answer 962  # 問題を後に
        page-setup page 0 layout 2 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        command 57643 answer 234  # 元に戻す
        command 32893 answer 912  # 新規大問挿入
        save
    )");
}

// In a paper whose one question has two question texts and no other parts, a new sub-question
// after the answer-sheet layout numbered its answer-field, answer and explanation parts question 0
// (no major part of their kinds stood before them), and no save succeeded.
TEST(CommandRunReplays, ANewSubQuestionOfAQuestionOfTwoTextsKeepsItsPartsWithItsText)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/question_in_two_parts.xml", R"(
        page-setup page 2 layout 1 columns 0 paper 0 landscape 0 line 400 char 0 result 1
        command 32894 answer 601  # 新規小問挿入
        save
    )");
}

// Name fields on three pages; the third one's is being edited when the answer-sheet layout takes
// the page breaks away, and its hidden flag went with its copies onto the first page, whose field
// then showed nowhere but reopened from the save.
TEST(CommandRunReplays, ASaveAfterTheAnswerSheetLayoutKeepsEachPartsHiddenFlag)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_latin_letters.xml", R"(
        command 32904 answer 733  # 改ページ
        command 32904 answer 351  # 改ページ
        name-field answer 51
        name-field answer 964
        key Down shift
        double-click 553 493
        page-setup page 2 layout 3 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        save
    )");
}

// Name fields on three pages, the answer-sheet layout leaves one page, and a page break adds the
// second again: its name field stayed hidden until the third page came back too, but reopened
// from the save.
TEST(CommandRunReplays, APageThePaperReachesAgainShowsItsNameField)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_latin_letters.xml", R"(
        command 32904 answer 733  # 改ページ
        command 32904 answer 351  # 改ページ
        name-field answer 51
        name-field answer 964
        page-setup page 2 layout 3 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        command 32904 answer 733  # 改ページ
        save
    )");
}

// A Redo of a new sub-question after the answer-sheet layout arranged the parts again, then a new
// question: the save failed, as after the Undo of a question move above.
TEST(CommandRunReplays, RedoingANewSubQuestionAfterTheAnswerSheetLayoutScramblesNoParts)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト問題.xml", R"(
        key End shift
        key Right
        enter
        command 32894 answer 13  # 新規小問挿入
        command 57643 answer 660  # 元に戻す
        page-setup page 0 layout 3 columns 0 paper 0 landscape 1 line -1 char -1 result 1
        command 57644 answer 122  # やり直し
        command 32893 answer 645  # 新規大問挿入
        save
    )");
}

// The right click lands on a name field of the answer-sheet layout, whose menu's one item starts
// editing it (記名欄編集); フィールドサイズ変更 must end that editing, else the name-field dialog
// replaces the field the editing still holds.
TEST(CommandRunReplays, ResizingFieldsKeepsTheNameFieldBeingEditedInThePaper)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        page-setup page 0 layout 1 columns 0 paper 2 landscape 0 line 1000 char 0 result 1
        right-click 775 154 item 4
        command 32930 answer 89  # フィールドサイズ変更
        name-field answer 525
    )");
}

// The limit template followed by an arrow leaves the arrow alone in the limit's under slot, which
// reopened as an under-arrow template from a package and from a plain print file alike.
TEST(CommandRunReplays, TwoFormulaTemplatesInARowReopenAsInserted)
{
    for (const char* save : {"save-as package", "save-as plain", "save"}) {
        SCOPED_TRACE(save);
        ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/empty_questions.xml", (R"(
            command 220 answer 157  # 数式テンプレート
            command 239 answer 817  # 数式テンプレート
        )" + std::string(save)).c_str());
    }
}

// 記名欄編集 from the name field's context menu leaves the caret in the paper's text, where the
// saved caret stands too: a Delete there frees the node the saved caret holds, which leaving the
// name field puts back.
TEST(CommandRunReplays, DeletingInTheTextWhileEditingTheNameFieldFreesTheSavedCaret)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_one_column.xml", R"(
        name-field answer 337
        right-click 217 157 item 11
        delete
    )");
}

// A page-break mark's line break cut and pasted into a ruby's reading stands there beside the
// reading's own; the save does not keep it, and the ruby reopens otherwise.
TEST(CommandRunReplays, ALineBreakPastedIntoARubyReadingIsKeptBySaving)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_kanbun.xml", R"(
        page-setup page 2 layout 3 columns 0 paper 0 landscape 0 line 400 char -1 result 1
        type "+（＋Σ"
        command 32904 answer 104  # 改ページ
        key Right shift
        command 57635 answer 572  # 切り取り
        page-setup page 0 layout 1 columns 0 paper 2 landscape 0 line 1000 char -1 result 1
        double-click 296 382
        command 32970 answer 622  # ふりがな
        command 57637 answer 348  # 貼り付け
        save
    )");
}

// A picture's frame copied and pasted behind the picture of a new frame stood inside that frame;
// the save writes a frame inside a frame empty, and the pasted picture did not come back.
TEST(CommandRunReplays, AFramePastedIntoAFrameKeepsItsPictureThroughASave)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_object.xml", R"(
        command 32879 answer 1  # 画像ファイル　挿入...
        key Right
        key Left shift
        command 57634 answer 1  # コピー
        command 32879 answer 1  # 画像ファイル　挿入...
        command 57637 answer 1  # 貼り付け
        save
    )");
}

// Delete while a picture is being sized (after a double click on it) deletes the picture and
// leaves the view sizing it.
TEST(CommandRunReplays, DeletingThePictureBeingSizedLeavesNoSizingOfIt)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト.xml", R"(
        double-click 761 414
        delete
    )");
}

// In a new paper the reader puts a hidden points label before the first question's line break;
// what is typed there stands after the label, and Home took the hidden label for the line's start
// and stayed.
TEST(CommandRunReplays, HomeInANewPapersFirstQuestionGoesToItsFirstCharacter)
{
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        click 100 60
        type "abcdef"
        key Home
    )");
}

// A floating frame that follows text on its line (its line break taken away) stands on no line,
// but End read a line number it was never given and went past it to the line break after it.
TEST(CommandRunReplays, EndStopsAtTheFloatingFrameAfterItsLine)
{
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        click 100 60
        type "abcdef"
        key Left
        key Left
        key Left
        command 32879 answer 1  # 画像ファイル　挿入...
        key Left
        key Left
        backspace
        key Left
        key End
    )");
}

// Before a key moves the caret the blocks beside the caret's are placed; in a paper just opened a
// line move from the first question's text passed over its hidden answer parts into the next
// question's text, which no layout had placed yet, and aimed at the column among places its
// characters did not have: the caret went to the end of that question's first line.
TEST(CommandRunReplays, ALineMoveOverHiddenPartsReadsAPlacedPart)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/long_questions_vertical_sample.xml", R"(
        key Left
    )");
}

// A question's line that wraps right after its hidden points label ended, for End, at the label,
// which is no caret stop, and End stayed where it was.
TEST(CommandRunReplays, EndOfALineWrappedAfterAHiddenLabelGoesToItsLastCharacter)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/question_in_two_parts.xml", R"(
        key PageDown
        key Left
        enter
        click 555 68
        command 252 answer 256  # 数式　（開始・終了）
        commit "。ふりがな"
        wheel -120
        type "2字Ａ"
        type "（∫=々"
        type "）=＋𩸽"
        type "＝（∫。"
        wheel 40
        commit "Ｘ＋１Ｘ＋１"
        type "）字、"
        commit "𩸽。"
        type "＋2x（"
        type "a"
        delete
        type "Ａ、い"
        page-setup page 0 layout 2 columns 0 paper 0 landscape 0 line 0 char 100 result 1
        save-as package
        right-click 62 27 item 13
        type "、∫a"
        drag 816 334 to 30 571
        type ")う"
        key Right
        key End
    )");
}

// An in-text answer grown wider than its line by typing and then a formula in it: measuring put
// the formula on a second line of the answer, which is never placed, so what was typed there was
// not drawn and Home read the places of a layout before the last character.
TEST(CommandRunReplays, AnAnswerWiderThanItsLineShowsWhatIsTypedAtItsEnd)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_two_columns.xml", R"(
        command 32880 answer 868  # 文中解答　（開始・終了）
        type "√Ａ字１"
        type "∫ＡあＡ"
        type "𩸽漢＋"
        type "、B"
        type "√１あa"
        type "a"
        type "＝ "
        command 252 answer 68  # 数式　（開始・終了）
        type "((Ａ"
        type "あ𠮟 （"
        key Home shift
    )");
}

// A formula copied with the line break after it and pasted into an in-text answer put a second
// line into the answer, never placed: what was typed into the formula there was not drawn, and Up
// read the places it never had.
TEST(CommandRunReplays, ALineBreakPastedIntoAnAnswerIsLeftOut)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_object.xml", R"(
        click 391 126
        command 163 answer 969  # 数式テンプレート
        command 252 answer 820  # 数式　（開始・終了）
        key Right shift
        command 57634 answer 420  # コピー
        command 32880 answer 330  # 文中解答　（開始・終了）
        command 57637 answer 451  # 貼り付け
        command 32997 answer 738  # すべて選択
        key Left
        command 32903 answer 792  # テキストボックス
        command 57643 answer 626  # 元に戻す
        command 252 answer 3  # 数式　（開始・終了）
        type "∫ー("
        key Up
    )");
}

// A question part that runs on into the next column or page numbers the lines of each box from 0;
// the end of a line before the break was taken for the end of the first line after it, so End
// and the line moves went one line too far.
TEST(CommandRunReplays, TheEndOfALineIsInItsOwnColumnWhenThePartRunsOn)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/long_questions_sample.xml", R"steps(
        enter
        page-setup page 2 layout 3 columns 0 paper 2 landscape 0 line -1 char 0 result 1
        drag 295 459 to 519 525
        page-setup page 0 layout 0 columns 0 paper 0 landscape 0 line 1000 char 0 result 1
        backspace
        click 761 523
        key Down
        key End shift
        key Right
        key Down shift
        type "）＝。＝"
        answer-display answer 803
        page-setup page 0 layout 0 columns 0 paper 0 landscape 0 line 400 char 0 result 1
        key Left
        click 221 465 shift
        key Up
        key Down
    )steps");
}

// A name field edited on page 1 and left by a click outside, then the answer-sheet layout パターン１
// on B4 landscape in two columns: the Undo of that edit returned to editing the field it put
// back, which no layout had placed since, and the commit before it had left every page's copy on
// page 1.
TEST(CommandRunReplays, AnUndoPastANameFieldEditAfterAPageSetupEditsAFieldLaidOut)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_with_sub_questions.xml", R"(
        name-field answer 5
        double-click 450 130
        click 450 400
        page-setup page 2 layout 1 columns 1 paper 1 landscape 1 line -1 char -1 result 1
        command 57643 answer 1  # 元に戻す
        command 57643 answer 1  # 元に戻す
        command 57644 answer 1  # やり直し
    )");
}

// Name fields on two pages, the second of them page 5: its field was taken for page 2's, shown
// while the paper reached page 2 but not page 5, and never placed.
TEST(CommandRunReplays, ANameFieldOfALaterPageShowsOnlyWhenThePaperReachesIt)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_with_sub_questions.xml", R"(
        page-setup page 0 layout 0 columns 0 paper 2 landscape 0 line 400 char 0 result 1
        name-field answer 576
        page-setup page 0 layout 2 columns 0 paper 1 landscape 0 line -1 char -1 result 1
    )");
}

// After the answer display hid the parts after the last page break, the measuring counted one page
// more than the layout made: the name field of that page showed, and no layout placed it.
TEST(CommandRunReplays, ANameFieldOfAPageOnlyAPageBreakStartsIsNotShown)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_formula.xml", R"(
        command 32904 answer 189  # 改ページ
        command 32904 answer 273  # 改ページ
        name-field answer 921
        page-setup page 0 layout 3 columns 1 paper 1 landscape 0 line -1 char 100 result 1
        answer-display answer 533
        command 32904 answer 33  # 改ページ
    )");
}

// Seed 400240: at line spacing 1000 on B5 the name fields grew taller than half a page, and a part
// running on to a page with a field ticked did not fit below it: the layout moved it on past pages
// that then held the field alone, while the measuring counted it below the field and hid the
// fields of the pages it did not count.
TEST(CommandRunReplays, APartRunningOnBelowTallNameFieldsLeavesNoFieldHidden)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/observation_tables_sample.xml", R"(
        page-setup page 0 layout 1 columns 0 paper 0 landscape 0 line -1 char 100 result 1
        page-setup page 0 layout 2 columns 0 paper 2 landscape 0 line 1000 char -1 result 1
        name-field answer 127
    )");
}

// 記名欄編集 from a new paper's name field left the caret on the field's table node: Down, then
// Right, took it out of the field.
TEST(CommandRunReplays, TheCaretKeysKeepToTheNameFieldBeingEdited)
{
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        key Down shift
        type "a "
        page-setup page 0 layout 3 columns 0 paper 0 landscape 0 line 0 char 100 result 1
        type "漢"
        name-field answer 156
        answer-display answer 721
        command 57643 answer 836  # 元に戻す
        right-click 378 9 item 2
        key Down
        key Right
    )");
}

// 記名欄編集 from the menu left the caret on the field's table node, where a table went in before
// the field's own; Up from there left the field for a line break of the text's layer.
TEST(CommandRunReplays, ATableInsertedWhereTheNameFieldEditingStartsStaysInTheField)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_one_column.xml", R"(
        click 781 146
        page-setup page 0 layout 2 columns 0 paper 0 landscape 0 line 0 char 100 result 1
        key Down shift
        page-setup page 0 layout 3 columns 1 paper 0 landscape 0 line 400 char 100 result 1
        key Down shift
        command 32904 answer 339  # 改ページ
        command 32882 answer 279  # 表組み　挿入...
        key Left
        command 32880 answer 286  # 文中解答　（開始・終了）
        command 179 answer 517  # 数式テンプレート
        command 32880 answer 734  # 文中解答　（開始・終了）
        enter
        enter
        wheel 40
        enter
        command 33002 answer 567  # 改行文字
        name-field answer 97
        command 32901 answer 843  # 文中解答解除
        right-click 688 434 item 5
        command 32882 answer 957  # 表組み　挿入...
        key Up
    )");
}

// Name fields on the sample after a page setup of the answer sheet: 記名欄編集 from a field's menu,
// then Left, which took the caret from the field's first stop into the field of the page before.
TEST(CommandRunReplays, LeftAtTheNameFieldsFirstStopStaysInTheField)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/observation_tables_sample.xml", R"(
        command 32889 answer 566  # 表示倍率...
        command 32904 answer 327  # 改ページ
        compose "𩸽解答" commit
        page-setup page 0 layout 0 columns 1 paper 0 landscape 1 line 0 char -1 result 1
        key PageDown shift
        name-field answer 869
        drag 428 148 to 781 515
        page-setup page 2 layout 2 columns 0 paper 0 landscape 0 line 1000 char -1 result 1
        key Right shift
        right-click 301 290 item 14
        key Left
    )");
}

// Enter in a labelled underline made a second line, which the underline does not set: a formula
// put there was never laid out, and Home from its slot found no line to go to the start of.
TEST(CommandRunReplays, EnterInALabelledUnderlineMakesNoLineItDoesNotSet)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_inline_nodes.xml", R"(
        compose "答え（１）" commit
        command 32903 answer 685  # テキストボックス
        key Down shift
        type "Ａ=漢𩸽"
        spacing line 50 ok
        command 32889 answer 633  # 表示倍率...
        click 614 182
        enter
        command 233 answer 415  # 数式テンプレート
        type "∫"
        key Home
    )");
}

// A name field ticked and typed into, the answer-sheet layout undone, a formula typed and another
// layout: the push after the Undo freed the name field a dropped group had taken out, whose
// characters an older group still named, and the next layout read them.
TEST(CommandRunReplays, ALayoutAfterAnUndoneLayoutReadsNoNodeADroppedGroupTookOut)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト.xml", R"(
        page-setup page 0 layout 1 columns 0 paper 2 landscape 1 line 400 char -1 result 1
        enter
        command 32894 answer 304  # 新規小問挿入
        click 335 139
        command 32889 answer 851  # 表示倍率...
        enter
        enter
        page-setup page 2 layout 0 columns 0 paper 2 landscape 0 line -1 char -1 result 1
        command 32893 answer 193  # 新規大問挿入
        command 32904 answer 307  # 改ページ
        enter
        key Down
        key Right
        enter
        name-field answer 573
        command 32897 answer 236  # 大問削除
        right-click 866 227 item 3
        type "a"
        page-setup page 2 layout 2 columns 0 paper 1 landscape 0 line -1 char 0 result 1
        command 57643 answer 136  # 元に戻す
        type "(∫)x"
        page-setup page 0 layout 1 columns 0 paper 0 landscape 0 line 400 char -1 result 1
    )");
}

// A paper whose labelled underline or in-text answer holds a stored line break: Right from the end
// of the line the container sets put the caret onto what follows the break, which no layout
// placed (its rectangle empty, the caret drawn at the page's corner), and what was typed there
// never showed but was saved.
TEST(CommandRunReplays, TheCaretKeysSkipWhatFollowsAStoredLineBreak)
{
    for (const char* paper : {"tests/data/printfile/crafted/stored_break_in_labelled_underline.xml",
                              "tests/data/printfile/crafted/stored_break_in_in_text_answer.xml"}) {
        SCOPED_TRACE(paper);
        ExpectTheReplayKeepsTheRules(paper, R"(
            key End
            key Left
            key Left
            key Left
            key Left
            key Left
            key Right
            key Right
            key Right
            key Right shift
            key Right
            key Right
            type "X"
            save
        )");
    }
}

// A double click on a name field started its editing with the caret on the line break after the
// field's table, outside every cell: what was typed there stood apart from the field's texts.
TEST(CommandRunReplays, ADoubleClickStartsTheNameFieldEditInACell)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        edit-name-field 0
    )");
    ExpectTheReplayKeepsTheRules("tests/data/printfile/vertical_two_columns.xml", R"(
        edit-name-field 7
    )");
}

// A drag in name-field editing ended the caret on the line break after the field's table, or on
// the table itself, outside every cell.
TEST(CommandRunReplays, ADragInNameFieldEditingEndsInACell)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト問題.xml", R"(
        key Down
        type "＝"
        page-setup page 0 layout 1 columns 0 paper 1 landscape 0 line 1000 char -1 result 1
        name-field answer 99
        key Left
        edit-name-field 4
        type "＋い∫"
        drag 544 27 to 309 490
    )");
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/question_in_two_parts.xml", R"(
        name-field answer 968
        page-setup page 2 layout 3 columns 0 paper 1 landscape 0 line 0 char -1 result 1
        page-setup page 0 layout 3 columns 1 paper 0 landscape 0 line 1000 char 100 result 1
        right-click 853 148 item 3
        drag 359 139 to 268 332
    )");
}

// The Redo of a page setup that ended a name-field edit left text mode with the caret on the first
// field's table, where what was typed went into page 1's field alone and the save dropped it.
TEST(CommandRunReplays, RedoingAPageSetupAfterANameFieldEditLeavesTheCaretInTheText)
{
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        name-field answer 13
        command 32904 answer 1  # 改ページ
        click-page-break 0
        edit-name-field 0
        page-setup page 0 layout 1 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        undo-redo 1
        type "R"
        save
    )");
}

// 新規作成 or a recent paper answered ｷｬﾝｾﾙ at the save question during a name-field edit reset the
// view all the same: what was typed stayed on one page's field on screen and the save dropped it.
TEST(CommandRunReplays, ACancelledNewOrRecentPaperKeepsTheNameFieldEdit)
{
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        name-field answer 13
        edit-name-field 0
        type "X"
        file new answer 1
        save
    )");
    ExpectTheReplayKeepsTheRules(kNewPaper, R"(
        save-as plain
        name-field answer 13
        edit-name-field 0
        type "X"
        file recent answer 1
        save
    )");
}

// A right click on the field being edited, below its table, put the caret on the field's own
// line end, outside every cell, where what is typed goes to no cell.
TEST(CommandRunReplays, ARightClickInNameFieldEditingLeavesTheCaretInACell)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/names/テスト問題.xml", R"(
        name-field answer 527
        page-setup page 2 layout 1 columns 1 paper 0 landscape 1 line -1 char -1 result 1
        edit-name-field 5
        enter
        right-click 817 150 item 9
    )");
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/fill_in_vertical_sample.xml", R"(
        name-field answer 988
        drag 393 566 to 323 216
        page-setup page 0 layout 2 columns 0 paper 0 landscape 1 line 400 char -1 result 1
        key Right shift
        edit-name-field 0
        key End shift
        right-click 787 301 item 13
    )");
}

// Typing on in a labelled underline until its text was wider than the column: measuring broke it
// into a second line that is neither placed nor drawn, and Home put the caret there, on a letter
// with no rectangle; what was typed stood unseen. The underline is one line however wide it grows.
TEST(CommandRunReplays, TypingPastALabelledUnderlinesWidthStaysOnItsOneLine)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/stored_break_in_labelled_underline.xml", R"steps(
        delete
        delete
        double-click 352 48
        commit "漢字"
        key Right
        type "漢Bー"
        type "+１＝Σ"
        type "√𩸽)"
        type "々"
        commit "答え"
        type "＝＋Σ"
        type "𠮟字ー"
        type "∫𩸽"
        page-setup page 2 layout 0 columns 1 paper 0 landscape 0 line 400 char -1 result 1
        type "𠮟"
        type "あ字√"
        type "=１aー"
        key Home
    )steps");
}

// A paste of the whole paper into an in-text answer brought a picture's floating frame, which takes
// a line of its own: what followed it stood on the answer's second line, which is never placed, and
// 数式 put the caret into a formula there, on a rectangle of nothing. The caret keeps to the first
// line.
TEST(CommandRunReplays, AFormulaAfterAFrameInAnInTextAnswerTakesNoCaretOffItsLine)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_object.xml", R"(
        command 32879 answer 251  # 画像ファイル　挿入...
        command 32997 answer 497  # すべて選択
        command 57634 answer 422  # コピー
        command 32880 answer 810  # 文中解答　（開始・終了）
        type "𠮟。 。"
        command 57637 answer 439  # 貼り付け
        command 252 answer 805  # 数式　（開始・終了）
    )");
}

// 大問番号 挿入 inside a ruby's base, then ふりがな削除: the base came back as plain characters, the
// number among them as a character holding its three letters "[1]", which the save wrote as "[".
// The number comes back as itself.
TEST(CommandRunReplays, RemovingFuriganaKeepsAQuestionNumberInItsBase)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/horizontal_inline_nodes.xml", R"(
        type "1+あ（"
        key Left shift
        command 32970 answer 669  # ふりがな
        key Left
        command 32875 answer 129  # 大問番号　挿入
        command 32990 answer 15  # ふりがな削除
        save
    )");
}

// A cut with an in-text answer that holds a stored line break, pasted into a name field being
// edited: what follows the break is never laid out, in the field as in the text, and stands at no
// place of its own; it is no node apart from the field.
TEST(CommandRunReplays, AStoredBreakPastedIntoANameFieldLeavesNoNodeApartFromIt)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/stored_break_in_in_text_answer.xml", R"(
        key End shift
        command 57635 answer 614  # 切り取り
        command 32904 answer 999  # 改ページ
        name-field answer 402
        edit-name-field 0
        command 57637 answer 362  # 貼り付け
    )");
}

// Undo and Redo three times with no idle turn between: one Redo left its walk waiting after the
// last block, unfinished, and the next gave it up and met that end as though the walk had finished,
// so the estimate counted the pages of an earlier walk (1 against 3 placed).
TEST(CommandRunReplays, AWalkGivenUpAtThePapersEndLeavesNoEndToMeet)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        page-setup page 0 layout 0 columns 0 paper 0 landscape 0 line 1000 char 100 result 1
        page-setup page 2 layout 1 columns 1 paper 0 landscape 0 line -1 char -1 result 1
        answer-display answer 873
        command 32893 answer 961  # 新規大問挿入
        commit "𩸽𠮟る"
        undo-redo 3
    )");
}

// 表組み 挿入 into a name field of plain lines while it was edited, a drag that ended the edit, then
// 元に戻す: back in the edit, the caret stood on the field's first line, outside the new table's
// cells, so the mode let go of the field without its commit: the table stayed on page 1's field
// alone and the save dropped it. The caret now goes into the field's first cell.
TEST(CommandRunReplays, AnUndoBackIntoAFieldGivenATableStartsInItsFirstCell)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        edit-name-field 0
        command 32882 answer 164  # 表組み　挿入...
        drag 608 362 to 273 107
        command 57643 answer 589  # 元に戻す
        save
    )");
}

// A page setup ends a name-field edit of page 2's field through its commit and leaves the paper one
// page long; 元に戻す took the commit back into the edit of a field the paper no longer shows, and
// the mode let go of it without its commit: the √ typed stayed on that page's field alone, shown
// once the paper reached the page again, and the save lost it. The Undo is now refused.
TEST(CommandRunReplays, AnUndoIntoTheEditOfAFieldWhosePageIsGoneKeepsTheTyping)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/stored_break_in_in_text_answer.xml", R"(
        page-setup page 0 layout 3 columns 1 paper 1 landscape 0 line 1000 char 0 result 1
        command 32904 answer 373  # 改ページ
        name-field answer 645
        enter
        double-click 498 413
        type "√"
        spacing char 300 ok
        page-setup page 0 layout 0 columns 0 paper 0 landscape 0 line -1 char 0 result 1
        command 57643 answer 867  # 元に戻す
        enter
        command 32894 answer 204  # 新規小問挿入
        enter
        command 32893 answer 436  # 新規大問挿入
        enter
        enter
        save
    )");
}

// The whole paper's text pasted into a name field's cell makes the field taller than a page: its
// line after the table is measured into a second box, which no layout places; it had kept an
// earlier layout's place, below the field's frame.
TEST(CommandRunReplays, ANameFieldTallerThanItsPageKeepsItsNodesInItsFrame)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/fill_in_vertical_sample.xml", R"(
        name-field answer 67
        page-setup page 0 layout 2 columns 1 paper 0 landscape 0 line 0 char 100 result 1
        page-setup page 2 layout 0 columns 0 paper 0 landscape 0 line 400 char -1 result 1
        enter
        key PageDown
        key End
        name-field answer 402
        right-click 428 495 item 11
        command 32997 answer 476  # すべて選択
        command 57634 answer 764  # コピー
        edit-name-field 5
        command 57637 answer 886  # 貼り付け
        page-setup page 2 layout 2 columns 0 paper 2 landscape 0 line 1000 char 100 result 1
        edit-name-field 4
    )");
    // A table pasted full into a field, then page setups: the field's line after the table keeps
    // the place an earlier layout gave it, pages above the field's frame.
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/observation_tables_vertical_sample.xml", R"(
        name-field answer 202
        command 32894 answer 717  # 新規小問挿入
        spacing line 50 ok
        edit-name-field 4
        enter
        page-setup page 0 layout 0 columns 0 paper 0 landscape 0 line -1 char -1 result 1
        drag 333 358 to 537 351
        command 57635 answer 946  # 切り取り
        edit-name-field 6
        command 32882 answer 16  # 表組み　挿入...
        command 57637 answer 24  # 貼り付け
        enter
        page-setup page 2 layout 0 columns 0 paper 0 landscape 0 line 1000 char -1 result 1
        page-setup page 0 layout 1 columns 0 paper 2 landscape 0 line -1 char -1 result 1
        edit-name-field 4
    )");
}

// Three lines added to a name field's cell on a small page, 解答・解説 表示 (which ends the edit),
// then 記名欄編集 on another page's field: the field grew taller than the page, and its line after
// the table, measured past the first box, had kept an earlier layout's place above the frame.
TEST(CommandRunReplays, ANameFieldsLineAfterItsTableStandsInItsFrame)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/answer_sheet_sample.xml", R"(
        page-setup page 2 layout 2 columns 0 paper 2 landscape 1 line 400 char -1 result 1
        click-page-break 5
        command 32893 answer 642  # 新規大問挿入
        drag 226 51 to 790 555
        page-setup page 2 layout 0 columns 1 paper 0 landscape 0 line 1000 char 0 result 1
        spacing char 300 ok
        key Right shift
        name-field answer 975
        edit-name-field 6
        enter
        enter
        enter
        answer-display answer 268
        right-click 631 591 item 11
    )");
}

// The whole paper's text pasted into a formula begun in a name field's cell: the formula's row,
// which never wraps, runs on past the field's right edge from its place in the cell, as a formula
// in the text runs on past its column's; the rules take it for placed there.
TEST(CommandRunReplays, AFormulaWiderThanItsNameFieldRunsOnFromItsPlace)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/nine_questions_sample.xml", R"(
        name-field answer 372
        command 32997 answer 144  # すべて選択
        command 57634 answer 688  # コピー
        edit-name-field 2
        command 252 answer 397  # 数式　（開始・終了）
        command 57637 answer 952  # 貼り付け
    )");
    // The same on the first sample, the formula begun in page 1's field and pasted into in page 3's.
    ExpectTheReplayKeepsTheRules("samples/sample_paper.xml", R"(
        name-field answer 1
        edit-name-field 1
        command 252 answer 812  # 数式　（開始・終了）
        drag 244 459 to 865 464
        command 32997 answer 748  # すべて選択
        command 57634 answer 93  # コピー
        edit-name-field 3
        key Left
        command 57637 answer 979  # 貼り付け
    )");
}

// An in-text answer typed in a name field's cell is one line, which runs on past the field's right
// edge as it runs on past its column's in the text.
TEST(CommandRunReplays, AnInTextAnswerWiderThanItsNameFieldRunsOnFromItsPlace)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/answer_sheet_sample.xml", R"(
        name-field answer 590
        spacing char 300 ok
        edit-name-field 6
        command 32880 answer 850  # 文中解答　（開始・終了）
        commit "（１）解答"
        type "𠮟字＋"
        type "。B々"
        type "、 "
        type "+=+="
        type "=漢"
        commit "Ｘ＋１問題"
    )");
}

// Every Undo and Redo marks the caret's question part as edited, as the question bank reads it:
// the mark is no change of the paper that Undo-all and Redo-all must give back.
TEST(CommandRunReplays, TheMarkOfAQuestionEditedIsNoPartOfWhatUndoAllGivesBack)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/table_border_width_unreadable.xml", R"(
        command 32893 answer 401  # 新規大問挿入
    )");
}

// A text box took a turn of the interleaved arrangement as if it were a question text: back from
// the sections, each question's answer field, answer and explanation stood before its own text,
// which a layout from nothing then placed otherwise than the walk that followed the page setup.
TEST(CommandRunReplays, BackFromTheSectionsEachQuestionsPartsFollowItsTextPastATextBox)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/fill_in_vertical_sample.xml", R"(
        command 32903 answer 994  # テキストボックス
        page-setup page 0 layout 1 columns 0 paper 2 landscape 0 line 0 char -1 result 1
        page-setup page 2 layout 0 columns 0 paper 0 landscape 0 line 1000 char -1 result 1
    )");
}

// Undo or Redo across a letter or line spacing put back nodes measured under the former spacing:
// the page they stood on left too little room for the name field put back, or a page too few.
TEST(CommandRunReplays, WhatUndoAndRedoPutBackAcrossASpacingIsMeasuredForTheSpacingThen)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/stored_break_in_labelled_underline.xml", R"(
        name-field answer 256
        spacing-across 1 char 264
    )");
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/long_questions_vertical_sample.xml", R"(
        name-field answer 149
        name-field answer 224
        spacing-across 4 char 326
    )");
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/observation_tables_sample.xml", R"(
        page-setup page 2 layout 3 columns 0 paper 0 landscape 0 line 1000 char 100 result 1
        command 32894 answer 142  # 新規小問挿入
        spacing-across 2 line 264
        name-field answer 52
        spacing-across 4 char 500
    )");
}

// A question inserted where the answers follow the questions and answer fields puts the later
// answers back as new nodes: the walk, which starts after their question texts, hung them under
// no indent, a line shorter than a layout from nothing.
TEST(CommandRunReplays, AnAnswerPutBackAfterItsQuestionTextHangsUnderTheIndentTheTextComputed)
{
    ExpectTheReplayKeepsTheRules("tests/data/command_runs/two_layouts/two_layouts.xml", R"(
        right-click 163 485 item 8
        key PageDown
        key End
        drag 126 436 to -13 -48
        command 32894 answer 626  # 新規小問挿入
        page-setup page 2 layout 2 columns 0 paper 2 landscape 0 line 0 char -1 result 1
        command 32893 answer 900  # 新規大問挿入
    )");
}

// A Σ holding a pasted line, at a letter spacing of 5 mm, is measured wider than a metre: the node
// archive refused such a measure, so the paper could not be copied (nor the formula pasted).
TEST(CommandRunReplays, AFormulaMeasuredWiderThanAMetreCopiesWithItsMeasureForgotten)
{
    ExpectTheReplayKeepsTheRules("samples/sample_paper.xml", R"(
        paste-over line
        command 210 answer 842  # 数式テンプレート
        command 57637 answer 891  # 貼り付け
        command 57637 answer 238  # 貼り付け
        spacing-across 3 char 500
    )");
}

// A page break measured again by the walk of the idle turns, which measures without a device,
// forgot its boxes first and so its line break's measure: its line break measured 0 high, the
// block 0.63 mm shorter than from nothing.
TEST(CommandRunReplays, APageBreakTheIdleWalkMeasuresKeepsItsLineBreaksHeight)
{
    ExpectTheReplayKeepsTheRules("tests/data/printfile/crafted/points_label_in_a_later_part.xml", R"(
        command 32904 answer 536  # 改ページ
        undo-redo-all
        command 32904 answer 32  # 改ページ
        key Left
        command 32896 answer 281  # 問題を後に
        edit-name-field 0
        key Left
        type "="
    )");
}

TEST(CommandRuns, EveryStepReadsBackFromItsReplayLine)
{
    std::vector<STEP> steps = SeededSteps(7, 600, kRunnerClient);
    std::vector<STEP> read;
    std::string bad;
    ASSERT_TRUE(ParseReplay(ReplayText(steps), &read, &bad)) << bad;
    ASSERT_EQ(read.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(read[i] == steps[i]) << StepText(steps[i]) << " reads back as " << StepText(read[i]);
    // A fuzzer's bytes make steps of the same kinds, and run out.
    const uint8_t bytes[] = {3, 200, 17, 90, 4, 4, 250, 1, 77, 13, 8, 120, 66};
    const std::vector<STEP> fromBytes = StepsFromBytes(bytes, sizeof bytes, 100, kRunnerClient);
    EXPECT_FALSE(fromBytes.empty());
    EXPECT_LT(fromBytes.size(), sizeof bytes);
    // Each kind of step has its weight in the draws.
    std::set<StepKind> drawn;
    for (const STEP& step : SeededSteps(7, 3000, kRunnerClient))
        drawn.insert(step.kind);
    EXPECT_EQ(drawn.size(), static_cast<size_t>(StepKind::UndoRedoAll) + 1);
    // The lines of the steps that spacings, the answer sheet's buttons, the print, pastes over
    // pictures, numbers and the whole history take.
    for (const char* line : {"spacing-across 2 char 264", "spacing-across 1 line 500", "sheet-button reset ok answer 12",
                             "sheet-button answer-display cancel answer 3", "sheet-button name-field ok answer 7",
                             "print", "paste-over inline-picture", "paste-over picture", "paste-over line",
                             "type-before-number 3 \"あa\"", "undo-redo-all"}) {
        const std::optional<STEP> step = ParseStep(line);
        ASSERT_TRUE(step.has_value()) << line;
        EXPECT_EQ(StepText(*step), line);
    }
    // Lines that are no steps.
    for (const char* line : {"sheet-button press ok answer 1", "paste-over nothing", "spacing-across 2 word 5"})
        EXPECT_FALSE(ParseStep(line).has_value()) << line;
    EXPECT_FALSE(ParseStep("# a comment").has_value());
    EXPECT_FALSE(ParseStep("fly 3 4").has_value());
    EXPECT_FALSE(ParseStep("click 3").has_value());
    const std::optional<STEP> typed = ParseStep("type \"a \\\"#\\\" b\"  # typed text may hold quotes and #");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->text, u"a \"#\" b");
}

TEST(CommandRuns, AFailingListIsCutToTheItemsItsFailureNeeds)
{
    std::vector<int> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(i);
    // Fails when 17, 90 and 150 are all there, in that order.
    const auto fails = [](const std::vector<int>& list) {
        size_t found = 0;
        const int needed[] = {17, 90, 150};
        for (int item : list)
            if (found < 3 && item == needed[found])
                ++found;
        return found == 3;
    };
    EXPECT_EQ(ShortestFailingList<int>(items, fails), (std::vector<int>{17, 90, 150}));
}

namespace {

PAPER_TREE_NODE Node(uint32_t kind, std::vector<PAPER_TREE_NODE> children = {}, int hidden = 0)
{
    PAPER_TREE_NODE node;
    node.kind = kind;
    node.hidden = hidden;
    node.children = std::move(children);
    return node;
}

PAPER_TREE_NODE Char(char16_t c)
{
    PAPER_TREE_NODE node = Node(EditKind::kChar);
    node.text = std::u16string(1, c);
    return node;
}

PAPER_TREE_NODE Points(bool carries, int hidden = 0)
{
    PAPER_TREE_NODE node = Node(EditKind::kHaiten, {}, hidden);
    node.carriesPoints = carries;
    return node;
}

}  // namespace

TEST(CommandRuns, AReopenedPaperDiffersOnlyWhereThePrintFileCannotKeepIt)
{
    const auto part = [](std::vector<PAPER_TREE_NODE> children) {
        return Node(0, {Node(EditKind::kSentence, std::move(children))});
    };
    const PAPER_TREE_NODE lineBreak = Node(EditKind::kCR);
    const PAPER_TREE_NODE frame = Node(EditKind::kFloat, {Char(u'f'), lineBreak});

    // The same tree; a label without points left out and another added hidden; number labels
    // shown and hidden; a frame inside a line reopened at the start of the next.
    EXPECT_EQ(ReopenDifference(part({Char(u'a'), lineBreak}), part({Char(u'a'), lineBreak})), "");
    EXPECT_EQ(ReopenDifference(part({Points(false), Char(u'a'), lineBreak}), part({Char(u'a'), Points(false, 2), lineBreak})),
              "");
    EXPECT_EQ(ReopenDifference(part({Node(EditKind::kDmonno, {}, 2), lineBreak}), part({Node(EditKind::kDmonno), lineBreak})),
              "");
    EXPECT_EQ(ReopenDifference(part({Char(u'a'), frame, Char(u'b'), lineBreak, Char(u'c'), lineBreak}),
                               part({Char(u'a'), Char(u'b'), lineBreak, frame, Char(u'c'), lineBreak})),
              "");
    EXPECT_EQ(ReopenDifference(part({frame, Char(u'a'), lineBreak}), part({frame, Char(u'a'), lineBreak})), "");
    // A part that then ends in the frame is closed by a line break of the reader's; a text box is not.
    EXPECT_EQ(ReopenDifference(part({Char(u'a'), frame, lineBreak}), part({Char(u'a'), lineBreak, frame, lineBreak})), "");
    const auto box = [](std::vector<PAPER_TREE_NODE> children) {
        return Node(0, {Node(EditKind::kGai, std::move(children))});
    };
    EXPECT_EQ(ReopenDifference(box({Char(u'a'), frame, lineBreak}), box({Char(u'a'), lineBreak, frame})), "");
    // Frames moved out of a line keep their order and come before those that begin the next line;
    // frames that begin a line stay, also behind a label that is not written.
    const PAPER_TREE_NODE other = Node(EditKind::kFloat, {Char(u'g'), lineBreak});
    const PAPER_TREE_NODE third = Node(EditKind::kFloat, {Char(u'h'), lineBreak});
    EXPECT_EQ(ReopenDifference(part({Char(u'a'), frame, Char(u'b'), other, lineBreak, third, Char(u'c'), lineBreak}),
                               part({Char(u'a'), Char(u'b'), lineBreak, frame, other, third, Char(u'c'), lineBreak})),
              "");
    EXPECT_EQ(ReopenDifference(part({Points(false), frame, other, Char(u'a'), lineBreak}),
                               part({frame, other, Char(u'a'), lineBreak})),
              "");
    // A frame of one child or none is not read back.
    EXPECT_EQ(ReopenDifference(part({Char(u'a'), lineBreak, Node(EditKind::kFloat, {lineBreak})}), part({Char(u'a'), lineBreak})),
              "");
    // A formula character that is a summation or integral sign reopens as the sign; another
    // character stays a character.
    const auto formula = [](uint32_t kind, char16_t c) {
        PAPER_TREE_NODE character = Node(kind);
        character.text = std::u16string(1, c);
        return Node(0, {Node(EditKind::kSentence, {Node(EditKind::kMath, {character})})});
    };
    EXPECT_EQ(ReopenDifference(formula(EditKind::kMathChar, u'Σ'), formula(EditKind::kSigma, u'Σ')), "");
    EXPECT_EQ(ReopenDifference(formula(EditKind::kMathChar, u'∫'), formula(EditKind::kIntegral, u'∫')), "");
    EXPECT_NE(ReopenDifference(formula(EditKind::kMathChar, u'x'), formula(EditKind::kSigma, u'x')), "");
    // The name fields of pages the paper no longer has are not written.
    PAPER_TREE_NODE layer = Node(0, {Node(EditKind::kKimeiran), Node(EditKind::kKimeiran)});
    layer.pagesKept = 1;
    EXPECT_EQ(ReopenDifference(Node(0, {layer}), Node(0, {Node(0, {Node(EditKind::kKimeiran)})})), "");

    // What a save must keep: a label with points, a character's text, a part's hidden flag, a
    // frame at the start of its line, and the name fields of the pages the paper has.
    EXPECT_NE(ReopenDifference(part({Points(true), lineBreak}), part({lineBreak})), "");
    EXPECT_NE(ReopenDifference(part({Char(u'a'), lineBreak}), part({Char(u'b'), lineBreak})), "");
    EXPECT_NE(ReopenDifference(Node(0, {Node(EditKind::kSentence, {lineBreak}, 2)}),
                               Node(0, {Node(EditKind::kSentence, {lineBreak}, 0)})),
              "");
    EXPECT_NE(ReopenDifference(part({frame, Char(u'a'), lineBreak}), part({Char(u'a'), lineBreak, frame})), "");
    EXPECT_NE(ReopenDifference(part({frame, other, Char(u'a'), lineBreak}), part({frame, Char(u'a'), lineBreak, other})), "");
    EXPECT_NE(ReopenDifference(part({Char(u'a'), frame, lineBreak, other, Char(u'c'), lineBreak}),
                               part({Char(u'a'), lineBreak, other, frame, Char(u'c'), lineBreak})),
              "");
    layer.pagesKept = 2;
    EXPECT_NE(ReopenDifference(Node(0, {layer}), Node(0, {Node(0, {Node(EditKind::kKimeiran)})})), "");
}


namespace {

// The print file and side files a paper writes, by name: a picture as its pixels, which the
// archive carries (the file's own bytes may have been another encoding of them).
std::map<std::string, std::string> WrittenFiles(IPrintFileAccess& files, CEditPrint& root, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(files.WritePrintFile(&root, folder + "/paper.xml"));
    std::map<std::string, std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const QImage picture(QString::fromStdString(entry.path().string()));
        if (!picture.isNull()) {
            const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
            written[entry.path().filename().string()] =
                std::string(reinterpret_cast<const char*>(pixels.constBits()), static_cast<size_t>(pixels.sizeInBytes()));
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        written[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return written;
}

}  // namespace

// The paper the layout is compared with is the paper: a copy never measured writes the print file
// the paper writes, and laid out whole it stands where the paper stands, on every paper the runs
// take; and where the paper shows a layout taken under another letter spacing, the comparison
// tells the blocks that stand elsewhere.
TEST(CommandRuns, APaperCopiedNeverMeasuredIsThePaperAndLaysOutAsItShould)
{
    PrepareCommandRuns();
    const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    const std::unique_ptr<CDC> dc = CreateQtScreenDC();
    const RENDER_OPTIONS options = ProblemEditorRenderOptions();
    QTemporaryDir folder;
    int compared = 0;
    for (const std::string& path : RunnerPapers()) {
        if (path == kNewPaper)
            continue;
        SCOPED_TRACE(PaperName(path));
        CEditPrint paper;
        if (!files->LoadXmlFile(&paper, path, path))
            continue;  // a paper the program refuses
        LayOutWhole(paper, dc.get(), options);
        std::unique_ptr<CEditPrint> copy = CopyNeverMeasured(paper);
        ASSERT_NE(copy, nullptr);
        LayOutWhole(*copy, dc.get(), options);
        EXPECT_EQ(LayoutDifference(DescribeLayout(paper), DescribeLayout(*copy)).detail, "");
        const std::string at = folder.path().toStdString() + "/" + std::to_string(++compared);
        EXPECT_TRUE(WrittenFiles(*files, paper, at + "/paper") == WrittenFiles(*files, *copy, at + "/copy"));
    }
    EXPECT_GT(compared, 20);

    CEditPrint paper;
    const std::string sample = PaperPath("samples/sample_paper.xml");
    ASSERT_TRUE(files->LoadXmlFile(&paper, sample, sample));
    LayOutWhole(paper, dc.get(), options);
    // A spacing set and the paper not laid out again: what it shows is a layout of another paper.
    paper.EditCharacterRecord()->m_letterSpacing = 500;
    CFreshLayouts fresh;
    PAPER_LAYOUT layout;
    ASSERT_TRUE(fresh.LayoutOf(paper, dc.get(), options, &layout));
    EXPECT_EQ(LayoutDifference(DescribeLayout(paper), layout).what, "the page count");
}

// Where two layouts part, named without numbers so that one way of failing is one entry of the
// catalogue.
TEST(CommandRuns, ALayoutDiffersFromOneFromNothingWhereAPartOfItStandsElsewhere)
{
    PAPER_LAYOUT layout;
    layout.pages = 2;
    layout.blocks = {PLACED_BLOCK{EditKind::kSentence, 0, {1, RECT{0, 0, 100, 50}}, {{1, RECT{0, 0, 100, 50}}}},
                     PLACED_BLOCK{EditKind::kSentence, 2, {}, {}}};
    layout.nameFields = {PLACED_BLOCK{EditKind::kKimeiran, 0, {2, RECT{0, 100, 100, 120}}, {}}};
    EXPECT_EQ(LayoutDifference(layout, layout).what, "");
    const struct {
        void (*change)(PAPER_LAYOUT&);
        const char* what;
    } kCases[] = {
        {[](PAPER_LAYOUT& l) { l.pages = 3; }, "the page count"},
        {[](PAPER_LAYOUT& l) { l.blocks.pop_back(); }, "the count of blocks"},
        {[](PAPER_LAYOUT& l) { l.blocks[1].hidden = 0; }, "a block's hidden flag"},
        {[](PAPER_LAYOUT& l) { l.blocks[0].place.page = 2; }, "a block's page"},
        {[](PAPER_LAYOUT& l) { l.blocks[0].place.rect.bottom = 60; }, "a block's place"},
        {[](PAPER_LAYOUT& l) { l.blocks[0].boxes.push_back({2, RECT{}}); }, "a block's count of boxes"},
        {[](PAPER_LAYOUT& l) { l.blocks[0].boxes[0].rect.left = 1; }, "a block's box"},
        {[](PAPER_LAYOUT& l) { l.nameFields[0].place.rect.top = 101; }, "a name field's place"},
    };
    for (const auto& row : kCases) {
        PAPER_LAYOUT fresh = layout;
        row.change(fresh);
        EXPECT_EQ(LayoutDifference(layout, fresh).what, row.what);
    }
}

// A printed page holds its name field's letters, as many of each as the field shows; a page the
// print left out holds none.
TEST(CommandRuns, APrintedPageLacksTheLettersItsTextDoesNotHold)
{
    const std::vector<std::u16string> pages = {u"氏名 Ｘ\n組", u"氏名\n組", u"本文 X X"};
    EXPECT_EQ(MissingNameFieldLetters({{1, u"氏名Ｘ組"}, {3, u"XX"}}, pages), "");
    EXPECT_EQ(MissingNameFieldLetters({{2, u"氏名Ｘ組"}}, pages), "page 2 lacks \"Ｘ\" of its name field \"氏名Ｘ組\"");
    EXPECT_NE(MissingNameFieldLetters({{3, u"XXX"}}, pages), "");
    EXPECT_NE(MissingNameFieldLetters({{4, u"氏"}}, pages), "");

    // The print of a paper with name fields, read back from its PDF.
    bool opened = false;
    std::vector<STEP> steps;
    ASSERT_TRUE(ParseReplay("name-field answer 2\nprint\n", &steps));
    const RUN_REPORT report = RunSteps(PaperPath("samples/sample_paper.xml"), steps, &opened);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(report.failure.has_value()) << ReportText(report, report.steps);
}

// The steps reach what they are drawn for: letters typed before a question's number stand before
// its label, and the answer sheet's reset button asks before it resets the fields.
TEST(CommandRuns, TheStepsBeforeANumberAndOnTheAnswerSheetReachTheirPlaces)
{
    CommandRun typing(PaperPath("samples/sample_paper.xml"));
    ASSERT_TRUE(typing.Opened());
    EXPECT_FALSE(typing.Step(*ParseStep("type-before-number 0 \"ぬ\"")).has_value());
    const std::string tree = typing.TreeText();
    EXPECT_NE(tree.find("0x1001001 \"ぬ\"\n    " + KindCode(EditKind::kDmonno)), std::string::npos) << tree;

    CommandRun sheet(PaperPath("samples/sample_paper.xml"));
    EXPECT_FALSE(sheet.Step(*ParseStep("sheet-button reset cancel answer 1")).has_value());
    ASSERT_EQ(sheet.Messages().size(), 1u);
    EXPECT_EQ(sheet.Messages()[0].rfind(u"この操作を行うと", 0), 0u);
}
