// Codes of Word's object model that the Word writer sends and our own Word server reads back.
#pragma once

#include "platform/win_types.h"

// Word's colour index of each of the sixteen colours it has one for (WdColorIndex).
struct WORD_COLOR {
    COLORREF color;
    LONG index;
};
inline constexpr WORD_COLOR WORD_COLOR_TABLE[] = {
    {0x000000, 1},  {0x000080, 13}, {0x0000FF, 6}, {0x008000, 11}, {0x008080, 14}, {0x00FF00, 4},
    {0x00FFFF, 7},  {0x800000, 9},  {0x800080, 12}, {0x808000, 10}, {0xFFFF00, 3}, {0x808080, 15},
    {0xC0C0C0, 16}, {0xFF0000, 2},  {0xFF00FF, 5}, {0xFFFFFF, 8},
};

// The Word colour index of a colour (0 for one Word has no index for).
constexpr LONG WordColorIndex(COLORREF color)
{
    for (const WORD_COLOR& entry : WORD_COLOR_TABLE)
        if (entry.color == color)
            return entry.index;
    return 0;
}
