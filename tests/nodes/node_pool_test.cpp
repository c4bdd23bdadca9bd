#include "nodes/edit_char.h"
#include "nodes/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Slots of mixed sizes, written whole, given back in a mixed order and taken again: no two live
// slots overlap, each is aligned for a node, and what was given back is reused.
TEST(NodePool, SlotsOfEverySizeAreApartAlignedAndReused)
{
    const std::size_t before = NodePool::BytesInUse();
    struct Slot {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Slot> slots;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = 1 + static_cast<std::size_t>(round * 37) % NodePool::kLargestPooledSize;
        auto* at = static_cast<unsigned char*>(NodePool::Allocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % NodePool::kSlotAlignment, 0u);
        std::memset(at, round & 0xFF, size);
        slots.push_back({at, size});
    }
    std::set<std::pair<unsigned char*, unsigned char*>> ranges;
    for (const Slot& slot : slots)
        ranges.insert({slot.at, slot.at + slot.size});
    for (auto it = ranges.begin(); std::next(it) != ranges.end(); ++it)
        EXPECT_LE(it->second, std::next(it)->first);
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].at[slots[i].size - 1], static_cast<unsigned char>(i & 0xFF));

    const std::size_t reserved = NodePool::BytesReserved();
    for (std::size_t i = 0; i < slots.size(); i += 2)
        NodePool::Release(slots[i].at, slots[i].size);
    for (std::size_t i = 0; i < slots.size(); i += 2)
        slots[i].at = static_cast<unsigned char*>(NodePool::Allocate(slots[i].size));
    EXPECT_EQ(NodePool::BytesReserved(), reserved);
    for (const Slot& slot : slots)
        NodePool::Release(slot.at, slot.size);
    EXPECT_EQ(NodePool::BytesInUse(), before);
}

// Slots of one size over several blocks, small ones and then large pages, with slots given back
// between fresh ones: each live slot keeps what was written to it, the given-back ones are taken
// again before a new block is.
TEST(NodePool, SlotsOfOneSizeSpanBlocksAndReuseWhatWasGivenBack)
{
    constexpr std::size_t kSize = 1000;
    const std::size_t before = NodePool::BytesInUse();
    const std::size_t mappedBefore = NodePool::BytesMappedApart();
    std::vector<unsigned char*> slots;
    for (int i = 0; i < 6000; ++i) {
        auto* at = static_cast<unsigned char*>(NodePool::Allocate(kSize));
        std::memset(at, i & 0xFF, kSize);
        slots.push_back(at);
        if (i % 5 == 4) {
            NodePool::Release(slots[slots.size() - 3], kSize);
            slots.erase(slots.end() - 3);
        }
    }
    EXPECT_GT(NodePool::BytesMappedApart(), mappedBefore);
    const std::size_t reserved = NodePool::BytesReserved();
    std::set<unsigned char*> given;
    for (std::size_t i = 0; i < slots.size(); i += 7) {
        NodePool::Release(slots[i], kSize);
        given.insert(slots[i]);
    }
    for (std::size_t i = 0; i < slots.size(); i += 7) {
        slots[i] = static_cast<unsigned char*>(NodePool::Allocate(kSize));
        EXPECT_EQ(given.count(slots[i]), 1u);
        std::memset(slots[i], 0xAB, kSize);
    }
    EXPECT_EQ(NodePool::BytesReserved(), reserved);
    std::set<unsigned char*> distinct(slots.begin(), slots.end());
    EXPECT_EQ(distinct.size(), slots.size());
    for (const unsigned char* at : slots) {
        const unsigned char first = at[0];
        EXPECT_EQ(at[kSize - 1], first);
    }
    for (unsigned char* at : slots)
        NodePool::Release(at, kSize);
    EXPECT_EQ(NodePool::BytesInUse(), before);
}

// Sizes past the pooled ones come from the general heap and go back to it.
TEST(NodePool, LargeSizesPassToTheHeap)
{
    const std::size_t reserved = NodePool::BytesReserved();
    void* large = NodePool::Allocate(NodePool::kLargestPooledSize + 1);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(NodePool::BytesReserved(), reserved);
    NodePool::Release(large, NodePool::kLargestPooledSize + 1);
}

// Nodes made and dropped through their own new and delete, of several classes at once.
TEST(NodePool, NodesOfEveryClassAreMadeAndDropped)
{
    std::vector<std::unique_ptr<CEditNode>> nodes;
    for (int i = 0; i < 500; ++i) {
        if (i % 3 == 0)
            nodes.push_back(std::make_unique<CEditCR>());
        else
            nodes.push_back(std::make_unique<CEditChar>(static_cast<char16_t>(u'a' + i % 26)));
    }
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(nodes[static_cast<size_t>(i)]->GetText().GetLength(), i % 3 == 0 ? 0 : 1);
    nodes.clear();
}

// A slot given back is marked until it is handed out again, whatever was written into it; the
// slots handed out are never marked, also when their bytes look like the mark's.
TEST(NodePool, ASlotGivenBackIsMarkedUntilItIsTakenAgain)
{
    for (const std::size_t size : {NodePool::kMarkedSize, std::size_t{200}, NodePool::kLargestPooledSize}) {
        SCOPED_TRACE(size);
        void* slot = NodePool::Allocate(size);
        std::memset(slot, 0xEE, size);
        EXPECT_FALSE(NodePool::IsReleased(slot));
        NodePool::Release(slot, size);
        EXPECT_TRUE(NodePool::IsReleased(slot));
        void* again = NodePool::Allocate(size);
        ASSERT_EQ(again, slot);  // the slot given back is the first taken
        EXPECT_FALSE(NodePool::IsReleased(again));
        NodePool::Release(again, size);
    }
}

// A pointer kept to a node deleted since is known as freed, in the pool's builds by its mark and
// in the sanitizer's by its record; a live node is not.
TEST(NodePool, AKeptPointerToADeletedNodeIsKnownAsFreed)
{
    auto* node = new CEditChar(u'a');
    auto* other = new CEditCR();
    EXPECT_FALSE(CEditNode::IsFreed(node));
    EXPECT_FALSE(CEditNode::IsFreed(nullptr));
    delete node;
    EXPECT_TRUE(CEditNode::IsFreed(node));
    EXPECT_FALSE(CEditNode::IsFreed(other));
    delete other;
}

}  // namespace
