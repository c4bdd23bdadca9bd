#include "platform/heap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One setting as a scope applied it.
struct APPLIED {
    HeapSetting setting;
    int value;
    bool operator==(const APPLIED&) const = default;
};

void PrintTo(const APPLIED& applied, std::ostream* out)
{
    static const char* const kNames[] = {"fast block bound", "mapped request bound", "top trim bound", "growth step",
                                         "large-page advice"};
    *out << kNames[static_cast<int>(applied.setting)] << " " << applied.value;
}

constexpr int kMiB = 1024 * 1024;
// What the first scope sets: no fast lists, requests below 32 MiB kept in the heap, its top never
// given back, 64 MiB growth steps with the large-page request.
const std::vector<APPLIED> kSetForBuilding = {
    {HeapSetting::FastBlockBound, 0},          {HeapSetting::MappedRequestBound, 32 * kMiB},
    {HeapSetting::TopTrimBound, INT_MAX},      {HeapSetting::GrowthStep, 64 * kMiB},
    {HeapSetting::LargePageAdvice, 1},
};
// What the last scope sets back: the request withdrawn, glibc's growth step and fast lists, and the
// top given back past 64 MiB; the mapping bound stays.
const std::vector<APPLIED> kSetBack = {
    {HeapSetting::LargePageAdvice, 0},
    {HeapSetting::GrowthStep, 128 * 1024},
    {HeapSetting::TopTrimBound, 64 * kMiB},
    {HeapSetting::FastBlockBound, 128},
};

std::vector<APPLIED> Joined(const std::vector<APPLIED>& first, const std::vector<APPLIED>& second)
{
    std::vector<APPLIED> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    return joined;
}

// Takes the scopes' settings in place of the allocator while it lives, writing each down; with
// `yield`, gives the processor away after each one, so that another thread's scope would run
// in between unless the scopes keep it out.
class HeapSettingRecorder {
public:
    explicit HeapSettingRecorder(bool yield = false)
        : m_former(SetHeapSettingApplier([this, yield](HeapSetting setting, int value) {
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_applied.push_back({setting, value});
              }
              if (yield)
                  std::this_thread::yield();
          }))
    {
    }
    ~HeapSettingRecorder() { SetHeapSettingApplier(std::move(m_former)); }
    HeapSettingRecorder(const HeapSettingRecorder&) = delete;
    HeapSettingRecorder& operator=(const HeapSettingRecorder&) = delete;

    std::vector<APPLIED> Applied()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_applied;
    }

private:
    std::mutex m_mutex;
    std::vector<APPLIED> m_applied;
    HeapSettingApplier m_former;
};

// Nested scopes set the heap once; only the last to end sets it back, leaving the bounds that
// stay by design.
TEST(TreeBuildingHeap, NestedScopesSetTheHeapOnceAndTheLastSetsItBack)
{
    HeapSettingRecorder recorder;
    {
        const TreeBuildingHeapScope outer;
        {
            const TreeBuildingHeapScope inner;
            EXPECT_EQ(recorder.Applied(), kSetForBuilding);
        }
        EXPECT_EQ(recorder.Applied(), kSetForBuilding);
    }
    EXPECT_EQ(recorder.Applied(), Joined(kSetForBuilding, kSetBack));
}

TEST(TreeBuildingHeap, AScopeLeftByAnExceptionSetsTheHeapBack)
{
    HeapSettingRecorder recorder;
    try {
        const TreeBuildingHeapScope heap;
        throw std::runtime_error("the paper could not be read");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(recorder.Applied(), Joined(kSetForBuilding, kSetBack));
}

// A scope beginning on one thread while the last one ends on another never mixes their settings:
// what the heap is given is whole sets, for building and back in turn, ending set back.
TEST(TreeBuildingHeap, ScopesOnTwoThreadsApplyWholeSetsInTurn)
{
    HeapSettingRecorder recorder(true);
    auto build = [] {
        for (int i = 0; i < 300; ++i)
            const TreeBuildingHeapScope heap;
    };
    std::thread other(build);
    build();
    other.join();
    const std::vector<APPLIED> applied = recorder.Applied();
    size_t at = 0;
    bool building = true;
    while (at < applied.size()) {
        const std::vector<APPLIED>& set = building ? kSetForBuilding : kSetBack;
        ASSERT_LE(at + set.size(), applied.size()) << "a set cut short at " << at;
        ASSERT_EQ(std::vector<APPLIED>(applied.begin() + static_cast<std::ptrdiff_t>(at),
                                       applied.begin() + static_cast<std::ptrdiff_t>(at + set.size())),
                  set)
            << "at " << at;
        at += set.size();
        building = !building;
    }
    EXPECT_TRUE(building) << "the heap was left set for building";
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Bytes of freed blocks waiting on the heap's fast lists after small blocks are taken and freed.
size_t FastListBytesAfterFreeingSmallBlocks()
{
    void* (*volatile allocate)(size_t) = std::malloc;
    std::vector<void*> blocks(64);
    for (void*& block : blocks) {
        block = allocate(40);
        static_cast<volatile char*>(block)[0] = 1;
    }
    for (void* block : blocks)
        std::free(block);
    return mallinfo2().fsmblks;
}
#endif

// The real heap: freed small blocks wait on the fast lists, none while a scope stands, and again
// once the last scope has ended.
TEST(TreeBuildingHeap, FreedSmallBlocksSkipTheFastListsOnlyWhileAScopeStands)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#elif !defined(__GLIBC__)
    GTEST_SKIP() << "the scope sets glibc's heap alone";
#else
    EXPECT_GT(FastListBytesAfterFreeingSmallBlocks(), 0u);
    {
        const TreeBuildingHeapScope heap;
        EXPECT_EQ(FastListBytesAfterFreeingSmallBlocks(), 0u);
    }
    EXPECT_GT(FastListBytesAfterFreeingSmallBlocks(), 0u);
#endif
}

// Blocks are aligned to their size, apart from each other, and writable from end to end.
TEST(LargePageBlock, BlocksAreAlignedApartAndWholeWritable)
{
    auto* first = static_cast<unsigned char*>(AllocateLargePageBlock());
    auto* second = static_cast<unsigned char*>(AllocateLargePageBlock());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (unsigned char* block : {first, second}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageBlockBytes, 0u);
        std::memset(block, block == first ? 0x11 : 0x22, kLargePageBlockBytes);
    }
    EXPECT_TRUE(first + kLargePageBlockBytes <= second || second + kLargePageBlockBytes <= first);
    EXPECT_EQ(first[kLargePageBlockBytes - 1], 0x11);
    EXPECT_EQ(second[0], 0x22);
}

// The flags the system lists for the mapping holding address; empty when none holds it.
std::string MappingFlagsAt(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/smaps");
    bool holding = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' '))
            holding = start <= address && address < end;
        else if (holding && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return {};
}

// What the heap grows by while a tree is built is asked to be backed by large pages, and the
// request is withdrawn when the scope ends, so that the system does not refill the holes later
// given back.
TEST(HeapLargePages, GrowthWhileATreeIsBuiltIsAdvisedUntilTheScopeEnds)
{
    if (!LargePagesOnRequestOnly())
        GTEST_SKIP() << "the system gives large pages always or never";
    std::vector<void*> blocks;
    std::uintptr_t grown = 0;
    {
        const TreeBuildingHeapScope heap;
        const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
        while (blocks.size() < 160 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before)
            blocks.push_back(std::malloc(1024 * 1024));
        grown = reinterpret_cast<std::uintptr_t>(sbrk(0));
        if (grown == before) {
            for (void* block : blocks)
                std::free(block);
            GTEST_SKIP() << "the heap does not grow by moving the program break here";
        }
        AskLargePagesForHeapGrowth();
        EXPECT_THAT(MappingFlagsAt(grown - 1), testing::HasSubstr(" hg "));
    }
    EXPECT_THAT(MappingFlagsAt(grown - 1), testing::HasSubstr(" nh "));
    for (void* block : blocks)
        std::free(block);
}

}  // namespace
