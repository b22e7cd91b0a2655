// atom.vs - one vertex of the nucleus of the atom scene (seconds 255 to 285). The nucleus
// stays at the origin; on every beat it gives a small kick outwards with the music's kick
// drum and settles again. World position, normal and the nucleon's kind go on to be lit.
#version 410 core

in vec3 vertex;
in vec3 normal;
in vec2 tcoord;          // u: 0 proton, 1 neutron; v: the nucleon's own shade

uniform mat4 pmatrix;
uniform mat4 camera;
uniform float time;

out VertexData {
    vec3 world;
    vec3 normal;
    flat vec2 kind;
} vs;

void main()
{
    float sinceBeat = fract((time - ATOM_START_TIME) / BEAT_SECONDS) * BEAT_SECONDS;
    vec3 p = vertex * (1.0 + 0.018 * exp(-14.0 * sinceBeat));
    vs.world = p;
    vs.normal = normal;
    vs.kind = tcoord;
    gl_Position = pmatrix * camera * vec4(p, 1.0);
}
