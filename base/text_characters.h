// The characters of a wide text as editing counts them. A character beyond U+FFFF is held as a
// surrogate pair of two units: it is one character, one node, one caret step, and half of it is
// no character at all. Wherever text becomes nodes, it is taken apart here.
#pragma once

#include "base/wide_string.h"

#include <string_view>

inline bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The number of units of the character that begins at index: 2 for a whole pair, else 1.
inline size_t CharacterLengthAt(std::u16string_view text, size_t index)
{
    return IsHighSurrogate(text[index]) && index + 1 < text.size() && IsLowSurrogate(text[index + 1]) ? 2 : 1;
}

// Whether the units make one character that a paper may hold: one unit that is neither half of a
// pair nor one of the non-characters U+FFFE and U+FFFF, or a whole pair.
inline bool IsWholeCharacter(std::u16string_view character)
{
    if (character.size() == 2)
        return IsHighSurrogate(character[0]) && IsLowSurrogate(character[1]);
    return character.size() == 1 && !IsHighSurrogate(character[0]) && !IsLowSurrogate(character[0]) &&
           character[0] != 0xFFFE && character[0] != 0xFFFF;
}

// Calls each(character) with the text's characters in order, each one unit or one whole pair,
// until it returns false. Halves without their partner and U+FFFE and U+FFFF are passed over: no
// saved paper may hold them.
template <typename Each>
void ForEachCharacter(std::u16string_view text, Each&& each)
{
    for (size_t i = 0; i < text.size();) {
        const std::u16string_view character = text.substr(i, CharacterLengthAt(text, i));
        i += character.size();
        if (IsWholeCharacter(character) && !each(character))
            return;
    }
}

// Puts a character back together whose two halves arrive one call apart, as keys bring a
// character beyond U+FFFF one unit at a time.
class CTypedCharacter {
public:
    // The character the unit ends: the unit itself or the pair it completes; empty while a first
    // half waits for its partner, and for a half without one (a waiting half that is not followed
    // by its partner is dropped).
    CStringW Take(char16_t unit);
    bool IsWaiting() const { return m_firstHalf != 0; }

private:
    char16_t m_firstHalf = 0;
};
