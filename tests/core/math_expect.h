// Readable failures and tolerant comparisons for the math types.
#pragma once

#include "core/math3d.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest picks this overload up when a comparison of two float3 fails, so the message shows
// numbers instead of raw bytes. The stream prints six significant digits by default, so two
// vectors that differ only in the last bit can look the same.
inline void PrintTo(const float3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// Copying both arguments into locals evaluates each one once, while tol is pasted in and evaluated
// for each component. The do/while wrapper makes it one statement, so it can be the body of an
// unbraced loop.
#define EXPECT_VEC_NEAR(a, b, tol)                                                                 \
    do {                                                                                           \
        float3 a_ = (a), b_ = (b);                                                                 \
        EXPECT_NEAR(a_.x, b_.x, tol);                                                              \
        EXPECT_NEAR(a_.y, b_.y, tol);                                                              \
        EXPECT_NEAR(a_.z, b_.z, tol);                                                              \
    } while (0)

// Compares component by component, so q and -q fail here although they are the same rotation.
#define EXPECT_QUAT_NEAR(a, b, tol)                                                                \
    do {                                                                                           \
        Quaternion a_ = (a), b_ = (b);                                                             \
        EXPECT_NEAR(a_.x, b_.x, tol);                                                              \
        EXPECT_NEAR(a_.y, b_.y, tol);                                                              \
        EXPECT_NEAR(a_.z, b_.z, tol);                                                              \
        EXPECT_NEAR(a_.w, b_.w, tol);                                                              \
    } while (0)
