// Vector, matrix and quaternion math. Floating-point traps are on
// throughout: no case may make a NaN or an infinity.
#include "core/math3d.h"
#include "tests/core/check_recorder.h"
#include "tests/core/float_traps.h"
#include "tests/core/math_expect.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

namespace {

// The types other headers forward-declare and that Lists copy bitwise.
static_assert(std::is_trivially_copyable<float3>::value, "float3 copies bitwise");
static_assert(std::is_trivially_copyable<Quaternion>::value, "Quaternion copies bitwise");
// With the two asserts around it, this fails to compile as soon as a type gains a virtual method
// or a copy constructor of its own.
static_assert(std::is_trivially_copyable<float3x3>::value, "float3x3 copies bitwise");
// No padding and no hidden members: 3, 9, 4 and 16 floats. Code that reads a matrix as a plain run
// of floats, as the PoseMatrix test does through data(), relies on this.
static_assert(sizeof(float3) == 3 * sizeof(float) && sizeof(float3x3) == 9 * sizeof(float) &&
                  sizeof(Quaternion) == 4 * sizeof(float) && sizeof(float4x4) == 16 * sizeof(float),
              "the types are their floats and nothing else");

// An absolute tolerance, so it suits values of a few units. Near 1 the step between floats is
// about 1.2e-7, which leaves room for some 80 steps of rounding.
const float kTol = 1e-5f;

// The same rotation: q or -q.
bool SameRotation(const Quaternion& a, const Quaternion& b, float tol) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, and the inner fabs folds the -1 of an opposite sign onto 1. Both inputs must have
    // unit length. The test is loose in angle: a tolerance of 1e-5 still accepts rotations about
    // half a degree apart.
    return std::fabs(std::fabs(dot(a, b)) - 1.0f) < tol;
}

using Math3d = FloatTraps;

TEST_F(Math3d, ConstantsAreTheStatedLiterals) {
    EXPECT_EQ(DEG_TO_RAD, 0.017453292f);
    EXPECT_EQ(RAD_TO_DEG, 57.29578f);
    EXPECT_EQ(PI, 3.1415927f);
}

// Exact comparison works here because the inputs are small integers, which floats hold and combine
// without rounding.
TEST_F(Math3d, VectorOperators) {
    float3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(float3(), float3(0, 0, 0));
    EXPECT_EQ(a + b, float3(5, -3, 9));
    EXPECT_EQ(a - b, float3(-3, 7, -3));
    EXPECT_EQ(-a, float3(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, float3(2, 4, 6));
    EXPECT_EQ(2.0f * a, float3(2, 4, 6));
    // Division multiplies by the reciprocal, to the last bit.
    EXPECT_EQ(a / 3.0f, a * (1.0f / 3.0f));
    float3 c = a;
    c /= 3.0f;
    EXPECT_EQ(c, a * (1.0f / 3.0f));
    // Traced from (1, 2, 3): adding b gives (5, -3, 9), taking a away leaves (4, -5, 6), and
    // doubling gives (8, -10, 12).
    c = a;
    c += b;
    c -= a;
    c *= 2.0f;
    EXPECT_EQ(c, float3(8, -10, 12));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(float3(0, 0, 0.0f) != float3(0, 0, -0.0f)); // exact float equality
    EXPECT_EQ(dot(a, b), 4 - 10 + 18);
    EXPECT_EQ(cross(float3(1, 0, 0), float3(0, 1, 0)), float3(0, 0, 1)); // right-handed
    // Spelled out by component this is (27, 6, -13). Unlike the unit axes above, it would expose a
    // swapped term or a wrong sign in any component.
    EXPECT_EQ(cross(a, b), float3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(magnitude(float3(2, 3, 6)), 7.0f);
    EXPECT_EQ(square(-3.0f), 9.0f);
    EXPECT_EQ(Lerp(a, b, 0.0f), a);
    EXPECT_EQ(Lerp(a, b, 1.0f), b);
    EXPECT_EQ(Lerp(float3(0, 0, 0), float3(2, 4, 8), 0.25f), float3(0.5f, 1, 2));
    // Indexing reaches the fields, for reading and writing.
    c = a;
    c[2] = 9;
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c.z, 9.0f);
}

TEST_F(Math3d, RoundToRoundsHalvesUp) {
    struct Case {
        float a, step, want;
    };
    // A half goes towards plus infinity, not away from zero: -1.25 / 0.5 is -2.5, which becomes -2
    // and so -1.0, while 7 / 2 is 3.5, which becomes 4 and so 8. Away from a half the nearest
    // multiple wins: -7.1 / 2 is -3.55, which becomes -4 and so -8.
    const Case cases[] = {
        {1.26f, 0.1f, 1.3f},   {-1.25f, 0.5f, -1.0f}, {0.25f, 0.5f, 0.5f},
        {-0.75f, 0.5f, -0.5f}, {7.0f, 2.0f, 8.0f},    {-7.1f, 2.0f, -8.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RoundTo(c.a, c.step), c.want, 1e-6f) << c.a << " to " << c.step;
}

TEST_F(Math3d, NormalizeVectors) {
    EXPECT_VEC_NEAR(normalize(float3(3, 0, 4)), float3(0.6f, 0, 0.8f), 1e-7f);
    float3 v(0, -2, 0);
    // The member form changes the vector in place and returns a reference to that same vector, so
    // calls can be chained; the free function returns a result instead.
    float3& r = v.normalize();
    EXPECT_EQ(&r, &v);
    EXPECT_EQ(v, float3(0, -1, 0));
    // These two lengths are extreme, but their squares still fit a float: 1e-30 is above the
    // smallest normal value, and the 2e30 of the next line is below the largest, so the overflow
    // trap stays quiet.
    EXPECT_NEAR(magnitude(normalize(float3(1e-15f, 0, 0))), 1.0f, 1e-6f);
    EXPECT_NEAR(magnitude(normalize(float3(1e15f, -1e15f, 0))), 1.0f, 1e-6f);
}

TEST_F(Math3d, NormalizingZeroPrintsOnceStaysZeroAndFailsACheck) {
    // The recorder has to exist before the first misuse, because only while it is installed does a
    // failed check get noted and the code run on to its return value.
    CheckRecorder checks;
    testing::internal::CaptureStderr();
    float3 r = normalize(float3(0, 0, 0));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Cant normalize ZERO vector\n");
    EXPECT_EQ(r, float3(0, 0, 0));
    // Compared before the zero axis below is normalised, because the recorder's list keeps growing
    // until the next recorder clears it.
    ASSERT_EQ(CheckRecorder::Failed(), WhenChecked({"0"}));
    for (const std::string& file : CheckRecorder::Files())
        EXPECT_NE(file.find("math3d"), std::string::npos) << file;
    // The axis-angle constructor normalises too: a zero axis is no rotation.
    testing::internal::CaptureStderr();
    Quaternion q(float3(0, 0, 0), 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cant normalize ZERO vector\n");
    EXPECT_EQ(q * float3(1, 2, 3), float3(1, 2, 3));
}

TEST_F(Math3d, MatrixRowsAreTheImagesOfTheAxes) {
    float3x3 id;
    EXPECT_EQ(id.x, float3(1, 0, 0));
    EXPECT_EQ(id.y, float3(0, 1, 0));
    EXPECT_EQ(id.z, float3(0, 0, 1));
    // The last entry is 10 because 9 would make the rows linearly dependent and the determinant 0.
    // With 10 it is 1*(50-48) - 2*(40-42) + 3*(32-35) = -3, so the matrix can be inverted.
    float3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 10); // nine floats, row after row
    EXPECT_EQ(m.y, float3(4, 5, 6));
    EXPECT_EQ(m[2][1], 8.0f);
    // The product is v.x * m.x + v.y * m.y + v.z * m.z, a sum of rows. The image of the x axis is
    // therefore the first row (1, 2, 3), not the first column (1, 4, 7) that the column-vector
    // convention would give.
    EXPECT_EQ(m * float3(1, 0, 0), m.x);
    EXPECT_EQ(m * float3(0, 0, 1), m.z);
    EXPECT_EQ(m * float3(1, 1, 1), m.x + m.y + m.z);
    float3x3 t = Transpose(m);
    EXPECT_EQ(t.x, float3(1, 4, 7));
    EXPECT_EQ(t.y, float3(2, 5, 8));
    EXPECT_EQ(t.z, float3(3, 6, 10));
    EXPECT_EQ(Determinant(m), -3.0f);
    EXPECT_EQ(Determinant(float3x3(2, 0, 0, 0, 3, 0, 0, 0, 4)), 24.0f);
    // (a*b)*v == a*(b*v).
    float3x3 b(0, 1, 0, -1, 0, 0, 0, 0, 2);
    // b * v is (2, 1, 6), and m takes that to 2*(1, 2, 3) + (4, 5, 6) + 6*(7, 8, 10) = (48, 57,
    // 72). The right-hand factor acts first, as with quaternions.
    float3 v(1, -2, 3);
    EXPECT_VEC_NEAR((m * b) * v, m * (b * v), kTol);
}

TEST_F(Math3d, InverseUndoesTheMatrix) {
    const float3x3 cases[] = {
        float3x3(1, 2, 3, 4, 5, 6, 7, 8, 10),
        float3x3(2, 0, 0, 0, 3, 0, 0, 0, 4),
        float3x3(0.1f, 0, 0, 0, 0.2f, 0.05f, 0, 0.05f, 0.3f), // an inertia tensor
        YawPitchRoll(30, -20, 70).RotationMatrix(),
    };
    for (const float3x3& m : cases) {
        // One order is enough: for square matrices a left inverse is also the right inverse.
        float3x3 p = Inverse(m) * m;
        // The message prints the two indices side by side, so "12" means row 1, column 2.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(p[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
    }
    // A rotation's transpose is its inverse.
    float3x3 r = YawPitchRoll(30, -20, 70).RotationMatrix(), ri = Inverse(r), rt = Transpose(r);
    for (int i = 0; i < 3; i++)
        EXPECT_VEC_NEAR(ri[i], rt[i], 1e-6f);
}

TEST_F(Math3d, QuaternionBasics) {
    Quaternion id;
    EXPECT_EQ(id, Quaternion(0, 0, 0, 1));
    // The axis is normalised; the angle is in radians.
    float h = std::sqrt(0.5f);
    // A quaternion stores the half angle: a quarter turn about z has sin(45°) in z and cos(45°) in
    // w, both about 0.7071. The axis has length 2, so without normalising z would come out twice
    // as large.
    EXPECT_QUAT_NEAR(Quaternion(float3(0, 0, 2), PI / 2), Quaternion(0, 0, h, h), 1e-7f);
    // Hamilton product of the units: i*j = k, j*i = -k, i*i = -1.
    Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(i * j, k);
    // Scaling by -1 also turns the zero components into -0, which still compares equal to 0.
    EXPECT_EQ(j * i, k * -1.0f);
    EXPECT_EQ(i * i, Quaternion(0, 0, 0, -1));
    EXPECT_EQ(i + j, Quaternion(1, 1, 0, 0));
    EXPECT_EQ(dot(Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8)), 70.0f);
    // a*b applies b first, then a.
    Quaternion a = YawPitchRoll(40, 10, 0), b = YawPitchRoll(0, 0, 60);
    float3 v(0.3f, -1, 2);
    EXPECT_VEC_NEAR((a * b) * v, a * (b * v), kTol);
    // Normalising: to unit length; the identity below 1e-9.
    EXPECT_EQ(normalize(Quaternion(0, 0, 0, 2)), id);
    // Lengths this small carry no usable direction, so the answer is a fixed rotation instead of a
    // division. For the all-zero case on the next line, dividing would raise the invalid-operation
    // trap.
    EXPECT_EQ(normalize(Quaternion(0, 0, 0, 1e-10f)), id);
    EXPECT_EQ(normalize(Quaternion(0, 0, 0, 0)), id);
    EXPECT_NEAR(
        std::sqrt(dot(normalize(Quaternion(1, 2, 3, 4)), normalize(Quaternion(1, 2, 3, 4)))), 1.0f,
        1e-6f);
}

TEST_F(Math3d, InverseNegatesOnlyTheScalarAndUndoesTheRotation) {
    // The squared length is 0.01 + 0.04 + 0.09 + 0.8593 = 0.9993, close to 1 but not 1, so q is
    // normalised before it is used to rotate vectors below.
    Quaternion q(0.1f, 0.2f, 0.3f, 0.927f);
    // This is the usual conjugate (-x, -y, -z, w) multiplied by -1, which is the same rotation.
    // The sign matters when components are compared: the inverse of the identity is (0, 0, 0, -1),
    // and a unit u times its inverse is also (0, 0, 0, -1), not Quaternion().
    EXPECT_EQ(Inverse(q), Quaternion(0.1f, 0.2f, 0.3f, -0.927f));
    Quaternion u = normalize(q);
    float3 v(1, 2, 3);
    EXPECT_VEC_NEAR(Inverse(u) * (u * v), v, kTol);
    EXPECT_VEC_NEAR(u * (Inverse(u) * v), v, kTol);
}

TEST_F(Math3d, RotationAxesAndMatrixAgreeWithRotatingVectors) {
    const Quaternion cases[] = {Quaternion(), YawPitchRoll(90, 0, 0), YawPitchRoll(-35, 60, 10),
                                normalize(Quaternion(0.1f, 0.2f, 0.3f, 0.927f))};
    for (const Quaternion& q : cases) {
        EXPECT_VEC_NEAR(q.XAxis(), q * float3(1, 0, 0), 1e-6f);
        EXPECT_VEC_NEAR(q.YAxis(), q * float3(0, 1, 0), 1e-6f);
        EXPECT_VEC_NEAR(q.ZAxis(), q * float3(0, 0, 1), 1e-6f);
        float3 v(0.5f, -2, 1.5f);
        // Ties two conventions together: the matrix built from q must hold the rotated axes as
        // rows, or this product would rotate the opposite way.
        EXPECT_VEC_NEAR(q.RotationMatrix() * v, q * v, 1e-5f);
        EXPECT_NEAR(magnitude(q * v), magnitude(v), 1e-5f);
    }
}

TEST_F(Math3d, Slerp) {
    Quaternion a = YawPitchRoll(10, 20, 30), b = YawPitchRoll(80, -10, 5);
    // A precondition for the checks below: with a negative dot product Slerp would start from -a,
    // and the t = 0 comparison would fail on sign alone.
    ASSERT_GE(dot(a, b), 0.0f);
    EXPECT_QUAT_NEAR(Slerp(a, b, 0), a, 1e-6f);
    EXPECT_QUAT_NEAR(Slerp(a, b, 1), b, 1e-6f);
    // For quaternions Lerp gives exactly what Slerp gives, not a blend of components.
    EXPECT_EQ(Lerp(a, b, 0.3f), Slerp(a, b, 0.3f));
    // Through the nearer of a and -a: with dot(a, b) < 0, t = 0 gives -a.
    Quaternion nb = b * -1.0f;
    EXPECT_QUAT_NEAR(Slerp(a, nb, 0), a * -1.0f, 1e-6f);
    // It is the first argument that changes sign, so t = 1 ends on the second one just as it was
    // passed in.
    EXPECT_QUAT_NEAR(Slerp(a, nb, 1), nb, 1e-6f);
    // Halfway between the identity and a quarter turn is an eighth turn.
    Quaternion quarter = YawPitchRoll(90, 0, 0);
    EXPECT_QUAT_NEAR(Slerp(Quaternion(), quarter, 0.5f), YawPitchRoll(45, 0, 0), 1e-6f);
    // A with itself is a for every t: exactly when dot rounds to 1 or more.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // The angle between equal inputs is zero, so the usual sine weights would be 0/0, and acos
        // of a dot product rounded just above 1 is invalid. The traps would turn either into a
        // signal.
        EXPECT_EQ(Slerp(Quaternion(), Quaternion(), t), Quaternion());
        EXPECT_QUAT_NEAR(Slerp(a, a, t), a, 1e-6f);
    }
}

TEST_F(Math3d, YawPitchRollAngles) {
    // Heading about +Z turns +Y towards -X.
    EXPECT_VEC_NEAR(YawPitchRoll(90, 0, 0) * float3(0, 1, 0), float3(-1, 0, 0), 1e-6f);
    EXPECT_NEAR(Yaw(YawPitchRoll(90, 0, 0)), 90, 1e-4);
    EXPECT_EQ(Yaw(Quaternion()), 0.0f);
    EXPECT_EQ(Pitch(Quaternion()), 0.0f);
    EXPECT_EQ(Roll(Quaternion()), 0.0f);
    // EXPECT_EQ treats -0 and 0 as equal, so the sign bit has to be tested separately.
    EXPECT_FALSE(std::signbit(Yaw(Quaternion())) || std::signbit(Roll(Quaternion()))) << "no -0";
    // Pitch about +X raises +Y towards +Z.
    EXPECT_VEC_NEAR(YawPitchRoll(0, 90, 0) * float3(0, 1, 0), float3(0, 0, 1), 1e-6f);
    EXPECT_NEAR(Pitch(YawPitchRoll(0, 30, 0)), 30, 1e-4);
    EXPECT_NEAR(Roll(YawPitchRoll(20, 10, 45)), 45, 1e-4);
    // Looking straight up: the heading of YAxis is undefined and reads 0.
    EXPECT_NEAR(Pitch(YawPitchRoll(0, 90, 0)), 90, 1e-3);
    // Roll first, then pitch, then yaw.
    Quaternion q = YawPitchRoll(20, 30, 40);
    // Exact equality also pins the order of evaluation: z * x is formed first and then multiplied
    // by y. Float products are not associative, so another grouping could differ in the last bit.
    Quaternion z(float3(0, 0, 1), 20 * DEG_TO_RAD), x(float3(1, 0, 0), 30 * DEG_TO_RAD),
        y(float3(0, 1, 0), 40 * DEG_TO_RAD);
    EXPECT_EQ(q, z * x * y);

    // The angles read back, and rebuild the rotation, below |pitch| 90.
    struct Case {
        float yaw, pitch, roll;
    };
    // Yaw and roll come close to the wrap at 180 degrees, and pitch comes within one degree of
    // vertical at -89. There the yaw and roll axes almost coincide, so rounding in the quaternion
    // shows up strongly enlarged in both angles.
    const Case cases[] = {{0, 0, 0},     {90, 0, 0},      {-170, 45, 0}, {20, 10, 45},
                          {179, -89, 3}, {-45, 60, -120}, {10, -30, 170}};
    for (const Case& c : cases) {
        Quaternion r = YawPitchRoll(c.yaw, c.pitch, c.roll);
        EXPECT_NEAR(Yaw(r), c.yaw, 2e-3) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(Pitch(r), c.pitch, 2e-3) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(Roll(r), c.roll, 2e-2) << c.yaw << " " << c.pitch << " " << c.roll;
        // The rebuilt quaternion may have the opposite sign, so the rotations are compared, not
        // the components.
        EXPECT_TRUE(SameRotation(YawPitchRoll(Yaw(r), Pitch(r), Roll(r)), r, 1e-5f));
    }
}

TEST_F(Math3d, ShortestArc) {
    float h = std::sqrt(0.5f);
    EXPECT_QUAT_NEAR(ShortestArc(float3(1, 0, 0), float3(0, 1, 0)), Quaternion(0, 0, h, h), 1e-6f);
    // Opposite directions have a zero cross product and so no axis of their own. The answer is
    // then a half turn about x, which takes z to -z here and y to -y on the next line.
    EXPECT_EQ(ShortestArc(float3(0, 0, 1), float3(0, 0, -1)), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(ShortestArc(float3(0, 5, 0), float3(0, -2, 0)), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(ShortestArc(float3(0, 0, 1), float3(0, 0, 1)), Quaternion());
    // Any lengths: the result takes the direction of one to the other.
    const float3 pairs[][2] = {{float3(2, 0, 0), float3(0, 0, 5)},
                               {float3(1, 2, 3), float3(-3, 1, 0.5f)},
                               {float3(0, 1, 0), float3(0.5f, -1, 0)}};
    // The arguments are not unit length, so both sides are normalised before comparing: q carries
    // direction only, never the ratio of the lengths.
    for (const auto& p : pairs) {
        Quaternion q = ShortestArc(p[0], p[1]);
        EXPECT_NEAR(dot(q, q), 1.0f, 1e-5f);
        EXPECT_VEC_NEAR(q * normalize(p[0]), normalize(p[1]), 1e-4f);
    }
}

TEST_F(Math3d, PoseMatrixIsWhatGlMultMatrixfReads) {
    float3 p(4, 5, 6);
    // With no rotation only the position stands out: it fills elements 12 to 14, the fourth stored
    // row.
    float4x4 m = PoseMatrix(p, Quaternion());
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.data()[i], want[i]) << i;
    // Read as OpenGL does (stored row i is column i), it maps v to q*v + p.
    Quaternion q = YawPitchRoll(30, 40, 50);
    m = PoseMatrix(p, q);
    float3 v(1, -2, 0.5f);
    // The fourth input component is 1 so that the position in m[3] is added in; a 0 there would
    // rotate v without moving it.
    float in[4] = {v.x, v.y, v.z, 1}, out[4] = {0, 0, 0, 0};
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++)
            out[row] += m[col][row] * in[col];
    EXPECT_VEC_NEAR(float3(out[0], out[1], out[2]), q * v + p, 1e-5f);
    // A tolerance of 0 demands exactly 1, which holds only if the last element of the first three
    // stored rows is 0 and that of the fourth is 1.
    EXPECT_NEAR(out[3], 1.0f, 0);
}

// ------------------------------------------------------------ checks

TEST_F(Math3d, ChecksNameTheBadIndexAndTheSingularMatrix) {
    // Has to come before the misuses below, which index outside the three elements and invert a
    // singular matrix; what they report is stated for a checked build only.
    SKIP_UNLESS_CHECKED();
    float3 v;
    float3x3 m;
    // The const reference selects the const operator[], which has to carry the index check as
    // well.
    const float3& cv = v;
    // The text is the checked expression as written in the source, spacing included, so
    // reformatting that expression breaks this comparison.
    EXPECT_EQ(FailedCheck([&] { (void)v[3]; }), "i>=0&&i<3");
    EXPECT_EQ(FailedCheck([&] { (void)cv[-1]; }), "i>=0&&i<3");
    EXPECT_EQ(FailedCheck([&] { (void)m[3]; }), "i>=0&&i<3");
    // The second row is twice the first, and in these small integers the determinant comes out as
    // exactly 0: 1*4 - 2*2 + 3*0.
    EXPECT_EQ(FailedCheck([&] { (void)Inverse(float3x3(1, 2, 3, 2, 4, 6, 0, 0, 1)); }), "d!=0");
}

} // namespace
