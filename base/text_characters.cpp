/*
 * Rejoins surrogate halves that arrive one key at a time into whole characters.
 */
#include "base/text_characters.h"

CStringW CTypedCharacter::Take(char16_t unit)
{
    const char16_t firstHalf = m_firstHalf;
    // Cleared first, so a waiting half whose partner does not follow is dropped.
    m_firstHalf = 0;
    if (firstHalf != 0 && IsLowSurrogate(unit)) {
        const char16_t pair[] = {firstHalf, unit};
        return CStringW(std::u16string_view(pair, 2));
    }
    if (IsHighSurrogate(unit)) {
        m_firstHalf = unit;
        return CStringW();
    }
    const std::u16string_view single(&unit, 1);
    return IsWholeCharacter(single) ? CStringW(single) : CStringW();
}
