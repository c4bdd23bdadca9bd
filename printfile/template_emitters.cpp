/*
 * Writes the template half and the data half of a print file from a tree of formatting nodes. Each
 * node gets an element in the template DOM. Text, pictures, objects, formulas and labels also
 * append an element to the data element, which the template reads back through xsl:value-of,
 * xsl:copy-of or an attribute value template. WriteChildren picks a writer by type code and by the
 * ChildSet of the parent, so a kind is written only under some parents. Counters in
 * XML_BUILD_CONTEXT number each kind; one number forms both the id and the path step that selects
 * the data, so each data element must be appended as its count is taken. Answer containers start a
 * fresh context and extend the path prefix, so numbering restarts inside each answer.
 */
#include "printfile/template_emitters.h"

#include "base/attribute_vocabulary.h"
#include "base/dom_transfer.h"
#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "base/length_units.h"
#include "printfile/fo_keywords.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdlib>

namespace {

CStringW IntText(const char16_t* format, int value)
{
    CStringW text;
    text.Format(format, value);
    return text;
}

void Set(XmlNode& element, const char16_t* name, const CStringW& value) { element.setAttribute(name, value.View()); }

// Style 1 is written only at the thick width, as "solid" with "thick". Styles 2 to 7 write their
// keyword alone, with no width. Any other style, and style 1 at another width, writes nothing.
void WriteDecoration(XmlNode& element, int style, int width, const char16_t* styleName, const char16_t* widthName)
{
    if (style == 1 && width == kLineWidthThick) {
        element.setAttribute(styleName, u"solid");
        element.setAttribute(widthName, u"thick");
    } else if (style >= 2 && style <= 7) {
        element.setAttribute(styleName, LineStyleKeyword(style));
    }
}

// Gives the subtree the container's class, as PropagateClass does, except below each "math"
// element: the formula carries the mark, while its rows keep their own classes, so that an answer
// inside a formula stays one level deep.
void PropagateClassAboveFormulas(CQNXMLNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CQNXMLNode* child = node->GetChildAt(i);
        child->m_class = node->m_class;
        // The math child has already taken the class above; stopping the recursion here leaves the
        // formula's rows with their own classes.
        if (child->m_typeCode != XEC_MATH)
            PropagateClassAboveFormulas(child);
    }
}

}  // namespace

// Units are hundredths of a millimetre, and the integer division drops the remainder: 2599 gives
// "25mm".
CStringW FormatMillimetres(int units) { return IntText(u"%dmm", units / 100); }

// HmmToPoints splits the length into whole points and a fractional digit. The fraction is left out
// when it is zero, and std::abs keeps a stray sign out of the digit.
CStringW FormatHalfPoints(int units)
{
    int points = 0;
    int half = 0;
    HmmToPoints(units, points, half);
    CStringW text;
    if (half == 0)
        text.Format(u"%dpt", points);
    else
        text.Format(u"%d.%dpt", points, std::abs(half));
    return text;
}

CStringW FormatTenthPoints(int units)
{
    // 2540 hundredths of a millimetre make one inch, which is 720 tenths of a point; adding half
    // the divisor rounds to the nearest tenth. For example, 100 gives (72000 + 1270) / 2540 = 28,
    // written "2.8pt", and 2540 gives 720, written "72pt". The 64-bit product keeps units * 720
    // from overflowing an int.
    const int64_t tenths = (int64_t{units} * 720 + 1270) / 2540;
    CStringW text;
    if (tenths % 10 == 0)
        text.Format(u"%dpt", static_cast<int>(tenths / 10));
    else
        text.Format(u"%d.%dpt", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    return text;
}

// The style picks the values that are written: style 2 writes p1, p2 and p3; style 3 writes p1 and
// p3; styles 1 and 4 write p3 alone; any other style writes none. When none of the picked values
// is positive, a positive value outside the pick is added. For example, style 1 with p1 = 5 and p3
// = 0 gives p1 = 5 then p3 = 0, and style 0 with p3 = 4 gives p3 = 4 alone.
std::vector<POINTS_VALUE> WrittenPointsValues(const HAITEN_INFO& info)
{
    std::vector<POINTS_VALUE> values;
    switch (info.style) {
    case 2: values = {{u"p1", info.p1}, {u"p2", info.p2}, {u"p3", info.p3}}; break;
    case 3: values = {{u"p1", info.p1}, {u"p3", info.p3}}; break;
    case 1:
    case 4: values = {{u"p3", info.p3}}; break;
    default: break;
    }
    if (std::any_of(values.begin(), values.end(), [](const POINTS_VALUE& value) { return value.value > 0; }))
        return values;
    // Written for a value its style leaves out (the first of styles 1 and 4, either of the
    // others): that value goes along, so that the label reads back as it was written.
    std::vector<POINTS_VALUE> kept;
    if (info.p1 > 0)
        kept.push_back({u"p1", info.p1});
    kept.insert(kept.end(), values.begin(), values.end());
    if (info.p3 > 0 && values.empty())
        kept.push_back({u"p3", info.p3});
    return kept;
}

// A label is written only when p1 or p3 is positive; p2 by itself does not count.
bool IsPointsLabelWritten(const HAITEN_INFO& info) { return info.p1 > 0 || info.p3 > 0; }

// An empty prefix yields the step alone, so selects at the top level carry no leading slash: ""
// and "sp" give "sp", while "a" and "sp" give "a/sp".
CStringW JoinPath(const CStringW& prefix, const CStringW& step)
{
    if (prefix.IsEmpty())
        return step;
    return prefix + u"/" + step;
}

XmlNode CTemplateEmitter::AppendElement(XmlNode parent, const CStringW& name)
{
    return parent.appendChild(m_document.createElement(name.View()));
}

void CTemplateEmitter::WriteChildren(CQNXMLNode* fo, ChildSet set, XmlNode data, XmlNode dom, const CStringW& prefix,
                                     XML_BUILD_CONTEXT* context)
{
    for (int i = 0; i < fo->GetChildCount(); ++i) {
        CQNXMLNode* child = fo->GetChildAt(i);
        // The child's element is appended before the switch, so a kind that this set does not
        // write still leaves an empty element in the template.
        XmlNode element = AppendElement(dom, XMLElementNameFromCode(child->m_typeCode));
        const int code = child->m_typeCode;
        // Block and frame (and table cell) content is inline level; every set writes blocks.
        const bool inlineLevel = set == ChildSet::Block || set == ChildSet::Float;
        switch (code) {
        case XEC_FO_BLOCK:
            WritePrintBlock(child, data, element, prefix, context);
            break;
        case XEC_FO_FLOAT:
            // Floats and tables are written only under block containers, inline containers and
            // answer content, never inside a block or a frame.
            if (set == ChildSet::BlockContainer || set == ChildSet::InlineContainer || set == ChildSet::AnswerContent)
                WritePrintFloat(child, data, element, prefix, context);
            break;
        case XEC_FO_TABLE_AND_CAPTION:
            if (set == ChildSet::BlockContainer || set == ChildSet::InlineContainer || set == ChildSet::AnswerContent)
                WritePrintTable(child, data, element, prefix, context);
            break;
        case XEC_FO_INITIAL_PROPERTY_SET:
            if (set == ChildSet::BlockContainer)
                WritePrintInitialPropertySet(child, element);
            break;
        case XEC_FO_INLINE_CONTAINER:
            if (set == ChildSet::BlockContainer || set == ChildSet::Block)
                WritePrintInlineContainer(child, data, element, prefix, context);
            break;
        case XEC_FO_INLINE:
            if (inlineLevel)
                WritePrintInline(child, data, element, prefix, context);
            break;
        case XEC_FO_INSTREAM_FOREIGN_OBJECT:
            if (inlineLevel)
                WritePrintInstreamObject(child, data, element, prefix, context);
            break;
        case XEC_FO_EXTERNAL_GRAPHIC:
            if (inlineLevel)
                WritePrintImage(child, data, element, prefix, context);
            break;
        default:
            break;
        }
    }
}

void CTemplateEmitter::WritePrintBlockContainer(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                                XML_BUILD_CONTEXT* context)
{
    const auto* container = NodeAs<const CFoBlockContainer>(fo);
    if (container == nullptr)
        return;
    // Visibility 2 is the only value written, as "collapse". The width is written only when it is
    // positive.
    if (container->m_visibility == 2)
        dom.setAttribute(u"visibility", u"collapse");
    if (container->m_width > 0)
        Set(dom, u"width", FormatMillimetres(container->m_width));
    if (fo->m_idClass == XCC_GAI) {
        // The counter is raised before it is formatted, so the first id is "gai0011". A kaipage
        // container also forces a page break after itself.
        Set(dom, u"id", IntText(u"gai001%d", ++context->counters[kCountGai]));
    } else if (fo->m_idClass == XCC_KAIPAGE) {
        Set(dom, u"id", IntText(u"kaipage001%d", ++context->counters[kCountKaiPage]));
        dom.setAttribute(u"break-after", u"page");
    }
    WriteChildren(fo, ChildSet::BlockContainer, data, dom, prefix, context);
}

void CTemplateEmitter::WritePrintInitialPropertySet(CQNXMLNode* fo, XmlNode dom)
{
    const auto* set = NodeAs<const CFoInitialPropertySet>(fo);
    if (set == nullptr)
        return;
    // A line spacing of 0 is the paper's own choice and is written too: a file without one reads
    // as the default of 2 pt.
    if (set->m_lineSpacing >= 0)
        Set(dom, u"line-height.optimum", FormatTenthPoints(set->m_lineSpacing));
    // Unlike line spacing, a letter spacing of 0 is left out.
    if (set->m_letterSpacing > 0)
        Set(dom, u"letter-spacing.optimum", FormatTenthPoints(set->m_letterSpacing));
}

void CTemplateEmitter::WritePrintBlock(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                       XML_BUILD_CONTEXT* context)
{
    const auto* block = NodeAs<const CFoBlock>(fo);
    if (block == nullptr)
        return;
    static const char16_t* const kAligns[] = {u"left", u"center", u"right", u"justify"};
    // Distribute is written as text-justify and not as text-align. Any other value writes neither
    // attribute.
    if (block->m_textAlign >= TextAlign::kLeft && block->m_textAlign <= TextAlign::kJustify)
        dom.setAttribute(u"text-align", kAligns[block->m_textAlign]);
    else if (block->m_textAlign == TextAlign::kDistribute)
        dom.setAttribute(u"text-justify", u"distribute");
    WriteChildren(fo, ChildSet::Block, data, dom, prefix, context);
}

void CTemplateEmitter::WritePrintFloat(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                       XML_BUILD_CONTEXT* context)
{
    const auto* frame = NodeAs<const CFoFloat>(fo);
    if (frame == nullptr)
        return;
    // Side 1 floats left and side 2 floats right; any other side writes no float attribute.
    if (frame->m_floatSide == 1)
        dom.setAttribute(u"float", u"left");
    else if (frame->m_floatSide == 2)
        dom.setAttribute(u"float", u"right");
    WriteChildren(fo, ChildSet::Float, data, dom, prefix, context);
}

void CTemplateEmitter::WritePrintTable(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                       XML_BUILD_CONTEXT* context)
{
    // Only the first child of the table-and-caption is read. When that child is a caption, or is
    // not a table, nothing is written. Only the table's first child is read as its body.
    CQNXMLNode* table = fo->GetFirstChild();
    if (table == nullptr || table->m_typeCode == XEC_FO_TABLE_CAPTION)
        return;
    if (table->m_typeCode != XEC_FO_TABLE)
        return;
    XmlNode tableElement = AppendElement(dom, XMLElementNameFromCode(XEC_FO_TABLE));
    CQNXMLNode* body = table->GetFirstChild();
    if (body == nullptr || body->m_typeCode != XEC_FO_TABLE_BODY)
        return;
    XmlNode bodyElement = AppendElement(tableElement, XMLElementNameFromCode(XEC_FO_TABLE_BODY));
    for (int r = 0; r < body->GetChildCount(); ++r) {
        CQNXMLNode* row = body->GetChildAt(r);
        XmlNode rowElement = AppendElement(bodyElement, XMLElementNameFromCode(row->m_typeCode));
        for (int c = 0; c < row->GetChildCount(); ++c) {
            CQNXMLNode* cell = row->GetChildAt(c);
            XmlNode cellElement = AppendElement(rowElement, XMLElementNameFromCode(cell->m_typeCode));
            if (const auto* border = BorderRecordOf(cell)) {
                if (const char16_t* style = TableCellBorderStyleName(border->m_borderStyle))
                    cellElement.setAttribute(u"border-style", style);
                if (border->m_borderWidth > 0)
                    Set(cellElement, u"border-width", FormatHalfPoints(border->m_borderWidth));
            }
            // Cell content is written with the Float set, so inline content is written in cells,
            // while floats and tables are not.
            WriteChildren(cell, ChildSet::Float, data, cellElement, prefix, context);
        }
    }
}

void CTemplateEmitter::WriteAnswerContainer(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                            XML_BUILD_CONTEXT* context, int counter, const char16_t* name,
                                            int propagatedClass)
{
    // The number comes from the outer context, so answers of one kind are numbered across the
    // whole enclosing part. The second cyukai, for example, gets the id "cyukai0012".
    const int n = ++context->counters[counter];
    Set(dom, u"id", IntText((CStringW(name) + u"001%d").c_str(), n));
    // The answer's own data element is appended before its children are written, so their sp, img
    // and other data nest inside it.
    XmlNode answerData = data.appendChild(m_document.createElement(name));
    fo->m_class = propagatedClass;
    PropagateClassAboveFormulas(fo);
    XML_BUILD_CONTEXT fresh;
    // With a fresh context, the children's counters start at 1 inside each answer. The prefix
    // gains this answer's step, so the selects of the children reach into the answer's data
    // element.
    WriteChildren(fo, ChildSet::AnswerContent, answerData, dom, JoinPath(prefix, FormatPathStep(name, n)), &fresh);
}

void CTemplateEmitter::WritePrintInlineContainer(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                                 XML_BUILD_CONTEXT* context)
{
    auto* container = NodeAs<CFoInlineContainer>(fo);
    if (container == nullptr)
        return;
    switch (fo->m_idClass) {
    case XCC_CYUKAI:
        WriteAnswerContainer(fo, data, dom, prefix, context, kCountCyukai, u"cyukai", XCC_CYUKAI);
        break;
    case XCC_KASEN:
        // Class 6 is not the answer mark, so formulas inside export as plain formulas.
        WriteAnswerContainer(fo, data, dom, prefix, context, kCountKasen, u"kasen", 6);
        break;
    case XCC_KANA:
    case XCC_KANB:
    case XCC_RUBY: {
        const bool ruby = fo->m_idClass == XCC_RUBY;
        // kanA and kanB share one counter, and ruby has its own. Ruby draws its border after the
        // text, while kanbun draws it before.
        const int n = ruby ? ++context->counters[kCountRuby] : ++context->counters[kCountKanbun];
        Set(dom, u"id", IntText(ruby ? u"ruby001%d" : (fo->m_idClass == XCC_KANA ? u"kanA001%d" : u"kanB001%d"), n));
        const int style = ruby ? container->m_afterStyle : container->m_beforeStyle;
        const int width = ruby ? container->m_afterWidth : container->m_beforeWidth;
        if (style != 0) {
            if (const char16_t* styleName = LineStyleKeyword(style))
                dom.setAttribute(ruby ? u"border-after-style" : u"border-before-style", styleName);
            // The thick width is written only together with a non-zero style.
            if (width == kLineWidthThick)
                dom.setAttribute(ruby ? u"border-after-width" : u"border-before-width", u"thick");
        }
        WriteNumberingAttributes(dom, *container, AttributeTextPlace::ValueTemplate);
        // Under BlocksOnly only blocks are written; any other child stays as an empty element.
        WriteChildren(fo, ChildSet::BlocksOnly, data, dom, prefix, context);
        break;
    }
    default:
        WriteChildren(fo, ChildSet::InlineContainer, data, dom, prefix, context);
        break;
    }
}

void CTemplateEmitter::WritePrintInline(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                        XML_BUILD_CONTEXT* context)
{
    const auto* in = NodeAs<const CFoInline>(fo);
    if (in == nullptr)
        return;
    // The count is taken only after the cast succeeds, and the sp element is appended at once.
    // This keeps the n-th sp in the data matched with the path step n.
    const int n = ++context->counters[kCountSp];
    XmlNode sp = m_document.createElement(u"sp");
    const std::u16string_view text = fo->GetText().View();
    // Text holding angle brackets goes into a CDATA section, and other text is set as plain text.
    // Empty text leaves the sp element empty.
    if (text.find_first_of(u"<>") == std::u16string_view::npos) {
        if (!text.empty())
            sp.setText(text);
    } else {
        sp.appendChild(m_document.createCDATASection(text));
    }
    data.appendChild(sp);
    const bool blank = fo->GetBlank() != 0;
    // Preserving space on both the data and the template keeps whitespace-only text from being
    // dropped.
    if (blank)
        sp.setAttribute(u"xml:space", u"preserve");

    if (blank)
        dom.setAttribute(u"xml:space", u"preserve");
    Set(dom, u"font-family", TextForPlace(FaceNameText(in->m_fontFace), AttributeTextPlace::ValueTemplate));
    // A negative font size is written as its magnitude.
    Set(dom, u"font-size", FormatHalfPoints(std::abs(in->m_fontSize)));
    // Only a weight of exactly 700 is written, as bold.
    if (in->m_fontWeight == 700)
        dom.setAttribute(u"font-weight", u"bold");
    if (in->m_fontItalic == 1)
        dom.setAttribute(u"font-style", u"italic");
    // Underline and line-through together share one text-decoration value.
    if (in->m_underlineStyle != LineStyle::kNone && in->m_lineThroughStyle != LineStyle::kNone)
        dom.setAttribute(u"text-decoration", u"underline line-through");
    else if (in->m_underlineStyle != LineStyle::kNone)
        dom.setAttribute(u"text-decoration", u"underline");
    else if (in->m_lineThroughStyle != LineStyle::kNone)
        dom.setAttribute(u"text-decoration", u"line-through");
    WriteDecoration(dom, in->m_underlineStyle, in->m_underlineWidth, u"text-underline-style", u"text-underline-width");
    WriteDecoration(dom, in->m_lineThroughStyle, in->m_lineThroughWidth, u"text-line-through-style",
                    u"text-line-through-width");
    // Width 1 is condensed, and any other non-zero width is expanded.
    if (in->m_fontWidth == 1)
        dom.setAttribute(u"font-stretch", u"condensed");
    else if (in->m_fontWidth != 0)
        dom.setAttribute(u"font-stretch", u"expanded");
    // Colour 0 and a background of 0xFFFFFF are left out.
    if (in->m_color != 0)
        Set(dom, u"color", FormatColorValue(in->m_color));
    if (in->m_backgroundColor != 0xFFFFFF)
        Set(dom, u"background-color", FormatColorValue(in->m_backgroundColor));
    if (in->m_backgroundPattern >= HatchPattern::kHorizontal && in->m_backgroundPattern <= HatchPattern::kDiagCross)
        dom.setAttribute(u"background-image", BackgroundPatternKeyword(in->m_backgroundPattern));
    if (in->m_borderStyle != LineStyle::kNone) {
        if (const char16_t* styleName = LineStyleKeyword(in->m_borderStyle))
            dom.setAttribute(u"border-style", styleName);
        // The thick width is written only for a solid border.
        if (in->m_borderStyle == LineStyle::kSolid && in->m_borderWidth == kLineWidthThick)
            dom.setAttribute(u"border-width", u"thick");
    }
    // Subscript writes "sub"; any other position that is not normal writes "super".
    if (in->m_scriptPosition == ScriptPosition::kSubscript)
        dom.setAttribute(u"baseline-shift", u"sub");
    else if (in->m_scriptPosition != ScriptPosition::kNormal)
        dom.setAttribute(u"baseline-shift", u"super");
    if (in->m_letterSpacing != 0) {
        CStringW spacing;
        FormatLengthPoints(in->m_letterSpacing, spacing);
        Set(dom, u"letter-spacing.optimum", spacing);
    }
    WriteNumberingAttributes(dom, *in, AttributeTextPlace::ValueTemplate);

    // The value-of comes after all attributes and reads this inline's own sp through the prefix.
    XmlNode valueOf = dom.appendChild(m_document.createElement(u"xsl:value-of"));
    Set(valueOf, u"select", JoinPath(prefix, FormatPathStep(u"sp", n)));
}

void CTemplateEmitter::WritePrintImage(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                       XML_BUILD_CONTEXT* context)
{
    const auto* graphic = NodeAs<const CFoExternalGraphic>(fo);
    if (graphic == nullptr)
        return;
    const int n = ++context->counters[kCountImg];
    XmlNode img = data.appendChild(m_document.createElement(u"img"));
    // The data img holds the source path; the template's src is an attribute value template,
    // braces around the path plus "/@src", so the transform reads that path.
    img.setAttribute(u"src", Utf8ToUtf16(graphic->m_src));
    Set(dom, u"src", u"{" + JoinPath(prefix, FormatPathStep(u"img", n)) + u"/@src}");
    // Width and height go through FormatMillimetres, so fractions of a millimetre are dropped.
    Set(dom, u"width", FormatMillimetres(graphic->m_areaWidth));
    Set(dom, u"height", FormatMillimetres(graphic->m_areaHeight));
}

void CTemplateEmitter::WritePrintInstreamObject(CQNXMLNode* fo, XmlNode data, XmlNode dom, const CStringW& prefix,
                                                XML_BUILD_CONTEXT* context)
{
    // Only the first child decides what is written, and any further children are ignored.
    CQNXMLNode* first = fo->GetFirstChild();
    if (first == nullptr)
        return;
    // Each case appends an xsl:copy-of that selects the data element it appended, under the
    // current prefix.
    const auto copyOf = [&](const CStringW& step) {
        XmlNode instruction = dom.appendChild(m_document.createElement(u"xsl:copy-of"));
        Set(instruction, u"select", JoinPath(prefix, step));
    };
    switch (first->m_typeCode) {
    case XEC_MATH: {
        const int n = ++context->counters[kCountMath];
        XmlNode math = data.appendChild(m_document.createElement(u"math"));
        copyOf(FormatPathStep(u"math", n));
        // The formula node is exported into the data element, so the copy-of brings the whole
        // formula into the output.
        ExportNodeToDom(first, m_document, math);
        break;
    }
    case XEC_OBJECT: {
        const auto* object = NodeAs<const CMondaiObject>(first);
        if (object == nullptr)
            return;
        const int n = ++context->counters[kCountObject];
        XmlNode element = data.appendChild(m_document.createElement(u"object"));
        element.setAttribute(u"data", Utf8ToUtf16(object->m_dataPath));
        Set(element, u"width", FormatMillimetres(object->m_width));
        Set(element, u"height", FormatMillimetres(object->m_height));
        copyOf(FormatPathStep(u"object", n));
        break;
    }
    case XEC_DNO:
    case XEC_NO: {
        const bool major = first->m_typeCode == XEC_DNO;
        // Major and minor labels keep separate counters.
        const int n = ++context->counters[major ? kCountDno : kCountNo];
        const char16_t* name = major ? u"dno" : u"no";
        XmlNode label = data.appendChild(m_document.createElement(name));
        const auto* dno = NodeAs<const CMondaiDno>(first);
        const auto* no = NodeAs<const CMondaiNo>(first);
        const int style = dno != nullptr ? dno->m_numberingStyle : (no != nullptr ? no->m_numberingStyle : -1);
        // The default style, 2 in vertical writing and 0 otherwise, is left out. Styles 0 to 25
        // are written as one letter: style 3 gives "d".
        const bool defaultStyle = m_vertical ? style == 2 : style == 0;
        if (!defaultStyle && style >= 0 && style <= 25)
            label.setAttribute(u"type", std::u16string(1, static_cast<char16_t>(u'a' + style)));
        copyOf(FormatPathStep(name, n));
        break;
    }
    case XEC_HAI: {
        const auto* hai = NodeAs<const CMondaiHai>(first);
        if (hai == nullptr)
            return;
        // Points labels take no counter from the context; their index is counted from the data
        // element below.
        XmlNode points = data.appendChild(m_document.createElement(u"hai"));
        Set(points, u"type", IntText(u"%d", hai->style));
        // The fence is written only when it differs from "（".
        if (hai->fence != u"（")
            Set(points, u"fence", hai->fence);
        points.setAttribute(u"visibility", hai->visibility != 0 ? u"visible" : u"collapse");
        for (const POINTS_VALUE& value : WrittenPointsValues(*hai))
            Set(points, value.name, IntText(u"%d", value.value));
        // A second label of the same data element is selected by its own index, so that each
        // label reads back its own values.
        const int index = static_cast<int>(data.selectNodes(u"hai").size());
        copyOf(index > 1 ? FormatPathStep(u"hai", index) : CStringW(u"hai"));
        break;
    }
    default:
        break;
    }
}
