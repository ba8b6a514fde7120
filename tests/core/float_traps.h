// Turns the floating-point exceptions that mean a broken value (invalid
// operation, division by zero, overflow) into signals for the length of a
// test, so a NaN or an infinity fails at the line that made it.
#pragma once

#include <cfenv>

#include <gtest/gtest.h>

class FloatTraps : public ::testing::Test {
  protected:
    void SetUp() override {
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    }
    void TearDown() override { fedisableexcept(FE_ALL_EXCEPT); }
};
