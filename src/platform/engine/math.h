// Small value types the whole game speaks: vectors, rotations and colours.
// Axes: +x right, +y up, +z forward; rotations are unit quaternions, Euler angles in degrees
// applied in the order z, x, y (roll, pitch, yaw).
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>

namespace contrail {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        return l > 1e-6f ? *this / l : zero();
    }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
// Moves from `from` towards `to` by at most `maxStep`, never overshooting.
Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep);

std::ostream& operator<<(std::ostream& os, Vec3 v);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    static Quat fromAxisAngle(float degrees, Vec3 axis);
    // Euler angles in degrees, applied z first, then x, then y.
    static Quat fromEuler(float xDeg, float yDeg, float zDeg);
    static Quat fromEuler(Vec3 deg) { return fromEuler(deg.x, deg.y, deg.z); }
    // Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
    // A zero forward gives the identity.
    static Quat facing(Vec3 forward, Vec3 up = Vec3::up());

    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;
    constexpr bool operator==(const Quat&) const = default;

    Quat normalized() const;
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const;
};

// In the header: the transforms multiply and normalize a few hundred times a frame.
inline Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

inline Quat Quat::normalized() const {
    float squared = x * x + y * y + z * z + w * w;
    // Already unit to the last bit (most are, made so before): dividing by a length of exactly
    // 1 would give back the very same bits.
    if (squared == 1.0f) return *this;
    float l = std::sqrt(squared);
    if (l < 1e-9f || !std::isfinite(l)) return identity();
    return {x / l, y / l, z / l, w / l};
}

float angleBetween(Quat a, Quat b);  // degrees
Quat slerp(Quat a, Quat b, float t);
std::ostream& operator<<(std::ostream& os, Quat q);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

std::ostream& operator<<(std::ostream& os, Color c);

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

namespace mathf {
inline float clamp(float v, float lo, float hi) {
    return std::max(lo, std::min(hi, v));
}
inline float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// Wraps a difference of angles into (-180, 180], so a turn always takes the short way round.
float shortestAngle(float fromDeg, float toDeg);
// Critically damped smoothing towards a target; `velocity` carries state between calls.
// A smoothing time below 0.0001 s counts as 0.0001 s.
float dampTowards(float current, float target, float& velocity, float smoothTime, float dt);
float dampAngleTowards(float current, float target, float& velocity, float smoothTime, float dt);
}  // namespace mathf

}  // namespace contrail
