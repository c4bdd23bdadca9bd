/*
 * Implements a 16-bit text held in one pointer-sized word, which takes one of three forms. It is
 * all zero when empty; it holds an odd tag unit followed by up to two units and a zero unit; or it
 * holds the address of a heap body with the units and a code page 932 copy. View, c_str and
 * GetBody decode whichever form the word holds, while Assign, AppendUnits and MutableUnits choose
 * the form by length or move the text into a body before changing it. Copies go through Assign,
 * which never shares a body, and moves zero the source word, so no body is held by two strings.
 * CStringW adds conversions, edits and the archive stream form on top of these helpers.
 */
#include "base/wide_string.h"

#include "platform/codepage.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstring>

namespace {

std::u16string_view UpToZero(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

IMPLEMENT_SERIAL(CStringW, CObject, 1)

static_assert(std::endian::native == std::endian::little, "the short form's tag is the address's low byte");
// The four units of m_word fill one pointer exactly: the tag unit, two short units and the
// terminating zero unit.
static_assert(sizeof(void*) == sizeof(char16_t[4]));

CWideText::Body* CWideText::GetBody() const
{
    if (IsShort())
        return nullptr;
    Body* body = nullptr;
    std::memcpy(&body, m_word, sizeof body);
    return body;
}

std::u16string_view CWideText::View() const
{
    // The tag is 1 | length << 1: for "ab" it is 5, and 5 >> 1 gives length 2.
    if (IsShort())
        return std::u16string_view(m_word + 1, m_word[0] >> 1);
    const Body* body = GetBody();
    return body != nullptr ? std::u16string_view(body->units) : std::u16string_view();
}

const char16_t* CWideText::c_str() const
{
    // The unit after the short units is always zero, since Release zeroes the word before Assign
    // writes at most two units.
    if (IsShort())
        return m_word + 1;
    const Body* body = GetBody();
    return body != nullptr ? body->units.c_str() : u"";
}

void CWideText::Release()
{
    delete GetBody();
    std::fill(std::begin(m_word), std::end(m_word), u'\0');
}

std::u16string& CWideText::MutableUnits()
{
    if (Body* body = GetBody())
        return body->units;
    // The short units are copied into the body before Hold overwrites the word that holds them.
    auto body = std::make_unique<Body>();
    body->units.assign(View());
    return Hold(std::move(body));
}

std::u16string& CWideText::Hold(std::unique_ptr<Body> body)
{
    Body* held = body.release();
    std::memcpy(m_word, &held, sizeof held);
    return held->units;
}

void CWideText::Assign(std::u16string_view units)
{
    if (units.size() <= kShortLength) {
        // The units may lie in this string's own storage: copied out before it is dropped.
        char16_t copy[kShortLength] = {};
        std::copy(units.begin(), units.end(), copy);
        const size_t length = units.size();
        Release();
        if (length == 0)
            return;
        m_word[0] = static_cast<char16_t>(1 | length << 1);
        std::copy(copy, copy + length, m_word + 1);
        return;
    }
    if (Body* body = GetBody()) {
        body->units.assign(units);
        return;
    }
    // The body is filled before the string holds it, so a failed allocation leaves nothing
    // behind, also in a constructor whose string is never destroyed.
    auto body = std::make_unique<Body>();
    body->units.assign(units);
    Hold(std::move(body));
}

void CWideText::Assign(std::u16string&& units)
{
    // A string made with room to spare (a conversion sized for its worst case) is copied at its
    // size instead, so that no string keeps room it does not use.
    if (units.size() <= kShortLength || units.capacity() - units.size() > units.size() / 4)
        Assign(std::u16string_view(units));
    else
        MutableUnits() = std::move(units);
}

void CWideText::TakeWordOf(CWideText& other) noexcept
{
    // Copying the raw word moves either form; zeroing other stops its destructor from deleting the
    // body now held here.
    std::copy(std::begin(other.m_word), std::end(other.m_word), m_word);
    std::fill(std::begin(other.m_word), std::end(other.m_word), u'\0');
}

CWideText::CWideText(CWideText&& other) noexcept { TakeWordOf(other); }

CWideText::~CWideText() { delete GetBody(); }

CWideText& CWideText::operator=(const CWideText& other)
{
    if (this != &other)
        Assign(other.View());
    return *this;
}

CWideText& CWideText::operator=(CWideText&& other) noexcept
{
    if (this != &other) {
        Release();
        TakeWordOf(other);
    }
    return *this;
}

CStringW::CStringW(char16_t unit) { Assign(std::u16string_view(&unit, 1)); }

CStringW::CStringW(const char16_t* text) { Assign(UpToZero(text)); }

CStringW::CStringW(const char* narrow)
{
    // A null or empty narrow text leaves the string empty without calling the converter.
    if (narrow && *narrow)
        Assign(Cp932ToWide(narrow));
}

CStringW::CStringW(std::u16string_view units) { Assign(units); }

CStringW::CStringW(const CWideText& text) : CObject(), CWideText(text) {}

CStringW::CStringW(std::u16string&& units) { Assign(std::move(units)); }

CStringW::CStringW(const CStringW& other) : CObject(), CWideText(other) {}

CStringW::CStringW(CStringW&& other) noexcept : CObject(), CWideText(std::move(other)) {}

CStringW& CStringW::operator=(const CStringW& other)
{
    CWideText::operator=(other);
    return *this;
}

CStringW& CStringW::operator=(CStringW&& other) noexcept
{
    CWideText::operator=(std::move(other));
    return *this;
}

CStringW& CStringW::operator=(char16_t unit)
{
    Assign(std::u16string_view(&unit, 1));
    return *this;
}

CStringW& CStringW::operator=(const char16_t* text)
{
    Assign(UpToZero(text));
    return *this;
}

CStringW& CStringW::operator=(const char* narrow)
{
    if (narrow && *narrow)
        Assign(Cp932ToWide(narrow));
    return *this;
}

void CWideText::AppendUnits(std::u16string_view units)
{
    // The early return keeps an empty append from moving a short or empty string into a body.
    if (units.empty())
        return;
    // Short units may be this string's own, which making its body overwrites: copied first.
    if (IsShort()) {
        const std::u16string copy(units);
        MutableUnits() += copy;
    } else {
        MutableUnits() += units;
    }
}

CStringW& CStringW::operator+=(const CWideText& other)
{
    AppendUnits(other.View());
    return *this;
}

CStringW& CStringW::operator+=(const char16_t* text)
{
    AppendUnits(UpToZero(text));
    return *this;
}

CStringW& CStringW::operator+=(char16_t unit)
{
    // MutableUnits always yields a body, so even one unit appended to an empty string is held on
    // the heap.
    MutableUnits().push_back(unit);
    return *this;
}

char16_t CWideText::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return 0;
    return View()[static_cast<size_t>(index)];
}

const char* CStringW::GetAnsi()
{
    if (IsEmpty())
        return nullptr;
    // A short string is moved into a body first, as only a body can own the narrow copy; freeing
    // the old copy ends any pointer the previous call returned.
    MutableUnits();
    Body& body = *GetBody();
    body.ansi.reset();
    // The narrow form is taken up to the first zero unit, in a zero-filled buffer of 2 × length + 1.
    const std::string narrow = WideToCp932(UpToZero(body.units.c_str()));
    // Example: 3 units give a 7-byte buffer; at most 6 bytes are copied and the last stays zero
    // from make_unique's value initialisation, so the text is always terminated.
    const size_t size = 2 * body.units.size() + 1;
    body.ansi = std::make_unique<char[]>(size);
    std::memcpy(body.ansi.get(), narrow.data(), std::min(narrow.size(), size - 1));
    return body.ansi.get();
}

int CStringW::Delete(int index, int count)
{
    const int length = GetLength();
    // Example: for "abcde", Delete(10, 2) moves index to 4 and removes min(2, 1) = 1 unit,
    // returning 4; on an empty string index becomes -1 and nothing is removed.
    if (index < 0)
        index = 0;
    if (index >= length)
        index = length - 1;
    if (count > 0 && index >= 0) {
        const int removed = std::min(count, length - index);
        MutableUnits().erase(static_cast<size_t>(index), static_cast<size_t>(removed));
    }
    return GetLength();
}

CStringW& CStringW::TrimLeft()
{
    const std::u16string_view units = View();
    size_t first = 0;
    while (first < units.size() && IsWideSpace(units[first]))
        ++first;
    Assign(units.substr(first));
    return *this;
}

CStringW& CStringW::TrimRight()
{
    const std::u16string_view units = View();
    size_t end = units.size();
    while (end > 0 && IsWideSpace(units[end - 1]))
        --end;
    Assign(units.substr(0, end));
    return *this;
}

CStringW& CStringW::MakeLower()
{
    if (IsShort())
        for (size_t i = 1; i <= static_cast<size_t>(m_word[0] >> 1); ++i)
            m_word[i] = ToWideLower(m_word[i]);
    else if (Body* body = GetBody())
        for (char16_t& unit : body->units)
            unit = ToWideLower(unit);
    return *this;
}

CStringW CWideText::Mid(int start, int count) const
{
    const int length = GetLength();
    // Example: at length 5, Mid(3, 10) clamps count to 2 and gives units 3 and 4; Mid(-2, 3)
    // starts at 0.
    start = std::clamp(start, 0, length);
    count = std::clamp(count, 0, length - start);
    return CStringW(View().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

CStringW CWideText::Mid(int start) const
{
    return Mid(start, GetLength());
}

CStringW CWideText::Left(int count) const
{
    return Mid(0, std::max(count, 0));
}

CStringW CWideText::Right(int count) const
{
    const int length = GetLength();
    // Example: Right(2) of a 5-unit string is Mid(3, 2); a count above the length gives the whole
    // string.
    count = std::clamp(count, 0, length);
    return Mid(length - count, count);
}

int CWideText::Compare(const char16_t* text) const
{
    // Both sides end at their first zero unit, unlike operator==, which compares whole views; a
    // null text compares as empty.
    const std::u16string_view mine = UpToZero(c_str());
    const int order = mine.compare(UpToZero(text));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CWideText::Find(char16_t unit) const
{
    const size_t at = View().find(unit);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CWideText::Find(const char16_t* text) const
{
    const size_t at = View().find(UpToZero(text));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CWideText::FindOneOf(const char16_t* set) const
{
    const std::u16string_view units = UpToZero(set);
    if (units.empty())
        return -1;
    const size_t at = View().find_first_of(units);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CWideText::FindFirstNotOf(const char16_t* set) const
{
    // An empty or null set excludes nothing: the result is 0, or -1 for an empty string.
    const size_t at = View().find_first_not_of(UpToZero(set));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

CStringW operator+(const CStringW& a, const CStringW& b)
{
    CStringW result(a);
    result += b;
    return result;
}

CStringW operator+(const CStringW& a, const char16_t* b)
{
    CStringW result(a);
    result += b;
    return result;
}

CStringW operator+(const char16_t* a, const CStringW& b)
{
    CStringW result(a);
    result += b;
    return result;
}

CStringW operator+(const CStringW& a, char16_t b)
{
    CStringW result(a);
    result += b;
    return result;
}

void CWideText::Store(CArchive& ar) const
{
    // The length stays below 2^31 units, so the byte count fits in 32 bits.
    ar << static_cast<DWORD>(2 * View().size() + 2);
    ar.Write(c_str(), 2 * (View().size() + 1));
}

void CStringW::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // An odd count cannot hold whole units; as nothing is assigned before the end, a throw here or
    // in the reads leaves the string unchanged.
    if (count % 2 != 0)
        ar.ThrowException(CArchiveException::genericException);
    ar.CheckAvailable(count);
    std::u16string units(count / 2, u'\0');
    ar.ReadExact(units.data(), count);
    // Example: count 6 holding 'a', 'b' and a zero unit is cut to "ab"; a count of 0 gives an
    // empty string.
    const size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos)
        units.resize(zero);
    Assign(std::move(units));
}
