// Conversion between UTF-16 and UTF-8, the encoding of file names, of the font libraries and of
// the XML library. The one decoder of the layer: every UTF-8 text read goes through it.
#pragma once

#include <string>
#include <string_view>

// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same for UTF-16 held as bytes, two to a unit in the byte order given, appended to out, for
// text read in pieces: with more, a last odd byte or a last high surrogate is left for the next
// piece, and the bytes taken are returned; without, all are taken and an odd last byte is left out.
size_t AppendUtf16BytesAsUtf8(std::string_view bytes, bool bigEndian, bool more, std::string& out);
// Each malformed sequence (a stray continuation byte, a lead byte not followed by enough
// continuation bytes, an overlong form, an encoded surrogate, a code point past U+10FFFF)
// becomes one U+FFFD, and decoding goes on at the first byte that does not belong to it.
std::u16string Utf8ToUtf16(std::string_view text);
// Whether the bytes are well-formed UTF-8: no sequence of them decodes to U+FFFD in its place. A
// file name is stored as Unicode text only when it is.
bool IsUtf8Text(std::string_view bytes);
