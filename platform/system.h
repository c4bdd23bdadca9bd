// What the programs ask of the operating system beyond drawing: the version record, the text of
// a system error code, the search for files matching a wildcard pattern, giving the heap freed by
// a large job back, and blocks of large pages for stores that grow by thousands of objects.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <vector>

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Fills the record as the programs' own system reports itself: Windows NT 5.1, build 2600,
// "Service Pack 3". False when the record's size field is not 148.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// Win32 error codes the programs meet.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// The system's text for a Win32 error code, in code page 932, as the Japanese system words it;
// false (and `text` untouched) for a code it has no text for.
bool GetSystemMessageText(DWORD code, std::string* text);

// One entry matching a search pattern.
struct FoundFile {
    std::string name;  // as the file system holds it (UTF-8)
    bool directory = false;
};
// The entries matching a path whose last part may hold the wildcards * and ? (the file system's
// bytes, UTF-8). The folder parts are names as they stand, also when they hold * or ?. Empty when
// nothing matches, also for a path that ends at a "/".
std::vector<FoundFile> FindFiles(const char* pattern);

// While one stands, the heap keeps no fast lists of freed small blocks. Building and freeing
// whole trees of small nodes (reading or writing a paper) then merges each freed block with its
// free neighbours at once; with fast lists, every larger request sweeps the many blocks waiting
// there and merges them afterwards, at a far higher cost. Editing, which frees a few blocks and
// takes them again, keeps the fast lists. Scopes nest; the outermost one puts the lists back.
// Nor does the heap give its free top back to the system while one stands, nor map requests
// below 32 MiB apart: each return and each fresh mapping is touched again page by page as the
// build goes on, and the builders give the heap back themselves where a part is done. Once the
// first scope has stood, requests below 32 MiB stay in the heap and it gives its top back past
// 64 MiB free: the bounds it reaches itself once it has freed a large block.
// The heap also grows in steps of 64 MiB while one stands, and where the system backs memory with
// large pages only on request, each step is asked to be: filling it then costs a page fault per
// 2 MiB instead of one per 4 KiB. The outermost scope withdraws the request, so that the system
// does not fill the holes later given back with large pages again.
class TreeBuildingHeapScope {
public:
    TreeBuildingHeapScope();
    ~TreeBuildingHeapScope();
    TreeBuildingHeapScope(const TreeBuildingHeapScope&) = delete;
    TreeBuildingHeapScope& operator=(const TreeBuildingHeapScope&) = delete;
};

// Asks for large pages behind what the heap has grown by since last asked, while a tree-building
// scope stands; nothing otherwise. For allocators that take the heap in many small blocks, called
// after they take one: cheap when the heap has not grown.
void AskLargePagesForHeapGrowth();

// True where the system gives large pages only to memory that asks for them ("madvise"). Where it
// gives them always, the heap has them already; where never, asking does nothing.
bool LargePagesOnRequestOnly();

// Gives the memory the heap holds free back to the system, as after opening a paper, whose
// documents and trees of the conversion are freed once the editing tree stands.
void ReturnFreeHeapToSystem();

// The size of a large-page block, to which it is aligned.
inline constexpr std::size_t kLargePageBlockBytes = 2 * 1024 * 1024;
// A block of kLargePageBlockBytes that the system backs with one large page where it can, so that
// filling it costs one page fault instead of one per small page; for stores that keep what they
// take. Never given back. Null when the system has no memory for it.
void* AllocateLargePageBlock();
