// shaderprep.cpp - copies a GLSL source into the run folder with the shared numbers of
// timeline.h written in as constants right after its "#version" line, then a "#line" so that
// the compiler's messages still name the lines of the file as it stands in shaders/; a line
// `#include "NAME"` takes the text of shaders/NAME (a piece that C++ shares, such as the
// opening scene's relief).
//
//   shaderprep SOURCE DESTINATION
#include "timeline.h"   // VANDREL_SHARED_NUMBERS

#include <cstdio>       // fopen, snprintf
#include <cstdlib>      // strtof
#include <string>

// Reads a whole file; false when it cannot be opened or read.
static bool readFile(const char *path, std::string *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The shortest decimal text that reads back as the same float, with a point so that GLSL
// takes it as a float.
static std::string floatText(float value)
{
    char text[48];
    if (value == (float)(long)value && value > -1e7f && value < 1e7f) {
        snprintf(text, sizeof text, "%.1f", (double)value);
        return text;
    }
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (strtof(text, nullptr) == value)
            break;
    }
    std::string s = text;
    return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
}

// The GLSL block: one float constant per shared number (a 4.1 shader wants no doubles here).
static std::string glslBlock()
{
    std::string block = "// shared numbers of the demo (src/timeline.h), written in by the build\n";
#define VANDREL_GLSL_NUMBER(type, name, value) \
    block += "const float " #name " = " + floatText((float)(value)) + ";\n";
    VANDREL_SHARED_NUMBERS(VANDREL_GLSL_NUMBER)
#undef VANDREL_GLSL_NUMBER
    return block;
}

// Splices each line `#include "NAME"` with the text of NAME beside the source (GLSL has no
// includes of its own). The spliced text counts as source string 1 in the compiler's messages,
// and "#line" returns to the source's own numbering after it. False when NAME cannot be read.
static bool spliceIncludes(const std::string &source, std::string *text)
{
    std::string folder = source.substr(0, source.find_last_of('/') + 1);
    std::string out;
    int line = 1;
    for (size_t at = 0; at < text->size(); line++) {
        size_t eol = text->find('\n', at);
        size_t end = eol == std::string::npos ? text->size() : eol + 1;
        std::string current = text->substr(at, end - at);
        at = end;
        if (current.compare(0, 10, "#include \"") != 0) {
            out += current;
            continue;
        }
        std::string name = current.substr(10, current.find('"', 10) - 10);
        std::string included;
        if (name.find('/') != std::string::npos || !readFile((folder + name).c_str(), &included)) {
            printf("shaderprep: [%s] cannot include [%s]\n", source.c_str(), name.c_str());
            return false;
        }
        out += "#line 1 1\n" + included + "\n#line " + std::to_string(line + 1) + " 0\n";
    }
    *text = out;
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        printf("shaderprep: usage: shaderprep SOURCE DESTINATION\n");
        return 2;
    }
    std::string text;
    if (!readFile(argv[1], &text)) {
        printf("shaderprep: [%s] cannot be read\n", argv[1]);
        return 1;
    }
    if (!spliceIncludes(argv[1], &text))
        return 1;
    // The block goes right after the "#version" directive (which only comments may precede),
    // and "#line" gives the next line its number in the source; a source without the
    // directive is copied unchanged.
    std::string out = text;
    size_t at = text.compare(0, 8, "#version") == 0 ? 0 : text.find("\n#version");
    if (at != std::string::npos) {
        size_t eol = text.find('\n', at ? at + 1 : 0);
        if (eol != std::string::npos) {
            int next = 2;
            for (size_t i = 0; i < eol; i++)
                next += text[i] == '\n';
            out = text.substr(0, eol + 1) + glslBlock() + "#line " + std::to_string(next) + "\n" +
                  text.substr(eol + 1);
        }
    }
    FILE *f = fopen(argv[2], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        printf("shaderprep: [%s] cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
