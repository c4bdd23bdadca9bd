// Characters and line breaks: the leaves that carry text. A character holds one character as a
// rule, or a run of them; a line break ends every paragraph line and carries the paragraph's
// alignment and spacing.
#pragma once

#include "nodes/edit_node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CEditChar : public CEditNode {
    DECLARE_SERIAL(CEditChar)
public:
    // Content state.
    static constexpr int kEmpty = 0;
    static constexpr int kText = 2;

    // A character in the "Default" text font of the writing direction (1 vertical) of the paper
    // it is made for.
    CEditChar();
    explicit CEditChar(char16_t character, int vertical = 0);
    explicit CEditChar(const CStringW& text, int vertical = 0);

    // A character of the given text formatted as model, for a run of characters that one
    // element formats alike: the same node as made for model's direction and given that
    // element's style, without looking each record up again.
    static std::unique_ptr<CEditChar> FormattedAs(const CEditChar& model, CStringW text);

    // Empty text, default formatting (the area-dimension and character records keep their
    // values), the "Default" text font of the writing direction, dirty.
    void Reset(int vertical);
    // An empty text resets the character in the direction of its paper; any other sets it.
    // Always marks the node dirty.
    int SetText(const CStringW& text);
    int SetText(const char16_t* text) { return SetText(CStringW(text)); }
    int SetText(char16_t unit) { return SetText(CStringW(unit)); }

    // The other node's font and formatting records, not its area dimension.
    void CopyFormat(const CEditNode* other);
    // Text, state and format.
    void CopyFrom(const CEditChar* other);

    // The measuring font: the node's LOGFONT upright, with the width mode and the script size.
    void BuildLogFont(LOGFONTA* font) const;
    // The same, keeping the node's turn and turning it by 2700 for vertical writing.
    void BuildDeviceLogFont(int vertical, LOGFONTA* font) const;
    // Fonts made from those descriptions, the device one scaled by the display map.
    BOOL CreateFont(CFont* font) const;
    BOOL CreateDeviceFont(CDisplayMap* map, CFont* font) const;

    CEditNode* HitTest(int x, int y, int* after) override;
    void Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    void Layout(LAYOUT_CONTEXT* context, int vertical) override;
    // The text point, the layout rectangle and the hit rectangle its line gave it.
    bool MoveBy(int dx, int dy) override;
    void Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    // Stream form: the state, the LOGFONT, font, colour and border records, then the node's form.
    void Serialize(CArchive& ar) override;

    // A byte: it shares the node's last word (the stream refuses a state that does not fit one).
    int32_t m_state : 8 = kEmpty;

    // Whether `next` may be drawn in one text call with the run of plain characters that `first`
    // starts: one character each, the font and colour of the run, on the same baseline after it,
    // and only where text goes out as UTF-16.
    static bool JoinsTextRun(const RENDER_OPTIONS& options, const CEditNode* first, const CEditNode* previous,
                             const CEditNode* next);
    // Draws consecutive plain characters with the font selected in one call, each at its own
    // place, as their own drawing would put them one by one.
    static void DrawTextRun(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options,
                            std::span<CEditNode* const> run);

protected:
    CEditChar(EDIT_NODE_KIND kind, int vertical);

private:
    explicit CEditChar(const CEditChar& model, CStringW&& text);
};

class CEditCR : public CEditChar, public CBlockLineRelatedProperties {
    DECLARE_SERIAL(CEditCR)
public:
    explicit CEditCR(int vertical = 0);

    // Records the old and new alignment when a group is given, then stores it. The node stays
    // clean: the alignment commands lay the paper out again themselves.
    void SetTextAlign(int align, CUndoGroup* group);

    void Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    // Stream form: the paragraph record, then the character's form.
    void Serialize(CArchive& ar) override;

    // The paragraph record from and into an fo:block element object.
    void CopyStyleFromElement(CQNXMLNode* element);
    void CopyStyleToElement(CQNXMLNode* element);
};

// The mark an empty line break shows on screen when line-break marks are on.
inline constexpr char16_t kLineBreakMark = u'\u2193';
inline constexpr COLORREF kLineBreakMarkColor = 0x808080;

// While a container measures its children, consecutive characters of one run style share one
// screen font: each character's measuring context gets the run's font, made anew when the style
// changes. While the font stays, its metrics are read once and each single character's extent
// once, for as long as the measuring context keeps its mapping. One run font may serve the
// containers of a whole measuring walk in turn: a further container's characters keep the font
// only from a first character that holds the very records of the one the font was made for.
class CRunFont {
public:
    // A run font for children that never shared one: a character keeps it only when it holds the
    // very records of the one the font was made for, so that it measures as with its own font.
    enum class Sharing { kSameStyle, kSameRecordsOnly };
    explicit CRunFont(Sharing sharing = Sharing::kSameStyle) : m_sameRecordsOnly(sharing == Sharing::kSameRecordsOnly) {}
    CRunFont(const CRunFont&) = delete;
    CRunFont& operator=(const CRunFont&) = delete;

    void Give(CEditNode* child, LAYOUT_CONTEXT* context);
    // The children of a further container follow. False, changing nothing, while the run font
    // serves another container still (the caller then uses one of its own); EndContainer ends it.
    bool StartContainer();
    void EndContainer() { m_inContainer = false; }

    // What measuring a text with a font selected on a context gives.
    struct TEXT_MEASURES {
        TEXTMETRICA metrics{};
        CSharedMetrics shared;  // the metrics as a node holds them
        SIZE extent{};          // {1, metrics height} for an empty text
    };
    // The measures of `text` in `font` on `target`, from what the run measured before where it
    // can; false, with nothing measured, when `font` is not the run's font.
    bool Measure(CDC* target, HFONT font, const RENDER_OPTIONS* options, const CStringW& text,
                 TEXT_MEASURES* measures);
    // Measures with the font selected on the context for the call (options only for a text).
    static void MeasureOnce(CDC* target, HFONT font, const RENDER_OPTIONS* options, const CStringW& text,
                            TEXT_MEASURES* measures);

private:
    static SIZE ExtentOf(CDC* target, const RENDER_OPTIONS* options, const CStringW& text, int height);

    // The records a character's font is made from, and its colour, by their shared copies.
    struct RUN_STYLE_RECORDS {
        const void* font = nullptr;
        const void* fontRecord = nullptr;
        const void* characterRecord = nullptr;
        int32_t scriptPosition = 0;
        COLORREF color = 0;
        bool operator==(const RUN_STYLE_RECORDS&) const = default;
    };
    static RUN_STYLE_RECORDS RecordsOf(const CEditNode& node);

    CFont m_font;
    bool m_hasFont = false;
    // The character the font was made for, in the current container; its records, in any.
    const CEditNode* m_owner = nullptr;
    RUN_STYLE_RECORDS m_madeFor;
    bool m_inContainer = false;
    bool m_sameRecordsOnly;

    // What the fonts of the run measured on m_target while it kept its mapping, each font by the
    // records it was made from and by how text goes out (UTF-16 or not): paragraphs and cells
    // switch between a few fonts again and again.
    struct KNOWN_EXTENT {
        bool known = false;
        char16_t unit = 0;
        SIZE extent{};
    };
    struct FONT_MEASURES {
        RUN_STYLE_RECORDS madeFor;
        bool wideText = false;
        bool hasMetrics = false;
        TEXT_MEASURES measures;
        // Single characters' extents by their unit's low byte.
        std::array<KNOWN_EXTENT, 256> extents{};
    };
    FONT_MEASURES& MeasuresOfFont();

    CDC* m_target = nullptr;
    SIZE m_window{};
    SIZE m_viewport{};
    bool m_wideText = false;
    std::vector<std::unique_ptr<FONT_MEASURES>> m_fonts;
    FONT_MEASURES* m_current = nullptr;  // the run font's, once looked up
};
