/*
 * Holds the program's single drawing-options record, shared by every caller.
 */
#include "view/render_settings.h"

RENDER_OPTIONS& ProblemEditorRenderOptions()
{
    // Built on the first call; each later call returns this same object.
    static RENDER_OPTIONS options;
    return options;
}
