/*
 * Answers the programs' requests to the operating system from fixed data and the POSIX file
 * system. GetVersionExA fills the caller's record with constant values, and GetSystemMessageText
 * looks a code up in a fixed table and converts its text to code page 932. FindFiles splits a path
 * at its last slash, then either checks the one named entry with stat or reads the folder with
 * readdir, keeping each name whose UTF-16 form matches the wildcard part. The three share no
 * state, and each call stands alone.
 */
#include "platform/system.h"

#include "platform/codepage.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

namespace {

// One entry of the message table: a Win32 code and its text in UTF-16, converted each time it is
// looked up.
struct MessageText {
    DWORD code;
    const char16_t* text;
};

// The texts of the Japanese Windows NT 5.1 system for the codes the programs can meet.
constexpr MessageText kMessages[] = {
    {ERROR_SUCCESS, u"この操作を正しく終了しました。"},
    {ERROR_FILE_NOT_FOUND, u"指定されたファイルが見つかりません。"},
    {ERROR_PATH_NOT_FOUND, u"指定されたパスが見つかりません。"},
    {ERROR_ACCESS_DENIED, u"アクセスが拒否されました。"},
    {ERROR_INVALID_HANDLE, u"ハンドルが無効です。"},
    {ERROR_NOT_ENOUGH_MEMORY, u"このコマンドを実行するのに十分な記憶域がありません。"},
    {ERROR_OUTOFMEMORY, u"この操作を完了するのに十分な記憶域がありません。"},
    {ERROR_SHARING_VIOLATION, u"プロセスはファイルにアクセスできません。別のプロセスが使用中です。"},
    {ERROR_FILE_EXISTS, u"ファイルが存在します。"},
    {ERROR_INVALID_PARAMETER, u"パラメータが間違っています。"},
    {ERROR_DISK_FULL, u"ディスクに十分な空き領域がありません。"},
    {ERROR_ALREADY_EXISTS, u"既に存在するファイルを作成することはできません。"},
    {ERROR_NO_UNICODE_TRANSLATION, u"ターゲットのマルチバイト コード ページにユニコード文字のマッピングが存在しません。"},
    {ERROR_CLIPBOARD_NOT_OPEN, u"スレッドはクリップボードを開いていません。"},
};

// Whether the name matches the pattern, in which * stands for any run of characters and ? for
// one character. A star backtracks only to the last star seen, so the work stays linear in the
// pattern times the name.
bool MatchesWildcards(std::u16string_view name, std::u16string_view pattern)
{
    // n and p walk the name and the pattern. starAt is the pattern place of the last star, and
    // resumeAt is the name place that star covers up to, so a mismatch retries with the star
    // taking one more character. Example: for name "ab.txt" and pattern "*.txt", the star is seen
    // at p 0. Then '.' fails against 'a' and 'b', and resumeAt grows by one each time until n 2
    // lines '.' up with '.'.
    size_t n = 0;
    size_t p = 0;
    size_t starAt = std::u16string_view::npos;
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name, so "abc" matches
    // "abc*".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // Any other size, a larger record included, is refused and the record is left untouched.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // The whole field is zeroed before the name is copied, so no old bytes remain past its
    // terminator.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 3");
    return TRUE;
}

bool GetSystemMessageText(DWORD code, std::string* text)
{
    if (text == nullptr)
        return false;
    // A linear search in which the first entry with the code wins; *text is written only on a
    // match.
    for (const MessageText& m : kMessages)
        if (m.code == code) {
            *text = WideToCp932(m.text);
            return true;
        }
    return false;
}

std::vector<FoundFile> FindFiles(const char* pattern)
{
    std::vector<FoundFile> found;
    if (pattern == nullptr || *pattern == 0)
        return found;
    const std::string path = pattern;
    // The folder is taken as it stands; only the last part is matched against its entries.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty())
        return found;
    // A name is kept only when stat succeeds on the folder plus the name. stat follows links, so a
    // link to a folder counts as a directory, and an entry that vanishes after readdir is dropped.
    auto add = [&](const std::string& name) {
        struct stat st {};
        if (stat((folder + "/" + name).c_str(), &st) == 0)
            found.push_back(FoundFile{name, S_ISDIR(st.st_mode)});
    };
    // Without * or ? the last part names a single entry, which is checked directly instead of
    // reading the folder.
    if (last.find_first_of("*?") == std::string::npos) {
        add(last);
        return found;
    }
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return found;
    // Matching works on UTF-16, so ? takes one UTF-16 unit rather than one byte.
    const std::u16string wildcards = Utf8ToUtf16(last);
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        // readdir also yields the folder itself and its parent. They are skipped so that "*" never
        // lists them, and the results keep readdir's order.
        if (name == "." || name == "..")
            continue;
        if (MatchesWildcards(Utf8ToUtf16(name), wildcards))
            add(std::string(name));
    }
    closedir(entries);
    return found;
}
