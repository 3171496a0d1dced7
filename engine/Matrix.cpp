/*
 * Builds and chains 4 x 4 placement matrices for row vectors. Translate and Rotate multiply on the
 * right of the present matrix, so a later call acts on a point after the earlier ones. Rotate
 * takes its sines and cosines from SinCos, which reads the shared effect table or computes the
 * values when there is none.
 */
#include "engine/Matrix.h"

#include <cmath>
#include <cstdint>

#include "engine/EffectTable.h"

CMatrix4::CMatrix4(const float (&elements)[16])
{
    for (int i = 0; i < 16; ++i) m[i] = elements[i];
}

void CMatrix4::SetIdentity()
{
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

CMatrix4 CMatrix4::Multiply(const CMatrix4& a, const CMatrix4& b)
{
    // A separate result lets callers assign the product over one of its own factors.
    CMatrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[row * 4 + k]) * static_cast<double>(b.m[k * 4 + col]);
            r.m[row * 4 + col] = static_cast<float>(sum);
        }
    }
    return r;
}

void CMatrix4::Translate(float x, float y, float z)
{
    CMatrix4 t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    *this = Multiply(*this, t);
}

namespace {

// Index into the float sine table: 2048 / 3.141592 steps per radian,
// truncated toward zero, then masked (so small negative products wrap).
void SinCos(float t, float* s, float* c)
{
    const float* table = GetEffectTable().FloatSineTable;
    // -0.01 gives -6.5, then -6, then 4090. The cosine is read 1024 steps (a quarter turn) further
    // on, so the table must reach index 5119.
    const auto i = static_cast<std::int32_t>(static_cast<double>(t) * 651.898782528094) & 4095;
    if (!table) {
        // Without the tables (start-up could not have the memory) the maths
        // library gives the same angles.
        *s = static_cast<float>(std::sin(i * 0.00153398046875));
        *c = static_cast<float>(std::sin((i + 1024) * 0.00153398046875));
        return;
    }
    *s = table[i];
    *c = table[i + 1024];
}

}  // namespace

// The turn about Y acts first, then X, then Z, as a row vector meets the leftmost factor first.
void CMatrix4::Rotate(float ax, float ay, float az)
{
    float s1, c1, s2, c2, s3, c3;
    SinCos(ax, &s1, &c1);
    SinCos(ay, &s2, &c2);
    SinCos(az, &s3, &c3);
    const float zero[16] = {};
    CMatrix4 rx(zero), ry(zero), rz(zero);
    rx.m[0] = 1;
    rx.m[5] = c1;
    rx.m[6] = s1;
    rx.m[9] = -s1;
    rx.m[10] = c1;
    rx.m[15] = 1;
    ry.m[0] = c2;
    ry.m[2] = -s2;
    ry.m[5] = 1;
    ry.m[8] = s2;
    ry.m[10] = c2;
    ry.m[15] = 1;
    rz.m[0] = c3;
    rz.m[1] = s3;
    rz.m[4] = -s3;
    rz.m[5] = c3;
    rz.m[10] = 1;
    rz.m[15] = 1;
    *this = Multiply(*this, Multiply(Multiply(ry, rx), rz));
}
