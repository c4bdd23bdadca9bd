/*
 * Helpers shared by the Word writers. ForEachVisibleBlock walks the paper's blocks and reports
 * progress. Small lookups decide which containers are typed, what text a character contributes and
 * which layout box a node sits in. Three guard classes change a node in their constructor and undo
 * it in their destructor: LentNodes moves children into a borrowed paragraph, ClassForConversion
 * swaps a class code and FramedNumber sets a border. WriteFragmentFile combines the guards inside
 * a nested scope, so the tree is back in its own shape before the fragment file is written.
 */
#include "export/word_steps.h"

#include "base/element_classes.h"
#include "base/number_labels.h"
#include "export/convert_progress.h"
#include "export/gaiji_pass.h"
#include "export/word_writer.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "platform/embedding.h"
#include "printfile/edit_to_fo.h"
#include "printfile/fo_fragment.h"

#include <optional>

namespace {

// The second class code of a node converted inside an in-text answer.
constexpr int kCyukaiClass = 2;

// The blank that stands in for a masked character that is not half-width.
constexpr char16_t kFullWidthSpace = u'\u3000';

}  // namespace

void ForEachVisibleBlock(CEditPrint& root, IConvertProgress& progress, const std::function<void(CEditNode*)>& write)
{
    const int blocks = root.GetChildCount();
    // The range is the block count and the position is set before each block, so the last position
    // reported is blocks - 1.
    progress.SetRange32(0, blocks);
    for (int i = 0; i < blocks; ++i) {
        progress.SetPos(i);
        CEditNode* block = root.GetEditChild(i);
        if (block != nullptr && block->IsVisible())
            write(block);
    }
}

bool IsContainerWritten(const CEditNode* node)
{
    // The kind is compared as an unsigned code against the EditKind constants; every other kind,
    // tables included, is not typed through its children.
    switch (static_cast<uint32_t>(node->GetKind())) {
    case EditKind::kSentence:
    case EditKind::kFloat:
    case EditKind::kCell:
    case EditKind::kKimeiran:
    case EditKind::kGai:
    case EditKind::kRubyText:
    case EditKind::kRubyBase:
    case EditKind::kKasen:
    case EditKind::kCyukai:
    case EditKind::kKunten:
    case EditKind::kOkurigana:
        return true;
    default:
        return false;
    }
}

CStringW RunText(const CEditNode* character, const EXPORT_NODE_CONTEXT& context)
{
    // A masked character becomes exactly one blank whatever its text's length; only its first unit
    // decides whether the blank is half-width or full-width.
    if (context.maskText == 0)
        return character->GetText();
    return CStringW(IsHalfWidthChar(character->GetText().GetAt(0)) ? u' ' : kFullWidthSpace);
}

const CEditBox* FirstBox(const CEditNode* container)
{
    // Any node that is not a CEditContainer has no boxes, so it yields null.
    const auto* boxes = dynamic_cast<const CEditContainer*>(container);
    return boxes != nullptr ? boxes->GetBox(0) : nullptr;
}

const CEditBox* BoxOf(const CEditNode* container, const CEditNode* node)
{
    const auto* boxes = dynamic_cast<const CEditContainer*>(container);
    if (boxes == nullptr || node == nullptr)
        return nullptr;
    // The node's own m_boxIndex picks the box within the container.
    return boxes->GetBox(node->m_boxIndex);
}

LentNodes::LentNodes(CEditNode* container, const std::vector<int>& indexes, CEditSentence* borrower)
    : m_container(container), m_borrower(borrower)
{
    // Indexes whose slot is empty are skipped, so m_lent may hold fewer pairs than indexes; each
    // pair keeps the original index for the return.
    for (int index : indexes)
        if (CEditNode* node = container->GetEditChild(index))
            m_lent.emplace_back(index, node);
    for (const auto& [index, node] : m_lent)
        borrower->AppendChild(node);
}

LentNodes::~LentNodes()
{
    // Put back in ascending order, each at its own index, the paper is as it was.
    m_borrower->RemoveAllChildren();
    // Ascending order matters: reinserting, for example, index 3 before index 5 completes the
    // slots below 5 before 5 goes back.
    for (const auto& [index, node] : m_lent)
        m_container->InsertChildAt(index, node);
}

// The former class is read before the new one is written, so the destructor can restore it.
ClassForConversion::ClassForConversion(CEditNode* node, int classCode) : m_node(node), m_former(node->m_class)
{
    node->m_class = classCode;
}

ClassForConversion::~ClassForConversion() { m_node->m_class = m_former; }

// The border style and width are saved from the read-only record; both are then written through
// the editable one.
FramedNumber::FramedNumber(CEditNode* label)
    : m_label(label), m_style(label->BorderRecord().m_borderStyle), m_width(label->BorderRecord().m_borderWidth)
{
    label->EditBorderRecord()->m_borderStyle = 1;
    label->EditBorderRecord()->m_borderWidth = 1;
}

FramedNumber::~FramedNumber()
{
    m_label->EditBorderRecord()->m_borderStyle = m_style;
    m_label->EditBorderRecord()->m_borderWidth = m_width;
}

bool IsBlankItem(const COleClientItem* item)
{
    // A null item counts as blank; otherwise class name, storage and picture must all be empty.
    return item == nullptr ||
           (item->GetObjectClassName().empty() && item->GetStorage().empty() && item->GetPicture().empty());
}

KANBUN_PASSAGE GatherKanbunPassage(const CEditNode* container, int index)
{
    KANBUN_PASSAGE passage;
    // The passage always holds its starting index, and next defaults to index + 1, even when the
    // first child is missing.
    passage.indexes.push_back(index);
    passage.next = index + 1;
    const CEditNode* first = container->GetEditChild(index);
    if (first == nullptr)
        return passage;
    const int count = container->GetChildCount();
    const CEditNode* previous = first;
    for (int j = index + 1; j < count; ++j) {
        const CEditNode* next = container->GetEditChild(j);
        // The passage never leaves the layout box of its first cell.
        if (next == nullptr || next->m_boxIndex != first->m_boxIndex)
            break;
        if (next->IsKind(EditKind::kKan)) {
            passage.indexes.push_back(j);
        } else if (IsLineBreak(next)) {
            passage.indexes.push_back(j);
            // The passage is due a return when the line break is the last or second-to-last child.
            // With count 10, that means a break at j = 8 or j = 9.
            if (j + 2 >= count)
                passage.returnDue = true;
        } else if (next->IsKind(EditKind::kHaiten) && !next->IsVisible()) {
            // passed over
        } else {
            // Stopping on a shown node right after a CR line break also asks for a return; a
            // visible points label does not.
            if (!next->IsKind(EditKind::kHaiten) && previous->IsKind(EditKind::kCR))
                passage.returnDue = true;
            // The node that ends the passage is not consumed, so next keeps pointing at it.
            break;
        }
        previous = next;
        // Hidden points labels are passed over, and they still move next forward.
        passage.next = j + 1;
    }
    return passage;
}

CExportTempFile WriteFragmentFile(CEditNode* container, const std::vector<int>& indexes, int width, int height,
                                  bool formula, bool vertical, bool answersVisible, const CExportTempFolder& temp)
{
    const std::string folder = WritableFolder(temp);
    CFoBlockContainer block;
    block.m_width = width;
    block.m_height = height;
    {
        // The nodes go back to their places whatever happens.
        CEditNode* first = container->GetEditChild(indexes.front());
        // This guard is declared before the lending, so it is destroyed after it. The nodes go
        // back to the container first, and only then is the class restored. The ancestor is looked
        // up while the node still sits in its own container.
        std::optional<ClassForConversion> answer;
        if (formula && first != nullptr &&
            first->FindAncestorOfType(EditKind::Code(EditKind::kCyukai), 1) != nullptr)
            answer.emplace(first, kCyukaiClass);
        // The borrower outlives the lending, because LentNodes empties it in its destructor.
        CEditSentence lent;
        const LentNodes lending(container, indexes, &lent);
        // A new build context, so that nothing from the whole paper's conversion carries into the
        // fragment.
        XML_BUILD_CONTEXT fresh;
        BuildXmlTree(&lent, &block, &fresh);
        ApplyGaijiFont(&block, vertical);
    }
    std::error_code error;
    // Formulas and kanbun passages get their own name prefix and extension.
    CExportTempFile file(NewFragmentPath(folder, formula ? "QNI" : "QNH", formula ? ".QNI" : ".QNH", error));
    if (file.Empty())
        throw CExportFileException(temp.Base(), error);
    const BOOL written = formula ? ExportMathFo(&block, file.Path().c_str(), answersVisible, &error)
                                : ExportKanbunFo(&block, file.Path().c_str(), &error);
    // A file error is checked before the writer's result, so it fails the export even when the
    // writer also reports failure.
    if (error)
        throw CExportFileException(temp.Base(), error);
    if (!written)
        throw COleException(E_FAIL);  // a fragment that could not be made is not inserted
    return file;
}
