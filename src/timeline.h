// timeline.h - the numbers that the demo, its shaders, the content generators and the tests
// share: the instants of the timeline, the soundtrack's tempo and grid, the picture's
// projection and where the opening scene's ant stands. Each is written here once. C++ includes this header; every shader receives the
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
    X(double, FRACTAL_FALL_SPEED, 10.0)   /* the fractal's camera falls this far a second */ \
    X(double, SHAFT_TOP_TIME, 200.0)      /* the shaft's camera passes its top, y = 0 */    \
    X(double, FRACTAL_END_TIME, 255.0)                                                     \
    X(double, ATOM_START_TIME, 255.0)                                                      \
    X(double, ATOM_END_TIME, 285.0)                                                        \
    X(double, EMBRYO_START_TIME, 285.0)                                                    \
    X(double, EMBRYO_STOP_TIME, 315.0)    /* the camera comes to rest, the earth tilts */   \
    X(double, EMBRYO_END_TIME, 330.0)                                                      \
    /* the closing scene's sun: the direction toward it, lighting the embryo and the earth */ \
    X(double, EMBRYO_SUN_X, 0.643)                                                        \
    X(double, EMBRYO_SUN_Y, 0.707)                                                         \
    X(double, EMBRYO_SUN_Z, -0.294)                                                         \
    /* the shared projection: field of view in degrees, the 16:9 aspect, near and far  */ \
    X(double, FIELD_OF_VIEW, 35.0)                                                         \
    X(double, PICTURE_ASPECT, 1.7777)                                                       \
    X(float, NEAR_PLANE, 0.1f)                                                             \
    X(float, FAR_PLANE, 1500.0f)                                                           \
    /* the opening scene: the ant's thorax (the camera's target; z is up) and its heading */ \
    X(float, ANT_X, 0.0769f)                                                               \
    X(float, ANT_Y, 4.863f)                                                                \
    X(float, ANT_Z, 16.9051f)                                                              \
    X(float, ANT_HEADING, -1.05f) /* radians from +x: three-quarter to the first camera */  \
    /* the clearing round the ant where the opening scene's camera stands, and the sine of */ \
    /* the elevation below which its ground hides the sky from there (see shaders/sky.vs) */  \
    X(float, CLEARING_RADIUS, 10.0f)                                                       \
    X(float, CLEARING_LOW, 15.0f)                                                          \
    X(float, CLEARING_HIGH, 25.0f)                                                         \
    X(float, GROUND_HIDES_BELOW, -0.15f)

#define VANDREL_DEFINE_NUMBER(type, name, value) constexpr type name = value;
VANDREL_SHARED_NUMBERS(VANDREL_DEFINE_NUMBER)
#undef VANDREL_DEFINE_NUMBER
