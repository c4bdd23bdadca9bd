/*
 * Maps the three print command ids to a print run or a preview through the view's callbacks: each
 * builds a fresh CPrintInfo, lets prepare fill it, and only then prints or previews.
 */
#include "surface/print_commands.h"

#include "platform/shell.h"

namespace {

constexpr char16_t kCommandFailed[] = u"コマンドの実行に失敗しました。";

void Print(const PRINT_COMMAND_VIEW& target, bool withDialog)
{
    CPrintInfo info;
    // Set before prepare, which receives it with the rest of the info.
    info.m_bDirect = !withDialog;
    if (target.prepare(&info))
        PrintPages(target.view, info, target.caption);
}

void Preview(const PRINT_COMMAND_VIEW& target)
{
    CPrintInfo info;
    info.m_bPreview = true;
    // A cancelled preparation shows the failure message too, not only a failed preview.
    if (!target.prepare(&info) || !target.showPreview(info))
        ShellMessageBox(kCommandFailed, target.caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

bool IsPrintCommand(int id)
{
    return id == PrintCommand::kFilePrint || id == PrintCommand::kFilePrintDirect ||
           id == PrintCommand::kFilePrintPreview;
}

bool RunPrintCommand(int id, const PRINT_COMMAND_VIEW& target)
{
    switch (id) {
    case PrintCommand::kFilePrint: Print(target, true); return true;
    case PrintCommand::kFilePrintDirect: Print(target, false); return true;
    case PrintCommand::kFilePrintPreview: Preview(target); return true;
    default: return false;
    }
}
