/*
 * Builds a copy of the paper that was never measured, lays it out whole and reports the first
 * place where the layout on screen differs from it. CopyNeverMeasured lets MeasuresSetAside empty
 * the measures of the root and its name fields while the node archive copies them, puts the
 * measures back, copies what the archive leaves out, then clears whatever measures the copy holds.
 * PaperBytes turns that copy into the cache key that CFreshLayouts::LayoutOf compares. LayOutWhole
 * paginates the copy on the measuring context, DescribeLayout reads it back, and LayoutDifference
 * compares the result with the layout of the paper on screen.
 */
#include "fuzz/command_runner/fresh_layout.h"

#include "fuzz/command_runner/paper_tree.h"
#include "math/formula_family.h"
#include "nodes/display_map.h"
#include "nodes/edit_box.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/node_archive.h"
#include "nodes/pagination.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <climits>
#include <tuple>
#include <cstring>

namespace {

// The kind and hidden flag are always recorded. A node that is not visible keeps the default place
// (page 0, empty rectangle) and no boxes, so stale positions of hidden nodes never count as a
// difference.
PLACED_BLOCK Placed(const CEditNode& node)
{
    PLACED_BLOCK block;
    block.kind = static_cast<uint32_t>(node.GetKind());
    block.hidden = node.m_hidden;
    if (!node.IsVisible())
        return block;
    block.place = PLACED_BOX{node.m_page, node.m_rcLayout};
    if (const auto* container = dynamic_cast<const CEditContainer*>(&node)) {
        for (int i = 0; i < container->GetBoxCount(); ++i) {
            const CEditBox* box = container->GetBox(i);
            // A null box still takes a default entry, so box k of the shown paper is compared with
            // box k of the fresh one.
            block.boxes.push_back(box != nullptr ? PLACED_BOX{box->m_page, box->m_rcLayout} : PLACED_BOX{});
        }
    }
    return block;
}

// What measuring and layout leave in a node's own record: sizes, places, metrics, the number
// labels' hidden flags the part layout decides and the name fields' hidden flags the pagination
// decides. A picture keeps its size and an embedded object its extent, which they hold where
// others hold what measuring found.
void ForgetOwnMeasures(CEditNode& node)
{
    const bool keepsSize = node.IsKind(EditKind::kGraphic) || node.IsKind(EditKind::kObject);
    if (!keepsSize) {
        node.m_width = 0;
        node.m_height = 0;
        node.m_ascent = 0;
        node.m_axis = 0;
    }
    // An object keeps its rectangle as well, because its extent is held there.
    if (!node.IsKind(EditKind::kObject))
        node.m_rcLayout = RECT{};
    node.m_ptText = POINT{};
    node.m_rcHit = RECT{};
    node.m_tm = CSharedMetrics();
    node.m_lineIndex = 0;
    node.m_indexInLine = 0;
    node.m_boxIndex = 0;
    node.m_page = 1;
    node.m_dirty = 1;
    if (node.LayoutSpare() != LAYOUT_SPARE_FIELDS{})
        node.SetLayoutSpare(LAYOUT_SPARE_FIELDS{});
    if (node.IsKind(EditKind::kDmonno) || node.IsKind(EditKind::kMonno) || node.IsKind(EditKind::kKimeiran))
        node.m_hidden = 0;
}

// The copy starts as a paper just read: every node to be measured, no container with boxes.
void ForgetMeasures(CEditNode& node)
{
    ForgetOwnMeasures(node);
    // The boxes are dropped before the children are visited, so no container in the subtree keeps
    // boxes from an earlier layout.
    if (auto* container = dynamic_cast<CEditContainer*>(&node))
        container->DeleteBoxes();
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (CEditNode* child = node.GetEditChild(i))
            ForgetMeasures(*child);
}

// While it stands, the nodes below the tops hold no measures, so that what the archive writes of
// them is the paper alone (a formula measured wider than a metre, or the whole paper's height,
// would be refused by the archive's reading); every record and line comes back as it was.
class MeasuresSetAside {
public:
    // The tops are the name fields followed by the root, and each is walked down to its leaves.
    explicit MeasuresSetAside(const std::vector<CEditNode*>& tops)
    {
        for (CEditNode* top : tops)
            SetAside(*top);
    }
    // Each record is assigned back through its CEditProperties part, so only the properties saved
    // by SetAside are overwritten. The spare fields are written only when they changed, and each
    // line goes back to its box at its index.
    ~MeasuresSetAside()
    {
        for (auto& [node, record, spare] : m_records) {
            static_cast<CEditProperties&>(*node) = record;
            if (node->LayoutSpare() != spare)
                node->SetLayoutSpare(spare);
        }
        for (auto& [box, index, line] : m_lines)
            box->SetLine(index, line);
    }
    MeasuresSetAside(const MeasuresSetAside&) = delete;
    MeasuresSetAside& operator=(const MeasuresSetAside&) = delete;

private:
    void SetAside(CEditNode& node)
    {
        // The record is taken before ForgetOwnMeasures runs, so the destructor restores the values
        // as they stood.
        m_records.push_back({&node, node, node.LayoutSpare()});
        ForgetOwnMeasures(node);
        if (const auto* container = dynamic_cast<const CEditContainer*>(&node)) {
            for (int b = 0; b < container->GetBoxCount(); ++b) {
                CEditBox* box = container->GetBox(b);
                for (int i = 0; box != nullptr && i < box->GetLineCount(); ++i) {
                    m_lines.push_back({box, i, box->GetLine(i)});
                    // The lines are emptied rather than removed, so the box keeps its line count
                    // and the destructor can put each line back at the same index.
                    box->SetLine(i, EDIT_LINE());
                }
            }
        }
        for (int i = 0; i < node.GetChildCount(); ++i)
            if (CEditNode* child = node.GetEditChild(i))
                SetAside(*child);
    }

    // Each entry holds the node, a copy of its properties, and its spare layout fields.
    std::vector<std::tuple<CEditNode*, CEditProperties, LAYOUT_SPARE_FIELDS>> m_records;
    std::vector<std::tuple<CEditBox*, int, EDIT_LINE>> m_lines;
};

// What the paper holds that the node archive does not carry: a question part's numbers, kind,
// points and question-bank record, and a points label's points. Copied node by node along the
// two trees, which the archive made alike.
void CopyPaperFields(const CEditNode& from, CEditNode& to)
{
    if (const auto* part = dynamic_cast<const CEditSentence*>(&from)) {
        // The values are copied only when both nodes are question parts, so a node pair whose
        // types differ is passed over.
        if (auto* copy = dynamic_cast<CEditSentence*>(&to)) {
            copy->m_questionNumber = part->m_questionNumber;
            copy->m_subQuestionNumber = part->m_subQuestionNumber;
            copy->m_partKind = part->m_partKind;
            copy->m_haiten = part->m_haiten;
            copy->m_mondaiInfo.CopyFrom(part->m_mondaiInfo);
        }
    }
    if (const auto* label = dynamic_cast<const CEditHaiten*>(&from)) {
        if (auto* copy = dynamic_cast<CEditHaiten*>(&to))
            copy->m_info = label->m_info;
    }
    // Children are paired by index up to the shorter of the two counts, which relies on the
    // archive rebuilding the tree in the same order.
    for (int i = 0; i < from.GetChildCount() && i < to.GetChildCount(); ++i) {
        const CEditNode* child = from.GetEditChild(i);
        CEditNode* copy = to.GetEditChild(i);
        if (child != nullptr && copy != nullptr)
            CopyPaperFields(*child, *copy);
    }
}

// Nodes copied through the archive with what it does not carry.
std::vector<std::unique_ptr<CEditNode>> CopyNodes(const std::vector<CEditNode*>& nodes)
{
    // A round trip through bytes: the copies come back in the order of the nodes given, which lets
    // the loop pair them by index.
    std::vector<std::unique_ptr<CEditNode>> copies =
        NodeListFromBytes(NodeListToBytes(nodes), &ProblemEditorNodeClasses());
    for (size_t i = 0; i < nodes.size() && i < copies.size(); ++i)
        CopyPaperFields(*nodes[i], *copies[i]);
    return copies;
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string PlaceText(const PLACED_BOX& place)
{
    return "page " + std::to_string(place.page) + " at " + RectText(place.rect);
}

// Where two lists of blocks or name fields first part.
LAYOUT_DIFFERENCE BlocksDifference(const std::string& what, const std::vector<PLACED_BLOCK>& shown,
                                   const std::vector<PLACED_BLOCK>& fresh)
{
    // The counts are checked first, because every later comparison pairs entries by index.
    if (shown.size() != fresh.size())
        return {"the count of " + what + "s", std::to_string(shown.size()) + " shown, " + std::to_string(fresh.size()) +
                                                  " from nothing"};
    for (size_t i = 0; i < shown.size(); ++i) {
        const PLACED_BLOCK& a = shown[i];
        const PLACED_BLOCK& b = fresh[i];
        const std::string name = what + " " + std::to_string(i) + " (" + KindCode(a.kind) + ")";
        // The checks run from the coarsest difference (hidden flag, then page, place, box count,
        // single box) to the finest, and the first one found is returned. The what text carries no
        // numbers, so the same kind of failure always gives the same catalogue text.
        if (a.hidden != b.hidden)
            return {"a " + what + "'s hidden flag",
                    name + " hidden " + std::to_string(a.hidden) + ", from nothing " + std::to_string(b.hidden)};
        if (a.place.page != b.place.page)
            return {"a " + what + "'s page", name + " at " + PlaceText(a.place) + ", from nothing " + PlaceText(b.place)};
        if (a.place != b.place)
            return {"a " + what + "'s place", name + " at " + PlaceText(a.place) + ", from nothing " + PlaceText(b.place)};
        if (a.boxes.size() != b.boxes.size())
            return {"a " + what + "'s count of boxes", name + " in " + std::to_string(a.boxes.size()) +
                                                          " boxes, from nothing " + std::to_string(b.boxes.size())};
        for (size_t k = 0; k < a.boxes.size(); ++k) {
            if (a.boxes[k] != b.boxes[k])
                return {"a " + what + "'s box", name + " box " + std::to_string(k) + " at " + PlaceText(a.boxes[k]) +
                                                    ", from nothing " + PlaceText(b.boxes[k])};
        }
    }
    // An empty what means the two lists agree to the unit.
    return {};
}

}  // namespace

PAPER_LAYOUT DescribeLayout(CEditPrint& root)
{
    PAPER_LAYOUT layout;
    IPagination& pagination = root.Pagination();
    // The whole paper is placed before any position is read.
    pagination.PlaceWholePaper();
    layout.pages = pagination.PageCount();
    for (int i = 0; i < root.GetChildCount(); ++i)
        if (const CEditNode* block = root.GetEditChild(i))
            layout.blocks.push_back(Placed(*block));
    const CEditNode* layer = root.GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i)
        if (const CEditNode* field = layer->GetEditChild(i))
            layout.nameFields.push_back(Placed(*field));
    return layout;
}

std::unique_ptr<CEditPrint> CopyNeverMeasured(CEditPrint& root)
{
    // Writing or reading through the archive may throw, and a paper the archive refuses gives null
    // instead of a copy.
    try {
        CEditNode* layer = root.GetNameFieldLayer();
        std::vector<CEditNode*> fields;
        for (int i = 0; i < layer->GetChildCount(); ++i)
            fields.push_back(layer->GetEditChild(i));
        std::vector<std::unique_ptr<CEditNode>> copied;
        std::vector<std::unique_ptr<CEditNode>> fieldCopies;
        {
            std::vector<CEditNode*> tops = fields;
            tops.push_back(&root);
            const MeasuresSetAside setAside(tops);
            copied = CopyNodes({&root});
            fieldCopies = CopyNodes(fields);
        }
        // The copy is used only when exactly one node came back and that node is a print root.
        if (copied.size() != 1 || dynamic_cast<CEditPrint*>(copied.front().get()) == nullptr)
            return nullptr;
        std::unique_ptr<CEditPrint> copy(static_cast<CEditPrint*>(copied.front().release()));
        // What the archive does not carry of the root: the page geometry and gaps, the part
        // layout, the page table, what the print file keeps for the question bank and the side
        // files it could not read, which every save writes again.
        copy->m_geometry = root.m_geometry;
        copy->m_pageGapAcross = root.m_pageGapAcross;
        copy->m_pageGapDown = root.m_pageGapDown;
        copy->m_partLayoutMode = root.m_partLayoutMode;
        copy->m_searchProgId = root.m_searchProgId;
        copy->m_searchInfo = root.m_searchInfo;
        copy->m_searchInfoFlag = root.m_searchInfoFlag;
        copy->m_identificationForm = root.m_identificationForm;
        copy->m_unreadSideFiles = root.m_unreadSideFiles;
        // The page flags are copied one page at a time from 1 through kMaxPages; pages without the
        // flag stay unflagged in the new root.
        for (int page = 1; page <= CEditPrint::kMaxPages; ++page)
            if (root.IsPageFlagged(page))
                copy->SetPageFlagged(page, true);
        // The layer of the new root takes ownership of each copied name field.
        for (std::unique_ptr<CEditNode>& field : fieldCopies)
            copy->GetNameFieldLayer()->AppendChild(field.release());
        // The name-field template goes through the archive too, and it is kept only when exactly
        // one node came back.
        if (CEditNode* nameFieldTemplate = root.GetNameFieldTemplate()) {
            std::vector<std::unique_ptr<CEditNode>> templateCopy = CopyNodes({nameFieldTemplate});
            if (templateCopy.size() == 1)
                copy->SetNameFieldTemplate(std::move(templateCopy.front()));
        }
        // Any boxes or measures the archive's reading left are cleared, in the copy and in its
        // appended name fields, so the copy starts like a paper just read.
        ForgetMeasures(*copy);
        ForgetMeasures(*copy->GetNameFieldLayer());
        return copy;
    } catch (const CArchiveException&) {
        return nullptr;
    }
}

std::vector<uint8_t> PaperBytes(CEditPrint& copy)
{
    // The root comes first and its name fields after it, as in the copy.
    std::vector<CEditNode*> nodes{&copy};
    CEditNode* layer = copy.GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i)
        nodes.push_back(layer->GetEditChild(i));
    // The root's own values are added as raw bytes after the archive's, so a change in geometry,
    // gaps, part layout or any page flag changes the key.
    std::vector<uint8_t> bytes = NodeListToBytes(nodes);
    const auto add = [&bytes](const void* data, size_t size) {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
    };
    add(&copy.m_geometry, sizeof copy.m_geometry);
    add(&copy.m_pageGapAcross, sizeof copy.m_pageGapAcross);
    add(&copy.m_pageGapDown, sizeof copy.m_pageGapDown);
    add(&copy.m_partLayoutMode, sizeof copy.m_partLayoutMode);
    for (int page = 1; page <= CEditPrint::kMaxPages; ++page)
        bytes.push_back(copy.IsPageFlagged(page) ? 1 : 0);
    return bytes;
}

void LayOutWhole(CEditPrint& root, CDC* measuringDc, const RENDER_OPTIONS& options)
{
    CDisplayMap map;
    map.SetVertical(root.m_vertical);
    // Measuring happens at 100 % and 96 dpi, as the view measures.
    const int saved = measuringDc->SaveDC();
    measuringDc->SetMapMode(MM_ANISOTROPIC);
    measuringDc->SetWindowExt(2540, 2540);
    measuringDc->SetViewportExt(96, 96);
    IPagination& pagination = root.Pagination();
    // throughPage INT_MAX asks for every page, and the loop below finishes any pagination still
    // pending before the blocks are placed.
    pagination.Paginate(
        {.dc = measuringDc, .map = &map, .options = options, .vertical = root.m_vertical, .throughPage = INT_MAX});
    while (pagination.HasPendingPagination())
        pagination.FinishPagination();
    pagination.PlaceWholePaper();
    measuringDc->RestoreDC(saved);
}

LAYOUT_DIFFERENCE LayoutDifference(const PAPER_LAYOUT& shown, const PAPER_LAYOUT& fresh)
{
    // The page count is compared first, then the blocks, then the name fields, and only the first
    // difference is returned.
    if (shown.pages != fresh.pages)
        return {"the page count", std::to_string(shown.pages) + " pages shown, " + std::to_string(fresh.pages) +
                                      " from nothing"};
    if (LAYOUT_DIFFERENCE blocks = BlocksDifference("block", shown.blocks, fresh.blocks); !blocks.what.empty())
        return blocks;
    return BlocksDifference("name field", shown.nameFields, fresh.nameFields);
}

bool CFreshLayouts::LayoutOf(CEditPrint& root, CDC* measuringDc, const RENDER_OPTIONS& options, PAPER_LAYOUT* layout)
{
    // A fresh copy is made on every call, because its bytes are the key the cache is checked
    // against.
    std::unique_ptr<CEditPrint> copy = CopyNeverMeasured(root);
    if (copy == nullptr)
        return false;
    std::vector<uint8_t> bytes = PaperBytes(*copy);
    // The layout is redone only when nothing is cached yet, the bytes changed or the options
    // changed. A caret key or a scroll leaves both the bytes and the options as they were, so
    // m_layout is reused.
    if (!m_known || bytes != m_bytes || !(options == m_options)) {
        LayOutWhole(*copy, measuringDc, options);
        m_layout = DescribeLayout(*copy);
        m_bytes = std::move(bytes);
        m_options = options;
        m_known = true;
    }
    *layout = m_layout;
    return true;
}
