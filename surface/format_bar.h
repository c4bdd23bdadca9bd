// IFormatBar: the format bar's font-name and size boxes as an editing view reaches them. The
// view shows the typing face and size there and reads the face or size chosen; without a bar the
// view has no face and no size to read.
#pragma once

#include "platform/win_types.h"

class IFormatBar {
public:
    virtual ~IFormatBar() = default;
    // The installed font of the selected face (its height the size box's); the box index, −1 when none.
    virtual int GetFont(LOGFONTA* font) = 0;
    // Selects the face (code page 932) in the font-name box.
    virtual void SelectFontName(const char* face) = 0;
    // The size box's value in 1/100 mm; false when its text is no size.
    virtual bool GetSize(int* size) = 0;
    // Shows a size (1/100 mm, positive) in the size box.
    virtual void SetSize(int size) = 0;
};
