/*
 * Sends every print-file message through one process-wide sink and builds the texts of save, write
 * and temporary-folder failures. ShowPrintFileMessage first rewrites the extraction folder of the
 * PackageMemberNaming in force into the package's words. It then hands the text to the installed
 * sink or, with none, writes it as UTF-8 to standard error. The failure texts try
 * CauseOfSaveFailure first and then a few std::errc values.
 */
#include "printfile/print_messages.h"

#include "platform/safe_file.h"
#include "platform/utf8.h"

#include <cstdio>
#include <utility>

namespace {

PrintFileMessageSink& Sink()
{
    // A function-local static is built on first use, so a sink can be installed before any other
    // static of this file exists.
    static PrintFileMessageSink sink;
    return sink;
}

// The extraction folder the messages name as a package, with its trailing separator, and the
// words that name the package in its place.
struct MEMBER_NAMING {
    std::u16string folder;
    std::u16string package;
};

MEMBER_NAMING& MemberNaming()
{
    static MEMBER_NAMING naming;
    return naming;
}

CStringW NamingMembers(const CStringW& text)
{
    const MEMBER_NAMING& naming = MemberNaming();
    // An empty folder means no PackageMemberNaming stands, and the text passes through unchanged.
    if (naming.folder.empty())
        return text;
    std::u16string named(text.View());
    // The search resumes after the inserted package words. For folder "/tmp/x/" and package "p.zip
    // の ", "/tmp/x/t-01.bin" becomes "p.zip の t-01.bin".
    for (size_t at = named.find(naming.folder); at != std::u16string::npos;
         at = named.find(naming.folder, at + naming.package.size()))
        named.replace(at, naming.folder.size(), naming.package);
    return CStringW(std::u16string_view(named));
}

}  // namespace

PackageMemberNaming::PackageMemberNaming(const std::string& folder, const std::string& package)
    : m_formerFolder(MemberNaming().folder), m_formerPackage(MemberNaming().package)
{
    std::u16string named = Utf8ToUtf16(folder);
    // A trailing '/' makes "/tmp/x" match only names inside that folder, not "/tmp/xy". Because
    // the separator is part of the folder, the replacement also removes it.
    if (!named.empty() && named.back() != u'/')
        named += u'/';
    MemberNaming() = MEMBER_NAMING{named, Utf8ToUtf16(package) + u" の "};
}

PackageMemberNaming::~PackageMemberNaming()
{
    // The former naming is put back, so nested namings unwind correctly only when they are
    // destroyed in the reverse order of their construction.
    MemberNaming() = MEMBER_NAMING{m_formerFolder, m_formerPackage};
}

PrintFileMessageSink SetPrintFileMessageSink(PrintFileMessageSink sink)
{
    return std::exchange(Sink(), std::move(sink));
}

void ShowPrintFileMessage(const CStringW& text)
{
    const CStringW named = NamingMembers(text);
    if (Sink()) {
        Sink()(named);
        return;
    }
    // With no sink installed, the message still reaches the user as UTF-8 on standard error.
    std::fprintf(stderr, "%s\n", Utf16ToUtf8(named.View()).c_str());
}

CStringW ContentNotShownText(std::u16string_view paperName)
{
    if (paperName.empty())
        return PrintFileText::kContentNotShown;
    return CStringW(paperName) + u"\n" + PrintFileText::kContentNotShown;
}

std::u16string SaveFailureCauseText(const std::error_code& error)
{
    // kOther and any cause without a case here fall through to the empty string, which callers
    // take to mean "nothing the user can act on".
    switch (CauseOfSaveFailure(error)) {
    case SaveFailureCause::kOther:
        break;
    case SaveFailureCause::kNoSpace:
        return PrintFileText::kNoSpaceLeft;
    case SaveFailureCause::kNameTooLong:
        return PrintFileText::kNameTooLong;
    case SaveFailureCause::kFolderNotWritable:
        return PrintFileText::kFolderNotWritable;
    }
    return std::u16string();
}

bool ShowSaveFailureCause(const std::error_code& error)
{
    const std::u16string cause = SaveFailureCauseText(error);
    if (cause.empty())
        return false;
    ShowPrintFileMessage(CStringW(std::u16string_view(cause)));
    return true;
}

std::u16string FileWriteFailureCause(const std::error_code& error)
{
    if (std::u16string cause = SaveFailureCauseText(error); !cause.empty())
        return cause;
    // A folder stands where a file was to go, or a file stands under a name a folder or file
    // needed. Any other error shows the system's message in parentheses.
    if (error == std::errc::is_a_directory)
        return PrintFileText::kFolderOfThatName;
    if (error == std::errc::file_exists || error == std::errc::not_a_directory)
        return PrintFileText::kFileOfThatName;
    return u"(" + Utf8ToUtf16(error.message()) + u")";
}

std::u16string TemporaryFolderFailureText(const std::string& folder, const std::error_code& error)
{
    std::u16string text = PrintFileText::kNoTemporaryFolder;
    if (!folder.empty()) {
        text = PrintFileText::kTemporaryFolderFailed;
        // Replaces the one "%1" in kTemporaryFolderFailed with the folder's name.
        text.replace(text.find(u"%1"), 2, Utf8ToUtf16(folder));
    }
    switch (CauseOfSaveFailure(error)) {
    case SaveFailureCause::kNoSpace:
        return text + u"\n" + PrintFileText::kNoSpaceLeft;
    case SaveFailureCause::kFolderNotWritable:
        return text + u"\n" + PrintFileText::kTemporaryFolderNotWritable;
    case SaveFailureCause::kNameTooLong:
        return text + u"\n" + PrintFileText::kTemporaryFolderNameTooLong;
    case SaveFailureCause::kOther:
        break;
    }
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return text + u"\n" + PrintFileText::kTemporaryFolderMissing;
    // No error leaves the text alone; any other error adds the system's reason on the same line.
    return error ? text + u" (" + Utf8ToUtf16(error.message()) + u")" : text;
}

void ReportMissingPictures(const std::vector<CStringW>& lines)
{
    if (lines.empty())
        return;
    CStringW text(u"イメージを読み込めませんでした。\n");
    // The heading ends in a newline and each file adds another, so a blank line separates them.
    // For "a.png" and "b.png", the message is heading, blank line, "a.png", "b.png".
    for (const CStringW& line : lines)
        text += CStringW(u"\n") + line;
    ShowPrintFileMessage(text);
}

bool ReportSaveRefusal(const FileReplacementGroup& group)
{
    const CStringW file(Utf8ToUtf16(group.RefusedFile()));
    const CStringW remedy = CStringW(u"\n") + PrintFileText::kRemoveThatFile + u"\n" + PrintFileText::kSaveUnderAnotherName;
    switch (group.Refusal()) {
    case SaveRefusal::kNone:
        return false;
    case SaveRefusal::kInUse:
        // A journal this user may not read is named, so that its owner can be asked.
        ShowPrintFileMessage(file.IsEmpty() ? CStringW(PrintFileText::kFileInUse)
                                            : CStringW(PrintFileText::kFileInUse) + u"\n" + file +
                                                  PrintFileText::kUnreadableJournal);
        break;
    case SaveRefusal::kFolderNotWritable:
        ShowPrintFileMessage(PrintFileText::kFolderNotWritable);
        break;
    case SaveRefusal::kUnusableLockFile:
        ShowPrintFileMessage(file + PrintFileText::kNotUsableAsLock + remedy);
        break;
    case SaveRefusal::kUnusableJournal:
        ShowPrintFileMessage(file + PrintFileText::kNotThePapers + remedy);
        break;
    case SaveRefusal::kUnsettled:
        ShowPrintFileMessage(PrintFileText::kUnsettledSave);
        break;
    case SaveRefusal::kChanged:
        // Returns true with nothing shown, so the caller can still tell the save was refused.
        break;  // the caller asks what to do
    }
    return true;
}

bool ReportSaveFailure(const FileReplacementGroup& group)
{
    // A refusal is reported in place of a cause; FirstFailure is consulted only when the group was
    // not refused.
    return ReportSaveRefusal(group) || ShowSaveFailureCause(group.FirstFailure());
}
