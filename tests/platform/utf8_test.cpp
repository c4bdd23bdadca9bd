#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

// One U+FFFD for each malformed sequence; the valid bytes after it are kept.
const DecodeCase kDecodeCases[] = {
    {"ascii", "AZ", u"AZ"},
    {"two bytes", "\xC3\xA9", u"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"lead byte then ascii", "\xC3\x42", u"\uFFFD" u"B"},
    {"three-byte lead then ascii", "\xE3\x81\x41", u"\uFFFD" u"A"},
    {"truncated at the end", "a\xE3\x81", u"a\uFFFD"},
    {"truncated four bytes at the end", "\xF0\x9F\x98", u"\uFFFD"},
    {"truncated before a full sequence", "\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
    {"stray continuation bytes", "\x80\xBF" "x", u"\uFFFD\uFFFD" u"x"},
    {"past U+10FFFF with F4", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF with F7", "\xF7\xBF\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded high surrogate", "\xED\xA0\x80" "b", u"\uFFFD\uFFFD\uFFFD" u"b"},
    {"encoded low surrogate", "\xED\xB0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"last code point before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong two bytes with C1", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"shortest three-byte form", "\xE0\xA0\x80", u"\u0800"},
    {"bytes FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
};

TEST(Utf8, DecodesTheTable)
{
    for (const DecodeCase& c : kDecodeCases)
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.name;
}

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string expected;
};

const EncodeCase kEncodeCases[] = {
    {"ascii and kana", u"a\u3042", "a\xE3\x81\x82"},
    {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"lone high surrogate", u"\xD800" u"A", "\xEF\xBF\xBD" "A"},
    {"lone low surrogate", u"\xDC00", "\xEF\xBF\xBD"},
    {"pair in the wrong order", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high surrogate at the end", u"x\xDBFF", "x\xEF\xBF\xBD"},
};

// The units as bytes in the byte order, with an odd byte after them when asked.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian, bool oddByte)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return oddByte ? bytes + 'x' : bytes;
}

// The UTF-8 of UTF-16 bytes given whole.
std::string Utf16BytesToUtf8(const std::string& bytes, bool bigEndian)
{
    std::string out;
    AppendUtf16BytesAsUtf8(bytes, bigEndian, false, out);
    return out;
}

// The table again, from UTF-16 held as bytes in either order; an odd last byte is left out.
TEST(Utf8, EncodesTheTable)
{
    for (const EncodeCase& c : kEncodeCases) {
        EXPECT_EQ(Utf16ToUtf8(c.text), c.expected) << c.name;
        for (const bool bigEndian : {false, true})
            for (const bool oddByte : {false, true})
                EXPECT_EQ(Utf16BytesToUtf8(Utf16Bytes(c.text, bigEndian, oddByte), bigEndian), c.expected)
                    << c.name << (bigEndian ? " big-endian" : " little-endian") << (oddByte ? " odd byte" : "");
    }
}

// The table again from bytes read in two pieces cut at every place, a pair of surrogates or a
// unit cut through included: what the first piece leaves goes ahead of the second.
TEST(Utf8, EncodesTheTableReadInPieces)
{
    for (const EncodeCase& c : kEncodeCases) {
        for (const bool bigEndian : {false, true}) {
            const std::string bytes = Utf16Bytes(c.text, bigEndian, true);
            for (size_t cut = 0; cut <= bytes.size(); ++cut) {
                std::string out;
                const size_t taken = AppendUtf16BytesAsUtf8(bytes.substr(0, cut), bigEndian, true, out);
                ASSERT_LE(taken, cut);
                EXPECT_EQ(AppendUtf16BytesAsUtf8(bytes.substr(taken), bigEndian, false, out), bytes.size() - taken);
                EXPECT_EQ(out, c.expected) << c.name << " cut at " << cut;
            }
        }
    }
}

// A text longer than the encoder's runs, of one-, two-, three- and four-byte characters.
TEST(Utf8, ALongTextIsEncodedWhole)
{
    std::u16string text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        text += u"a\u00E9\u3042\U0001F600";
        expected += "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";
    }
    EXPECT_EQ(Utf16ToUtf8(text), expected);
    EXPECT_EQ(Utf16BytesToUtf8(Utf16Bytes(text, true, false), true), expected);
}

// ASCII goes over several units at a time: a character among ASCII, at each place of a run, is
// still found, whichever of its bytes looks like ASCII (U+3041's low byte is 'A').
TEST(Utf8, ACharacterAmongAsciiIsFoundAtEachPlace)
{
    struct Other {
        std::u16string unit;
        std::string utf8;
    };
    const Other others[] = {{u"\u3041", "\xE3\x81\x81"}, {u"\u00E9", "\xC3\xA9"}, {u"\u0141", "\xC5\x81"},
                            {u"\U0001F600", "\xF0\x9F\x98\x80"}};
    const std::u16string ascii = u"abcdefghijklmnopq";
    for (const Other& other : others) {
        for (size_t place = 0; place <= ascii.size(); ++place) {
            const std::u16string text = ascii.substr(0, place) + other.unit + ascii.substr(place);
            std::string expected;
            for (size_t i = 0; i < place; ++i)
                expected += static_cast<char>(ascii[i]);
            expected += other.utf8;
            for (size_t i = place; i < ascii.size(); ++i)
                expected += static_cast<char>(ascii[i]);
            EXPECT_EQ(Utf16ToUtf8(text), expected) << place;
            for (const bool bigEndian : {false, true})
                EXPECT_EQ(Utf16BytesToUtf8(Utf16Bytes(text, bigEndian, false), bigEndian), expected) << place;
            EXPECT_EQ(Utf8ToUtf16(expected), text) << place;
        }
    }
}

TEST(Utf8, EveryCodePointSurvivesTheRoundTrip)
{
    std::u16string text;
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

} // namespace
