/*
 * Serves a subset of Word's automation object model over IDispatch and builds an in-memory
 * document that SaveAs writes as a Word package. Every object is a CWordObject tagged with a Kind,
 * and all objects made from one Application share a STATE holding the model, the selection, a
 * generation counter, the last saved path and an opener callback. GetIDsOfNames and Invoke route
 * each call through the kMembers table to a handler, which reads its arguments through the
 * checking helpers; a failed check throws WORD_MODEL_ERROR, and Invoke turns it into
 * DISP_E_EXCEPTION. Documents.Add must run before any document member works. Each Add or Quit
 * bumps the generation, after which every object from the earlier document is refused.
 */
#include "export/word_server/word_server.h"

#include "export/word_server/word_server_codes.h"
#include "export/word_server/word_server_docx.h"
#include "export/word_server/word_server_model.h"
#include "export/word_server/word_server_pictures.h"
#include "export/word_server/word_server_selection.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <span>
#include <stdexcept>
#include <new>
#include <vector>

namespace {

// RegisterWordServer registers nothing when some server already holds this ProgID.
constexpr char kProgId[] = "Word.Application";

// Bounds of the values the server takes, as Word's own dialogs bound them.
constexpr float kMaxLength = 1584;  // 22 inches, in points
// This bound applies to Font.Size and to both the raise and the font size of PhoneticGuide.
constexpr float kMaxFontSize = 1638;
constexpr int kMaxScaling = 600;
// These are inclusive upper bounds for Tables.Add; the lower bound for both rows and columns is 1.
constexpr int kMaxTableRows = 32767;
constexpr int kMaxTableColumns = 63;
// TextColumns.SetCount accepts 1 up to this count.
constexpr int kMaxTextColumns = 45;
// Font.Name and the PhoneticGuide font name are limited to this many UTF-16 units.
constexpr int kMaxFaceName = 64;
// Font.ColorIndex and Shading.BackgroundPatternColorIndex accept 0 through this value, inclusive.
constexpr int kMaxColorIndex = 16;
// TarselPageStart accepts pages from 2 up to this number.
constexpr int kMaxPages = 32767;
// A table's Borders.Item takes -1 through -6, which are stored as sides 0 through 5.
constexpr int kTableBorderSides = 6;
// Selection.Information's horizontal position relative to the page: without a page layout the
// server answers 0, so the export's loop after a vertical table adds no paragraph marks.
constexpr int kHorizontalPositionRelativeToPage = 5;
// This is the only What value GoTo accepts; it is also the value assumed when the argument is
// missing.
constexpr int kGoToPage = 1;
// Move, MoveRight and MoveStart refuse every unit except this one.
constexpr int kCharacterUnit = 1;
// InsertBreak uses this break type when its argument is left out.
constexpr int kDefaultBreak = 7;
// The name ids begin here, above every fixed dispatch id.
constexpr DISPID kFirstNameId = 1000;

// Invoke catches this exception and reports the text as the EXCEPINFO description, returning
// DISP_E_EXCEPTION.
[[noreturn]] void Refuse(const std::u16string& what) { throw WORD_MODEL_ERROR{what}; }

// These messages reach the caller as exception descriptions, so they are written in the user's
// language.
constexpr char16_t kBadArgument[] = u"引数が正しくありません。";
constexpr char16_t kNoDocument[] = u"文書がありません。";
constexpr char16_t kBadCell[] = u"表のセルの位置が正しくありません。";
constexpr char16_t kUnsupported[] = u"この操作はできません。";

// Rows of kMembers are matched by kind, so one name such as Range, Count or Item can run a
// different handler, or be missing, depending on the object's kind.
enum class Kind {
    Application, Documents, Document, Window, Pane, Selection, Range, Font, ParagraphFormat, Borders, Border,
    Shading, PageSetup, LineNumbering, TextColumns, Tables, Table, Rows, Row, Columns, Cell, InlineShapes,
    InlineShape
};

// One STATE is shared by every object of a server instance. The model and selection are created
// together by Documents.Add and released together by Quit.
struct STATE {
    std::unique_ptr<CWordDocumentModel> model;
    std::unique_ptr<CWordSelection> selection;
    // This counter is bumped on every Add and Quit. An object whose remembered generation differs
    // from it is refused by Model().
    int generation = 0;
    // This is set only by a successful SaveAs and cleared only by Documents.Add, so it survives
    // Quit.
    std::string savedPath;
    WordDocumentOpener opener;
};

class CWordObject;
using Arguments = std::vector<VARIANT>;
using Handler = void (*)(CWordObject& self, Arguments& arguments, VARIANT* result);

// Each row of kMembers describes one member. A member with a null name is reached only through its
// fixed id; flags must overlap the caller's invoke flags; the argument count must match exactly.
struct MEMBER {
    Kind kind;
    const char16_t* name;  // null for a member known by its fixed id
    DISPID fixedId;
    WORD flags;
    int argumentCount;
    Handler handler;
};

// --- arguments: by-reference VARIANTs are followed; each kind accepts Word's convertible types

const VARIANT& At(const Arguments& arguments, size_t index)
{
    // at() throws std::out_of_range for an index past the arguments, which Invoke reports as
    // DISP_E_BADPARAMCOUNT. A by-reference VARIANT is followed one level, and a null target is
    // refused.
    const VARIANT& value = arguments.at(index);
    if (value.vt == (VT_BYREF | VT_VARIANT)) {
        if (value.pvarVal == nullptr)
            Refuse(kBadArgument);
        return *value.pvarVal;
    }
    return value;
}

// A left-out argument passes the kind checks below only through LongOr or an explicit Missing
// test; Number refuses it otherwise.
bool Missing(const Arguments& arguments, size_t index) { return At(arguments, index).IsMissing(); }

// Numbers and booleans become a double; true gives -1 and false gives 0. Strings and every other
// type are refused, not converted.
double Number(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I4: return value.lVal;
    case VT_R4: return value.fltVal;
    case VT_R8: return value.dblVal;
    case VT_BOOL: return value.boolVal != 0 ? -1 : 0;
    default: Refuse(kBadArgument);
    }
}

// The value must be finite, whole and within 32 bits. For example, 3.0 gives 3, 2.5 is refused,
// 1e10 is refused, and a true boolean gives -1.
int Long(const Arguments& arguments, size_t index)
{
    const double value = Number(At(arguments, index));
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0 || value != std::trunc(value))
        Refuse(kBadArgument);
    return static_cast<int>(value);
}

// Only a missing argument takes the default; a present but invalid value is still refused.
int LongOr(const Arguments& arguments, size_t index, int absent)
{
    return Missing(arguments, index) ? absent : Long(arguments, index);
}

// Both bounds are inclusive.
int LongIn(const Arguments& arguments, size_t index, int low, int high)
{
    const int value = Long(arguments, index);
    if (value < low || value > high)
        Refuse(kBadArgument);
    return value;
}

// Fractions are allowed here, but NaN and infinities are refused. With kMaxLength as the high
// bound, 1584 passes and 1584.5 is refused.
float FloatIn(const Arguments& arguments, size_t index, float low, float high)
{
    const double value = Number(At(arguments, index));
    if (!std::isfinite(value) || value < low || value > high)
        Refuse(kBadArgument);
    return static_cast<float>(value);
}

// Length covers 0 to 1584 points. Indent also allows the same span below zero, for negative
// indents.
float Length(const Arguments& arguments, size_t index) { return FloatIn(arguments, index, 0, kMaxLength); }
float Indent(const Arguments& arguments, size_t index) { return FloatIn(arguments, index, -kMaxLength, kMaxLength); }

// The value is accepted only when it appears in the given code table, that is, when WordCodeValue
// finds it.
int Code(const Arguments& arguments, size_t index, std::span<const WORD_CODE> table)
{
    const int value = Long(arguments, index);
    if (WordCodeValue(table, value) == nullptr)
        Refuse(kBadArgument);
    return value;
}

// Only a BSTR is accepted; numbers are not turned into text.
std::u16string Text(const Arguments& arguments, size_t index)
{
    const VARIANT& value = At(arguments, index);
    if (value.vt != VT_BSTR)
        Refuse(kBadArgument);
    return value.bstrVal;
}

// One class serves every kind. Which of the public fields mean anything depends on m_kind and on
// which factory helper filled them.
class CWordObject : public IDispatch, public std::enable_shared_from_this<CWordObject> {
public:
    CWordObject(std::shared_ptr<STATE> state, Kind kind) : m_kind(kind), m_state(std::move(state))
    {
        // The object belongs to the document that is current when it is constructed.
        m_generation = m_state->generation;
    }

    HRESULT GetIDsOfNames(const std::u16string& name, LCID locale, DISPID* id) override;
    HRESULT Invoke(DISPID id, LCID locale, WORD flags, std::vector<VARIANT>& arguments, VARIANT* result,
                   EXCEPINFO* info) override;

    // A new object of the kind sharing this one's state and document.
    std::shared_ptr<CWordObject> Make(Kind kind) const
    {
        // Make copies the parent's generation over the current one. Objects derived from an ended
        // document therefore stay refused instead of quietly joining the new one.
        auto object = std::make_shared<CWordObject>(m_state, kind);
        object->m_generation = m_generation;
        return object;
    }
    void Return(VARIANT* result, std::shared_ptr<CWordObject> object) const
    {
        // Nothing is written when the caller passed no result.
        if (result != nullptr)
            *result = VARIANT::Object(std::move(object));
    }

    STATE& State() { return *m_state; }
    const std::shared_ptr<STATE>& SharedState() const { return m_state; }
    // The document this object belongs to; refused once it has ended.
    CWordDocumentModel& Model()
    {
        // Refused before the first Documents.Add, after Quit, and for any object from an earlier
        // document.
        if (!m_state->model || m_generation != m_state->generation)
            Refuse(kNoDocument);
        return *m_state->model;
    }
    CWordSelection& Selection()
    {
        // The check comes first because the selection is created and released together with the
        // model, so it exists whenever Model() passes.
        Model();
        return *m_state->selection;
    }
    // The extent the object stands for: its own (ranges) or the Selection's.
    WORD_EXTENT Extent()
    {
        // A live object reads the Selection's extent at each call, so it follows later moves;
        // other objects keep the extent they were given.
        return m_ofSelection ? Selection().Extent() : m_extent;
    }
    std::shared_ptr<WORD_TABLE> Table()
    {
        Model();
        // The table is held weakly. A table that has gone, or a kind that never had a table set,
        // leaves an empty pointer and is refused.
        std::shared_ptr<WORD_TABLE> table = m_table.lock();
        if (!table)
            Refuse(kNoDocument);
        return table;
    }

    Kind m_kind;
    int m_generation = 0;
    bool m_ofSelection = false;
    WORD_EXTENT m_extent;
    std::weak_ptr<WORD_TABLE> m_table;
    int m_row = 0;  // a row's index; a table border's side
    // Borders and a border of a table's lines rather than of the Selection's characters.
    bool m_ofTable = false;
    // m_firstColumn and m_lastColumn give the inclusive column span of a Columns object, as the
    // table's own column indexes.
    int m_firstColumn = 0;
    int m_lastColumn = 0;
    // This is set only on InlineShape objects, by ShapeObject.
    std::shared_ptr<WORD_PICTURE> m_picture;

private:
    std::shared_ptr<STATE> m_state;
};

// --- the members

void ChangeFont(CWordObject& self, const std::function<void(WORD_CHAR_FORMAT&)>& change)
{
    // Character formatting always goes through the Selection, whatever extent the calling object
    // holds.
    self.Selection().ChangeFormat(change);
}

void ChangeParagraphs(CWordObject& self, const std::function<void(WORD_PARA_FORMAT&)>& change)
{
    // Paragraph formatting uses the object's extent. A Range's ParagraphFormat changes that range,
    // while the Selection's changes whatever is selected at the time of the call.
    for (WORD_PARAGRAPH* paragraph : ParagraphsOf(self.Model(), self.Extent()))
        change(paragraph->format);
}

void ChangeColumns(CWordObject& self, const std::function<void(WORD_CELL&)>& change)
{
    // Every row of the table is visited for each column in the inclusive span. For example, the
    // span 0 to 4 of a 3-row table changes 15 cells.
    const std::shared_ptr<WORD_TABLE> table = self.Table();
    for (int row = 0; row < table->rows; ++row)
        for (int column = self.m_firstColumn; column <= self.m_lastColumn; ++column)
            change(table->Cell(row, column));
}

std::shared_ptr<CWordObject> RangeObject(const CWordObject& self, const WORD_EXTENT& extent)
{
    // The extent is copied, so a Range taken from the Selection does not move when the Selection
    // does.
    auto range = self.Make(Kind::Range);
    range->m_extent = extent;
    return range;
}

std::shared_ptr<CWordObject> LiveObject(const CWordObject& self, Kind kind)
{
    // The object gets no extent of its own; Extent() reads the Selection's at each use.
    auto object = self.Make(kind);
    object->m_ofSelection = true;
    return object;
}

std::shared_ptr<CWordObject> TableObject(const CWordObject& self, const std::shared_ptr<WORD_TABLE>& table)
{
    // The table is stored weakly, so the object does not keep the table alive.
    auto object = self.Make(Kind::Table);
    object->m_table = table;
    return object;
}

std::shared_ptr<CWordObject> ShapeObject(const CWordObject& self, std::shared_ptr<WORD_PICTURE> picture)
{
    // The picture is shared with the document, so a size change made through the shape reaches the
    // saved file.
    auto shape = self.Make(Kind::InlineShape);
    shape->m_picture = std::move(picture);
    return shape;
}

// Application.
void NewDocument(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    // Template, visibility and similar arguments are accepted as strings or booleans and otherwise
    // ignored.
    for (size_t i = 0; i < arguments.size(); ++i)
        if (!Missing(arguments, i) && At(arguments, i).vt != VT_BSTR && At(arguments, i).vt != VT_BOOL)
            Refuse(kBadArgument);
    STATE& state = self.State();
    // The generation is bumped before the model is replaced, so objects of the previous document
    // are refused from here on.
    ++state.generation;
    state.model = std::make_unique<CWordDocumentModel>();
    // The selection is built over the new model, so it has to be created after the model.
    state.selection = std::make_unique<CWordSelection>(*state.model);
    state.savedPath.clear();
    // The document object is constructed directly rather than through Make, so it takes the new
    // generation instead of the Documents object's older one.
    auto document = std::make_shared<CWordObject>(self.SharedState(), Kind::Document);
    self.Return(result, document);
}

void Quit(CWordObject& self, Arguments&, VARIANT*)
{
    STATE& state = self.State();
    // The selection, which was built over the model, is released before the model is.
    state.selection.reset();
    state.model.reset();
    ++state.generation;
}

void SetVisible(CWordObject& self, Arguments& arguments, VARIANT*)
{
    // Any non-zero number counts as visible, including -1 for a true boolean.
    const bool visible = Long(arguments, 0) != 0;
    STATE& state = self.State();
    // Showing the application opens the last saved file through the opener. Hiding it does
    // nothing. Because savedPath survives Quit, this works after Quit too.
    if (visible && !state.savedPath.empty() && state.opener)
        state.opener(state.savedPath);
}

void SaveAs(CWordObject& self, Arguments& arguments, VARIANT*)
{
    // Only the file name is read; the other ten arguments just have to be present to satisfy the
    // count.
    const std::u16string name = Text(arguments, 0);
    if (name.empty())
        Refuse(kBadArgument);
    const std::string path = Utf16ToUtf8(name);
    // A missing or ended document is refused here, before anything is written.
    const std::error_code error = SaveWordPackage(self.Model(), path);
    if (error) {
        // A cause the user can act on is told in the user's words, as the program's saves tell it.
        const std::u16string cause = SaveFailureCauseText(error);
        // The message names the file. It adds the user-facing cause on its own line when one
        // exists, and otherwise the system message in parentheses.
        Refuse(u"ファイル " + name + u" を保存できません。" +
               (cause.empty() ? u"(" + Utf8ToUtf16(error.message()) + u")" : u"\n" + cause));
    }
    // The path is kept only after a successful save, for a later Visible to open.
    self.State().savedPath = path;
}

void DocumentRange(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    // Only the whole document: character offsets would need Word's story counting.
    if (!Missing(arguments, 0) || !Missing(arguments, 1))
        Refuse(kUnsupported);
    // This call is made only to refuse a document that is missing or has ended.
    self.Model();
    WORD_EXTENT extent;
    extent.kind = WordExtentKind::Document;
    self.Return(result, RangeObject(self, extent));
}

// Selection.
void TypeText(CWordObject& self, Arguments& arguments, VARIANT*) { self.Selection().TypeText(Text(arguments, 0)); }

// Only the character unit is accepted, and the count defaults to 1. MoveRight also refuses a
// negative count and an Extend argument other than 0. The result is the count the Selection
// reports as moved.
void MoveBy(CWordObject& self, Arguments& arguments, VARIANT* result, bool right)
{
    if (LongOr(arguments, 0, kCharacterUnit) != kCharacterUnit)
        Refuse(kUnsupported);
    const int count = LongOr(arguments, 1, 1);
    // The size test separates MoveRight, which has three arguments, from Move, which has two and
    // no Extend.
    if (right && (count < 0 || (arguments.size() > 2 && LongOr(arguments, 2, 0) != 0)))
        Refuse(kUnsupported);
    const int moved = self.Selection().Move(count);
    if (result != nullptr)
        *result = VARIANT::Long(moved);
}

void MoveStart(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    if (LongOr(arguments, 0, kCharacterUnit) != kCharacterUnit)
        Refuse(kUnsupported);
    // The count is passed to the Selection unchecked, so it may be negative, and the moved count
    // comes back as the result.
    const int moved = self.Selection().MoveStart(LongOr(arguments, 1, 1));
    if (result != nullptr)
        *result = VARIANT::Long(moved);
}

void GoTo(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    // Only the page target is supported.
    if (LongOr(arguments, 0, kGoToPage) != kGoToPage)
        Refuse(kUnsupported);
    const int which = LongOr(arguments, 1, 1);
    // Only the Which values 1 and 2 are accepted; both lead to the same GoToPage call.
    if (which != 1 && which != 2)
        Refuse(kUnsupported);
    int page = LongOr(arguments, 2, 1);
    // A Name argument overrides Count. As text it must be 1 to 9 digits, so stoi always fits an
    // int: "12" gives page 12, while "" and "1a" are refused. A number is taken as it stands.
    if (!Missing(arguments, 3)) {
        const VARIANT& name = At(arguments, 3);
        if (name.vt == VT_BSTR) {
            const std::string text = Utf16ToUtf8(name.bstrVal);
            if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
                Refuse(kBadArgument);
            page = std::stoi(text);
        } else {
            page = Long(arguments, 3);
        }
    }
    CWordSelection& selection = self.Selection();
    selection.GoToPage(page);
    // The result is a fixed Range holding the Selection's extent after the jump.
    self.Return(result, RangeObject(self, selection.Extent()));
}

void Information(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    // Only the horizontal-position query is supported, and its answer is always 0.
    if (Long(arguments, 0) != kHorizontalPositionRelativeToPage)
        Refuse(kUnsupported);
    // This call only refuses a document that is missing or has ended.
    self.Selection();
    if (result != nullptr)
        *result = VARIANT::Long(0);
}

// A cell selection gives its own column span. A text position inside a table gives that single
// cell's column. Anything else is refused as not being in a table.
void SelectionColumns(CWordObject& self, Arguments&, VARIANT* result)
{
    const WORD_EXTENT extent = self.Selection().Extent();
    std::shared_ptr<WORD_TABLE> table;
    auto columns = self.Make(Kind::Columns);
    if (extent.kind == WordExtentKind::Cells) {
        table = extent.table.lock();
        columns->m_firstColumn = extent.firstColumn;
        columns->m_lastColumn = extent.lastColumn;
    } else if (extent.kind == WordExtentKind::Text) {
        int row = 0;
        table = TableAt(self.Model(), extent.start, &row, &columns->m_firstColumn);
        columns->m_lastColumn = columns->m_firstColumn;
    }
    if (!table)
        Refuse(u"表の中ではありません。");
    columns->m_table = table;
    self.Return(result, columns);
}

void Paste(CWordObject& self, Arguments&, VARIANT*)
{
    CWordSelection& selection = self.Selection();
    // The clipboard picture is inserted at the Selection.
    selection.InsertPicture(std::make_shared<WORD_PICTURE>(PictureFromClipboard()));
}

// Range and table.
void SelectObject(CWordObject& self, Arguments&, VARIANT*)
{
    // Table.Select selects the whole table, while Range.Select selects the object's extent.
    if (self.m_kind == Kind::Table)
        self.Selection().Select(TableExtent(self.Table()));
    else
        self.Selection().Select(self.Extent());
}

void PhoneticGuide(CWordObject& self, Arguments& arguments, VARIANT*)
{
    // PhoneticGuide takes five arguments, checked in order: the reading text, an alignment code, a
    // raise of 0 to 1638, a size of 1 to 1638, and a font name of at most 64 units. The ruby is
    // applied to this object's extent.
    WORD_RUBY ruby;
    ruby.reading = Text(arguments, 0);
    ruby.alignment = Code(arguments, 1, WordCodes::PhoneticAlignment());
    ruby.raise = LongIn(arguments, 2, 0, static_cast<int>(kMaxFontSize));
    ruby.fontSize = LongIn(arguments, 3, 1, static_cast<int>(kMaxFontSize));
    ruby.fontName = Text(arguments, 4);
    if (ruby.fontName.size() > kMaxFaceName)
        Refuse(kBadArgument);
    self.Selection().PhoneticGuide(self.Extent(), ruby);
}

void AddTable(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    const VARIANT& where = At(arguments, 0);
    // The position must be a Range object of this same server state. A Range from another server
    // instance, or any other kind of object, is refused.
    auto* range = where.vt == VT_DISPATCH ? dynamic_cast<CWordObject*>(where.pdispVal.get()) : nullptr;
    if (range == nullptr || range->m_kind != Kind::Range || range->SharedState() != self.SharedState())
        Refuse(kBadArgument);
    const int rows = LongIn(arguments, 1, 1, kMaxTableRows);
    const int columns = LongIn(arguments, 2, 1, kMaxTableColumns);
    const std::shared_ptr<WORD_TABLE> table = self.Selection().AddTable(range->Extent(), rows, columns);
    self.Return(result, TableObject(self, table));
}

// Row and column are 1-based and checked against the table's current size. Cell(2,3) stores the
// zero-based cell extent (1,2).
void Cell(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    const std::shared_ptr<WORD_TABLE> table = self.Table();
    const int row = Long(arguments, 0);
    const int column = Long(arguments, 1);
    if (row < 1 || row > table->rows || column < 1 || column > table->columns)
        Refuse(kBadCell);
    auto cell = self.Make(Kind::Cell);
    cell->m_table = table;
    cell->m_extent = CellExtent(table, row - 1, column - 1);
    self.Return(result, cell);
}

// The Selection gives a fixed copy of its current extent and a Table gives its whole extent. A
// Cell returns its own extent once the table is confirmed to still exist.
void ObjectRange(CWordObject& self, Arguments&, VARIANT* result)
{
    switch (self.m_kind) {
    case Kind::Selection: self.Return(result, RangeObject(self, self.Selection().Extent())); break;
    case Kind::Table: self.Return(result, RangeObject(self, TableExtent(self.Table()))); break;
    default:
        self.Table();
        self.Return(result, RangeObject(self, self.m_extent));
        break;
    }
}

void FixedTableValue(CWordObject& self, Arguments& arguments, DISPID id)
{
    // The kind is reduced to the object code the fixed-id table uses: 0 for Table, 1 for Rows, 2
    // for Columns, and 3 for everything else, which here is PageSetup.
    const int object = self.m_kind == Kind::Table ? 0 : self.m_kind == Kind::Rows ? 1 : self.m_kind == Kind::Columns ? 2 : 3;
    for (const WORD_FIXED_ID& entry : WordFixedIds()) {
        if (entry.object != object || entry.id != id)
            continue;
        switch (entry.meaning) {
        case WordFixedIdMeaning::CellMarginTop:
        case WordFixedIdMeaning::CellMarginBottom:
        case WordFixedIdMeaning::CellMarginLeft:
        case WordFixedIdMeaning::CellMarginRight:
            // cellMargins is indexed by the meaning's distance from CellMarginTop, so this relies
            // on the four margin meanings following it in top, bottom, left, right order.
            self.Table()->cellMargins[static_cast<int>(entry.meaning) - static_cast<int>(WordFixedIdMeaning::CellMarginTop)] =
                Length(arguments, 0);
            return;
        case WordFixedIdMeaning::TableIndent:
            self.Table()->indent = Indent(arguments, 0);
            return;
        case WordFixedIdMeaning::PreferredWidth: {
            const float width = Length(arguments, 0);
            ChangeColumns(self, [width](WORD_CELL& cell) { cell.preferredWidth = width; });
            return;
        }
        case WordFixedIdMeaning::PreferredWidthType: {
            const int type = Code(arguments, 0, WordCodes::PreferredWidthType());
            ChangeColumns(self, [type](WORD_CELL& cell) { cell.preferredWidthType = type; });
            return;
        }
        // Object 3 checks its value as a whole number and the others check it as an indent; either
        // way the value is dropped.
        case WordFixedIdMeaning::Ignored:
            // Recorded by the caller's transcript only: the value is checked and not used.
            if (object == 3)
                Long(arguments, 0);
            else
                Indent(arguments, 0);
            self.Model();
            return;
        }
    }
    // An id that has no row for this object code is refused as unsupported.
    Refuse(kUnsupported);
}

// The template makes one capture-free function per id, so it fits the plain Handler pointer.
template <DISPID Id>
void Fixed(CWordObject& self, Arguments& arguments, VARIANT*)
{
    FixedTableValue(self, arguments, Id);
}

// Counts and items.
void Count(CWordObject& self, Arguments&, VARIANT* result)
{
    // Rows gives the table's row count, and Columns gives the size of its span (0 to 4 gives 5).
    // InlineShapes gives the number of pictures in its extent, which for the Selection's
    // collection is the live selection.
    long count = 0;
    switch (self.m_kind) {
    case Kind::Rows: count = self.Table()->rows; break;
    case Kind::Columns: self.Table(); count = self.m_lastColumn - self.m_firstColumn + 1; break;
    default: count = static_cast<long>(PicturesOf(self.Model(), self.Extent()).size()); break;
    }
    if (result != nullptr)
        *result = VARIANT::Long(static_cast<int32_t>(count));
}

void Item(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    const int index = Long(arguments, 0);
    switch (self.m_kind) {
    case Kind::Rows: {
        const std::shared_ptr<WORD_TABLE> table = self.Table();
        if (index < 1 || index > table->rows)
            Refuse(kBadCell);
        auto row = self.Make(Kind::Row);
        row->m_table = table;
        row->m_row = index - 1;
        self.Return(result, row);
        break;
    }
    case Kind::Borders:
        // Table lines -1 to -6 map to sides 0 to 5, for example -1 to 0 and -6 to 5. These sides
        // index the table's borders array in LineStyle.
        if (self.m_ofTable) {
            // A table's lines: top, left, bottom, right, between rows and between columns (-1 to -6).
            if (index < -kTableBorderSides || index > -1)
                Refuse(kBadArgument);
            auto border = self.Make(Kind::Border);
            border->m_table = self.Table();
            border->m_ofTable = true;
            border->m_row = -index - 1;
            self.Return(result, border);
            break;
        }
        // Word's border items: the sides of a character border (1 to 4, or -1 to -4).
        if (index == 0 || index < -4 || index > 4)
            Refuse(kBadArgument);
        self.Selection();
        self.Return(result, LiveObject(self, Kind::Border));
        break;
    default: {
        // Pictures are numbered from 1 within the object's extent.
        const std::vector<std::shared_ptr<WORD_PICTURE>> pictures = PicturesOf(self.Model(), self.Extent());
        if (index < 1 || static_cast<size_t>(index) > pictures.size())
            Refuse(u"図の番号が正しくありません。");
        self.Return(result, ShapeObject(self, pictures[static_cast<size_t>(index - 1)]));
        break;
    }
    }
}

void AddOleObject(CWordObject& self, Arguments& arguments, VARIANT* result)
{
    const std::u16string classType = Text(arguments, 0);
    const std::u16string fileName = Text(arguments, 1);
    // Arguments 2 and 3 must be missing or 0. The remaining optional arguments only count toward
    // the eight and are never read.
    for (size_t i : {size_t(2), size_t(3)})
        if (!Missing(arguments, i) && Long(arguments, i) != 0)
            Refuse(kUnsupported);  // links and icons are not drawn here
    CWordSelection& selection = self.Selection();
    // The picture is built for vertical or horizontal layout according to the current section's
    // text orientation.
    const bool verticalSection = IsVerticalTextOrientation(self.Model().Section().textOrientation);
    auto picture =
        std::make_shared<WORD_PICTURE>(PictureFromFragment(classType, Utf16ToUtf8(fileName), verticalSection));
    selection.InsertPicture(picture);
    self.Return(result, ShapeObject(self, picture));
}

// The size must be 0.1 to 1584 points. After it is stored, the redraw callback, if there is one,
// renders a new PNG at the new width and height; an empty PNG keeps the old image.
void ShapeSize(CWordObject& self, Arguments& arguments, bool width)
{
    self.Model();
    const float size = FloatIn(arguments, 0, 0.1f, kMaxLength);
    WORD_PICTURE& picture = *self.m_picture;
    (width ? picture.width : picture.height) = size;
    if (picture.redraw)
        if (std::string png = picture.redraw(picture.width, picture.height); !png.empty())
            picture.png = std::move(png);
}

// --- the table of members

#define GETTER(kind, name, made) \
    {Kind::kind, u##name, DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, \
     [](CWordObject& self, Arguments&, VARIANT* result) { self.Return(result, made); }}
// The value is read and checked once, before any text is changed, and captured by copy. A refused
// argument therefore leaves the formatting untouched.
#define FONT(name, type, body) \
    {Kind::Font, u##name, DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) { \
         const auto value = type; \
         ChangeFont(self, [value](WORD_CHAR_FORMAT& f) { body; }); }}
// The value is checked once, before any paragraph is touched, and then applied to each paragraph
// in the object's extent.
#define PARAGRAPH(name, type, body) \
    {Kind::ParagraphFormat, u##name, DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, \
     [](CWordObject& self, Arguments& a, VARIANT*) { \
         const auto value = type; \
         ChangeParagraphs(self, [value](WORD_PARA_FORMAT& p) { body; }); }}
// The value is written into the model's current section once the document has been confirmed to
// exist.
#define PAGE(name, type, field) \
    {Kind::PageSetup, u##name, DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) { \
         const auto value = type; \
         self.Model().Section().field = value; }}
// The count is the exact number of arguments Invoke demands.
#define MEMBER_METHOD(kind, name, count, handler) {Kind::kind, u##name, DISPID_UNKNOWN, DISPATCH_METHOD, count, handler}
// The row has no name and is reached by its id alone; the third macro argument is not used.
#define FIXED(kind, id, type) {Kind::kind, nullptr, id, DISPATCH_PROPERTYPUT, 1, Fixed<id>}

// A named row's dispatch id is kFirstNameId plus its position here. GetIDsOfNames returns the
// first row matching kind and name, so a later duplicate would never be reached by name.
const MEMBER kMembers[] = {
    // Application and documents.
    GETTER(Application, "Documents", self.Make(Kind::Documents)),
    {Kind::Application, u"Visible", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, SetVisible},
    {Kind::Application, u"WindowState", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1,
     [](CWordObject&, Arguments& a, VARIANT*) { Long(a, 0); }},
    MEMBER_METHOD(Application, "Quit", 3, Quit),
    MEMBER_METHOD(Documents, "Add", 2, NewDocument),
    // Document, window and pane.
    GETTER(Document, "Tables", (self.Model(), self.Make(Kind::Tables))),
    GETTER(Document, "PageSetup", (self.Model(), self.Make(Kind::PageSetup))),
    GETTER(Document, "ActiveWindow", (self.Model(), self.Make(Kind::Window))),
    GETTER(Document, "InlineShapes", ([&self] {
               // The document's InlineShapes collection always covers the whole document, not the
               // Selection.
               WORD_EXTENT all;
               all.kind = WordExtentKind::Document;
               self.Model();
               auto shapes = self.Make(Kind::InlineShapes);
               shapes->m_extent = all;
               return shapes;
           }())),
    MEMBER_METHOD(Document, "SaveAs", 11, SaveAs),
    MEMBER_METHOD(Document, "Range", 2, DocumentRange),
    GETTER(Window, "ActivePane", (self.Model(), self.Make(Kind::Pane))),
    GETTER(Pane, "Selection", (self.Model(), self.Make(Kind::Selection))),
    // Selection.
    GETTER(Selection, "Font", (self.Selection(), LiveObject(self, Kind::Font))),
    GETTER(Selection, "ParagraphFormat", (self.Selection(), LiveObject(self, Kind::ParagraphFormat))),
    GETTER(Selection, "InlineShapes", (self.Selection(), LiveObject(self, Kind::InlineShapes))),
    {Kind::Selection, u"Columns", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, SelectionColumns},
    {Kind::Selection, u"Range", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, ObjectRange},
    {Kind::Selection, u"Information", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 1, Information},
    {Kind::Selection, u"Orientation", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1,
     [](CWordObject& self, Arguments& a, VARIANT*) {
         // Orientation here changes the text at the Selection; PageSetup's Orientation is a
         // separate row for the section.
         self.Selection().SetTextOrientation(Code(a, 0, WordCodes::TextOrientation()));
     }},
    MEMBER_METHOD(Selection, "Move", 2, [](CWordObject& self, Arguments& a, VARIANT* r) { MoveBy(self, a, r, false); }),
    MEMBER_METHOD(Selection, "MoveRight", 3, [](CWordObject& self, Arguments& a, VARIANT* r) { MoveBy(self, a, r, true); }),
    MEMBER_METHOD(Selection, "MoveStart", 2, MoveStart),
    MEMBER_METHOD(Selection, "Paste", 0, Paste),
    MEMBER_METHOD(Selection, "InsertBreak", 1,
           [](CWordObject& self, Arguments& a, VARIANT*) { self.Selection().InsertBreak(LongOr(a, 0, kDefaultBreak)); }),
    MEMBER_METHOD(Selection, "GoTo", 4, GoTo),
    // Our own: the export tells where each page of the paper starts; the page begins a sheet there
    // and GoTo finds it.
    MEMBER_METHOD(Selection, "TarselPageStart", 1, [](CWordObject& self, Arguments& a, VARIANT*) {
        // Page 1 is not accepted here.
        self.Selection().MarkPageStart(LongIn(a, 0, 2, kMaxPages));
    }),
    MEMBER_METHOD(Selection, "TypeText", 1, TypeText),
    MEMBER_METHOD(Selection, "TypeParagraph", 0, [](CWordObject& self, Arguments&, VARIANT*) { self.Selection().TypeParagraph(); }),
    MEMBER_METHOD(Selection, "TypeBackspace", 0, [](CWordObject& self, Arguments&, VARIANT*) { self.Selection().TypeBackspace(); }),
    MEMBER_METHOD(Selection, "SelectColumn", 0, [](CWordObject& self, Arguments&, VARIANT*) { self.Selection().SelectColumn(); }),
    // Ranges.
    MEMBER_METHOD(Range, "Select", 0, SelectObject),
    MEMBER_METHOD(Range, "PhoneticGuide", 5, PhoneticGuide),
    GETTER(Range, "ParagraphFormat", ([&self] {
               // The Range's extent is copied, and m_ofSelection stays false, so the format
               // applies to the Range and not to the Selection.
               self.Selection();
               auto format = self.Make(Kind::ParagraphFormat);
               format->m_extent = self.m_extent;
               return format;
           }())),
    // Paragraph format.
    PARAGRAPH("Alignment", Code(a, 0, WordCodes::Alignment()), p.alignment = value),
    PARAGRAPH("LeftIndent", Indent(a, 0), p.leftIndent = value),
    PARAGRAPH("RightIndent", Indent(a, 0), p.rightIndent = value),
    PARAGRAPH("LineSpacing", Length(a, 0), p.lineSpacing = value),
    PARAGRAPH("LineSpacingRule", Code(a, 0, WordCodes::LineSpacingRule()), p.lineSpacingRule = value),
    PARAGRAPH("BaseLineAlignment", Code(a, 0, WordCodes::BaseLineAlignment()), p.baseLineAlignment = value),
    // Font, its borders and shading.
    FONT("Name", [&a] {
             // An empty name is refused along with one over 64 units.
             std::u16string name = Text(a, 0);
             if (name.empty() || name.size() > kMaxFaceName)
                 Refuse(kBadArgument);
             return name;
         }(), f.name = value),
    FONT("Size", FloatIn(a, 0, 1, kMaxFontSize), f.size = value),
    FONT("Bold", Long(a, 0) != 0, f.bold = value),
    FONT("Italic", Long(a, 0) != 0, f.italic = value),
    FONT("StrikeThrough", Long(a, 0) != 0, f.strikeThrough = value),
    FONT("ColorIndex", LongIn(a, 0, 0, kMaxColorIndex), f.colorIndex = value),
    FONT("Underline", Code(a, 0, WordCodes::Underline()), f.underline = value),
    FONT("Scaling", LongIn(a, 0, 1, kMaxScaling), f.scaling = value),
    FONT("Subscript", Long(a, 0) != 0, f.subscript = value; if (value) f.superscript = 0),
    FONT("Superscript", Long(a, 0) != 0, f.superscript = value; if (value) f.subscript = 0),
    GETTER(Font, "Borders", (self.Selection(), LiveObject(self, Kind::Borders))),
    GETTER(Font, "Shading", (self.Selection(), LiveObject(self, Kind::Shading))),
    MEMBER_METHOD(Borders, "Item", 1, Item),
    {Kind::Border, u"LineStyle", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) {
         // On a table border the style goes to the side stored in m_row. Otherwise it becomes the
         // border style of the selected characters.
         const int style = Code(a, 0, WordCodes::LineStyle());
         if (self.m_ofTable)
             self.Table()->borders[self.m_row] = style;
         else
             ChangeFont(self, [style](WORD_CHAR_FORMAT& f) { f.borderStyle = style; });
     }},
    {Kind::Shading, u"BackgroundPatternColorIndex", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1,
     [](CWordObject& self, Arguments& a, VARIANT*) {
         // The index is applied as the shading colour of the selected characters.
         const int index = LongIn(a, 0, 0, kMaxColorIndex);
         ChangeFont(self, [index](WORD_CHAR_FORMAT& f) { f.shadingColorIndex = index; });
     }},
    {Kind::Shading, u"Texture", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) {
         const int texture = Code(a, 0, WordCodes::Texture());
         ChangeFont(self, [texture](WORD_CHAR_FORMAT& f) { f.texture = texture; });
     }},
    // Page setup.
    PAGE("TopMargin", Length(a, 0), topMargin),
    PAGE("BottomMargin", Length(a, 0), bottomMargin),
    PAGE("LeftMargin", Length(a, 0), leftMargin),
    PAGE("RightMargin", Length(a, 0), rightMargin),
    PAGE("Gutter", Length(a, 0), gutter),
    PAGE("PageWidth", FloatIn(a, 0, 1, kMaxLength), pageWidth),
    PAGE("PageHeight", FloatIn(a, 0, 1, kMaxLength), pageHeight),
    PAGE("Orientation", Code(a, 0, WordCodes::PageOrientation()), orientation),
    PAGE("FirstPageTray", LongIn(a, 0, 0, 0xFFFF), firstPageTray),
    PAGE("OtherPagesTray", LongIn(a, 0, 0, 0xFFFF), otherPagesTray),
    PAGE("VerticalAlignment", Code(a, 0, WordCodes::VerticalAlignment()), verticalAlignment),
    PAGE("MirrorMargins", Long(a, 0) != 0 ? 1 : 0, mirrorMargins),
    PAGE("HeaderDistance", Length(a, 0), headerDistance),
    PAGE("FooterDistance", Length(a, 0), footerDistance),
    PAGE("SectionStart", Code(a, 0, WordCodes::SectionStart()), sectionStart),
    PAGE("OddAndEvenPagesHeaderFooter", Long(a, 0) != 0 ? 1 : 0, oddAndEvenPagesHeaderFooter),
    PAGE("DifferentFirstPageHeaderFooter", Long(a, 0) != 0 ? 1 : 0, differentFirstPageHeaderFooter),
    PAGE("SuppressEndnotes", Long(a, 0) != 0 ? 1 : 0, suppressEndnotes),
    PAGE("TwoPagesOnOne", Long(a, 0) != 0 ? 1 : 0, twoPagesOnOne),
    GETTER(PageSetup, "LineNumbering", (self.Model(), self.Make(Kind::LineNumbering))),
    GETTER(PageSetup, "TextColumns", (self.Model(), self.Make(Kind::TextColumns))),
    FIXED(PageSetup, 131, l),
    {Kind::LineNumbering, u"Active", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) {
         // Any non-zero value turns numbering on, and the section stores 1 or 0.
         const int active = Long(a, 0) != 0 ? 1 : 0;
         self.Model().Section().lineNumbering = active;
     }},
    MEMBER_METHOD(TextColumns, "SetCount", 1, [](CWordObject& self, Arguments& a, VARIANT*) {
        // The column count is stored on the current section.
        const int count = LongIn(a, 0, 1, kMaxTextColumns);
        self.Model().Section().columns = count;
    }),
    // Tables, table, rows, row, columns and cells.
    MEMBER_METHOD(Tables, "Add", 3, AddTable),
    MEMBER_METHOD(Table, "Select", 0, SelectObject),
    MEMBER_METHOD(Table, "Cell", 2, Cell),
    MEMBER_METHOD(Table, "AutoFitBehavior", 1, [](CWordObject& self, Arguments& a, VARIANT*) {
        // Only codes listed in the table are accepted, and the behaviour is stored on the table.
        const int behavior = Code(a, 0, WordCodes::AutoFitBehavior());
        self.Table()->autoFit = behavior;
    }),
    GETTER(Table, "Rows", ([&self] {
               // The Rows object holds the table weakly, just as the table object does.
               auto rows = self.Make(Kind::Rows);
               rows->m_table = self.Table();
               return rows;
           }())),
    GETTER(Table, "Columns", ([&self] {
               // A table's Columns span every column, 0 to columns - 1, so width changes through
               // it reach all cells.
               auto columns = self.Make(Kind::Columns);
               columns->m_table = self.Table();
               columns->m_lastColumn = self.Table()->columns - 1;
               return columns;
           }())),
    {Kind::Table, u"Range", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, ObjectRange},
    GETTER(Table, "Borders", ([&self] {
               // m_ofTable makes Item and LineStyle act on the table's lines rather than on
               // character borders.
               auto borders = self.Make(Kind::Borders);
               borders->m_table = self.Table();
               borders->m_ofTable = true;
               return borders;
           }())),
    FIXED(Table, 113, f),
    FIXED(Table, 114, f),
    FIXED(Table, 115, f),
    FIXED(Table, 116, f),
    {Kind::Rows, u"Count", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, Count},
    MEMBER_METHOD(Rows, "Item", 1, Item),
    FIXED(Rows, 13, f),
    FIXED(Rows, 14, f),
    FIXED(Rows, 17, f),
    FIXED(Rows, 20, f),
    FIXED(Rows, 21, f),
    {Kind::Row, u"Height", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1, [](CWordObject& self, Arguments& a, VARIANT*) {
         // The row index was fixed when Rows.Item made this object, so it is checked again against
         // the table's current row count.
         const std::shared_ptr<WORD_TABLE> table = self.Table();
         const float height = Length(a, 0);
         if (self.m_row >= table->rows)
             Refuse(kBadCell);
         table->rowHeights[static_cast<size_t>(self.m_row)] = height;
     }},
    {Kind::Columns, u"Count", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, Count},
    FIXED(Columns, 105, f),
    FIXED(Columns, 106, l),
    {Kind::Cell, u"Range", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, ObjectRange},
    // Inline shapes.
    {Kind::InlineShapes, u"Count", DISPID_UNKNOWN, DISPATCH_PROPERTYGET, 0, Count},
    MEMBER_METHOD(InlineShapes, "Item", 1, Item),
    MEMBER_METHOD(InlineShapes, "AddOLEObject", 8, AddOleObject),
    {Kind::InlineShape, u"Width", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1,
     [](CWordObject& self, Arguments& a, VARIANT*) { ShapeSize(self, a, true); }},
    {Kind::InlineShape, u"Height", DISPID_UNKNOWN, DISPATCH_PROPERTYPUT, 1,
     [](CWordObject& self, Arguments& a, VARIANT*) { ShapeSize(self, a, false); }},
};

#undef GETTER
#undef FONT
#undef PARAGRAPH
#undef PAGE
#undef MEMBER_METHOD
#undef FIXED

// The search covers only rows of this object's kind. The name must match exactly, including case,
// and the locale is ignored.
HRESULT CWordObject::GetIDsOfNames(const std::u16string& name, LCID, DISPID* id)
{
    for (size_t i = 0; i < std::size(kMembers); ++i)
        if (kMembers[i].kind == m_kind && kMembers[i].name != nullptr && name == kMembers[i].name) {
            *id = kFirstNameId + static_cast<DISPID>(i);
            return S_OK;
        }
    return DISP_E_UNKNOWNNAME;
}

// Named ids index kMembers directly. Other ids are searched among the unnamed rows of this kind;
// the loop does not stop early, so the last matching row wins. Kind, flags and exact argument
// count are checked before the handler runs.
HRESULT CWordObject::Invoke(DISPID id, LCID, WORD flags, std::vector<VARIANT>& arguments, VARIANT* result,
                            EXCEPINFO* info)
{
    const MEMBER* member = nullptr;
    // The lower-bound test keeps the subtraction non-negative before it is cast to size_t.
    if (id >= kFirstNameId && static_cast<size_t>(id - kFirstNameId) < std::size(kMembers)) {
        member = &kMembers[id - kFirstNameId];
    } else {
        for (const MEMBER& candidate : kMembers)
            if (candidate.name == nullptr && candidate.fixedId == id && candidate.kind == m_kind)
                member = &candidate;
    }
    // The kind is checked again because a named id could belong to another kind's row.
    if (member == nullptr || member->kind != m_kind)
        return DISP_E_MEMBERNOTFOUND;
    if ((flags & member->flags) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (arguments.size() != static_cast<size_t>(member->argumentCount))
        return DISP_E_BADPARAMCOUNT;
    try {
        // The handler writes into a local answer, so a failing call leaves the caller's result
        // untouched.
        VARIANT answer;
        member->handler(*this, arguments, &answer);
        if (result != nullptr)
            *result = std::move(answer);
        return S_OK;
    } catch (const WORD_MODEL_ERROR& error) {
        if (info != nullptr) {
            info->bstrSource = u"Word.Application";
            info->bstrDescription = error.description;
            info->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    } catch (const std::out_of_range&) {
        return DISP_E_BADPARAMCOUNT;
    }
}

}  // namespace

// Each call gets a fresh STATE, so separate servers never share a document. There is no document
// until Documents.Add is called.
std::shared_ptr<IDispatch> NewWordServer(WordDocumentOpener opener)
{
    auto state = std::make_shared<STATE>();
    state->opener = std::move(opener);
    return std::make_shared<CWordObject>(state, Kind::Application);
}

std::unique_ptr<CAutomationRegistration> RegisterWordServer(WordDocumentOpener opener)
{
    // Nothing is registered when the ProgID is already served, and the caller then receives null.
    if (IsAutomationServerRegistered(kProgId))
        return nullptr;
    // Without an opener, a saved file is shown by opening it through the desktop shell.
    if (!opener)
        opener = [](const std::string& path) { OpenWithDesktop(path); };
    // The factory makes a new, independent server for each activation, and all of them share the
    // same opener.
    return std::make_unique<CAutomationRegistration>(kProgId, [opener] { return NewWordServer(opener); });
}

CWordDocumentModel* WordServerModel(const std::shared_ptr<IDispatch>& object)
{
    // Only objects of this server are recognized. The result is null for other objects and when no
    // document exists.
    auto* word = dynamic_cast<CWordObject*>(object.get());
    if (word == nullptr)
        return nullptr;
    return word->State().model.get();
}

bool OpenWithDesktop(const std::string& path)
{
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::OpenDocument;
    request.file = path;
    // This returns true only when the shell request answers IDOK.
    return ShellRequest(request) == IDOK;
}
