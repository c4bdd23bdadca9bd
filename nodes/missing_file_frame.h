// How a node whose file is not at hand shows on the page: a frame of its place and, inside it,
// the name of the file it waits for, so that the teacher sees what is missing and where.
#pragma once

#include "platform/gdi.h"

#include <string>

class CDisplayMap;

// Draws the frame of layout (document units) and, when name is not empty, the name (UTF-8, as
// file names are held) along the frame's top edge, clipped to the frame.
void DrawMissingFileFrame(CDC* dc, const CDisplayMap& map, const RECT& layout, const std::string& name);
