// antworld.h - where the opening scene's things stand: the ant's place and heading, and the
// relief of the ground. The ground mesh, the ant's feet and (in shaders/ant.gs, written out a
// second time in GLSL) the plant field all read the same relief, so nothing floats or sinks.
#pragma once
#include <cmath>   // exp, sin, cos, atan2, sqrt

namespace antworld {

// The camera's target: the middle of the ant's thorax. z is up.
constexpr float TARGET_X = 0.0769f, TARGET_Y = 4.863f, TARGET_Z = 16.9051f;
// The ant faces this way (radians from +x): towards the opening camera, a little turned so
// that the first shot shows it three-quarter from the front.
constexpr float HEADING = -1.05f;
// Radius of the ground patch: it stays inside the night-sky dome (radius 200 about the origin).
constexpr float GROUND_RADIUS = 180.0f;

inline float smoothstep(float a, float b, float x)
{
    float t = (x - a) / (b - a);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// The smooth relief: a low mound under the ant on a plain that rolls gently and rises to
// hills towards the horizon. The geometry shader places the plants on exactly this function.
inline float reliefHeight(float x, float y)
{
    float dx = x - TARGET_X, dy = y - TARGET_Y;
    float r2 = dx * dx + dy * dy;
    float r = std::sqrt(r2);
    float h = 15.40f + 1.08f * std::exp(-r2 / 9.68f);
    h += 0.10f * std::sin(0.8f * x + 1.3f) * std::sin(0.6f * y + 0.4f);
    h += 0.18f * std::sin(0.23f * x - 0.7f) * std::cos(0.19f * y + 0.9f);
    float a = std::atan2(dy, dx);
    float hills = 7.0f + 4.0f * std::sin(3.0f * a + 1.0f) + 2.2f * std::sin(7.0f * a + 2.0f)
                + 1.1f * std::sin(13.0f * a + 0.5f);
    h += smoothstep(25.0f, 150.0f, r) * hills;
    return h;
}

}  // namespace antworld
