// Pools of equal-sized blocks for what a carved level keeps by the hundred
// thousand: tree nodes, polygons, cells and the small arrays of their
// corners. The general allocator adds a header to every block and rounds it
// up to 16 bytes, a quarter of a 48-byte array; a pool hands out blocks of
// the size asked for, rounded to 8, cut from large slabs. A freed block goes
// to the next block of its size; the slabs stay with the pool. The engine
// allocates from one thread, and so do the pools.
//
// With the address sanitizer every block is an allocation of its own, so
// that it still sees each use after free and each overrun.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZR_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_POOL_PLAIN 1
#endif
#endif

namespace zrpool {

// Blocks up to this size come from pools; larger ones from the allocator.
constexpr size_t POOL_MOST_BYTES = 256;
constexpr size_t POOL_STEP = 8;
constexpr size_t POOL_SLAB_BYTES = 1 << 16;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free = nullptr;
    char* slab = nullptr; // the part of the last slab not handed out yet
    size_t left = 0;
    size_t slabs = 0; // slabs taken, for measuring
};

// One pool per multiple of POOL_STEP.
inline Pool pools[POOL_MOST_BYTES / POOL_STEP + 1];

inline size_t Rounded(size_t bytes) {
    return (bytes + POOL_STEP - 1) / POOL_STEP * POOL_STEP;
}

inline void* Take(size_t bytes) {
#if !ZR_POOL_PLAIN
    if (bytes && bytes <= POOL_MOST_BYTES) {
        const size_t size = Rounded(bytes);
        Pool& pool = pools[size / POOL_STEP];
        if (FreeBlock* block = pool.free) {
            pool.free = block->next;
            return block;
        }
        if (pool.left < size) {
            // The tail of the old slab is too small for a block: left unused.
            pool.slab = static_cast<char*>(std::malloc(POOL_SLAB_BYTES));
            if (!pool.slab) std::abort(); // out of memory is fatal in every build
            pool.left = POOL_SLAB_BYTES;
            pool.slabs++;
        }
        void* block = pool.slab;
        pool.slab += size;
        pool.left -= size;
        return block;
    }
#endif
    return ::operator new(bytes);
}

// bytes: what Take was asked for.
inline void Give(void* p, size_t bytes) {
    if (!p) return;
#if !ZR_POOL_PLAIN
    if (bytes && bytes <= POOL_MOST_BYTES) {
        Pool& pool = pools[Rounded(bytes) / POOL_STEP];
        FreeBlock* block = static_cast<FreeBlock*>(p);
        block->next = pool.free;
        pool.free = block;
        return;
    }
#endif
    (void)bytes;
    ::operator delete(p);
}

} // namespace zrpool

// Inside a class: its objects made by new come from the pools.
#define ZR_POOLED                                                                                  \
    static void* operator new(size_t bytes) {                                                      \
        return zrpool::Take(bytes);                                                                \
    }                                                                                              \
    static void operator delete(void* p, size_t bytes) {                                           \
        zrpool::Give(p, bytes);                                                                    \
    }
