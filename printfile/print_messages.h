// The messages that reading and saving a print file show the user. They go to one sink, which
// the program points at its message box and tests point at a recorder; without one they are
// written to the standard error stream.
#pragma once

#include "base/wide_string.h"

#include <functional>
#include <string>
#include <system_error>
#include <vector>

class FileReplacementGroup;

using PrintFileMessageSink = std::function<void(const CStringW& text)>;

// The causes a save of a paper that could not begin reports, after the failure to save and the
// paper's name; a file the cause is about stands before its text.
namespace PrintFileText {
inline constexpr char16_t kFileInUse[] = u"ファイルが使用中です。";
// A journal of the paper that this user cannot read, after its path: a save of its owner may run.
inline constexpr char16_t kUnreadableJournal[] =
    u" を読めません。このファイルを作った人の保存が続いているか、その人に確かめてください。";
inline constexpr char16_t kFolderNotWritable[] = u"このファイルのフォルダーに書き込めません。";
inline constexpr char16_t kNotUsableAsLock[] = u" はこのプリントのロックファイルとして使えません。";
inline constexpr char16_t kNotThePapers[] = u" はこのプリントのファイルではありません。";
inline constexpr char16_t kRemoveThatFile[] =
    u"このファイルを削除してください。削除できないときは、フォルダーの管理者に頼んでください。";
inline constexpr char16_t kSaveUnderAnotherName[] = u"それまでは、別の名前で保存できます。";
// The causes a save that failed part way reports in place of the names of its files.
inline constexpr char16_t kNoSpaceLeft[] = u"ディスクに十分な空き領域がありません。";
inline constexpr char16_t kNameTooLong[] =
    u"フォルダーの名前を含めたファイルの名前が長すぎます。もっと短い名前で保存してください。";
inline constexpr char16_t kUnsettledSave[] =
    u"中断された前回の保存を完了することも元に戻すこともできませんでした。フォルダーに書き込めるか確かめてください。";
// An output (a save under another name, an export, a print) refused at one of the paper's own
// files, after that file's name.
inline constexpr char16_t kTargetIsThePaper[] = u" はこのプリントのファイルです。";
// An operation that failed because the temporary folder, where the program keeps the files of
// its own that it removes when done, could not take them: the folder's name stands for %1.
inline constexpr char16_t kTemporaryFolderFailed[] = u"一時フォルダー %1 にファイルを書き込めません。";
inline constexpr char16_t kNoTemporaryFolder[] = u"一時フォルダーにファイルを書き込めません。";
inline constexpr char16_t kTemporaryFolderNotWritable[] = u"このフォルダーに書き込む権限がありません。";
inline constexpr char16_t kTemporaryFolderMissing[] = u"このフォルダーが見つかりません。";
inline constexpr char16_t kTemporaryFolderNameTooLong[] = u"このフォルダーの名前が長すぎます。";
// A paper just read held elements this program does not know, which it neither shows nor saves;
// shown after the paper's file name (ContentNotShownText).
inline constexpr char16_t kContentNotShown[] =
    u"このプリントには、このプログラムで表示できない内容があります。その内容は表示されず、保存しても残りません。";
// A file could not take its name, nor a folder its own, for what stands there.
inline constexpr char16_t kFolderOfThatName[] = u"同じ名前のフォルダーがあります。";
inline constexpr char16_t kFileOfThatName[] = u"同じ名前のファイルがあります。";
}  // namespace PrintFileText

// The message that the paper of that file name holds content it neither shows nor saves: the name
// on a line of its own before the text, so that with two papers open it says which; the text
// alone for a paper without a file.
CStringW ContentNotShownText(std::u16string_view paperName);

// Why a save failed in the user's words, when the system's reason is one the user can act on (a
// full disk, a name too long, a folder that takes no new file); empty for any other.
std::u16string SaveFailureCauseText(const std::error_code& error);
// Shows that cause; false for any other reason, which shows nothing.
bool ShowSaveFailureCause(const std::error_code& error);
// The line that tells why a file could not be written, whatever the reason: that cause, a folder
// or a file standing under the name a file or a folder was to take, else the system's own reason.
std::u16string FileWriteFailureCause(const std::error_code& error);
// Tells why the group refused its save, in place of the names of the files it could not write;
// false when it was not refused. A save refused because another program saved the paper since
// shows nothing: its caller asks the user what to do.
bool ReportSaveRefusal(const FileReplacementGroup& group);
// Tells why the save failed, when the group was refused or met a cause the user can act on.
bool ReportSaveFailure(const FileReplacementGroup& group);
// The lines that say an operation failed for the temporary folder: the folder (empty when the
// system names none) and, on a line of its own, the cause.
std::u16string TemporaryFolderFailureText(const std::string& folder, const std::error_code& error);

// While one stands, the messages name the files of the folder a package was extracted into as
// members of the package ("<package> の t-01.bin"), never by that temporary folder, which the
// user cannot find.
class PackageMemberNaming {
public:
    PackageMemberNaming(const std::string& folder, const std::string& package);
    ~PackageMemberNaming();
    PackageMemberNaming(const PackageMemberNaming&) = delete;
    PackageMemberNaming& operator=(const PackageMemberNaming&) = delete;

private:
    std::u16string m_formerFolder;
    std::u16string m_formerPackage;
};

// Installs the sink and returns the former one.
PrintFileMessageSink SetPrintFileMessageSink(PrintFileMessageSink sink);
void ShowPrintFileMessage(const CStringW& text);

// Tells which pictures of a paper just read could not be loaded and stand as placeholders: one
// message naming every file, one line each; nothing for an empty list.
void ReportMissingPictures(const std::vector<CStringW>& lines);
