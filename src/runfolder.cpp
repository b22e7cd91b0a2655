// runfolder.cpp - the one place that decides where the demo's relative paths point. Every file
// the demo opens ("data/...", "shaders/...") is relative to the working directory, so a
// program started from elsewhere (a launcher, a folder in PATH, the repository's root) would
// draw black frames; enterRunFolder moves the working directory once, before anything is
// opened, to the folder the executable sits in when the working folder is not the demo's.
//
// The demo's folder is told by files only it has, never by a bare data/: many home folders
// have a data/ of their own, and a launcher starts there.
#include "runfolder.h"
#include <sys/stat.h>   // stat: are the demo's files there
#include <unistd.h>     // readlink, getcwd, chdir
#include <climits>      // PATH_MAX
#include <cstdio>       // printf: the folders looked in, when neither is the demo's
#include <cstring>      // strrchr

// Files that only the demo's own folder holds.
static const char *const OWN_FILES[] = {"shaders/post.vs", "data/mantra.ogg"};

// The folder the program was started in, when enterRunFolder left it; empty otherwise.
static std::string startFolder;

// True when `folder` holds every one of the demo's own files.
static bool holdsDemo(const std::string &folder)
{
    for (const char *file : OWN_FILES) {
        struct stat st;
        if (stat((folder + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// The folder the executable sits in, links resolved; empty when the system does not say.
static std::string executableFolder()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = '\0';
    char *slash = strrchr(exe, '/');
    if (!slash)
        return "";
    return std::string(exe, slash == exe ? 1 : (size_t)(slash - exe));
}

void enterRunFolder()
{
    if (holdsDemo("."))
        return;
    char here[PATH_MAX];
    std::string cwd = getcwd(here, sizeof here) ? here : ".";
    std::string folder = executableFolder();
    // Without the name of the folder it was started in, a path the user gave could not be
    // found again: the program stays where it is.
    if (!folder.empty() && cwd != "." && holdsDemo(folder) && chdir(folder.c_str()) == 0) {
        startFolder = cwd;
        return;
    }
    printf("Cannot find the demo's files (%s, %s) in \"%s\" nor beside the program in \"%s\": "
           "playing from \"%s\"\n", OWN_FILES[0], OWN_FILES[1], cwd.c_str(),
           folder.empty() ? "(unknown)" : folder.c_str(), cwd.c_str());
    fflush(stdout);
}

std::string startedFrom(const std::string &path)
{
    if (startFolder.empty() || path.empty() || path[0] == '/')
        return path;
    return (startFolder == "/" ? "" : startFolder) + "/" + path;
}
