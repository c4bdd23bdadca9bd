// The editing view inside the main frame.
#include "editor/view_hookup.h"

#include <QDockWidget>

#include "editor/main_frame.h"
#include "editor/sorel_app.h"
#include "editor/sorel_doc.h"
#include "editor/toolbars.h"
#include "nodes/edit_print.h"
#include "platform/codepage.h"
#include "printfile/paper_files.h"
#include "printfile/print_reader.h"
#include "platform/embedding.h"
#include "platform/shell.h"

#include <QInputDialog>
#include <QStringList>

#include <algorithm>
#include <cstring>

// Every forwarding method below asks the application for its document again on each call, so the
// view always reaches the paper that is open now. With no document, each call does nothing or
// returns an empty value, false or nullptr.
CSorelDoc* CDocumentForView::Doc() const { return m_app.GetDocument(); }

// With no document there is no root, so the view gets nullptr.
CEditPrint* CDocumentForView::GetRoot() const { return Doc() != nullptr ? Doc()->GetRoot() : nullptr; }

// The group moves into the document; with no document it is destroyed when this call returns.
void CDocumentForView::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    if (Doc() != nullptr)
        Doc()->PushUndo(std::move(group));
}

CUndoGroup* CDocumentForView::GetUndoRecord() { return Doc() != nullptr ? Doc()->GetUndoRecord() : nullptr; }

CUndoGroup* CDocumentForView::GetRedoRecord() { return Doc() != nullptr ? Doc()->GetRedoRecord() : nullptr; }

void CDocumentForView::SetModifiedFlag(bool modified)
{
    if (Doc() != nullptr)
        Doc()->SetModifiedFlag(modified);
}

void CDocumentForView::UpdateAllViews(int hint) { m_app.UpdateAllViews(hint); }

// The document proposes the name with the extension "pdf"; with no document the name is empty.
std::string CDocumentForView::ProposedPdfName() const
{
    return Doc() != nullptr ? Doc()->ProposedName("pdf") : std::string();
}

// With no document the returned text is empty.
std::u16string CDocumentForView::OutputRefusal(const std::string& path) const
{
    return Doc() != nullptr ? Doc()->PaperFileRefusal(path) : std::u16string();
}

// A new struct is filled with the application's three search procedures on each call.
SEARCH_ENTRY_POINTS CDocumentForView::SearchEntryPoints() const
{
    SEARCH_ENTRY_POINTS entries;
    entries.searchProc20 = m_app.SearchProc20();
    entries.searchProc2 = m_app.SearchProc2();
    entries.searchProc = m_app.SearchProc();
    return entries;
}

// False when there is no document or no root, as well as when the root's flag is clear.
bool CDocumentForView::SearchInfoFlag() const
{
    const CEditPrint* root = GetRoot();
    return root != nullptr && root->m_searchInfoFlag;
}

void CDocumentForView::ClearUndo()
{
    if (Doc() != nullptr)
        Doc()->ClearUndo();
}

bool CDocumentForView::IsModified() const { return Doc() != nullptr && Doc()->IsModified(); }

// Ownership of the root leaves the document here and returns through PutRoot; with no document the
// caller gets nullptr.
std::unique_ptr<CEditPrint> CDocumentForView::TakeRoot()
{
    return Doc() != nullptr ? Doc()->TakeRoot() : nullptr;
}

// With no document the root passed in is destroyed when this call returns.
void CDocumentForView::PutRoot(std::unique_ptr<CEditPrint> root)
{
    if (Doc() != nullptr)
        Doc()->PutRoot(std::move(root));
}

// LoadFile is called with false as its second argument; with no document this returns false
// without loading.
bool CDocumentForView::LoadPlainFile(const std::string& path)
{
    return Doc() != nullptr && Doc()->LoadFile(path, false);
}

bool CDocumentForView::WritePlainFile(const std::string& path)
{
    return Doc() != nullptr && Doc()->WriteFile(path);
}

// m_view is a reference to CFrameView's pointer, so once Detach has set it to nullptr, each of
// these calls does nothing.
void CObjectContainer::UpdateAllViews(int hint, CEditNode* node)
{
    if (m_view != nullptr)
        m_view->Controller().OnUpdate(hint, node);
}

void CObjectContainer::SetModifiedFlag(bool modified)
{
    if (CSorelDoc* doc = m_app.GetDocument())
        doc->SetModifiedFlag(modified);
}

// With no document the server gets empty lists; otherwise the files and the saved list are copied
// from the document's paper files.
Embedding::PAPER_FILES CObjectContainer::PaperFilesForServers() const
{
    const CSorelDoc* doc = m_app.GetDocument();
    if (doc == nullptr)
        return {};
    const CPaperFiles files = doc->PaperFiles();
    return Embedding::PAPER_FILES{files.Files(), files.Saved()};
}

// The rectangle is converted in place; when the view is gone it is left untouched and false tells
// the caller so.
bool CObjectContainer::DocToDeviceRect(RECT* rect)
{
    if (m_view == nullptr)
        return false;
    m_view->Controller().LogicalToDeviceRect(rect);
    return true;
}

// Besides converting the rectangle, this reports the view's writing direction; neither output is
// written when the view is gone.
bool CObjectContainer::DeviceToDocRect(RECT* rect, bool* vertical)
{
    if (m_view == nullptr)
        return false;
    m_view->Controller().DeviceToLogicalRect(rect);
    *vertical = m_view->Controller().GetDisplayMap().IsVertical() != 0;
    return true;
}

// The result is 0 whether or not a view took the character.
long CViewForFrame::OnPaletteChar(char16_t unit, const LOGFONTA& font)
{
    if (m_view != nullptr)
        m_view->Controller().OnPaletteChar(unit, &font);
    return 0;
}

bool CViewForFrame::OnCommand(unsigned id)
{
    return m_view != nullptr && m_view->Controller().OnCommand(static_cast<int>(id));
}

// False when the view is gone or the controller does not know the command; in both cases enabled
// and checked keep the caller's values. A nonzero check state counts as checked.
bool CViewForFrame::OnUpdateCommand(unsigned id, bool* enabled, bool* checked)
{
    if (m_view == nullptr)
        return false;
    const CMD_UI_STATE state = m_view->Controller().OnUpdateCommand(static_cast<int>(id));
    if (!state.known)
        return false;
    *enabled = state.enabled;
    *checked = state.check != 0;
    return true;
}

void CViewForFrame::OnBarNotify(const BAR_NOTIFY& notice)
{
    if (m_view == nullptr)
        return;
    CEditViewController& view = m_view->Controller();
    // A zoom typed into the zoom box and confirmed goes to the view.
    if (notice.idFrom == BoxId::kZoom && notice.code == NM_ZOOMCOMBO_RETURN)
        view.OnCommand(ViewCommand::kZoomBox);
    // Enter in the size box applies the size; the font-name box takes a face only when one is
    // selected in it, so Enter there changes nothing.
    if (notice.idFrom == BoxId::kFontSize && notice.code == NM_BARCOMBO_RETURN)
        view.OnBarComboReturn();
    // The bar's refresh request: the boxes show the typing face and size.
    if (notice.idFrom == BoxId::kFontSize && notice.code == NM_BARCOMBO_SELCHANGE)
        view.OnBarComboSelChange();
}

// The application's numbering settings are copied first, and then the face is overwritten with the
// view's own face in CP932. The face is cut to LF_FACESIZE - 1 bytes after the array is zeroed, so
// it always ends in a zero byte. For example, with LF_FACESIZE 32 a 40-byte face keeps 31 bytes,
// and byte 31 is zero.
void CNumberingDefaultsForView::GetNumberingDefaults(CKasenRenbanProperties* numbering,
                                                     CCharacterProperties* underline) const
{
    const SOREL_SETTINGS& settings = m_app.Settings();
    numbering->Copy(settings.bango);
    const std::string face = WideToCp932(m_settings.numberingFace);
    std::memset(numbering->m_renbanFace, 0, sizeof numbering->m_renbanFace);
    std::memcpy(numbering->m_renbanFace, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    underline->m_underlineStyle = settings.underlineStyle;
    underline->m_underlineWidth = settings.underlineWidth;
}

// The face goes back to the view's settings as UTF-16. strnlen stops at LF_FACESIZE bytes, so a
// face with no terminating zero is still read only within the array.
void CNumberingDefaultsForView::SetNumberingDefaults(const CKasenRenbanProperties& numbering,
                                                     const CCharacterProperties& underline)
{
    SOREL_SETTINGS& settings = m_app.Settings();
    settings.bango.Copy(numbering);
    settings.underlineStyle = underline.m_underlineStyle;
    settings.underlineWidth = underline.m_underlineWidth;
    m_settings.numberingFace = Cp932ToWide(std::string_view(numbering.m_renbanFace, strnlen(numbering.m_renbanFace, LF_FACESIZE)));
}

// The page pane shows the controller's page indicator; nothing changes once the view is gone.
void CFrameForView::CaretMoved()
{
    if (m_view != nullptr)
        m_frame.SetPagePaneText(m_view->Controller().PageIndicatorText());
}

// This always reports the command as routed, whatever the frame does with it.
bool CFrameForView::RouteCommand(unsigned id)
{
    m_frame.OnCommand(id);
    return true;
}

void CFrameForView::ShowContextMenu(int menuId, QPoint globalPoint) { m_frame.PopupContextMenu(menuId, globalPoint); }

// nullptr when the frame has no standard bar or the bar is of another type.
CStandardToolBar* CFrameForView::StandardBar() const
{
    return dynamic_cast<CStandardToolBar*>(m_frame.Bar(BarId::kStandard));
}

// The zoom box shows the view's zoom, and a zoom typed into it goes to the view.
int CFrameForView::ZoomBoxValue() const
{
    const CStandardToolBar* standard = StandardBar();
    // With no standard bar the zoom reads as 100 percent.
    return standard != nullptr ? standard->GetZoom() : 100;
}

void CFrameForView::ShowZoomInBox(int percent)
{
    if (CStandardToolBar* standard = StandardBar())
        standard->SetZoom(percent);
}

// While the reading-mark dialog is up the frame takes no input and the palette bar is hidden.
void CFrameForView::SetMainWindowEnabled(bool enabled) { m_frame.setEnabled(enabled); }

// True only when this call hid a visible bar, so the caller knows whether to show it again. A
// missing or already hidden bar gives false.
bool CFrameForView::HidePaletteBar()
{
    QDockWidget* bar = m_frame.PaletteBar();
    if (bar == nullptr || !bar->isVisible())
        return false;
    bar->hide();
    return true;
}

void CFrameForView::ShowPaletteBar()
{
    if (QDockWidget* bar = m_frame.PaletteBar())
        bar->show();
}

CFrameView::CFrameView(CSorelApp& app, CMainFrame& frame)
    : m_document(app), m_numberingDefaults(app, m_settings), m_frame(frame), m_objects(app, m_view)
{
    // The settings are filled before the view is built, because the view is constructed with them.
    m_settings.zoom = app.Settings().zoom;
    m_settings.numberingFace = Cp932ToWide(
        std::string_view(app.Settings().bango.m_renbanFace, strnlen(app.Settings().bango.m_renbanFace, LF_FACESIZE)));
    // The view is created with the frame as its parent, so the frame's destruction takes it along;
    // Detach clears the pointer then.
    m_view = new CSorelView(m_document, m_settings, &frame);
    m_view->Controller().m_searchHost = &m_document;
    frame.setCentralWidget(m_view);
    frame.SetActiveView(&m_forFrame);
    m_view->SetFrame(&m_forView);
    m_view->Controller().m_numberingDefaults = &m_numberingDefaults;
    // This must follow the view's creation, because it hooks the bar into the view's controller.
    HookFormatBar();
    // Embedded objects: their items are the editor's own, and Insert Object lists the classes
    // that have a server.
    CSorelCntrItem::InstallFactory();
    m_view->Controller().m_pOleDocument = &m_objects;
    m_view->Controller().m_objectDialogs = &m_objectDialogs;
    // Print preview in place of the view; its page-setup button runs the frame's page setup.
    m_forView.printPreview = [this](const CPrintInfo& info) { return m_preview.Open(m_view, &m_forFrame, info); };
    m_preview.pageSetup = [&app] {
        CSorelDoc* doc = app.GetDocument();
        // With no document, page setup answers IDCANCEL.
        return doc != nullptr ? doc->DoPageSetup(0, nullptr) : IDCANCEL;
    };
}

void CFrameView::UpdateAllViews(int hint)
{
    if (m_view != nullptr)
        m_view->Controller().OnUpdate(hint);
}

bool CFrameView::Relayout()
{
    if (m_view == nullptr)
        return false;
    m_view->Controller().Relayout();
    return true;
}

// With no view there is nothing to commit, so the caller may go on.
bool CFrameView::CommitPendingEdit()
{
    return m_view == nullptr || m_view->Controller().EndNameFieldEditing();
}

// The controller's initial update runs first; only then is the writing direction read from its
// display map for the frame's UI, and the focus given to the view.
void CFrameView::InitialUpdate()
{
    if (m_view == nullptr)
        return;
    m_view->Controller().OnInitialUpdate();
    m_frame.SetWritingDirectionUI(m_view->Controller().GetDisplayMap().IsVertical() != 0);
    m_view->setFocus();
}

void CFrameView::HookFormatBar()
{
    // With no format bar, m_formatBar stays empty and the controller's m_formatBar is left unset.
    auto* bar = dynamic_cast<CFormatToolBar*>(m_frame.Bar(BarId::kFormat));
    if (bar == nullptr)
        return;
    m_formatBar = std::make_unique<CFormatBarForView>(*bar);
    m_view->Controller().m_formatBar = m_formatBar.get();
}

int CFormatBarForView::GetFont(LOGFONTA* font) { return m_bar.GetFontName(font); }

void CFormatBarForView::SelectFontName(const char* face)
{
    // The face is read for at most LF_FACESIZE bytes and converted from CP932 through UTF-16 into
    // a QString.
    m_bar.SelectFontName(QString::fromStdU16String(Cp932ToWide(std::string_view(face, strnlen(face, LF_FACESIZE)))));
}

bool CFormatBarForView::GetSize(int* size) { return m_bar.GetSize(size); }

void CFormatBarForView::SetSize(int size) { m_bar.SetSize(size); }

bool CObjectDialogsForView::ChooseObjectClass(std::string* className)
{
    QStringList classes;
    for (const std::string& name : Embedding::InsertableClasses())
        classes << QString::fromStdString(name);
    // With no insertable class found, the list still offers this single fallback class.
    if (classes.isEmpty())
        classes << QStringLiteral("Vumat.Document");
    bool ok = false;
    // The list is not editable and starts on its first entry.
    const QString chosen = QInputDialog::getItem(&m_frame, QStringLiteral("オブジェクトの挿入"),
                                                 QStringLiteral("オブジェクトの種類:"), classes, 0, false, &ok);
    // On cancel or an empty choice the result is false and className is left untouched.
    if (!ok || chosen.isEmpty())
        return false;
    *className = chosen.toStdString();
    return true;
}
