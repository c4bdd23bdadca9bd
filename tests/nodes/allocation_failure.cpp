// Replaces the global operator new and delete of the node test program. With no failure armed
// they only count blocks; malloc and free underneath keep the leak checker's view whole.
#include "tests/nodes/allocation_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Holds how many allocations may still succeed before one fails; -1 means disarmed.
std::atomic<long> failAfter{-1};
std::atomic<bool> failed{false};
std::atomic<long> liveBlocks{0};

void* Allocate(std::size_t size, bool nothrow)
{
    long remaining = failAfter.load();
    // Takes one from the counter only while armed; compare_exchange_weak reloads remaining when it
    // loses a race, so each caller gets its own value. With FailAfter(2) the calls see 2, 1, then
    // 0: the third fails and the counter drops to -1, so only that one allocation fails.
    while (remaining >= 0 && !failAfter.compare_exchange_weak(remaining, remaining - 1)) {
    }
    // malloc(0) may return null, so a zero size asks for one byte and a null block always means a
    // real failure.
    void* block = remaining == 0 ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (remaining == 0)
        failed = true;
    if (block == nullptr) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    ++liveBlocks;
    return block;
}

void Release(void* block) noexcept
{
    // Deleting null is allowed and must not lower the count.
    if (block == nullptr)
        return;
    --liveBlocks;
    std::free(block);
}

}  // namespace

namespace allocation {

void FailAfter(long count)
{
    // Cleared before arming so Failed reports only this round's failure.
    failed = false;
    failAfter = count;
}

void Disarm()
{
    failAfter = -1;
}

bool Failed()
{
    return failed;
}

long LiveBlocks()
{
    return liveBlocks;
}

}  // namespace allocation

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
