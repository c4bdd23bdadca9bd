/*
 * Helpers for character formatting: refusing a face that IsGaijiFaceName reports, with an
 * information box, and finding the base child of a ruby node or the base box of a kanban cell,
 * each giving null for a node of another kind.
 */
#include "nodes/character_formats.h"

#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "platform/fonts.h"
#include "platform/shell.h"

namespace {

constexpr char16_t kGaijiFaceMessage[] = u"外字を入力する際は、外字パレットを使用して下さい。";

}  // namespace

bool RefuseGaijiFace(const char* face, const char16_t* caption)
{
    if (!IsGaijiFaceName(face))
        return false;
    ShellMessageBox(kGaijiFaceMessage, caption, MB_OK | MB_ICONINFORMATION);
    return true;
}

CEditNode* RubyBaseOf(CEditNode* node)
{
    if (!node->IsKind(EditKind::kRuby))
        return nullptr;
    CEditNode* base = node->GetEditChild(0);
    // The first edit child counts only when it is a ruby base; a ruby with no children or another
    // first child gives null.
    return base != nullptr && base->IsKind(EditKind::kRubyBase) ? base : nullptr;
}

CEditNode* KanbunBaseBox(CEditNode* node)
{
    auto* cell = node->IsKind(EditKind::kKan) ? dynamic_cast<CEditKan*>(node) : nullptr;
    return cell != nullptr ? static_cast<CEditNode*>(cell->GetBaseBox()) : nullptr;
}
