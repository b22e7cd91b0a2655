// antworld.h - where the opening scene's things stand: the ant's place and heading (in
// timeline.h, with the other shared numbers) and the relief of the ground. The ground mesh,
// the ant's feet and the plant field of shaders/ant.gs all read the one relief text,
// shaders/relief.glsl, so nothing floats or sinks.
#pragma once
#include "timeline.h"   // ANT_X, ANT_Y, ANT_Z, ANT_HEADING
#include <cmath>        // exp, sin, cos, atan2, sqrt

namespace antworld {

// Radius of the ground patch: it stays inside the night-sky dome (radius 200 about the origin).
constexpr float GROUND_RADIUS = 180.0f;

// GLSL's smoothstep and two-argument atan, for the shared relief text.
inline float smoothstep(float a, float b, float x)
{
    float t = (x - a) / (b - a);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}
inline float atan(float y, float x) { return std::atan2(y, x); }
using std::cos;
using std::exp;
using std::sin;
using std::sqrt;

// float reliefHeight(float x, float y): the ground's height under (x, y).
inline
#include "../shaders/relief.glsl"

}  // namespace antworld
