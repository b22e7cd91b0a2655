// bx_dialog.h - the GTK setup dialog: resolution and full screen, "Demo" or "Die".
#pragma once

// 0 with the choice written to *w, *h, *f; 1 when the viewer left the dialog.
int bxDialog(int *w, int *h, int *f);
