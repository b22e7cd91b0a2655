// matrix.h - 4x4 matrices and 3-vectors on plain float arrays (column-major, as GL takes them).
#pragma once

// c = b·a: the transform that applies a first, then b. c must differ from a and b.
void matrixMultiply4x4(const float *a, const float *b, float *c);
// Symmetric perspective projection; fov is the full vertical angle in degrees.
void perspectiveMatrix(float *m, float fov, float aspect, float near, float far);
// A new translation matrix.
void translate(float *m, float x, float y, float z);
// A new rotation Rz·Ry·Rx; angles in radians.
void rotate(float *m, float rx, float ry, float rz);
// Scales the first size components of vector to unit length.
void normalize(float *vector, int size);
// result = a × b; result must differ from a and b.
void crossproduct3v(const float *a, const float *b, float *result);
// Sum of a[i]·b[i] over the first size components.
float dotproduct(const float *a, const float *b, int size);
// Right-handed view matrix of a camera at eye looking at target.
void lookAt(float *m, const float *eye, const float *target, const float *up);
