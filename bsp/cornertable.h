// A table of polygon corners by their exact coordinates: corners that are
// the same float3, bit for bit, are one corner (+0 and -0 aside, which
// compare equal but hash apart; the tables only merge, so at worst a corner
// is kept twice).
#pragma once

#include "core/math3d.h"

#include <cstddef>
#include <cstring>
#include <unordered_map>

struct CornerHash {
    size_t operator()(const float3& v) const {
        unsigned a, b, c;
        std::memcpy(&a, &v.x, 4), std::memcpy(&b, &v.y, 4), std::memcpy(&c, &v.z, 4);
        return (size_t)a * 73856093u ^ (size_t)b * 19349663u ^ (size_t)c * 83492791u;
    }
};
struct CornerSame {
    bool operator()(const float3& a, const float3& b) const {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// Corner -> its index in a list of distinct corners.
typedef std::unordered_map<float3, int, CornerHash, CornerSame> CornerTable;
