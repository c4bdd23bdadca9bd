// FO fragment files and their writers.
#include "printfile/fo_fragment.h"

#include "base/attribute_vocabulary.h"
#include "base/dom_transfer.h"
#include "base/element_vocabulary.h"
#include "base/length_units.h"
#include "platform/safe_file.h"
#include "platform/utf8.h"
#include "printfile/fo_keywords.h"
#include "printfile/template_emitters.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace {

// The namespace bound to the fo prefix both in the fragment template's root and in the XPath
// selection namespaces, so that the template's //fo:block-container query finds the container.
constexpr const char16_t* kFoNamespace = u"http://www.w3.org/1999/XSL/Format";


// Callers also pass char16_t literals, which become a CStringW for the call.
void SetAttr(XmlNode& element, const char16_t* name, const CStringW& value)
{
    element.setAttribute(name, value.View());
}

// Points and a truncated tenths digit, as line and letter spacings of a block container are.
CStringW TenthPoints(int units)
{
    // HmmToPointsTenths splits the units into whole points and one tenths digit; for example,
    // points 10 and tenths 5 give "10.5pt", while points 10 and tenths 0 give "10pt".
    int points = 0, tenths = 0;
    HmmToPointsTenths(units, points, tenths);
    CStringW text;
    if (tenths > 0)
        text.Format(u"%d.%dpt", points, tenths);
    else
        text.Format(u"%dpt", points);
    return text;
}

// The absolute value of a size, the most negative int giving the largest.
int Magnitude(int value) { return value == INT_MIN ? INT_MAX : std::abs(value); }

// The number follows the stem directly, so Numbered(u"gai001", 3) gives "gai0013".
CStringW Numbered(const char16_t* stem, int n)
{
    CStringW text;
    text.Format(u"%s%d", stem, n);
    return text;
}

// A container side: a set style gives its keyword (none outside 1 to 7), then "thick" for a
// thick width.
void WriteSide(XmlNode& element, const char16_t* styleName, const char16_t* widthName, int style, int width)
{
    // Style 0 writes neither attribute, even when the width is thick.
    if (style == 0)
        return;
    // A style with no keyword still lets a thick width be written.
    if (const char16_t* keyword = LineStyleKeyword(style))
        SetAttr(element, styleName, keyword);
    // Only a thick width is written; any other width keeps the reader's default.
    if (width == kLineWidthThick)
        SetAttr(element, widthName, u"thick");
}

// A run's border: style 1 is "solid", with "thick" for a thick width; other styles are written
// without width.
void WriteRunBorder(XmlNode& element, int style, int width)
{
    // Style 0 and negative styles write no border at all.
    if (style == 1) {
        SetAttr(element, u"border-style", u"solid");
        if (width == kLineWidthThick)
            SetAttr(element, u"border-width", u"thick");
    } else if (const char16_t* keyword = style >= 2 ? LineStyleKeyword(style) : nullptr) {
        SetAttr(element, u"border-style", keyword);
    }
}

// A run's decoration line: style 1 is written only when thick, other styles without width.
void WriteRunLine(XmlNode& element, const char16_t* styleName, const char16_t* widthName, int style, int width)
{
    // A thin style-1 line writes nothing here, because WriteInline's text-decoration already names
    // the underline or line-through.
    if (style == 1) {
        if (width == kLineWidthThick) {
            SetAttr(element, styleName, u"solid");
            SetAttr(element, widthName, u"thick");
        }
    } else if (const char16_t* keyword = style >= 2 ? LineStyleKeyword(style) : nullptr) {
        SetAttr(element, styleName, keyword);
    }
}

// WriteInline uses this to choose a CDATA section over plain text, so that the brackets pass
// through the serialized fragment unescaped.
bool HasAngleBracket(const CWideText& text) { return text.FindOneOf(u"<>") >= 0; }

}  // namespace

// Creates an element named by XMLElementNameFromCode for the code, appends it to parent, and
// returns the appended node for the caller to fill.
XmlNode CFoFragmentWriter::AppendChildElement(XmlNode parent, int code)
{
    return parent.appendChild(m_document.createElement(XMLElementNameFromCode(code).View()));
}

// Fills an fo:block-container element: its visibility, size and id first, then one child element
// per child node, dispatched by type code.
void CFoFragmentWriter::WriteBlockContainer(CFoBlockContainer* container, XmlNode element, const CStringW& prefix,
                                            XML_BUILD_CONTEXT& context)
{
    // An XmlError ends the container where it arose and is swallowed, leaving the elements already
    // written in place.
    try {
        // Only visibility 2 writes an attribute (collapse); any other value writes none.
        if (container->m_visibility == 2)
            SetAttr(element, u"visibility", u"collapse");
        // Width and height are written only when positive, in millimetres.
        if (container->m_width > 0)
            SetAttr(element, u"width", FormatMillimetres(container->m_width));
        if (container->m_height > 0)
            SetAttr(element, u"height", FormatMillimetres(container->m_height));
        // The gai and kaipage ids come from counters in the context that are raised before use, so
        // the first gai container of a context gets "gai0011".
        if (container->m_idClass == XCC_GAI) {
            SetAttr(element, u"id", Numbered(u"gai001", ++context.counters[kCountGai]));
        } else if (container->m_idClass == XCC_KAIPAGE) {
            SetAttr(element, u"id", Numbered(u"kaipage001", ++context.counters[kCountKaiPage]));
            // Each kaipage container also forces a page break after itself.
            SetAttr(element, u"break-after", u"page");
        } else if ((container->m_width > 0 || container->m_height > 0) && m_variant != FoFragmentVariant::FormulaObject) {
            SetAttr(element, u"id", u"converted");
        }
        const int count = container->GetChildCount();
        for (int i = 0; i < count; ++i) {
            CQNXMLNode* child = container->GetChildAt(i);
            if (!child)
                continue;
            // The child's element is appended before dispatch, so a child of a kind no writer
            // handles stays as an empty element.
            XmlNode childElement = AppendChildElement(element, child->m_typeCode);
            if (child->m_typeCode == XEC_FO_INITIAL_PROPERTY_SET) {
                if (auto* set = NodeAs<CFoInitialPropertySet>(child))
                    WriteInitialPropertySet(set, childElement);
            } else if (child->m_typeCode == XEC_FO_INLINE_CONTAINER) {
                if (auto* inner = NodeAs<CFoInlineContainer>(child))
                    WriteInlineContainer(inner, childElement, prefix, context);
            } else {
                // Blocks, floats and tables are filled here, and any other kind is left empty.
                WriteBlockChild(child, childElement, prefix, context);
            }
        }
    } catch (const XmlError&) {
    }
}

// The writers of blocks, floats and tables, shared by every container that holds them; a child
// of another kind keeps the empty element its caller made.
void CFoFragmentWriter::WriteBlockChild(CQNXMLNode* child, XmlNode element, const CStringW& prefix,
                                        XML_BUILD_CONTEXT& context)
{
    // Dispatches on the type code; NodeAs returning null leaves the element empty.
    if (child->m_typeCode == XEC_FO_BLOCK) {
        if (auto* block = NodeAs<CFoBlock>(child))
            WriteBlock(block, element, prefix, context);
    } else if (child->m_typeCode == XEC_FO_FLOAT) {
        if (auto* floatNode = NodeAs<CFoFloat>(child))
            WriteFloat(floatNode, element, prefix, context);
    } else if (child->m_typeCode == XEC_FO_TABLE_AND_CAPTION) {
        // The table writer takes the raw node, because it walks only the table-and-caption's first
        // child.
        WriteTable(child, element, prefix, context);
    }
}

void CFoFragmentWriter::WriteInitialPropertySet(const CFoInitialPropertySet* set, XmlNode element)
{
    try {
        // 0 is written too: without it the fragment would read as the default of 2 pt.
        if (set->m_lineSpacing >= 0)
            SetAttr(element, u"line-height.optimum", TenthPoints(set->m_lineSpacing));
        // Letter spacing, unlike line spacing, is written only when positive.
        if (set->m_letterSpacing > 0)
            SetAttr(element, u"letter-spacing.optimum", TenthPoints(set->m_letterSpacing));
    } catch (const XmlError&) {
    }
}

void CFoFragmentWriter::WriteBlock(CFoBlock* block, XmlNode element, const CStringW& prefix,
                                   XML_BUILD_CONTEXT& context)
{
    try {
        // Values from kLeft to kJustify index this table; kDistribute sets text-justify instead of
        // text-align; any other value writes neither.
        static const char16_t* const alignments[] = {u"left", u"center", u"right", u"justify"};
        if (block->m_textAlign >= TextAlign::kLeft && block->m_textAlign <= TextAlign::kJustify)
            SetAttr(element, u"text-align", alignments[block->m_textAlign]);
        else if (block->m_textAlign == TextAlign::kDistribute)
            SetAttr(element, u"text-justify", u"distribute");
        const int count = block->GetChildCount();
        for (int i = 0; i < count; ++i) {
            CQNXMLNode* child = block->GetChildAt(i);
            if (!child)
                continue;
            switch (child->m_typeCode) {
            // A nested inline container gets its own element and goes through the class dispatch
            // of WriteInlineContainer.
            case XEC_FO_INLINE_CONTAINER: {
                XmlNode childElement = AppendChildElement(element, child->m_typeCode);
                if (auto* inner = NodeAs<CFoInlineContainer>(child))
                    WriteInlineContainer(inner, childElement, prefix, context);
                break;
            }
            // Kanbun fragments drop instream objects entirely, with no empty element left behind.
            case XEC_FO_INSTREAM_FOREIGN_OBJECT:
                if (m_variant != FoFragmentVariant::Kanbun) {
                    XmlNode childElement = AppendChildElement(element, child->m_typeCode);
                    if (auto* object = NodeAs<CFoInstreamForeignObject>(child))
                        WriteInstreamObject(object, childElement, context);
                }
                break;
            default:
                // Unlike the block container, other children get no element unless they are runs,
                // pictures or nested blocks.
                WriteRunLikeChild(child, element, prefix, context);
                break;
            }
        }
    } catch (const XmlError&) {
    }
}

// Blocks, runs and pictures, the children that blocks, floats and table cells have in common;
// any other child is left out.
void CFoFragmentWriter::WriteRunLikeChild(CQNXMLNode* child, XmlNode parent, const CStringW& prefix,
                                          XML_BUILD_CONTEXT& context)
{
    // A block nested here goes through WriteBlockChild; floats and tables reaching this function
    // are dropped without an element.
    if (child->m_typeCode == XEC_FO_BLOCK) {
        WriteBlockChild(child, AppendChildElement(parent, child->m_typeCode), prefix, context);
    } else if (child->m_typeCode == XEC_FO_INLINE) {
        XmlNode element = AppendChildElement(parent, child->m_typeCode);
        if (auto* run = NodeAs<CFoInline>(child))
            WriteInline(run, element);
    } else if (child->m_typeCode == XEC_FO_EXTERNAL_GRAPHIC) {
        XmlNode element = AppendChildElement(parent, child->m_typeCode);
        if (auto* picture = NodeAs<CFoExternalGraphic>(child))
            WriteImage(picture, element, prefix, context);
    }
}

// Side 1 floats left and side 2 floats right; any other side writes no float attribute.
void CFoFragmentWriter::WriteFloat(CFoFloat* floatNode, XmlNode element, const CStringW& prefix,
                                   XML_BUILD_CONTEXT& context)
{
    try {
        if (floatNode->m_floatSide == 1)
            SetAttr(element, u"float", u"left");
        else if (floatNode->m_floatSide == 2)
            SetAttr(element, u"float", u"right");
        // Children go through WriteRunLikeChild, so inline containers and instream objects inside
        // a float are dropped.
        const int count = floatNode->GetChildCount();
        for (int i = 0; i < count; ++i) {
            if (CQNXMLNode* child = floatNode->GetChildAt(i))
                WriteRunLikeChild(child, element, prefix, context);
        }
    } catch (const XmlError&) {
    }
}

// Expects the path table-and-caption, then fo:table as its first child, then fo:table-body as that
// table's first child; each later sibling at those levels is ignored.
void CFoFragmentWriter::WriteTable(CQNXMLNode* tableAndCaption, XmlNode element, const CStringW& prefix,
                                   XML_BUILD_CONTEXT& context)
{
    try {
        const CQNXMLNode* table = tableAndCaption->GetChildAt(0);
        if (!table || table->m_typeCode != XEC_FO_TABLE)
            return;
        // The fo:table element is appended before the body is checked, so a table without a body
        // leaves an empty fo:table.
        XmlNode tableElement = AppendChildElement(element, XEC_FO_TABLE);
        const CQNXMLNode* body = table->GetChildAt(0);
        if (!body || body->m_typeCode != XEC_FO_TABLE_BODY)
            return;
        XmlNode bodyElement = AppendChildElement(tableElement, XEC_FO_TABLE_BODY);
        const int rowCount = body->GetChildCount();
        // A null row or cell returns at once, so no later row or cell of the table is written.
        for (int r = 0; r < rowCount; ++r) {
            const CQNXMLNode* row = body->GetChildAt(r);
            if (!row)
                return;
            XmlNode rowElement = AppendChildElement(bodyElement, row->m_typeCode);
            const int cellCount = row->GetChildCount();
            for (int c = 0; c < cellCount; ++c) {
                CQNXMLNode* cell = row->GetChildAt(c);
                if (!cell)
                    return;
                XmlNode cellElement = AppendChildElement(rowElement, cell->m_typeCode);
                // A cell without a border record gets no border attributes.
                if (auto* border = BorderRecordOf(cell)) {
                    if (const char16_t* style = TableCellBorderStyleName(border->m_borderStyle))
                        SetAttr(cellElement, u"border-style", style);
                    // The border width is written only when positive, formatted as half points.
                    if (border->m_borderWidth > 0)
                        SetAttr(cellElement, u"border-width", FormatHalfPoints(border->m_borderWidth));
                }
                const int childCount = cell->GetChildCount();
                for (int i = 0; i < childCount; ++i) {
                    if (CQNXMLNode* child = cell->GetChildAt(i))
                        WriteRunLikeChild(child, cellElement, prefix, context);
                }
            }
        }
    } catch (const XmlError&) {
    }
}

// Chooses a writer by the container's class; an XmlError from any of them ends this container
// silently.
void CFoFragmentWriter::WriteInlineContainer(CFoInlineContainer* container, XmlNode element, const CStringW& prefix,
                                             XML_BUILD_CONTEXT& context)
{
    try {
        switch (container->m_idClass) {
        // Cyukai and kasen containers are numbered by their own counters and stamp class codes 2
        // and 6 on their subtrees.
        case XCC_CYUKAI:
            WriteAnswerLikeContainer(container, element, prefix, context, kCountCyukai, u"cyukai", 2);
            break;
        case XCC_KASEN:
            WriteAnswerLikeContainer(container, element, prefix, context, kCountKasen, u"kasen", 6);
            break;
        // Both kanbun classes share kCountKanbun, so their ids run in one sequence; for example,
        // kanA0011 is followed by kanB0012.
        case XCC_KANA:
            WriteCellLikeContainer(container, element, prefix, context, kCountKanbun, u"kanA001", false);
            break;
        case XCC_KANB:
            WriteCellLikeContainer(container, element, prefix, context, kCountKanbun, u"kanB001", false);
            break;
        // Ruby is the only cell-like container whose after side is written instead of its before
        // side.
        case XCC_RUBY:
            WriteCellLikeContainer(container, element, prefix, context, kCountRuby, u"ruby001", true);
            break;
        // An unclassed container gets only its content.
        default:
            WriteContainerContent(container, element, prefix, context);
            break;
        }
    } catch (const XmlError&) {
    }
}

// Every child gets its element; blocks, floats and tables are written into theirs.
void CFoFragmentWriter::WriteContainerContent(CQNXMLNode* container, XmlNode element, const CStringW& prefix,
                                              XML_BUILD_CONTEXT& context)
{
    // Each non-null child gets an element, but only blocks, floats and tables are filled; runs
    // directly under the container stay as empty elements.
    const int count = container->GetChildCount();
    for (int i = 0; i < count; ++i) {
        CQNXMLNode* child = container->GetChildAt(i);
        if (child)
            WriteBlockChild(child, AppendChildElement(element, child->m_typeCode), prefix, context);
    }
}

// In-text answers and labelled underlines: a numbered id, their class given to the whole
// subtree, and content numbered afresh under one more path step.
void CFoFragmentWriter::WriteAnswerLikeContainer(CFoInlineContainer* container, XmlNode element,
                                                 const CStringW& prefix, XML_BUILD_CONTEXT& context, int counter,
                                                 const char16_t* stem, int classCode)
{
    // For example, the third cyukai of a context gets id "cyukai0013".
    const int number = ++context.counters[counter];
    SetAttr(element, u"id", Numbered((CStringW(stem) + u"001").c_str(), number));
    // The class is set before propagation, so the whole subtree carries it when its children are
    // written.
    container->m_class = classCode;
    container->PropagateClass();
    // A fresh context restarts every counter inside the container at zero, and the counts of the
    // outer context do not include what the container holds.
    XML_BUILD_CONTEXT inner;
    // The path prefix gains a step named by the stem and the number, so that image references
    // inside point below this container.
    WriteContainerContent(container, element, JoinPath(prefix, FormatPathStep(stem, number)), inner);
}

// Kanbun cells and ruby: a numbered id, one side's border, the numbering, and their blocks.
void CFoFragmentWriter::WriteCellLikeContainer(CFoInlineContainer* container, XmlNode element,
                                               const CStringW& prefix, XML_BUILD_CONTEXT& context, int counter,
                                               const char16_t* stem, bool after)
{
    // The stems passed here already end in 001, so the second ruby gets "ruby0012".
    SetAttr(element, u"id", Numbered(stem, ++context.counters[counter]));
    if (after)
        WriteSide(element, u"border-after-style", u"border-after-width", container->m_afterStyle,
                  container->m_afterWidth);
    else
        WriteSide(element, u"border-before-style", u"border-before-width", container->m_beforeStyle,
                  container->m_beforeWidth);
    // Numbering attributes come after the border and before the children.
    WriteNumberingAttributes(element, *container);
    // Each child gets an element, but only blocks are written into theirs.
    const int count = container->GetChildCount();
    for (int i = 0; i < count; ++i) {
        CQNXMLNode* child = container->GetChildAt(i);
        if (!child)
            continue;
        XmlNode childElement = AppendChildElement(element, child->m_typeCode);
        if (child->m_typeCode == XEC_FO_BLOCK)
            WriteBlockChild(child, childElement, prefix, context);
    }
}

// Writes the run's text and then its formatting as attributes.
void CFoFragmentWriter::WriteInline(const CFoInline* run, XmlNode element)
{
    try {
        const CWideText& text = run->GetText();
        // Text with either angle bracket goes into a CDATA section as a whole; empty text adds no
        // text node.
        if (HasAngleBracket(text))
            element.appendChild(m_document.createCDATASection(text.View()));
        else if (!text.IsEmpty())
            element.setText(text.View());
        // A blank run keeps its whitespace through xml:space.
        if (run->GetBlank())
            SetAttr(element, u"xml:space", u"preserve");
        // The font family is always written; the size is always written as the magnitude in half
        // points, so a negative size prints as its positive value.
        SetAttr(element, u"font-family", FaceNameText(run->m_fontFace));
        SetAttr(element, u"font-size", FormatHalfPoints(Magnitude(run->m_fontSize)));
        // Only weight 700 becomes bold; every other weight writes nothing.
        if (run->m_fontWeight == 700)
            SetAttr(element, u"font-weight", u"bold");
        if (run->m_fontItalic == 1)
            SetAttr(element, u"font-style", u"italic");
        // Both lines give "underline line-through", and a line-through alone gives "line-through".
        if (run->m_underlineStyle != LineStyle::kNone || run->m_lineThroughStyle != LineStyle::kNone) {
            CStringW decoration = run->m_underlineStyle != LineStyle::kNone ? u"underline" : u"";
            if (run->m_lineThroughStyle != LineStyle::kNone)
                decoration += decoration.IsEmpty() ? u"line-through" : u" line-through";
            SetAttr(element, u"text-decoration", decoration);
        }
        // The style and width details follow separately from text-decoration; see WriteRunLine for
        // which cases are written.
        WriteRunLine(element, u"text-underline-style", u"text-underline-width", run->m_underlineStyle,
                     run->m_underlineWidth);
        WriteRunLine(element, u"text-line-through-style", u"text-line-through-width", run->m_lineThroughStyle,
                     run->m_lineThroughWidth);
        // Width 1 is condensed, and any other nonzero width is expanded.
        if (run->m_fontWidth != 0)
            SetAttr(element, u"font-stretch", run->m_fontWidth == 1 ? u"condensed" : u"expanded");
        // Color 0 and background 0xFFFFFF are left unwritten.
        if (run->m_color != 0)
            SetAttr(element, u"color", FormatColorValue(run->m_color));
        if (run->m_backgroundColor != 0xFFFFFF)
            SetAttr(element, u"background-color", FormatColorValue(run->m_backgroundColor));
        // A pattern without a keyword writes no background image.
        if (const char16_t* pattern = BackgroundPatternKeyword(run->m_backgroundPattern))
            SetAttr(element, u"background-image", pattern);
        WriteRunBorder(element, run->m_borderStyle, run->m_borderWidth);
        // A run that is not normal is subscript or superscript, and only kSubscript gives "sub".
        if (run->m_scriptPosition != ScriptPosition::kNormal)
            SetAttr(element, u"baseline-shift", run->m_scriptPosition == ScriptPosition::kSubscript ? u"sub" : u"super");
        // Any nonzero spacing, negative included, is written through FormatLengthPoints, unlike
        // the block container's TenthPoints.
        if (run->m_letterSpacing != 0) {
            CStringW spacing;
            FormatLengthPoints(run->m_letterSpacing, spacing);
            SetAttr(element, u"letter-spacing.optimum", spacing);
        }
        WriteNumberingAttributes(element, *run);
    } catch (const XmlError&) {
    }
}

// The picture's source lives in an img child; the graphic's own src refers to it through a braced
// path.
void CFoFragmentWriter::WriteImage(const CFoExternalGraphic* picture, XmlNode element, const CStringW& prefix,
                                   XML_BUILD_CONTEXT& context)
{
    try {
        // The image counter is raised before anything is written, so a failure later in this
        // function still uses up its number.
        const int number = ++context.counters[kCountImg];
        XmlNode img = element.appendChild(m_document.createElement(u"img"));
        // The stored source is UTF-8 and is converted for the attribute.
        SetAttr(img, u"src", CStringW(Utf8ToUtf16(picture->m_src)));
        // The reference combines the prefix with an img step of this number and ends in /@src, so
        // images inside an answer container resolve below that container's step.
        SetAttr(element, u"src", u"{" + JoinPath(prefix, FormatPathStep(u"img", number)) + u"/@src}");
        // The area size is always written, zero included.
        SetAttr(element, u"width", FormatMillimetres(picture->m_areaWidth));
        SetAttr(element, u"height", FormatMillimetres(picture->m_areaHeight));
    } catch (const XmlError&) {
    }
}

void CFoFragmentWriter::WriteInstreamObject(const CFoInstreamForeignObject* object, XmlNode element,
                                            XML_BUILD_CONTEXT& context)
{
    try {
        // Only a math node as the first child is written; otherwise the element stays empty and no
        // number is used.
        const CQNXMLNode* math = object->GetChildAt(0);
        if (!math || math->m_typeCode != XEC_MATH)
            return;
        // The math counter is raised without being used for an id here.
        ++context.counters[kCountMath];
        XmlNode mathElement = element.appendChild(m_document.createElement(u"math"));
        // The math subtree is exported into the document under the new math element.
        ExportNodeToDom(math, m_document, mathElement);
    } catch (const XmlError&) {
    }
}

// Writes into a caller's document with the Formula variant.
void WriteFoBlockContainer(XmlDocument& document, CFoBlockContainer* container, XmlNode element,
                           const CStringW& prefix, XML_BUILD_CONTEXT& context)
{
    CFoFragmentWriter(document, FoFragmentVariant::Formula).WriteBlockContainer(container, element, prefix, context);
}

// Writes into a caller's document with the Kanbun variant, which drops instream objects from
// blocks.
void WriteKanbunFoBlockContainer(XmlDocument& document, CFoBlockContainer* container, XmlNode element,
                                 const CStringW& prefix, XML_BUILD_CONTEXT& context)
{
    CFoFragmentWriter(document, FoFragmentVariant::Kanbun).WriteBlockContainer(container, element, prefix, context);
}

namespace {

// The fragment template: the declaration and fo:root holding one empty fo:block-container.
std::u16string FragmentTemplate(bool answersHidden)
{
    // The template is parsed from text, so the namespace and the root attributes come from this
    // string.
    std::u16string text = u"<?xml version='1.0' encoding='Shift-JIS'?><fo:root xmlns:fo='";
    text += kFoNamespace;
    // Hidden answers are marked by the id cyukaiinvisible on fo:root.
    text += answersHidden ? u"' version='1.0' id='cyukaiinvisible'>" : u"' version='1.0'>";
    // The single empty block-container is the element BuildFragment selects and fills.
    text += u"<fo:block-container/></fo:root>";
    return text;
}

// The fragment document of the container; false when the template cannot be filled.
bool BuildFragment(CFoBlockContainer* container, FoFragmentVariant variant, bool answersVisible,
                   XmlDocument& document)
{
    // Kanbun fragments never hide answers, whatever answersVisible says.
    const bool answersHidden = variant != FoFragmentVariant::Kanbun && !answersVisible;
    if (!document.loadXML(FragmentTemplate(answersHidden)))
        return false;
    // XPath, with the fo prefix bound, lets the next query address the template's namespaced
    // element.
    document.setProperty(u"SelectionLanguage", u"XPath");
    document.setProperty(u"SelectionNamespaces", u"xmlns:fo='" + std::u16string(kFoNamespace) + u"'");
    XmlNode element = document.selectSingleNode(u"//fo:block-container");
    if (!element)
        return false;
    // Each fragment numbers its ids and images from zero, with an empty path prefix.
    XML_BUILD_CONTEXT context;
    CFoFragmentWriter(document, variant).WriteBlockContainer(container, element, CStringW(), context);
    // True even when the writer swallowed an XmlError partway through.
    return true;
}

// Builds the fragment, serializes it and writes it as a temporary file; FALSE on any failure.
BOOL ExportFragment(CFoBlockContainer* container, const char* path, FoFragmentVariant variant, bool answersVisible,
                    std::error_code* writeError)
{
    // Null input fails without touching writeError.
    if (!container || !path)
        return FALSE;
    try {
        XmlDocument document;
        if (!BuildFragment(container, variant, answersVisible, document))
            return FALSE;
        // Fragment files are temporary: written straight, with no flush to disk.
        std::string bytes;
        // A serialization failure returns FALSE and leaves writeError unchanged.
        if (!document.saveToBytes(&bytes))
            return FALSE;
        // Only a write failure sets writeError, and only when the caller passed one.
        const std::error_code error = WriteTemporaryFile(path, bytes);
        if (error && writeError != nullptr)
            *writeError = error;
        return error ? FALSE : TRUE;
    } catch (const XmlError&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

}  // namespace

// Formula fragments hide answers unless answersVisible is set.
BOOL ExportMathFo(CFoBlockContainer* container, const char* path, bool answersVisible, std::error_code* writeError)
{
    return ExportFragment(container, path, FoFragmentVariant::Formula, answersVisible, writeError);
}

// Passing true changes nothing, since kanbun fragments never hide answers.
BOOL ExportKanbunFo(CFoBlockContainer* container, const char* path, std::error_code* writeError)
{
    return ExportFragment(container, path, FoFragmentVariant::Kanbun, true, writeError);
}

// Serializes a formula-object fragment into bytes instead of a file.
bool WriteFormulaObjectFragment(CFoBlockContainer* container, bool answersVisible, std::string* bytes)
{
    if (!container || !bytes)
        return false;
    // Cleared first, so a failure before serializing leaves the bytes empty.
    bytes->clear();
    try {
        XmlDocument document;
        return BuildFragment(container, FoFragmentVariant::FormulaObject, answersVisible, document) &&
               document.saveToBytes(bytes);
    } catch (const XmlError&) {
        // An exception clears anything written so far.
        bytes->clear();
        return false;
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return false;
    }
}
