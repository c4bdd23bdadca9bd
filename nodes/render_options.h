// How a paper is measured and drawn: what the program and the window drawing it decide, handed
// down the tree with every measuring, layout and drawing call inside the layout context.
#pragma once

struct RENDER_OPTIONS {
    // true: text goes out as UTF-16 (the problem editor); false: as code page 932 bytes, wavy
    // lines are polylines and in-text answers keep their own colour (the formula editor).
    bool wideTextOut = true;
    // Empty line breaks draw their mark on screen.
    bool lineBreakMarks = false;
    // false hides the drawing of in-text answers; they keep their size and place.
    bool inTextAnswers = true;
    // Empty formula slots draw their green mark on screen; never into a picture for others.
    bool emptySlotMarks = true;

    bool operator==(const RENDER_OPTIONS&) const = default;
};

// The formula editor's options: code page 932 text, the rest as the defaults above.
constexpr RENDER_OPTIONS kFormulaEditorRenderOptions{.wideTextOut = false};
