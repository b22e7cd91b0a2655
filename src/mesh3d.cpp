// mesh3d.cpp - Wavefront OBJ files as de-indexed triangle meshes.
//
// Every corner of every triangle becomes a vertex of its own (position, normal, texture
// coordinate, a constant grey colour); the index buffer counts 0, 1, 2, ... and all of it is
// uploaded once under one vertex array. The parser reads the file in lines of at most 199
// characters (a longer line goes on as a line of its own), takes "v", "vt", "vn" and "f"
// lines and ignores the rest. Numbers read like atof and atoi, with a fast exact path for
// plain decimals. Bad numbers never index outside the lists: see buildMesh.
#include "mesh3d.h"
#include <cstdio>     // fopen, fread, printf
#include <cstdlib>    // malloc, realloc, calloc, free, strtod
#include <cstring>    // memchr, memmove, memcpy
#include <climits>    // INT_MAX, INT_MIN
#include <sys/mman.h> // madvise: huge pages for the large arrays

// Lines are read as a 200-byte buffer would take them: 199 characters and the terminator.
static const size_t kLineBuffer = 200;
// File reading block: the first read takes 4 KB into a block on the stack, and the block
// grows fourfold on the heap whenever a read fills it, up to 256 KB. A small file needs no
// block from the heap at all (a fresh 256 KB block per file cost the OBJ fuzzer nine tenths
// of its time under AddressSanitizer). The OBJ fuzzer builds with a small first block
// (OBJ_FIRST_BLOCK), so that its short inputs cross blocks and grow them.
#ifndef OBJ_FIRST_BLOCK
#define OBJ_FIRST_BLOCK 4096
#endif
static const size_t kFirstBlock = OBJ_FIRST_BLOCK;
static const size_t kReadBlock = (size_t)1 << 18;
static_assert(kFirstBlock > kLineBuffer, "a block holds a whole line");
// Most faces a mesh can hold with every count still within 32 bits (12 colour floats each).
static const uint32_t kMaxFaces = UINT32_MAX / 12;
// Most elements of a parser list.
static const uint32_t kMaxList = UINT32_MAX / 2;

// Room for one more element: a list of count elements has the capacity that doubling from
// 64 gives, so the capacity need not be stored beside it.
template <typename T>
static bool growList(T **list, uint32_t count)
{
    if (count >= kMaxList)
        return false;
    size_t capacity = 0;
    if (count > 0) {
        capacity = 64;
        while (capacity < count)
            capacity *= 2;
    }
    if (count < capacity)
        return true;
    size_t grown = capacity ? capacity * 2 : 64;
    T *bigger = (T *)realloc(*list, grown * sizeof(T));
    if (!bigger)
        return false;
    *list = bigger;
    return true;
}

// Fields are separated by runs of spaces and newlines; returns the next one and its end.
static const char *nextField(const char **cursor, const char **end)
{
    const char *p = *cursor;
    while (*p == ' ' || *p == '\n')
        p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    const char *start = p;
    while (*p != '\0' && *p != ' ' && *p != '\n')
        p++;
    *cursor = p;
    *end = p;
    return start;
}

static bool isDigit(char c) { return (unsigned)(c - '0') < 10u; }
static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips leading blanks and one sign of the field [s, e), as atof and atoi do; returns where
// the digits start.
static const char *skipBlanksAndSign(const char *s, const char *e, bool *negative)
{
    while (s < e && isBlank(*s))
        s++;
    *negative = s < e && *s == '-';
    if (s < e && (*s == '+' || *s == '-'))
        s++;
    return s;
}

// atof on the field [s, e) through strtod, for what the fast path does not take.
static float slowFloat(const char *s, const char *e)
{
    char text[kLineBuffer];
    size_t n = (size_t)(e - s);
    if (n >= sizeof text)
        n = sizeof text - 1;
    memcpy(text, s, n);
    text[n] = '\0';
    return (float)strtod(text, nullptr);
}

// atof on the field [s, e), stored as float. Plain decimals with at most 19 significant
// digits and a power of ten within 1e±22 are exact in double (one rounding), so they give
// the same bits as strtod; everything else goes to strtod.
static float parseFloat(const char *s, const char *e)
{
    static const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative;
    const char *p = skipBlanksAndSign(s, e, &negative);
    uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    bool any = false;
    for (; p < e && isDigit(*p); p++) {
        any = true;
        if (mantissa == 0 && *p == '0')
            continue;
        if (digits == 19)
            return slowFloat(s, e);
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        digits++;
    }
    if (p < e && *p == '.') {
        for (p++; p < e && isDigit(*p); p++) {
            any = true;
            if (mantissa == 0 && *p == '0') {
                exponent--;
                continue;
            }
            if (digits == 19)
                return slowFloat(s, e);
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
            digits++;
            exponent--;
        }
    }
    if (!any)
        return slowFloat(s, e);    // inf, nan, or no number at all (0)
    if (p < e && (*p == 'x' || *p == 'X'))
        return slowFloat(s, e);    // hexadecimal
    if (p < e && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        bool negexp = false;
        if (q < e && (*q == '+' || *q == '-')) {
            negexp = *q == '-';
            q++;
        }
        if (q < e && isDigit(*q)) {
            int value = 0;
            for (; q < e && isDigit(*q); q++)
                if (value < 100000)
                    value = value * 10 + (*q - '0');
            exponent += negexp ? -value : value;
        }
    }
    if (mantissa == 0)
        return negative ? -0.0f : 0.0f;
    if (mantissa > ((uint64_t)1 << 53) || exponent < -22 || exponent > 22)
        return slowFloat(s, e);
    double value = (double)mantissa;
    value = exponent < 0 ? value / kPow10[-exponent] : value * kPow10[exponent];
    return (float)(negative ? -value : value);
}

// atoi on [s, e), saturating at the int range instead of overflowing.
static int parseInt(const char *s, const char *e)
{
    bool negative;
    const char *p = skipBlanksAndSign(s, e, &negative);
    long long value = 0;
    for (; p < e && isDigit(*p); p++)
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (*p - '0');
    if (negative)
        return value > (long long)INT_MAX + 1 ? INT_MIN : (int)-value;
    return value > INT_MAX ? INT_MAX : (int)value;
}

// An OBJ number as a 1-based list position: negative counts back from the list's current
// end; 0, or a position before the start, becomes 0 ("none").
static unsigned int resolveIndex(int number, uint32_t listlength)
{
    if (number > 0)
        return (unsigned int)number;
    if (number < 0) {
        long long position = (long long)listlength + number + 1;
        return position >= 1 ? (unsigned int)position : 0u;
    }
    return 0u;
}

// Appends one "v" or "vn" line: the three numbers after the keyword (missing ones read 0).
void addVertices(const char *line, VertexCoord **vertices, uint32_t *count)
{
    if (!growList(vertices, *count)) {
        printf("Mesh list too long, line dropped: %.40s\n", line);
        return;
    }
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    const char *cursor = line, *end = line;
    if (nextField(&cursor, &end)) {
        for (int i = 0; i < 3; i++) {
            const char *field = nextField(&cursor, &end);
            if (!field)
                break;
            xyz[i] = parseFloat(field, end);
        }
    }
    (*vertices)[*count] = VertexCoord{xyz[0], xyz[1], xyz[2]};
    ++*count;
}

// Appends one "vt" line: u and v (a third number is ignored, missing ones read 0).
void addTexCoords(const char *line, TexCoord **texcoords, uint32_t *count)
{
    if (!growList(texcoords, *count)) {
        printf("Mesh list too long, line dropped: %.40s\n", line);
        return;
    }
    float uv[2] = {0.0f, 0.0f};
    const char *cursor = line, *end = line;
    if (nextField(&cursor, &end)) {
        for (int i = 0; i < 2; i++) {
            const char *field = nextField(&cursor, &end);
            if (!field)
                break;
            uv[i] = parseFloat(field, end);
        }
    }
    (*texcoords)[*count] = TexCoord{uv[0], uv[1]};
    ++*count;
}

// Appends the triangle of the first three corners of an "f" line (p, p/t, p//n or p/t/n).
void addIndices(const char *line, Index **indices, uint32_t *count, uint32_t vnum, uint32_t tnum,
                uint32_t nnum)
{
    Index face = {};
    const char *cursor = line, *end = line;
    if (!nextField(&cursor, &end))
        return;
    for (int c = 0; c < 3; c++) {
        const char *field = nextField(&cursor, &end);
        if (!field)
            return;    // fewer than three corners: no triangle
        // Up to three parts cut at '/'; an empty part reads 0.
        const char *slash1 = (const char *)memchr(field, '/', (size_t)(end - field));
        const char *partEnd = slash1 ? slash1 : end;
        face.vertices[c] = resolveIndex(parseInt(field, partEnd), vnum);
        if (slash1) {
            const char *second = slash1 + 1;
            const char *slash2 = (const char *)memchr(second, '/', (size_t)(end - second));
            partEnd = slash2 ? slash2 : end;
            face.texcoords[c] = resolveIndex(parseInt(second, partEnd), tnum);
            if (slash2)
                face.normals[c] = resolveIndex(parseInt(slash2 + 1, end), nnum);
        }
    }
    if (*count >= kMaxFaces || !growList(indices, *count)) {
        printf("Mesh too large, face dropped: %.40s\n", line);
        return;
    }
    (*indices)[*count] = face;
    ++*count;
}

// A zeroed array, released with free(). The first touch of each fresh 4 KB page costs tens
// of microseconds on the machines the demo is built on, so arrays of 4 MB and more are asked
// for in 2 MB pages (transparent huge pages on request; plain pages where there are none).
static void *allocZeroed(size_t count, size_t size)
{
    const size_t huge = (size_t)2 << 20;
    size_t bytes = count * size;
    if (bytes < 2 * huge)
        return calloc(count, size);
    size_t rounded = (bytes + huge - 1) & ~(huge - 1);
    void *block = aligned_alloc(huge, rounded);
    if (!block)
        return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE);
    memset(block, 0, bytes);
    return block;
}

// Allocates the five arrays for vertexnum vertices (at least one element each, zeroed).
static bool allocateArrays(Mesh3D *mesh, size_t vertexnum)
{
    size_t n = vertexnum ? vertexnum : 1;
    mesh->vertices = (float *)allocZeroed(3 * n, sizeof(float));
    mesh->normals = (float *)allocZeroed(3 * n, sizeof(float));
    mesh->colors = (float *)allocZeroed(4 * n, sizeof(float));
    mesh->texcoords = (float *)allocZeroed(2 * n, sizeof(float));
    mesh->indices = (uint32_t *)allocZeroed(n, sizeof(uint32_t));
    if (mesh->vertices && mesh->normals && mesh->colors && mesh->texcoords && mesh->indices)
        return true;
    free(mesh->vertices);
    free(mesh->normals);
    free(mesh->colors);
    free(mesh->texcoords);
    free(mesh->indices);
    return false;
}

// True when all three position numbers of the face lie within the position list.
static bool faceUsable(const Index &face, uint32_t vnum)
{
    for (int j = 0; j < 3; j++)
        if (face.vertices[j] == 0 || face.vertices[j] > vnum)
            return false;
    return true;
}

// The de-indexed mesh: one vertex per face corner, faces with unusable positions left out.
Mesh3D *buildMesh(const Index *indices, uint32_t icount, const VertexCoord *vertices, uint32_t vnum,
                  const VertexCoord *normals, uint32_t ncount, const TexCoord *texcoords,
                  uint32_t tcount)
{
    uint32_t faces = 0;
    for (uint32_t i = 0; i < icount; i++)
        if (faceUsable(indices[i], vnum))
            faces++;
    if (faces > kMaxFaces)
        faces = kMaxFaces;

    Mesh3D *mesh = (Mesh3D *)calloc(1, sizeof(Mesh3D));
    if (!mesh) {
        puts("No memory for a mesh");
        return nullptr;
    }
    if (!allocateArrays(mesh, (size_t)faces * 3)) {
        printf("No memory for a mesh of %u triangles; it stays empty\n", faces);
        faces = 0;
        if (!allocateArrays(mesh, 0)) {
            free(mesh);
            return nullptr;
        }
    }
    mesh->vcount = faces * 9;
    mesh->ncount = faces * 9;
    mesh->ccount = faces * 12;
    mesh->tcount = faces * 6;
    mesh->icount = faces * 3;

    uint32_t k = 0;
    for (uint32_t i = 0; i < icount && k < mesh->icount; i++) {
        const Index &face = indices[i];
        if (!faceUsable(face, vnum))
            continue;
        for (int j = 0; j < 3; j++, k++) {
            const VertexCoord &p = vertices[face.vertices[j] - 1];
            mesh->vertices[3 * k] = p.x;
            mesh->vertices[3 * k + 1] = p.y;
            mesh->vertices[3 * k + 2] = p.z;
            mesh->colors[4 * k] = 0.6f;
            mesh->colors[4 * k + 1] = 0.6f;
            mesh->colors[4 * k + 2] = 0.6f;
            mesh->colors[4 * k + 3] = 1.0f;
            mesh->indices[k] = k;
            // Normals and texture coordinates outside their lists stay zero.
            uint32_t n = face.normals[j];
            if (ncount > 0 && n >= 1 && n <= ncount) {
                mesh->normals[3 * k] = normals[n - 1].x;
                mesh->normals[3 * k + 1] = normals[n - 1].y;
                mesh->normals[3 * k + 2] = normals[n - 1].z;
            }
            uint32_t t = face.texcoords[j];
            if (tcount > 0 && t >= 1 && t <= tcount) {
                mesh->texcoords[2 * k] = texcoords[t - 1].u;
                mesh->texcoords[2 * k + 1] = texcoords[t - 1].v;
            }
        }
    }
    return mesh;
}

// One array buffer filled from data and fed to attribute location with size floats.
static void uploadAttribute(GLuint buffer, const float *data, uint32_t floats, GLenum usage,
                            GLuint location, GLint size)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)floats * 4, data, usage);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(location);
}

// The vertex array with positions, normals, colours and texture coordinates at locations
// 0 to 3 and the index buffer recorded in it.
void createOpenGLBinding(Mesh3D *mesh)
{
    glGenVertexArrays(1, &mesh->vao);
    glBindVertexArray(mesh->vao);
    glGenBuffers(5, mesh->vbo);
    uploadAttribute(mesh->vbo[0], mesh->vertices, mesh->vcount, GL_DYNAMIC_DRAW, 0, 3);
    uploadAttribute(mesh->vbo[1], mesh->normals, mesh->ncount, GL_STATIC_DRAW, 1, 3);
    uploadAttribute(mesh->vbo[2], mesh->colors, mesh->ccount, GL_STATIC_DRAW, 2, 4);
    uploadAttribute(mesh->vbo[3], mesh->texcoords, mesh->tcount, GL_STATIC_DRAW, 3, 2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->vbo[4]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)mesh->icount * 4, mesh->indices,
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// One line of the file (NUL-terminated, newline included if it had one) into the lists.
struct ObjLists {
    VertexCoord *positions = nullptr;
    VertexCoord *normals = nullptr;
    TexCoord *texcoords = nullptr;
    Index *faces = nullptr;
    uint32_t pcount = 0, ncount = 0, tcount = 0, fcount = 0;
};

static void parseLine(const char *line, ObjLists &lists)
{
    if (line[0] == '#')
        return;
    if (line[0] == 'v') {
        if (line[1] == ' ')
            addVertices(line, &lists.positions, &lists.pcount);
        else if (line[1] == 't')
            addTexCoords(line, &lists.texcoords, &lists.tcount);
        else if (line[1] == 'n')
            addVertices(line, &lists.normals, &lists.ncount);
    } else if (line[0] == 'f' && line[1] == ' ') {
        addIndices(line, &lists.faces, &lists.fcount, lists.pcount, lists.tcount, lists.ncount);
    }
}

// Parses the open file line by line (as a 200-byte line buffer reads it) and builds the mesh.
Mesh3D *readOBJ(FILE *fp, const char *name)
{
    if (!name)
        name = "(unnamed)";
    ObjLists lists;
    char first[kFirstBlock + 1];
    char *block = first;
    size_t capacity = kFirstBlock;
    if (!fp) {
        printf("Cannot load mesh \"%s\": no file\n", name);
    } else {
        size_t have = 0, pos = 0;
        bool ended = false, filled = false;
        for (;;) {
            // Keep at least one whole line buffer's worth ahead of the cursor.
            if (!ended && have - pos < kLineBuffer) {
                memmove(block, block + pos, have - pos);
                have -= pos;
                pos = 0;
                // The last read filled the block: the file is larger, read it in larger steps
                // (a block that cannot grow keeps its size).
                if (filled && capacity < kReadBlock) {
                    char *larger = (char *)malloc(4 * capacity + 1);
                    if (larger) {
                        memcpy(larger, block, have);
                        if (block != first)
                            free(block);
                        block = larger;
                        capacity *= 4;
                    }
                }
                size_t want = capacity - have;
                size_t got = fread(block + have, 1, want, fp);
                have += got;
                filled = got == want;
                if (got == 0)
                    ended = true;
                continue;
            }
            if (pos >= have)
                break;
            char *line = block + pos;
            size_t limit = have - pos < kLineBuffer - 1 ? have - pos : kLineBuffer - 1;
            const char *newline = (const char *)memchr(line, '\n', limit);
            size_t length = newline ? (size_t)(newline - line) + 1 : limit;
            char saved = line[length];
            line[length] = '\0';
            parseLine(line, lists);
            line[length] = saved;
            pos += length;
        }
        if (ferror(fp))
            printf("Cannot load mesh \"%s\": read error, the mesh keeps what was read\n", name);
        if (block != first)
            free(block);
    }
    Mesh3D *mesh = buildMesh(lists.faces, lists.fcount, lists.positions, lists.pcount,
                             lists.normals, lists.ncount, lists.texcoords, lists.tcount);
    free(lists.positions);
    free(lists.normals);
    free(lists.texcoords);
    free(lists.faces);
    return mesh;
}

// Loads and uploads an OBJ file; a file that cannot be opened gives an empty mesh.
Mesh3D *loadOBJ(const char *filename)
{
    FILE *fp = filename ? fopen(filename, "r") : nullptr;
    Mesh3D *mesh;
    if (!fp) {
        printf("Cannot load mesh \"%s\": cannot open the file\n", filename ? filename : "(null)");
        mesh = buildMesh(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    } else {
        mesh = readOBJ(fp, filename);
        fclose(fp);
    }
    if (mesh)
        createOpenGLBinding(mesh);
    return mesh;
}

// Binds the vertex array and draws all indices as triangles; always 0.
int drawMesh3D(Mesh3D *mesh)
{
    if (!mesh)
        return 0;
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)mesh->icount, GL_UNSIGNED_INT, nullptr);
    return 0;
}

// Frees the arrays, deletes the buffers and the vertex array, frees the record; always 0.
int freeMesh3D(Mesh3D *mesh)
{
    if (!mesh)
        return 0;
    free(mesh->vertices);
    free(mesh->colors);
    free(mesh->texcoords);
    free(mesh->normals);
    free(mesh->indices);
    if (mesh->vao != 0) {    // a mesh from readOBJ alone never reached GL
        glDeleteBuffers(5, mesh->vbo);
        glDeleteVertexArrays(1, &mesh->vao);
    }
    free(mesh);
    return 0;
}
