// The picture commands: a picture file into the line at the caret or into a floating frame on
// its own line, and the switch into picture resizing.
#include "view/edit_view_controller.h"
#include "view/caret_context.h"

#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/picture_node.h"
#include "nodes/undo.h"
#include "platform/shell.h"
#include "platform/utf8.h"

namespace {

constexpr char16_t kUnreadablePicture[] = u"イメージを読み込めませんでした。\n\n";

// The picture file the user picks; false on Cancel.
bool AskForPictureFile(std::string* path)
{
    SHELL_REQUEST request;
    request.kind = ShellRequestKind::OpenFile;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filters = {{u"イメージファイル (*.bmp;*.jpg;*.png)", "*.bmp; *.jpg; *.png"}, {u"全てのファイル (*.*)", "*.*"}};
    if (!ShellFileDialog(request) || request.file.empty())
        return false;
    *path = request.file;
    return true;
}

}  // namespace

CDisplayMap CEditViewController::ActualSizeMap() const
{
    // A picture is its pixel size at 100 % and 96 dpi, whatever the zoom of the moment, turned
    // with the paper.
    CDisplayMap map;
    map.SetResolution(96, 96, 100);
    map.SetVertical(m_surface.DisplayMap().IsVertical());
    return map;
}

std::unique_ptr<CEditGraphic> CEditViewController::LoadPictureFile()
{
    std::string path;
    if (!AskForPictureFile(&path))
        return nullptr;
    auto picture = std::make_unique<CEditGraphic>();
    CDisplayMap actualSize = ActualSizeMap();
    if (!picture->LoadFile(path.c_str(), &actualSize)) {
        ShellMessageBox(kUnreadablePicture + Utf8ToUtf16(path), kMessageCaption, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return picture;
}

void CEditViewController::OnInsertImageInline()
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::InlineBlock))
        return;
    CEditNode* node = CaretNode();
    std::unique_ptr<CEditGraphic> picture = LoadPictureFile();
    if (!picture)
        return;
    // The caret stays before the same node, now behind the picture.
    RunCommand(m_commandEditor, CommandCloses::kCaretChangeKeepingFormat,
               [&](CUndoGroup* group) { InsertBeforeNode(node, std::move(picture), group); });
}

void CEditViewController::OnInsertImage()
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::NewFloatingFrame))
        return;
    std::unique_ptr<CEditGraphic> picture = LoadPictureFile();
    if (!picture)
        return;
    CreateImageNode(std::move(picture), false);
}

void CEditViewController::CreateImageNode(std::unique_ptr<CEditGraphic> picture, bool replacesSelection)
{
    // The part marked is the one the caret stood in, not the new frame's.
    CEditNode* partNode = nullptr;
    constexpr COMMAND_CLOSE kClose{.markPart = false, .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::PlaceTakingFormat};
    const COMMAND_RESULT result = RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        if (replacesSelection) {
            try {
                DeleteSelectionInto(group);
            } catch (const std::exception& error) {
                // The picture still goes in where the caret stands.
                ReportCommandFailure(error.what());
            }
        }
        partNode = CaretNode();
        CEditNode* frame = InsertFloatingFrame(group);
        // The caret goes inside the frame, behind the picture.
        m_surface.Caret().PlaceAt(frame->GetFirstInner(), m_surface.Caret().CaretAfter());
        InsertBeforeNode(CaretNode(), std::move(picture), group);
    });
    if (result.changed && partNode != nullptr)
        partNode->MarkPartModified(TRUE);
}

void CEditViewController::OnImageSize()
{
    if (CaretNode() == nullptr)
        return;
    if (m_nViewMode != ViewMode::kPicture) {
        // A picture of the name field being edited is not sized: sizing ends that editing.
        if (IsCaretInEditedNameField() || !EndNameFieldEditing() || CaretNode() == nullptr)
            return;
        m_nViewMode = ViewMode::kPicture;
        m_pImage = CaretNode();
    } else {
        m_nViewMode = ViewMode::kText;
        m_pImage.Clear();
    }
    OnUpdate(UpdateHint::kAll);
}
