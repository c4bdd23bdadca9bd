// The programs' heap policy: the allocator set for building and freeing whole trees of small
// nodes while that work stands, the freed heap given back to the system, and blocks of large pages
// for stores that grow by thousands of objects. The settings act on the whole process's allocator
// (glibc's); with another C library the scope changes nothing.
#pragma once

#include <cstddef>
#include <functional>

// The allocator settings a tree-building scope changes.
enum class HeapSetting {
    FastBlockBound,      // the largest block freed onto the fast lists (glibc's M_MXFAST)
    MappedRequestBound,  // the smallest request mapped apart from the heap (M_MMAP_THRESHOLD)
    TopTrimBound,        // the free top past which the heap gives it back (M_TRIM_THRESHOLD)
    GrowthStep,          // what the heap grows by beyond a request (M_TOP_PAD)
    LargePageAdvice,     // 1: what the heap grows by is asked to be backed by large pages; 0: not
};

// The one way the scope changes the allocator: each setting in turn, inside the scope's critical
// section. Empty: the allocator's own (glibc's mallopt, and madvise for the advice). Returns the
// former applier; tests put in one that records.
using HeapSettingApplier = std::function<void(HeapSetting setting, int value)>;
HeapSettingApplier SetHeapSettingApplier(HeapSettingApplier applier);

// While one stands, the heap keeps no fast lists of freed small blocks. Building and freeing
// whole trees of small nodes (reading or writing a paper) then merges each freed block with its
// free neighbours at once; with fast lists, every larger request sweeps the many blocks waiting
// there and merges them afterwards, at a far higher cost. Editing, which frees a few blocks and
// takes them again, keeps the fast lists. Nor does the heap give its free top back to the system
// while one stands, nor map requests below 32 MiB apart: each return and each fresh mapping is
// touched again page by page as the build goes on, and the builders give the heap back themselves
// where a part is done. The heap grows in steps of 64 MiB, and where the system backs memory with
// large pages only on request, each step is asked to be: filling it then costs a page fault per
// 2 MiB instead of one per 4 KiB.
// Scopes nest, also across threads: the first to begin sets the allocator and the last to end
// sets it back, each as one critical section with the count. Back come the fast lists, the
// growth step and memory without the large-page request (so that the system does not fill the
// holes later given back with large pages again). By design the rest stays: requests below 32 MiB
// stay in the heap, which gives its top back past 64 MiB free, the bounds glibc reaches itself
// once it has freed a large block; setting them ends glibc's own adjusting of both.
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

// Whether the address sanitizer of a checked build holds the memory at the address as freed (a
// block freed and not handed out again); false in a build without it. Reads nothing there.
bool SanitizerHoldsFreed(const void* address) noexcept;
