// antscene.h - the opening minute: an ant among plants under the night sky.
#pragma once

void initAntScene(float *pmatrix);
void antScene(double time);
void commonDraw();
void freeAntScene();

// The camera position at demo time t (seconds); returns 1 when the frame rebuilds the shared
// projection, with the field of view in degrees in *fov, and 0 when it leaves it as it is.
int antCameraAt(double t, float *position, float *fov);
