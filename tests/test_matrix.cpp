// test_matrix.cpp - the matrix module against worked values: the shared projection, look-at,
// rotation and product cases, and the precision of each step.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "matrix.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Fills m with a pattern that no constructor would leave by accident.
void poison(float *m)
{
    for (int i = 0; i < 16; i++)
        m[i] = 1234.5f + (float)i;
}

void expectMatrixNear(const float *expected, const float *actual, float tolerance)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// Relative comparison to the 7 significant digits the worked values are given with.
void expectSevenDigits(double expected, float actual)
{
    EXPECT_NEAR(expected, (double)actual, 0.5e-6 * std::fabs(expected) + 1e-12) << "value " << actual;
}

}  // namespace

TEST(Matrix, SharedProjectionMatchesWorkedValues)
{
    float m[16];
    poison(m);
    perspectiveMatrix(m, 35.0f, 1.7777f, 0.1f, 1500.0f);
    expectSevenDigits(1.784100, m[0]);
    expectSevenDigits(3.171595, m[5]);
    expectSevenDigits(-1.000133, m[10]);
    EXPECT_EQ(-1.0f, m[11]);
    expectSevenDigits(-0.2000133, m[14]);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(0.0f, m[i]) << "element " << i;
}

TEST(Matrix, ProjectionStepsKeepTheirPrecision)
{
    // Worked to 60 digits, each step rounded as the design fixes it: the tangent and the
    // quotients of m[0], m[5] and m[14] in double, range, its products, far + near and
    // far - near in single precision (ties to even). The comment names the elements that
    // come out otherwise when every step is exact and only the result is rounded to float.
    struct Case { float fov, aspect, near, far, m0, m5, m10, m14; };
    const Case cases[] = {
        {35.0f, 1.7777f, 0.1f, 1500.0f, 1.78410006f, 3.17159462f, -1.00013328f, -0.20001334f},  // m0 m5 m10
        {60.0f, 0.75f, 3.0f, 7.25f, 2.30940127f, 1.7320509f, -2.41176462f, -10.2352943f},       // m0 m5
        {90.0f, 1.3333f, 3.0f, 7.25f, 0.750018775f, 1.0f, -2.41176462f, -10.2352943f},          // none (a tie, to even)
        {17.3f, 1.3333f, 0.1f, 1500.0f, 4.93016577f, 6.57338953f, -1.00013328f, -0.20001334f},  // m0 m10
        {90.0f, 1.7777f, 0.5f, 100.0f, 0.562524617f, 1.0f, -1.0100503f, -1.00502515f},          // none
        {60.0f, 1.0f, 0.7f, 2.1f, 1.73205078f, 1.73205078f, -2.00000024f, -2.10000014f},        // m10 m14
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.fov << " degrees, aspect " << k.aspect << ", " << k.near << " to " << k.far);
        float m[16];
        perspectiveMatrix(m, k.fov, k.aspect, k.near, k.far);
        EXPECT_EQ(k.m0, m[0]);
        EXPECT_EQ(k.m5, m[5]);
        EXPECT_EQ(k.m10, m[10]);
        EXPECT_EQ(k.m14, m[14]);
        // And the meaning: eye depth -near maps to -1, -far to +1.
        EXPECT_NEAR(-1.0, (m[10] * -k.near + m[14]) / k.near, 1e-4);
        EXPECT_NEAR(1.0, (m[10] * -k.far + m[14]) / k.far, 1e-3);
    }
}

TEST(Matrix, ConstructorsOverwriteEverything)
{
    float m[16];
    poison(m);
    translate(m, 0, 0, 0);
    expectMatrixNear(kIdentity, m, 0.0f);
    poison(m);
    rotate(m, 0, 0, 0);
    expectMatrixNear(kIdentity, m, 0.0f);

    poison(m);
    translate(m, 14, -1970, 0.5f);
    float expected[16];
    memcpy(expected, kIdentity, sizeof expected);
    expected[12] = 14;
    expected[13] = -1970;
    expected[14] = 0.5f;
    expectMatrixNear(expected, m, 0.0f);
}

TEST(Matrix, RotationTable)
{
    // Each case: the angles, a point, and where Rz·Ry·Rx puts it.
    struct Case {
        float rx, ry, rz;
        float p[3];
        float q[3];
    };
    const float h = 1.5707963f;
    const Case cases[] = {
        {h, 0, 0, {0, 1, 0}, {0, 0, 1}},      // about x: y goes to z
        {0, h, 0, {0, 0, 1}, {1, 0, 0}},      // about y: z goes to x
        {0, 0, h, {1, 0, 0}, {0, 1, 0}},      // about z: x goes to y
        {h, h, 0, {0, 1, 0}, {1, 0, 0}},      // x first (y to z), then y (z to x)
        {h, 0, h, {0, 0, 1}, {1, 0, 0}},      // x turns z to -y, then z turns -y to x
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        const Case &k = cases[c];
        float m[16];
        rotate(m, k.rx, k.ry, k.rz);
        float q[3];
        for (int r = 0; r < 3; r++)
            q[r] = m[r] * k.p[0] + m[4 + r] * k.p[1] + m[8 + r] * k.p[2];
        for (int r = 0; r < 3; r++)
            EXPECT_NEAR(k.q[r], q[r], 1e-6f) << "case " << c << " row " << r;
    }

    float m[16];
    rotate(m, 0, (float)M_PI, 0);
    EXPECT_NEAR(-1.0f, m[0], 1e-6f);
    EXPECT_NEAR(-1.0f, m[10], 1e-6f);
    EXPECT_EQ(1.0f, m[5]);
    EXPECT_NEAR(0.0f, m[2], 1e-6f);
    EXPECT_NEAR(0.0f, m[8], 1e-6f);
    EXPECT_EQ(1.0f, m[15]);
    for (int i : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(0.0f, m[i]);
}

TEST(Matrix, RotationUsesSinglePrecisionTrigonometry)
{
    // Worked to 60 digits from the float angles: each sine and cosine rounded to float (as
    // sinf and cosf give them; the angles are ones whose sines and cosines lie well clear of
    // a rounding midpoint), then every product, sum and difference of the table rounded to
    // float in order. With double-precision sines and cosines m[1], m[4], m[8] and m[10]
    // would come out otherwise.
    const float expected[16] = {-0.597000122f, 0.359153301f, -0.717356086f, 0,
                                -0.270361036f, 0.751810074f, 0.601403773f, 0,
                                0.755311668f, 0.552983284f, -0.351729631f, 0,
                                0, 0, 0, 1};
    float m[16];
    rotate(m, 2.1f, 0.8f, 2.6f);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(expected[i], m[i]) << "element " << i;
    // A rotation keeps lengths: the columns are orthonormal.
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            float dot = m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
            EXPECT_NEAR(a == b ? 1.0f : 0.0f, dot, 1e-6f);
        }
}

TEST(Matrix, ProductOrder)
{
    float r[16], t[16], c[16];
    rotate(r, 0.3f, -0.8f, 1.1f);
    translate(t, 14, -1970, 0);

    matrixMultiply4x4(kIdentity, r, c);
    expectMatrixNear(r, c, 0.0f);
    matrixMultiply4x4(r, kIdentity, c);
    expectMatrixNear(r, c, 0.0f);

    // Rotation first, then translation: the mesh turns about its origin and moves.
    matrixMultiply4x4(r, t, c);
    EXPECT_EQ(14.0f, c[12]);
    EXPECT_EQ(-1970.0f, c[13]);
    EXPECT_EQ(0.0f, c[14]);
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            EXPECT_EQ(r[4 * col + row], c[4 * col + row]);

    // Translation first, then rotation: the offset itself is turned.
    matrixMultiply4x4(t, r, c);
    for (int row = 0; row < 3; row++) {
        float turned = r[row] * 14.0f + r[4 + row] * -1970.0f;
        EXPECT_NEAR(turned, c[12 + row], 1e-3f) << "row " << row;
    }
    EXPECT_EQ(1.0f, c[15]);
}

TEST(Matrix, ProductSumsLeftToRightInSinglePrecision)
{
    // Terms chosen so that the order of the additions shows: 1e8 + 1 - 1e8 + 0.5.
    float a[16] = {0}, b[16] = {0}, c[16];
    a[0] = 1e8f; a[1] = 1.0f; a[2] = -1e8f; a[3] = 0.5f;
    b[0] = 1.0f; b[4] = 1.0f; b[8] = 1.0f; b[12] = 1.0f;
    matrixMultiply4x4(a, b, c);
    float expected = 1e8f;
    expected += 1.0f;
    expected += -1e8f;
    expected += 0.5f;
    EXPECT_EQ(expected, c[0]);
    EXPECT_EQ(0.5f, c[0]);    // the 1 is lost in single precision, the 0.5 is not
}

TEST(Matrix, VectorHelpers)
{
    float v[3] = {3, 0, 4};
    normalize(v, 3);
    EXPECT_FLOAT_EQ(0.6f, v[0]);
    EXPECT_EQ(0.0f, v[1]);
    EXPECT_FLOAT_EQ(0.8f, v[2]);

    float w[2] = {0, -2};
    normalize(w, 2);
    EXPECT_EQ(0.0f, w[0]);
    EXPECT_EQ(-1.0f, w[1]);

    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float z[3];
    crossproduct3v(x, y, z);
    EXPECT_EQ(0.0f, z[0]);
    EXPECT_EQ(0.0f, z[1]);
    EXPECT_EQ(1.0f, z[2]);
    const float a[3] = {2, 3, 4}, b[3] = {5, 6, 7};
    crossproduct3v(a, b, z);
    EXPECT_EQ(-3.0f, z[0]);
    EXPECT_EQ(6.0f, z[1]);
    EXPECT_EQ(-3.0f, z[2]);

    EXPECT_EQ(56.0f, dotproduct(a, b, 3));
    EXPECT_EQ(10.0f, dotproduct(a, b, 1));
    EXPECT_EQ(0.0f, dotproduct(a, b, 0));

    float zero[3] = {0, 0, 0};
    normalize(zero, 3);
    EXPECT_TRUE(std::isnan(zero[0]));    // degenerate input gives non-finite values, no trap
}

TEST(Matrix, LookAtWorkedExample)
{
    const float target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const float eye5[3] = {0, 0, 5}, eye10[3] = {0, 0, 10};
    float m[16], expected[16];
    poison(m);
    lookAt(m, eye5, target, up);
    memcpy(expected, kIdentity, sizeof expected);
    expected[14] = -5;
    expectMatrixNear(expected, m, 0.0f);

    lookAt(m, eye10, target, up);
    expected[14] = -10;
    expectMatrixNear(expected, m, 0.0f);
}

TEST(Matrix, LookAtMapsEyeAndTarget)
{
    // Any camera: the eye goes to the origin, the target onto the -z axis, and up stays up.
    const float eye[3] = {3, 7, -2}, target[3] = {-1, 0.5f, 4}, up[3] = {0.2f, 3, 0};
    float m[16];
    lookAt(m, eye, target, up);
    auto apply = [&](const float *p, float *q) {
        for (int r = 0; r < 3; r++)
            q[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    };
    float q[3];
    apply(eye, q);
    for (int r = 0; r < 3; r++)
        EXPECT_NEAR(0.0f, q[r], 1e-5f);
    apply(target, q);
    float distance = std::sqrt(16.0f + 42.25f + 36.0f);
    EXPECT_NEAR(0.0f, q[0], 1e-5f);
    EXPECT_NEAR(0.0f, q[1], 1e-5f);
    EXPECT_NEAR(-distance, q[2], 1e-4f);
    // The camera's up axis (second row) leans towards the given up vector.
    EXPECT_GT(m[1] * up[0] + m[5] * up[1] + m[9] * up[2], 0.0f);
    EXPECT_EQ(0.0f, m[3]);
    EXPECT_EQ(0.0f, m[7]);
    EXPECT_EQ(0.0f, m[11]);
    EXPECT_EQ(1.0f, m[15]);
}
