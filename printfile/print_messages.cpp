#include "printfile/print_messages.h"

#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <cstdio>
#include <utility>

namespace {

PrintFileMessageSink& Sink()
{
    static PrintFileMessageSink sink;
    return sink;
}

}  // namespace

PrintFileMessageSink SetPrintFileMessageSink(PrintFileMessageSink sink)
{
    return std::exchange(Sink(), std::move(sink));
}

void ShowPrintFileMessage(const CStringW& text)
{
    if (Sink()) {
        Sink()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", Utf16ToUtf8(text.View()).c_str());
}

bool ShowSaveFailureCause(const std::error_code& error)
{
    switch (CauseOfSaveFailure(error)) {
    case SaveFailureCause::kOther:
        return false;
    case SaveFailureCause::kNoSpace:
        ShowPrintFileMessage(PrintFileText::kNoSpaceLeft);
        break;
    case SaveFailureCause::kNameTooLong:
        ShowPrintFileMessage(PrintFileText::kNameTooLong);
        break;
    case SaveFailureCause::kFolderNotWritable:
        ShowPrintFileMessage(PrintFileText::kFolderNotWritable);
        break;
    }
    return true;
}

void ReportMissingPictures(const std::vector<CStringW>& lines)
{
    if (lines.empty())
        return;
    CStringW text(u"イメージを読み込めませんでした。\n");
    for (const CStringW& line : lines)
        text += CStringW(u"\n") + line;
    ShowPrintFileMessage(text);
}
