/*
 * Wraps late-bound automation calls in typed methods: each method of CWordDispatch and
 * CTaroDispatch names a row of a member table, and its Call indexes that table with the enum
 * value. CallDispatchMember then checks the sent VARIANTs against the row's argument letters and
 * resolves the DISPID, either by looking the name up on the driver or from the row's fixed id.
 * Only after that does it invoke. Object results are read from pdispVal and counts or moves from
 * lVal, while whole VARIANTs are handed back as they came. The two tables must list their rows in
 * the exact order of WordMember and TaroMember, because the enum value is the row index.
 */
#include "export/automation_wrappers.h"

#include "platform/codepage.h"

#include <cstddef>
#include <iterator>

namespace {

// Each row holds a wrapper name, the dispatch name looked up at call time (or nullptr to use the
// fixed id that follows), the invoke flags, the expected result type and a letter string. The
// letter string's length is the argument count and each letter is that position's type. For
// example, {"Cell", ..., "ll"} takes exactly two VT_I4 values. Several rows share a dispatch name
// (Add, Item, Range, Height, Orientation); which server member answers depends on the object the
// driver wraps, not on the row.
constexpr DISPATCH_MEMBER kWordMembers[] = {
    {"GetDocuments", u"Documents", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"SetVisible", u"Visible", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "b"},
    {"SetWindowState", u"WindowState", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"Quit", u"Quit", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "RRR"},
    {"AddDocument", u"Add", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "RR"},
    {"GetTables", u"Tables", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetPageSetup", u"PageSetup", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetActiveWindow", u"ActiveWindow", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"SaveAs", u"SaveAs", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "RRRRRRRRRRR"},
    {"Range", u"Range", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "RR"},
    {"GetActivePane", u"ActivePane", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetSelection", u"Selection", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"Select", u"Select", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, ""},
    {"PhoneticGuide", u"PhoneticGuide", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "wllln"},
    {"SetAlignment", u"Alignment", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetRightIndent", u"RightIndent", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetLeftIndent", u"LeftIndent", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetLineSpacing", u"LineSpacing", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetLineSpacingRule", u"LineSpacingRule", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetBaseLineAlignment", u"BaseLineAlignment", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetBold", u"Bold", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetItalic", u"Italic", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetStrikeThrough", u"StrikeThrough", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetColorIndex", u"ColorIndex", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetSubscript", u"Subscript", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetSuperscript", u"Superscript", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetUnderline", u"Underline", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetSize", u"Size", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetName", u"Name", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "n"},
    {"SetScaling", u"Scaling", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"GetBorders", u"Borders", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetShading", u"Shading", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetRows", u"Rows", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"Cell", u"Cell", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "ll"},
    {"AutoFitBehavior", u"AutoFitBehavior", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "l"},
    {"SetDispId113", nullptr, 113, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId114", nullptr, 114, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId115", nullptr, 115, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId116", nullptr, 116, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetRowHeight", u"Height", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"AddTable", u"Add", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "oll"},
    {"GetCount", u"Count", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_I4, ""},
    {"RowsItem", u"Item", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "l"},
    {"SetDispId13", nullptr, 13, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId14", nullptr, 14, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId20", nullptr, 20, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId21", nullptr, 21, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId17", nullptr, 17, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId105", nullptr, 105, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetDispId106", nullptr, 106, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"BordersItem", u"Item", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "l"},
    {"SetLineStyle", u"LineStyle", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetBackgroundPatternColorIndex", u"BackgroundPatternColorIndex", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY,
        "l"},
    {"SetTexture", u"Texture", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetTopMargin", u"TopMargin", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetBottomMargin", u"BottomMargin", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetLeftMargin", u"LeftMargin", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetRightMargin", u"RightMargin", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetGutter", u"Gutter", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetPageWidth", u"PageWidth", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetPageHeight", u"PageHeight", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetPageOrientation", u"Orientation", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetFirstPageTray", u"FirstPageTray", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetOtherPagesTray", u"OtherPagesTray", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetVerticalAlignment", u"VerticalAlignment", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetMirrorMargins", u"MirrorMargins", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetHeaderDistance", u"HeaderDistance", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetFooterDistance", u"FooterDistance", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetSectionStart", u"SectionStart", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetOddAndEvenPagesHeaderFooter", u"OddAndEvenPagesHeaderFooter", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY,
        "l"},
    {"SetDifferentFirstPageHeaderFooter", u"DifferentFirstPageHeaderFooter", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT,
        VT_EMPTY, "l"},
    {"SetSuppressEndnotes", u"SuppressEndnotes", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"GetLineNumbering", u"LineNumbering", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetTextColumns", u"TextColumns", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"SetTwoPagesOnOne", u"TwoPagesOnOne", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "b"},
    {"SetDispId131", nullptr, 131, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetActive", u"Active", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"SetCount", u"SetCount", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "l"},
    {"GetFont", u"Font", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetParagraphFormat", u"ParagraphFormat", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetColumns", u"Columns", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetRange", u"Range", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"GetInformation", u"Information", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_VARIANT, "l"},
    {"SetTextOrientation", u"Orientation", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"GetInlineShapes", u"InlineShapes", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"Move", u"Move", DISPID_UNKNOWN, DISPATCH_METHOD, VT_I4, "RR"},
    {"MoveStart", u"MoveStart", DISPID_UNKNOWN, DISPATCH_METHOD, VT_I4, "RR"},
    {"Paste", u"Paste", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, ""},
    {"InsertBreak", u"InsertBreak", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "R"},
    {"GoTo", u"GoTo", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "RRRR"},
    {"MoveRight", u"MoveRight", DISPID_UNKNOWN, DISPATCH_METHOD, VT_I4, "RRR"},
    {"TypeText", u"TypeText", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "w"},
    {"TypeParagraph", u"TypeParagraph", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, ""},
    {"TypeBackspace", u"TypeBackspace", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, ""},
    {"SelectColumn", u"SelectColumn", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, ""},
    {"SetShapeHeight", u"Height", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"SetShapeWidth", u"Width", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "f"},
    {"InlineShapesItem", u"Item", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "l"},
    {"AddOLEObject", u"AddOLEObject", DISPID_UNKNOWN, DISPATCH_METHOD, VT_DISPATCH, "RRRRRRRR"},
    // Our own Word server's: the paper's page n starts at the Selection. Word refuses the name.
    {"MarkPageStart", u"TarselPageStart", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "l"},
};

// Almost every letter here is 'V', so FitsArgumentType accepts any VARIANT and only the count is
// enforced. All methods return VT_VARIANT. GetItem and SetItem share the name Item and differ only
// by property-get versus property-put flags and their one or two arguments. Quit here takes a
// single by-value VARIANT rather than three references.
constexpr DISPATCH_MEMBER kTaroMembers[] = {
    {"GetItem", u"Item", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_VARIANT, "V"},
    {"SetItem", u"Item", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "VV"},
    {"CancelMode", u"CancelMode", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"CancelSelectFrame", u"CancelSelectFrame", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"CancelSelectRange", u"CancelSelectRange", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"CharacterAttribute", u"CharacterAttribute", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT,
        "VVVVVVVVVVVVVVVVVVVVVVVVVVV"},
    {"CharacterSize", u"CharacterSize", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVV"},
    {"Columns", u"Columns", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"CursorDown", u"CursorDown", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"CursorLeft", u"CursorLeft", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"CursorRight", u"CursorRight", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"DocumentStyleDoubleLeaf", u"DocumentStyleDoubleLeaf", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVV"},
    {"DocumentStyleFont", u"DocumentStyleFont", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVV"},
    {"DocumentStyleLayout", u"DocumentStyleLayout", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVV"},
    {"DocumentStyleMargin", u"DocumentStyleMargin", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVV"},
    {"DocumentStylePage", u"DocumentStylePage", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVVVVVVVVVVV"},
    {"DocumentStylePageDecoration", u"DocumentStylePageDecoration", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT,
        "VVVVVVVVVVVVVVV"},
    {"DocumentStylePaper", u"DocumentStylePaper", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"DocumentStyleRoman", u"DocumentStyleRoman", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVVVVVVVVVV"},
    {"FormatCenter", u"FormatCenter", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"FormatLeft", u"FormatLeft", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"FormatRight", u"FormatRight", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"GetColumn", u"GetColumn", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"GetLineType", u"GetLineType", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"GetOptionEnvironment", u"GetOptionEnvironment", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"GetPage", u"GetPage", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"GetRow", u"GetRow", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"Indent", u"Indent", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVV"},
    {"InputBold", u"InputBold", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"InputCharacterSize", u"InputCharacterSize", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVV"},
    {"InputDecoration", u"InputDecoration", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVV"},
    {"InputFont", u"InputFont", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VV"},
    {"InputItalic", u"InputItalic", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"InputSizePoint", u"InputSizePoint", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"Insert", u"Insert", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"InsertOLEObject", u"InsertOLEObject", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVVV"},
    {"InsertPage", u"InsertPage", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"InsertPicture", u"InsertPicture", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVV"},
    {"InsertReturn", u"InsertReturn", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VV"},
    {"Jump", u"Jump", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVV"},
    {"Keisen", u"Keisen", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVV"},
    {"KeisenEnd", u"KeisenEnd", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"KeisenMode", u"KeisenMode", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVV"},
    {"KeisenStart", u"KeisenStart", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"NewDocument", u"NewDocument", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"OptionEnvironment", u"OptionEnvironment", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"PasteOLEObject", u"PasteOLEObject", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVVV"},
    {"RightCell", u"RightCell", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"Ruby", u"Ruby", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVVVVVVVVV"},
    {"SaveDocument", u"SaveDocument", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"SelectFrameID", u"SelectFrameID", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"SelectRangeStart", u"SelectRangeStart", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"SetDocumentStyle", u"SetDocumentStyle", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, ""},
    {"WarningMode", u"WarningMode", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"ZoomFrame", u"ZoomFrame", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "VVV"},
    {"ZoomFrameMode", u"ZoomFrameMode", DISPID_UNKNOWN, DISPATCH_METHOD, VT_VARIANT, "V"},
    {"GetTaroLibrary", u"TaroLibrary", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, VT_DISPATCH, ""},
    {"SetVisible", u"Visible", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "b"},
    {"SetWindowState", u"WindowState", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, VT_EMPTY, "l"},
    {"Quit", u"Quit", DISPID_UNKNOWN, DISPATCH_METHOD, VT_EMPTY, "V"},
};

// One row per member, in the order of the enumerations.
static_assert(std::size(kWordMembers) == static_cast<size_t>(WordMember::kCount));
// Only the counts are compared. A row swapped or inserted in the wrong place still compiles and
// routes calls to the neighbouring member, so keep rows and enumerators in lockstep.
static_assert(std::size(kTaroMembers) == static_cast<size_t>(TaroMember::kCount));

// Whether a value may be sent as an argument of the type letter.
bool FitsArgumentType(const VARIANT& value, char type)
{
    // An unknown letter falls to default and returns false, so a mistyped letter in a table makes
    // every call of that member throw DISP_E_TYPEMISMATCH. The check is on vt alone; no conversion
    // is attempted, so a VT_I2 sent for 'l' is refused.
    switch (type) {
    case 'l': return value.vt == VT_I4;
    case 'f': return value.vt == VT_R4;
    case 'b': return value.vt == VT_BOOL;
    case 'o': return value.vt == VT_DISPATCH;
    // The letters 'w' and 'n' are told apart only in the tables; both accept just VT_BSTR.
    case 'w':
    case 'n': return value.vt == VT_BSTR;
    // A by-reference slot must be exactly VT_BYREF|VT_VARIANT and carry a non-null pvarVal. A
    // reference that holds no pointer is refused here, before any call reaches the server.
    case 'R': return value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal != nullptr;
    // Any VARIANT passes, VT_EMPTY included, which is why the CTaroDispatch calls are checked only
    // for count.
    case 'V': return true;
    default: return false;
    }
}

// Wraps each caller's VARIANT pointer with VARIANT::ByRef, keeping the list order as the argument
// order. The server therefore receives by-reference slots that point at the caller's own VARIANTs,
// and those must outlive the call.
std::vector<VARIANT> ByReference(std::initializer_list<VARIANT*> arguments)
{
    std::vector<VARIANT> sent;
    for (VARIANT* argument : arguments)
        sent.push_back(VARIANT::ByRef(argument));
    return sent;
}

// This overload serves the fixed-length calls. Its size N is fixed at compile time, so SaveAs (11)
// and AddOLEObject (8) always send as many references as their rows have 'R' letters.
template <size_t N> std::vector<VARIANT> ByReference(const std::array<VARIANT*, N>& arguments)
{
    std::vector<VARIANT> sent;
    for (VARIANT* argument : arguments)
        sent.push_back(VARIANT::ByRef(argument));
    return sent;
}

// Code-page-932 text, as the framework turns it into a BSTR.
VARIANT NarrowText(const char* text) { return VARIANT::String(Cp932ToWide(text != nullptr ? text : "")); }
// A null pointer becomes an empty BSTR, so TypeText(nullptr) still sends a VT_BSTR and passes the
// 'w' check instead of failing.
VARIANT WideText(const char16_t* text) { return VARIANT::String(text != nullptr ? text : u""); }

}  // namespace

// Validates before invoking, so a malformed call throws COleException and never reaches the
// server. For PhoneticGuide's "wllln", five arguments are required: a BSTR, three VT_I4 and
// another BSTR. Four arguments would raise DISP_E_BADPARAMCOUNT, and a VT_R4 in second place would
// raise DISP_E_TYPEMISMATCH.
VARIANT CallDispatchMember(
    const COleDispatchDriver& driver, const DISPATCH_MEMBER& member, std::vector<VARIANT> arguments)
{
    // The count is checked first, so the type loop below can index member.arguments without going
    // past its end.
    if (arguments.size() != member.arguments.size())
        throw COleException(DISP_E_BADPARAMCOUNT);
    // Checks position by position against the letter at the same index; the first mismatch stops
    // the call.
    for (size_t i = 0; i < arguments.size(); ++i)
        if (!FitsArgumentType(arguments[i], member.arguments[i]))
            throw COleException(DISP_E_TYPEMISMATCH);
    // Named rows are looked up on every call against whatever object the driver holds. Rows with a
    // nullptr name skip the lookup and use fixedId as given.
    const DISPID id = member.name != nullptr ? driver.LookUp(member.name) : member.fixedId;
    // The argument vector is moved into InvokeHelper and its result VARIANT is returned untouched;
    // callers decide whether to read pdispVal, lVal or the whole value.
    return driver.InvokeHelper(id, member.flags, member.result, std::move(arguments));
}

// Exposes the table read-only, in enum order, so other code can read a row by the same index Call
// uses.
std::span<const DISPATCH_MEMBER> WordMembers() { return kWordMembers; }

std::span<const DISPATCH_MEMBER> TaroMembers() { return kTaroMembers; }

// --- Word

VARIANT CWordDispatch::Call(WordMember member, std::vector<VARIANT> arguments) const
{
    // The member must be below WordMember::kCount; the value is used as a plain array index with
    // no range check.
    return CallDispatchMember(*this, kWordMembers[static_cast<size_t>(member)], std::move(arguments));
}

CWordDispatch::Object CWordDispatch::CallForObject(WordMember member, std::vector<VARIANT> arguments) const
{
    // Reads pdispVal directly, so use it only for rows whose result is VT_DISPATCH; for other rows
    // that field holds nothing meaningful.
    return Call(member, std::move(arguments)).pdispVal;
}

// Called with no arguments, matching the row's empty letter string; passing any argument would
// throw DISP_E_BADPARAMCOUNT.
CWordDispatch::Object CWordDispatch::GetDocuments() const { return CallForObject(WordMember::GetDocuments); }

// Any nonzero BOOL collapses to true, so the VARIANT built is always VT_BOOL, as the 'b' letter
// requires.
void CWordDispatch::SetVisible(BOOL visible) const { Call(WordMember::SetVisible, {VARIANT::Bool(visible != 0)}); }

void CWordDispatch::SetWindowState(LONG state) const { Call(WordMember::SetWindowState, {VARIANT::Long(state)}); }

void CWordDispatch::Quit(VARIANT* saveChanges, VARIANT* originalFormat, VARIANT* routeDocument) const
{
    // Sends the three pointers in the order saveChanges, originalFormat, routeDocument to match
    // "RRR". Each one must point at a VARIANT, because a null pointer fails the 'R' check.
    Call(WordMember::Quit, ByReference({saveChanges, originalFormat, routeDocument}));
}

CWordDispatch::Object CWordDispatch::AddDocument(VARIANT* templateName, VARIANT* newTemplate) const
{
    // Shares the dispatch name Add with AddTable. On this driver it must wrap the collection
    // returned by GetDocuments for the lookup to find the document-adding member.
    return CallForObject(WordMember::AddDocument, ByReference({templateName, newTemplate}));
}

CWordDispatch::Object CWordDispatch::GetTables() const { return CallForObject(WordMember::GetTables); }

CWordDispatch::Object CWordDispatch::GetPageSetup() const { return CallForObject(WordMember::GetPageSetup); }

CWordDispatch::Object CWordDispatch::GetActiveWindow() const { return CallForObject(WordMember::GetActiveWindow); }

void CWordDispatch::SaveAs(const std::array<VARIANT*, 11>& arguments) const
{
    // The array's eleven pointers map one-to-one onto the eleven 'R' letters of the SaveAs row, in
    // array order.
    Call(WordMember::SaveAs, ByReference(arguments));
}

CWordDispatch::Object CWordDispatch::Range(VARIANT* start, VARIANT* end) const
{
    // This is the method form of Range, taking start and end references. GetRange below uses the
    // same name as a property get with no arguments.
    return CallForObject(WordMember::Range, ByReference({start, end}));
}

CWordDispatch::Object CWordDispatch::GetActivePane() const { return CallForObject(WordMember::GetActivePane); }

CWordDispatch::Object CWordDispatch::GetSelection() const { return CallForObject(WordMember::GetSelection); }

// Invoked as a method with no arguments and no result; the row's result type is VT_EMPTY.
void CWordDispatch::Select() const { Call(WordMember::Select); }

void CWordDispatch::PhoneticGuide(
    const char16_t* text, LONG alignment, LONG raise, LONG fontSize, const char* fontName) const
{
    // Builds the five arguments in the order of "wllln". The text goes through WideText and the
    // font name through NarrowText, so null text or a null face still arrives as an empty BSTR.
    Call(WordMember::PhoneticGuide,
        {WideText(text), VARIANT::Long(alignment), VARIANT::Long(raise), VARIANT::Long(fontSize),
            NarrowText(fontName)});
}

void CWordDispatch::SetAlignment(LONG alignment) const { Call(WordMember::SetAlignment, {VARIANT::Long(alignment)}); }

// Indents are sent as VT_R4 built from float, since the 'f' letter refuses VT_R8; callers with
// double values narrow them first.
void CWordDispatch::SetRightIndent(float points) const { Call(WordMember::SetRightIndent, {VARIANT::Float(points)}); }

void CWordDispatch::SetLeftIndent(float points) const { Call(WordMember::SetLeftIndent, {VARIANT::Float(points)}); }

void CWordDispatch::SetLineSpacing(float spacing) const { Call(WordMember::SetLineSpacing, {VARIANT::Float(spacing)}); }

void CWordDispatch::SetLineSpacingRule(LONG rule) const { Call(WordMember::SetLineSpacingRule, {VARIANT::Long(rule)}); }

void CWordDispatch::SetBaseLineAlignment(LONG alignment) const
{
    Call(WordMember::SetBaseLineAlignment, {VARIANT::Long(alignment)});
}

// Takes LONG rather than BOOL because the row's letter is 'l'. A VT_BOOL value would be refused,
// so these character attributes always go out as VT_I4.
void CWordDispatch::SetBold(LONG bold) const { Call(WordMember::SetBold, {VARIANT::Long(bold)}); }

void CWordDispatch::SetItalic(LONG italic) const { Call(WordMember::SetItalic, {VARIANT::Long(italic)}); }

void CWordDispatch::SetStrikeThrough(LONG strike) const { Call(WordMember::SetStrikeThrough, {VARIANT::Long(strike)}); }

void CWordDispatch::SetColorIndex(LONG index) const { Call(WordMember::SetColorIndex, {VARIANT::Long(index)}); }

void CWordDispatch::SetSubscript(LONG subscript) const { Call(WordMember::SetSubscript, {VARIANT::Long(subscript)}); }

void CWordDispatch::SetSuperscript(LONG superscript) const
{
    Call(WordMember::SetSuperscript, {VARIANT::Long(superscript)});
}

void CWordDispatch::SetUnderline(LONG underline) const { Call(WordMember::SetUnderline, {VARIANT::Long(underline)}); }

void CWordDispatch::SetSize(float points) const { Call(WordMember::SetSize, {VARIANT::Float(points)}); }

// The face name is CP932 text converted by NarrowText and sent under the 'n' letter; a null face
// sends an empty name.
void CWordDispatch::SetName(const char* face) const { Call(WordMember::SetName, {NarrowText(face)}); }

void CWordDispatch::SetScaling(LONG percent) const { Call(WordMember::SetScaling, {VARIANT::Long(percent)}); }

CWordDispatch::Object CWordDispatch::GetBorders() const { return CallForObject(WordMember::GetBorders); }

CWordDispatch::Object CWordDispatch::GetShading() const { return CallForObject(WordMember::GetShading); }

CWordDispatch::Object CWordDispatch::GetRows() const { return CallForObject(WordMember::GetRows); }

// Row comes first and column second, matching the order of the "ll" letters; the row expects a
// VT_DISPATCH result, read from pdispVal.
CWordDispatch::Object CWordDispatch::Cell(LONG row, LONG column) const
{
    return CallForObject(WordMember::Cell, {VARIANT::Long(row), VARIANT::Long(column)});
}

void CWordDispatch::AutoFitBehavior(LONG behavior) const
{
    Call(WordMember::AutoFitBehavior, {VARIANT::Long(behavior)});
}

// The row has no name, so the call is sent straight to the fixed id given in the table, without a
// lookup, as a float property put.
void CWordDispatch::SetDispId113(float value) const { Call(WordMember::SetDispId113, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId114(float value) const { Call(WordMember::SetDispId114, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId115(float value) const { Call(WordMember::SetDispId115, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId116(float value) const { Call(WordMember::SetDispId116, {VARIANT::Float(value)}); }

// Shares the dispatch name Height with SetShapeHeight; which one runs depends on whether the
// driver wraps a row or a shape.
void CWordDispatch::SetRowHeight(float points) const { Call(WordMember::SetRowHeight, {VARIANT::Float(points)}); }

CWordDispatch::Object CWordDispatch::AddTable(const Object& range, LONG rows, LONG columns) const
{
    // The range object goes out as VT_DISPATCH for the 'o' letter, followed by two VT_I4 counts.
    // Passing a range wrapped any other way fails the type check.
    return CallForObject(WordMember::AddTable, {VARIANT::Object(range), VARIANT::Long(rows), VARIANT::Long(columns)});
}

// The row declares a VT_I4 result, so lVal is read directly.
LONG CWordDispatch::GetCount() const { return Call(WordMember::GetCount).lVal; }

// The name Item is shared with BordersItem and InlineShapesItem, each taking one VT_I4 index; the
// object the driver wraps picks the collection.
CWordDispatch::Object CWordDispatch::RowsItem(LONG index) const
{
    return CallForObject(WordMember::RowsItem, {VARIANT::Long(index)});
}

// This is one of the fixed-id float setters. Like the other nameless rows, it bypasses name lookup
// and relies on the id in the table.
void CWordDispatch::SetDispId13(float value) const { Call(WordMember::SetDispId13, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId14(float value) const { Call(WordMember::SetDispId14, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId20(float value) const { Call(WordMember::SetDispId20, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId21(float value) const { Call(WordMember::SetDispId21, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId17(float value) const { Call(WordMember::SetDispId17, {VARIANT::Float(value)}); }

void CWordDispatch::SetDispId105(float value) const { Call(WordMember::SetDispId105, {VARIANT::Float(value)}); }

// Unlike the neighbouring fixed-id setters, this one is a VT_I4 put, matching its 'l' letter.
void CWordDispatch::SetDispId106(LONG value) const { Call(WordMember::SetDispId106, {VARIANT::Long(value)}); }

CWordDispatch::Object CWordDispatch::BordersItem(LONG index) const
{
    return CallForObject(WordMember::BordersItem, {VARIANT::Long(index)});
}

void CWordDispatch::SetLineStyle(LONG style) const { Call(WordMember::SetLineStyle, {VARIANT::Long(style)}); }

void CWordDispatch::SetBackgroundPatternColorIndex(LONG index) const
{
    Call(WordMember::SetBackgroundPatternColorIndex, {VARIANT::Long(index)});
}

void CWordDispatch::SetTexture(LONG texture) const { Call(WordMember::SetTexture, {VARIANT::Long(texture)}); }

void CWordDispatch::SetTopMargin(float points) const { Call(WordMember::SetTopMargin, {VARIANT::Float(points)}); }

void CWordDispatch::SetBottomMargin(float points) const { Call(WordMember::SetBottomMargin, {VARIANT::Float(points)}); }

void CWordDispatch::SetLeftMargin(float points) const { Call(WordMember::SetLeftMargin, {VARIANT::Float(points)}); }

void CWordDispatch::SetRightMargin(float points) const { Call(WordMember::SetRightMargin, {VARIANT::Float(points)}); }

void CWordDispatch::SetGutter(float points) const { Call(WordMember::SetGutter, {VARIANT::Float(points)}); }

void CWordDispatch::SetPageWidth(float points) const { Call(WordMember::SetPageWidth, {VARIANT::Float(points)}); }

void CWordDispatch::SetPageHeight(float points) const { Call(WordMember::SetPageHeight, {VARIANT::Float(points)}); }

// Shares the name Orientation with SetTextOrientation; both send one VT_I4 and differ only by the
// object the driver wraps.
void CWordDispatch::SetPageOrientation(LONG orientation) const
{
    Call(WordMember::SetPageOrientation, {VARIANT::Long(orientation)});
}

void CWordDispatch::SetFirstPageTray(LONG tray) const { Call(WordMember::SetFirstPageTray, {VARIANT::Long(tray)}); }

void CWordDispatch::SetOtherPagesTray(LONG tray) const { Call(WordMember::SetOtherPagesTray, {VARIANT::Long(tray)}); }

void CWordDispatch::SetVerticalAlignment(LONG alignment) const
{
    Call(WordMember::SetVerticalAlignment, {VARIANT::Long(alignment)});
}

void CWordDispatch::SetMirrorMargins(LONG mirror) const { Call(WordMember::SetMirrorMargins, {VARIANT::Long(mirror)}); }

void CWordDispatch::SetHeaderDistance(float points) const
{
    Call(WordMember::SetHeaderDistance, {VARIANT::Float(points)});
}

void CWordDispatch::SetFooterDistance(float points) const
{
    Call(WordMember::SetFooterDistance, {VARIANT::Float(points)});
}

void CWordDispatch::SetSectionStart(LONG start) const { Call(WordMember::SetSectionStart, {VARIANT::Long(start)}); }

void CWordDispatch::SetOddAndEvenPagesHeaderFooter(LONG value) const
{
    Call(WordMember::SetOddAndEvenPagesHeaderFooter, {VARIANT::Long(value)});
}

void CWordDispatch::SetDifferentFirstPageHeaderFooter(LONG value) const
{
    Call(WordMember::SetDifferentFirstPageHeaderFooter, {VARIANT::Long(value)});
}

void CWordDispatch::SetSuppressEndnotes(LONG value) const
{
    Call(WordMember::SetSuppressEndnotes, {VARIANT::Long(value)});
}

CWordDispatch::Object CWordDispatch::GetLineNumbering() const { return CallForObject(WordMember::GetLineNumbering); }

CWordDispatch::Object CWordDispatch::GetTextColumns() const { return CallForObject(WordMember::GetTextColumns); }

// Nonzero collapses to true so the value is VT_BOOL for the 'b' letter, as in SetVisible.
void CWordDispatch::SetTwoPagesOnOne(BOOL value) const
{
    Call(WordMember::SetTwoPagesOnOne, {VARIANT::Bool(value != 0)});
}

// A fixed-id VT_I4 put, so no name lookup happens.
void CWordDispatch::SetDispId131(LONG value) const { Call(WordMember::SetDispId131, {VARIANT::Long(value)}); }

void CWordDispatch::SetActive(LONG active) const { Call(WordMember::SetActive, {VARIANT::Long(active)}); }

// Despite its name, the row is a method call named SetCount with one VT_I4 argument, not a
// property put of Count.
void CWordDispatch::SetCount(LONG count) const { Call(WordMember::SetCount, {VARIANT::Long(count)}); }

CWordDispatch::Object CWordDispatch::GetFont() const { return CallForObject(WordMember::GetFont); }

CWordDispatch::Object CWordDispatch::GetParagraphFormat() const
{
    return CallForObject(WordMember::GetParagraphFormat);
}

CWordDispatch::Object CWordDispatch::GetColumns() const { return CallForObject(WordMember::GetColumns); }

CWordDispatch::Object CWordDispatch::GetRange() const { return CallForObject(WordMember::GetRange); }

// The row's result is VT_VARIANT, so the whole VARIANT is returned and the caller must check its
// vt before reading a field.
VARIANT CWordDispatch::GetInformation(LONG type) const
{
    return Call(WordMember::GetInformation, {VARIANT::Long(type)});
}

void CWordDispatch::SetTextOrientation(LONG orientation) const
{
    Call(WordMember::SetTextOrientation, {VARIANT::Long(orientation)});
}

CWordDispatch::Object CWordDispatch::GetInlineShapes() const { return CallForObject(WordMember::GetInlineShapes); }

// Both arguments go by reference in unit, count order, and the row's VT_I4 result is read from
// lVal.
LONG CWordDispatch::Move(VARIANT* unit, VARIANT* count) const
{
    return Call(WordMember::Move, ByReference({unit, count})).lVal;
}

LONG CWordDispatch::MoveStart(VARIANT* unit, VARIANT* count) const
{
    return Call(WordMember::MoveStart, ByReference({unit, count})).lVal;
}

void CWordDispatch::Paste() const { Call(WordMember::Paste); }

void CWordDispatch::InsertBreak(VARIANT* type) const { Call(WordMember::InsertBreak, ByReference({type})); }

// Sends four references in the order what, which, count, name to match "RRRR"; the result is read
// as an object.
CWordDispatch::Object CWordDispatch::GoTo(VARIANT* what, VARIANT* which, VARIANT* count, VARIANT* name) const
{
    return CallForObject(WordMember::GoTo, ByReference({what, which, count, name}));
}

// Three references in unit, count, extend order; the VT_I4 result is read from lVal.
LONG CWordDispatch::MoveRight(VARIANT* unit, VARIANT* count, VARIANT* extend) const
{
    return Call(WordMember::MoveRight, ByReference({unit, count, extend})).lVal;
}

// Sent as a BSTR through WideText under the 'w' letter, so null text types nothing rather than
// failing.
void CWordDispatch::TypeText(const char16_t* text) const { Call(WordMember::TypeText, {WideText(text)}); }

void CWordDispatch::TypeParagraph() const { Call(WordMember::TypeParagraph); }

// Sends the page number as one VT_I4, the only argument the row accepts.
void CWordDispatch::MarkPageStart(LONG page) const { Call(WordMember::MarkPageStart, {VARIANT::Long(page)}); }

void CWordDispatch::TypeBackspace() const { Call(WordMember::TypeBackspace); }

void CWordDispatch::SelectColumn() const { Call(WordMember::SelectColumn); }

// Shares Height with SetRowHeight and Width with nothing else; the float is sent as VT_R4.
void CWordDispatch::SetShapeHeight(float points) const { Call(WordMember::SetShapeHeight, {VARIANT::Float(points)}); }

void CWordDispatch::SetShapeWidth(float points) const { Call(WordMember::SetShapeWidth, {VARIANT::Float(points)}); }

CWordDispatch::Object CWordDispatch::InlineShapesItem(LONG index) const
{
    return CallForObject(WordMember::InlineShapesItem, {VARIANT::Long(index)});
}

CWordDispatch::Object CWordDispatch::AddOLEObject(const std::array<VARIANT*, 8>& arguments) const
{
    // The eight pointers map in order onto the eight 'R' letters, and the result is read as an
    // object.
    return CallForObject(WordMember::AddOLEObject, ByReference(arguments));
}

// --- Ichitaro

VARIANT CTaroDispatch::Call(TaroMember member, Arguments arguments) const
{
    // Takes the same checking and invoke path as the CWordDispatch side, indexed into
    // kTaroMembers, so the member must be below TaroMember::kCount.
    return CallDispatchMember(*this, kTaroMembers[static_cast<size_t>(member)], std::move(arguments));
}

// The index is sent as given; 'V' accepts any type, so only the presence of exactly one argument
// is checked.
VARIANT CTaroDispatch::GetItem(const VARIANT& index) const { return Call(TaroMember::GetItem, {index}); }

void CTaroDispatch::SetItem(const VARIANT& index, const VARIANT& value) const
{
    // Index first and value second, matching the two 'V' letters of the property-put row that
    // shares the name Item with GetItem.
    Call(TaroMember::SetItem, {index, value});
}

VARIANT CTaroDispatch::CancelMode() const { return Call(TaroMember::CancelMode); }

VARIANT CTaroDispatch::CancelSelectFrame() const { return Call(TaroMember::CancelSelectFrame); }

VARIANT CTaroDispatch::CancelSelectRange() const { return Call(TaroMember::CancelSelectRange); }

VARIANT CTaroDispatch::CharacterAttribute(Arguments arguments) const
{
    // Only the count is enforced, so the caller must pass exactly as many VARIANTs as the row has
    // 'V' letters, filling unused positions itself.
    return Call(TaroMember::CharacterAttribute, std::move(arguments));
}

VARIANT CTaroDispatch::CharacterSize(Arguments arguments) const
{
    return Call(TaroMember::CharacterSize, std::move(arguments));
}

VARIANT CTaroDispatch::Columns(Arguments arguments) const { return Call(TaroMember::Columns, std::move(arguments)); }

VARIANT CTaroDispatch::CursorDown(Arguments arguments) const
{
    return Call(TaroMember::CursorDown, std::move(arguments));
}

VARIANT CTaroDispatch::CursorLeft(Arguments arguments) const
{
    return Call(TaroMember::CursorLeft, std::move(arguments));
}

VARIANT CTaroDispatch::CursorRight(Arguments arguments) const
{
    return Call(TaroMember::CursorRight, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStyleDoubleLeaf(Arguments arguments) const
{
    return Call(TaroMember::DocumentStyleDoubleLeaf, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStyleFont(Arguments arguments) const
{
    return Call(TaroMember::DocumentStyleFont, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStyleLayout(Arguments arguments) const
{
    return Call(TaroMember::DocumentStyleLayout, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStyleMargin(Arguments arguments) const
{
    return Call(TaroMember::DocumentStyleMargin, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStylePage(Arguments arguments) const
{
    return Call(TaroMember::DocumentStylePage, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStylePageDecoration(Arguments arguments) const
{
    return Call(TaroMember::DocumentStylePageDecoration, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStylePaper(Arguments arguments) const
{
    return Call(TaroMember::DocumentStylePaper, std::move(arguments));
}

VARIANT CTaroDispatch::DocumentStyleRoman(Arguments arguments) const
{
    return Call(TaroMember::DocumentStyleRoman, std::move(arguments));
}

VARIANT CTaroDispatch::FormatCenter(Arguments arguments) const
{
    return Call(TaroMember::FormatCenter, std::move(arguments));
}

// Takes no arguments, unlike FormatCenter and FormatRight, whose rows each expect one.
VARIANT CTaroDispatch::FormatLeft() const { return Call(TaroMember::FormatLeft); }

VARIANT CTaroDispatch::FormatRight(Arguments arguments) const
{
    return Call(TaroMember::FormatRight, std::move(arguments));
}

VARIANT CTaroDispatch::GetColumn() const { return Call(TaroMember::GetColumn); }

VARIANT CTaroDispatch::GetLineType() const { return Call(TaroMember::GetLineType); }

VARIANT CTaroDispatch::GetOptionEnvironment() const { return Call(TaroMember::GetOptionEnvironment); }

VARIANT CTaroDispatch::GetPage() const { return Call(TaroMember::GetPage); }

VARIANT CTaroDispatch::GetRow() const { return Call(TaroMember::GetRow); }

VARIANT CTaroDispatch::Indent(Arguments arguments) const { return Call(TaroMember::Indent, std::move(arguments)); }

VARIANT CTaroDispatch::InputBold(Arguments arguments) const
{
    return Call(TaroMember::InputBold, std::move(arguments));
}

VARIANT CTaroDispatch::InputCharacterSize(Arguments arguments) const
{
    return Call(TaroMember::InputCharacterSize, std::move(arguments));
}

VARIANT CTaroDispatch::InputDecoration(Arguments arguments) const
{
    return Call(TaroMember::InputDecoration, std::move(arguments));
}

VARIANT CTaroDispatch::InputFont(Arguments arguments) const
{
    return Call(TaroMember::InputFont, std::move(arguments));
}

VARIANT CTaroDispatch::InputItalic(Arguments arguments) const
{
    return Call(TaroMember::InputItalic, std::move(arguments));
}

VARIANT CTaroDispatch::InputSizePoint(Arguments arguments) const
{
    return Call(TaroMember::InputSizePoint, std::move(arguments));
}

VARIANT CTaroDispatch::Insert(Arguments arguments) const { return Call(TaroMember::Insert, std::move(arguments)); }

VARIANT CTaroDispatch::InsertOLEObject(Arguments arguments) const
{
    return Call(TaroMember::InsertOLEObject, std::move(arguments));
}

VARIANT CTaroDispatch::InsertPage(Arguments arguments) const
{
    return Call(TaroMember::InsertPage, std::move(arguments));
}

VARIANT CTaroDispatch::InsertPicture(Arguments arguments) const
{
    return Call(TaroMember::InsertPicture, std::move(arguments));
}

VARIANT CTaroDispatch::InsertReturn(Arguments arguments) const
{
    return Call(TaroMember::InsertReturn, std::move(arguments));
}

VARIANT CTaroDispatch::Jump(Arguments arguments) const { return Call(TaroMember::Jump, std::move(arguments)); }

VARIANT CTaroDispatch::Keisen(Arguments arguments) const { return Call(TaroMember::Keisen, std::move(arguments)); }

VARIANT CTaroDispatch::KeisenEnd() const { return Call(TaroMember::KeisenEnd); }

VARIANT CTaroDispatch::KeisenMode(Arguments arguments) const
{
    return Call(TaroMember::KeisenMode, std::move(arguments));
}

VARIANT CTaroDispatch::KeisenStart() const { return Call(TaroMember::KeisenStart); }

VARIANT CTaroDispatch::NewDocument() const { return Call(TaroMember::NewDocument); }

VARIANT CTaroDispatch::OptionEnvironment(const VARIANT& options) const
{
    // The options VARIANT becomes the single argument the row expects; any type passes the 'V'
    // check.
    return Call(TaroMember::OptionEnvironment, {options});
}

VARIANT CTaroDispatch::PasteOLEObject(Arguments arguments) const
{
    return Call(TaroMember::PasteOLEObject, std::move(arguments));
}

VARIANT CTaroDispatch::RightCell(Arguments arguments) const
{
    return Call(TaroMember::RightCell, std::move(arguments));
}

VARIANT CTaroDispatch::Ruby(Arguments arguments) const { return Call(TaroMember::Ruby, std::move(arguments)); }

VARIANT CTaroDispatch::SaveDocument(const VARIANT& fileName) const
{
    // The file name is sent as passed, in whatever VARIANT type the caller built.
    return Call(TaroMember::SaveDocument, {fileName});
}

VARIANT CTaroDispatch::SelectFrameID(Arguments arguments) const
{
    return Call(TaroMember::SelectFrameID, std::move(arguments));
}

VARIANT CTaroDispatch::SelectRangeStart(Arguments arguments) const
{
    return Call(TaroMember::SelectRangeStart, std::move(arguments));
}

VARIANT CTaroDispatch::SetDocumentStyle() const { return Call(TaroMember::SetDocumentStyle); }

// The flag is wrapped as VT_BOOL, although the 'V' letter would accept any type.
VARIANT CTaroDispatch::WarningMode(bool on) const { return Call(TaroMember::WarningMode, {VARIANT::Bool(on)}); }

VARIANT CTaroDispatch::ZoomFrame(Arguments arguments) const
{
    return Call(TaroMember::ZoomFrame, std::move(arguments));
}

VARIANT CTaroDispatch::ZoomFrameMode(Arguments arguments) const
{
    return Call(TaroMember::ZoomFrameMode, std::move(arguments));
}

// Reads pdispVal from the returned VARIANT and hands it back as a std::shared_ptr<IDispatch>.
std::shared_ptr<IDispatch> CTaroDispatch::GetTaroLibrary() const { return Call(TaroMember::GetTaroLibrary).pdispVal; }

// A nonzero BOOL is normalized to true before being sent as VT_BOOL.
void CTaroDispatch::SetVisible(BOOL visible) const { Call(TaroMember::SetVisible, {VARIANT::Bool(visible != 0)}); }

void CTaroDispatch::SetWindowState(LONG state) const { Call(TaroMember::SetWindowState, {VARIANT::Long(state)}); }

// The single mode VARIANT matches the one 'V' letter of this Quit row, unlike the three references
// of the CWordDispatch Quit.
void CTaroDispatch::Quit(const VARIANT& mode) const { Call(TaroMember::Quit, {mode}); }
