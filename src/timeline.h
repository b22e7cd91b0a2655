// timeline.h - the numbers that the demo, its shaders, the content generators and the tests
// share: the instants of the timeline, the soundtrack's tempo and grid, and the picture's
// projection. Each is written here once. C++ includes this header; every shader receives the
// same values as GLSL constants, written by the build after its "#version" line (see
// tools/shaderprep.cpp), so a shader uses BEAT_SECONDS or DROP_TIME without defining it.
#pragma once

// One row per shared number: its C++ type, its name and its value. The list is the one source
// of both the C++ constants below and the GLSL block (where every value is a float).
#define VANDREL_SHARED_NUMBERS(X)                                                          \
    /* the soundtrack: 128 beats a minute, four beats a bar; bar n starts at n bars */      \
    X(double, TEMPO_BPM, 128.0)                                                            \
    X(double, BEAT_SECONDS, 60.0 / 128.0)                                                  \
    X(double, BAR_SECONDS, 4 * (60.0 / 128.0))                                             \
    /* the overlay logos of the opening: maker, title, credits, event, then none */       \
    X(double, TITLE_LOGO_TIME, 7.4)                                                        \
    X(double, CREDITS_LOGO_TIME, 15.1)                                                     \
    X(double, EVENT_LOGO_TIME, 22.43)                                                      \
    X(double, LOGOS_END_TIME, 30.52)                                                       \
    /* the scenes' windows (open at both ends) and the instants inside them */            \
    X(double, ANT_END_TIME, 60.0)                                                          \
    X(double, MOLECULES_START_TIME, 60.0)                                                  \
    X(double, MOLECULES_END_TIME, 120.0)                                                   \
    X(double, GREETINGS_START_TIME, 120.0)                                                 \
    X(double, GREETINGS_END_TIME, 195.0)                                                   \
    X(double, ARCS_STOP_TIME, 180.0)      /* the tunnel stops renewing its arcs */          \
    X(double, TUNNEL_SPEED, 10.0)         /* units a second the tunnel's camera flies */    \
    X(double, ARC_SPACING, 10.0)          /* units between neighbouring arcs */             \
    X(double, FRACTAL_START_TIME, 180.0)                                                   \
    X(double, DROP_TIME, 197.0)           /* the wall gives way to the shaft */             \
    X(double, FRACTAL_END_TIME, 255.0)                                                     \
    X(double, ATOM_START_TIME, 255.0)                                                      \
    X(double, ATOM_END_TIME, 285.0)                                                        \
    X(double, EMBRYO_START_TIME, 285.0)                                                    \
    X(double, EMBRYO_STOP_TIME, 315.0)    /* the camera comes to rest, the earth tilts */   \
    X(double, EMBRYO_END_TIME, 330.0)                                                      \
    /* the shared projection: field of view in degrees, aspect as a float, near and far */ \
    X(double, FIELD_OF_VIEW, 35.0)                                                         \
    X(float, PICTURE_ASPECT, 1.7777f)                                                      \
    X(float, NEAR_PLANE, 0.1f)                                                             \
    X(float, FAR_PLANE, 1500.0f)

#define VANDREL_DEFINE_NUMBER(type, name, value) constexpr type name = value;
VANDREL_SHARED_NUMBERS(VANDREL_DEFINE_NUMBER)
#undef VANDREL_DEFINE_NUMBER
