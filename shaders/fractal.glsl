// fractal.glsl - what both stages of the fractal program know about its generations: one tint
// each, from the cold root to the hot smallest cubes (blued steel, teal, copper, gold).
// Spliced into frac.vs and frac.fs by the build.
const vec3 TINT[4] = vec3[4](vec3(0.21, 0.26, 0.44), vec3(0.12, 0.42, 0.52),
                             vec3(0.78, 0.40, 0.16), vec3(1.00, 0.74, 0.34));
