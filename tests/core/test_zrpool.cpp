// The block pools: blocks of the size asked for, freed blocks handed out
// again, large blocks from the allocator, and the small arrays of List that
// come from them.
#include "core/math3d.h"
#include "core/zrlist.h"
#include "core/zrpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(Pool, BlocksAreAlignedApartAndReusedBySize) {
    void* a = zrpool::Take(48);
    void* b = zrpool::Take(44); // rounded up to the same size
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ((uintptr_t)a % zrpool::POOL_STEP, 0u);
    EXPECT_EQ((uintptr_t)b % zrpool::POOL_STEP, 0u);
    // Each block holds what it was asked for without touching the other.
    std::memset(a, 0xab, 48);
    std::memset(b, 0xcd, 44);
    EXPECT_EQ(static_cast<unsigned char*>(a)[47], 0xab);
    EXPECT_EQ(static_cast<unsigned char*>(b)[0], 0xcd);
    zrpool::Give(a, 48);
#if !ZR_POOL_PLAIN
    EXPECT_EQ(zrpool::Take(41), a); // the freed block of that size, first
    zrpool::Give(a, 41);
#endif
    zrpool::Give(b, 44);
    // Large blocks, and many small ones, all distinct.
    void* large = zrpool::Take(zrpool::POOL_MOST_BYTES + 1);
    ASSERT_TRUE(large);
    std::memset(large, 0, zrpool::POOL_MOST_BYTES + 1);
    zrpool::Give(large, zrpool::POOL_MOST_BYTES + 1);
    std::set<void*> seen;
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; i++) { // more than one slab
        void* p = zrpool::Take(72);
        EXPECT_TRUE(seen.insert(p).second);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        zrpool::Give(p, 72);
}

TEST(Pool, ListsOfPlainElementsKeepTheirValuesAcrossThePoolsLimit) {
    List<float3> corners;
    corners.SetSize(4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(corners[i], float3()); // made as new float3[4] would make them
    for (int i = 0; i < 4; i++)
        corners[i] = float3((float)i, 1, 2);
    // 16 corners fit a pool's block, 32 do not.
    for (int i = 4; i < 40; i++)
        corners.Add(float3((float)i, 1, 2));
    EXPECT_GT(corners.array_size * sizeof(float3), zrpool::POOL_MOST_BYTES);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(corners[i], float3((float)i, 1, 2));
    corners.SetSize(0);
    EXPECT_EQ(corners.element, nullptr);
}

} // namespace
