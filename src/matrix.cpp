// matrix.cpp - 4x4 matrices and 3-vectors on caller-owned float arrays.
//
// Matrices are 16 floats in GL column-major order (row r, column c at 4c + r). Every
// constructor writes all 16 elements. The arithmetic keeps a fixed precision per step
// (single where the values are stored, double where a quotient or tangent needs it), so
// the shared projection comes out with the same bits on every build.
#include "matrix.h"
#include <cmath>      // tan, sinf, cosf, sqrtf

// c = b·a, element by element in index order, summed left to right in single precision.
void matrixMultiply4x4(const float *a, const float *b, float *c)
{
    for (int i = 0; i < 16; i++) {
        int x = i & ~3;
        int y = i & 3;
        float sum = a[x] * b[y];
        sum += a[x + 1] * b[y + 4];
        sum += a[x + 2] * b[y + 8];
        sum += a[x + 3] * b[y + 12];
        c[i] = sum;
    }
}

// Symmetric frustum: half-height of the near plane from the vertical angle in degrees.
void perspectiveMatrix(float *m, float fov, float aspect, float near, float far)
{
    const double pi = 3.141592653589793;
    float range = (float)((double)near * tan((double)fov * pi / 360.0));
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    float width2 = 2.0f * (range * aspect);      // single precision product and doubling
    float height2 = 2.0f * range;
    float near2 = 2.0f * near;                   // exact: a doubling
    m[0] = (float)((double)near2 / (double)width2);
    m[5] = (float)((double)near2 / (double)height2);
    m[10] = -(far + near) / (far - near);
    m[11] = -1.0f;
    float depth = far - near;                    // single precision denominator
    m[14] = (float)(-(2.0 * (double)far * (double)near) / (double)depth);
}

// Identity with the offsets in the translation column.
void translate(float *m, float x, float y, float z)
{
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Rz·Ry·Rx from single-precision sines and cosines.
void rotate(float *m, float rx, float ry, float rz)
{
    float sx = sinf(rx), cx = cosf(rx);
    float sy = sinf(ry), cy = cosf(ry);
    float sz = sinf(rz), cz = cosf(rz);

    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[3] = 0.0f;

    m[4] = cz * sx * sy - cx * sz;
    m[5] = sz * sx * sy + cx * cz;
    m[6] = cy * sx;
    m[7] = 0.0f;

    m[8] = cz * cx * sy + sx * sz;
    m[9] = sz * cx * sy - sx * cz;
    m[10] = cy * cx;
    m[11] = 0.0f;

    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// Divides every component by the single-precision length; a zero vector gives NaNs.
void normalize(float *vector, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; i++)
        sum += vector[i] * vector[i];
    float length = sqrtf(sum);
    for (int i = 0; i < size; i++)
        vector[i] = vector[i] / length;
}

// result = a × b.
void crossproduct3v(const float *a, const float *b, float *result)
{
    result[0] = a[1] * b[2] - a[2] * b[1];
    result[1] = a[2] * b[0] - a[0] * b[2];
    result[2] = a[0] * b[1] - a[1] * b[0];
}

// Float accumulator, added in index order.
float dotproduct(const float *a, const float *b, int size)
{
    float sum = 0.0f;
    for (int i = 0; i < size; i++)
        sum += a[i] * b[i];
    return sum;
}

// Camera basis u (right), v (up), n (backwards) as rows, and -eye in that basis.
void lookAt(float *m, const float *eye, const float *target, const float *up)
{
    float n[3], u[3], v[3], d[3];
    n[0] = eye[0] - target[0];
    n[1] = eye[1] - target[1];
    n[2] = eye[2] - target[2];
    crossproduct3v(up, n, u);
    crossproduct3v(n, u, v);    // before anything is normalised
    normalize(u, 3);
    d[0] = -dotproduct(eye, u, 3);
    normalize(v, 3);
    d[1] = -dotproduct(eye, v, 3);
    normalize(n, 3);
    d[2] = -dotproduct(eye, n, 3);

    m[0] = u[0]; m[4] = u[1]; m[8] = u[2];  m[12] = d[0];
    m[1] = v[0]; m[5] = v[1]; m[9] = v[2];  m[13] = d[1];
    m[2] = n[0]; m[6] = n[1]; m[10] = n[2]; m[14] = d[2];
    m[3] = 0.0f; m[7] = 0.0f; m[11] = 0.0f; m[15] = 1.0f;
}
