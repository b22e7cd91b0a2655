// driver_blocks.c - the GL driver's large working blocks kept for reuse, in the sanitizer
// build's tests (preloaded with the driver, tests/tests.cmake).
//
// llvmpipe takes a block of a few hundred kilobytes to a few megabytes for every chunk of
// vertices it shades and gives it back when the chunk is drawn. glibc hands the same memory out
// again; AddressSanitizer maps every such block afresh, marks its shadow and unmaps it when it
// leaves quarantine, so under the sanitizers those blocks were most of a frame's cost (the
// director's soak: 91 s, 36 s with them kept). This library stands in front of the sanitizer's
// malloc, free and realloc: a large request made by the driver itself gets one of the driver's
// earlier blocks that is free again (at most twice the size asked), and the driver's free keeps
// it for the next. Every other request, ours above all, goes straight on to the sanitizer, which
// checks it as before. The driver's blocks were never checked by the sanitizer (not
// instrumented code), and the kept ones stay reachable from the table, so LeakSanitizer is not
// misled either.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>

enum { LARGE = 128 * 1024, SLOTS = 32 };

struct Slot { void *block; size_t size; int busy; };
static struct Slot slots[SLOTS];   // a slot's block is set once and never changes
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static void *(*next_malloc)(size_t);
static void (*next_free)(void *);
static void *(*next_realloc)(void *, size_t);

// The sanitizer's functions, looked up at the first call (next_malloc last: once it is set,
// all three are).
static void resolve(void)
{
    if (__atomic_load_n(&next_malloc, __ATOMIC_ACQUIRE))
        return;
    next_realloc = (void *(*)(void *, size_t))dlsym(RTLD_NEXT, "realloc");
    next_free = (void (*)(void *))dlsym(RTLD_NEXT, "free");
    __atomic_store_n(&next_malloc, (void *(*)(size_t))dlsym(RTLD_NEXT, "malloc"), __ATOMIC_RELEASE);
}

static int fromDriver(const void *caller)
{
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "_dri.so");
}

static struct Slot *keptSlot(const void *p)
{
    for (int i = 0; p && i < SLOTS; i++)
        if (__atomic_load_n(&slots[i].block, __ATOMIC_ACQUIRE) == p)
            return &slots[i];
    return NULL;
}

void *malloc(size_t n)
{
    resolve();
    if (n < LARGE || !fromDriver(__builtin_return_address(0)))
        return next_malloc(n);
    void *p = NULL;
    pthread_mutex_lock(&lock);
    struct Slot *best = NULL;
    for (int i = 0; i < SLOTS; i++) {
        struct Slot *s = &slots[i];
        if (s->block && !s->busy && s->size >= n && s->size / 2 <= n && (!best || s->size < best->size))
            best = s;
    }
    if (best) {
        best->busy = 1;
        p = best->block;
    }
    pthread_mutex_unlock(&lock);
    if (p || !(p = next_malloc(n)))
        return p;
    pthread_mutex_lock(&lock);
    for (int i = 0; i < SLOTS; i++)
        if (!slots[i].block) {
            slots[i].size = n;
            slots[i].busy = 1;
            __atomic_store_n(&slots[i].block, p, __ATOMIC_RELEASE);
            break;
        }
    pthread_mutex_unlock(&lock);
    return p;
}

void free(void *p)
{
    resolve();
    struct Slot *s = keptSlot(p);
    if (!s) {
        next_free(p);
        return;
    }
    pthread_mutex_lock(&lock);
    s->busy = 0;
    pthread_mutex_unlock(&lock);
}

void *realloc(void *p, size_t n)
{
    resolve();
    struct Slot *s = keptSlot(p);
    if (!s)
        return next_realloc(p, n);
    void *q = next_malloc(n);
    if (q) {
        memcpy(q, p, n < s->size ? n : s->size);
        free(p);
    }
    return q;
}
