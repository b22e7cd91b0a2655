// capture_clock.cpp - the frame-capture tool's part of the director (see vandrel.h): the demo
// time is whatever the tool set last, so every frame renders an exact, repeatable instant.
#include "capture_clock.h"
#include "vandrel.h"   // the per-program hooks

static double captureTime = 0.0;
static bool glutOverlay = false;

// The next frame's demo time.
void setCaptureTime(double seconds) { captureTime = seconds; }

// Chooses vandrel's empty fallback overlay or the GLUT build's signature.
void setCaptureFallbackLogo(bool glut) { glutOverlay = glut; }

// The offscreen context comes with its entry points; nothing to load.
void PrepareVandrel() {}

// The GLUT build's fifth logo on request, otherwise none.
const char *FallbackLogoFile() { return glutOverlay ? "data/texture/zero.png" : nullptr; }

// Time is set, not measured: starting the clock changes nothing.
void StartShow() {}

// The time set last.
double ReadDemoClock() { return captureTime; }

// Nothing to release.
void EndShow() {}
