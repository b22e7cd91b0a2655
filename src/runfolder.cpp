// runfolder.cpp - the one place that decides where the demo's relative paths point. Every file
// the demo opens ("data/...", "shaders/...") is relative to the working directory, so a
// program started from elsewhere (a launcher, a folder in PATH, the repository's root) would
// draw black frames; enterRunFolder moves the working directory once, before anything is
// opened, to the folder the executable sits in when the working folder has no data/.
#include "runfolder.h"
#include <sys/stat.h>   // stat: is data/ there
#include <unistd.h>     // readlink, getcwd, chdir
#include <climits>      // PATH_MAX
#include <cstring>      // strrchr

// The folder the program was started in, when enterRunFolder left it; empty otherwise.
static std::string startFolder;

// True when `folder` holds a directory named data.
static bool holdsData(const std::string &folder)
{
    struct stat st;
    return stat((folder + "/data").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void enterRunFolder()
{
    if (holdsData("."))
        return;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    char *slash = strrchr(exe, '/');
    if (!slash)
        return;
    std::string folder(exe, slash == exe ? 1 : (size_t)(slash - exe));
    char here[PATH_MAX];
    // Without the name of the folder it was started in, a path the user gave could not be
    // found again: the program stays where it is.
    if (!holdsData(folder) || !getcwd(here, sizeof here))
        return;
    if (chdir(folder.c_str()) == 0)
        startFolder = here;
}

std::string startedFrom(const std::string &path)
{
    if (startFolder.empty() || path.empty() || path[0] == '/')
        return path;
    return (startFolder == "/" ? "" : startFolder) + "/" + path;
}
