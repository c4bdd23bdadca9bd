// Characters beyond U+FFFF in the editing view: typed one unit at a time, composed, pasted or
// opened, each is one node, one caret step, one Backspace or Delete, and the paper saves it whole.
#include "tests/printfile/printfile_fixture.h"
#include "tests/view/view_fixture.h"

#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

using namespace viewtest;
using printfiletest::ReadBytes;
using printfiletest::TempFolder;

namespace {

// 𠮟 of 𠮟る, an everyday kanji beyond U+FFFF.
constexpr std::u16string_view kShikaru = u"\U00020B9F";

// Keys bring a character beyond U+FFFF as two units, one call each.
void TypeUnits(CEditViewController& view, std::u16string_view units)
{
    for (char16_t unit : units)
        view.OnChar(unit);
}

// The texts of a part's characters up to its first line break.
std::vector<std::u16string> LineTexts(const CEditNode* part)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < part->GetChildCount() && !part->GetEditChild(i)->HasKindFlags(EditKind::kLineBreak); ++i) {
        if (part->GetEditChild(i)->IsKind(EditKind::kChar))
            texts.emplace_back(part->GetEditChild(i)->GetText().View());
    }
    return texts;
}

}  // namespace

TEST_F(ViewTest, ACharacterBeyondU_FFFFIsOneCharacterForTheCaretAndEveryDeletion)
{
    Build({u"ab"});
    CEditNode* part = document.root->GetEditChild(0);
    PlaceCaret(0, 0);
    // By keys: 1𠮟, then one Backspace takes the whole character.
    TypeUnits(view, std::u16string(u"1") + std::u16string(kShikaru));
    EXPECT_EQ(part->GetChildCount(), 5);
    EXPECT_EQ(At(0, 1)->GetText(), kShikaru.data());
    view.OnChar(8);
    EXPECT_EQ(Text(0), u"1ab|");

    // Through the input method: 𠮟る, Left onto る, Backspace.
    view.OnImeComposition(std::u16string(kShikaru) + u"る");
    EXPECT_EQ(part->GetChildCount(), 6);
    view.OnKeyDown(ViewKey::kLeft, false);
    EXPECT_EQ(view.GetCaret().CaretNode()->GetText(), u"る");
    view.OnChar(8);
    EXPECT_EQ(Text(0), u"1るab|");

    // Left steps over it whole and Delete takes it whole.
    view.OnImeComposition(std::u16string(kShikaru));
    view.OnKeyDown(ViewKey::kLeft, false);
    EXPECT_EQ(view.GetCaret().CaretNode()->GetText(), kShikaru.data());
    view.OnEditClear();
    EXPECT_EQ(Text(0), u"1るab|");

    // Shift+Left selects it whole; typing replaces it.
    view.OnImeComposition(std::u16string(kShikaru));
    view.OnKeyDown(ViewKey::kLeft, true);
    view.OnChar(u'x');
    EXPECT_EQ(Text(0), u"1xるab|");

    // Pasted text: the pair is one node, and a half without its partner goes nowhere.
    auto* pasted = new QMimeData;
    pasted->setText(QString::fromStdU16String(std::u16string(u"[") + std::u16string(kShikaru) + char16_t(0xD842) + u"]"));
    QGuiApplication::clipboard()->setMimeData(pasted);
    view.OnEditPaste();
    EXPECT_EQ(Text(0), u"1x[\U00020B9F]るab|");
    EXPECT_EQ(part->GetChildCount(), 9);

    // The palette and the input method give no lone half either.
    const std::u16string before = Text(0);
    view.OnPaletteChar(0xDF9F, nullptr);
    view.OnImeComposition(std::u16string(1, char16_t(0xD842)));
    EXPECT_EQ(Text(0), before);
}

// The paper of the report: the character typed and composed into a question is saved whole and
// opened again as one node, the same as typed.
TEST_F(ViewTest, APaperSavesACharacterBeyondU_FFFFWholeAndOpensItAsOneNode)
{
    ASSERT_TRUE(LoadXmlFile(document.root.get(), std::string(QN_TEST_DATA_DIR) + "/command_runs/observation_tables_sample.xml"));
    view.OnInitialUpdate();
    UseIdentityScale();
    int index = 0;
    while (index < document.root->GetChildCount() &&
           (!document.root->GetEditChild(index)->IsVisible() || document.root->GetEditChild(index)->GetFirstInner() == nullptr))
        ++index;
    ASSERT_LT(index, document.root->GetChildCount());
    CEditNode* part = document.root->GetEditChild(index);
    view.PlaceCaret(part->GetFirstInner());
    TypeUnits(view, std::u16string(u"1") + std::u16string(kShikaru));
    view.OnImeComposition(std::u16string(kShikaru) + u"る");
    view.OnKeyDown(ViewKey::kLeft, false);
    view.OnChar(8);
    const std::vector<std::u16string> typed = LineTexts(part);
    ASSERT_GE(typed.size(), 3u);
    EXPECT_EQ(typed[0], u"1");
    EXPECT_EQ(typed[1], std::u16string(kShikaru));
    EXPECT_EQ(typed[2], u"る");

    TempFolder folder;
    ASSERT_TRUE(SavePrintFile(document.root.get(), folder.File("saved.xml")));
    const std::string bytes = ReadBytes(folder.File("saved.xml"));
    std::u16string saved(bytes.size() / 2, u'\0');
    std::memcpy(saved.data(), bytes.data(), saved.size() * 2);
    EXPECT_EQ(saved.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_NE(saved.find(std::u16string(kShikaru) + u"る"), std::u16string::npos);

    CEditPrint again;
    ASSERT_TRUE(LoadXmlFile(&again, folder.File("saved.xml")));
    ASSERT_GT(again.GetChildCount(), index);
    EXPECT_EQ(LineTexts(again.GetEditChild(index)), typed);
}
