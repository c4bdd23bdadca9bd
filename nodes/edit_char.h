// Characters and line breaks: the leaves that carry text. A character holds one character as a
// rule, or a run of them; a line break ends every paragraph line and carries the paragraph's
// alignment and spacing.
#pragma once

#include "nodes/edit_node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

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
    static std::unique_ptr<CEditChar> FormattedAs(const CEditChar& model, const CStringW& text);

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
    explicit CEditChar(const CEditChar& model, const CStringW& text);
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
// once, for as long as the measuring context keeps its mapping.
class CRunFont {
public:
    void Give(CEditNode* child, LAYOUT_CONTEXT* context);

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
    void ForgetMeasures();

    CFont m_font;
    const CEditNode* m_owner = nullptr;

    // What the run's font measured on m_target, with text going out as UTF-16 or not.
    CDC* m_target = nullptr;
    SIZE m_window{};
    SIZE m_viewport{};
    bool m_wideText = false;
    bool m_hasMetrics = false;
    TEXT_MEASURES m_measures;
    // The extents of single characters by their unit's low byte, valid in the current generation.
    struct KNOWN_EXTENT {
        uint32_t generation = 0;
        char16_t unit = 0;
        SIZE extent{};
    };
    std::array<KNOWN_EXTENT, 256> m_extents{};
    uint32_t m_generation = 1;
};
