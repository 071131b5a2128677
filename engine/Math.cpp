/*
 * Builds placement matrices and multiplies, applies and inverts them for column vectors, so in a
 * product the right-hand matrix acts first. The builders start from a default Matrix4, which is
 * the identity, and write only the cells that may differ. TRS chains them, and InverseAffine
 * undoes such a chain, relying on a bottom row of 0, 0, 0, 1.
 */
#include "engine/Math.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

Matrix4 Matrix4::Translation(Vector3 t) {
    Matrix4 r;
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = t.z;
    return r;
}

Matrix4 Matrix4::Scale(Vector3 s) {
    Matrix4 r;
    r.At(0, 0) = s.x;
    r.At(1, 1) = s.y;
    r.At(2, 2) = s.z;
    return r;
}

Matrix4 Matrix4::RotationEuler(Vector3 degrees) {
    const float x = degrees.x * kDegToRad, y = degrees.y * kDegToRad, z = degrees.z * kDegToRad;
    Matrix4 rx, ry, rz;
    rx.At(1, 1) = std::cos(x);
    rx.At(1, 2) = -std::sin(x);
    rx.At(2, 1) = std::sin(x);
    rx.At(2, 2) = std::cos(x);
    ry.At(0, 0) = std::cos(y);
    ry.At(0, 2) = std::sin(y);
    ry.At(2, 0) = -std::sin(y);
    ry.At(2, 2) = std::cos(y);
    rz.At(0, 0) = std::cos(z);
    rz.At(0, 1) = -std::sin(z);
    rz.At(1, 0) = std::sin(z);
    rz.At(1, 1) = std::cos(z);
    // With (90, 0, 0) only rx turns, taking (0, 1, 0) to about (0, 0, 1).
    return ry * rx * rz;
}

Matrix4 Matrix4::TRS(Vector3 t, Vector3 eulerDegrees, Vector3 s) {
    // Scale does not touch the translation: with t.x = 5, s.x = 2 and no rotation, x = 1 lands at
    // 7.
    return Translation(t) * RotationEuler(eulerDegrees) * Scale(s);
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.At(row, k) * b.At(k, col);
            r.At(row, col) = sum;
        }
    }
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4::MultiplyVector(Vector3 v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4 Matrix4::InverseAffine() const {
    // Invert the upper 3x3 by cofactors, then the translation.
    const float a = At(0, 0), b = At(0, 1), c = At(0, 2);
    const float d = At(1, 0), e = At(1, 1), f = At(1, 2);
    const float g = At(2, 0), h = At(2, 1), i = At(2, 2);
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix4 r;
    // A zero scale on some axis cannot be undone; the result is then the identity.
    if (det == 0.0f) return r;
    const float inv = 1.0f / det;
    r.At(0, 0) = (e * i - f * h) * inv;
    r.At(0, 1) = (c * h - b * i) * inv;
    r.At(0, 2) = (b * f - c * e) * inv;
    r.At(1, 0) = (f * g - d * i) * inv;
    r.At(1, 1) = (a * i - c * g) * inv;
    r.At(1, 2) = (c * d - a * f) * inv;
    r.At(2, 0) = (d * h - e * g) * inv;
    r.At(2, 1) = (b * g - a * h) * inv;
    r.At(2, 2) = (a * e - b * d) * inv;
    const Vector3 t{At(0, 3), At(1, 3), At(2, 3)};
    // From p = A * x + t follows x = inv(A) * p - inv(A) * t. MultiplyVector reads just the upper
    // 3x3, so r can be used before its translation is set. Scale 2 with a shift of 4 gives scale
    // 0.5 with a shift of -2.
    const Vector3 it = r.MultiplyVector(t);
    r.At(0, 3) = -it.x;
    r.At(1, 3) = -it.y;
    r.At(2, 3) = -it.z;
    return r;
}

}  // namespace engine
