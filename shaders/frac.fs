// frac.fs - lights the fractal of cubes. Each generation has its own tint, from the cold dark
// root to the hot smallest cubes; faces darken where a cube meets its parent and round its
// children's corners; edges are bevelled so they catch the light; fog swallows the far end
// of the shaft. After the drop the light hits on the beat: a flash on every beat, and a front
// of light that runs down the shaft from the camera. Output 1 feeds the post-process glow with
// the hot edges and the beat.
//
// The program's only inputs are the three matrices, so the demo time is read back from where
// the camera stands: it falls FRACTAL_FALL_SPEED units a second, at y = -v t over the wall and
// passing y = 0 at SHAFT_TOP_TIME in the shaft.
#version 410 core

in vec3 toEye;        // object space, from this point to the eye
in vec3 local;        // position in its own cube, -1 to 1 on every axis
flat in vec3 face;    // the face's normal, object space
flat in vec4 cell;    // xyz: direction toward the parent's centre; w: generation 0 to 3

uniform mat4 camera;
uniform mat4 model;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

// Generation tints: blued steel, teal, copper, hot gold.
const vec3 TINT[4] = vec3[4](vec3(0.16, 0.20, 0.34), vec3(0.12, 0.42, 0.52),
                             vec3(0.78, 0.40, 0.16), vec3(1.00, 0.74, 0.34));
// Key light (upper left, behind the camera) and a cool fill from below, in world space.
const vec3 KEY = vec3(-0.5, 0.6, -0.62);
const vec3 FILL = vec3(0.55, 0.3, 0.78);

float sq(float x)
{
    return x * x;
}

void main()
{
    // The demo time from the camera's height (see above).
    float eyeY = -dot(camera[3].xyz, camera[1].xyz);
    float t = eyeY < -1000.0 ? -eyeY / FRACTAL_FALL_SPEED : SHAFT_TOP_TIME - eyeY / FRACTAL_FALL_SPEED;

    float dist = length(toEye);
    vec3 view = toEye / dist;
    int g = int(cell.w);

    // The two coordinates across the face (0 along its normal), and the bevel: within the
    // outer eighth the surface turns toward the neighbouring face.
    vec3 across = local * (1.0 - abs(face));
    vec3 reach = abs(across);
    vec3 bevel = sign(across) * smoothstep(0.84, 1.0, reach);
    float edge = max(bevel.x * bevel.x, max(bevel.y * bevel.y, bevel.z * bevel.z));
    vec3 normal = normalize(face + 0.8 * bevel);

    // Occlusion: every corner of a face but the smallest cubes' carries a child a third the
    // size, whose footprint covers the outer third; and the three faces that cut into the
    // parent darken along the lines where they enter it.
    float toChild = length(max(vec3(2.0 / 3.0) - reach, 0.0) * (1.0 - abs(face)));
    float nearChild = g < 3 ? 1.0 - smoothstep(0.0, 0.42, toChild) : 0.0;
    float toParent = length(max(-across * cell.xyz, 0.0));
    float nearParent = dot(face, cell.xyz) > 0.5 ? 1.0 - smoothstep(0.0, 0.8, toParent) : 0.0;
    float occlusion = (1.0 - 0.7 * nearChild * nearChild) * (1.0 - 0.75 * nearParent * nearParent);

    // World lights into the copy's frame (the model matrix is a rotation and a translation).
    vec3 key = normalize(KEY * mat3(model));
    vec3 fill = normalize(FILL * mat3(model));
    float diffuse = max(dot(normal, key), 0.0);
    float wrap = 0.5 + 0.5 * dot(normal, fill);
    float head = max(dot(normal, view), 0.0);            // a lamp on the camera
    vec3 halfway = normalize(key + view);
    float h = max(dot(normal, halfway), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    float spec = h8 * h8 * h4;                             // ^20

    // The beat: from the drop on, a flash on every beat, stronger on the bar's first and
    // third (kick and snare of the half-time groove), and a front of light running down
    // the shaft; before the drop, the smallest cubes heat up through the two-second rise.
    float after = step(DROP_TIME, t);
    float sinceBeat = mod(t, BEAT_SECONDS);
    float accent = mod(t, 2.0 * BEAT_SECONDS) < BEAT_SECONDS ? 1.0 : 0.55;
    float hit = after * exp(-7.0 * sinceBeat) * accent + 1.5 * exp(-2.5 * max(t - DROP_TIME, 0.0)) * after;
    float front = after * exp(-sq((dist - 40.0 - 420.0 * sinceBeat) / 18.0)) * (1.0 - sinceBeat / BEAT_SECONDS);
    float rise = smoothstep(GREETINGS_END_TIME, DROP_TIME, t) * (1.0 - after);

    vec3 tint = TINT[g];
    float lamp = 0.35 + 0.6 * hit;
    vec3 colour = tint * (0.05 + 0.95 * diffuse * vec3(1.0, 0.94, 0.86) + 0.28 * wrap * vec3(0.35, 0.45, 0.8)
                          + lamp * head * head);
    colour *= occlusion;
    colour += (0.25 + 1.4 * edge) * spec * (0.6 + 0.4 * occlusion) * vec3(1.0, 0.93, 0.82);
    // Hot edges of the small cubes, the rise and the beat's front.
    float heat = (g == 3 ? 0.35 : g == 2 ? 0.12 : 0.0) * (0.4 + 1.6 * rise + 1.2 * hit);
    vec3 burn = tint * (edge * heat + front * (0.3 + 0.25 * float(g)));

    // Fog: the far end of the shaft dissolves into the dark.
    float fog = exp(-sq(dist / 210.0));
    FragColor = vec4((colour + burn) * fog, 1.0);
    GlowColor = vec4(burn * fog * 0.9 + tint * spec * edge * 0.25 * fog, 1.0);
}
