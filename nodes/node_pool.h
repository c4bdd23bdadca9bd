// NodePool: the memory of editing nodes. A paper holds a node per character, made in their tens of
// thousands when the paper is opened and dropped together when it is closed, in a handful of
// sizes. The pool keeps slots of each size in blocks of its own and reuses freed slots, so making
// a node is a pop from a list, or the next slot of the newest block, instead of a search of the
// general heap, and a slot costs no header.
// Memory that the pool has taken stays with it for the next paper.
#pragma once

#include <cstddef>

namespace NodePool {

// Sizes up to this many bytes come from the pool; larger ones from the general heap.
inline constexpr std::size_t kLargestPooledSize = 2048;

// Slots are aligned to 8 bytes: no node holds a member that asks for more.
inline constexpr std::size_t kSlotAlignment = 8;

// Room for one object of size bytes, aligned to kSlotAlignment; throws std::bad_alloc when there
// is no memory.
void* Allocate(std::size_t size);
// Gives back what Allocate returned for the same size. A slot of kMarkedSize bytes or more is
// marked as taken back until it is handed out again.
void Release(void* slot, std::size_t size) noexcept;

// Slots this large carry the mark of a slot taken back; smaller ones hold only the free list's link.
inline constexpr std::size_t kMarkedSize = 16;
// Whether the slot, of kMarkedSize bytes or more, was given back and not handed out since: a
// pointer kept to an object that was freed. Reads one word of the slot, which stays the pool's
// memory whether handed out or not.
bool IsReleased(const void* slot) noexcept;

// The bytes of the slots handed out and not given back, for tests and measurements.
std::size_t BytesInUse();
// The bytes of the blocks the pool has taken.
std::size_t BytesReserved();
// The share of them in blocks of large pages, mapped apart from the general heap.
std::size_t BytesMappedApart();

}  // namespace NodePool
