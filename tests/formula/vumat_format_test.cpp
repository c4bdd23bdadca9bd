// The formula view's character formatting and underline numbering: the command tables of
// colours, lines and patterns, undoable against direct commands, the size and face boxes, the
// font defaults, the numbering commands and their dialog, and commands without a selection.
#include "tests/formula/vumat_commands_fixture.h"

#include "base/gdi_cache.h"
#include "math/math_char.h"
#include "nodes/edit_char.h"
#include "nodes/kanbun_cell.h"
#include "nodes/ruby.h"
#include "platform/shell.h"

#include <cstring>

using namespace formulatest;

namespace {

class VumatFormatTest : public VumatCommandsTest {
protected:
    // Each test starts from the formula "xyz", so Char(0), Char(1) and Char(2) are x, y and z
    // until a test inserts a node.
    void SetUp() override
    {
        VumatCommandsTest::SetUp();
        Type(u"xyz");
    }
    CEditNode* Char(int i) const { return Formula()->GetEditChild(i); }
    // Selects x and y.
    void SelectXY() { Select(Formula(), 0, 1); }
};

TEST_F(VumatFormatTest, CommandTablesWriteTheirValues)
{
    // x, a formula character, and t, a text character (pasted from text outside a formula).
    auto* text = new CEditChar(u't');
    // After this insertion the children are x, t, y, z, so SelectXY covers x and t.
    Char(1)->InsertBefore(text);
    // One command and what it must leave: read pulls the checked fields from a node, and value is
    // what the command writes. In a textOnly case x must keep a fresh formula character's values.
    struct VALUE_CASE {
        int id;
        std::vector<int> (*read)(const CEditNode& node);
        std::vector<int> value;
        bool textOnly = false;  // line-through, border and pattern leave formula characters alone
    };
    auto underline = [](const CEditNode& n) { return std::vector<int>{n.CharacterRecord().m_underlineStyle, n.CharacterRecord().m_underlineWidth}; };
    auto strike = [](const CEditNode& n) { return std::vector<int>{n.CharacterRecord().m_lineThroughStyle, n.CharacterRecord().m_lineThroughWidth}; };
    auto border = [](const CEditNode& n) { return std::vector<int>{n.BorderRecord().m_borderStyle, n.BorderRecord().m_borderWidth}; };
    auto hatch = [](const CEditNode& n) { return std::vector<int>{n.BorderRecord().m_backgroundPattern}; };
    std::vector<VALUE_CASE> cases;
    const std::vector<std::vector<int>> lines = {{0, 0}, {1, 1}, {2, 1}, {1, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
    // Three tables of nine commands share the lines list of style and width: underline from 32937,
    // line-through from 32946 and border from 32955. For example, 32940 is index 3 and writes
    // style 1, width 3.
    for (int i = 0; i < 9; ++i) {
        cases.push_back({32937 + i, underline, lines[i]});
        cases.push_back({32946 + i, strike, lines[i], true});
        // "枠線なし" keeps the normal width.
        cases.push_back({32955 + i, border, i == 0 ? std::vector<int>{0, 1} : lines[i], true});
    }
    // "なし" stores −1.
    const std::vector<std::pair<int, int>> patterns = {{32863, -1}, {32864, 4}, {32865, 5}, {32866, 6},
                                                       {32867, 3},  {32868, 1}, {32869, 2}};
    for (auto [id, value] : patterns)
        cases.push_back({id, hatch, {value}, true});
    // Sixteen text colours from 32818 and sixteen background colours from 32800, both taken from
    // GDI_PALETTE_COLORS by their offset.
    for (int i = 0; i < 16; ++i) {
        const int color = static_cast<int>(GDI_PALETTE_COLORS[i]);
        cases.push_back({32818 + i, [](const CEditNode& n) { return std::vector<int>{static_cast<int>(n.m_color)}; }, {color}});
        cases.push_back({32800 + i, [](const CEditNode& n) { return std::vector<int>{static_cast<int>(n.BorderRecord().m_backgroundColor)}; },
                         {color}});
    }
    EXPECT_EQ(GDI_PALETTE_COLORS[5], 0x0000FFu);  // 32823 "Red" and 32805 "赤"
    const CEditMathChar untouched(u'x');
    // There are 66 cases in all: 27 line commands, 7 patterns and 32 colours, each run on a fresh
    // selection.
    for (const VALUE_CASE& c : cases) {
        SCOPED_TRACE(c.id);
        SelectXY();
        ASSERT_TRUE(view.OnCommand(c.id));
        // x is a formula character, so in textOnly cases it must still match the untouched
        // CEditMathChar. t is a text character and takes every value.
        EXPECT_EQ(c.read(*Char(0)), c.textOnly ? c.read(untouched) : c.value);
        EXPECT_EQ(c.read(*text), c.value);
    }
    // Written straight into the nodes: nothing to undo.
    EXPECT_EQ(document.History().GetCount(), 3);
}

TEST_F(VumatFormatTest, BoldItalicFaceAndSizeUndoColoursAndLinesDoNot)
{
    // Five commands follow, and three undos reverse only the undoable ones (size, italic and
    // bold), so the red colour and the underline remain afterwards.
    const LOGFONTA before = Char(0)->m_lf;
    SelectXY();
    view.OnCommand(32823);  // red
    SelectXY();
    view.OnCommand(32938);  // single underline
    SelectXY();
    view.OnCommand(VumatCommand::kBold);
    SelectXY();
    view.OnCommand(VumatCommand::kItalic);
    SelectXY();
    view.m_hooks.getSize = [](int* size) {
        *size = 529;
        return true;
    };
    // The size box takes its value from the getSize hook, and 529 becomes lfHeight -529 on each
    // selected character.
    view.OnCommand(VumatCommand::kFontSizeBox);
    EXPECT_EQ(Char(0)->m_lf->lfHeight, -529);
    EXPECT_EQ(Char(1)->m_lf->lfWeight, 700);
    EXPECT_NE(Char(1)->m_lf->lfItalic, before.lfItalic);
    // z lies outside the selection and keeps its weight.
    EXPECT_EQ(Char(2)->m_lf->lfWeight, before.lfWeight);
    for (int i = 0; i < 3; ++i)
        view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(Char(0)->m_lf->lfHeight, before.lfHeight);
    EXPECT_EQ(Char(0)->m_lf->lfWeight, before.lfWeight);
    EXPECT_EQ(Char(0)->m_lf->lfItalic, before.lfItalic);
    EXPECT_EQ(Char(0)->m_color, 0x0000FFu);
    EXPECT_EQ(Char(0)->CharacterRecord().m_underlineStyle, 1);
}

TEST_F(VumatFormatTest, BoldWithoutSelectionOnlyChangesTheTypingWeight)
{
    const int groups = document.History().GetCount();
    // With the caret alone, bold changes the typing font and the command's check state, records no
    // history group, and leaves the existing characters at 400. The next typed character, at index
    // 3, gets 700.
    view.OnCommand(VumatCommand::kBold);
    EXPECT_EQ(view.TypingFont().lfWeight, 700);
    EXPECT_EQ(view.OnUpdateCommand(VumatCommand::kBold).check, 1);
    EXPECT_EQ(Char(0)->m_lf->lfWeight, 400);
    EXPECT_EQ(document.History().GetCount(), groups);
    Type(u"w");
    EXPECT_EQ(Char(3)->m_lf->lfWeight, 700);
}

TEST_F(VumatFormatTest, BoldLeavesAFractionAloneSizeResizesIt)
{
    // Command 180 inserts a template at index 3, after z, and Select(Formula(), 3, 3) later picks
    // that template alone.
    view.OnCommand(180);
    Type(u"n");
    CEditNode* fraction = Char(3);
    CEditNode* numerator = fraction->GetEditChild(0);
    Select(Formula(), 3, 3);
    // Bold on the template leaves its numerator at 400, while the size box resizes both the
    // template and its numerator to -705.
    view.OnCommand(VumatCommand::kBold);
    EXPECT_EQ(numerator->m_lf->lfWeight, 400);
    Select(Formula(), 3, 3);
    view.m_hooks.getSize = [](int* size) {
        *size = 705;
        return true;
    };
    view.OnCommand(VumatCommand::kFontSizeBox);
    EXPECT_EQ(fraction->m_lf->lfHeight, -705);
    EXPECT_EQ(numerator->m_lf->lfHeight, -705);
}

TEST_F(VumatFormatTest, RefusedFaceAndSizeChangeNothing)
{
    // The gaiji face: the message, the formula unchanged, the typing face already the gaiji face.
    view.m_hooks.getFont = [](LOGFONTA* font) {
        std::strcpy(font->lfFaceName, "Orvellan Gaiji");
        return 3;
    };
    // The getFont hook returns 3 with the gaiji face. The view shows the message, keeps the
    // selected characters' face, and still makes that face the typing face.
    SelectXY();
    const std::string face = Char(0)->m_lf->lfFaceName;
    view.OnCommand(VumatCommand::kFontNameBox);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], u"外字を入力する際は、外字パレットを使用して下さい。");
    EXPECT_EQ(Char(0)->m_lf->lfFaceName, face);
    EXPECT_STREQ(view.TypingFont().lfFaceName, "Orvellan Gaiji");

    // A size text that is no size.
    view.m_hooks.getSize = [](int*) { return false; };
    // A getSize that returns false brings the second message and keeps the height as it was.
    const int height = Char(0)->m_lf->lfHeight;
    SelectXY();
    view.OnCommand(VumatCommand::kFontSizeBox);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], u"数値が正しくありません。");
    EXPECT_EQ(Char(0)->m_lf->lfHeight, height);
}

// Bold over a kanbun cell without its base box ends part-way: what it changed is one undo step.
TEST_F(VumatFormatTest, BoldStoppedByACellWithoutBaseBoxIsOneUndoStep)
{
    // The cell goes in at index 1, so Select(Formula(), 0, 2) spans x, the cell and y. The command
    // stops at the cell and y stays at 400. The bold already put on x forms one history group,
    // which one undo reverses.
    Char(1)->InsertBefore(new CEditKan());
    // x, the cell, y, z: x bold, then the cell stops the command.
    Select(Formula(), 0, 2);
    const int groups = document.History().GetCount();
    view.OnCommand(VumatCommand::kBold);
    EXPECT_EQ(Char(0)->m_lf->lfWeight, 700);
    EXPECT_EQ(Char(2)->m_lf->lfWeight, 400);
    ASSERT_EQ(document.History().GetCount(), groups + 1);
    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(Char(0)->m_lf->lfWeight, 400);
}

TEST_F(VumatFormatTest, FontDefaultsChangeTheTypingFontAndAreSaved)
{
    int saved = 0;
    view.m_hooks.saveSettings = [&] { ++saved; };
    // A sheet hook that returns false changes nothing and saves nothing.
    view.m_hooks.mathFontSheet = [](DEFAULT_FONT*) { return false; };
    view.OnCommand(VumatCommand::kFontDefault);
    EXPECT_EQ(saved, 0);

    // The default table is global, so it is copied here and restored at the end of the test.
    const CDefaultFontTable kept = CDefaultFontTable::Instance();
    view.m_hooks.mathFontSheet = [](DEFAULT_FONT fonts[3]) {
        std::strcpy(fonts[0].font.lfFaceName, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
        fonts[0].height = 529;
        return true;
    };
    // Once the sheet returns true: settings are saved once, the typing face and lfHeight -529 come
    // from fonts[0], and 529 is passed to setSize. The characters already in the formula keep
    // their fonts.
    int shownSize = 0;
    view.m_hooks.setSize = [&](int size) { shownSize = size; };
    view.OnCommand(VumatCommand::kFontDefault);
    EXPECT_EQ(saved, 1);
    EXPECT_STREQ(view.TypingFont().lfFaceName, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
    EXPECT_EQ(view.TypingFont().lfHeight, -529);
    EXPECT_EQ(shownSize, 529);
    // The formula keeps its fonts.
    EXPECT_NE(Char(0)->m_lf->lfHeight, -529);
    CDefaultFontTable::Instance() = kept;
}

TEST_F(VumatFormatTest, UnderlineOnARubyGoesUnderItsBoxAloneWhileNumberingAlsoUnderlinesItsBase)
{
    // A ruby over "ab" reading "c" stands between x and y.
    auto* ruby = new CEditRuby();
    // The ruby holds a base with a and b and a reading with c. It goes in at index 1, so
    // Select(Formula(), 1, 1) picks the whole ruby.
    auto* base = new CEditRubyBase();
    auto* reading = new CEditRubyText();
    ruby->AppendChild(base);
    ruby->AppendChild(reading);
    for (char16_t ch : std::u16string(u"ab"))
        base->AppendChild(new CEditChar(ch));
    reading->AppendChild(new CEditChar(u'c'));
    Char(1)->InsertBefore(ruby);
    // Lists the underline style of each character in the base, skipping children of other kinds.
    auto baseUnderlines = [base] {
        std::vector<int> styles;
        for (int i = 0; i < base->GetChildCount(); ++i)
            if (base->GetEditChild(i)->HasKindFlags(EditKind::kChar))
                styles.push_back(base->GetEditChild(i)->CharacterRecord().m_underlineStyle);
        return styles;
    };

    Select(Formula(), 1, 1);
    // 32940 is index 3 of the underline table: style 1, width 3. On a ruby it sets the ruby's
    // after-border to these values and leaves the base characters at 0.
    ASSERT_TRUE(view.OnCommand(32940));  // "太線"
    EXPECT_EQ(ruby->BorderRecord().m_afterStyle, 1);
    EXPECT_EQ(ruby->BorderRecord().m_afterWidth, 3);
    EXPECT_EQ(baseUnderlines(), (std::vector<int>{0, 0}));

    Select(Formula(), 1, 1);
    // Numbering sets the ruby's after-border to width 1 and also underlines each base character
    // with style 1.
    ASSERT_TRUE(view.OnCommand(VumatCommand::kInsertUnderlineNumber));
    EXPECT_EQ(ruby->BorderRecord().m_afterStyle, 1);
    EXPECT_EQ(ruby->BorderRecord().m_afterWidth, 1);
    EXPECT_EQ(baseUnderlines(), (std::vector<int>{1, 1}));
}

// ---------------------------------------------------------------------------------------------
// Underline numbering

TEST_F(VumatFormatTest, NumberingInsertAndRemove)
{
    // Insert is disabled with no selection, and Remove is disabled while the selection holds no
    // numbering.
    EXPECT_FALSE(view.OnUpdateCommand(VumatCommand::kInsertUnderlineNumber).enabled);
    SelectXY();
    EXPECT_TRUE(view.OnUpdateCommand(VumatCommand::kInsertUnderlineNumber).enabled);
    EXPECT_FALSE(view.OnUpdateCommand(VumatCommand::kRemoveUnderlineNumber).enabled);
    view.OnCommand(VumatCommand::kInsertUnderlineNumber);
    // The defaults: circled numbers on a single underline; the selection is gone.
    EXPECT_EQ(Char(0)->Numbering().m_renbanType, RenbanType::kMaru);
    // y, inside the selection, gets the single underline, while z, outside it, gets no numbering.
    EXPECT_EQ(Char(1)->CharacterRecord().m_underlineStyle, 1);
    EXPECT_EQ(Char(2)->Numbering().m_renbanType, 0);
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);

    SelectXY();
    EXPECT_TRUE(view.OnUpdateCommand(VumatCommand::kRemoveUnderlineNumber).enabled);
    view.OnCommand(VumatCommand::kRemoveUnderlineNumber);
    EXPECT_EQ(Char(0)->Numbering().m_renbanType, 0);
    EXPECT_EQ(Char(1)->CharacterRecord().m_underlineStyle, 0);
}

TEST_F(VumatFormatTest, NumberingSettingsOpenOnTheNumberedEndAndSetTheDefaults)
{
    // Only y is numbered, with type 2 on a style 2, width 1 underline, before the selection over x
    // and y is made.
    Char(1)->EditNumbering().m_renbanType = 2;
    Char(1)->EditCharacterRecord()->m_underlineStyle = 2;
    Char(1)->EditCharacterRecord()->m_underlineWidth = 1;
    std::vector<UNDERLINE_NUMBER_VALUES> shown;
    view.m_hooks.underlineNumber = [&](UNDERLINE_NUMBER_VALUES* values) {
        shown.push_back(*values);
        values->underlineState = 2;  // thick
        values->kindIndex = 3;
        return 1;
    };
    SelectXY();
    view.OnCommand(VumatCommand::kUnderlineNumberSettings);
    ASSERT_EQ(shown.size(), 1u);
    // The first child is not numbered, the last is: its numbering opens the dialog.
    EXPECT_EQ(shown[0].kindIndex, 1);
    EXPECT_EQ(shown[0].underlineState, 1);
    EXPECT_EQ(shown[0].newFlag, 0);
    // Here the type is one more than kindIndex: 2 is shown as 1, and the dialog's 3 is written as
    // 4. The dialog's state 2 becomes style 1, width 3 on x.
    EXPECT_EQ(Char(0)->Numbering().m_renbanType, 4);
    EXPECT_EQ(Char(0)->CharacterRecord().m_underlineStyle, 1);
    EXPECT_EQ(Char(0)->CharacterRecord().m_underlineWidth, 3);

    // Without a selection only the defaults are set; they are what the dialog gave.
    view.OnCommand(VumatCommand::kUnderlineNumberSettings);
    // With the caret alone, newFlag is 1 and the dialog opens on the defaults that the first run
    // set, kindIndex 3 and state 2.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].newFlag, 1);
    EXPECT_EQ(shown[1].kindIndex, 3);
    EXPECT_EQ(shown[1].underlineState, 2);

    // A literal label leaves the defaults as they were.
    view.m_hooks.underlineNumber = [&](UNDERLINE_NUMBER_VALUES* values) {
        shown.push_back(*values);
        values->kindIndex = 5;
        values->labelText = u"★";
        return 1;
    };
    // The first call returns a label with kindIndex 5. The second call shows kindIndex 3 again, so
    // that answer did not replace the defaults.
    view.OnCommand(VumatCommand::kUnderlineNumberSettings);
    view.OnCommand(VumatCommand::kUnderlineNumberSettings);
    EXPECT_EQ(shown.back().kindIndex, 3);
}

// The selection commands with no caret, no anchor or a caret at the root level: nothing
// changes, nothing is recorded, nothing breaks.
TEST_F(VumatFormatTest, CommandsWithoutAPlaceChangeNothing)
{
    // The numbered ids take one command from each table: 32823 and 32803 colours, 32938 underline,
    // 32947 line-through, 32956 border and 32864 pattern.
    const std::vector<int> ids = {VumatCommand::kEditCopy, VumatCommand::kEditCut, VumatCommand::kBold,
                                  VumatCommand::kItalic, 32823, 32803, 32938, 32947, 32956, 32864,
                                  VumatCommand::kInsertUnderlineNumber, VumatCommand::kRemoveUnderlineNumber,
                                  VumatCommand::kUnderlineNumberSettings, VumatCommand::kSelectAll};
    view.m_hooks.underlineNumber = [](UNDERLINE_NUMBER_VALUES*) { return 1; };
    CEditNode* rootEnd = document.GetRoot()->GetEditChild(1);
    const int groups = document.History().GetCount();
    // Place 0 has no caret, place 1 has a caret on y with no anchor, and place 2 has a caret on
    // the root's second child, outside the formula.
    for (int place = 0; place < 3; ++place) {
        CCaret& caret = view.Caret();
        caret.ClearSelection();
        caret.SetCaretNode(place == 0 ? nullptr : place == 1 ? Char(1) : rootEnd);
        for (int id : ids) {
            SCOPED_TRACE(std::to_string(place) + " " + std::to_string(id));
            view.OnCommand(id);
            EXPECT_EQ(FormulaText(), "xyz");
            EXPECT_EQ(document.History().GetCount(), groups);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(Char(i)->m_lf->lfWeight, 400);
                EXPECT_EQ(Char(i)->Numbering().m_renbanType, 0);
            }
            // The place is reset after every command, so each command meets the same place
            // whatever the one before it left.
            caret.ClearSelection();
            caret.SetCaretNode(place == 0 ? nullptr : place == 1 ? Char(1) : rootEnd);
        }
    }
}

// Every command that changes the formula sends the container a new picture at once.
TEST_F(VumatFormatTest, ChangesReachTheContainerAtOnce)
{
    // LinkContainer drains the first picture, so the count starts at zero, and two typed
    // characters give two pictures.
    LinkContainer();
    Type(u"ab");
    ASSERT_EQ(PicturesSent(), 2);
    struct STEP {
        const char* name;
        std::function<void()> run;
    };
    view.m_hooks.getSize = [](int* size) {
        *size = 529;
        return true;
    };
    // The steps run in order on the same formula, so each works on what the step before left:
    // paste uses what cut took, and undo follows the paste.
    const std::vector<STEP> steps = {
        {"template", [&] { view.OnCommand(184); }},
        {"bold", [&] { SelectXY(); view.OnCommand(VumatCommand::kBold); }},
        {"size", [&] { SelectXY(); view.OnCommand(VumatCommand::kFontSizeBox); }},
        {"colour", [&] { SelectXY(); view.OnCommand(32823); }},
        {"underline", [&] { SelectXY(); view.OnCommand(32938); }},
        {"pattern", [&] { SelectXY(); view.OnCommand(32864); }},
        {"border", [&] { SelectXY(); view.OnCommand(32956); }},
        {"numbering", [&] { SelectXY(); view.OnCommand(VumatCommand::kInsertUnderlineNumber); }},
        {"cut", [&] { SelectXY(); view.OnCommand(VumatCommand::kEditCut); }},
        {"paste", [&] { view.OnCommand(VumatCommand::kEditPaste); }},
        {"undo", [&] { view.OnCommand(VumatCommand::kEditUndo); }},
    };
    for (const STEP& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // At least one picture must follow each step; a step may send more than one.
        EXPECT_GE(PicturesSent(), 1);
    }
}

}  // namespace
