#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
