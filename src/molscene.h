// molscene.h - seconds 60 to 120: three protein structures.
#pragma once

void initMolScene(float *pmatrix);
void molScene(double time);
void freeMolScene();
