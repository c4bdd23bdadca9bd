// A face of a TrueType or OpenType font file written again as a font of its own: the same glyphs
// and tables, another character map ('cmap') and another name ('name'), so that it can be
// installed beside the original without ever being taken for it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// One entry of a character map: a character and the glyph it maps to.
struct CharacterGlyph {
    char32_t character = 0;
    uint16_t glyph = 0;
};

// The glyph a map sorted by character gives the character; 0 when it gives none.
uint16_t MappedGlyph(std::span<const CharacterGlyph> map, char32_t c);

// The 'cmap' table of the map (sorted by character, each character once, glyphs not 0): a format 4
// subtable for the Basic Multilingual Plane under (3, 1) when it fits in one, and a format 12
// subtable of every character under (3, 10).
std::string CharacterMapTable(std::span<const CharacterGlyph> map);

// Where the original font's bytes come from: `read` fills `into` with the `length` bytes at
// `offset` and returns false when it cannot.
struct FontSource {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, size_t length, char* into)> read;
};
// Where the new font's bytes go, in order; false stops the writing.
using FontSink = std::function<bool(std::string_view bytes)>;

// The face at `faceIndex` of the font file (a collection or a single font) with its character map
// replaced by `map`, its family, full and unique names by `family` and its PostScript name by
// `postScriptName` (ASCII letters, digits and hyphens); the copyright and licence texts are kept
// when they fit beside the new names,
// a digital signature is dropped (it no longer holds). Tables are written in tag order on 4-byte
// boundaries with their checksums and the file's checksum adjustment; the unchanged tables go
// from source to sink in pieces, never whole in memory. Every count, offset and length is checked
// against the file before use: false when the file is not a well-formed font or the sink refuses.
bool RewriteFontFace(const FontSource& source, unsigned faceIndex, std::span<const CharacterGlyph> map,
                     std::u16string_view family, std::string_view postScriptName, const FontSink& sink);
// The same, from the file's bytes into a string; empty when the file is malformed.
std::string RewriteFontFace(std::string_view file, unsigned faceIndex, std::span<const CharacterGlyph> map,
                            std::u16string_view family, std::string_view postScriptName);
