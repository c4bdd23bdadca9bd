/*
 * Builds the editor's node tree from a parsed FO tree: BuildFromFo dispatches on each element's
 * type code and hands page masters, name fields, flows, containers, inlines, tables, ruby, kanbun
 * cells, pictures and foreign objects to their builders, each appending new edit nodes under the
 * target it is given. Page geometry, columns, name fields and the root's line spacing reach the
 * paper only when the target is the paper's root, and bad geometry is left in m_geometryError
 * instead. Side files are looked up through m_sideFiles; one that cannot be read or loaded becomes
 * a placeholder keeping its name and size, with its bytes kept when they were read. In formula
 * mode pictures and every foreign object but MathML are left out, and a formula root takes its
 * stored size.
 */
#include "printfile/fo_to_edit.h"

#include "base/element_classes.h"
#include "base/element_vocabulary.h"
#include "base/text_characters.h"
#include "math/formula.h"
#include "math/math_char.h"
#include "math/mathml_import.h"
#include "nodes/display_map.h"
#include "nodes/edit_char.h"
#include "nodes/edit_object.h"
#include "nodes/edit_table.h"
#include "nodes/floating_frame.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/labelled_underline.h"
#include "nodes/picture_node.h"
#include "platform/embedding.h"
#include "platform/image_files.h"
#include "platform/memory_file.h"
#include "platform/utf8.h"
#include "nodes/ruby.h"
#include "printfile/fo_tree.h"
#include "printfile/print_messages.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_furniture.h"
#include "nodes/question_numbers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The widest line spacing a paper takes: 行間隔 shows it doubled and accepts 10.9 pt (385) at most.
constexpr int kLargestLineSpacing = 385 / 2;

// Clamps a stored object side into 0..Embedding::kMaxExtent, so a width of -5 becomes 0 and an
// oversized one becomes the largest extent.
int BoundedObjectSide(int side) { return std::clamp(side, 0, Embedding::kMaxExtent); }

// Paper sizes beyond a metre, and margins that leave no printable area, are no paper's.
constexpr int kMaxPaperLength = 100000;
// A region body must ask for 1 to kMaxColumns columns; any other count sets the geometry error and
// leaves the paper's columns as they were.
constexpr int kMaxColumns = 16;

// Appends node to parent, which then owns it; false (and the node deleted) when refused.
template <class T>
T* Append(CQNXMLNode* parent, std::unique_ptr<T> node)
{
    if (parent->AppendChild(node.get()) < 0)
        return nullptr;
    return node.release();
}

bool IsRoot(const CEditNode* target) { return target != nullptr && target->IsKind(EditKind::kPrint); }

// One character per node; a surrogate pair stays together. The element's style is read into
// its first character, which the others copy.
void AppendCharacters(CQNXMLNode* inlineElement, CEditNode* target, int vertical)
{
    // model is the first character actually appended; until one is appended, each character reads
    // its style from the element anew.
    const CEditChar* model = nullptr;
    ForEachCharacter(inlineElement->GetText().View(), [&](std::u16string_view piece) {
        CStringW unit(piece);
        std::unique_ptr<CEditChar> character;
        if (model != nullptr) {
            character = CEditChar::FormattedAs(*model, std::move(unit));
        } else {
            character = std::make_unique<CEditChar>(unit, vertical);
            character->CopyStyleFromElement(inlineElement);
        }
        const CEditChar* appended = Append(target, std::move(character));
        if (model == nullptr)
            model = appended;
        return true;
    });
}

}  // namespace

// A fragment built without a paper root takes its direction from m_fragmentVertical.
int CFoToEditBuilder::Vertical() const { return m_root != nullptr ? m_root->m_vertical : m_fragmentVertical; }

void CFoToEditBuilder::BuildFromFo(CQNXMLNode* element, CEditNode* target)
{
    if (element == nullptr || target == nullptr)
        return;
    switch (element->m_typeCode) {
    case XEC_FO_ROOT:
        for (int i = 0; i < element->GetChildCount(); ++i) {
            CQNXMLNode* child = element->GetChildAt(i);
            // A paper reads only the layout masters and page sequences under the root; a formula
            // reads every child, so its block container reaches the block container case directly.
            if (ForFormula() || child->m_typeCode == XEC_FO_LAYOUT_MASTER_SET || child->m_typeCode == XEC_FO_PAGE_SEQUENCE)
                BuildFromFo(child, target);
        }
        break;
    case XEC_FO_LAYOUT_MASTER_SET:
    case XEC_FO_PAGE_SEQUENCE:
        for (int i = 0; i < element->GetChildCount(); ++i)
            BuildFromFo(element->GetChildAt(i), target);
        break;
    case XEC_FO_SIMPLE_PAGE_MASTER:
        BuildPageMaster(element, target);
        break;
    case XEC_FO_REGION_BODY:
        // Columns count only for the paper's root; a region body under any other target is
        // ignored.
        if (IsRoot(target)) {
            const auto* body = NodeAs<const CFoRegionBody>(element);
            if (body == nullptr)
                break;
            if (body->columnCount < 1 || body->columnCount > kMaxColumns)
                m_geometryError = u"印刷ファイルの段数が正しくありません。";
            else
                m_root->m_geometry.columnCount = body->columnCount;
        }
        break;
    case XEC_FO_PAGE_SEQUENCE_MASTER:
        BuildNameFieldPages(element, target);
        break;
    case XEC_FO_STATIC_CONTENT:
        BuildNameFieldTemplate(element, target);
        break;
    case XEC_FO_FLOW:
        BuildFlow(element, target);
        break;
    case XEC_FO_BLOCK_CONTAINER:
        // The formula root takes the size its object keeps.
        if (ForFormula() && target->IsKind(EditKind::kMathSentence)) {
            // A stored size is untrusted: it is kept within the sides an object may have.
            if (const auto* container = NodeAs<const CFoBlockContainer>(element)) {
                target->m_width = BoundedObjectSide(container->m_width);
                target->m_height = BoundedObjectSide(container->m_height);
            }
        }
        BuildContainer(element, target);
        break;
    case XEC_FO_FLOAT:
    case XEC_FO_INLINE_CONTAINER:
    case XEC_FO_TABLE_CELL:
        BuildContainer(element, target);
        break;
    default:
        break;
    }
}

void CFoToEditBuilder::KeepUnreadSideFile(const std::string& name, std::vector<uint8_t>&& bytes,
                                          const std::string& path)
{
    // Without a paper root the bytes have nowhere to be kept and are dropped.
    if (m_root == nullptr)
        return;
    m_root->AddExtractedFile(path.c_str());
    m_root->m_unreadSideFiles[name] = CEditPrint::UNREAD_SIDE_FILE{std::move(bytes), path};
}

void CFoToEditBuilder::BuildObject(CQNXMLNode* element, CEditNode* target)
{
    const auto* object = NodeAs<const CMondaiObject>(element);
    if (object == nullptr)
        return;
    std::string path;
    CStringW error;
    std::vector<uint8_t> bytes;
    std::unique_ptr<COleClientItem> item;
    // Three outcomes leave item empty: the side file is not found, cannot be read within
    // Embedding::kMaxForeignStorage bytes, or does not parse as an archive; each leaves error set
    // for the message below.
    if (!m_sideFiles.Find(m_root, object->m_dataPath, path, error)) {
        // error names the refused file already
    } else if (!ReadWholeFileNotFollowingLinks(path.c_str(), &bytes, Embedding::kMaxForeignStorage)) {
        error = CStringW(std::u16string_view(Utf8ToUtf16(path))) + CStringW(u" を開けませんでした。");
    } else {
        m_root->AddExtractedFile(path.c_str());
        // The side file is untrusted: a bad one leaves the object out, like a missing one.
        item = COleClientItem::Create(m_document);
        // Only archive and file exceptions are caught here, and either one discards the half-read
        // item.
        try {
            CMemFile file(bytes);
            CArchive ar(&file, CArchive::load);
            ar.m_pDocument = m_document;
            item->ReadSideFile(ar);
        } catch (const CArchiveException&) {
            item.reset();
        } catch (const CFileException&) {
            item.reset();
        }
        if (!item) {
            error = CStringW(std::u16string_view(Utf8ToUtf16(path))) +
                    CStringW(u" は埋め込みオブジェクトのファイルとして読めません。");
            // Bytes that were read but not parsed are kept under the name the element gives.
            KeepUnreadSideFile(object->m_dataPath, std::move(bytes), path);
        }
    }
    if (!item) {
        // The object stays in the paper with its name and size, so the next save keeps it.
        auto placeholder = std::make_unique<CEditObject>();
        placeholder->MakePlaceholder(object->m_dataPath, BoundedObjectSide(object->m_width),
                                     BoundedObjectSide(object->m_height));
        Append(target, std::move(placeholder));
        // The message shows at most the first 256 characters of the error.
        ShowPrintFileMessage(error.Left(256));
        return;
    }
    // An object from another system has no extent of its own: the element gives it.
    if (item->IsForeign())
        item->SetCachedExtent(SIZE{object->m_width, object->m_height});
    // Unlike the placeholder, the loaded object takes the element's width and height as they are
    // given.
    auto node = std::make_unique<CEditObject>();
    node->SetClientItem(std::move(item));
    node->m_strFile = path;
    node->m_width = object->m_width;
    node->m_height = object->m_height;
    node->SetObjectRect(RECT{0, 0, object->m_width, object->m_height});
    Append(target, std::move(node));
}

void CFoToEditBuilder::BuildPageMaster(CQNXMLNode* element, CEditNode* target)
{
    if (!IsRoot(target))
        return;
    const auto* master = NodeAs<const CFoSimplePageMaster>(element);
    if (master == nullptr)
        return;
    const int height = master->height;
    const int width = master->width;
    // The margin sums are taken in 64 bits, so two large margins cannot overflow before they are
    // compared.
    const int64_t across = int64_t{master->m_marginLeft} + master->m_marginRight;
    const int64_t down = int64_t{master->m_marginTop} + master->m_marginBottom;
    // Width 21000 with left and right margins of 2000 each gives across 4000, which is accepted;
    // margins summing to 21000 or more are refused, as is any negative margin.
    if (height <= 0 || width <= 0 || height > kMaxPaperLength || width > kMaxPaperLength || master->m_marginLeft < 0 ||
        master->m_marginTop < 0 || master->m_marginRight < 0 || master->m_marginBottom < 0 || across >= width ||
        down >= height) {
        // On refusal nothing is set and the region body is not read, so the column count stays as
        // well.
        m_geometryError = u"印刷ファイルの用紙サイズまたは余白が正しくありません。";
        return;
    }
    m_root->m_geometry.height = height;
    m_root->m_geometry.width = width;
    m_root->SetMargins(master->m_marginLeft, master->m_marginTop, master->m_marginRight, master->m_marginBottom);
    // Region bodies are read only after the geometry has been taken.
    for (int i = 0; i < element->GetChildCount(); ++i) {
        CQNXMLNode* child = element->GetChildAt(i);
        if (child->m_typeCode == XEC_FO_REGION_BODY)
            BuildFromFo(child, target);
    }
}

void CFoToEditBuilder::BuildNameFieldPages(CQNXMLNode* element, CEditNode* target)
{
    // Only the paper's root takes page masters and name fields; elsewhere the element is left out.
    if (!IsRoot(target))
        return;
    // Child index i stands for page i + 1, counting every child whether or not it is a reference:
    // with two children where only the second names KimeiBodyPage, only page 2 is flagged and
    // given a name field.
    for (int i = 0; i < element->GetChildCount(); ++i) {
        const auto* reference = NodeAs<const CFoSinglePageMasterReference>(element->GetChildAt(i));
        if (reference == nullptr)
            continue;
        if (reference->m_masterReference != u"KimeiBodyPage" && reference->m_masterReference != u"KimeiBodyFooterPage")
            continue;
        // Pages beyond the page table carry no name field.
        if (m_root->SetPageFlagged(i + 1, true))
            Append(m_root->GetNameFieldLayer(), std::make_unique<CEditKimeiran>());
    }
}

void CFoToEditBuilder::BuildNameFieldTemplate(CQNXMLNode* element, CEditNode* target)
{
    // Only the paper's root takes page masters and name fields; elsewhere the element is left out.
    if (!IsRoot(target))
        return;
    const auto* content = NodeAs<const CFoStaticContent>(element);
    CQNXMLNode* first = element->GetFirstChild();
    // Only static content flowing into kimei-region whose first child is a block container builds
    // the template.
    if (content == nullptr || first == nullptr || content->m_flowName != u"kimei-region" || first->m_typeCode != XEC_FO_BLOCK_CONTAINER)
        return;
    // The template is made once, then restyled and rebuilt by each such element, with its old
    // children deleted first.
    if (m_root->GetNameFieldTemplate() == nullptr)
        m_root->SetNameFieldTemplate(std::make_unique<CEditKimeiran>());
    auto* nameField = NodeAs<CEditKimeiran>(m_root->GetNameFieldTemplate());
    if (nameField == nullptr)
        return;
    nameField->CopyStyleFromElement(first);
    nameField->DeleteAllChildren();
    BuildFromFo(first, nameField);
    // Every name field already in the layer is emptied and refilled with a copy of the template;
    // fields added to the layer later are not touched here.
    CEditNode* layer = m_root->GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        CQNXMLNode* entry = layer->GetChildAt(i);
        entry->DeleteAllChildren();
        nameField->CopyInto(entry);
    }
}

void CFoToEditBuilder::BuildFlow(CQNXMLNode* element, CEditNode* target)
{
    // A flow held by m_flowParts has its children read through ReadEach, and a false result marks
    // that some part was refused; the return keeps those children from being read a second time
    // below.
    if (m_flowParts != nullptr && m_flowParts->Holds(element)) {
        if (!m_flowParts->ReadEach(element, [this, target](CQNXMLNode* child) { BuildFlowPart(child, target); }))
            m_flowPartRefused = true;
        return;
    }
    for (int i = 0; i < element->GetChildCount(); ++i)
        BuildFlowPart(element->GetChildAt(i), target);
}

void CFoToEditBuilder::BuildFlowPart(CQNXMLNode* child, CEditNode* target)
{
    // Only block containers make parts; any other child of the flow is left out.
    if (child->m_typeCode != XEC_FO_BLOCK_CONTAINER)
        return;
    if (child->m_idClass == XCC_GAI) {
        auto* box = Append(target, std::make_unique<CEditGai>());
        if (box == nullptr)
            return;
        box->CopyStyleFromElement(child);
        BuildFromFo(child, box);
    } else if (child->m_idClass == XCC_KAIPAGE) {
        auto page = std::make_unique<CEditKaiPage>();
        page->Fill(Vertical());
        Append(target, std::move(page));
    } else {
        auto* part = Append(target, std::make_unique<CEditSentence>());
        if (part == nullptr)
            return;
        part->CopyStyleFromElement(child);
        BuildFromFo(child, part);
        // A part that does not end in a line break gets one, so each non-empty part closes with a
        // line break; an empty part stays empty.
        if (part->GetChildCount() > 0 && !IsLineBreak(part->GetEditChild(part->GetChildCount() - 1)))
            Append(part, std::make_unique<CEditCR>(Vertical()));
    }
}

void CFoToEditBuilder::BuildContainer(CQNXMLNode* element, CEditNode* target)
{
    for (int i = 0; i < element->GetChildCount(); ++i) {
        CQNXMLNode* child = element->GetChildAt(i);
        switch (child->m_typeCode) {
        case XEC_FO_BLOCK:
            BuildFoInlines(child, target);
            break;
        case XEC_FO_FLOAT: {
            auto* frame = Append(target, std::make_unique<CEditFloat>());
            if (frame == nullptr)
                break;
            frame->CopyStyleFromElement(child);
            BuildFromFo(child, frame);
            // A frame left with one child or none after reading is removed again.
            if (frame->GetChildCount() <= 1)
                frame->DetachAndDelete();
            break;
        }
        case XEC_FO_TABLE_AND_CAPTION:
            if (auto* table = Append(target, std::make_unique<CEditTable>()))
                BuildFoTable(child, table);
            break;
        case XEC_FO_INITIAL_PROPERTY_SET: {
            const auto* set = NodeAs<const CFoInitialPropertySet>(child);
            if (set == nullptr)
                break;
            // Every part carries the paper's line spacing, which the last part read gives: a
            // line height that is missing, unreadable or one 行間隔 could not set counts as
            // absent, so that it leaves the spacing the parts before it gave.
            const bool spacingGiven = set->m_lineSpacingRead && set->m_lineSpacing >= 0 &&
                                      set->m_lineSpacing <= kLargestLineSpacing;
            // With the limit 385 / 2 = 192, a spacing of 150 is taken and 200 counts as absent;
            // letter spacing is copied whatever its value.
            if (auto* container = NodeAs<CEditContainer>(target); container != nullptr && spacingGiven)
                container->m_lineSpacing = set->m_lineSpacing;
            target->EditCharacterRecord()->m_letterSpacing = set->m_letterSpacing;
            // Parts whose parent is the paper's root also set the root's own spacing, so the last
            // such part read decides it.
            if (IsRoot(target->GetEditParent())) {
                if (spacingGiven)
                    m_root->m_lineSpacing = set->m_lineSpacing;
                m_root->EditCharacterRecord()->m_letterSpacing = set->m_letterSpacing;
            }
            break;
        }
        default:
            break;
        }
    }
}

void CFoToEditBuilder::BuildFoInlines(CQNXMLNode* block, CEditNode* target)
{
    if (block == nullptr || target == nullptr)
        return;
    for (int i = 0; i < block->GetChildCount(); ++i) {
        CQNXMLNode* child = block->GetChildAt(i);
        switch (child->m_typeCode) {
        case XEC_FO_INLINE:
            AppendCharacters(child, target, Vertical());
            break;
        case XEC_FO_INLINE_CONTAINER:
            // Inline containers without children are left out, as are foreign objects without
            // children below.
            if (child->GetChildCount() > 0)
                BuildInlineContainer(child, target);
            break;
        case XEC_FO_TABLE_AND_CAPTION:
            if (auto* table = Append(target, std::make_unique<CEditTable>()))
                BuildFoTable(child, table);
            break;
        case XEC_FO_EXTERNAL_GRAPHIC:
            if (!ForFormula())
                BuildPicture(child, target);
            break;
        case XEC_FO_INSTREAM_FOREIGN_OBJECT:
            if (child->GetChildCount() > 0)
                BuildInstreamObject(child, target);
            break;
        default:
            break;
        }
    }
    // Every block ends with a line break styled from the block, even a block with no content.
    auto lineBreak = std::make_unique<CEditCR>(Vertical());
    lineBreak->CopyStyleFromElement(block);
    Append(target, std::move(lineBreak));
}

void CFoToEditBuilder::BuildInlineContainer(CQNXMLNode* container, CEditNode* target)
{
    switch (container->m_idClass) {
    case XCC_RUBY:
        if (auto* ruby = Append(target, std::make_unique<CEditRuby>()))
            BuildFoRuby(container, ruby);
        break;
    case XCC_CYUKAI:
        if (auto* answer = Append(target, std::make_unique<CEditCyukai>()))
            BuildFromFo(container, answer);
        break;
    case XCC_KANA:
    case XCC_KANB:
        if (auto* kan = Append(target, std::make_unique<CEditKan>())) {
            // The hyphen mode is set before BuildFoKanbun, which reads it to decide which boxes
            // the cell gets.
            if (container->m_idClass == XCC_KANB)
                kan->SetHyphenMode(KanbunMode::kWithHyphen);
            BuildFoKanbun(container, kan);
            kan->LockSubBoxes(1);
        }
        break;
    case XCC_KASEN:
        if (auto* underline = Append(target, std::make_unique<CEditKasen>()))
            BuildFromFo(container, underline);
        break;
    default:
        // Any other class adds no node of its own: its content goes straight into target.
        BuildFromFo(container, target);
        break;
    }
}

void CFoToEditBuilder::BuildFoTable(CQNXMLNode* tableAndCaption, CEditTable* table)
{
    // Only the first child is read, and only when it is a caption or a table; of that child, only
    // the first section gives the table's rows.
    CQNXMLNode* first = tableAndCaption->GetFirstChild();
    if (first == nullptr || (first->m_typeCode != XEC_FO_TABLE_CAPTION && first->m_typeCode != XEC_FO_TABLE))
        return;
    CQNXMLNode* section = first->GetFirstChild();
    if (section == nullptr || (section->m_typeCode != XEC_FO_TABLE_HEADER && section->m_typeCode != XEC_FO_TABLE_FOOTER &&
                               section->m_typeCode != XEC_FO_TABLE_BODY))
        return;
    // The column count is that of the longest row: rows of 3 and 2 cells give a 2 by 3 grid, whose
    // second row gets a default cell as its third.
    int columns = 0;
    for (int r = 0; r < section->GetChildCount(); ++r)
        columns = std::max(columns, section->GetChildAt(r)->GetChildCount());
    table->m_rows = section->GetChildCount();
    table->m_columns = columns;
    // The table keeps one frame width for its cells, which its writer gives every cell: a cell
    // without a width, or with one that cannot be read, gives none and takes the table's.
    std::vector<CEditCell*> cellsWithoutWidth;
    const auto takeTableWidth = [&] {
        for (CEditCell* cell : cellsWithoutWidth)
            cell->EditBorderRecord()->m_borderWidth = table->BorderRecord().m_borderWidth;
    };
    for (int r = 0; r < section->GetChildCount(); ++r) {
        CQNXMLNode* row = section->GetChildAt(r);
        for (int c = 0; c < columns; ++c) {
            CQNXMLNode* cellElement = row->GetChildAt(c);
            auto* cell = Append(table, std::make_unique<CEditCell>());
            if (cell == nullptr) {
                takeTableWidth();
                // When the table refuses a cell, the cells already made without a width still take
                // the table's width before returning.
                return;
            }
            if (cellElement == nullptr) {
                // A row shorter than the longest: an empty cell keeps the grid whole.
                cell->InitDefaultContent(Vertical());
                continue;
            }
            if (const auto* border = BorderRecordOf(cellElement)) {
                // The table takes each bordered cell's style, and its width when positive, so the
                // last such cell decides the table's values.
                table->EditBorderRecord()->m_borderStyle = cell->EditBorderRecord()->m_borderStyle = border->m_borderStyle;
                if (border->m_borderWidth > 0)
                    table->EditBorderRecord()->m_borderWidth = cell->EditBorderRecord()->m_borderWidth = border->m_borderWidth;
                else
                    cellsWithoutWidth.push_back(cell);
            }
            BuildFromFo(cellElement, cell);
        }
    }
    // Cells without a width take the table's only after all rows, because a later cell can still
    // change it: with widths 0 then 5, both cells end at 5.
    takeTableWidth();
}

void CFoToEditBuilder::BuildFoRuby(CQNXMLNode* inlineContainer, CEditRuby* ruby)
{
    ruby->CopyStyleFromElement(inlineContainer);
    auto* base = Append(ruby, std::make_unique<CEditRubyBase>());
    auto* reading = Append(ruby, std::make_unique<CEditRubyText>());
    // Both boxes are appended first; fewer than two children, or either append refused, removes
    // the whole ruby.
    if (base == nullptr || reading == nullptr || inlineContainer->GetChildCount() < 2) {
        // A pair without its reading and base is left out.
        ruby->DetachAndDelete();
        return;
    }
    // The first child is the reading and the second is the base.
    BuildFoInlines(inlineContainer->GetChildAt(0), reading);
    BuildFoInlines(inlineContainer->GetChildAt(1), base);
}

void CFoToEditBuilder::BuildFoKanbun(CQNXMLNode* inlineContainer, CEditKan* kan)
{
    CopyFrameAndNumberingFromElement(kan, inlineContainer);
    const bool withHyphen = kan->GetHyphenMode() == KanbunMode::kWithHyphen;
    // BuildEmpty makes the boxes, which are then emptied so that only the element fills them.
    kan->BuildEmpty(withHyphen ? 1 : 0);
    for (int i = 0; i < kan->GetChildCount(); ++i)
        kan->GetChildAt(i)->DeleteAllChildren();
    // Without its three parts the cell keeps its empty boxes, each closed by a line break.
    const auto closeEmptyBoxes = [kan] {
        for (int i = 0; i < kan->GetChildCount(); ++i)
            if (kan->GetChildAt(i)->GetChildCount() == 0)
                kan->GetChildAt(i)->AppendChild(new CEditKanCR());
    };
    if (inlineContainer->GetChildCount() < 3) {
        closeEmptyBoxes();
        return;
    }
    // Of the three children, the first fills the right kana box, the third fills the left kana
    // box, and the second's runs fill the cell's boxes in turn.
    BuildFoKanbunLines(inlineContainer->GetChildAt(0), kan->GetRightKanaBox());
    BuildFoKanbunLines(inlineContainer->GetChildAt(2), kan->GetLeftKanaBox());
    CQNXMLNode* boxes = inlineContainer->GetChildAt(1);
    CEditNode* const targets[] = {
        kan->GetLeadBracketBox(),
        kan->GetBaseBox(),
        withHyphen ? nullptr : kan->GetPunctuationBox(),
        kan->GetReturnMarkBox(),
        withHyphen ? nullptr : kan->GetTrailBracketBox(),
    };
    // At most five runs are read; with a hyphen, the third run only styles the hyphen anchor and
    // the fifth has no box.
    for (int i = 0; i < boxes->GetChildCount() && i < 5; ++i) {
        CQNXMLNode* run = boxes->GetChildAt(i);
        if (i == 2 && withHyphen) {
            kan->GetHyphenAnchor().CopyStyleFromElement(run);
            continue;
        }
        CEditNode* box = targets[i];
        if (box == nullptr)
            continue;
        // The third and fourth runs go into the punctuation and return-mark boxes at normal script
        // position, for their characters and their line break alike.
        const bool plainShift = i == 2 || i == 3;
        ForEachCharacter(run->GetText().View(), [&](std::u16string_view piece) {
            auto character = std::make_unique<CEditKanChar>(CStringW(piece));
            character->CopyStyleFromElement(run);
            if (plainShift)
                character->m_scriptPosition = ScriptPosition::kNormal;
            Append(box, std::move(character));
            return true;
        });
        auto lineBreak = std::make_unique<CEditKanCR>();
        lineBreak->CopyStyleFromElement(run);
        if (plainShift)
            lineBreak->m_scriptPosition = ScriptPosition::kNormal;
        Append(box, std::move(lineBreak));
    }
    // Any box still empty, including one that got no run, gets a line break, so each box holds at
    // least one node.
    closeEmptyBoxes();
    kan->ApplyBuilderSettings();
}

void CFoToEditBuilder::BuildFoKanbunLines(CQNXMLNode* element, CEditNode* box)
{
    if (element == nullptr || box == nullptr)
        return;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        CQNXMLNode* line = element->GetChildAt(i);
        // A line with no inline runs styles its line break from the line itself.
        CQNXMLNode* last = line;
        for (int j = 0; j < line->GetChildCount(); ++j) {
            CQNXMLNode* run = line->GetChildAt(j);
            if (run->m_typeCode != XEC_FO_INLINE)
                continue;
            last = run;
            ForEachCharacter(run->GetText().View(), [&](std::u16string_view piece) {
                auto character = std::make_unique<CEditKanChar>(CStringW(piece));
                character->CopyStyleFromElement(run);
                Append(box, std::move(character));
                return true;
            });
        }
        auto lineBreak = std::make_unique<CEditKanCR>();
        lineBreak->CopyStyleFromElement(last);
        Append(box, std::move(lineBreak));
    }
}

void CFoToEditBuilder::BuildPicture(CQNXMLNode* graphic, CEditNode* target)
{
    const auto* element = NodeAs<const CFoExternalGraphic>(graphic);
    if (element == nullptr)
        return;
    auto picture = std::make_unique<CEditGraphic>();
    std::string path;
    CStringW error;
    // A side file that is not found leaves its error text in m_missingPictures; one found but not
    // read or not loaded leaves its path there instead.
    if (!m_sideFiles.Find(m_root, element->m_src, path, error)) {
        m_missingPictures.push_back(error);
    } else {
        CDisplayMap map;
        map.SetFromDC(nullptr, 100);
        // Side files are read only as regular files of the paper's folder: a symbolic link
        // could lead out of it, and a pipe would keep the open waiting for ever.
        std::vector<uint8_t> bytes;
        const bool read = ReadWholeFileNotFollowingLinks(path.c_str(), &bytes);
        if (read && picture->LoadFromBytes(std::move(bytes), path.c_str(), &map)) {
            m_root->AddExtractedFile(path.c_str());
            // A positive area size from the element overrides the loaded picture's size, both the
            // area and the display size.
            if (element->m_areaWidth > 0)
                picture->m_areaWidth = picture->m_width = element->m_areaWidth;
            if (element->m_areaHeight > 0)
                picture->m_areaHeight = picture->m_height = element->m_areaHeight;
            Append(target, std::move(picture));
            return;
        }
        // Bytes that were read but did not load as a picture are kept under the element's name.
        if (read)
            KeepUnreadSideFile(element->m_src, std::move(bytes), path);
        m_missingPictures.push_back(CStringW(std::u16string_view(Utf8ToUtf16(path))));
    }
    // The picture stays in the paper with its name and size, so the next save keeps it.
    picture->MakePlaceholder(element->m_src, element->m_areaWidth, element->m_areaHeight);
    Append(target, std::move(picture));
}

void CFoToEditBuilder::BuildInstreamObject(CQNXMLNode* object, CEditNode* target)
{
    CQNXMLNode* first = object->GetFirstChild();
    // A formula fragment reads only MathML; any other first child leaves the object out.
    if (first == nullptr || (ForFormula() && first->m_typeCode != XEC_MATH))
        return;
    // Default numbering styles follow the paper root's direction, not the fragment's, so without a
    // root they take the horizontal ones.
    const bool vertical = m_root != nullptr && m_root->m_vertical != 0;
    switch (first->m_typeCode) {
    case XEC_MATH: {
        auto formula = std::make_unique<CEditMath>();
        if (const auto* math = NodeAs<const CMathMLNode>(first); math != nullptr && math->m_afterStyle != LineStyle::kNone) {
            formula->EditBorderRecord()->m_afterStyle = math->m_afterStyle;
            formula->EditBorderRecord()->m_afterWidth = math->m_afterWidth;
        }
        // Inside an in-text answer the writer marks the formula as an answer; the answer already
        // holds it, so the mark must not wrap the formula's content once more on every reload.
        if (target->FindAncestorOfType(EditKind::Code(EditKind::kCyukai), 1) != nullptr && first->m_class == XCC_CYUKAI)
            first->m_class = 0;
        BuildMathNodes(first, formula.get());
        // The formula's content closes with a formula line break.
        Append(formula.get(), std::make_unique<CEditMathCR>());
        Append(target, std::move(formula));
        break;
    }
    case XEC_DNO: {
        const auto* label = NodeAs<const CMondaiDno>(first);
        // A missing or negative style becomes 2 when vertical and 0 otherwise; a question number
        // below becomes 3 or 1 in the same way.
        int style = label != nullptr ? label->m_numberingStyle : -1;
        if (style < 0)
            style = vertical ? 2 : 0;
        Append(target, std::make_unique<CEditDmonno>(style, Vertical()));
        break;
    }
    case XEC_NO: {
        const auto* label = NodeAs<const CMondaiNo>(first);
        int style = label != nullptr ? label->m_numberingStyle : -1;
        if (style < 0)
            style = vertical ? 3 : 1;
        Append(target, std::make_unique<CEditMonno>(style, Vertical()));
        break;
    }
    case XEC_HAI: {
        const auto* hai = NodeAs<const CMondaiHai>(first);
        if (hai == nullptr)
            break;
        // The part's record is its first label's, wherever in the part the label stands (a paste
        // may have put it into an in-text answer or a cell), since the points command and the
        // repair after reading take the first label of the part as its own; a second label of the
        // part keeps its own values.
        auto* part = NodeAs<CEditSentence>(target->FindAncestorOfType(EditKind::Code(EditKind::kSentence), 1));
        // The check runs before this label is appended, so the first label of the part finds none
        // and copies its values into the part's record.
        if (part != nullptr && part->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)) == nullptr)
            part->m_haiten.Copy(*hai);
        auto label = std::make_unique<CEditHaiten>(Vertical());
        label->m_info.Copy(*hai);
        // A visible label has m_hidden 0 and is a caret stop; an invisible one has m_hidden 2 and
        // is not.
        label->m_hidden = hai->visibility != 0 ? 0 : 2;
        label->m_caretStop = hai->visibility != 0 ? 1 : 0;
        Append(target, std::move(label));
        break;
    }
    case XEC_OBJECT: BuildObject(first, target); break;
    default:
        break;
    }
}
