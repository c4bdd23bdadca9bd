#include "nodes/node_pool.h"

#include "platform/heap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace NodePool {
namespace {

// Slots are kept in steps of the alignment they promise, so a slot wastes at most 7 bytes.
constexpr std::size_t kStep = kSlotAlignment;
constexpr std::size_t kClassCount = kLargestPooledSize / kStep;
// A block holds about this many bytes of slots of one size.
constexpr std::size_t kBlockBytes = 256 * 1024;
// A size that has taken this many bytes of such blocks is one a paper makes by the thousand: its
// further blocks are large pages, each filled at the cost of one page fault. Sizes seldom made
// keep small blocks, since a large page is held whole once touched.
constexpr std::size_t kLargePagesAfterBytes = kLargePageBlockBytes;

// Blocks come from malloc, aligned for anything, so every slot cut from them keeps the step's.
static_assert(alignof(std::max_align_t) % kStep == 0);

// A free slot holds the link to the next free slot of its size and, when it is large enough, the
// mark of a slot taken back in the word after it.
struct FreeSlot {
    FreeSlot* next;
};
constexpr std::uint64_t kReleasedMark = 0xDEADF4EEDEADF4EEull;
constexpr std::size_t kMarkOffset = sizeof(FreeSlot*);
static_assert(kMarkOffset + sizeof(kReleasedMark) <= kMarkedSize);

void WriteMark(void* slot, std::uint64_t value)
{
    std::memcpy(static_cast<char*>(slot) + kMarkOffset, &value, sizeof(value));
}

// The part of a class's newest block not handed out yet: slots are cut from it in address
// order, so a fresh block is touched only as its slots are used.
struct FreshSlots {
    char* next = nullptr;
    char* end = nullptr;
};

struct Pool {
    std::mutex lock;
    std::array<FreeSlot*, kClassCount> free{};    // slots given back, reused first
    std::array<FreshSlots, kClassCount> fresh{};
    std::array<std::size_t, kClassCount> classBytes{};  // the blocks' bytes of each size
    std::vector<void*> blocks;
    std::size_t bytesInUse = 0;
    std::size_t bytesReserved = 0;
    std::size_t bytesMappedApart = 0;
};

// Never destroyed: nodes of static objects may be dropped after every other static is gone.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t ClassIndex(std::size_t size)
{
    return (size + kStep - 1) / kStep - 1;
}

// A new block for the class's fresh slots; throws std::bad_alloc when there is no memory.
void Grow(Pool& pool, std::size_t index)
{
    const std::size_t slotSize = (index + 1) * kStep;
    pool.blocks.reserve(pool.blocks.size() + 1);
    std::size_t count = 0;
    char* block = nullptr;
    if (pool.classBytes[index] >= kLargePagesAfterBytes) {
        block = static_cast<char*>(AllocateLargePageBlock());
        count = kLargePageBlockBytes / slotSize;
        if (block != nullptr)
            pool.bytesMappedApart += count * slotSize;
    }
    if (block == nullptr) {
        count = std::max<std::size_t>(8, kBlockBytes / slotSize);
        block = static_cast<char*>(std::malloc(count * slotSize));
    }
    if (block == nullptr)
        throw std::bad_alloc();
    pool.blocks.push_back(block);
    pool.bytesReserved += count * slotSize;
    pool.classBytes[index] += count * slotSize;
    pool.fresh[index] = FreshSlots{block, block + count * slotSize};
}

}  // namespace

void* Allocate(std::size_t size)
{
    if (size == 0 || size > kLargestPooledSize)
        return ::operator new(size);
    Pool& pool = ThePool();
    const std::size_t index = ClassIndex(size);
    std::lock_guard<std::mutex> guard(pool.lock);
    const std::size_t slotSize = (index + 1) * kStep;
    if (FreeSlot* slot = pool.free[index]) {
        pool.free[index] = slot->next;
        pool.bytesInUse += slotSize;
        if (slotSize >= kMarkedSize)
            WriteMark(slot, 0);
        return slot;
    }
    FreshSlots& fresh = pool.fresh[index];
    if (fresh.next == fresh.end)
        Grow(pool, index);
    void* slot = fresh.next;
    fresh.next += slotSize;
    pool.bytesInUse += slotSize;
    return slot;
}

void Release(void* slot, std::size_t size) noexcept
{
    if (slot == nullptr)
        return;
    if (size == 0 || size > kLargestPooledSize) {
        ::operator delete(slot);
        return;
    }
    Pool& pool = ThePool();
    const std::size_t index = ClassIndex(size);
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.free[index] = new (slot) FreeSlot{pool.free[index]};
    if ((index + 1) * kStep >= kMarkedSize)
        WriteMark(slot, kReleasedMark);
    pool.bytesInUse -= (index + 1) * kStep;
}

bool IsReleased(const void* slot) noexcept
{
    if (slot == nullptr)
        return false;
    std::uint64_t mark = 0;
    std::memcpy(&mark, static_cast<const char*>(slot) + kMarkOffset, sizeof(mark));
    return mark == kReleasedMark;
}

std::size_t BytesInUse()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.bytesInUse;
}

std::size_t BytesReserved()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.bytesReserved;
}

std::size_t BytesMappedApart()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.bytesMappedApart;
}

}  // namespace NodePool
