// greetings.h - seconds 120 to 195: a flight through a tunnel of spinning arcs past eight
// screens, each showing the logo of a greeted group.
#pragma once
#include "gl.h"       // GLuint
#include "mesh3d.h"   // Mesh3D

constexpr int GREETINGS_ARCS = 20;      // arcs in the tunnel, 10 units apart
constexpr int GREETINGS_SCREENS = 8;    // greeting screens, 93 units apart

extern Mesh3D *arc;                      // one tunnel arc, "data/arc.obj", drawn 20 times a frame
extern Mesh3D *keperno;                  // the screen that carries a logo, "data/keperno.obj"
extern GLuint greetshaders[2];           // vertex, fragment shader of the arc program
extern GLuint greetprg;                  // the arc program
extern GLuint msgshaders[2];             // vertex, fragment shader of the screen program
extern GLuint msgprg;                    // the screen program
extern float arcypos[GREETINGS_ARCS];    // y of each arc; carried from frame to frame
extern float imgypos[GREETINGS_SCREENS]; // y of each screen; fixed after initGreetings
extern GLuint imgarr[GREETINGS_SCREENS]; // the logo of each screen

void initGreetings(float *pmatrix);
void greetingsScene(double time);
void freeGreetings();
