#include "platform/utf8.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes c at out and returns the place after it.
char* PutUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char16_t* PutUtf16(char16_t* out, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(c);
    }
    return out;
}

// What a lead byte starts: the number of continuation bytes, the bits it gives and the range
// the first continuation byte must lie in (narrower than 80–BF where that range would allow an
// overlong form, a surrogate or a code point past U+10FFFF).
struct LeadByte {
    int continuations = -1;  // -1: the byte starts no sequence
    char32_t bits = 0;
    unsigned char firstLow = 0x80;
    unsigned char firstHigh = 0xBF;
};

LeadByte ReadLeadByte(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return LeadByte{1, char32_t(b & 0x1F)};
    if (b >= 0xE0 && b <= 0xEF)
        return LeadByte{2, char32_t(b & 0x0F), static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                        static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return LeadByte{3, char32_t(b & 0x07), static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                        static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return LeadByte{};
}

// The UTF-8 of the UTF-16 units read by unit(i), i < count: a pair of surrogates gives one code
// point, a lone surrogate U+FFFD. The bytes go into the string in runs through a small buffer, so
// the string is never filled with zeros it then overwrites.
template <typename Unit>
std::string ToUtf8(size_t count, Unit unit)
{
    std::string out;
    out.reserve(count + count / 2);
    char buffer[4096];
    char* put = buffer;
    char* const last = buffer + sizeof buffer - 4;  // room for the longest sequence
    for (size_t i = 0; i < count; ++i) {
        if (put > last) {
            out.append(buffer, static_cast<size_t>(put - buffer));
            put = buffer;
        }
        char32_t c = unit(i);
        if (c < 0x80) {
            *put++ = static_cast<char>(c);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(unit(i + 1)))
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
            c = kReplacement;
        put = PutUtf8(put, c);
    }
    out.append(buffer, static_cast<size_t>(put - buffer));
    return out;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    return ToUtf8(text.size(), [text](size_t i) { return char32_t(text[i]); });
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian)
{
    const size_t low = bigEndian ? 1 : 0;
    return ToUtf8(bytes.size() / 2, [bytes, low](size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i + low]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1 - low]);
        return char32_t(lo | (hi << 8));
    });
}

// Decoding writes into a buffer of the largest size the text can need and cuts it to the size
// written: a byte of UTF-8 gives at most one unit.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.resize(text.size());
    char16_t* put = out.data();
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            *put++ = static_cast<char16_t>(b0);
            ++i;
            continue;
        }
        const LeadByte lead = ReadLeadByte(b0);
        char32_t c = lead.bits;
        unsigned char low = lead.firstLow;
        unsigned char high = lead.firstHigh;
        // Take continuation bytes while they fit; the first that does not ends the sequence.
        int taken = 0;
        while (taken < lead.continuations && i + 1 + size_t(taken) < text.size()) {
            const auto b = static_cast<unsigned char>(text[i + 1 + size_t(taken)]);
            if (b < low || b > high)
                break;
            c = (c << 6) | (b & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        i += 1 + size_t(taken);
        if (taken == lead.continuations)
            put = PutUtf16(put, c);
        else
            *put++ = kReplacement;
    }
    out.resize(static_cast<size_t>(put - out.data()));
    return out;
}
