// antscene.h - the opening minute: an ant among plants under the night sky.
#pragma once

void initAntScene(float *pmatrix);
void antScene(double time);
void commonDraw();
void freeAntScene();
