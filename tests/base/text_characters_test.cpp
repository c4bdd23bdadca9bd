// Characters as editing counts them: a surrogate pair is one character, a half without its
// partner is none, whether the text comes whole or one typed unit at a time.
#include "base/text_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> CharactersOf(std::u16string_view text)
{
    std::vector<std::u16string> characters;
    ForEachCharacter(text, [&](std::u16string_view character) {
        characters.emplace_back(character);
        return true;
    });
    return characters;
}

}  // namespace

TEST(TextCharacters, APairIsOneCharacterAndAHalfAloneIsNone)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> characters;
    };
    const std::u16string lead(1, char16_t(0xD842));
    const std::u16string trail(1, char16_t(0xDF9F));
    const Case cases[] = {
        {u"1\U00020B9Fる", {u"1", u"\U00020B9F", u"る"}},
        {u"\U0001D465\U0001D466", {u"\U0001D465", u"\U0001D466"}},
        {u"a" + lead, {u"a"}},                       // a first half at the end
        {trail + u"a", {u"a"}},                      // a second half first
        {lead + u"a" + trail, {u"a"}},               // halves apart
        {lead + lead + trail, {u"\U00020B9F"}},      // the second first half has the partner
        {u"a\uFFFEb\uFFFF", {u"a", u"b"}},           // non-characters
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharactersOf(c.text), c.characters) << c.text.size();

    // Each stops when asked to.
    int calls = 0;
    ForEachCharacter(u"abc", [&](std::u16string_view) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

TEST(TextCharacters, TypedHalvesComeTogetherAndLoneHalvesAreDropped)
{
    CTypedCharacter typed;
    EXPECT_TRUE(typed.Take(0xD842).IsEmpty());
    EXPECT_TRUE(typed.IsWaiting());
    EXPECT_EQ(typed.Take(0xDF9F), u"\U00020B9F");
    EXPECT_FALSE(typed.IsWaiting());

    EXPECT_TRUE(typed.Take(0xDF9F).IsEmpty());  // a second half alone
    EXPECT_TRUE(typed.Take(0xD842).IsEmpty());
    EXPECT_EQ(typed.Take(u'a'), u"a");          // the waiting half goes
    EXPECT_FALSE(typed.IsWaiting());
    EXPECT_TRUE(typed.Take(0xFFFF).IsEmpty());
    EXPECT_EQ(typed.Take(u'\b'), u"\b");        // what a unit means is its caller's
}
