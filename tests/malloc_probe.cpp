// malloc_probe.cpp - the allocation probe of tests linked with
// -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=mmap: wrappers that record the largest request
// from the demo's own objects and count every request, and malloc can refuse one request of a
// chosen size (the first, or one after a few of that size have passed), so out-of-memory paths
// and allocation sizes can be checked. C++ allocations are counted too: every form of operator
// new and new[] is replaced here (libstdc++'s own calls to malloc never pass a wrap), and a
// request counts when it comes from the demo's objects, directly (new, std::vector's growth)
// or through libstdc++ (std::string); requests of the GL driver and other libraries do not.
#include "malloc_probe.h"
#include <dlfcn.h>      // dlsym: the next operator new
#include <execinfo.h>   // backtrace: who called libstdc++
#include <link.h>       // dl_iterate_phdr: where this program's and libstdc++'s code lie
#include <sys/mman.h>   // mmap
#include <cstdint>
#include <cstring>      // strstr
#include <new>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_aligned_alloc(size_t alignment, size_t size);
extern "C" void *__real_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset);

size_t g_mallocLargest = 0;
size_t g_mallocFailSize = 0;
int g_mallocFailSkip = 0;
size_t g_mallocCalls = 0;
size_t g_mapLargest = 0;

extern "C" void *__wrap_malloc(size_t size)
{
    if (g_mallocFailSize != 0 && size == g_mallocFailSize && g_mallocFailSkip-- <= 0) {
        g_mallocFailSize = 0;
        g_mallocFailSkip = 0;
        return nullptr;
    }
    g_mallocCalls++;
    if (size > g_mallocLargest)
        g_mallocLargest = size;
    return __real_malloc(size);
}

extern "C" void *__wrap_aligned_alloc(size_t alignment, size_t size)
{
    g_mallocCalls++;
    if (size > g_mallocLargest)
        g_mallocLargest = size;
    return __real_aligned_alloc(alignment, size);
}

// Mappings of anonymous memory are allocations as well (the image loader's blocks).
extern "C" void *__wrap_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if (flags & MAP_ANONYMOUS) {
        g_mallocCalls++;
        if (length > g_mapLargest)
            g_mapLargest = length;
    }
    return __real_mmap(addr, length, prot, flags, fd, offset);
}

// ---- operator new ----------------------------------------------------------------------
// The code of this program (its own objects, the demo's, the test's) and of libstdc++, as
// address ranges of their executable segments.
struct CodeRange {
    uintptr_t begin = 0, end = 0;
    bool holds(uintptr_t a) const { return a >= begin && a < end; }
};
static CodeRange programCode[4], libstdcxxCode[4];

static void noteCode(CodeRange *ranges, const dl_phdr_info *info)
{
    int n = 0;
    for (int i = 0; i < info->dlpi_phnum && n < 4; i++)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && (info->dlpi_phdr[i].p_flags & PF_X)) {
            ranges[n].begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            ranges[n].end = ranges[n].begin + info->dlpi_phdr[i].p_memsz;
            n++;
        }
}

static int findCode(dl_phdr_info *info, size_t, void *)
{
    if (!info->dlpi_name || !info->dlpi_name[0])
        noteCode(programCode, info);   // the program comes first, without a name
    else if (strstr(info->dlpi_name, "libstdc++"))
        noteCode(libstdcxxCode, info);
    return 0;
}

static bool inside(const CodeRange *ranges, uintptr_t a)
{
    for (int i = 0; i < 4; i++)
        if (ranges[i].holds(a))
            return true;
    return false;
}

// Looks the ranges up once, and has backtrace load its unwinder (which allocates) before any
// request needs it.
static bool codeKnown()
{
    static bool known = [] {
        dl_iterate_phdr(findCode, nullptr);
        void *frames[2];
        backtrace(frames, 2);
        return true;
    }();
    return known;
}

// True when a request whose operator new returns to `caller` comes from the demo's objects:
// the caller is this program's code, or libstdc++ called on behalf of this program's code.
static bool fromOurCode(void *caller)
{
    static thread_local bool looking = false;
    uintptr_t a = (uintptr_t)caller;
    if (looking || !codeKnown())
        return false;
    if (inside(programCode, a))
        return true;
    if (!inside(libstdcxxCode, a))
        return false;
    looking = true;
    void *frames[32];
    int n = backtrace(frames, 32);
    looking = false;
    // The probe's own frames come first, then libstdc++'s; the first frame after those is the
    // one that asked.
    int i = 0;
    while (i < n && !inside(libstdcxxCode, (uintptr_t)frames[i]))
        i++;
    while (i < n && inside(libstdcxxCode, (uintptr_t)frames[i]))
        i++;
    return i < n && inside(programCode, (uintptr_t)frames[i]);
}

static void note(size_t size, void *caller)
{
    if (fromOurCode(caller)) {
        g_mallocCalls++;
        if (size > g_mallocLargest)
            g_mallocLargest = size;
    }
}

// The operator this one replaces (libstdc++'s, or the sanitizers'), by its linker name.
template <typename F>
static F next(const char *name)
{
    return (F)dlsym(RTLD_NEXT, name);
}

#define PROBE_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

void *operator new(size_t size)
{
    static auto real = next<void *(*)(size_t)>("_Znwm");
    note(size, PROBE_CALLER);
    return real(size);
}
void *operator new[](size_t size)
{
    static auto real = next<void *(*)(size_t)>("_Znam");
    note(size, PROBE_CALLER);
    return real(size);
}
void *operator new(size_t size, const std::nothrow_t &tag) noexcept
{
    static auto real = next<void *(*)(size_t, const std::nothrow_t &)>("_ZnwmRKSt9nothrow_t");
    note(size, PROBE_CALLER);
    return real(size, tag);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept
{
    static auto real = next<void *(*)(size_t, const std::nothrow_t &)>("_ZnamRKSt9nothrow_t");
    note(size, PROBE_CALLER);
    return real(size, tag);
}
void *operator new(size_t size, std::align_val_t align)
{
    static auto real = next<void *(*)(size_t, std::align_val_t)>("_ZnwmSt11align_val_t");
    note(size, PROBE_CALLER);
    return real(size, align);
}
void *operator new[](size_t size, std::align_val_t align)
{
    static auto real = next<void *(*)(size_t, std::align_val_t)>("_ZnamSt11align_val_t");
    note(size, PROBE_CALLER);
    return real(size, align);
}
void *operator new(size_t size, std::align_val_t align, const std::nothrow_t &tag) noexcept
{
    static auto real =
        next<void *(*)(size_t, std::align_val_t, const std::nothrow_t &)>("_ZnwmSt11align_val_tRKSt9nothrow_t");
    note(size, PROBE_CALLER);
    return real(size, align, tag);
}
void *operator new[](size_t size, std::align_val_t align, const std::nothrow_t &tag) noexcept
{
    static auto real =
        next<void *(*)(size_t, std::align_val_t, const std::nothrow_t &)>("_ZnamSt11align_val_tRKSt9nothrow_t");
    note(size, PROBE_CALLER);
    return real(size, align, tag);
}
