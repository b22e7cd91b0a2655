// texture.cpp - PNG images as 2D GL textures (linear filtering, repeat wrapping).
//
// libpng decodes straight into one block, bottom row first: the row table hands libpng the
// rows in reverse, so no flip pass is needed. Every PNG kind is brought to 8-bit samples
// (palettes and 1/2/4-bit grey expanded, 16-bit scaled down, tRNS turned into alpha) and
// uploaded by channel count: 4 RGBA, 3 RGB, 2 RG (grey, alpha), 1 RED (grey). A file that
// cannot be used prints one line naming it and gives the name 0; libpng's errors are caught
// with setjmp and nothing half-built is left behind.
//
// The loader's blocks are its own mappings of whole 2 MB pages, used again from image to
// image while the director loads and unmapped when it is done; a texture with mipmaps gets
// storage for its whole chain at once and the loader makes the chain (see Mipmaps below).
#include "texture.h"
#include <png.h>      // libpng read structures, transformations, png_jmpbuf
#include <csetjmp>    // setjmp for libpng's error exits
#include <cstdarg>    // va_list for the refusal line
#include <cstdio>     // fopen, fread, printf, snprintf
#include <cstdlib>    // malloc, aligned_alloc, free
#include <sys/mman.h> // madvise: huge pages for large images
#include <condition_variable>
#include <cstdint>    // uintptr_t: aligning the blocks
#include <cstring>    // strcmp
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Largest side accepted whatever GL allows, and the largest decoded image in bytes.
static const int kMaxSide = 16384;
static const size_t kMaxImageBytes = (size_t)256 << 20;

// ---- working images -----------------------------------------------------------------
// The first touch of each fresh 4 KB page costs tens of microseconds on the machines the demo
// is built on, and the demo's images come to about 100 MB. The loader decodes into blocks of
// whole 2 MB pages, mapped 2 MB-aligned and asked for as transparent huge pages (plain pages
// where the kernel offers none), and while the director loads (between beginDecodingAhead and
// endDecodingAhead) a block whose texture is made waits for the next image instead of going
// back: the pages are touched once for all the images. Outside that, a block goes at once.
// decodePNG's images are plain malloc blocks, for callers that free() them.

// A working image: its samples and the size of the mapping they sit in (0: a malloc block).
struct Pixels {
    unsigned char *data = nullptr;
    size_t mapped = 0;
};

// What the second thread of decoding ahead (below) touches is made once and never destroyed:
// an exit() during loading (a fatal error, a toolkit's error callback) runs the static
// destructors while that thread may be waiting on a condition variable, whose destruction then
// blocks for ever, or decoding into a list that would be gone. The process's end takes the
// thread with it, wherever it is.
static const size_t kBlockAlign = (size_t)2 << 20;             // one huge page
static std::mutex &blockLock = *new std::mutex;                  // guards spareBlocks and keepingBlocks
static std::vector<Pixels> &spareBlocks = *new std::vector<Pixels>;   // mapped blocks waiting for an image
static bool keepingBlocks = false;                               // while the director loads

// A fresh mapping of at least `bytes`, 2 MB-aligned, asked for in huge pages; data nullptr when
// the system has no memory for it.
static Pixels mapBlock(size_t bytes)
{
    Pixels p;
    size_t size = (bytes + kBlockAlign - 1) & ~(kBlockAlign - 1);
    void *raw = mmap(nullptr, size + kBlockAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return p;
    // Trim the mapping to a 2 MB boundary at both ends: huge pages need the alignment.
    uintptr_t start = ((uintptr_t)raw + kBlockAlign - 1) & ~(uintptr_t)(kBlockAlign - 1);
    size_t head = start - (uintptr_t)raw;
    if (head)
        munmap(raw, head);
    if (kBlockAlign - head)
        munmap((void *)(start + size), kBlockAlign - head);
    madvise((void *)start, size, MADV_HUGEPAGE);
    p.data = (unsigned char *)start;
    p.mapped = size;
    return p;
}

// A block for an image of `bytes`: the smallest spare one it fits in, or a fresh one.
static Pixels takeBlock(size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(blockLock);
        size_t best = spareBlocks.size();
        for (size_t i = 0; i < spareBlocks.size(); i++)
            if (spareBlocks[i].mapped >= bytes && (best == spareBlocks.size() || spareBlocks[i].mapped < spareBlocks[best].mapped))
                best = i;
        if (best < spareBlocks.size()) {
            Pixels p = spareBlocks[best];
            spareBlocks.erase(spareBlocks.begin() + (long)best);
            return p;
        }
    }
    return mapBlock(bytes);
}

// An image's memory given back: a malloc block is freed; a mapped one waits for the next image
// while the director loads and is unmapped otherwise.
static void releasePixels(Pixels p)
{
    if (!p.data)
        return;
    if (!p.mapped) {
        free(p.data);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(blockLock);
        if (keepingBlocks) {
            spareBlocks.push_back(p);
            return;
        }
    }
    munmap(p.data, p.mapped);
}

// Blocks are kept for the next image from now on (keep true), or every spare one is unmapped.
static void keepBlocks(bool keep)
{
    std::lock_guard<std::mutex> lock(blockLock);
    keepingBlocks = keep;
    if (keep)
        return;
    for (Pixels &p : spareBlocks)
        munmap(p.data, p.mapped);
    spareBlocks.clear();
}

// What libpng reported when it gave up, for the one-line message.
struct PngFailure {
    char message[160];
};

// libpng error callback: keeps the message and leaves through the setjmp point.
static void pngError(png_structp png, png_const_charp message)
{
    PngFailure *failure = (PngFailure *)png_get_error_ptr(png);
    snprintf(failure->message, sizeof failure->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

// libpng warning callback: warnings (bad ancillary chunks, odd profiles) do not stop a load.
static void pngWarning(png_structp, png_const_charp)
{
}

// The one line of a refused file, unless the decoding is a quiet try ahead of time.
static void refuse(bool quiet, const char *format, ...)
{
    if (quiet)
        return;
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

// The decoding proper, with libpng's setjmp exit; see decodePNG. The image goes into one of the
// loader's blocks when `inBlock`, into a malloc block otherwise; data nullptr on failure.
static Pixels decode(FILE *fp, const char *name, int maxsize, int *width, int *height, int *channels,
                     bool quiet, bool inBlock)
{
    Pixels none;
    unsigned char signature[8];
    if (!fp || fread(signature, 1, sizeof signature, fp) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        refuse(quiet, "Cannot load texture \"%s\": not a PNG file\n", name);
        return none;
    }

    PngFailure failure = {"libpng error"};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop endinfo = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || !endinfo) {
        refuse(quiet, "Cannot load texture \"%s\": out of memory for the decoder\n", name);
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, endinfo ? &endinfo : nullptr);
        return none;
    }

    // Changed after setjmp and read after a longjmp, hence volatile.
    unsigned char *volatile image = nullptr;
    volatile size_t mapped = 0;
    png_bytep *volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        refuse(quiet, "Cannot load texture \"%s\": %s\n", name, failure.message);
        png_destroy_read_struct(&png, &info, &endinfo);
        Pixels failed;
        failed.data = image;
        failed.mapped = mapped;
        releasePixels(failed);
        free(rows);
        return none;
    }

    png_init_io(png, fp);
    png_set_sig_bytes(png, sizeof signature);
    png_read_info(png, info);

    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > (png_uint_32)maxsize || h > (png_uint_32)maxsize) {
        refuse(quiet, "Cannot load texture \"%s\": %u x %u is larger than the %d texel limit\n",
               name, (unsigned)w, (unsigned)h, maxsize);
        png_destroy_read_struct(&png, &info, &endinfo);
        return none;
    }

    // Bring every kind to 8-bit samples before the sizes are taken.
    int colortype = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colortype == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colortype == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int c = png_get_channels(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    if (c < 1 || c > 4 || png_get_bit_depth(png, info) != 8 || rowbytes != (size_t)w * c) {
        refuse(quiet, "Cannot load texture \"%s\": unsupported pixel layout\n", name);
        png_destroy_read_struct(&png, &info, &endinfo);
        return none;
    }
    if (rowbytes * h > kMaxImageBytes) {
        refuse(quiet, "Cannot load texture \"%s\": %u x %u is larger than the %zu MB image limit\n",
               name, (unsigned)w, (unsigned)h, kMaxImageBytes >> 20);
        png_destroy_read_struct(&png, &info, &endinfo);
        return none;
    }

    Pixels block;
    if (inBlock)
        block = takeBlock(rowbytes * h);
    else
        block.data = (unsigned char *)malloc(rowbytes * h);
    image = block.data;
    mapped = block.mapped;
    rows = (png_bytep *)malloc(sizeof(png_bytep) * h);
    if (!image || !rows) {
        refuse(quiet, "Cannot load texture \"%s\": out of memory for %u x %u\n", name, (unsigned)w, (unsigned)h);
        png_destroy_read_struct(&png, &info, &endinfo);
        releasePixels(block);
        free(rows);
        return none;
    }
    // The file's top row lands last in the block, so GL's t = 0 is the picture's bottom.
    for (png_uint_32 i = 0; i < h; i++)
        rows[h - 1 - i] = image + rowbytes * i;
    png_read_image(png, rows);
    png_read_end(png, endinfo);    // reaches IEND: a file cut short after the pixels fails here

    png_destroy_read_struct(&png, &info, &endinfo);
    free(rows);
    *width = (int)w;
    *height = (int)h;
    *channels = c;
    return block;
}

// Decodes the PNG in fp into 8-bit samples, bottom row first; nullptr and a line on failure.
unsigned char *decodePNG(FILE *fp, const char *name, int maxsize, int *width, int *height,
                         int *channels)
{
    return decode(fp, name ? name : "(unnamed)", maxsize, width, height, channels, false, false).data;
}

// The largest side this GL takes, within the loader's own cap.
static int textureSizeLimit()
{
    GLint maxsize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxsize);
    return maxsize <= 0 || maxsize > kMaxSide ? kMaxSide : maxsize;
}

// Decodes a PNG file into one of the loader's blocks; data nullptr, and a line unless quiet,
// when it cannot be used.
static Pixels decodeFile(const char *filename, int maxsize, int *width, int *height, int *channels, bool quiet)
{
    FILE *fp = filename ? fopen(filename, "rb") : nullptr;
    if (!fp) {
        refuse(quiet, "Cannot load texture \"%s\": cannot open the file\n", filename ? filename : "(null)");
        return Pixels();
    }
    Pixels image = decode(fp, filename, maxsize, width, height, channels, quiet, true);
    fclose(fp);
    return image;
}

// ---- decoding ahead ---------------------------------------------------------------------
// While the director loads, a second thread decodes the files it was handed, in that order
// (the order the director loads them), and the loaders take an image decoded ahead instead of
// reading the file: decoding took a fifth of the start-up's CPU time in a profile, and the
// drawing thread meanwhile reads meshes, compiles shaders and uploads. A file the second
// thread has not reached yet is decoded by the thread that asks for it (and skipped by the
// other); one it is decoding is waited for; one it could not decode is read again by the
// thread that asks, which prints the one line as it always did. No GL call is made on the
// second thread.

// One file of the list and what became of it.
struct Ahead {
    std::string name;                 // as callers name it
    enum { WAITING, DECODING, DECODED, TAKEN } state = WAITING;
    Pixels image;                     // when DECODED: the samples (data nullptr: it failed)
    int width = 0, height = 0, channels = 0;
    size_t bytes = 0;                 // of image, counted in heldBytes until it is taken
};

// Never destroyed, as the blocks' list above.
static std::vector<Ahead> &ahead = *new std::vector<Ahead>;   // the files handed over, in loading order
static std::mutex &aheadLock = *new std::mutex;              // guards ahead, heldBytes and stopping
// A file decoded or taken, or the end asked for.
static std::condition_variable &aheadMoved = *new std::condition_variable;
// A pointer, not an object: a process that ends while it runs (exit on a fatal error during
// loading) must not meet a joinable thread's destructor, which would abort it.
static std::thread *aheadThread = nullptr;
static size_t heldBytes = 0;                // decoded images nobody has taken yet
static bool stopping = false;
static int aheadSizeLimit = kMaxSide;

// The second thread keeps at most this much decoded ahead of what was taken (the night sky
// and a logo), so that the blocks of images already uploaded serve the next ones.
static const size_t kAheadBytes = (size_t)32 << 20;

// The second thread: the next waiting file, decoded quietly, until none is left.
static void decodeAhead()
{
    std::unique_lock<std::mutex> lock(aheadLock);
    for (;;) {
        aheadMoved.wait(lock, [] { return stopping || heldBytes < kAheadBytes; });
        Ahead *next = nullptr;
        for (Ahead &a : ahead)
            if (a.state == Ahead::WAITING) {
                next = &a;
                break;
            }
        if (stopping || !next)
            return;
        next->state = Ahead::DECODING;
        std::string name = next->name;
        lock.unlock();
        int w = 0, h = 0, c = 0;
        Pixels image = decodeFile(name.c_str(), aheadSizeLimit, &w, &h, &c, true);
        lock.lock();
        next->image = image;   // ahead does not change size while the thread runs
        next->width = w;
        next->height = h;
        next->channels = c;
        next->bytes = image.data ? (size_t)w * h * c : 0;
        next->state = Ahead::DECODED;
        heldBytes += next->bytes;
        aheadMoved.notify_all();
    }
}

void beginDecodingAhead(const char *const *files, int count)
{
    endDecodingAhead();
    keepBlocks(true);
    for (int i = 0; i < count; i++) {
        if (!files[i])
            continue;
        Ahead a;
        a.name = files[i];
        ahead.push_back(a);
    }
    if (ahead.empty())
        return;
    aheadSizeLimit = textureSizeLimit();
    stopping = false;
    try {
        aheadThread = new std::thread(decodeAhead);
    } catch (const std::exception &) {   // no thread or no memory for one
        ahead.clear();   // every load reads its own file
    }
}

void endDecodingAhead()
{
    {
        std::lock_guard<std::mutex> lock(aheadLock);
        stopping = true;
    }
    aheadMoved.notify_all();
    if (aheadThread) {
        aheadThread->join();
        delete aheadThread;
        aheadThread = nullptr;
    }
    for (Ahead &a : ahead)
        releasePixels(a.image);   // decoded for nothing: a file nobody asked for
    ahead.clear();
    heldBytes = 0;
    keepBlocks(false);   // loading is over: the blocks go back to the system
}

// The image of filename decoded ahead, waited for if it is being decoded; data nullptr when
// the caller is to decode it itself (not in the list, not reached yet, or it failed ahead).
static Pixels takeAhead(const char *filename, int *width, int *height, int *channels)
{
    std::unique_lock<std::mutex> lock(aheadLock);
    for (Ahead &a : ahead) {
        if (a.name != filename || a.state == Ahead::TAKEN)
            continue;
        aheadMoved.wait(lock, [&] { return a.state != Ahead::DECODING; });
        Pixels image = a.image;   // data nullptr unless decoded ahead
        heldBytes -= a.bytes;
        *width = a.width;
        *height = a.height;
        *channels = a.channels;
        a.image = Pixels();
        a.bytes = 0;
        a.state = Ahead::TAKEN;
        aheadMoved.notify_all();
        return image;
    }
    return Pixels();
}

// ---- mipmaps ---------------------------------------------------------------------------
// The loader makes a texture's mipmap chain itself: asked for it (glGenerateMipmap), llvmpipe
// blits level after level and spends most of that time compiling code with LLVM; the demo's
// start-up at 1280x720 took 0.4 s longer that way (median of ten starts).

// The number of levels down to 1 x 1.
static int mipLevels(int width, int height)
{
    int levels = 1;
    for (int side = width > height ? width : height; side > 1; side /= 2)
        levels++;
    return levels;
}

// A side of the next level: half, rounded down, and never below 1.
static int halfSide(int side)
{
    return side > 1 ? side / 2 : 1;
}

// One side's sampling for the next level: where each new texel's centre falls on the level
// above, as the two texels it lies between and the weight of the second.
struct Tap {
    int first, second;
    float weight;
};

static void sideTaps(int from, int to, Tap *taps)
{
    float scale = (float)from / (float)to;
    for (int i = 0; i < to; i++) {
        float at = (i + 0.5f) * scale - 0.5f;
        int first = (int)at;   // at is never below 0: scale is at least 1
        taps[i].first = first;
        taps[i].second = first + 1 < from ? first + 1 : first;
        taps[i].weight = at - (float)first;
    }
}

// The next level (dw x dh) of an image (sw x sh, `channels` samples a texel) as GL's linear
// blit makes it: each texel samples the level above bilinearly at its centre, so a side that
// halves exactly averages pairs, an odd side blends three texels, a side of 1 stays put.
static void nextLevel(const unsigned char *src, int sw, int sh, unsigned char *dst, int dw, int dh, int channels)
{
    if (sw == 2 * dw && sh == 2 * dh) {   // the common case: 2 x 2 texels each, in integers
        size_t row = (size_t)sw * channels;
        for (int y = 0; y < dh; y++) {
            const unsigned char *a = src + row * 2 * y, *b = a + row;
            unsigned char *out = dst + (size_t)dw * channels * y;
            for (int x = 0; x < dw; x++, a += 2 * channels, b += 2 * channels)
                for (int c = 0; c < channels; c++)
                    *out++ = (unsigned char)((a[c] + a[c + channels] + b[c] + b[c + channels] + 2) >> 2);
        }
        return;
    }
    std::vector<Tap> xs((size_t)dw), ys((size_t)dh);
    sideTaps(sw, dw, xs.data());
    sideTaps(sh, dh, ys.data());
    for (int y = 0; y < dh; y++) {
        const unsigned char *r0 = src + (size_t)sw * channels * ys[y].first;
        const unsigned char *r1 = src + (size_t)sw * channels * ys[y].second;
        float fy = ys[y].weight;
        unsigned char *out = dst + (size_t)dw * channels * y;
        for (int x = 0; x < dw; x++) {
            size_t i0 = (size_t)xs[x].first * channels, i1 = (size_t)xs[x].second * channels;
            float fx = xs[x].weight;
            for (int c = 0; c < channels; c++) {
                float top = r0[i0 + c] + (r0[i1 + c] - r0[i0 + c]) * fx;
                float bottom = r1[i0 + c] + (r1[i1 + c] - r1[i0 + c]) * fx;
                *out++ = (unsigned char)(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
}

// Uploads levels 1 and below of the bound texture, each made from the one before out of
// `image` (level 0, width x height); false, with nothing uploaded, when there is no memory
// for them.
static bool uploadLowerLevels(const unsigned char *image, int width, int height, int channels,
                              GLenum format, bool immutable)
{
    const int levels = mipLevels(width, height);
    if (levels == 1)
        return true;   // a 1 x 1 image is its own chain
    size_t bytes = 0;
    for (int n = 1, w = width, h = height; n < levels; n++) {
        w = halfSide(w);
        h = halfSide(h);
        bytes += (size_t)w * h * channels;
    }
    Pixels chain = takeBlock(bytes);
    if (!chain.data)
        return false;
    const unsigned char *above = image;
    unsigned char *level = chain.data;
    int w = width, h = height;
    for (int n = 1; n < levels; n++) {
        int lw = halfSide(w), lh = halfSide(h);
        nextLevel(above, w, h, level, lw, lh, channels);
        if (immutable)
            glTexSubImage2D(GL_TEXTURE_2D, n, 0, 0, lw, lh, format, GL_UNSIGNED_BYTE, level);
        else
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, lw, lh, 0, format, GL_UNSIGNED_BYTE, level);
        above = level;
        level += (size_t)lw * lh * channels;
        w = lw;
        h = lh;
    }
    releasePixels(chain);
    return true;
}

// ---- textures ---------------------------------------------------------------------------

// True when this context can make immutable storage (GL 4.2, or 4.1 with the extension).
static bool hasTextureStorage()
{
#ifdef VANDREL_GLEW
    if (!glTexStorage2D)
        return false;
#endif
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 2))
        return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const char *name = (const char *)glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (name && !strcmp(name, "GL_ARB_texture_storage"))
            return true;
    }
    return false;
}

// Loads a PNG file into a new bound texture, level 0 alone or (mipmapped) with its whole
// mipmap chain and read through minfilter; 0 and a line on standard output on failure.
static GLuint loadTexture(const char *filename, bool mipmapped, GLenum minfilter)
{
    int width = 0, height = 0, channels = 0;
    Pixels image = filename ? takeAhead(filename, &width, &height, &channels) : Pixels();
    if (!image.data)
        image = decodeFile(filename, textureSizeLimit(), &width, &height, &channels, false);
    if (!image.data)
        return 0;

    GLenum format;
    switch (channels) {
    case 4: format = GL_RGBA; break;
    case 3: format = GL_RGB; break;
    case 2: format = GL_RG; break;
    default: format = GL_RED; break;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rows are tightly packed; odd row lengths need byte alignment for the upload.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool immutable = mipmapped && hasTextureStorage();
    if (immutable) {
        // Storage for the whole chain at once: level 0 alone first would have the driver
        // allocate, clear and fill it, then do all of that again for the chain.
        glTexStorage2D(GL_TEXTURE_2D, mipLevels(width, height), GL_RGBA8, width, height);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, image.data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE, image.data);
    }
    if (mipmapped && !uploadLowerLevels(image.data, width, height, channels, format, immutable))
        glGenerateMipmap(GL_TEXTURE_2D);   // no memory for the loader's own chain: GL's
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    releasePixels(image);
    if (mipmapped)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)minfilter);
    return texture;
}

// Loads a PNG file into a new bound texture; 0 and a line on standard output on failure.
GLuint loadPNGTexture(const char *filename)
{
    return loadTexture(filename, false, GL_LINEAR);
}

// Loads a PNG file into a new bound texture with its mipmap chain, read through minfilter.
GLuint loadMipmappedPNGTexture(const char *filename, GLenum minfilter)
{
    return loadTexture(filename, true, minfilter);
}
