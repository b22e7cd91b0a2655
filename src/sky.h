// sky.h - the night-sky dome that the ant, molecule, atom and embryo scenes draw.
#pragma once

void initSky();
void drawSky(const float *pmatrix, const float *camera, float size);
void freeSky();
