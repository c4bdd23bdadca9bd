#include "platform/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// The heap's own bound on fast-list blocks in a 64-bit process, which the last scope puts back.
constexpr int kDefaultFastBlockBound = 64 * static_cast<int>(sizeof(size_t)) / 4;
// The bounds glibc reaches on its own once a large mapped block has been freed.
constexpr int kMappedRequestBound = 32 * 1024 * 1024;
constexpr int kSettledTopBound = 2 * kMappedRequestBound;
// The heap's growth step while a scope stands, and glibc's own step the last scope puts back.
constexpr int kScopeGrowthStep = 64 * 1024 * 1024;
constexpr int kDefaultGrowthStep = 128 * 1024;

// What becomes of a setting when the last scope ends.
enum class AfterLastScope {
    Restored,  // the allocator's own value comes back
    Settled,   // the project's value, by design
    Kept,      // stays as the scope set it, by design
};

struct HEAP_POLICY_ROW {
    HeapSetting setting;
    int whileBuilding;
    AfterLastScope after;
    int afterwards;  // the value set when the last scope ends; not read for a kept one
};

// The tree-building scope's settings, set in this order by the first scope to begin and set back
// in the reverse order by the last to end.
constexpr HEAP_POLICY_ROW kTreeBuildingPolicy[] = {
    {HeapSetting::FastBlockBound, 0, AfterLastScope::Restored, kDefaultFastBlockBound},
    {HeapSetting::MappedRequestBound, kMappedRequestBound, AfterLastScope::Kept, 0},
    // Setting this bound (or the mapping bound) ends glibc's own adjusting of both.
    {HeapSetting::TopTrimBound, INT_MAX, AfterLastScope::Settled, kSettledTopBound},
    {HeapSetting::GrowthStep, kScopeGrowthStep, AfterLastScope::Restored, kDefaultGrowthStep},
    {HeapSetting::LargePageAdvice, 1, AfterLastScope::Restored, 0},
};

// One lock over the count of scopes, the applier and the large-page advice, so that a scope
// beginning on one thread while the last ends on another never mixes their settings.
std::mutex s_heapMutex;
int s_treeBuildingScopes = 0;
HeapSettingApplier s_applier;

// The heap's part from where the first scope found its end to where advice was last asked for;
// both move under the lock, and the flag says whether growth is advised at all. Later scopes
// advise from the same start, since the holes an earlier build gave back are filled first.
std::atomic<bool> s_adviseHeapGrowth{false};
std::atomic<std::uintptr_t> s_advisedTo{0};
std::uintptr_t s_advisedFrom = UINTPTR_MAX;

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

// Advises large pages from the start to the heap's end; under the lock. A heap that gave its top
// back below the start grows again from there.
void AdviseHeapToItsEnd()
{
    const std::uintptr_t end = HeapEnd();
    s_advisedFrom = std::min(s_advisedFrom, PageStartOf(end));
    AdviseHeapPart(s_advisedFrom, end, MADV_HUGEPAGE);
    s_advisedTo = end;
}

#if defined(__GLIBC__)
void BeginAdvisingHeapGrowth()
{
    if (!LargePagesOnRequestOnly())
        return;
    AdviseHeapToItsEnd();
    s_adviseHeapGrowth = true;
}

void EndAdvisingHeapGrowth()
{
    if (!s_adviseHeapGrowth)
        return;
    s_adviseHeapGrowth = false;
    AdviseHeapPart(s_advisedFrom, HeapEnd(), MADV_NOHUGEPAGE);
}
#endif

// The allocator's own way to a setting: glibc's, and nothing with another C library.
void ApplyToAllocator([[maybe_unused]] HeapSetting setting, [[maybe_unused]] int value)
{
#if defined(__GLIBC__)
    switch (setting) {
    case HeapSetting::FastBlockBound: mallopt(M_MXFAST, value); return;
    case HeapSetting::MappedRequestBound: mallopt(M_MMAP_THRESHOLD, value); return;
    case HeapSetting::TopTrimBound: mallopt(M_TRIM_THRESHOLD, value); return;
    case HeapSetting::GrowthStep: mallopt(M_TOP_PAD, value); return;
    case HeapSetting::LargePageAdvice:
        if (value != 0)
            BeginAdvisingHeapGrowth();
        else
            EndAdvisingHeapGrowth();
        return;
    }
#endif
}

// Under the lock.
void Apply(HeapSetting setting, int value)
{
    if (s_applier)
        s_applier(setting, value);
    else
        ApplyToAllocator(setting, value);
}

}  // namespace

HeapSettingApplier SetHeapSettingApplier(HeapSettingApplier applier)
{
    std::lock_guard<std::mutex> lock(s_heapMutex);
    HeapSettingApplier former = std::move(s_applier);
    s_applier = std::move(applier);
    return former;
}

TreeBuildingHeapScope::TreeBuildingHeapScope()
{
    std::lock_guard<std::mutex> lock(s_heapMutex);
    if (s_treeBuildingScopes == 0) {
        for (const HEAP_POLICY_ROW& row : kTreeBuildingPolicy)
            Apply(row.setting, row.whileBuilding);
    }
    ++s_treeBuildingScopes;
}

TreeBuildingHeapScope::~TreeBuildingHeapScope()
{
    std::lock_guard<std::mutex> lock(s_heapMutex);
    if (--s_treeBuildingScopes != 0)
        return;
    for (auto row = std::rbegin(kTreeBuildingPolicy); row != std::rend(kTreeBuildingPolicy); ++row) {
        if (row->after != AfterLastScope::Kept)
            Apply(row->setting, row->afterwards);
    }
}

void AskLargePagesForHeapGrowth()
{
    if (!s_adviseHeapGrowth.load(std::memory_order_relaxed) ||
        HeapEnd() == s_advisedTo.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(s_heapMutex);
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
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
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

bool SanitizerHoldsFreed(const void* address) noexcept
{
#ifdef QN_ADDRESS_SANITIZER
    return address != nullptr && __asan_address_is_poisoned(address) != 0;
#else
    (void)address;
    return false;
#endif
}
