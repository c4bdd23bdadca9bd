// The view's state, its reaction to document updates, painting, layout and the mapping between
// document units and client pixels.
#include "formula/vumat_view.h"

#include "base/default_fonts.h"
#include "formula/vumat_doc.h"
#include "math/math_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/undo.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "surface/print_commands.h"
#include "surface/caret_display.h"

#include <algorithm>
#include <cstdlib>

// The view holds the document and the host by reference, and starts with empty scroll bars and a
// reset state.
CVumatView::CVumatView(CVumatDoc& document, IVumatViewHost& host) : m_document(document), m_host(host)
{
    m_surface.SetScrollBars(ScrollBars::kEmpty);
    ResetState();
}

CVumatView::~CVumatView() = default;

CEditMathSentence* CVumatView::Root() const { return m_document.GetRoot(); }

SIZE CVumatView::ClientSize() const { return m_host.GetClientSize(); }

void CVumatView::InvalidateAll() { m_host.Invalidate(nullptr); }

// ---------------------------------------------------------------------------------------------
// State and document updates

void CVumatView::ResetState()
{
    // The map goes back to a horizontal view at origin 0,0; the fresh CTypedCharacter below drops
    // any half of a pair still waiting.
    m_surface.DisplayMap().SetOrigin(0, 0);
    m_surface.DisplayMap().SetVertical(0);
    // Qt draws in device-independent pixels of 96 per inch on every screen.
    m_surface.DisplayMap().SetResolution(96, 96, 100);
    m_typedCharacter = CTypedCharacter();

    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    fonts.GetMathFont(&m_lfBaseInput);
    // A negative LOGFONT height asks for the character height; taking abs first gives -h whatever
    // sign the table holds, so 16 and -16 both give -16.
    m_lfBaseInput.lfHeight = -std::abs(fonts.GetMathHeight());

    // The caret starts as a kBorder-wide, 10 kBorder-tall rectangle at the origin, using the base
    // input font.
    m_surface.ResetCaretPlace(RECT{0, 0, kBorder, 10 * kBorder}, POINT{0, 0});
    m_surface.Caret().Reset();
    m_surface.Caret().m_verticalMove = 0;
    m_surface.Caret().m_rememberedX = 0;
    m_surface.Caret().m_logFont = m_lfBaseInput;

    m_surface.ResetInput();
}

void CVumatView::OnInitialUpdate()
{
    ResetState();
    // Recorded so that FollowDocument can tell when the document holds a different root.
    m_knownRoot = Root();
    // The input method of this platform always delivers Unicode: no warning is due.
    CEditMathSentence* root = Root();
    CEditNode* first = root != nullptr ? root->GetFirstInner() : nullptr;
    // Without a formula as the root's first inner node, or without a first slot end, the view
    // stays reset and nothing here scrolls or repaints.
    if (first == nullptr || !first->IsKind(EditKind::kMath))
        return;
    auto* formula = dynamic_cast<CEditMathContainer*>(first);
    CEditNode* slotEnd = formula != nullptr ? formula->GetFirstSlotEnd() : nullptr;
    if (slotEnd == nullptr)
        return;
    m_surface.Caret().MoveTo(slotEnd);
    m_surface.DisplayMap().SetOrigin(0, 0);
    UpdateScrollBars();
    UpdateCaret(FALSE);
    InvalidateAll();
}

void CVumatView::FollowDocument()
{
    // Only the pointers are compared: a different root object makes the view start over through
    // OnInitialUpdate.
    if (Root() != m_knownRoot)
        OnInitialUpdate();
}

void CVumatView::OnUpdate(int hint, CEditNode* node)
{
    FollowDocument();
    switch (hint) {
    // These hints lay out every node again, refresh the scroll bars and repaint the whole client.
    case VumatHint::kAll:
    case VumatHint::kPageSetup:
    case VumatHint::kZoom:
        LayoutRoot();
        UpdateScrollBars();
        InvalidateAll();
        break;
    case VumatHint::kContentsDeleted:
        ResetState();
        break;
    case VumatHint::kNode:
        if (node != nullptr) {
            RECT r = node->LayoutRect();
            LogicalToDeviceRect(&r);
            // The node's rectangle is widened by 1 pixel at the left and top and 2 at the right
            // and bottom; for example 10,20,50,40 becomes 9,19,52,42.
            r = RECT{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
            m_host.Invalidate(&r);
        }
        break;
    default:
        break;
    }
    // No window is ever active in place here: the container learns the new size from the
    // object's extent, which each change sends it.
}

// ---------------------------------------------------------------------------------------------
// Painting and layout

CQtDC* CVumatView::GetOffscreenDC()
{
    return m_surface.OffscreenDC(m_host.GetScreenSize(), ClientSize());
}

bool CVumatView::OnPaint(const RECT& clip)
{
    FollowDocument();
    CQtDC* dc = GetOffscreenDC();
    if (dc == nullptr) {
        // The message shows only at the first failure in this view's life; every failure returns
        // false.
        if (!m_bitmapFailureShown) {
            m_bitmapFailureShown = true;
            ShellMessageBox(u"描画用ビットマップの作成に失敗しました。\n\nディスプレイの解像度または色数を減らして下さい。",
                            u"数式エディタ", MB_OK | MB_ICONEXCLAMATION);
        }
        return false;
    }
    if (!PaintInto(dc, clip))
        return false;
    // The caret is placed after each successful paint, without taking a typing format.
    UpdateCaret(FALSE);
    return true;
}

bool CVumatView::PaintInto(CDC* dc, const RECT& clip)
{
    return m_surface.PaintClip(dc, clip, kBackColor, [this](CDC* inside) {
        OnPrepareDC(inside);
        OnDraw(inside);
    });
}

void CVumatView::OnPrepareDC(CDC* dc)
{
    if (dc->IsPrinting()) {
        // Printing keeps the scaling mapping; the screen works in pixels through the display map.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(m_surface.DisplayMap().m_scaleDenominatorX, m_surface.DisplayMap().m_scaleDenominatorY);
        dc->SetViewportExt(m_surface.DisplayMap().m_scaleNumeratorX, m_surface.DisplayMap().m_scaleNumeratorY);
        return;
    }
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
}

void CVumatView::OnDraw(CDC* dc)
{
    RECT box{};
    const int clip = dc->GetClipBox(&box);
    // An empty clip box, or a failure to get one, draws nothing.
    if (clip == NULLREGION || clip == ERROR)
        return;
    CEditMathSentence* root = Root();
    if (root == nullptr)
        return;
    const SIZE client = ClientSize();
    const RECT whole{0, 0, client.cx, client.cy};
    // The whole client is filled, not only the clip box.
    dc->FillSolidRect(&whole, kBackColor);
    // The document's zoom is applied on every draw; a zero or negative value keeps the map's last
    // zoom.
    if (m_document.m_zoomPercent > 0)
        m_surface.DisplayMap().SetZoom(m_document.m_zoomPercent);
    LAYOUT_CONTEXT context;
    context.options = m_document.RenderOptions();
    root->Draw(dc, &m_surface.DisplayMap(), &context);
    // A printed copy stops after the formula, with no selection or container frame.
    if (dc->IsPrinting())
        return;
    DrawSelection(dc);
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    // The frame is drawn only while the caret is inside the formula, below the root's level.
    if (parent != nullptr && parent != root)
        m_surface.DrawContainerFrame(dc);
}

void CVumatView::DrawSelection(CDC* dc)
{
    CEditMathSentence* root = Root();
    if (root != nullptr && m_surface.Caret().AnchorNode() != nullptr && CaretNode() != nullptr)
        root->DrawSelection(dc, &m_surface.DisplayMap(), &m_surface.Caret());
}

void CVumatView::RedrawSelection()
{
    // The window paints from the off-screen bitmap, so the selection is drawn with the rest.
    InvalidateAll();
}

void CVumatView::LayoutRoot(CDC* dc)
{
    // Without a given context the host's measuring context is used, and every node is measured
    // anew.
    if (dc == nullptr)
        dc = m_host.GetMeasuringDC();
    m_document.LayoutRoot(dc, &m_surface.DisplayMap());
}

// The same layout with changedOnly set, so unchanged nodes keep their measuring.
void CVumatView::LayoutChanged() { m_document.LayoutRoot(m_host.GetMeasuringDC(), &m_surface.DisplayMap(), true); }

// The view is never vertical: the client's width moves nothing.
void CVumatView::DeviceToLogicalPoint(POINT* point) const { m_surface.ClientToDoc(point, 0); }

void CVumatView::LogicalToDevicePoint(POINT* point) const { m_surface.DocToClient(point, 0); }

void CVumatView::LogicalToDeviceRect(RECT* rect) const { m_surface.DocToClientRect(rect, 0); }

// ---------------------------------------------------------------------------------------------
// Window events

void CVumatView::OnSetFocus()
{
    FollowDocument();
    ShowCaretAndIme();
}

void CVumatView::OnKillFocus()
{
    m_surface.HideSystemCaret();
    m_host.CaretChanged();
}

// Uses the size the event gives instead of asking the host for it.
void CVumatView::OnSize(SIZE client) { UpdateScrollBars(&client); }

// ---------------------------------------------------------------------------------------------
// Commands

bool CVumatView::OnCommand(int id)
{
    FollowDocument();
    const VUMAT_COMMAND_STATE state = OnUpdateCommand(id);
    // Unknown or disabled commands are refused without running; core commands are tried before
    // editing ones.
    if (!state.known || !state.enabled)
        return false;
    return RunCoreCommand(id) || RunEditingCommand(id);
}

VUMAT_COMMAND_STATE CVumatView::OnUpdateCommand(int id) const
{
    VUMAT_COMMAND_STATE state;
    // A command is known when either table claims it.
    if (UpdateCoreCommand(id, &state) || UpdateEditingCommand(id, &state))
        state.known = true;
    return state;
}

bool CVumatView::UpdateCoreCommand(int id, VUMAT_COMMAND_STATE* state) const
{
    if (IsPrintCommand(id)) {
        // Print commands are enabled only while a formula exists.
        state->enabled = Root() != nullptr;
        return true;
    }
    switch (id) {
    case VumatCommand::kEditClear:
    case VumatCommand::kReserved250:
    case VumatCommand::kReserved251:
        state->enabled = true;
        return true;
    default:
        return false;
    }
}

bool CVumatView::RunCoreCommand(int id)
{
    // Printing gets the view, its preparation and preview callbacks and the caption in one bundle,
    // and print commands are tried first.
    const PRINT_COMMAND_VIEW printing{*this, [this](CPrintInfo* info) { return OnPreparePrinting(info); },
                                      [this](const CPrintInfo& info) { return m_host.ShowPrintPreview(info); },
                                      kVumatCaption};
    if (RunPrintCommand(id, printing))
        return true;
    switch (id) {
    case VumatCommand::kEditClear: OnEditClear(); return true;
    // Two commands of the bars that stay enabled and do nothing.
    case VumatCommand::kReserved250:
    case VumatCommand::kReserved251: return true;
    default: return false;
    }
}
