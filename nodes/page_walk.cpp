/*
 * Carries out the rule that the estimate and the placement share for moving a PAGE_CURSOR.
 * BeginBlock starts a page when a shown block follows a page break that was passed, MakeRoomFor
 * moves along rows, columns and pages until a box fits, and EndBlock notes a shown page break.
 * StartPage and TakeNameField reserve each flagged page's name field: the estimate measures it,
 * the placement lays it out. All of them read the walk's printable size and columns and the
 * name-field tops its paginator holds.
 */
#include "nodes/page_walk.h"

using namespace pagewalk;

LAYOUT_CONTEXT CPaginator::WALK::NewContext() const
{
    LAYOUT_CONTEXT context;
    context.options = options;
    context.lineSpacing = root->m_lineSpacing;
    context.letterSpacing = root->CharacterRecord().m_letterSpacing;
    return context;
}

int64_t CPaginator::WALK::NameFieldTop(int page) const
{
    const std::vector<int32_t>& tops = paginator->m_nameFieldTops;
    // Pages outside the tops noted take no name-field room.
    return page >= 1 && static_cast<size_t>(page) <= tops.size() ? tops[static_cast<size_t>(page - 1)] : 0;
}

bool CPaginator::WALK::BeginBlock(PAGE_CURSOR& cursor, const CEditNode* block, bool placing)
{
    if (block == nullptr)
        return true;
    if (!ShownBlock(block)) {
        // A hidden block leaves a pending break pending and only notes that hidden blocks followed
        // it.
        cursor.hiddenAfterBreak = cursor.hiddenAfterBreak || cursor.breakDue;
        return true;
    }
    // A break after hidden blocks stays on the page the break before them ends; its own end
    // still starts the next page.
    const bool startsPage = cursor.breakDue && !(IsPageBreakBlock(block) && cursor.hiddenAfterBreak);
    cursor.breakDue = false;
    cursor.hiddenAfterBreak = false;
    // False only when a flagged page finds no name field to take.
    return !startsPage || StartPage(cursor, placing);
}

void CPaginator::WALK::EndBlock(PAGE_CURSOR& cursor, const CEditNode* block)
{
    if (block != nullptr && ShownBlock(block) && IsPageBreakBlock(block))
        cursor.breakDue = true;
}

bool CPaginator::WALK::StartPage(PAGE_CURSOR& cursor, bool placing)
{
    // Each new page starts at column 0 and offset 0, with no name-field height until TakeNameField
    // sets it.
    ++cursor.page;
    cursor.at = PlacementCursor{};
    return !root->IsPageFlagged(cursor.page) || TakeNameField(cursor, placing);
}

bool CPaginator::WALK::TakeNameField(PAGE_CURSOR& cursor, bool placing)
{
    // The index advances even when no name field is found, so flagged pages take the layer's name
    // fields in order.
    CEditNode* nameField = root->GetNameFieldLayer()->GetEditChild(cursor.nextNameField++);
    if (placing)
        return PlaceNameField(nameField);
    if (nameField == nullptr)
        return true;  // the placement stops there
    if (!nameField->IsVisible()) {
        // The estimate shows a hidden name field and marks it dirty, so it is measured anew before
        // its box is read.
        nameField->m_hidden = 0;
        nameField->m_dirty = 1;
        MeasureNameField(nameField);
    }
    const CEditContainer* container = AsContainer(nameField);
    const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
    // The name field's box fills the first row, and its height becomes the top that each later
    // column of the page starts at.
    if (box != nullptr)
        cursor.at.Placed(*box);
    cursor.at.nameFieldHeight = box != nullptr ? box->m_height : 0;
    return true;
}

bool CPaginator::WALK::MovesOn(const PAGE_CURSOR& cursor, const CEditBox& box) const
{
    // A box that fits below the column's last row stays.
    if (cursor.at.Used() + box.m_height <= printableHeight)
        return false;
    if (cursor.at.columnHoldsBlock)
        return true;
    const int nextPage = cursor.at.column + 1 < columns ? cursor.page : cursor.page + 1;
    // An empty column keeps a box that is too tall unless the next column, or the next page below
    // its name field, holds it: with printable height 1000 and a next-page name field of 200, a
    // box of 900 stays because 900 > 800.
    return box.m_height <= printableHeight - NameFieldTop(nextPage);
}

bool CPaginator::WALK::MakeRoomFor(PAGE_CURSOR& cursor, const CEditBox& box, bool endsPage, bool runsOn,
                                   bool placing)
{
    // This loops because a fresh column may still be too short for the box.
    while (!endsPage && MovesOn(cursor, box)) {
        if (cursor.at.column + 1 < columns) {
            ++cursor.at.column;
            // The step is the column gap plus one column width.
            cursor.at.StartNextColumn(static_cast<int64_t>(root->m_geometry.columnGap) + columnWidth);
        } else if (printPage != 0) {
            // A page printed starts no other.
            ++cursor.at.column;
            cursor.at.columnOffset = 0;
            break;
        } else if (!StartPage(cursor, placing)) {
            return false;
        }
    }
    // The box then stands beside the row's last box if it fits the column width; otherwise it
    // starts a new row below.
    cursor.at.TakeRowFor(box.m_width, columnWidth, runsOn);
    return true;
}

