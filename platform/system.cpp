#include "platform/system.h"

#include "platform/codepage.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string_view>

namespace {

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
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 3");
    return TRUE;
}

bool GetSystemMessageText(DWORD code, std::string* text)
{
    if (text == nullptr)
        return false;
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
    auto add = [&](const std::string& name) {
        struct stat st {};
        if (stat((folder + "/" + name).c_str(), &st) == 0)
            found.push_back(FoundFile{name, S_ISDIR(st.st_mode)});
    };
    if (last.find_first_of("*?") == std::string::npos) {
        add(last);
        return found;
    }
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return found;
    const std::u16string wildcards = Utf8ToUtf16(last);
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (MatchesWildcards(Utf8ToUtf16(name), wildcards))
            add(std::string(name));
    }
    closedir(entries);
    return found;
}

namespace {

// The heap's own bound on fast-list blocks in a 64-bit process, which the scope puts back.
constexpr int kDefaultFastBlockBound = 64 * static_cast<int>(sizeof(size_t)) / 4;
// Setting either of the heap's bounds below stops it from adjusting both itself; these are the
// values it reaches on its own once a large mapped block has been freed.
constexpr int kMappedRequestBound = 32 * 1024 * 1024;
constexpr int kSettledTopBound = 2 * kMappedRequestBound;
std::atomic<int> s_treeBuildingScopes{0};
// The heap's growth step while a scope stands, and the heap's own step it puts back.
constexpr int kScopeGrowthStep = 64 * 1024 * 1024;
constexpr int kDefaultGrowthStep = 128 * 1024;

// The heap's part from where the first scope found its end to where advice was last asked for;
// both move under the mutex, and the scope's flag says whether growth is advised at all. Later
// scopes advise from the same start, since the holes an earlier build gave back are filled first.
std::atomic<bool> s_adviseHeapGrowth{false};
std::atomic<std::uintptr_t> s_advisedTo{0};
std::uintptr_t s_advisedFrom = UINTPTR_MAX;
std::mutex s_heapAdviceMutex;

std::uintptr_t HeapEnd()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

std::uintptr_t PageStartOf(std::uintptr_t address)
{
    return address & ~(static_cast<std::uintptr_t>(getpagesize()) - 1);
}

void AdviseHeapPart(std::uintptr_t from, std::uintptr_t to, int advice)
{
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, advice);
}

// Advises large pages from the start to the heap's end; under the mutex. A heap that gave its top
// back below the start grows again from there.
void AdviseHeapToItsEnd()
{
    const std::uintptr_t end = HeapEnd();
    s_advisedFrom = std::min(s_advisedFrom, PageStartOf(end));
    AdviseHeapPart(s_advisedFrom, end, MADV_HUGEPAGE);
    s_advisedTo = end;
}

void BeginAdvisingHeapGrowth()
{
    if (!LargePagesOnRequestOnly())
        return;
    std::lock_guard<std::mutex> lock(s_heapAdviceMutex);
    AdviseHeapToItsEnd();
    s_adviseHeapGrowth = true;
}

void EndAdvisingHeapGrowth()
{
    std::lock_guard<std::mutex> lock(s_heapAdviceMutex);
    if (!s_adviseHeapGrowth)
        return;
    s_adviseHeapGrowth = false;
    AdviseHeapPart(s_advisedFrom, HeapEnd(), MADV_NOHUGEPAGE);
}

}  // namespace

TreeBuildingHeapScope::TreeBuildingHeapScope()
{
    if (s_treeBuildingScopes.fetch_add(1) != 0)
        return;
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, kMappedRequestBound);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, kScopeGrowthStep);
    BeginAdvisingHeapGrowth();
}

TreeBuildingHeapScope::~TreeBuildingHeapScope()
{
    if (s_treeBuildingScopes.fetch_sub(1) != 1)
        return;
    EndAdvisingHeapGrowth();
    mallopt(M_MXFAST, kDefaultFastBlockBound);
    mallopt(M_TRIM_THRESHOLD, kSettledTopBound);
    mallopt(M_TOP_PAD, kDefaultGrowthStep);
}

void AskLargePagesForHeapGrowth()
{
    if (!s_adviseHeapGrowth.load(std::memory_order_relaxed) ||
        HeapEnd() == s_advisedTo.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(s_heapAdviceMutex);
    if (s_adviseHeapGrowth)
        AdviseHeapToItsEnd();
}

bool LargePagesOnRequestOnly()
{
    static const bool onRequest = [] {
        std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        std::getline(setting, line);
        return line.find("[madvise]") != std::string::npos;
    }();
    return onRequest;
}

void ReturnFreeHeapToSystem()
{
    malloc_trim(0);
}

void* AllocateLargePageBlock()
{
    // Twice the size is mapped so that an aligned block lies within it; the two ends are unmapped.
    constexpr std::size_t kBytes = kLargePageBlockBytes;
    void* mapped = mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kBytes - 1) & ~(kBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + kBytes - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + kBytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: where the system has no large pages, the block is filled page by page.
    madvise(block, kBytes, MADV_HUGEPAGE);
    return block;
}
