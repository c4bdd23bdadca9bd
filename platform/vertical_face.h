// Faces of a font written again for PDFs: the same font file with another character map
// (font_rewrite.h). A PDF finds the character of a glyph it shows through the character map of the
// glyph's font, taking the first character in code order that maps to it; a glyph the map does not
// reach shows no character.
// - The vertical face maps each character the font draws in a vertical form ('vert', 'vrt2') to
//   that form. A vertical form otherwise maps back to none: drawn in the vertical face, the form
//   carries its character, and a vertical line goes into the page as one run of glyphs.
// - The shared-glyph face maps the characters whose glyph an earlier character maps to as well
//   (～ U+FF5E after 〜 U+301C, ￥ U+FFE5 after ¥ U+00A5), each to that glyph: drawn in it, the
//   glyph carries the character drawn instead of the earlier one.
//
// A face is written into a private folder of the process (removed at its end), installed in the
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
// and a character whose own glyph is such a form is left out. A glyph kept is mapped from its
// first character only: the others are left out too. Empty when no character changes.
std::vector<CharacterGlyph> VerticalCharacterMap(hb_face_t* face);

// The characters of the face's map up to U+FFFF (those a PDF's text can hold) whose glyph an
// earlier character maps to as well, each with that glyph, sorted by character; of three or more
// that share a glyph, the second only. Empty when no glyph is shared.
std::vector<CharacterGlyph> SharedGlyphMap(hb_face_t* face);

struct RemappedFace {
    QRawFont font;                     // loaded by its file through the font database
    std::vector<CharacterGlyph> map;   // its character map, sorted by character

    // The glyph the face maps the character to; 0 when it maps it to none.
    quint32 GlyphOf(char32_t c) const { return MappedGlyph(map, c); }
};

// The vertical face of the HarfBuzz face, the face at `index` of the font file, named after
// `family`. Null when the face has no vertical forms or when the font cannot be written or loaded:
// the caller then draws as before.
std::unique_ptr<RemappedFace> MakeVerticalFace(hb_face_t* face, const std::string& file, int index, const QString& family);

// The shared-glyph face of the same, with the map `SharedGlyphMap` gives. Null when no glyph is
// shared or when the font cannot be written or loaded.
std::unique_ptr<RemappedFace> MakeSharedGlyphFace(hb_face_t* face, const std::string& file, int index,
                                                  const QString& family);

} // namespace qttext
