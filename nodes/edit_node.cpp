#include "nodes/edit_node.h"

#include "base/default_fonts.h"
#include "base/element_classes.h"
#include "nodes/display_map.h"
#include "nodes/node_pool.h"
#include "platform/heap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// CSharedMetrics

namespace {

// The metrics records met so far, record 0 of zeros first, in blocks that never move. Reading a
// record takes no lock: a block is published before any number in it is handed out, and a
// record is written before its number is. Records come from measuring with the fonts alone, and
// the table's end is one that layout lives with: once it is full, or memory for a block runs
// out, a record met anew is stood in for by the record held whose height is nearest, so that
// text is still placed about its baseline.
class CMetricsTable {
public:
    using KEY = std::array<char, 53>;

    CMetricsTable()
    {
        m_numbers.emplace(m_lastKey, 0);
        m_count = 1;
        m_blocks[0].store(new TEXTMETRICA[kBlockSize](), std::memory_order_release);
    }

    const TEXTMETRICA& At(uint32_t index) const
    {
        const TEXTMETRICA* block =
            (index >> kBlockBits) < kBlockCount ? m_blocks[index >> kBlockBits].load(std::memory_order_acquire) : nullptr;
        return block != nullptr ? block[index & (kBlockSize - 1)] : m_blocks[0].load(std::memory_order_acquire)[0];
    }

    uint32_t Intern(const TEXTMETRICA& metrics) noexcept
    {
        const KEY key = KeyOf(metrics);
        const std::lock_guard<std::mutex> hold(m_lock);
        if (key == m_lastKey)
            return m_lastIndex;
        if (const auto found = m_numbers.find(key); found != m_numbers.end()) {
            m_lastKey = key;
            m_lastIndex = found->second;
            return found->second;
        }
        const uint32_t number = m_count < m_capacity ? Add(key, metrics.tmHeight) : 0;
        return number != 0 ? number : NearestInHeight(metrics.tmHeight);
    }

    uint32_t Size()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_count;
    }
    uint32_t Capacity()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_capacity;
    }
    void SetCapacity(uint32_t capacity)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_capacity = std::min(capacity, kMostRecords);
    }

private:
    // The number of the record added for key; 0 when there was no memory for it.
    uint32_t Add(const KEY& key, LONG height)
    {
        const uint32_t number = m_count;
        try {
            TEXTMETRICA* block = m_blocks[number >> kBlockBits].load(std::memory_order_relaxed);
            if (block == nullptr) {
                block = new TEXTMETRICA[kBlockSize]();
                m_blocks[number >> kBlockBits].store(block, std::memory_order_release);
            }
            // Stored from its fields, so that the bytes between them are zero.
            FromKey(key, &block[number & (kBlockSize - 1)]);
            m_numbers.emplace(key, number);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        ++m_count;
        m_lastKey = key;
        m_lastIndex = number;
        try {
            m_byHeight.emplace(height, number);
        } catch (const std::bad_alloc&) {
            // the record only stands in for no other
        }
        return number;
    }

    // The first record held of the height nearest to `height`; record 0 when none is held.
    uint32_t NearestInHeight(LONG height) const
    {
        if (m_byHeight.empty())
            return 0;
        auto above = m_byHeight.lower_bound(height);
        if (above == m_byHeight.end())
            return std::prev(above)->second;
        if (above == m_byHeight.begin() || above->first == height)
            return above->second;
        const auto below = std::prev(above);
        return int64_t{above->first} - height < int64_t{height} - below->first ? above->second : below->second;
    }

    struct KEY_HASH {
        size_t operator()(const KEY& key) const { return std::hash<std::string_view>()(std::string_view(key.data(), key.size())); }
    };

    // Eleven ints and nine bytes: the record without its padding.
    static KEY KeyOf(const TEXTMETRICA& t)
    {
        KEY key{};
        char* at = key.data();
        for (LONG v : {t.tmHeight, t.tmAscent, t.tmDescent, t.tmInternalLeading, t.tmExternalLeading,
                       t.tmAveCharWidth, t.tmMaxCharWidth, t.tmWeight, t.tmOverhang, t.tmDigitizedAspectX,
                       t.tmDigitizedAspectY}) {
            const int32_t value = static_cast<int32_t>(v);
            std::memcpy(at, &value, sizeof value);
            at += sizeof value;
        }
        for (BYTE b : {t.tmFirstChar, t.tmLastChar, t.tmDefaultChar, t.tmBreakChar, t.tmItalic, t.tmUnderlined,
                       t.tmStruckOut, t.tmPitchAndFamily, t.tmCharSet})
            *at++ = static_cast<char>(b);
        return key;
    }

    static void FromKey(const KEY& key, TEXTMETRICA* t)
    {
        const char* at = key.data();
        for (LONG* v : {&t->tmHeight, &t->tmAscent, &t->tmDescent, &t->tmInternalLeading, &t->tmExternalLeading,
                        &t->tmAveCharWidth, &t->tmMaxCharWidth, &t->tmWeight, &t->tmOverhang,
                        &t->tmDigitizedAspectX, &t->tmDigitizedAspectY}) {
            int32_t value = 0;
            std::memcpy(&value, at, sizeof value);
            *v = value;
            at += sizeof value;
        }
        for (BYTE* b : {&t->tmFirstChar, &t->tmLastChar, &t->tmDefaultChar, &t->tmBreakChar, &t->tmItalic,
                        &t->tmUnderlined, &t->tmStruckOut, &t->tmPitchAndFamily, &t->tmCharSet})
            *b = static_cast<BYTE>(*at++);
    }

    static constexpr uint32_t kBlockBits = 8;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;
    // Room for a million records, far more than any paper's fonts and sizes make.
    static constexpr uint32_t kBlockCount = 4096;
    static constexpr uint32_t kMostRecords = kBlockCount * kBlockSize;

    std::mutex m_lock;
    std::atomic<TEXTMETRICA*> m_blocks[kBlockCount] = {};
    uint32_t m_count = 0;
    uint32_t m_capacity = kMostRecords;
    std::unordered_map<KEY, uint32_t, KEY_HASH> m_numbers;
    std::map<LONG, uint32_t> m_byHeight;  // the first record of each height
    KEY m_lastKey{};
    uint32_t m_lastIndex = 0;
};

CMetricsTable& MetricsTable()
{
    static CMetricsTable table;
    return table;
}

}  // namespace

const TEXTMETRICA& CSharedMetrics::Get() const
{
    return MetricsTable().At(m_index);
}

CSharedMetrics& CSharedMetrics::operator=(const TEXTMETRICA& metrics)
{
    m_index = MetricsTable().Intern(metrics);
    return *this;
}

uint32_t CSharedMetrics::TableSize() { return MetricsTable().Size(); }

uint32_t CSharedMetrics::TableCapacity() { return MetricsTable().Capacity(); }

void CSharedMetrics::SetTableCapacity(uint32_t records) { MetricsTable().SetCapacity(records); }

// ---------------------------------------------------------------------------------------------
// CEditProperties

CEditProperties::CEditProperties()
{
    std::memset(static_cast<void*>(this), 0, sizeof(CEditProperties));
    Reset();
}

void CEditProperties::Reset()
{
    const POINT text = m_ptText;
    const RECT hit = m_rcHit;
    std::memset(static_cast<void*>(this), 0, sizeof(CEditProperties));
    m_ptText = text;
    m_rcHit = hit;
    m_dirty = 1;
    m_caretStop = 1;
    m_page = 1;
    LOGFONTA font;
    CDefaultFontTable::Instance().GetDefaultFont(&font, 0);
    // Nearly every node starts with the one default font: the number of its shared copy is looked
    // up when the font differs from the last one (shared copies are kept for the process's life).
    thread_local LOGFONTA t_lastFont{};
    thread_local CSharedRecord<LOGFONTA> t_lastRecord;
    if (std::memcmp(&font, &t_lastFont, sizeof font) != 0) {
        CSharedRecord<LOGFONTA> record;
        record = font;
        t_lastRecord = record;
        t_lastFont = font;
    }
    m_lf = t_lastRecord;
}

// ---------------------------------------------------------------------------------------------
// CEditNode

IMPLEMENT_SERIAL(CEditNode, CQNXMLNode, 1)

CEditNode::CEditNode() : CQNXMLNode(0)
{
    MarkEditNode();
}

CEditNode::CEditNode(EDIT_NODE_KIND kind) : CQNXMLNode(kind)
{
    MarkEditNode();
}

const LAYOUT_SPARE_FIELDS CEditNode::kNoSpare;

NODE_SIDE_FIELDS& CEditNode::Side()
{
    if (m_side == nullptr)
        m_side = std::make_unique<NODE_SIDE_FIELDS>();
    return *m_side;
}

bool CEditNode::TakesNumbering(const CKasenRenbanProperties& record) const
{
    // A node without a side record copying one without reads the defaults themselves.
    const CKasenRenbanProperties& defaults = CNodeNumbering::NumberingDefaults();
    return m_side != nullptr || (&record != &defaults && !record.SameAs(defaults));
}

void CEditNode::SetNumbering(const CKasenRenbanProperties& record)
{
    if (TakesNumbering(record))
        Side().numbering.SetNumbering(record);
}

void CEditNode::CopyNumbering(const CKasenRenbanProperties& record)
{
    if (TakesNumbering(record))
        Side().numbering.CopyNumbering(record);
}

// Each setter makes the side record only for a value other than the default.
void CEditNode::SetLayoutSpare(const LAYOUT_SPARE_FIELDS& spare)
{
    if (m_side != nullptr || !(spare == kNoSpare))
        Side().spare = spare;
}

void CEditNode::SetRunNumber(int32_t number)
{
    if (m_side != nullptr || number != 1)
        Side().runNumber = number;
}

void CEditNode::SetLeftOverhang(int32_t overhang)
{
    if (m_side != nullptr || overhang != 0)
        Side().leftOverhang = overhang;
}

void CEditNode::SetRightOverhang(int32_t overhang)
{
    if (m_side != nullptr || overhang != 0)
        Side().rightOverhang = overhang;
}

void CEditNode::ChildrenChanged()
{
    MarkDirty();
}

uint32_t LeafMeasureKey(const LAYOUT_CONTEXT* context, const CDisplayMap* map)
{
    // A spacing of 0 or less adds nothing. Bit 15 marks a key, so that no inputs give 0.
    constexpr int32_t kSpacingLimit = 1 << 13;
    const int32_t spacing = context != nullptr ? std::max<int32_t>(context->letterSpacing, 0) : 0;
    if (spacing >= kSpacingLimit)
        return 0;
    const uint32_t vertical = map != nullptr && map->IsVertical() ? 1 : 0;
    const uint32_t wideText = context == nullptr || context->options.wideTextOut ? 2 : 0;
    return 0x8000u | (static_cast<uint32_t>(spacing) << 2) | wideText | vertical;
}

void CEditNode::MarkDirty()
{
    m_dirty = 1;
    // Every ancestor up to the root hears of it, whatever it heard before: each one's hint then
    // answers for its whole subtree until that ancestor is measured again and clears it. The
    // topmost also hears which of its children it was.
    CEditNode* child = this;
    for (CEditNode* node = GetEditParent(); node != nullptr; node = node->GetEditParent()) {
        node->m_dirtyBelow = true;
        if (node->GetEditParent() == nullptr)
            node->NoteChangedChild(child);
        child = node;
    }
}

CEditNode::~CEditNode() = default;

#if defined(__SANITIZE_ADDRESS__)
#define QN_NODES_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_NODES_ON_HEAP 1
#endif
#endif

static_assert(alignof(CEditNode) <= NodePool::kSlotAlignment);

void* CEditNode::operator new(std::size_t size)
{
#ifdef QN_NODES_ON_HEAP
    return ::operator new(size);
#else
    return NodePool::Allocate(size);
#endif
}

void CEditNode::operator delete(void* node, std::size_t size) noexcept
{
#ifdef QN_NODES_ON_HEAP
    (void)size;  // the unsized form: clang declares the sized one only with -fsized-deallocation
    ::operator delete(node);
#else
    NodePool::Release(node, size);
#endif
}

static_assert(sizeof(CEditNode) >= NodePool::kMarkedSize);

bool CEditNode::IsFreed(const CEditNode* node) noexcept
{
    if (node == nullptr)
        return false;
#ifdef QN_NODES_ON_HEAP
    return SanitizerHoldsFreed(node);
#else
    return NodePool::IsReleased(node);
#endif
}


CEditNode* CEditNode::GetEditParent() const
{
    return FromNode(GetParent());
}

int PaperDirectionOf(const CEditNode* node)
{
    const CEditNode* top = node;
    for (const CEditNode* up = node; up != nullptr; up = up->GetEditParent())
        top = up;
    return top != nullptr && top->IsKind(EditKind::kPrint) ? top->m_vertical : 0;
}

CEditNode* CEditNode::HitTest(int x, int y, int* after)
{
    if (x < m_rcHit.left || x >= m_rcHit.right || y < m_rcHit.top || y >= m_rcHit.bottom)
        return nullptr;
    if (after != nullptr)
        *after = x > (m_rcHit.left + m_rcHit.right) / 2 ? 1 : 0;
    return this;
}

CEditNode* CEditNode::HitTestChildren(int x, int y, int* after)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr)
            continue;
        if (CEditNode* hit = child->HitTest(x, y, after))
            return hit;
    }
    return nullptr;
}

void CEditNode::Measure(CDC*, CDisplayMap*, LAYOUT_CONTEXT*) {}

void CEditNode::Layout(LAYOUT_CONTEXT*, int) {}

bool CEditNode::MoveBy(int, int)
{
    return false;
}

void CEditNode::Draw(CDC*, CDisplayMap*, LAYOUT_CONTEXT*) {}

int CEditNode::CountLineBreaks()
{
    int count = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditNode* child = GetEditChild(i);
        if (IsLineBreak(child))
            ++count;
    }
    return count;
}

CEditNode* CEditNode::PrevLineBreak()
{
    for (CQNXMLNode* node = GetPrevSibling(); node != nullptr; node = node->GetPrevSibling()) {
        CEditNode* sibling = FromNode(node);
        if (IsLineBreak(sibling))
            return sibling;
    }
    return nullptr;
}

CEditNode* CEditNode::NextLineBreak()
{
    for (CQNXMLNode* node = GetNextSibling(); node != nullptr; node = node->GetNextSibling()) {
        CEditNode* sibling = FromNode(node);
        if (IsLineBreak(sibling))
            return sibling;
    }
    return nullptr;
}

bool CEditNode::IsVisible() const
{
    for (const CQNXMLNode* node = this; node != nullptr; node = node->GetParent()) {
        const CEditNode* edit = FromNode(node);
        if (edit != nullptr && edit->m_hidden != 0)
            return false;
    }
    return true;
}

CEditNode* CEditNode::GetRoot()
{
    return FromNode(CQNXMLNode::GetRoot());
}

bool CEditNode::IsPlacedSinceChange() const
{
    for (const CEditNode* node = this; node->GetParent() != nullptr;) {
        // An integral sign standing alone keeps its mark on purpose, to be measured on every pass
        // at the size of what follows it: it counts as placed once its container is.
        if (node->m_dirty != 0 && !node->IsKind(EditKind::kIntegral))
            return false;
        node = FromNode(node->GetParent());
        if (node == nullptr)
            return true;
    }
    return true;
}

void CEditNode::MarkPartModified(int value)
{
    CEditNode* part = FromNode(FindAncestorOfType(EditKind::Code(EditKind::kSentence), 1));
    if (part != nullptr)
        part->m_modified = value;
}

void CEditNode::SetCaretStopRecursive(int value)
{
    m_caretStop = value;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i))
            child->SetCaretStopRecursive(value);
    }
}

bool CEditNode::HasDirtySubtree() const
{
    if (m_dirty != 0)
        return true;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditNode* child = FromNode(GetChildAt(i));
        if (child != nullptr && child->HasDirtySubtree())
            return true;
    }
    return false;
}

void CEditNode::SetDirtyRecursive(int value)
{
    if (value != 0)
        MarkDirty();
    m_dirty = value;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i))
            child->SetDirtyRecursive(value);
    }
}

int CEditNode::SetText(const CStringW& text)
{
    const int blank = CQNXMLNode::SetText(text);
    MarkDirty();
    return blank;
}

int CEditNode::SetText(const char16_t* text)
{
    return SetText(CStringW(text));
}

int CEditNode::SetText(char16_t unit)
{
    return SetText(CStringW(unit));
}

namespace {

bool SameFontAndDecorationRecords(const CEditNode& a, const CEditNode& b)
{
    return a.m_lf->lfHeight == b.m_lf->lfHeight && a.m_lf->lfWidth == b.m_lf->lfWidth &&
           a.m_lf->lfWeight == b.m_lf->lfWeight && a.m_lf->lfItalic == b.m_lf->lfItalic &&
           FaceNameView(a.m_lf->lfFaceName) == FaceNameView(b.m_lf->lfFaceName) &&
           a.CharacterRecord().m_underlineWidth == b.CharacterRecord().m_underlineWidth && a.CharacterRecord().m_lineThroughWidth == b.CharacterRecord().m_lineThroughWidth &&
           a.CharacterRecord().m_underlineStyle == b.CharacterRecord().m_underlineStyle && a.CharacterRecord().m_lineThroughStyle == b.CharacterRecord().m_lineThroughStyle &&
           a.FontRecord().m_fontWidth == b.FontRecord().m_fontWidth;
}

// Nodes holding the same shared records need no look at them: only the fields held in the node
// itself are compared.
bool SameFontAndDecoration(const CEditNode& a, const CEditNode& b)
{
    return a.m_scriptPosition == b.m_scriptPosition && a.m_color == b.m_color &&
           (a.SharesFormatRecordsWith(b) || SameFontAndDecorationRecords(a, b));
}

bool SameBorderAndNumbering(const CEditNode& a, const CEditNode& b)
{
    return (a.SharesFormatRecordsWith(b) ||
            (a.BorderRecord().m_backgroundColor == b.BorderRecord().m_backgroundColor &&
             a.BorderRecord().m_backgroundPattern == b.BorderRecord().m_backgroundPattern && a.BorderRecord().m_borderStyle == b.BorderRecord().m_borderStyle &&
             a.BorderRecord().m_borderWidth == b.BorderRecord().m_borderWidth)) &&
           a.Numbering().m_renbanType == b.Numbering().m_renbanType;
}

}  // namespace

bool CEditNode::SameFormat(const CEditNode* other) const
{
    return other != nullptr && SameFontAndDecoration(*this, *other) && SameBorderAndNumbering(*this, *other);
}

bool CEditNode::SameRunStyle(const CEditNode* other) const
{
    return other != nullptr && SameFontAndDecoration(*this, *other);
}

void CEditNode::FontPropertiesToLogFont()
{
    // The face array may come from a stream without its terminator.
    const std::string face(FaceNameView(FontRecord().m_fontFace));
    SetFaceName(face.c_str(), nullptr);
    m_lf.Edit()->lfHeight = -FontRecord().m_fontSize;
    m_lf.Edit()->lfWeight = FontRecord().m_fontWeight;
    m_lf.Edit()->lfItalic = FontRecord().m_fontItalic == 1 ? 1 : 0;
}

void CEditNode::CopyFontRecord(const CFontProperties& record)
{
    CFontProperties copy;
    copy.Copy(record);
    SetFontRecord(copy);
}

void CEditNode::LogFontToFontProperties()
{
    CopyFaceName(EditFontRecord()->m_fontFace, FaceNameView(m_lf->lfFaceName));
    EditFontRecord()->m_fontSize = -m_lf->lfHeight;
    EditFontRecord()->m_fontItalic = m_lf->lfItalic != 0 ? 1 : 0;
    EditFontRecord()->m_fontWeight = m_lf->lfWeight;
    if (m_lf->lfUnderline != 0) {
        EditCharacterRecord()->m_underlineStyle = LineStyle::kSolid;
        EditCharacterRecord()->m_underlineWidth = 1;
    }
    if (m_lf->lfStrikeOut != 0) {
        EditCharacterRecord()->m_lineThroughStyle = LineStyle::kSolid;
        EditCharacterRecord()->m_lineThroughWidth = 1;
    }
}

namespace {

// A record of an element object, when its class carries it.
template <typename Record>
Record* RecordOf(CQNXMLNode* element)
{
    return dynamic_cast<Record*>(element);
}

}  // namespace

std::vector<CEditNode*> CEditNode::GetEditChildren(int first, int last) const
{
    std::vector<CEditNode*> children;
    for (int i = first; i <= last; ++i)
        if (CEditNode* child = GetEditChild(i))
            children.push_back(child);
    return children;
}

void CEditNode::CopyCarriedRecords(CQNXMLNode* element)
{
    if (const auto* font = RecordOf<CFontProperties>(element))
        CopyFontRecord(*font);
    if (const auto* color = RecordOf<CColorRelatedProperties>(element))
        CColorRelatedProperties::Copy(*color);
    if (const auto* border = RecordOf<CBorderPaddingBackgroundProperties>(element))
        SetBorderRecord(*border);
    if (const auto* character = RecordOf<CCharacterProperties>(element))
        SetCharacterRecord(*character);
}

void CEditNode::CopyStyleFromElement(CQNXMLNode* element)
{
    if (element != nullptr && (element->m_typeCode == XEC_FO_BLOCK || element->m_typeCode == XEC_FO_INLINE)) {
        // The reader makes these elements as CFoBlock and CFoInline: their records are reached
        // without a run-time type search. Any other class is asked for the records it carries.
        if (typeid(*element) == typeid(CFoBlock)) {
            CopyCommonRecords(static_cast<const CFoBlock&>(*element));
        } else if (typeid(*element) == typeid(CFoInline)) {
            const auto& run = static_cast<const CFoInline&>(*element);
            CopyCommonRecords(run);
            CAreaAlignmentProperties::Copy(run);
            CopyNumbering(run);
        } else {
            CopyCarriedRecords(element);
            if (element->m_typeCode == XEC_FO_INLINE) {
                if (const auto* alignment = RecordOf<CAreaAlignmentProperties>(element))
                    CAreaAlignmentProperties::Copy(*alignment);
                if (const auto* numbering = RecordOf<CKasenRenbanProperties>(element))
                    CopyNumbering(*numbering);
            }
        }
        FontPropertiesToLogFont();
    }
    MarkDirty();
}

void CEditNode::CopyStyleToElement(CQNXMLNode* element)
{
    LogFontToFontProperties();
    if (element == nullptr)
        return;
    if (auto* font = RecordOf<CFontProperties>(element))
        font->Copy(FontRecord());
    if (auto* color = RecordOf<CColorRelatedProperties>(element))
        color->Copy(*this);
    if (auto* border = RecordOf<CBorderPaddingBackgroundProperties>(element))
        border->Copy(BorderRecord());
    if (auto* alignment = RecordOf<CAreaAlignmentProperties>(element))
        alignment->Copy(*this);
    if (auto* character = RecordOf<CCharacterProperties>(element))
        character->Copy(CharacterRecord());
    if (auto* numbering = RecordOf<CKasenRenbanProperties>(element))
        numbering->Copy(Numbering());
}
