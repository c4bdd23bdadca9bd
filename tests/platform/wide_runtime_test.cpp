/*
 * Tests for a wide-text runtime: printf-style formatting into a bounded UTF-16 result, scanning
 * ints from a text by a pattern, atoi that clamps for wide and narrow strings, character classes
 * and lowercasing that cover fullwidth and CJK forms, and a multibyte comparison. Each case states
 * the expected result directly, so the tables act as the contract of these functions.
 */
#include "platform/wide_runtime.h"

#include <climits>

#include <gtest/gtest.h>

#include <string>

TEST(WideFormat, Conversions)
{
    EXPECT_EQ(WideFormat(u"%s=%d", {u"値", 5}), u"値=5");
    EXPECT_EQ(WideFormat(u"%d.%dpt", {-10, 5}), u"-10.5pt");
    EXPECT_EQ(WideFormat(u"%08d|%-4d|%4d", {-42, 7, 7}), u"-0000042|7   |   7");
    EXPECT_EQ(WideFormat(u"%02x %X %x", {10, 0xABCu, -1}), u"0a ABC ffffffff");
    EXPECT_EQ(WideFormat(u"%s-%02d.bin", {u"paper", 3}), u"paper-03.bin");
    EXPECT_EQ(WideFormat(u"%c%%%5s|%-3s|%.2s", {u'Ｑ', u"ab", u"x", u"xyz"}), u"Ｑ%   ab|x  |xy");
    // With no arguments given, %d yields 0 and %s yields empty text.
    EXPECT_EQ(WideFormat(u"%d %s", {}), u"0 ");
}

TEST(WideFormat, ResultIsBounded)
{
    const std::u16string longText(5000, u'あ');
    // However long the arguments or width, the result stops at 1023 units; a third argument sets a
    // smaller bound, as 2 keeps "ab".
    EXPECT_EQ(WideFormat(u"%s%s", {longText.c_str(), u"x"}).size(), 1023u);
    EXPECT_EQ(WideFormat(u"%99999d", {1}).size(), 1023u);
    EXPECT_EQ(WideFormat(u"abc", {}, 2), u"ab");
}

TEST(WideScan, PatternsOfLengthTexts)
{
    struct Case { const char16_t* text; const char16_t* format; int count; int first; int second; };
    const Case cases[] = {
        {u"1.5mm", u"%d.%dmm", 2, 1, 5},
        {u"-10.25pt", u"%d.%dpt", 2, -10, 25},
        {u"12mm", u"%dmm", 1, 12, 99},
        {u" 7 . 3mm", u"%d.%dmm", 1, 7, 99},  // a unit that does not match stops the scan
        {u"x.5mm", u"%d.%dmm", 0, 99, 99},
        {u"", u"%d", 0, 99, 99},
    };
    for (const Case& c : cases) {
        // 99 marks outputs the scan never wrote, and the count is the number of conversions filled
        // before the first mismatch.
        int first = 99, second = 99;
        EXPECT_EQ(WideScan(c.text, c.format, {&first, &second}), c.count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(WideRuntime, AtoiAndCharacterClasses)
{
    EXPECT_EQ(WideAtoi(u"  -12ab"), -12);
    EXPECT_EQ(WideAtoi(u"abc"), 0);
    EXPECT_EQ(NarrowAtoi("+34.5"), 34);
    // Beyond the int range: its nearest end, not the low 32 bits.
    EXPECT_EQ(NarrowAtoi("2147483647"), INT_MAX);
    // 4294967306 is 2^32 + 10, so keeping the low 32 bits would give 10; the result is clamped to
    // INT_MAX instead.
    EXPECT_EQ(NarrowAtoi("4294967306"), INT_MAX);
    EXPECT_EQ(WideAtoi(u"4294967296"), INT_MAX);
    EXPECT_EQ(WideAtoi(u"-4294967297"), INT_MIN);
    EXPECT_EQ(NarrowAtoi("99999999999999999999999"), INT_MAX);
    EXPECT_TRUE(IsWideSpace(u'\u3000'));
    EXPECT_TRUE(IsWideSpace(u'\t'));
    // The no-break space is not a space here, though U+3000 is.
    EXPECT_FALSE(IsWideSpace(u'\u00A0'));
    EXPECT_TRUE(IsWideAlpha(u'x'));
    EXPECT_TRUE(IsWideAlpha(u'Ｘ'));
    EXPECT_TRUE(IsWideAlpha(u'漢'));
    EXPECT_FALSE(IsWideAlpha(u'1'));
    EXPECT_FALSE(IsWideAlpha(u'\''));
    EXPECT_EQ(ToWideLower(u'Q'), u'q');
    EXPECT_EQ(ToWideLower(u'Ｑ'), u'ｑ');
    // Katakana has no case, so it maps to itself.
    EXPECT_EQ(ToWideLower(u'ア'), u'ア');
}

TEST(WideRuntime, MultiByteComparisonTakesPairsAsOneCharacter)
{
    EXPECT_EQ(CompareMultiByte("abc", "abc"), 0);
    EXPECT_LT(CompareMultiByte("ab", "abc"), 0);
    // A full pair compares above its lead byte left alone at the end.
    EXPECT_GT(CompareMultiByte("\x82\xA0", "\x82"), 0);
    // "ＭＳ" (82 6C 82 72) sorts after "z" because a pair compares as one value above any byte.
    EXPECT_GT(CompareMultiByte("\x82\x6C\x82\x72", "z"), 0);
    EXPECT_LT(CompareMultiByte("\x82\x6C", "\x82\x72"), 0);
}
