// The vertical face of a font, for PDFs: the same font file with its character map rewritten so
// that each character the font draws in a vertical form ('vert', 'vrt2') maps to that form. A PDF
// finds a glyph's character through the font's character map, and a vertical form otherwise maps
// back to none: drawn in the vertical face, the form carries its character, and a vertical line
// goes into the page as one run of glyphs.
//
// The face is written into a private folder of the process (removed at its end), installed in the
// font database only long enough for Qt to load it by its file (Qt embeds and writes as text only
// a font it has a file for), under a family name of its own, so that no other text resolves to it.
#pragma once

#include "platform/font_rewrite.h"

#include <QRawFont>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_buffer_t;
struct hb_face_t;
struct hb_font_t;

namespace qttext {

struct ShapedRunDeleter {
    void operator()(hb_buffer_t* buffer) const;
};
using ShapedRun = std::unique_ptr<hb_buffer_t, ShapedRunDeleter>;

// Characters shaped top to bottom in Japanese, as vertical lines are shaped (the font's vertical
// forms applied): the buffer holds the glyphs and their places.
ShapedRun ShapeTopToBottom(hb_font_t* font, std::u32string_view chars);

// The character map of the face with each character that the face's 'vert' or 'vrt2' lookups
// change into one other glyph (shaped alone, top to bottom) mapped to that vertical form, sorted by
// character. A vertical form is mapped from one character only (of several that share it, the
// first that the system code page holds, or else the first): the others keep their own glyphs,
// and a character whose own glyph is such a form is left out. Empty when no character changes.
std::vector<CharacterGlyph> VerticalCharacterMap(hb_face_t* face);

struct VerticalFace {
    QRawFont font;                     // loaded by its file through the font database
    std::vector<CharacterGlyph> map;   // its character map, sorted by character

    // The glyph the face maps the character to; 0 when it maps it to none.
    quint32 GlyphOf(char32_t c) const;
};

// The vertical face of the HarfBuzz face, the face at `index` of the font file, named after
// `family`. Null when the face has no vertical forms or when the font cannot be written or loaded:
// the caller then draws as before.
std::unique_ptr<VerticalFace> MakeVerticalFace(hb_face_t* face, const std::string& file, int index, const QString& family);

} // namespace qttext
