// The problem editor's drawing options, held once for the whole program: a View-menu toggle in
// any window changes the drawing of every window, and the exports follow it.
#pragma once

#include "nodes/render_options.h"

// The program's one record; the view's commands toggle its line-break marks and in-text answers,
// and every measuring, drawing and export call gets a copy.
RENDER_OPTIONS& ProblemEditorRenderOptions();
