// dialog_harness.h - drives the setup dialog in the test's own process: finds its widgets
// by kind and label, acts on them from inside the toolkit's main loop, and measures where
// its buttons are, so tests can click the same spots on the dialog of another process.
#pragma once
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <functional>
#include <string>
#include "bx_dialog.h"

// The widgets of one dialog window.
struct DialogWidgets {
    GtkWidget *window = NULL, *combo = NULL, *fullscreen = NULL, *demo = NULL, *die = NULL;
};

// Collects the dialog's widgets under `widget` by kind and label.
inline void collectDialogWidgets(GtkWidget *widget, DialogWidgets &d)
{
    if (GTK_IS_COMBO_BOX_TEXT(widget))
        d.combo = widget;
    else if (GTK_IS_BUTTON(widget)) {
        const char *label = gtk_button_get_label(GTK_BUTTON(widget));
        std::string l = label ? label : "";
        if (l == "Fullscreen")
            d.fullscreen = widget;
        else if (l == "Demo")
            d.demo = widget;
        else if (l == "Die")
            d.die = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget) && !GTK_IS_COMBO_BOX(widget)) {
        GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList *c = children; c; c = c->next)
            collectDialogWidgets(GTK_WIDGET(c->data), d);
        g_list_free(children);
    }
}

// The dialog on screen now: the visible top-level window titled "Brellix".
inline bool findDialog(DialogWidgets &d)
{
    d = DialogWidgets();
    GList *tops = gtk_window_list_toplevels();
    for (GList *t = tops; t; t = t->next) {
        GtkWidget *w = GTK_WIDGET(t->data);
        const char *title = gtk_window_get_title(GTK_WINDOW(w));
        if (gtk_widget_get_visible(w) && title && std::string(title) == "Brellix")
            d.window = w;
    }
    g_list_free(tops);
    if (d.window)
        collectDialogWidgets(d.window, d);
    return d.window && d.combo && d.fullscreen && d.demo && d.die;
}

// Hides what a finished dialog left on screen ("Demo" leaves the window as it is).
inline void hideLeftoverDialogs()
{
    DialogWidgets d;
    while (findDialog(d) || d.window) {
        gtk_widget_hide(d.window);
        d = DialogWidgets();
    }
    // No main loop runs after this: send the unmaps to the X server now.
    gdk_display_sync(gdk_display_get_default());
}

struct DialogRun {
    std::function<bool(DialogWidgets &)> action;   // false: not ready yet, ask again
    bool acted = false;
    bool timed_out = false;
};

// Calls the action from the main loop every 20 ms until it reports it has acted.
inline gboolean dialogActionTick(gpointer data)
{
    DialogRun *run = static_cast<DialogRun *>(data);
    DialogWidgets d;
    if (!findDialog(d))
        return G_SOURCE_CONTINUE;
    if (run->action(d)) {
        run->acted = true;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// Ends a dialog that nothing ended, so a failing test cannot hang.
inline gboolean dialogTimeout(gpointer data)
{
    static_cast<DialogRun *>(data)->timed_out = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// Runs bxDialog while `action` works the dialog; returns what bxDialog returns.
inline int runDialog(std::function<bool(DialogWidgets &)> action, int *w, int *h, int *f,
                     bool *timed_out = NULL)
{
    DialogRun run;
    run.action = action;
    guint tick = g_timeout_add(20, dialogActionTick, &run);
    guint guard = g_timeout_add_seconds(30, dialogTimeout, &run);
    int result = bxDialog(w, h, f);
    if (!run.acted)
        g_source_remove(tick);
    if (!run.timed_out)
        g_source_remove(guard);
    hideLeftoverDialogs();
    if (timed_out)
        *timed_out = run.timed_out;
    return result;
}

// Where the dialog's controls are, relative to its X window, and the window's size.
struct DialogSpots {
    bool ok = false;
    int width = 0, height = 0;
    int demo_x = 0, demo_y = 0, die_x = 0, die_y = 0, fullscreen_x = 0, fullscreen_y = 0;
};

// The centre of a widget in the coordinates of its top-level window.
inline void widgetCentre(GtkWidget *widget, GtkWidget *top, int *x, int *y)
{
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_translate_coordinates(widget, top, a.width / 2, a.height / 2, x, y);
}

// Shows the dialog once in this process, measures it once it is on screen and laid out,
// then leaves it with "Die". The same toolkit, theme and fonts lay out another process's
// dialog the same way.
inline DialogSpots measureDialog()
{
    DialogSpots spots;
    int w = 0, h = 0, f = 0;
    runDialog([&](DialogWidgets &d) {
        if (!gtk_widget_get_mapped(d.window) || gtk_widget_get_allocated_width(d.demo) <= 1)
            return false;
        spots.width = gtk_widget_get_allocated_width(d.window);
        spots.height = gtk_widget_get_allocated_height(d.window);
        widgetCentre(d.demo, d.window, &spots.demo_x, &spots.demo_y);
        widgetCentre(d.die, d.window, &spots.die_x, &spots.die_y);
        widgetCentre(d.fullscreen, d.window, &spots.fullscreen_x, &spots.fullscreen_y);
        spots.ok = true;
        gtk_button_clicked(GTK_BUTTON(d.die));
        return true;
    }, &w, &h, &f);
    return spots;
}
