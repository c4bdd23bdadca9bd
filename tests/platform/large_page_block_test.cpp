#include "platform/system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
