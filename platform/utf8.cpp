#include "platform/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

// Appends to out the UTF-8 of the UTF-16 units read by unit(i), i < count: a pair of surrogates
// gives one code point, a lone surrogate U+FFFD. asciiFour(i, put) writes units i to i + 3 when
// all four are ASCII and says whether it did. The bytes go into the string in runs through a
// small buffer, so the string is never filled with zeros it then overwrites.
template <typename Unit, typename AsciiFour>
void AppendUtf8(std::string& out, size_t count, Unit unit, AsciiFour asciiFour)
{
    char buffer[4096];
    char* put = buffer;
    char* const last = buffer + sizeof buffer - 4;  // room for the longest sequence
    for (size_t i = 0; i < count; ++i) {
        if (put > last) {
            out.append(buffer, static_cast<size_t>(put - buffer));
            put = buffer;
        }
        // Markup is ASCII: four units go at once while they all are.
        if (i + 4 <= count && asciiFour(i, put)) {
            put += 4;
            i += 3;
            continue;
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
}

// Whether the four units at units (held in the byte order Low names: 0 little-endian, 1 big-endian)
// are ASCII; if so their bytes are written at put.
template <size_t Low>
bool PutAsciiFour(const unsigned char* units, char* put)
{
    constexpr uint64_t kBeyondAscii = Low == 0 ? 0xFF80FF80FF80FF80u : 0x80FF80FF80FF80FFu;
    uint64_t four;
    std::memcpy(&four, units, sizeof four);
    if ((four & kBeyondAscii) != 0)
        return false;
    for (size_t k = 0; k < 4; ++k)
        put[k] = static_cast<char>(units[2 * k + Low]);
    return true;
}

constexpr size_t kHostLow = std::endian::native == std::endian::little ? 0 : 1;

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    const auto* units = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    AppendUtf8(
        out, text.size(), [text](size_t i) { return char32_t(text[i]); },
        [units](size_t i, char* put) { return PutAsciiFour<kHostLow>(units + 2 * i, put); });
    return out;
}

namespace {

// The UTF-16 unit at units[i] in the byte order Low names, read as one load: the order is fixed
// at compile time.
template <size_t Low>
char32_t UnitAt(const unsigned char* units, size_t i)
{
    return char32_t(units[2 * i + Low] | (units[2 * i + 1 - Low] << 8));
}

template <size_t Low>
void AppendBytesAsUtf8(std::string& out, const unsigned char* units, size_t count)
{
    AppendUtf8(
        out, count, [units](size_t i) { return UnitAt<Low>(units, i); },
        [units](size_t i, char* put) { return PutAsciiFour<Low>(units + 2 * i, put); });
}

}  // namespace

size_t AppendUtf16BytesAsUtf8(std::string_view bytes, bool bigEndian, bool more, std::string& out)
{
    const auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t count = bytes.size() / 2;
    // A high surrogate last may be the first half of a pair whose second half comes next.
    if (more && count > 0 && IsHighSurrogate(bigEndian ? UnitAt<1>(units, count - 1) : UnitAt<0>(units, count - 1)))
        --count;
    if (bigEndian)
        AppendBytesAsUtf8<1>(out, units, count);
    else
        AppendBytesAsUtf8<0>(out, units, count);
    return more ? 2 * count : bytes.size();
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
        // Eight ASCII bytes at a time while they are.
        if (i + 8 <= text.size()) {
            uint64_t eight;
            std::memcpy(&eight, text.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080u) == 0) {
                for (size_t k = 0; k < 8; ++k)
                    put[k] = static_cast<char16_t>(static_cast<unsigned char>(text[i + k]));
                put += 8;
                i += 8;
                continue;
            }
        }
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

bool IsUtf8Text(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes; }
