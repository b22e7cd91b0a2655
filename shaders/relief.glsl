// relief.glsl - the ground relief of the opening scene: a low mound under the ant on a plain
// that rolls gently and rises to hills towards the horizon.
//
// One text for two languages: the build splices it into shaders/ant.gs, which plants the
// field of clumps on it, and content/antworld.h includes it as C++ for the ground mesh and the
// ant's feet, so nothing floats or sinks. Hence only what both read alike: float arithmetic
// with "f" literals, sqrt, exp, sin, cos, atan(y, x) and smoothstep.
float reliefHeight(float x, float y)
{
    float dx = x - ANT_X, dy = y - ANT_Y;
    float r2 = dx * dx + dy * dy;
    float r = sqrt(r2);
    float h = 15.40f + 1.08f * exp(-r2 / 9.68f);
    h += 0.10f * sin(0.8f * x + 1.3f) * sin(0.6f * y + 0.4f);
    h += 0.18f * sin(0.23f * x - 0.7f) * cos(0.19f * y + 0.9f);
    float a = atan(dy, dx);
    float hills = 7.0f + 4.0f * sin(3.0f * a + 1.0f) + 2.2f * sin(7.0f * a + 2.0f)
                + 1.1f * sin(13.0f * a + 0.5f);
    h += smoothstep(25.0f, 150.0f, r) * hills;
    return h;
}
