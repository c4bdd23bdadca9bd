// CEditViewController: the editing view of the problem editor without its window. It keeps the
// view's state (mode, caret, display map, input-method state, scroll bars) and turns keys, typed
// and composed text, scroll requests, commands and undo into changes of the paper, which it lays
// out and paints through its off-screen context. The widget around it only forwards events.
#pragma once

#include "base/text_characters.h"
#include "math/formula_family.h"  // the node classes the problem editor reads back from node lists
#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/underline_numbering.h"
#include "nodes/undo_replay.h"
#include "platform/printer.h"
#include "surface/command_bracket.h"
#include "surface/edit_surface.h"
#include "surface/editor_input.h"
#include "surface/rect_tracker.h"
#include "surface/format_bar.h"
#include "surface/format_commands.h"
#include "view/formatting_dialogs.h"
#include "view/kunten_frame.h"
#include "view/object_dialogs.h"
#include "view/question_dialogs.h"
#include "view/table_dialogs.h"
#include "view/view_document.h"
#include "view/view_search.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDC;
class CRuntimeClassRegistry;
class CEditGraphic;
class CEditNode;
class CEditSentence;
class CQtDC;
class IPagination;

// VIEW_MODE.
namespace ViewMode {
constexpr int kText = 0;
constexpr int kPicture = 2;
constexpr int kFieldSize = 3;
constexpr int kNameField = 4;
}  // namespace ViewMode

// UPDATE_HINT.
namespace UpdateHint {
constexpr int kAll = 0;
constexpr int kObject = 1;
constexpr int kContentsDeleted = 2;
constexpr int kPageSetup = 3;
constexpr int kZoom = 4;
constexpr int kNode = 5;
}  // namespace UpdateHint

// The caption of the message boxes the view shows: the application's title.
inline constexpr char16_t kMessageCaption[] = u"Lumetra　生物 - 問題作成エディタ";

// Command ids the view handles.
namespace ViewCommand {
constexpr int kEditClear = 57632;
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;
constexpr int kViewZoom = 32889;
constexpr int kZoomBox = 32779;
constexpr int kPlainTextCopy = 32992;
constexpr int kSelectAll = 32997;
constexpr int kInsertImageInline = 32850;
constexpr int kInsertImage = 32879;
constexpr int kImageSize = 32971;
constexpr int kNameFieldEdit = 32933;
constexpr int kKuntenFrame = 32936;
constexpr int kObjectCopy = 33001;
constexpr int kViewLineBreaks = 33002;
constexpr int kFormatFont = 33009;
constexpr int kPageIndicator = 59143;
}  // namespace ViewCommand

// The keys the view reads.
namespace ViewKey = SurfaceKey;

// The mouse-event flags the view reads.
namespace MouseFlag {
constexpr UINT kShift = 0x0004;
constexpr UINT kControl = 0x0008;
}  // namespace MouseFlag

// The context menus of the view (menu resources).
namespace ContextMenu {
constexpr int kParagraph = 316;
constexpr int kFloatingFrame = 335;
constexpr int kTextBox = 339;
constexpr int kNameField = 340;
constexpr int kPageBreak = 350;
constexpr int kKanbunCell = 355;
}  // namespace ContextMenu

namespace ScrollCode = ScrollRequest;

// What an update handler answers: the framework's CCmdUI reduced to what the handlers set.
struct CMD_UI_STATE {
    bool known = false;  // the view has an update handler for the command
    bool enabled = false;
    int check = 0;
    bool hasText = false;
    std::u16string text;
};

// Character formatting, in-text answers, page breaks and underline numbering.
namespace ViewCommand {
constexpr int kFontNameBox = 32777;   // a face selected in the format bar's font-name box
constexpr int kFontSizeBox = 32778;   // a size selected in the format bar's size box
constexpr int kBold = 32787;
constexpr int kItalic = 32788;
constexpr int kUnderlineButton = 32789;
constexpr int kUnderlineFirst = 32937;  // 32937 … 32945: the underline kinds
constexpr int kUnderlineLast = 32945;
constexpr int kStrikeButton = 32855;
constexpr int kStrikeFirst = 32946;     // 32946 … 32954
constexpr int kStrikeLast = 32954;
constexpr int kBorderButton = 32858;
constexpr int kBorderFirst = 32955;     // 32955 … 32963
constexpr int kBorderLast = 32963;
constexpr int kTextColorFirst = 32818;  // 32818 … 32833, in the order of the 16-colour palette
constexpr int kTextColorLast = 32833;
constexpr int kBackColorFirst = 32800;  // 32800 … 32815
constexpr int kBackColorLast = 32815;
constexpr int kHatchFirst = 32863;      // 32863 … 32869
constexpr int kHatchLast = 32869;
constexpr int kFlatBody = 32853;
constexpr int kLongBody = 32854;
constexpr int kSuperscript = 32860;
constexpr int kSubscript = 32861;
constexpr int kAlignLeft = 377;
constexpr int kAlignRight = 378;
constexpr int kAlignTop = 379;     // the left alignment in vertical writing
constexpr int kAlignBottom = 380;  // the right alignment in vertical writing
constexpr int kDistribute = 381;
constexpr int kAlignCenter = 382;
constexpr int kJustify = 383;
constexpr int kBullets = 387;
constexpr int kInTextAnswer = 32880;
constexpr int kViewInTextAnswers = 32881;
constexpr int kRemoveInTextAnswer = 32901;
constexpr int kParenConvert = 32991;
constexpr int kInsertUnderlineNumber = 32899;
constexpr int kInsertPageBreak = 32904;
constexpr int kDeletePageBreak = 32934;
constexpr int kUnderlineNumberSettings = 32993;
constexpr int kRemoveUnderlineNumber = 32994;
constexpr int kUnderlineNumberSettingsContext = 33003;
}  // namespace ViewCommand

// The name field and kanbun commands: the reading-mark erasers of the kanbun context menu.
namespace ViewCommand {
constexpr int kEraseRightKana = 32977;
constexpr int kEraseLeftKana = 32978;
constexpr int kEraseKanaAndReturnMarks = 32979;
constexpr int kErasePunctuation = 32980;
constexpr int kEraseReturnMarks = 32981;
constexpr int kEraseBrackets = 32982;
constexpr int kEraseAllMarks = 32983;
}  // namespace ViewCommand

// Formula input and templates, furigana and tables.
namespace ViewCommand {
constexpr int kMathMode = 252;
constexpr int kFurigana = 32970;
constexpr int kRemoveFurigana = 32990;
constexpr int kInsertTable = 32882;
constexpr int kTableFormat = 32917;
}  // namespace ViewCommand

// Printing and print preview.
namespace ViewCommand {
constexpr int kFilePageSetup = 57605;
constexpr int kFilePrint = PrintCommand::kFilePrint;
constexpr int kFilePrintDirect = PrintCommand::kFilePrintDirect;
constexpr int kFilePrintPreview = PrintCommand::kFilePrintPreview;
}  // namespace ViewCommand

// The printer's paper code and orientation that a paper asks for (PrinterPaper, PrinterOrientation).
struct PRINTER_PAPER {
    int paperCode = 0;
    int orientation = 0;
    friend bool operator==(const PRINTER_PAPER&, const PRINTER_PAPER&) = default;
};

// The question-bank search.
namespace ViewCommand {
constexpr int kSearchQuestions = 32884;
}  // namespace ViewCommand

// --- question structure, question numbers and points
namespace ViewCommand {
constexpr int kInsertLargeNumber = 32875;
constexpr int kInsertSmallNumber = 32876;
constexpr int kNewLargeQuestion = 32893;
constexpr int kNewSmallQuestion = 32894;
constexpr int kQuestionUp = 32895;
constexpr int kQuestionDown = 32896;
constexpr int kDeleteLargeQuestion = 32897;
constexpr int kDeleteSmallQuestion = 32898;
constexpr int kSetPoints = 32900;
constexpr int kInsertTextBox = 32903;
constexpr int kQuestionNumberFormat = 32918;
constexpr int kFieldLeft = 32928;
constexpr int kFieldRight = 32929;
constexpr int kFieldSize = 32930;
constexpr int kFieldDelete = 32931;
}  // namespace ViewCommand

// Embedded objects: the commands of the object family.
namespace ViewCommand {
constexpr int kInsertObjectInline = 57856;
constexpr int kInsertObject = 32878;
constexpr int kInsertFigureInline = 32856;
constexpr int kInsertFigure = 32877;
constexpr int kCancelEditCntr = 32768;
}  // namespace ViewCommand

class COleClientItem;
class COleDocument;
class CEditObject;

class CEditViewController : public IPrintView {
public:
    static constexpr COLORREF kBackColor = 0xA0A0A0;
    static constexpr int kBorder = 1;       // SM_CXBORDER
    static constexpr int kEdge = CEditSurface::kCaretThickness;
    static constexpr int kLineStep = CEditSurface::kLineStep;

    CEditViewController(IViewDocument& document, IEditViewHost& host, VIEW_SETTINGS& settings);
    ~CEditViewController();
    CEditViewController(const CEditViewController&) = delete;
    CEditViewController& operator=(const CEditViewController&) = delete;

    // --- core
    void ResetViewState();
    void OnInitialUpdate();
    void OnUpdate(int hint, CEditNode* node = nullptr);

    // --- painting and mapping
    // The off-screen context, at least the client size and the screen plus the margin; made on
    // first use and grown with the window. Null when it cannot be made.
    CQtDC* GetOffscreenDC();
    SIZE GetOffscreenSize() const { return m_surface.OffscreenSize(); }
    // Paints the clip box (client pixels) into the context: grey behind, the pages, the paper,
    // the selection and the frame of the container being edited. False when there was nothing to paint.
    bool PaintInto(CDC* dc, const RECT& clip);
    // WM_PAINT without the screen: paints into the off-screen context, then places the caret.
    bool Paint(const RECT& clip);
    void OnPrepareDC(CDC* dc);
    void OnDraw(CDC* dc);
    void Relayout();
    void LogicalToDevicePoint(POINT* point) const;
    void DeviceToLogicalPoint(POINT* point) const;
    void LogicalToDeviceRect(RECT* rect) const;
    // Page i (from 1) of the root in document units.
    static RECT PageRect(const CEditPrint& root, int page);

    // --- caret and keys
    int UpdateCaret(BOOL takeFormat);
    // The blocks of the caret, of the selection's fixed end and their neighbours at their places,
    // as the caret's showing and moving read them.
    void PlaceAroundCaret();
    // The system caret and the composition window at the caret, while the window has the focus.
    void ShowCaretAndIme();
    void OnChar(char16_t ch);
    void OnPaletteChar(char16_t ch, const LOGFONTA* font);
    void OnKeyDown(int key, bool shift);
    void OnCaretKey(int key, bool shift);
    void OnEditClear();

    // --- input method
    BOOL IsImeOpen() const { return m_surface.ImeOpen(); }
    void SetImeOpen(BOOL open) { m_surface.SetImeOpen(open != 0); }
    // The input method reports that it opened or closed.
    void OnImeOpenStatus(bool open);
    void OnImeComposition(const std::u16string& result);
    // The pre-edit text of the composition under way, drawn by the widget at the caret.
    void SetPreeditText(const std::u16string& text) { m_surface.SetPreedit(text); }
    const std::u16string& GetPreeditText() const { return m_surface.Preedit(); }
    void PlaceImeWindow();

    // --- scrolling
    void UpdateScrollBars(const SIZE* clientSize = nullptr);
    // The scroll bars after the paper's extent changed outside an edit; the view is painted again
    // when that moved the place shown.
    void FollowNewExtent();
    // Once the window is idle after a relayout that left blocks waiting: a share of them is
    // paginated, another idle turn asked for while some still wait, and the scroll bars take the
    // extent of the pages known.
    void OnIdle();
    void OnVScroll(int code, int trackPos = 0);
    void OnHScroll(int code, int trackPos = 0);
    // Positive delta: up. A notch is 120; smaller deltas scroll a part of a line.
    void OnMouseWheel(int delta);
    void EnsureCaretVisible();
    void ScrollToPoint(POINT point);

    // --- mouse, selection and trackers (points in client pixels). A press starts tracking, the
    // moves feed it and the release ends it.
    void OnLButtonDown(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnRButtonDown(UINT flags, POINT point);
    // Escape or a lost mouse: the tracking under way ends without its result.
    void CancelTracking();
    bool IsTracking() const { return m_tracking != Tracking::None; }
    // The tracker handle under the point (or the one being dragged); hitNothing when none.
    int TrackerHitAt(POINT point);
    void TrackSelection(UINT flags, POINT point);
    // The selection band's rectangle changed (device pixels, as dragged: top-left is the start).
    void OnDragSelect(const RECT& rect);
    // Ends name-field editing, putting a copy of the edited name field on every page. A commit
    // that cannot be made whole is told and changes nothing: the editing goes on, and false.
    bool CommitNameFieldEdit();
    // Ends name-field editing when it is under way, as a click outside the field ends it: the
    // edit goes on every page, and the caret back into the text. False when the editing goes on
    // (its commit failed and said so).
    bool EndNameFieldEditing();
    void DeviceToLogicalRect(RECT* rect) const;

    // --- commands
    // Runs the command when its update handler enables it; false when it was dropped or unknown.
    bool OnCommand(int id);
    // The update handler's answer; enabled false for a command the view does not know.
    CMD_UI_STATE OnUpdateCommand(int id) const;
    // Each family of commands answers its own ids in its own source: the update handler fills the
    // state and says whether the id is one of the family's; the runner says whether it ran it.
    bool UpdateCoreCommand(int id, CMD_UI_STATE* state) const;
    bool RunCoreCommand(int id);

    // --- character formatting, in-text answers, page breaks and underline numbering
    bool UpdateFormattingCommand(int id, CMD_UI_STATE* state) const;
    bool RunFormattingCommand(int id);
    // The format bar's boxes: a face or a size chosen, Enter in the size box, and the bar's
    // refresh request, which shows the typing face and size in the boxes.
    void OnFontNameChange();
    void OnFontSizeChange();
    void OnBarComboReturn();
    void OnBarComboSelChange();
    void UpdateFormatBar();
    // The character commands.
    void OnBold();
    void OnItalic();
    void ApplyUnderline(int id);
    void OnStrikeKind(int id);
    void OnBorderKind(int id);
    void OnTextColor(int id);
    void OnBackColor(int id);
    void OnHatch(int id);
    void OnLongBody();
    void OnFlatBody();
    void OnSubscript();
    void OnSuperscript();
    // The paragraph alignments: the value of the line break that ends each affected paragraph.
    void ApplyAlignment(int id);
    // In-text answers.
    void OnViewInTextAnswers();
    void OnInsertInTextAnswer();
    void OnParenConvert();
    void OnRemoveInTextAnswer();
    // Page breaks and underline numbering.
    void OnInsertPageBreak();
    void OnDeletePageBreak();
    // Numbers and underlines the selection with the given records, or with the defaults for the
    // records not given.
    void InsertUnderlineNumbers(const CKasenRenbanProperties* numbering, const CCharacterProperties* underline);
    void OnRemoveUnderlineNumber();
    void OnUnderlineNumberSettings();
    int RunUnderlineNumberDialog(int newFlag, CKasenRenbanProperties* numbering, CCharacterProperties* underline);
    // The format bar's boxes (null: no bar) and the formatting dialogs, set by the window code.
    IFormatBar* m_formatBar = nullptr;
    IFormattingDialogs* m_formattingDialogs = nullptr;
    // The application's numbering defaults; the view keeps its own until one is given.
    INumberingDefaults* m_numberingDefaults = nullptr;

private:
    // The commit's changes, recorded in group: the end of the mode, every page's field replaced by
    // a copy and the template by master.
    void CommitNameFieldCopies(CUndoGroup* group, std::vector<std::unique_ptr<CEditNode>> copies,
                               std::unique_ptr<CEditNode> master);
    // The message of a commit that could not be made.
    void TellNameFieldEditGoesOn() const;
    // While the name field is edited, the caret and the anchor stand on stops inside the cells of
    // the field edited (not on its table, where what is typed lands outside every cell, nor in
    // the text they return to).
    bool IsCaretInEditedNameField() const;
    // The one rule of where the caret and the anchor may stand, by mode: in name-field editing
    // inside the cells of the field edited; outside it in the paper's text, never in the name-field
    // layer. Every move that lands the caret keeps to it.
    bool StandsWhereItsModeAllows(const CARET_POSITION& position) const;
    bool IsInEditedCells(const CEditNode* node) const;
    // A landing of the caret (a key, a click, a drag) that the rule refuses is taken back: the
    // caret and the anchor stand where they stood before it. Whether the landing stands.
    bool KeepLandingInItsMode(const CARET_POSITION& before);
    // Name-field editing is over: text mode, the text's caret back (ReturnToSavedTextCaret, else
    // the paper's first stop). The commit ends an edit this way; a field that left the paper or
    // holds no cell to stand in is let go this way too.
    void LeaveNameFieldMode();
    // The node hangs under the paper's root, outside the name-field layer.
    bool IsInText(const CEditNode* node) const;
    // The caret into the name field being edited, the selection dropped: at the document point of
    // the double click that started the edit when there was one, else on the first caret stop
    // inside the field, in a table's first cell. False when the field has no caret stop.
    bool PutCaretIntoNameField(std::optional<POINT> click);
    // After an undo or redo: outside name-field editing the caret and the anchor stand in the
    // text (the former caret when the replay left them in a name field, else the paper's first
    // stop); in it, inside the field edited, the text's caret saved when the replay entered it.
    void KeepCaretInItsMode(const CARET_POSITION& former, bool entered);
    // The caret back in the text as the edit left it: the saved caret, which followed the text's
    // edits, on the nearest stop of a shown block. False when the saved caret is not in the text.
    bool ReturnToSavedTextCaret();

    // A formatting command over the selection: each child of the caret's parent's range given to
    // apply, in the command bracket. False when there is no range.
    bool FormatSelection(const std::function<void(CEditNode* child, CUndoGroup* group)>& apply);
    void ApplyFontName();
    void ApplyFontSize();
    bool UnderlineNumberingAllowed() const;
    bool UnderlineNumberingTest(bool forRemoval) const;
    CEditNode* UnderlineNumberSettingsNode() const;
    // Numbers or unnumbers the selected run as one undo group, closed as a structure change.
    void ChangeNumbering(const std::function<void(const NUMBERING_RUN&, CUndoGroup*)>& apply);
    // Runs a format change over the selection, recorded as one undo group.
    FormatOverSelection RecordedOverSelection();
    INumberingDefaults& NumberingDefaults();
    std::unique_ptr<INumberingDefaults> m_ownNumberingDefaults;

public:

    // --- question structure, question numbers and points
    bool UpdateQuestionCommand(int id, CMD_UI_STATE* state) const;
    bool RunQuestionCommand(int id);
    void OnNewLargeQuestion();
    void OnNewSmallQuestion();
    void OnDeleteLargeQuestion();
    void OnDeleteSmallQuestion();
    void OnQuestionUp();
    void OnQuestionDown();
    void OnInsertTextBox();
    void OnFieldDelete();
    void OnFieldSize();
    // Side 1 left (up in vertical writing), 2 right (down).
    void OnFieldSide(int side);
    void OnInsertLargeNumber();
    void OnInsertSmallNumber();
    void OnQuestionNumberFormat();
    void OnSetPoints();
    // The points table of the paper: a row per major question with its sub-questions' rows after
    // it, from the parts' records with the defaults where nothing is stored.
    std::vector<HAITEN_ROW> BuildPointsRows();
    // Writes the rows into the parts' records and their points labels; a label made anew is
    // recorded in the group.
    void WritePointsRows(const std::vector<HAITEN_ROW>& rows, int bracketStyle, CUndoGroup* group);
    // The label styles the paper uses: of its first label, else the default of the direction.
    int DefaultMajorLabelStyle();
    int DefaultMinorLabelStyle();
    // The question-number format and points dialogs, set by the window code.
    IQuestionDialogs* m_questionDialogs = nullptr;

private:
    // The caret node's question part (the plain paragraph around it), or null.
    CEditSentence* CaretPart() const;
    // The caret goes to the part's first inner node.
    void PlaceCaretInPart(CEditNode* part);
    // Exchanges the caret's question with its neighbour (−1 the one before, 1 the one after).
    void MoveCaretQuestion(int step);
    void InsertNumberLabel(bool major);

public:

    // --- formula input and templates, furigana and tables
    bool UpdateFormulaCommand(int id, CMD_UI_STATE* state) const;
    bool RunFormulaCommand(int id);
    // Formula mode on or off: into a new empty formula at the caret, or out of the formula.
    void OnMathMode();
    // The template frame around the formula template of the command id.
    void OnInsertTemplate(int id);
    void OnFurigana();
    void OnRemoveFurigana();
    void OnInsertTable();
    void OnTableFormat();
    // The matrix and table dialogs these commands run, set by the window code.
    ITableDialogs* m_tableDialogs = nullptr;

public:

    // --- name field and kanbun
    bool UpdateKanbunCommand(int id, CMD_UI_STATE* state) const;
    bool RunKanbunCommand(int id);
    // Name-field editing on and off, each switch one undo group; on, the caret goes into the field.
    void OnEditNameField();
    // The reading-mark dialog over the cell at the caret; each cell it writes back is one group.
    void OnShowKuntenFrame();
    // Empties the satellite boxes that the eraser names, in the selected cells or the cell at the caret.
    void OnEraseKunten(int id);
    // The reading-mark dialog, set by the window code.
    IKuntenFrame* m_kuntenFrame = nullptr;
    // Whether the dialog shows its gaiji palette, kept from one run to the next.
    static int s_kuntenPaletteShown;

private:
    // Puts the caret after the cell the dialog works on, or on it when it is the last child.
    void PlaceCaretAfterCell(CEditNode* cell);

public:

    // --- embedded objects
    bool UpdateObjectCommand(int id, CMD_UI_STATE* state) const;
    bool RunObjectCommand(int id);
    // 57856: an object of the class the Insert Object dialog chooses, at the caret, opened in its
    // server; 1 when an object was inserted.
    int InsertObject();
    // 32878 and 32877: the object (the figure) in a new floating frame on a line of its own.
    void OnInsertObject();
    void OnInsertFigure();
    // 32856: a figure ("Kiran.Document") at the caret.
    void OnInsertFigureInline();
    // 32768: closes the open server, saving.
    void OnCancelEditCntr();
    // The selected object (null: none); the view is repainted.
    void SetSelection(CEditNode* node);
    void SetupTracker(CEditNode* node, CRectTracker* tracker);
    bool IsSelected(const CEditNode* node) const { return node != nullptr && node == m_pSelection; }
    CEditNode* GetSelectedObject() const { return m_pSelection; }
    // A double click on the object at the caret: its server opens it (Ctrl: the open verb).
    void OnObjectDoubleClick(UINT flags);
    // Every open server closes, saving (the paper closes).
    void CloseOpenObjects();
    // The Insert Object dialog, set by the program.
    IObjectDialogs* m_objectDialogs = nullptr;
    // The paper as its objects' items know it; set by the program.
    COleDocument* m_pOleDocument = nullptr;

private:
    // The object of the class made and inserted at the caret; 1 when inserted. Failures show
    // message 102 and change nothing.
    int InsertObjectOfClass(const std::string& className, bool figure);
    // The item of an object node, given this paper as its document.
    COleClientItem* ItemOf(CEditNode* node) const;
    // A server window open for one of the paper's objects.
    CEditObject* OpenObject() const;
    void FloatingObjectCommand(bool figure);
    // Object copy: the object's picture on the clipboard as a bitmap; false when it has none.
    bool CopyObjectToClipboard(CEditNode* node);

public:

    // --- the question-bank search
    bool UpdateSearchCommand(int id, CMD_UI_STATE* state) const;
    bool RunSearchCommand(int id);

    // --- printing and preview
    bool UpdatePrintCommand(int id, CMD_UI_STATE* state) const;
    bool RunPrintCommand(int id);
    // The paper table: the printer's paper for the root's physical sheet, 0/0 outside it.
    static PRINTER_PAPER PaperForPrinter(const CEditPrint& root);
    // The sheet in 1/100 mm as it lies on the printer (width across, height down).
    static SIZE PhysicalSheet(const CEditPrint& root);
    // The open paper's sheet; 0 × 0 without a paper.
    SIZE GetPrintSheet() const override;
    // The printer's paper and the page range; the dialog unless previewing or printing direct.
    // False without a paper or when the dialog was cancelled.
    bool OnPreparePrinting(CPrintInfo* info);
    // Lays the page m_nCurPage out at the sheet's top-left and draws it at the context's resolution.
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    // The screen lays the paper out again after printing and after the preview.
    void OnEndPrinting() override;
    void OnEndPrintPreview() override;
    // Page setup from inside the preview: the page and count the next preview opens on.
    void SetPreviewReopen(const PREVIEW_REOPEN_STATE& state) override { m_previewReopen = state; }
    const PREVIEW_REOPEN_STATE& GetPreviewReopen() const { return m_previewReopen; }

private:
    // The window origin that puts the page's top-left at the device's top-left (the paper of a
    // vertical page starts at the right edge of the sheet).
    void SetPrintOrigin(CDC* dc, const CDisplayMap& map, const RECT& page);
    PREVIEW_REOPEN_STATE m_previewReopen;

public:
    // "問題追加・再検索": enabled on a paper from the question bank; runs the flow of the entry
    // point the library exports (whole paper, replace or merge) and shows the returned paper.
    void OnUpdateSearchQuestions(CMD_UI_STATE* state) const;
    void OnSearchQuestions();
    void SearchWithProc20();
    void SearchWithProc2();
    void SearchWithProc();
    // The program's search library and document; without it the command is disabled.
    IQuestionSearchHost* m_searchHost = nullptr;

private:
    // The three flows share their preparation, the call and taking over the returned paper.
    enum class SearchFlow { Merge, Replace, WholePaper };
    void RunSearch(SearchFlow flow);

public:

    void OnEditUndo();
    void OnEditRedo();
    // The clipboard.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditPlainCopyText();
    void OnEditPlainCopyObject();
    void OnEditSelectAll();
    // Inserts the pasted nodes before the caret, each as the place can hold it; the group records
    // the insertions. A picture or object in a plain part gets a floating frame of its own; a
    // frame where the paper saves none (in a frame, a table's cell, a ruby) gives its content.
    void PasteNodes(std::vector<std::unique_ptr<CEditNode>>& nodes, CUndoGroup* group);
    // Pictures.
    void OnInsertImageInline();
    void OnInsertImage();
    void OnImageSize();
    // Builds a floating frame on its own line at the caret with the picture in it, replacing the
    // selection when asked, as one step.
    void CreateImageNode(std::unique_ptr<CEditGraphic> picture, bool replacesSelection);
    void OnViewZoom();
    void OnZoomComboChange();
    void OnViewLineBreaks();
    void OnFormatFont();
    std::u16string PageIndicatorText() const;

    // --- the state other code reads, and the named calls through which it sets it
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode) { m_nViewMode = mode; }
    const CCaret& GetCaret() const { return m_surface.Caret(); }
    // The caret as the given one stands, its nodes landed on caret stops.
    void SetCaret(const CCaret& caret)
    {
        m_surface.Caret().TakeFrom(caret);
        m_surface.Caret().KeepOnStops();
    }
    // The caret before the node, with a selection from the anchor when one is given; both land
    // on caret stops.
    void PlaceCaret(CEditNode* node, CEditNode* anchor = nullptr)
    {
        if (anchor != nullptr)
            m_surface.Caret().SelectFrom(anchor, 0, node, 0);
        else
            m_surface.Caret().PlaceAt(node);
    }
    // One end alone: the caret node keeping the anchor, or the anchor keeping the caret node; no
    // node: no caret.
    void SetCaretNode(CEditNode* node)
    {
        if (node == nullptr)
            m_surface.Caret().ClearCaret();
        else
            m_surface.Caret().MoveTo(node);
    }
    void SetAnchorNode(CEditNode* anchor)
    {
        if (anchor == nullptr)
            m_surface.Caret().ClearSelection();
        else
            m_surface.Caret().SelectFrom(anchor, 0, CaretNode(), m_surface.Caret().CaretAfter());
    }
    // The font typed characters get, which the font boxes and the font-defaults command set.
    LOGFONTA& TypingFont() { return m_surface.Caret().m_logFont; }
    const CCaret& GetSavedCaret() const { return m_surface.SavedCaret(); }
    const CDisplayMap& GetDisplayMap() const { return m_surface.DisplayMap(); }
    void SetDisplayMap(const CDisplayMap& map) { m_surface.DisplayMap() = map; }
    // Name-field editing: the name field edited and the text caret to return to.
    CEditNode* GetNameField() const { return m_pNameField; }
    void SetNameFieldEdit(CEditNode* field, const CCaret& saved = CCaret())
    {
        m_pNameField = field;
        m_surface.SavedCaret().TakeFrom(saved);
    }
    CEditNode* GetSizedImage() const { return m_pImage; }
    void SetSizedImage(CEditNode* picture) { m_pImage = picture; }
    // Field-size mode: the answer field with the tracker and the fields selected with it.
    CEditNode* GetCurrentField() const { return m_pCurrentField; }
    std::vector<CEditNode*> GetSelectedFields() const { return m_selectedFields.Nodes(); }
    void SetFieldSelection(CEditNode* current, const std::vector<CEditNode*>& selected)
    {
        m_pCurrentField = current;
        m_selectedFields.Clear();
        for (CEditNode* field : selected)
            m_selectedFields.Add(field);
    }
    // Every place the view keeps into the paper across commands, with what it is: the caret's
    // ends, the saved caret's, the last drag node and those of the modes. Null ones included.
    std::vector<std::pair<const char*, const CEditNode*>> HeldPlaces() const;
    RECT GetCaretRect() const { return m_surface.CaretRect(); }
    void SetCaretRect(const RECT& rect) { m_surface.ResetCaretPlace(rect, m_surface.CaretOrigin()); }
    int GetImeOpenText() const { return m_bImeOpenText; }
    int GetImeOpenMath() const { return m_bImeOpenMath; }
    RECT GetSystemCaret() const { return m_surface.SystemCaret(); }
    bool IsSystemCaretShown() const { return m_surface.SystemCaretShown(); }
    // The window lost the focus, and the caret with it.
    void HideSystemCaret() { m_surface.HideSystemCaret(); }
    POINT GetImePoint() const { return m_surface.ImePoint(); }
    const LOGFONTA& GetImeFont() const { return m_surface.ImeFont(); }
    const SCROLL_BAR_STATE& GetHBar() const { return m_surface.HBar(); }
    const SCROLL_BAR_STATE& GetVBar() const { return m_surface.VBar(); }
    // Relayouts done, for tests and the benchmark.
    int GetRelayoutCount() const { return m_relayoutCount; }

private:
    // --- the view's mode, typing fonts, the fields each mode works on, the window origin and the
    // input method's open state: read by the calls above, set only by the controller itself
    int m_nViewMode = ViewMode::kText;
    LOGFONTA m_lfDefault{};
    LOGFONTA m_lfMath{};
    // The references into the paper below are places bound to the paper's registry
    // (base/node_places.h): each lets go when its node leaves the paper.
    TNodePlace<CEditNode> m_pNameField;
    // Where the double click that asked for name-field editing was, in document units; none when
    // the context menu asked.
    std::optional<POINT> m_nameFieldClick;
    TNodePlace<CEditNode> m_pImage;          // the picture sized in mode 2
    TNodePlace<CEditNode> m_pCurrentField;   // the answer field with the tracker in mode 3
    TNodePlaceList<CEditNode> m_selectedFields;  // the answer fields selected in mode 3
    POINT m_ptWindowOrg{};
    int m_bImeOpenText = 1;
    int m_bImeOpenMath = 0;
    // The first half of a typed character beyond U+FFFF, waiting for the second.
    CTypedCharacter m_typedCharacter;
    // The caret and its saved copy, the display map, the input method, the off-screen buffer,
    // the scroll bars and the rubber band.
    CEditSurface m_surface;

    // The selected embedded object (text mode), and the trackers of each mode.
    TNodePlace<CEditNode> m_pSelection;
    // Where the last paint showed the selection, in document coordinates; empty when it showed none.
    RECT m_shownSelection{};
    CAspectTracker m_trackerObject;
    CAspectTracker m_trackerImage;
    CFieldTracker m_trackerField;
    CRectTracker m_trackerNameField;

    int m_relayoutCount = 0;

    CEditPrint* Root() const;
    // The writing direction of the paper shown (1 vertical), which new nodes are set for.
    int PaperVertical() const { return m_surface.DisplayMap().IsVertical(); }
    CEditNode* CaretNode() const { return m_surface.Caret().CaretNode(); }
    SIZE ClientSize() const;
    // The last page that the client area shows, part of it at least.
    int LastShownPage(const IPagination& pagination) const;
    void InvalidateAll();
    // The node hangs in the paper: under the root or in its name-field layer.
    bool IsInPaper(const CEditNode* node) const;
    // The view's places bound to the registry of the paper shown, when they are not yet.
    void BindPlaces();
    // What a mode holds of the paper that `keeps` refuses is let go: answer fields being sized
    // leave the sizing, which ends without its current field; picture sizing ends without its
    // picture, and name-field editing without its field, the caret going back to the text. True
    // when name-field editing ended.
    bool KeepModesOn(const std::function<bool(CEditNode*)>& keeps);
    // The tracker of the current mode, in client pixels.
    void DrawTrackers(CDC* dc);
    void DrawTracker(CDC* dc, CEditNode* node);
    void DrawSelection(CDC* dc);

    // Typing: the class font of the first character, the selection an insertion replaces.
    bool ChooseClassFont(CStringW& text);
    bool DeleteSelectionInto(CUndoGroup* group);
    // The selection that an insertion replaces goes first and is shown at once, so that the
    // insertion takes its typing format from where the caret then stands.
    void ReplaceSelection(CUndoGroup* group);
    void InsertTypedChar(char16_t ch);
    void DoBackspace();
    void DoEnter();
    void DeleteAtCaret();
    // Invalidates what the relayouts after edits changed on screen and the caret where it stood
    // before the layout and where it stands; the whole view when the paper cannot tell.
    void InvalidateChanged(const RECT& caretBefore);
    void MoveCaret(CEditNode* (CEditNode::*move)(CCaret*, int), bool lock, bool shift, bool settle);

    // Scrolling along one bar; step added to the bar's position.
    void ScrollBy(bool verticalBar, int step);
    // The client (the given size, else the window's) and the paper's extent.
    SCROLL_VIEWPORT Viewport(const SIZE* clientSize = nullptr) const;
    // After the surface scrolled: the bars are shown again and the view painted.
    void FollowScroll(bool moved);

    // Undo and redo.
    void Replay(UndoDirection direction);
    UndoStep ReplayViewCode(CUndoAction& action, UndoDirection direction);
    // The caret goes to the node an action recorded as where it goes, when the paper holds it.
    void CaretFollows(CEditNode* node);

    // Clipboard and picture work.
    void InsertBeforeNode(CEditNode* before, std::unique_ptr<CEditNode> node, CUndoGroup* group);
    // A line break when needed, a floating frame and a line break before the caret node; the frame.
    CEditNode* InsertFloatingFrame(CUndoGroup* group);
    bool SelectedNodes(std::vector<CEditNode*>* nodes);
    void PasteNodeList(std::vector<std::unique_ptr<CEditNode>> nodes);
    void PasteText(const std::u16string& text);
    void PastePicture();
    // A floating frame for a pasted picture or object, recorded in the paste's group; the caret
    // goes inside it.
    void PlaceInNewFrame(CUndoGroup* group);
    // A pasted frame where the paper saves none gives its content in its place.
    void PasteFrameContent(std::unique_ptr<CEditNode> frame, CUndoGroup* group);
    std::unique_ptr<CEditGraphic> LoadPictureFile();
    // The display map of a picture's actual size: zoom 100 and 96 dpi in the paper's direction.
    CDisplayMap ActualSizeMap() const;

    // Mouse work.
    enum class Tracking { None, Selection, Object, Image, Field };
    RECT NodeDeviceRect(CEditNode* node) const;
    void ArmTracker(CRectTracker& tracker, CEditNode* node);
    void OnLButtonDownField(UINT flags, POINT point, POINT docPoint);
    void FinishTracking(UINT flags, POINT point, bool changed);
    void FinishSelection(bool changed);
    // The on-screen extent of a device rectangle becomes the node's size.
    void ResizeByTracker(CEditNode* node, const RECT& deviceRect);
    void SetFieldTrackerLimits();
    void SetFieldWidths();
    void ShowContextMenu(POINT point);
    Tracking m_tracking = Tracking::None;

    IViewDocument& m_document;
    IEditViewHost& m_host;
    VIEW_SETTINGS& m_settings;

    // The view's side of the command bracket: its document's history and marks, its layout, caret
    // and window.
    class CommandEditor final : public ICommandEditor {
    public:
        explicit CommandEditor(CEditViewController& view) : m_view(view) {}
        void PushUndo(std::unique_ptr<CUndoGroup> group) override;
        void MarkPaperModified() override;
        void MarkPartModified() override;
        void LayOut(bool withScrollBars) override;
        void PlaceCaret(BOOL takeFormat) override;
        void Invalidate() override;
        void InvalidateChanged() override;
        void TakeTypingFormat() override;

    private:
        CEditViewController& m_view;
        // Where the caret stood when the paper was last laid out.
        RECT m_caretBefore{};
    };
    CommandEditor m_commandEditor{*this};
};

static_assert(EditorInput<CEditViewController>);
