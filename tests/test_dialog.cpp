// The setup dialog, driven in-process under a real X server: what each way of leaving it
// returns, the parse of every resolution, and the locale it leaves behind.
#include <gtest/gtest.h>
#include "dialog_harness.h"
#include "x11_harness.h"
#include <clocale>

// Sentinels: what the caller's variables hold before the dialog.
constexpr int UNTOUCHED = -7;

// The nine entries of the resolution list, in order, and what each parses to.
struct Resolution { const char *text; int width, height; };
static const Resolution kResolutions[] = {
    {"640x480", 640, 480}, {"800x600", 800, 600}, {"1024x768", 1024, 768}, {"1280x1024", 1280, 1024},
    {"1600x1200", 1600, 1200}, {"1280x720", 1280, 720}, {"1366x768", 1366, 768}, {"1440x900", 1440, 900},
    {"1680x1050", 1680, 1050},
};

static bool clickDemo(DialogWidgets &d)
{
    gtk_button_clicked(GTK_BUTTON(d.demo));
    return true;
}

static bool clickDie(DialogWidgets &d)
{
    gtk_button_clicked(GTK_BUTTON(d.die));
    return true;
}

// Picks entry `i` of the resolution list.
static void choose(DialogWidgets &d, int i)
{
    gtk_combo_box_set_active(GTK_COMBO_BOX(d.combo), i);
}

static void setTick(DialogWidgets &d, bool ticked)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.fullscreen), ticked);
}

// A window manager's close request reaches the dialog through the X server.
static bool sendDialogCloseRequest(DialogWidgets &d)
{
    if (!gtk_widget_get_realized(d.window))
        return false;
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return false;
    sendCloseRequest(dpy, gdk_x11_window_get_xid(gtk_widget_get_window(d.window)));
    XCloseDisplay(dpy);
    return true;
}

struct UserAction {
    const char *name;
    std::function<bool(DialogWidgets &)> act;
    int result, width, height, fullscreen;
};

TEST(Dialog, EachWayOfLeavingGivesItsResult)
{
    const UserAction table[] = {
        {"Demo untouched", clickDemo, 0, 1024, 768, 1},
        {"untick, Demo", [](DialogWidgets &d) { setTick(d, false); return clickDemo(d); }, 0, 1024, 768, 0},
        {"untick, tick, Demo", [](DialogWidgets &d) { setTick(d, false); setTick(d, true); return clickDemo(d); },
         0, 1024, 768, 1},
        {"1366x768, Demo", [](DialogWidgets &d) { choose(d, 6); return clickDemo(d); }, 0, 1366, 768, 1},
        {"Die", clickDie, 1, UNTOUCHED, UNTOUCHED, UNTOUCHED},
        {"untick, 640x480, Die", [](DialogWidgets &d) { setTick(d, false); choose(d, 0); return clickDie(d); },
         1, UNTOUCHED, UNTOUCHED, UNTOUCHED},
        {"close request", sendDialogCloseRequest, 1, UNTOUCHED, UNTOUCHED, UNTOUCHED},
    };
    for (const UserAction &a : table) {
        SCOPED_TRACE(a.name);
        int w = UNTOUCHED, h = UNTOUCHED, f = UNTOUCHED;
        bool timed_out = false;
        int result = runDialog(a.act, &w, &h, &f, &timed_out);
        ASSERT_FALSE(timed_out);
        EXPECT_EQ(result, a.result);
        EXPECT_EQ(w, a.width);
        EXPECT_EQ(h, a.height);
        EXPECT_EQ(f, a.fullscreen);
    }
}

// How the X server sees a window, asked through a connection of the test's own.
static int serverMapState(Window w)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return -1;
    XWindowAttributes attributes;
    int state = XGetWindowAttributes(dpy, w, &attributes) ? attributes.map_state : -1;
    XCloseDisplay(dpy);
    return state;
}

// After "Demo" the dialog is off the screen by the time bxDialog returns: hidden, and the
// X server has unmapped it (no frozen window beside or under the demo).
TEST(Dialog, DemoTakesTheDialogOffTheScreenBeforeReturning)
{
    Window xid = None;
    int stateBefore = -1;
    DialogRun run;
    run.action = [&](DialogWidgets &d) {
        if (!gtk_widget_get_mapped(d.window))
            return false;
        gdk_display_sync(gdk_display_get_default());
        xid = gdk_x11_window_get_xid(gtk_widget_get_window(d.window));
        stateBefore = serverMapState(xid);
        return clickDemo(d);
    };
    guint tick = g_timeout_add(20, dialogActionTick, &run);
    guint guard = g_timeout_add_seconds(30, dialogTimeout, &run);
    int w = UNTOUCHED, h = UNTOUCHED, f = UNTOUCHED;
    int result = bxDialog(&w, &h, &f);
    if (!run.acted)
        g_source_remove(tick);
    if (!run.timed_out)
        g_source_remove(guard);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stateBefore, IsViewable);
    EXPECT_EQ(serverMapState(xid), IsUnmapped);
    DialogWidgets d;
    EXPECT_FALSE(findDialog(d));   // no visible "Brellix" window is left
    hideLeftoverDialogs();
}

TEST(Dialog, OffersTheNineResolutionsInOrderWith1024x768Chosen)
{
    std::vector<std::string> expected;
    for (const Resolution &r : kResolutions)
        expected.push_back(r.text);
    std::vector<std::string> entries;
    int active = -1;
    bool ticked = false;
    std::string title;
    int w, h, f;
    runDialog([&](DialogWidgets &d) {
        GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(d.combo));
        GtkTreeIter it;
        for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
            gchar *text = NULL;
            gtk_tree_model_get(model, &it, 0, &text, -1);
            entries.push_back(text ? text : "");
            g_free(text);
        }
        active = gtk_combo_box_get_active(GTK_COMBO_BOX(d.combo));
        ticked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.fullscreen));
        title = gtk_window_get_title(GTK_WINDOW(d.window));
        return clickDie(d);
    }, &w, &h, &f);
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(active, 2);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(title, "Brellix");
}

TEST(Dialog, EveryEntryParsesToItsTwoNumbers)
{
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(kResolutions[i].text);
        int w = UNTOUCHED, h = UNTOUCHED, f = UNTOUCHED;
        int result = runDialog([i](DialogWidgets &d) { choose(d, i); return clickDemo(d); }, &w, &h, &f);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(w, kResolutions[i].width);
        EXPECT_EQ(h, kResolutions[i].height);
        EXPECT_EQ(f, 1);
    }
}

// The toolkit adopts the locale the environment asks for (here de_DE.UTF-8, with a decimal
// comma): this is why main sets the numeric locale back to "C" right after the dialog
// (checked on the real main by test_frameloop).
TEST(Dialog, LeavesTheEnvironmentsLocaleInForce)
{
    ASSERT_STREQ(getenv("LC_ALL"), "de_DE.UTF-8");
    int w, h, f;
    runDialog(clickDemo, &w, &h, &f);
    EXPECT_STREQ(localeconv()->decimal_point, ",") << "de_DE.UTF-8 was not found: see LOCPATH";
}
