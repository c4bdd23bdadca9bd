// CEditNode: the base of every node of an editable paper. It adds to the element node a kind code,
// the layout record, the formatting records and the numbering of labelled underlines, and declares
// the operations through which the editor measures, lays out, draws, hit-tests and edits any node
// without knowing its class. Also the layout record itself and the context that every measuring,
// layout and drawing call hands down the tree.
#pragma once

#include "base/property_records.h"
#include "base/xml_node.h"
#include "nodes/edit_kind.h"
#include "nodes/render_options.h"
#include "platform/gdi.h"
#include "platform/win_types.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

class CCaret;
class CDefaultFontTable;
class CDisplayMap;
class CEditNode;
class CRunFont;
class CUndoGroup;

// Text metrics as nodes hold them: nodes measured with one font share one record. A node holds
// the number of its record in the process's table of the metrics met so far; number 0 is the
// record of zeros, so a zero-filled holder holds that record. Only measuring fills the table
// (never a stream's bytes), and its end throws nothing: a full table stands the record of the
// nearest height in for a record met anew.
class CSharedMetrics {
public:
    const TEXTMETRICA& Get() const;
    const TEXTMETRICA* operator->() const { return &Get(); }
    CSharedMetrics& operator=(const TEXTMETRICA& metrics);
    bool operator==(const CSharedMetrics& other) const = default;

    // The records the table holds, and the most it may hold: a million, which tests lower.
    static uint32_t TableSize();
    static uint32_t TableCapacity();
    static void SetTableCapacity(uint32_t records);

private:
    uint32_t m_index = 0;
};

// The layout record at the head of every node, layout box and line record. Its byte image is a
// stored format (written field by field by the node archive, 272 bytes); in memory the LOGFONT
// and the text metrics are held shared, as nearly every node of a paper has one of a few fonts,
// the five flags take a byte each (the archive refuses a stream whose flags do not fit one), and
// the image's two spare ints and second metrics, zero on nearly every node, stand apart
// (LAYOUT_SPARE_FIELDS). Lengths are in 1/100 mm, rectangles in document coordinates (y down).
struct CEditProperties {
    CEditProperties();
    // Every field 0 except dirty, caret stop and page (1) and the font (the horizontal "Default"
    // text font); the text origin and the hit rectangle are left as they are.
    void Reset();

    int32_t m_width;
    int32_t m_height;
    int32_t m_ascent;       // top to baseline
    int32_t m_axis;         // top to the centre line
    RECT m_rcLayout;
    POINT m_ptText;         // text origin: x and baseline
    RECT m_rcHit;
    CSharedRecord<LOGFONTA> m_lf;  // read through ->, changed through Edit() or a whole record
    CSharedMetrics m_tm;    // metrics of m_lf at the last measuring
    int32_t m_lineIndex;    // line within its box
    int32_t m_indexInLine;
    int32_t m_boxIndex;     // box within the parent
    int32_t m_page;
    int32_t m_vertical : 8;   // writing direction, meaningful on the root only
    int32_t m_hidden : 8;     // 0 shown, 2 hidden by the system, other values hidden by the user
    int32_t m_dirty : 8;      // 1: must be measured again
    int32_t m_caretStop : 8;  // 1: the caret may stand at this node
    int32_t m_modified : 8;   // modified flag of a question part
    // The inputs a leaf was last measured with (LeafMeasureKey), 0 for none: its measure holds
    // for a call with the same inputs only. In memory alone; a stream never carries it.
    uint32_t m_measuredUnder : 16;
};

// Zero-filled by Reset, the LOGFONT then set.
static_assert(std::is_trivially_copyable_v<CEditProperties>);
static_assert(std::is_standard_layout_v<CEditProperties>);
static_assert(sizeof(CEditProperties) == 88);

// The fields of the stored layout record that no node uses but table cells and kunten boxes (the
// two spare ints) and none at all (the second metrics, always zero): a line record holds them
// beside its head, a node in its side record, only when they are not zero.
struct LAYOUT_SPARE_FIELDS {
    int32_t extra[2] = {};
    CSharedMetrics tm2;
    bool operator==(const LAYOUT_SPARE_FIELDS& other) const = default;
};

// The box to draw when a page is drawn box by box, and how far along the line its children may
// reach: a child whose hit rectangle ends past inkRight is left out.
struct DRAW_FILTER {
    int32_t reserved;
    int32_t boxIndex;
    int32_t inkRight = INT32_MAX;
};

// The room of the columns a block's lines run on into, past the one it starts in: a page's name
// field takes the top of each of the page's columns.
class IFurtherRoom {
public:
    // The height lines have in the column `ahead` columns after the block's first (from 1).
    virtual int32_t RoomAhead(int ahead) const = 0;

protected:
    ~IFurtherRoom() = default;
};

// What the paginator hands a block it measures, so that the paragraph need not read it back from
// the root: the walk hands the question texts' hanging indents on itself, and another part of a
// question hangs under the indent its question text took in this walk, when it took one; and the
// room the columns after the block's first have (null: a page height each).
struct PAGINATION_INPUTS {
    bool hasSharedIndent = false;
    int32_t sharedIndent = 0;
    const IFurtherRoom* furtherRoom = nullptr;
};

// What a parent hands each child for one measuring, layout or drawing call. A parent builds a
// fresh, zeroed one per child (ChildContextOf, which keeps the drawing options) and fills only
// what the child needs. The members stand in the order of the numbered ints that the layout code
// refers to (int 0 to int 21), the drawing options after them.
struct LAYOUT_CONTEXT {
    int32_t reserved0 = 0;
    int32_t availableWidth = 0;   // 1: column width, or a paragraph's fixed width
    int32_t fullWidth = 0;        // 2: the available width again (page or column width)
    int32_t remainingHeight = 0;  // 3: height left on the page
    int32_t page = 0;             // 4: page number, 1-based
    int32_t columnWidth = 0;      // 5
    int32_t pageHeight = 0;       // 6
    int32_t column = 0;           // 7: column number, 1-based
    int32_t originX = 0;          // 8
    int32_t originY = 0;          // 9: top of the row; while measuring, height already used on the page
    int32_t rowAscent = 0;        // 10
    int32_t rowAxis = 0;          // 11
    int32_t reserved12 = 0;
    int32_t reserved13 = 0;
    int32_t lineSpacing = 0;      // 14
    int32_t letterSpacing = 0;    // 15: added to the width of each text run
    HFONT font;                   // 16: a font the child uses instead of its own (not owned)
    int32_t boxIndex = 0;         // 17: the box being laid out
    const DRAW_FILTER* drawFilter = nullptr;  // 18: draw only the children of this box
    int32_t centreOnAxis = 0;     // 19: formula rows put each character's axis on the row's
    CEditNode* lastDrawn = nullptr;  // 20: in: last node drawn on earlier pages; out: in this box
    int32_t reserved21 = 0;
    const PAGINATION_INPUTS* pagination = nullptr;  // set while the paginator measures the block
    CRunFont* runFont = nullptr;  // while measuring: the maker of `font`, keeping what its characters measured
    RENDER_OPTIONS options;       // how to draw, the same for the whole tree of one call
};

// What measuring a leaf reads besides the leaf itself: the letter spacing added to its text, the
// writing direction (in vertical writing a labelled run's label adds to its ascent) and how its
// text goes out (UTF-16 or code page 932, whose extents differ). A leaf keeps the key of its
// last measuring, which holds for a call of the same key alone, wherever the leaf was meanwhile;
// inputs the key cannot hold give 0, which holds for no call.
uint32_t LeafMeasureKey(const LAYOUT_CONTEXT* context, const CDisplayMap* map);

// The drawing options a call was given. Every measuring, layout and drawing call that reads them
// is given a context: one without is its caller's fault, which a debug build stops at; a release
// build draws with the defaults rather than lose the user's paper.
inline const RENDER_OPTIONS& OptionsOf(const LAYOUT_CONTEXT* context)
{
    assert(context != nullptr && "a call without a layout context has no drawing options");
    static constexpr RENDER_OPTIONS kDefaults;
    return context != nullptr ? context->options : kDefaults;
}

// A zeroed context for a child of the call given `parent`, with the call's drawing options.
inline LAYOUT_CONTEXT ChildContextOf(const LAYOUT_CONTEXT* parent)
{
    LAYOUT_CONTEXT child;
    child.options = OptionsOf(parent);
    return child;
}

// What a node seldom holds other than the defaults, kept in a record of its own that the node
// makes on the first change: its labelled-underline numbering, the layout record's spare fields,
// the italic overhangs of formula characters and the run number of a labelled run.
struct NODE_SIDE_FIELDS {
    CNodeNumbering numbering;
    LAYOUT_SPARE_FIELDS spare;
    int32_t leftOverhang = 0;
    int32_t rightOverhang = 0;
    int32_t runNumber = 1;
};

// A change of one of a node's three format records, as CSharedRecord's editor makes it: a copy of
// the value to change, given to the node as a new set of numbers when the editor ends (at the end
// of the statement that made it); a value met for the first time may throw bad_alloc there, and
// the node then keeps its former records.
template <class Record, CSharedRecord<Record> NODE_FORMAT_RECORDS::*Member>
class FormatRecordEditor {
public:
    explicit FormatRecordEditor(CSharedRecord<NODE_FORMAT_RECORDS>& holder)
        : m_holder(holder), m_value((holder.Get().*Member).Get())
    {
    }
    ~FormatRecordEditor() noexcept(false)
    {
        if (std::memcmp(&(m_holder.Get().*Member).Get(), &m_value, sizeof(Record)) == 0)
            return;
        NODE_FORMAT_RECORDS format = m_holder.Get();
        (format.*Member).Set(m_value);
        m_holder.Set(format);
    }
    FormatRecordEditor(const FormatRecordEditor&) = delete;
    FormatRecordEditor& operator=(const FormatRecordEditor&) = delete;
    Record* operator->() { return &m_value; }
    Record& operator*() { return m_value; }
    Record* get() { return &m_value; }

private:
    CSharedRecord<NODE_FORMAT_RECORDS>& m_holder;
    Record m_value;
};

class CEditNode : public CQNXMLNode,
                  public CEditProperties,
                  public CColorRelatedProperties,
                  public CInlineMarginProperties,
                  public CAreaAlignmentProperties,
                  public CAreaDimensionProperties {
    DECLARE_SERIAL(CEditNode)
public:
    // Run-boundary bits.
    static constexpr int kRunStart = 1;
    static constexpr int kRunEnd = 2;

    // Kind 0 until the kind is read from a stream.
    CEditNode();
    explicit CEditNode(EDIT_NODE_KIND kind);
    ~CEditNode() override;

    // Nodes live in the node pool; in sanitizer builds each is a heap block of its own, so that the
    // checks see every node.
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size) noexcept;
    // Whether a pointer kept to a node names one deleted since, whose memory was not handed out
    // again: by the pool's mark of a slot taken back, or in sanitizer builds by the sanitizer's
    // record of freed memory. What the pointer names is never read as a node.
    static bool IsFreed(const CEditNode* node) noexcept;

    EDIT_NODE_KIND GetKind() const { return m_typeCode; }
    bool HasKindFlags(uint32_t flags) const { return EditKind::Has(m_typeCode, flags); }
    bool IsKind(uint32_t code) const { return EditKind::Is(m_typeCode, code); }

    // --- the operations every node answers
    // The node under the point (document units), or null; *after = 1 when the point lies after
    // the node's middle.
    virtual CEditNode* HitTest(int x, int y, int* after);
    // The first hit of the children, each asked in order; null when none answers.
    CEditNode* HitTestChildren(int x, int y, int* after);
    virtual void Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context);
    virtual void Layout(LAYOUT_CONTEXT* context, int vertical);
    // Moves what the last layout placed by (dx, dy), as laying out again at an origin moved so
    // would; false when the node cannot, and its layout must run again.
    virtual bool MoveBy(int dx, int dy);
    virtual void Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context);
    virtual void DrawSelection(CDC* dc, CDisplayMap* map, CCaret* caret);
    // What DrawSelection inverts, in document coordinates: the hit rectangles of the selected
    // children together; empty without a selection.
    static RECT SelectionExtent(CCaret* caret);
    virtual void SetFontOfSelection(CCaret* caret, LOGFONTA* font);
    virtual BOOL InsertAnsiText(CCaret* caret, const char* text, CUndoGroup* group);
    virtual BOOL InsertString(CCaret* caret, CStringW* text, CUndoGroup* group);
    virtual BOOL InsertChars(CCaret* caret, CStringW* text, CUndoGroup* group);
    virtual BOOL DeleteBackward(CCaret* caret, CUndoGroup* group);
    virtual BOOL DeleteForward(CCaret* caret, CUndoGroup* group);
    virtual BOOL InsertLineBreak(CCaret* caret, CUndoGroup* group);
    virtual CEditNode* MovePrev(CCaret* caret, int extend);
    virtual CEditNode* MoveNext(CCaret* caret, int extend);
    virtual CEditNode* MoveUp(CCaret* caret, int extend);
    virtual CEditNode* MoveDown(CCaret* caret, int extend);
    virtual CEditNode* MoveEnd(CCaret* caret, int extend);
    virtual CEditNode* MoveHome(CCaret* caret, int extend);
    virtual CEditNode* GetFirstInner();
    virtual CEditNode* GetLastInner();
    // Children with the line-break bit.
    virtual int CountLineBreaks();
    // The nearest sibling before (after) this node with the line-break bit, or null.
    virtual CEditNode* PrevLineBreak();
    virtual CEditNode* NextLineBreak();
    virtual CEditNode* PrevPosition(int* after);
    virtual CEditNode* NextPosition(int* after);
    virtual CEditNode* LineStart();
    virtual CEditNode* LineEnd();
    virtual CEditNode* NodeAbove(CCaret* caret);
    virtual CEditNode* NodeBelow(CCaret* caret);
    virtual CEditNode* FirstCaretStop();
    virtual CEditNode* LastCaretStop();
    // The caret stop a caret put at this node stands on: the node itself when it is one; else
    // its first inner stop (last, going backward), else the nearest stop after it (before it) in
    // the order the caret keys walk among its siblings and theirs, and the nearest enclosing stop
    // before the siblings of that stop. Hidden parts are passed over; null when the paper has no
    // stop that way.
    CEditNode* LandingStop(bool forward);
    virtual void SetFontSizeRecursive(const SIZE* size, int setSelf, CUndoGroup* group);
    virtual void SetFaceNameRecursive(const char* face, int setSelf, int keepGaiji, CUndoGroup* group);
    virtual void SetSizeRecursive(const SIZE* size, int setSelf, CUndoGroup* group);
    virtual void ApplyDefaultFonts(CDefaultFontTable* table, CUndoGroup* group);
    virtual void ApplyDefaultSizes(CDefaultFontTable* table, CUndoGroup* group);
    // Stream form (node archive): the layout, font, colour, border, alignment, dimension and
    // character records, the numbering fields and the overhangs, then the element-node part.
    void Serialize(CArchive& ar) override;

    // --- tree and state queries
    // False when this node or any ancestor is hidden.
    bool IsVisible() const;
    bool IsCaretStop() const { return m_caretStop != 0 && IsVisible(); }
    CEditNode* GetRoot();
    // Where the last layout placed the node, for code outside the node classes, which reads it once
    // the tree is laid out again after a change. A debug or sanitizer build stops at a read of a node
    // that is not placed since it changed (IsPlacedSinceChange).
    const RECT& LayoutRect() const
    {
        assert(IsPlacedSinceChange() && "a node's position is read before it is laid out again after a change");
        return m_rcLayout;
    }
    // False when this node, or a container above it under the topmost node, is marked for
    // measuring: a change since then may move it. What the lazy pagination leaves where it stood
    // (the children of a question part that only moved) did not change, and stands where it was
    // last placed until the walk reaches it. The topmost node is placed by whoever holds the tree.
    bool IsPlacedSinceChange() const;
    // Question number, sub number and part kind of the enclosing question part (the nearest
    // plain paragraph, this node included); -1 outside one. Their bodies stand with the paragraph.
    int GetQuestionNumber();
    int GetSubQuestionNumber();
    int GetPartKind();
    // Sets the modified flag of the enclosing question part; nothing outside one.
    void MarkPartModified(int value);
    void SetCaretStopRecursive(int value);
    void SetDirtyRecursive(int value);
    // True when this node or a node below it must be measured again.
    bool HasDirtySubtree() const;
    // Whether a leaf's last measuring holds for a call with the context and map: nothing marked
    // it since, and it was taken with the same inputs. Its measuring notes the inputs it took.
    bool LeafMeasureHolds(const LAYOUT_CONTEXT* context, const CDisplayMap* map) const
    {
        const uint32_t key = LeafMeasureKey(context, map);
        return m_dirty == 0 && key != 0 && m_measuredUnder == key;
    }
    void NoteLeafMeasured(const LAYOUT_CONTEXT* context, const CDisplayMap* map)
    {
        m_measuredUnder = LeafMeasureKey(context, map);
    }
    // Marks the node for measuring and tells its ancestors that a node below them is dirty; the
    // topmost hears which of its children holds the node through NoteChangedChild.
    void MarkDirty();
    // A node at or below the child was marked for measuring; called on the topmost node. Nothing
    // by default: the paper's root follows the blocks an edit changed.
    virtual void NoteChangedChild(const CEditNode* /*child*/) {}
    // Whether a node below was marked by MarkDirty (or its children changed) since the hint was
    // last cleared; a node whose flag was set directly does not raise it.
    bool MayHaveDirtyBelow() const { return m_dirtyBelow; }
    void ClearDirtyBelow() { m_dirtyBelow = false; }

    // The text, marking the node for measuring again.
    int SetText(const CStringW& text);
    int SetText(const char16_t* text);
    int SetText(char16_t unit);

    // Equal font, decoration, colours, frame, script position and numbering type: what the
    // print-file writer merges into one run.
    bool SameFormat(const CEditNode* other) const;
    // Equal font, decoration, script position and text colour: characters for which it holds share
    // one created font while a row is measured or drawn.
    bool SameRunStyle(const CEditNode* other) const;
    // Whether the node's face is the gaiji face.
    bool HasGaijiFace() const;
    // The font record into the LOGFONT and back.
    void FontPropertiesToLogFont();
    void LogFontToFontProperties();
    // Formatting from an fo:block or fo:inline element object, and into an fo:inline one.
    void CopyStyleFromElement(CQNXMLNode* element);
    void CopyStyleToElement(CQNXMLNode* element);

    // --- formatting setters. Each records the old and the new value in the group (when one is
    // given) before it changes the node; those that change what measuring depends on mark the
    // node dirty, the others (colours, hatch, decoration styles and widths) change only drawing.
    // Width and height; a positive height is stored negative.
    void SetFontSize(const SIZE* size, CUndoGroup* group);
    void SetBold(int bold, CUndoGroup* group);
    void SetItalic(int italic, CUndoGroup* group);
    // The face from the installed-font list (character set, precisions, quality, pitch and face
    // name); height, width, weight and italic stay. False, and nothing changed or recorded, for a
    // face that is not installed.
    BOOL SetFaceName(const char* face, CUndoGroup* group);
    void SetTextColor(COLORREF color, CUndoGroup* group);
    // 0xFFFFFF: no background.
    void SetBackColor(COLORREF color, CUndoGroup* group);
    void SetHatch(int hatch, CUndoGroup* group);
    void SetFlatBody(int flat, CUndoGroup* group);
    void SetLongBody(int narrow, CUndoGroup* group);
    void SetSubscript(int subscript, CUndoGroup* group);
    void SetSuperscript(int superscript, CUndoGroup* group);
    void SetLogFont(const LOGFONTA* font, CUndoGroup* group);
    void SetUnderlineStyle(int style, CUndoGroup* group);
    void SetUnderlineWidth(int width, CUndoGroup* group);
    void SetLineThroughStyle(int style, CUndoGroup* group);
    void SetLineThroughWidth(int width, CUndoGroup* group);
    void SetBorderStyle(int style, CUndoGroup* group);
    void SetBorderWidth(int width, CUndoGroup* group);
    // The before side: a kanbun cell's underline.
    void SetKanUnderlineStyle(int style, CUndoGroup* group);
    void SetKanUnderlineWidth(int width, CUndoGroup* group);
    // The after side: a container's or a formula's underline.
    void SetBoxUnderlineStyle(int style, CUndoGroup* group);
    void SetBoxUnderlineWidth(int width, CUndoGroup* group);
    // Numbering of labelled underlines: the label form, its size and face, a forced number
    // (0 or -1: automatic) and the label text of form 6.
    void SetBangoType(int type, CUndoGroup* group);
    void SetBangoFontSize(int size, CUndoGroup* group);
    void SetBangoFontFamily(const char* face, CUndoGroup* group);
    void SetBangoForce(int number, CUndoGroup* group);
    void SetBangoString(const CStringW& text, CUndoGroup* group);

    // --- the selection at a caret: the range of the caret node's siblings from the anchor to the
    // node before the caret (the anchor alone when both are one node), and its removal.
    static BOOL GetSelectionRange(const CCaret* caret, int* first, int* last);
    static BOOL DeleteSelection(CCaret* caret, CUndoGroup* group);

    // The child at index as an editing node, or null.
    CEditNode* GetEditChild(int index) const { return FromNode(GetChildAt(index)); }
    // The editing children first to last, in order.
    std::vector<CEditNode*> GetEditChildren(int first, int last) const;
    CEditNode* GetEditParent() const;
    // The node as an editing node, or null. Every editing node marks itself in its base, which it
    // derives from first, so the cast needs no run-time type look-up.
    static CEditNode* FromNode(CQNXMLNode* node)
    {
        return node != nullptr && node->IsEditNode() ? static_cast<CEditNode*>(node) : nullptr;
    }
    static const CEditNode* FromNode(const CQNXMLNode* node)
    {
        return node != nullptr && node->IsEditNode() ? static_cast<const CEditNode*>(node) : nullptr;
    }

    // The font, border and character records, each shared among the nodes of equal value. The
    // Copy forms take the value as the record's Copy does (the face up to its terminator).
    const CFontProperties& FontRecord() const { return m_format->font; }
    FormatRecordEditor<CFontProperties, &NODE_FORMAT_RECORDS::font> EditFontRecord()
    {
        return FormatRecordEditor<CFontProperties, &NODE_FORMAT_RECORDS::font>(m_format);
    }
    void SetFontRecord(const CFontProperties& record) { SetFormatRecord<&NODE_FORMAT_RECORDS::font>(record); }
    void CopyFontRecord(const CFontProperties& record);
    const CBorderPaddingBackgroundProperties& BorderRecord() const { return m_format->border; }
    FormatRecordEditor<CBorderPaddingBackgroundProperties, &NODE_FORMAT_RECORDS::border> EditBorderRecord()
    {
        return FormatRecordEditor<CBorderPaddingBackgroundProperties, &NODE_FORMAT_RECORDS::border>(m_format);
    }
    void SetBorderRecord(const CBorderPaddingBackgroundProperties& record)
    {
        SetFormatRecord<&NODE_FORMAT_RECORDS::border>(record);
    }
    const CCharacterProperties& CharacterRecord() const { return m_format->character; }
    FormatRecordEditor<CCharacterProperties, &NODE_FORMAT_RECORDS::character> EditCharacterRecord()
    {
        return FormatRecordEditor<CCharacterProperties, &NODE_FORMAT_RECORDS::character>(m_format);
    }
    void SetCharacterRecord(const CCharacterProperties& record)
    {
        SetFormatRecord<&NODE_FORMAT_RECORDS::character>(record);
    }
    // The font, colour, border and character records of an element whose class carries all four.
    template <typename Element>
    void CopyCommonRecords(const Element& element)
    {
        CopyFontRecord(element);
        CColorRelatedProperties::Copy(element);
        SetBorderRecord(element);
        SetCharacterRecord(element);
    }
    // The other node's font, border and character records and its LOGFONT, sharing their
    // numbers: no table is searched, as the values are known to be in it.
    void ShareFormatRecordsOf(const CEditNode& other)
    {
        m_format = other.m_format;
        m_lf = other.m_lf;
    }
    // Whether the other node holds the very same font, border and character records and LOGFONT:
    // a comparison of their numbers, as neighbouring characters nearly always share them.
    bool SharesFormatRecordsWith(const CEditNode& other) const
    {
        return m_format.SharesValueWith(other.m_format) && m_lf.SharesValueWith(other.m_lf);
    }
    // Those of the four records that the element's class carries, whatever the class.
    void CopyCarriedRecords(CQNXMLNode* element);

    // Numbering of labelled underlines: the shared defaults until the node is given its own.
    const CKasenRenbanProperties& Numbering() const
    {
        return m_side != nullptr ? m_side->numbering.Numbering() : CNodeNumbering::NumberingDefaults();
    }
    // The node's own record for a change, made from the shared one when the node has none.
    CKasenRenbanProperties& EditNumbering() { return Side().numbering.EditNumbering(); }
    // Takes a copy of record, or shares the defaults when it equals them.
    void SetNumbering(const CKasenRenbanProperties& record);
    // The same through the record's Copy, which takes the face up to its terminator.
    void CopyNumbering(const CKasenRenbanProperties& record);
    void ResetNumbering()
    {
        if (m_side != nullptr)
            m_side->numbering.ResetNumbering();
    }

    // The layout record's spare fields as the stored image carries them.
    const LAYOUT_SPARE_FIELDS& LayoutSpare() const { return m_side != nullptr ? m_side->spare : kNoSpare; }
    LAYOUT_SPARE_FIELDS& EditLayoutSpare() { return Side().spare; }
    void SetLayoutSpare(const LAYOUT_SPARE_FIELDS& spare);

    // Run number of a labelled run, set by the underline-run numbering.
    int32_t RunNumber() const { return m_side != nullptr ? m_side->runNumber : 1; }
    void SetRunNumber(int32_t number);
    // Italic overhang of formula characters, in 1/100 mm.
    int32_t LeftOverhang() const { return m_side != nullptr ? m_side->leftOverhang : 0; }
    int32_t RightOverhang() const { return m_side != nullptr ? m_side->rightOverhang : 0; }
    void SetLeftOverhang(int32_t overhang);
    void SetRightOverhang(int32_t overhang);

protected:
    // A node whose children changed must be measured again.
    void ChildrenChanged() override;

private:
    std::unique_ptr<NODE_SIDE_FIELDS> m_side;
    CSharedRecord<NODE_FORMAT_RECORDS> m_format;

public:
    // kRunStart / kRunEnd, recomputed when the paragraph is measured. A byte, beside the flag
    // below, so that they and a character's state share the node's last word.
    int32_t m_runBits : 8 = 0;

private:
    bool m_dirtyBelow = false;

    template <auto Member, class Record>
    void SetFormatRecord(const Record& record)
    {
        if (std::memcmp(&(m_format.Get().*Member).Get(), &record, sizeof(Record)) == 0)
            return;
        NODE_FORMAT_RECORDS format = m_format.Get();
        (format.*Member).Set(record);
        m_format.Set(format);
    }

    static const LAYOUT_SPARE_FIELDS kNoSpare;
    // The side record, made with the defaults when the node has none.
    NODE_SIDE_FIELDS& Side();
    // Whether setting record needs the node's own copy: it has a side record, or record is not the
    // defaults.
    bool TakesNumbering(const CKasenRenbanProperties& record) const;
};

// Kind tests shared by every node source; each is false for null.
// The rectangle moved by (dx, dy).
inline void MoveRect(RECT* rect, int dx, int dy)
{
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

inline bool IsLineBreak(const CEditNode* node)
{
    return node != nullptr && node->HasKindFlags(EditKind::kLineBreak);
}

inline bool IsCharacter(const CEditNode* node)
{
    return node != nullptr && node->HasKindFlags(EditKind::kCharacter);
}

inline bool IsFormulaNode(const CEditNode* node)
{
    return node != nullptr && node->HasKindFlags(EditKind::kFormula);
}

inline bool IsFormulaContainer(const CEditNode* node)
{
    return IsFormulaNode(node) && node->HasKindFlags(EditKind::kContainer);
}

inline bool IsQuestionNumberLabel(const CEditNode* node)
{
    return node != nullptr && node->HasKindFlags(EditKind::kQuestionNumber);
}

// The writing direction of the paper a node stands in: its root's (1 vertical); 0 outside a paper.
int PaperDirectionOf(const CEditNode* node);

inline bool IsFloatingFrame(const CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kFloat);
}
