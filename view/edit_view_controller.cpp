// The view's state, its reaction to document updates, painting and the mapping between document
// units and client pixels.
#include "view/edit_view_controller.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "view/caret_context.h"
#include "view/render_settings.h"
#include "nodes/undo.h"
#include "platform/gdi_qt.h"
#include "surface/caret_display.h"

#include <algorithm>

CEditViewController::CEditViewController(IViewDocument& document, IEditViewHost& host, VIEW_SETTINGS& settings)
    : m_document(document), m_host(host), m_settings(settings)
{
    ResetViewState();
}

CEditViewController::~CEditViewController() = default;

CEditPrint* CEditViewController::Root() const { return m_document.GetRoot(); }

SIZE CEditViewController::ClientSize() const { return m_host.GetClientSize(); }

void CEditViewController::InvalidateAll()
{
    // Painting everything covers whatever the paper's relayouts changed so far.
    RECT changed{};
    if (CEditPrint* root = Root())
        root->Pagination().TakeChangedArea(&changed);
    m_host.Invalidate(nullptr);
}

void CEditViewController::ResetViewState()
{
    // A name-field edit under way ends as every end of it does, onto every page: the reset never
    // drops what was typed into the field.
    if (m_nViewMode == ViewMode::kNameField)
        CommitNameFieldEdit();
    m_ptWindowOrg = POINT{0, 0};
    CEditPrint* root = Root();
    m_surface.DisplayMap().SetVertical(root != nullptr ? root->m_vertical : m_settings.defaultVertical);
    // Qt draws in device-independent pixels of 96 per inch on every screen.
    m_surface.DisplayMap().SetResolution(96, 96, std::clamp(m_settings.zoom, 50, 500));
    const bool vertical = m_surface.DisplayMap().IsVertical() != 0;

    // The numbering face follows the direction: a vertical paper numbers with an "@" face.
    std::u16string& face = m_settings.numberingFace;
    const bool atFace = face.find(u'@') != std::u16string::npos;
    if (vertical && !atFace)
        face = u"@ＭＳ Ｐ明朝";
    else if (!vertical && atFace)
        face = u"ＭＳ Ｐ明朝";

    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    fonts.GetDefaultFont(&m_lfDefault, vertical);
    m_lfDefault.lfHeight = -std::abs(fonts.GetDefaultHeight());
    m_lfDefault.lfWidth = 0;
    fonts.GetMathFont(&m_lfMath);
    m_lfMath.lfHeight = -std::abs(fonts.GetMathHeight());
    m_lfMath.lfWidth = 0;

    m_surface.ResetCaretPlace(RECT{0, 0, kBorder, 10 * kBorder}, POINT{0, 0});
    m_bImeOpenText = 1;
    m_bImeOpenMath = 0;
    m_typedCharacter = CTypedCharacter();
    m_nViewMode = ViewMode::kText;
    m_surface.Caret().Reset(PaperVertical());
    m_surface.Caret().m_logFont = m_lfDefault;
    m_surface.SavedCaret().Reset(PaperVertical());
    m_pNameField.Clear();
    m_nameFieldClick.reset();
    m_pImage.Clear();
    m_pCurrentField.Clear();
    m_selectedFields.Clear();
    m_pSelection.Clear();
    m_tracking = Tracking::None;
    m_surface.ResetInput();
    m_surface.DisplayMap().SetOrigin(0, 0);
    BindPlaces();
}

void CEditViewController::BindPlaces()
{
    CEditPrint* root = Root();
    CPlaceRegistry* places = root != nullptr ? &root->Places() : nullptr;
    if (m_pSelection.Registry() == places && places != nullptr)
        return;
    m_surface.BindPlaces(places);
    m_pNameField.Bind(places);
    m_pImage.Bind(places);
    m_pCurrentField.Bind(places);
    m_selectedFields.Bind(places);
    m_pSelection.Bind(places);
}

std::vector<std::pair<const char*, const CEditNode*>> CEditViewController::HeldPlaces() const
{
    const CCaret& caret = m_surface.Caret();
    const CCaret& saved = m_surface.SavedCaret();
    std::vector<std::pair<const char*, const CEditNode*>> places = {
        {"caret", caret.CaretNode()},
        {"anchor", caret.AnchorNode()},
        {"saved caret", saved.CaretNode()},
        {"saved anchor", saved.AnchorNode()},
        {"last drag node", m_surface.LastDragNode()},
        {"name field being edited", m_pNameField},
        {"picture being sized", m_pImage},
        {"answer field being sized", m_pCurrentField},
        {"selected object", m_pSelection},
    };
    for (const CEditNode* field : m_selectedFields.Nodes())
        places.emplace_back("selected answer field", field);
    return places;
}

void CEditViewController::OnInitialUpdate()
{
    ResetViewState();
    SetImeOpen(TRUE);
    m_bImeOpenText = 1;
    CEditPrint* root = Root();
    CEditNode* first = root != nullptr ? root->GetEditChild(0) : nullptr;
    CEditNode* caretNode = first != nullptr ? first->GetEditChild(0) : nullptr;
    if (caretNode == nullptr)
        return;
    m_surface.Caret().PlaceAt(caretNode);
    m_surface.DisplayMap().SetOrigin(0, 0);
    Relayout();
    UpdateScrollBars();
    m_host.SetBarZoom(m_surface.DisplayMap().m_zoom);
    m_host.SyncFrameWithDirection(m_surface.DisplayMap().IsVertical());
    UpdateCaret(TRUE);
    InvalidateAll();
}

void CEditViewController::OnUpdate(int hint, CEditNode* node)
{
    switch (hint) {
    case UpdateHint::kAll:
    case UpdateHint::kPageSetup:
    case UpdateHint::kZoom:
        Relayout();
        UpdateScrollBars();
        InvalidateAll();
        break;
    case UpdateHint::kContentsDeleted:
        ResetViewState();
        break;
    case UpdateHint::kObject:
    case UpdateHint::kNode:
        if (node != nullptr) {
            RECT r = node->LayoutRect();
            LogicalToDeviceRect(&r);
            if (hint == UpdateHint::kNode)
                r = RECT{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
            m_host.Invalidate(&r);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

CQtDC* CEditViewController::GetOffscreenDC() { return m_surface.OffscreenDC(m_host.GetScreenSize(), ClientSize()); }

bool CEditViewController::Paint(const RECT& clip)
{
    CQtDC* dc = GetOffscreenDC();
    if (dc == nullptr || !PaintInto(dc, clip))
        return false;
    UpdateCaret(FALSE);
    return true;
}

bool CEditViewController::PaintInto(CDC* dc, const RECT& clip)
{
    CEditPrint* root = Root();
    const int knownPages = root != nullptr ? root->Pagination().KnownPageCount() : 0;
    if (!m_surface.PaintClip(dc, clip, kBackColor, [this](CDC* inside) {
            OnPrepareDC(inside);
            OnDraw(inside);
        }))
        return false;
    // Drawing a page that later blocks reach paginates them: the scroll bars take the new extent.
    if (root != nullptr && root->Pagination().KnownPageCount() != knownPages)
        FollowNewExtent();
    const int trackerSaved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    DrawTrackers(dc);
    dc->RestoreDC(trackerSaved);
    return true;
}

void CEditViewController::OnPrepareDC(CDC* dc)
{
    // The screen works in client pixels; conversions go through the display map. In vertical
    // writing the window origin moves left by the client width, so the paper starts at the right.
    dc->SetMapMode(MM_TEXT);
    m_ptWindowOrg = POINT{m_surface.DisplayMap().IsVertical() ? -ClientSize().cx : 0, 0};
    dc->SetWindowOrg(m_ptWindowOrg.x, m_ptWindowOrg.y);
}

RECT CEditViewController::PageRect(const CEditPrint& root, int page)
{
    const int width = root.m_geometry.width;
    const int height = root.m_geometry.height;
    const int x = root.m_pageGapAcross;
    const int top = page * root.m_pageGapDown + (page - 1) * height;
    return RECT{x, top, x + width, top + height};
}

void CEditViewController::OnDraw(CDC* dc)
{
    CEditPrint* root = Root();
    RECT box{};
    const int clip = root != nullptr ? dc->GetClipBox(&box) : ERROR;
    if (clip == NULLREGION || clip == ERROR)
        return;
    // The sheets of the pages the clip meets, counted from the clip's document rectangle.
    int64_t top = INT32_MAX;
    int64_t bottom = INT32_MIN;
    for (POINT corner : {POINT{box.left, box.top}, POINT{box.right, box.top}, POINT{box.left, box.bottom},
                         POINT{box.right, box.bottom}}) {
        m_surface.DisplayMap().DeviceToDoc(&corner);
        top = std::min<int64_t>(top, corner.y);
        bottom = std::max<int64_t>(bottom, corner.y);
    }
    const IPagination& pagination = root->Pagination();
    const int lastPage = std::min(pagination.KnownPageCount(), pagination.PageAtY(bottom) + 1);
    for (int page = pagination.PageAtY(top); page <= lastPage; ++page) {
        RECT r = PageRect(*root, page);
        m_surface.DisplayMap().DocToDeviceRect(&r);
        if (r.right < box.left || r.left > box.right || r.bottom < box.top || r.top > box.bottom)
            continue;
        dc->FillSolidRect(&r, 0xFFFFFF);
    }
    LAYOUT_CONTEXT context;
    context.options = ProblemEditorRenderOptions();
    root->Draw(dc, &m_surface.DisplayMap(), &context);
    if (dc->IsPrinting())
        return;
    DrawSelection(dc);
    CEditNode* node = CaretNode();
    CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    if (parent != nullptr && !parent->IsKind(EditKind::kSentence))
        m_surface.DrawContainerFrame(dc);
}

void CEditViewController::DrawSelection(CDC* dc)
{
    m_shownSelection = RECT{};
    if (m_surface.Caret().AnchorNode() != nullptr && CaretNode() != nullptr) {
        Root()->DrawSelection(dc, &m_surface.DisplayMap(), &m_surface.Caret());
        m_shownSelection = CEditNode::SelectionExtent(&m_surface.Caret());
    }
}

void CEditViewController::DrawTracker(CDC* dc, CEditNode* node)
{
    CRectTracker tracker(NodeDeviceRect(node), CRectTracker::hatchedBorder | CRectTracker::resizeOutside);
    tracker.Draw(dc);
}

void CEditViewController::DrawTrackers(CDC* dc)
{
    // A frame being dragged is drawn where the mouse has it.
    switch (m_tracking) {
    case Tracking::Object: m_trackerObject.Draw(dc); return;
    case Tracking::Image: m_trackerImage.Draw(dc); return;
    case Tracking::Field: m_trackerField.Draw(dc); return;
    default: break;
    }
    switch (m_nViewMode) {
    case ViewMode::kText:
        if (CaretNode() != nullptr && CaretNode()->IsKind(EditKind::kObject))
            DrawTracker(dc, CaretNode());
        break;
    case ViewMode::kPicture:
        if (m_pImage != nullptr)
            DrawTracker(dc, m_pImage);
        break;
    case ViewMode::kFieldSize:
        if (m_pCurrentField == nullptr)
            break;
        DrawTracker(dc, m_pCurrentField);
        // The other selected fields show eight inverted handles each.
        for (CEditNode* field : m_selectedFields.Nodes()) {
            if (field == m_pCurrentField)
                continue;
            RECT r = field->LayoutRect();
            LogicalToDeviceRect(&r);
            const int midX = r.left + (r.right - r.left) / 2;
            const int midY = r.top + (r.bottom - r.top) / 2;
            const POINT points[] = {{r.left, r.top},    {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom},
                                    {midX, r.top},      {midX, r.bottom}, {r.left, midY},     {r.right, midY}};
            for (const POINT& p : points)
                dc->PatBlt(p.x - 2, p.y - 2, 5, 5, DSTINVERT);
        }
        break;
    case ViewMode::kNameField:
        if (m_pNameField != nullptr)
            DrawTracker(dc, m_pNameField);
        break;
    default:
        break;
    }
}

void CEditViewController::Relayout()
{
    CEditPrint* root = Root();
    CDC* dc = m_host.GetMeasuringDC();
    if (root == nullptr || dc == nullptr)
        return;
    BindPlaces();
    // Whatever hid a part (a part layout, the answer display, a merge, an undo), the caret leaves
    // it before the layout: what is typed there would not show, and nothing places it. Whatever
    // a command did, the caret and the anchor stand on caret stops after it.
    KeepCaretInShownBlocks(m_surface.Caret(), root);
    m_surface.Caret().KeepOnStops();
    // While the name field is edited with the caret still in the text, the text's caret is the one
    // leaving the field puts back: it follows the text's edits.
    CEditNode* caretNode = m_surface.Caret().CaretNode();
    if (m_nViewMode == ViewMode::kNameField && caretNode != nullptr && !IsInsideKind(caretNode, EditKind::kKimeiran))
        m_surface.SavedCaret().TakeFrom(m_surface.Caret());
    // Measuring always happens at 100 % and 96 dpi, whatever the zoom and the screen.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(2540, 2540);
    dc->SetViewportExt(96, 96);
    // The blocks after an edit that only moved follow when they are drawn or reached; past the
    // page after those shown and the blocks of the caret and the anchor, when they are paginated.
    IPagination& pagination = root->Pagination();
    int throughPage = LastShownPage(pagination) + 1;
    // The field being edited is shown and placed wherever its page stands, as its page is reached.
    if (m_nViewMode == ViewMode::kNameField && m_pNameField != nullptr && m_pNameField->GetParent() == root->GetNameFieldLayer()) {
        const std::vector<int> pages = root->NameFieldPages();
        const size_t index = static_cast<size_t>(m_pNameField->GetIndexInParent());
        if (index < pages.size())
            throughPage = std::max(throughPage, pages[index]);
    }
    pagination.Paginate({.dc = dc,
                         .map = &m_surface.DisplayMap(),
                         .options = ProblemEditorRenderOptions(),
                         .vertical = m_surface.DisplayMap().IsVertical(),
                         .throughPage = throughPage,
                         .caret = &m_surface.Caret()});
    dc->RestoreDC(saved);
    ++m_relayoutCount;
    // A mode works on what the paper shows and has laid out, where its frame and handles are
    // drawn: a node a mode held that left the paper is let go already; whatever hid one or left
    // it unplaced (a part layout, the answer display, an undo or redo, the pagination hiding the
    // name field of a page the paper no longer reaches), that mode lets it go.
    if (KeepModesOn([](CEditNode* node) { return node->IsVisible() && node->IsPlacedSinceChange(); })) {
        // The text's caret came back from the name field: on a shown stop, placed.
        KeepCaretInShownBlocks(m_surface.Caret(), root);
        m_surface.Caret().KeepOnStops();
        pagination.PlaceAroundCaret(m_surface.Caret());
    }
    // The extent counts the pages known so far: the rest follow when the window is idle.
    if (pagination.HasPendingPagination())
        m_host.RequestIdleWork();
}

bool CEditViewController::IsInPaper(const CEditNode* node) const
{
    CEditPrint* root = Root();
    if (root == nullptr)
        return false;
    for (const CQNXMLNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == root || n == root->GetNameFieldLayer())
            return true;
    }
    return false;
}

bool CEditViewController::KeepModesOn(const std::function<bool(CEditNode*)>& keeps)
{
    // The fields refused leave the selection, and sizing without its current field ends, as a
    // click away from the tracker ends it. The widths set so far stay.
    m_selectedFields.RemoveIf([&keeps](CEditNode* field) { return !keeps(field); });
    if (m_pCurrentField != nullptr && !keeps(m_pCurrentField))
        m_pCurrentField.Clear();
    if (m_pCurrentField == nullptr) {
        m_selectedFields.Clear();
        if (m_nViewMode == ViewMode::kFieldSize)
            m_nViewMode = ViewMode::kText;
    }
    // An object the paper hides is no longer selected: its frame would stand where it is not.
    if (m_pSelection != nullptr && !keeps(m_pSelection))
        m_pSelection.Clear();
    // The size set so far stays.
    if (m_pImage != nullptr && !keeps(m_pImage))
        m_pImage.Clear();
    if (m_pImage == nullptr && m_nViewMode == ViewMode::kPicture)
        m_nViewMode = ViewMode::kText;
    if (m_pNameField != nullptr && !keeps(m_pNameField))
        m_pNameField.Clear();
    if (m_pNameField != nullptr)
        return false;
    m_nameFieldClick.reset();
    if (m_nViewMode != ViewMode::kNameField)
        return false;
    // The field stays as it is, copied to no page: what made it go was no end of the edit.
    LeaveNameFieldMode();
    return true;
}

int CEditViewController::LastShownPage(const IPagination& pagination) const
{
    const SIZE client = ClientSize();
    int64_t lowest = INT32_MIN;
    for (POINT corner : {POINT{0, 0}, POINT{client.cx, 0}, POINT{0, client.cy}, POINT{client.cx, client.cy}}) {
        DeviceToLogicalPoint(&corner);
        lowest = std::max<int64_t>(lowest, corner.y);
    }
    return pagination.PageAtY(lowest);
}

void CEditViewController::PlaceAroundCaret()
{
    if (CEditPrint* root = Root())
        root->Pagination().PlaceAroundCaret(m_surface.Caret());
}

// The window origin OnPrepareDC sets: the paper of a vertical view starts at the right.
void CEditViewController::LogicalToDevicePoint(POINT* point) const { m_surface.DocToClient(point, ClientSize().cx); }

void CEditViewController::DeviceToLogicalPoint(POINT* point) const { m_surface.ClientToDoc(point, ClientSize().cx); }

void CEditViewController::LogicalToDeviceRect(RECT* rect) const { m_surface.DocToClientRect(rect, ClientSize().cx); }
