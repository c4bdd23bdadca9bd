// The characters the reader makes from one styled run: each is the node that a character made
// alone and given the run's style would be, byte for byte in the node stream.
#include "printfile/fo_to_edit.h"

#include "base/element_classes.h"
#include "nodes/edit_char.h"
#include "nodes/edit_sentence.h"
#include "nodes/node_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A run with every record away from its defaults: face, size, weight, colours, frame, underline,
// script position and labelled-underline numbering.
CFoInline* StyledRun(CQNXMLNode* block, const char16_t* text)
{
    auto* run = new CFoInline;
    block->AppendChild(run);
    std::memset(run->m_fontFace, 0, sizeof run->m_fontFace);
    std::strncpy(run->m_fontFace, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", sizeof run->m_fontFace - 1);
    run->m_fontSize = 420;
    run->m_fontWidth = 0;
    run->m_fontItalic = 1;
    run->m_fontWeight = 700;
    run->m_color = 0x1020C0;
    run->m_backgroundColor = 0xF0F0F0;
    run->m_backgroundPattern = 0;
    run->m_borderStyle = 1;
    run->m_borderWidth = 2;
    run->m_underlineStyle = 1;
    run->m_underlineWidth = 3;
    run->m_scriptPosition = 2;
    run->m_renbanType = 1;
    run->m_renbanForce = 0;
    run->m_renbanFace[0] = '\0';
    run->m_renbanSize = 0;
    run->SetText(text);
    return run;
}

TEST(FoInlineCharacters, EachCharacterOfARunIsTheCharacterStyledAlone)
{
    // A surrogate pair stays one character.
    const std::u16string text = u"漢字\U00020B9Fか";
    for (const int vertical : {0, 1}) {
        CFoBlock block;
        CFoInline* run = StyledRun(&block, text.c_str());
        CEditSentence built;
        CFoToEditBuilder builder(nullptr);
        if (vertical != 0)
            builder = CFoToEditBuilder::ForFormulaObject(1);
        builder.BuildFoInlines(&block, &built);
        // Four characters and the block's line break.
        ASSERT_EQ(built.GetChildCount(), 5) << vertical;

        CEditSentence alone;
        for (const std::u16string unit : {u"漢", u"字", u"\U00020B9F", u"か"}) {
            auto character = std::make_unique<CEditChar>(CStringW(std::u16string_view(unit)), vertical);
            character->CopyStyleFromElement(run);
            alone.AppendChild(character.release());
        }
        for (int i = 0; i < 4; ++i) {
            CEditNode* made = built.GetEditChild(i);
            CEditNode* expected = alone.GetEditChild(i);
            ASSERT_TRUE(made->IsKind(EditKind::kChar));
            EXPECT_EQ(made->GetText(), expected->GetText()) << i;
            EXPECT_EQ(made->m_dirty, expected->m_dirty) << i;
            EXPECT_TRUE(made->SameFormat(expected)) << i;
            EXPECT_EQ(NodeListToBytes(std::span<CEditNode* const>(&made, 1)),
                      NodeListToBytes(std::span<CEditNode* const>(&expected, 1)))
                << vertical << " " << i;
        }
    }
}

}  // namespace
