// IFormattingDialogs: the dialogs of the view's look and of character formatting (zoom, the font
// sheet, underline numbering), answered by the window code or a test.
#pragma once

#include "base/default_fonts.h"
#include "nodes/underline_numbering.h"

// The six fonts of the font sheet: the full-width, half-width and digit text fonts of the current
// writing direction, then the maths, maths-digit and maths-operator fonts.
struct FONT_SHEET_VALUES {
    enum { FullWidth, HalfWidth, Digit, Math, MathDigit, MathOperator, Count };
    DEFAULT_FONT fonts[Count];
};

class IFormattingDialogs {
public:
    virtual ~IFormattingDialogs() = default;
    // The zoom dialog: the percent chosen, or false on cancel.
    virtual bool AskZoom(int* percent) = 0;
    // The font sheet, filled with the current defaults; false on cancel.
    virtual bool EditFontSheet(FONT_SHEET_VALUES* values) = 0;
    // The underline-numbering dialog on the values; IDOK (1) with the values changed, or another result.
    virtual int EditUnderlineNumbers(UNDERLINE_NUMBER_VALUES* values) = 0;
};
