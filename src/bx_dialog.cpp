// bx_dialog.cpp - the GTK setup dialog of the Linux program.
//
// Before anything else opens, a small window offers nine resolutions, a "Fullscreen"
// box and two buttons: "Demo" starts the demo with the choice, "Die" (or closing the
// window) leaves. bxDialog runs the toolkit's main loop until one of them is clicked.
// After "Demo" the window is hidden, and the toolkit has processed that before the demo
// window opens: no main loop runs any more, and a window left on screen would never be
// redrawn (a window manager soon marks it as not responding).
#include "bx_dialog.h"
#include <gtk/gtk.h>   // the toolkit: window, boxes, combo box, buttons, main loop
#include <cstdio>      // printf
#include <cstdlib>     // atoi, getenv
#include <cstring>     // strtok

// The choice, parsed when "Demo" is clicked; quit is 1 once the viewer has left.
static int width = 0;
static int height = 0;
static int fullscreen = 1;
static int quit = 0;
static GtkWidget *dialogWindow = NULL;   // hidden after "Demo"

// The resolutions offered, in this order; entry 2 is preselected.
static const char *const resolution_names[9] = {
    "640x480", "800x600", "1024x768", "1280x1024", "1600x1200",
    "1280x720", "1366x768", "1440x900", "1680x1050"};

// The window manager's close request: leave, and let the toolkit destroy the window.
static gboolean delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    quit = 1;
    return FALSE;
}

// "Die", or the window destroyed: leave.
static void destroy_event(GtkWidget *, gpointer)
{
    quit = 1;
    gtk_main_quit();
}

// "Demo": parse the chosen resolution ("1366x768" gives 1366 and 768) and start.
static void start_event(GtkWidget *widget, gpointer data)
{
    if (!widget)
        return;
    quit = 0;
    gchar *text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(data));
    if (text) {
        const char *w = strtok(text, "x");
        const char *h = strtok(NULL, "");   // the whole rest of the text
        if (w && h) {
            width = atoi(w);
            height = atoi(h);
        }
        g_free(text);
    }
    gtk_main_quit();
}

// The "Fullscreen" box follows its tick.
static void toggle_event(GtkWidget *widget)
{
    fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0;
}

// Builds and shows the dialog; 1 (with a line on stdout) when the toolkit finds no display.
static int createWindow()
{
    // The process's command line does not reach the toolkit.
    if (!gtk_init_check(NULL, NULL)) {
        const char *display = getenv("DISPLAY");
        printf("Cannot open the X display \"%s\" for the setup dialog: the demo needs an "
               "X11 desktop\n", display ? display : "");
        return 1;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialogWindow = window;
    GtkWidget *startbutton = gtk_button_new_with_label("Demo");
    GtkWidget *exitbutton = gtk_button_new_with_label("Die");
    GtkWidget *togglefs = gtk_check_button_new_with_label("Fullscreen");
    GtkWidget *hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget *vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget *resolutions = gtk_combo_box_text_new();

    g_signal_connect(window, "delete-event", G_CALLBACK(delete_event), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(destroy_event), NULL);
    g_signal_connect(exitbutton, "clicked", G_CALLBACK(destroy_event), NULL);
    g_signal_connect(startbutton, "clicked", G_CALLBACK(start_event), resolutions);
    g_signal_connect(togglefs, "toggled", G_CALLBACK(toggle_event), NULL);

    gtk_window_set_title(GTK_WINDOW(window), "Brellix");
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_default_size(GTK_WINDOW(window), 330, 100);

    for (const char *name : resolution_names)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(resolutions), name);
    gtk_combo_box_set_active(GTK_COMBO_BOX(resolutions), 2);
    // Emits "toggled", so toggle_event sets fullscreen to 1.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(togglefs), TRUE);

    gtk_container_add(GTK_CONTAINER(hbox), startbutton);
    gtk_container_add(GTK_CONTAINER(hbox), exitbutton);
    gtk_box_pack_start(GTK_BOX(vbox), resolutions, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), togglefs, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), hbox, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);

    gtk_widget_show(startbutton);
    gtk_widget_show(exitbutton);
    gtk_widget_show(togglefs);
    gtk_widget_show(resolutions);
    gtk_widget_show(hbox);
    gtk_widget_show(vbox);
    gtk_widget_show(window);
    return 0;
}

// Runs the dialog: 0 with the choice in *w, *h, *f, or 1 (outputs untouched) when left.
int bxDialog(int *w, int *h, int *f)
{
    if (createWindow() != 0)
        return 1;
    gtk_main();
    if (quit == 1)
        return 1;
    // Off the screen before the demo starts: the toolkit handles what hiding queued, and
    // the X server has carried out the unmap once the sync returns.
    gtk_widget_hide(dialogWindow);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
    *w = width;
    *h = height;
    *f = fullscreen;
    return 0;
}
