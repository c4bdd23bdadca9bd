/*
 * Implements the defaults, copies and comparisons of the formatting records, the face-name helpers
 * they use, the node numbering holder and the process-wide tables that give each distinct record
 * value a number. Face names pass through CopyFaceName so that copies hold zeros after the
 * terminator, which lets byte comparisons in SameAs and in the tables treat equal faces as equal.
 * CNodeNumbering holds a record of its own only while it differs from the shared defaults.
 * NumberOf stores each new value in a block that never moves and keys a map by that copy's bytes,
 * so At can read numbers back without the lock.
 */
#include "base/property_records.h"

#include "base/length_units.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <unordered_map>

std::string_view FaceNameView(const char (&face)[LF_FACESIZE])
{
    // The search is bounded by the array, so a face read raw with no zero in it yields all 32
    // bytes.
    const void* zero = std::memchr(face, 0, LF_FACESIZE);
    return std::string_view(face, zero ? static_cast<const char*>(zero) - face : LF_FACESIZE);
}

void CopyFaceName(char (&face)[LF_FACESIZE], std::string_view source)
{
    // find gives npos when there is no zero, and substr then keeps the whole view.
    source = source.substr(0, source.find('\0'));
    // The name is built in a local buffer first because source may point into face itself; the
    // zero fill also clears every byte after the name.
    char cut[LF_FACESIZE] = {};
    size_t length = 0;
    // Every character node copies faces several times: the lead-byte test is made here, in line.
    const size_t limit = std::min(source.size(), static_cast<size_t>(LF_FACESIZE - 1));
    // With 32 bytes of two-byte characters, limit is 31: after 15 characters length is 30, the
    // next needs 32 > 31, so 30 bytes are kept and the rest zeroed.
    while (length < limit) {
        const auto byte = static_cast<unsigned char>(source[length]);
        // Bytes 0x81 to 0x9F and 0xE0 to 0xFC are the code page 932 lead bytes that start a
        // two-byte character.
        const size_t width = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
        // A character that does not fit, or a lead byte without its trail byte, ends the name.
        if (length + width > limit)
            break;
        length += width;
    }
    std::memcpy(cut, source.data(), length);
    std::memcpy(face, cut, LF_FACESIZE);
}

namespace {

// The default face as CopyFaceName leaves it in a field (it fits whole, zeros after it): every
// element object and node starts with it, so it is copied as it stands.
constexpr char kDefaultFaceField[LF_FACESIZE] = "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9";
// Ties the field constant to the header's face name so the two cannot drift apart.
static_assert(std::string_view(kDefaultFaceField) == kMsPMinchoFace);

}  // namespace

void CFontProperties::SetDefaults()
{
    // The constant is already in field form, so a plain copy gives the same bytes CopyFaceName
    // would.
    std::memcpy(m_fontFace, kDefaultFaceField, LF_FACESIZE);
    m_fontSize = PointsToHmm(10, 5);
    m_fontWidth = 0;
    m_fontItalic = 0;
    m_fontWeight = FW_NORMAL;
}

CFontProperties& CFontProperties::Copy(const CFontProperties& other)
{
    // Through CopyFaceName rather than a byte copy: bytes after the other face's terminator are
    // not carried over, so equal faces give records equal byte for byte.
    CopyFaceName(m_fontFace, FaceNameView(other.m_fontFace));
    m_fontSize = other.m_fontSize;
    m_fontWidth = other.m_fontWidth;
    m_fontItalic = other.m_fontItalic;
    m_fontWeight = other.m_fontWeight;
    return *this;
}

CColorRelatedProperties& CColorRelatedProperties::Copy(const CColorRelatedProperties& other)
{
    m_color = other.m_color;
    return *this;
}

void CBorderPaddingBackgroundProperties::SetDefaults()
{
    // 0xFFFFFF is the code for no background; widths of 1 are the normal side width.
    m_backgroundColor = 0xFFFFFF;
    m_backgroundPattern = HatchPattern::kNone;
    m_borderStyle = LineStyle::kNone;
    m_borderWidth = 1;
    m_beforeStyle = LineStyle::kNone;
    m_beforeWidth = 1;
    m_afterStyle = LineStyle::kNone;
    m_afterWidth = 1;
}

CBorderPaddingBackgroundProperties& CBorderPaddingBackgroundProperties::Copy(
    const CBorderPaddingBackgroundProperties& other)
{
    *this = other;
    return *this;
}

CAreaDimensionProperties& CAreaDimensionProperties::Copy(const CAreaDimensionProperties& other)
{
    *this = other;
    return *this;
}

void CBlockLineRelatedProperties::SetDefaults()
{
    m_lineReserved1 = 0;
    // 2 pt in 1/100 mm: 2 × 2540 / 72 = 70.56, which MulDiv rounds to 71.
    m_lineSpacing = MulDiv(2, 2540, 72);
    m_lineReserved2 = 0;
    m_textAlign = TextAlign::kLeft;
}

CBlockLineRelatedProperties& CBlockLineRelatedProperties::Copy(const CBlockLineRelatedProperties& other)
{
    *this = other;
    return *this;
}

CCharacterProperties& CCharacterProperties::Copy(const CCharacterProperties& other)
{
    *this = other;
    return *this;
}

CAreaAlignmentProperties& CAreaAlignmentProperties::Copy(const CAreaAlignmentProperties& other)
{
    *this = other;
    return *this;
}

void CKasenRenbanProperties::SetDefaults()
{
    m_renbanForce = -1;
    m_renbanType = RenbanType::kNone;
    std::memcpy(m_renbanFace, kDefaultFaceField, LF_FACESIZE);
    // 5 × 2540 / 72 = 176.39, which MulDiv rounds to 176.
    m_renbanSize = MulDiv(5, 2540, 72);
    m_renbanString.Empty();
    m_unreadableRenbanSizeText.Empty();
    m_sizeBesideUnreadableText = 0;
}

CKasenRenbanProperties& CKasenRenbanProperties::Copy(const CKasenRenbanProperties& other)
{
    m_renbanForce = other.m_renbanForce;
    m_renbanType = other.m_renbanType;
    CopyFaceName(m_renbanFace, FaceNameView(other.m_renbanFace));
    m_renbanSize = other.m_renbanSize;
    m_renbanString = other.m_renbanString;
    m_unreadableRenbanSizeText = other.m_unreadableRenbanSizeText;
    m_sizeBesideUnreadableText = other.m_sizeBesideUnreadableText;
    return *this;
}

bool CKasenRenbanProperties::SameAs(const CKasenRenbanProperties& other) const
{
    // The face is compared over all 32 bytes, so faces equal up to their terminator but differing
    // after it count as different; Copy zeroes those bytes.
    return m_renbanForce == other.m_renbanForce && m_renbanType == other.m_renbanType &&
           std::memcmp(m_renbanFace, other.m_renbanFace, LF_FACESIZE) == 0 && m_renbanSize == other.m_renbanSize &&
           m_renbanString == other.m_renbanString &&
           m_unreadableRenbanSizeText.Text() == other.m_unreadableRenbanSizeText.Text() &&
           m_sizeBesideUnreadableText == other.m_sizeBesideUnreadableText;
}

CKasenRenbanProperties& CNodeNumbering::EditNumbering()
{
    // The record made here stays the node's own, even when later edits bring it back to the
    // defaults, until SetNumbering or ResetNumbering is called.
    if (m_own == nullptr)
        m_own = std::make_unique<CKasenRenbanProperties>(NumberingDefaults());
    return *m_own;
}

void CNodeNumbering::SetNumbering(const CKasenRenbanProperties& record)
{
    // A record equal to the defaults frees any own record, so the node goes back to the shared
    // one; otherwise an existing own record is overwritten in place.
    if (record.SameAs(NumberingDefaults()))
        m_own.reset();
    else if (m_own != nullptr)
        *m_own = record;
    else
        m_own = std::make_unique<CKasenRenbanProperties>(record);
}

void CNodeNumbering::CopyNumbering(const CKasenRenbanProperties& record)
{
    // Checked before the copy, and again inside SetNumbering, since Copy can zero face bytes and
    // so make the copy equal the defaults when the record was not.
    if (record.SameAs(NumberingDefaults())) {
        m_own.reset();
        return;
    }
    CKasenRenbanProperties copy;
    copy.Copy(record);
    SetNumbering(copy);
}

void HAITEN_INFO::SetDefaults()
{
    style = 1;
    reserved = 0;
    p1 = 0;
    p2 = 0;
    p3 = 0;
    visibility = 0;
    fence = u"（";
}

HAITEN_INFO& HAITEN_INFO::Copy(const HAITEN_INFO& other)
{
    *this = other;
    return *this;
}

namespace {

// The shared records live outside the operator new heap, as the node pool's blocks do: they are
// the process's, not any paper's or command's, and stay when a command fails.
template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) noexcept {}
    T* allocate(std::size_t count)
    {
        if (void* block = std::malloc(count * sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const noexcept { return true; }
};

}  // namespace

template <class Record>
uint32_t SharedRecordTable<Record>::NumberOf(const Record& value)
{
    // With no padding bytes, two records compare equal byte for byte exactly when their fields do,
    // which the byte keys rely on.
    static_assert(std::is_trivially_copyable_v<Record> && std::has_unique_object_representations_v<Record>);
    constexpr uint32_t kBlockSize = 1u << kBlockBits;
    // Keyed by the bytes of the copy each entry numbers. Never destroyed: nodes of static
    // objects may be dropped after every other static is gone.
    using Key = std::string_view;
    struct Numbers {
        std::mutex lock;
        std::unordered_map<Key, uint32_t, std::hash<Key>, std::equal_to<Key>,
                           MallocAllocator<std::pair<const Key, uint32_t>>>
            numbers;
        uint32_t count = 0;
    };
    // The default value is met first, so that it takes number 0.
    static Numbers* table = [] {
        // Both the table and block 0 come from malloc and are never freed; block 0 is published
        // before the table is returned.
        auto* made = new (MallocAllocator<Numbers>().allocate(1)) Numbers;
        Record* block = MallocAllocator<Record>().allocate(kBlockSize);
        const Record* defaults = new (block) Record();
        // Keys point at the shared copies, which never move, so they stay valid for the life of
        // the map.
        made->numbers.emplace(Key(reinterpret_cast<const char*>(defaults), sizeof(Record)), 0);
        made->count = 1;
        s_blocks[0].store(block, std::memory_order_release);
        return made;
    }();
    // This key points at the caller's value and serves only for the lookup; it is never stored.
    const Key key(reinterpret_cast<const char*>(&value), sizeof(Record));
    std::lock_guard<std::mutex> guard(table->lock);
    if (const auto found = table->numbers.find(key); found != table->numbers.end())
        return found->second;
    const uint32_t number = table->count;
    // Number 300 goes to block 1, slot 44. Beyond 65536 blocks of 256, from number 16,777,216 on,
    // no number is left.
    const uint32_t blockIndex = number / kBlockSize;
    if (blockIndex >= kBlockCount)
        throw std::bad_alloc();
    // Relaxed is enough here: the slots are only written while the same lock is held.
    Record* block = const_cast<Record*>(s_blocks[blockIndex].load(std::memory_order_relaxed));
    if (block == nullptr) {
        block = MallocAllocator<Record>().allocate(kBlockSize);
        // Release pairs with the acquire load in At, so a reader holding a number from this block
        // also sees the block.
        s_blocks[blockIndex].store(block, std::memory_order_release);
    }
    Record* shared = new (block + number % kBlockSize) Record(value);
    table->numbers.emplace(Key(reinterpret_cast<const char*>(shared), sizeof(Record)), number);
    // count advances only after the copy and its key are both in place.
    table->count = number + 1;
    return number;
}

// NumberOf is defined only in this file, so every record type held by number is instantiated here.
template class SharedRecordTable<CFontProperties>;
template class SharedRecordTable<CBorderPaddingBackgroundProperties>;
template class SharedRecordTable<CCharacterProperties>;
template class SharedRecordTable<LOGFONTA>;
template class SharedRecordTable<NODE_FORMAT_RECORDS>;
