// capture_clock.h - the frame-capture tool's part of the director: a demo clock that the tool
// sets before every frame, and the choice of the overlay shown when no logo is scheduled.
#pragma once

// The demo time that the next PlayVandrel reads.
void setCaptureTime(double seconds);
// When set before InitVandrel, the director loads "data/texture/zero.png" as its fallback
// overlay, as the GLUT build does; otherwise it shows none, as vandrel does.
void setCaptureFallbackLogo(bool glutOverlay);
