// Small value classes for 3D placement: a vector of three floats and a 4 x 4
// row-major float matrix (row vectors multiplied on the left, v' = v x M).
#pragma once

class CVector3 {
public:
    CVector3() = default;
    CVector3(float x, float y, float z) : x(x), y(y), z(z) {}
    virtual ~CVector3() = default;
    CVector3(const CVector3&) = default;
    CVector3& operator=(const CVector3&) = default;

    CVector3 Negate() const { return CVector3(-x, -y, -z); }

    float x = 0, y = 0, z = 0;
};

class CMatrix4 {
public:
    CMatrix4() { SetIdentity(); }
    explicit CMatrix4(const float (&elements)[16]);
    virtual ~CMatrix4() = default;
    CMatrix4(const CMatrix4&) = default;
    CMatrix4& operator=(const CMatrix4&) = default;

    void SetIdentity();
    static CMatrix4 Multiply(const CMatrix4& a, const CMatrix4& b);
    void Translate(float x, float y, float z);
    void TranslateVector(const CVector3& v) { Translate(v.x, v.y, v.z); }
    // Angles in radians; sines and cosines come from the effect tables'
    // float sine table.
    void Rotate(float ax, float ay, float az);
    void RotateVector(const CVector3& v) { Rotate(v.x, v.y, v.z); }

    float m[16];
};
