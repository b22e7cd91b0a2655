// x11_harness.h - what the window, dialog and frame-loop tests do to the X server from
// outside: read and extend the XRandR mode list, watch windows appear, type and click
// with xdotool, send the window manager's close request, and run programs with a timeout.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>      // open
#include <poll.h>       // poll on the X connection
#include <signal.h>     // kill
#include <spawn.h>      // posix_spawnp
#include <sys/wait.h>   // waitpid
#include <time.h>       // clock_gettime
#include <unistd.h>     // usleep, close, rmdir
#include <cstdint>
#include <cstdlib>      // mkdtemp
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

// Seconds on the monotonic clock, for timeouts.
inline double harnessNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The screen's current XRandR configuration, as a client sees it.
struct ScreenMode {
    int width = 0, height = 0;
    short rate = 0;
    Rotation rotation = 0;
    int index = -1;
};

inline bool operator==(const ScreenMode &a, const ScreenMode &b)
{
    return a.width == b.width && a.height == b.height && a.rate == b.rate &&
           a.rotation == b.rotation && a.index == b.index;
}

inline std::ostream &operator<<(std::ostream &os, const ScreenMode &m)
{
    return os << m.width << "x" << m.height << "@" << m.rate << " rot " << m.rotation << " #" << m.index;
}

// Reads the configuration afresh from the server.
inline ScreenMode currentMode(Display *dpy)
{
    ScreenMode m;
    Window root = DefaultRootWindow(dpy);
    XRRScreenConfiguration *conf = XRRGetScreenInfo(dpy, root);
    if (!conf)
        return m;
    m.index = XRRConfigCurrentConfiguration(conf, &m.rotation);
    m.rate = XRRConfigCurrentRate(conf);
    int n = 0;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
    if (m.index >= 0 && m.index < n) {
        m.width = sizes[m.index].width;
        m.height = sizes[m.index].height;
    }
    XRRFreeScreenConfigInfo(conf);
    return m;
}

// True when the screen lists width x height among its XRandR sizes. Read afresh: the
// library keeps XRRSizes' answer per connection until told of a change.
inline bool sizeListed(Display *dpy, int width, int height)
{
    XRRScreenConfiguration *conf = XRRGetScreenInfo(dpy, DefaultRootWindow(dpy));
    if (!conf)
        return false;
    int n = 0;
    bool listed = false;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
    for (int i = 0; i < n; i++)
        listed |= sizes[i].width == width && sizes[i].height == height;
    XRRFreeScreenConfigInfo(conf);
    return listed;
}

// Adds a 60 Hz mode of width x height to the output "screen" of Xvfb unless it is listed.
// Xvfb runs with -noreset, so the mode stays for later clients.
inline bool addScreenMode(Display *dpy, int width, int height)
{
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources *res = XRRGetScreenResources(dpy, root);
    if (!res)
        return false;
    RROutput output = None;
    for (int i = 0; i < res->noutput && output == None; i++) {
        XRROutputInfo *info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (info && strcmp(info->name, "screen") == 0)
            output = res->outputs[i];
        XRRFreeOutputInfo(info);
    }
    char name[64];
    snprintf(name, sizeof name, "vandrel-test-%dx%d", width, height);
    RRMode mode = None;
    for (int i = 0; i < res->nmode; i++)
        if (strcmp(res->modes[i].name, name) == 0)
            mode = res->modes[i].id;
    if (output != None && mode == None) {
        XRRModeInfo info;
        memset(&info, 0, sizeof info);
        info.width = width;
        info.height = height;
        info.hTotal = width;
        info.vTotal = height;
        info.dotClock = (unsigned long)width * height * 60;   // 60 Hz
        info.name = name;
        info.nameLength = strlen(name);
        mode = XRRCreateMode(dpy, root, &info);
        XRRAddOutputMode(dpy, output, mode);
    }
    XRRFreeScreenResources(res);
    XSync(dpy, False);
    return output != None && sizeListed(dpy, width, height);
}

// Takes a mode that addScreenMode added back off the output, so the screen no longer lists
// width x height; true when it is not listed afterwards. Xvfb's own size stays.
inline bool removeScreenMode(Display *dpy, int width, int height)
{
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources *res = XRRGetScreenResources(dpy, root);
    if (!res)
        return false;
    char name[64];
    snprintf(name, sizeof name, "vandrel-test-%dx%d", width, height);
    for (int i = 0; i < res->nmode; i++) {
        if (strcmp(res->modes[i].name, name) != 0)
            continue;
        // Only from outputs that list it: deleting a mode an output lacks is an X error.
        for (int o = 0; o < res->noutput; o++) {
            XRROutputInfo *info = XRRGetOutputInfo(dpy, res, res->outputs[o]);
            for (int m = 0; info && m < info->nmode; m++)
                if (info->modes[m] == res->modes[i].id)
                    XRRDeleteOutputMode(dpy, res->outputs[o], res->modes[i].id);
            XRRFreeOutputInfo(info);
        }
        XRRDestroyMode(dpy, res->modes[i].id);
    }
    XRRFreeScreenResources(res);
    XSync(dpy, False);
    return !sizeListed(dpy, width, height);
}

// Puts the screen back to a configuration read earlier with currentMode.
inline void setMode(Display *dpy, const ScreenMode &m)
{
    Window root = DefaultRootWindow(dpy);
    XRRScreenConfiguration *conf = XRRGetScreenInfo(dpy, root);
    XRRSetScreenConfigAndRate(dpy, conf, root, m.index, m.rotation, m.rate, CurrentTime);
    XRRFreeScreenConfigInfo(conf);
    XSync(dpy, False);
}

// Text of a window's WM_NAME, or "".
inline std::string windowName(Display *dpy, Window w)
{
    char *name = NULL;
    std::string s;
    if (XFetchName(dpy, w, &name) && name)
        s = name;
    if (name)
        XFree(name);
    return s;
}

// Watches the top-level windows that clients create and map, through a connection of its
// own: the tests learn the demo window's id the way a window manager would.
struct WindowWatch {
    Display *dpy = NULL;
    struct Created { Window id; int x, y, width, height; };
    std::vector<Created> created;
    std::vector<Window> mapped;

    bool open()
    {
        dpy = XOpenDisplay(NULL);
        if (!dpy)
            return false;
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
        XSync(dpy, False);
        return true;
    }
    ~WindowWatch()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    // Reads what has happened so far, waiting at most `seconds` for something to happen.
    void pump(double seconds)
    {
        XFlush(dpy);
        if (XPending(dpy) == 0) {
            pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, (int)(seconds * 1000));
        }
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == CreateNotify && !e.xcreatewindow.override_redirect)
                created.push_back({e.xcreatewindow.window, e.xcreatewindow.x, e.xcreatewindow.y,
                                   e.xcreatewindow.width, e.xcreatewindow.height});
            else if (e.type == MapNotify)
                mapped.push_back(e.xmap.window);
        }
    }
    bool isMapped(Window w) const
    {
        for (Window m : mapped)
            if (m == w)
                return true;
        return false;
    }
    // A created window of this size, or None.
    Window createdOfSize(int width, int height) const
    {
        for (const Created &c : created)
            if (c.width == width && c.height == height)
                return c.id;
        return None;
    }
    // Waits until a window of this size is created and mapped; None after the timeout.
    Window waitMappedOfSize(int width, int height, double timeout)
    {
        double end = harnessNow() + timeout;
        while (harnessNow() < end) {
            Window w = createdOfSize(width, height);
            if (w != None && isMapped(w))
                return w;
            pump(0.05);
        }
        return None;
    }
    // Waits until a mapped window carries this title; None after the timeout.
    Window waitMappedNamed(const char *title, double timeout)
    {
        double end = harnessNow() + timeout;
        while (harnessNow() < end) {
            for (Window w : mapped)
                if (windowName(dpy, w) == title)
                    return w;
            pump(0.05);
        }
        return None;
    }
};

// Asks a window to close, as a window manager does on the user's click on its close box.
inline void sendCloseRequest(Display *dpy, Window w)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XSync(dpy, False);
}

// A folder of this process's own under /tmp for its children's output files (never the run
// folder, which a release is made from); removed at exit once the files are gone.
inline const std::string &childOutputFolder()
{
    static struct Folder {
        std::string path;
        Folder()
        {
            char templ[] = "/tmp/vandrel-child-XXXXXX";
            path = mkdtemp(templ) ? templ : "/tmp";
        }
        ~Folder() { rmdir(path.c_str()); }
    } folder;
    return folder.path;
}

// A program started by a test; its standard output goes to a file.
struct Child {
    pid_t pid = -1;
    std::string output_path;
    int status = -1;        // exit status, or -1 when killed or not started
    bool timed_out = false;
    std::string folder;     // the working folder it starts in; empty: this process's

    // Starts argv[0] (searched in PATH) with the test's environment changed by `set`
    // ("NAME=value") and `unset` ("NAME"); the caller waits for it with finish().
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &set = {},
               const std::vector<std::string> &unset = {})
    {
        static int serial = 0;
        output_path = childOutputFolder() + "/child-" + std::to_string(serial++) + ".out";
        std::vector<std::string> env;
        for (char **e = environ; *e; e++) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool drop = false;
            for (const std::string &u : unset)
                drop |= (u == name);
            for (const std::string &s : set)
                drop |= (s.substr(0, s.find('=')) == name);
            if (!drop)
                env.push_back(entry);
        }
        for (const std::string &s : set)
            env.push_back(s);
        std::vector<char *> cargv, cenv;
        for (const std::string &a : argv)
            cargv.push_back(const_cast<char *>(a.c_str()));
        cargv.push_back(NULL);
        for (const std::string &e : env)
            cenv.push_back(const_cast<char *>(e.c_str()));
        cenv.push_back(NULL);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!folder.empty())   // after the output is opened: its path is relative to ours
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        int rc = posix_spawnp(&pid, cargv[0], &actions, NULL, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            pid = -1;
        return rc == 0;
    }
    // Waits for the end; a program still running after `timeout` seconds is killed.
    int finish(double timeout)
    {
        if (pid < 0)
            return -1;
        double end = harnessNow() + timeout;
        int wstatus = 0;
        while (waitpid(pid, &wstatus, WNOHANG) == 0) {
            if (harnessNow() > end) {
                timed_out = true;
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
                break;
            }
            usleep(10000);
        }
        pid = -1;
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return status;
    }
    std::string output() const
    {
        std::ifstream in(output_path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~Child()
    {
        if (pid > 0)
            finish(0);
        if (!output_path.empty())
            unlink(output_path.c_str());
    }
};

// Runs xdotool with these arguments to its end; true when it succeeded.
inline bool xdotool(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child c;
    return c.start(argv) && c.finish(30) == 0;
}

// Types Escape into window w as a real key press (XTEST), after giving it the focus.
inline bool typeEscape(Window w)
{
    return xdotool({"windowfocus", "--sync", std::to_string(w), "key", "Escape"});
}

// Clicks the left button at (x, y) inside window w.
inline bool clickAt(Window w, int x, int y)
{
    // No --sync: it waits for a motion that never comes when the pointer is there already.
    return xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x),
                    std::to_string(y), "sleep", "0.1", "click", "1"});
}

// What window w shows now in its top-left width x height, read from the X server: RGBA bytes,
// top row first; empty when the window cannot be read.
inline std::vector<uint8_t> windowPixels(Display *dpy, Window w, int width, int height)
{
    std::vector<uint8_t> rgba;
    XImage *image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return rgba;
    rgba.resize((size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            uint8_t *q = &rgba[((size_t)y * width + x) * 4];
            q[0] = (uint8_t)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            q[1] = (uint8_t)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            q[2] = (uint8_t)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            q[3] = 255;
        }
    XDestroyImage(image);
    return rgba;
}

// The name the kernel gives process pid (/proc/PID/comm, as ps and pgrep show it); "" if gone.
inline std::string processName(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}
