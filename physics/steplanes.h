// The arithmetic of a body's time step, written once for a number type T:
// float for one body, Lanes for four bodies side by side. Every lane does
// the operations float does, in the same order (the same products, sums
// grouped the same way), and the vector instructions round each one as the
// scalar ones do, so a body's step gives the same floats either way. The
// order is that of the float3, float3x3 and Quaternion operators in
// core/math3d.h, which the one-body step used before.
#pragma once

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace steplanes {

// Four floats, one lane a body.
typedef float Lanes __attribute__((vector_size(16)));
const int LANES = 4;

inline float Sqrt(float v) {
    return std::sqrt(v);
}
inline Lanes Sqrt(Lanes v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    for (int k = 0; k < LANES; k++)
        v[k] = std::sqrt(v[k]);
    return v;
#endif
}
// a where m < limit, else b.
inline float Below(float m, float limit, float a, float b) {
    return m < limit ? a : b;
}
inline Lanes Below(Lanes m, float limit, Lanes a, Lanes b) {
    return m < limit ? a : b;
}
template <class T> T Splat(float v) {
    return T{} + v;
}

template <class T> struct V3 { T x, y, z; };
template <class T> struct Q4 { T x, y, z, w; };
// Rows x, y, z, as float3x3: m * v is v.x * m.x + v.y * m.y + v.z * m.z.
template <class T> struct M3 { V3<T> x, y, z; };
// BodyState's four fields.
template <class T> struct State {
    V3<T> position;
    Q4<T> orientation;
    V3<T> momentum;
    V3<T> rotation;
};

template <class T> V3<T> Scale(const V3<T>& v, T s) {
    return {v.x * s, v.y * s, v.z * s};
}
template <class T> V3<T> Add(const V3<T>& a, const V3<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T> Q4<T> Scale(const Q4<T>& q, T s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
template <class T> Q4<T> Add(const Q4<T>& a, const Q4<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <class T> V3<T> Mul(const M3<T>& m, const V3<T>& v) {
    return {v.x * m.x.x + v.y * m.y.x + v.z * m.z.x, v.x * m.x.y + v.y * m.y.y + v.z * m.z.y,
            v.x * m.x.z + v.y * m.y.z + v.z * m.z.z};
}
// Transpose(m) * v: each row of m against v.
template <class T> V3<T> MulTransposed(const M3<T>& m, const V3<T>& v) {
    return {v.x * m.x.x + v.y * m.x.y + v.z * m.x.z, v.x * m.y.x + v.y * m.y.y + v.z * m.y.z,
            v.x * m.z.x + v.y * m.z.y + v.z * m.z.z};
}
template <class T> T Magnitude(const V3<T>& v) {
    return Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// normalize(q): the identity below a length of 1e-9. The division is only
// made where it means something (a NaN length still gives NaN).
template <class T> Q4<T> Normalize(const Q4<T>& q) {
    const float LIMIT = 1e-9f;
    T m = Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    T s = Splat<T>(1.0f) / Below(m, LIMIT, Splat<T>(1.0f), m);
    return {Below(m, LIMIT, Splat<T>(0.0f), q.x * s), Below(m, LIMIT, Splat<T>(0.0f), q.y * s),
            Below(m, LIMIT, Splat<T>(0.0f), q.z * s), Below(m, LIMIT, Splat<T>(1.0f), q.w * s)};
}

// q.RotationMatrix(): rows XAxis, YAxis, ZAxis.
template <class T> M3<T> Rotation(const Q4<T>& q) {
    T x = q.x, y = q.y, z = q.z, w = q.w;
    return {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)},
            {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)},
            {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)}};
}

// Quaternion(h.x, h.y, h.z, 0) * q, the Hamilton product, its zero w
// multiplied in as the product does.
template <class T> Q4<T> TimesQuaternion(const V3<T>& h, const Q4<T>& b) {
    T aw = Splat<T>(0.0f);
    return {
        aw * b.x + h.x * b.w + h.y * b.z - h.z * b.y, aw * b.y - h.x * b.z + h.y * b.w + h.z * b.x,
        aw * b.z + h.x * b.y - h.y * b.x + h.z * b.w, aw * b.w - h.x * b.x - h.y * b.y - h.z * b.z};
}

// s + k * h, field by field (BodyState's operator+ of operator*).
template <class T> State<T> AddScaled(const State<T>& s, const State<T>& k, T h) {
    return {Add(s.position, Scale(k.position, h)), Add(s.orientation, Scale(k.orientation, h)),
            Add(s.momentum, Scale(k.momentum, h)), Add(s.rotation, Scale(k.rotation, h))};
}

// Derivative(): the state's rate of change under the force and torque.
template <class T>
State<T> Derivative(const State<T>& s, T massinv, const M3<T>& tensorinv, const V3<T>& force,
                    const V3<T>& torque) {
    Q4<T> q = Normalize(s.orientation);
    M3<T> R = Rotation(q);
    V3<T> w = Mul(R, Mul(tensorinv, MulTransposed(R, s.rotation)));
    State<T> d;
#if TESSEL_CSG
    d.position = Scale(s.momentum, massinv);
#else
    // The third field is the velocity: unit mass for linear motion.
    (void)massinv;
    d.position = s.momentum;
#endif
    d.orientation = TimesQuaternion(Scale(w, Splat<T>(0.5f)), q);
    d.momentum = force;
    d.rotation = torque;
    return d;
}

// One step of dt from s0, fourth-order Runge-Kutta or one Euler step, the
// orientation normalised. forces(state, &force, &torque) gives the load on
// a trial state.
template <class T, class F>
State<T> Step(const State<T>& s0, T dt, T massinv, const M3<T>& tensorinv, bool rungekutta,
              F forces) {
    auto rate = [&](const State<T>& s) {
        V3<T> f, t;
        forces(s, &f, &t);
        return Derivative(s, massinv, tensorinv, f, t);
    };
    State<T> k1 = rate(s0);
    State<T> s;
    if (rungekutta) {
        State<T> k2 = rate(AddScaled(s0, k1, dt * 0.5f));
        State<T> k3 = rate(AddScaled(s0, k2, dt * 0.5f));
        State<T> k4 = rate(AddScaled(s0, k3, dt));
        s = AddScaled(
            AddScaled(AddScaled(AddScaled(s0, k1, dt * 0.16666667f), k2, dt * 0.33333334f), k3,
                      dt * 0.33333334f),
            k4, dt * 0.16666667f);
    } else {
        s = AddScaled(s0, k1, dt);
    }
    s.orientation = Normalize(s.orientation);
    return s;
}

// R * tensorinv * Transpose(R) for the orientation's R: the inverse inertia
// in world space.
template <class T> M3<T> WorldTensorInv(const Q4<T>& orientation, const M3<T>& tensorinv) {
    M3<T> R = Rotation(orientation);
    M3<T> m = {Mul(R, tensorinv.x), Mul(R, tensorinv.y), Mul(R, tensorinv.z)};
    // Transpose(R)'s rows are R's columns.
    V3<T> c0 = {R.x.x, R.y.x, R.z.x}, c1 = {R.x.y, R.y.y, R.z.y}, c2 = {R.x.z, R.y.z, R.z.z};
    return {Mul(m, c0), Mul(m, c1), Mul(m, c2)};
}

} // namespace steplanes
