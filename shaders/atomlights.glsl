// atomlights.glsl - what the nucleus (atom.fs) and the light points (pp.fs) say alike about
// the eight lights: their colours, how strongly they shine at a moment, and how their glow
// looks in the air. The build splices it into both, so the halos around the points and the
// glow drawn over the nucleus meet without a seam.

// The lights' colours: the coinciding pairs (3 and 7, nearly 1 and 5) are complementary,
// so where a pair passes it lights the nucleus nearly white.
const vec3 LIGHT[8] = vec3[8](
    vec3(1.00, 0.22, 0.55), vec3(1.00, 0.55, 0.12), vec3(0.15, 0.78, 1.00), vec3(0.50, 0.28, 1.00),
    vec3(0.25, 1.00, 0.45), vec3(0.20, 0.45, 1.00), vec3(1.00, 0.30, 0.18), vec3(1.00, 0.85, 0.30));

// How strongly the lights shine at demo time t: they flare up at the crash that opens the
// section, breathe with the eighth-note pump (ducked on every eighth, swelling back), lift
// where the bells come in (270 s) and grow through the closing riser.
float lightLevel(float t)
{
    float s = t - ATOM_START_TIME;
    float e = fract(s / (0.5 * BEAT_SECONDS));
    float breathe = 0.7 + 0.3 * (1.0 - exp(-5.0 * e));
    float arc = smoothstep(0.0, 0.5, s) + 1.2 * exp(-3.0 * s);
    arc *= 0.85 + 0.15 * smoothstep(14.8, 15.2, s) + 0.35 * smoothstep(26.25, 29.9, s);
    return breathe * arc;
}

// A light's glow in the air at distance d from it: a bright core and a wide soft skirt
// (the core is the skirt's fourth power: one exponential instead of two).
float haloAt(float d)
{
    float skirt = exp(-3.0 * d * d);
    float s2 = skirt * skirt;
    return 0.9 * s2 * s2 + 0.3 * skirt;
}

// The summed glow as the eye sees it: soft saturation, so that where lights crowd
// together the glow stays coloured instead of clipping to a flat disc.
vec3 airGlow(vec3 sum)
{
    return vec3(1.0) - exp(-1.3 * sum);
}
