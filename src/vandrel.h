// vandrel.h - the director: loads everything, then draws one frame of the timeline per call.
#pragma once

void InitVandrel(int w, int h);
void PlayVandrel();
void FreeVandrel();
void selectScene(double time);
void selectPostProcess(double time);
