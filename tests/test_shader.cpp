// test_shader.cpp - shader sources to programs in a real GL 4.1 core context: the messages
// word for word, the missing and empty sources, link and validation failures, release and
// attribute binding.
#include "glcontext.h"
#include "foundation_helpers.h"
#include "shader.h"
#include "malloc_probe.h"

namespace {

// Neither input has a layout location, so the linker picks the locations and a test has to ask for
// them by name. Both inputs stay active once linked with a fragment shader that reads st.
const char *kVertex =
    "#version 410 core\n"
    "in vec3 vertex;\n"
    "in vec2 uv;\n"
    "out vec2 st;\n"
    "void main() { st = uv; gl_Position = vec4(vertex, 1.0); }\n";
const char *kFragment =
    "#version 410 core\n"
    "in vec2 st;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(st, 0.0, 1.0); }\n";
// The stray "+;" is a syntax error, so this source fails when it is compiled, before any link.
const char *kBrokenFragment =
    "#version 410 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0) +; }\n";
// Links, but both samplers sit on unit 0 until set: validation must refuse it.
const char *kMixedSamplers =
    "#version 410 core\n"
    "uniform sampler2D picture;\n"
    "uniform samplerCube cube;\n"
    "in vec2 st;\n"
    "out vec4 color;\n"
    "void main() { color = texture(picture, st) + texture(cube, vec3(st, 1.0)); }\n";

// The closing newline belongs to the constant, so tests can cut the message off the end of the
// output by its size alone.
const std::string kNoShader = "No shader for dinner\n";

}  // namespace

TEST(Shader, LoadsAFileExactlyAsWritten)
{
    REQUIRE_GL();
    std::string path = writeScratch("plain.vs", kVertex);
    GLuint shader = 0;
    std::string out = captureStdout([&] { shader = loadShader(GL_VERTEX_SHADER, path.c_str()); });
    ASSERT_NE(0u, shader);
    EXPECT_EQ("", out);
    // GL holds the file's bytes and one NUL: a file of n bytes is a string of length n.
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    EXPECT_EQ((GLint)strlen(kVertex) + 1, length);
    std::string source(length, '\0');
    glGetShaderSource(shader, length, nullptr, &source[0]);
    // The string was sized with room for GL's NUL, so it is compared as a C string; comparing
    // std::string objects would count that NUL as a difference.
    EXPECT_STREQ(kVertex, source.c_str());
    GLint type = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    EXPECT_EQ(GL_VERTEX_SHADER, type);
    glDeleteShader(shader);
}

TEST(Shader, MissingEmptyOrUnreadableSourceIsNoShader)
{
    REQUIRE_GL();
    std::string empty = writeScratch("empty.fs", "");
    // Three ways to have no source: a path that names nothing, a file of zero bytes, and a
    // directory, which exists but cannot be read as a file.
    const std::string cases[] = {scratchDir() + "/does-not-exist.fs", empty, scratchDir()};
    for (const std::string &path : cases) {
        // 99 is a marker: a 0 afterwards must have come from loadShader and not from the initial
        // value.
        GLuint shader = 99;
        std::string out = captureStdout([&] { shader = loadShader(GL_FRAGMENT_SHADER, path.c_str()); });
        EXPECT_EQ(0u, shader) << path;
        EXPECT_EQ(kNoShader, out) << path;
    }
    EXPECT_EQ(0u, createShader(GL_FRAGMENT_SHADER, nullptr));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(Shader, CompileErrorPrintsLogThenNoShader)
{
    REQUIRE_GL();
    std::string path = writeScratch("broken.fs", kBrokenFragment);
    GLuint shader = 99;
    std::string out = captureStdout([&] { shader = loadShader(GL_FRAGMENT_SHADER, path.c_str()); });
    EXPECT_EQ(0u, shader);
    // At least three characters of log must come before the message. The assertion also guards the
    // subtractions below: with shorter output they would wrap round and substr would throw.
    ASSERT_GT(out.size(), kNoShader.size() + 2);
    EXPECT_EQ(kNoShader, out.substr(out.size() - kNoShader.size()));
    std::string log = out.substr(0, out.size() - kNoShader.size());
    EXPECT_NE(std::string::npos, log.find("error")) << log;
    // The log ends its own line, so the fixed message starts on a fresh one.
    EXPECT_EQ('\n', log.back());
}

TEST(Shader, ProgramFromTwoGoodShadersIsSilent)
{
    REQUIRE_GL();
    std::string vs = writeScratch("good.vs", kVertex), fs = writeScratch("good.fs", kFragment);
    GLuint names[2];
    GLuint prg = 0;
    // Both loads and the link share one capture, so a message from any of the three steps fails
    // the test.
    std::string out = captureStdout([&] {
        names[0] = loadShader(GL_VERTEX_SHADER, vs.c_str());
        names[1] = loadShader(GL_FRAGMENT_SHADER, fs.c_str());
        prg = createProgram(2, names);
    });
    EXPECT_EQ("", out);
    ASSERT_NE(0u, prg);
    GLint status = 0;
    // This status is false until a program has been validated, so GL_TRUE shows that createProgram
    // validates as well as links.
    glGetProgramiv(prg, GL_VALIDATE_STATUS, &status);
    EXPECT_EQ(GL_TRUE, status);
    // The shaders stay attached, in array order, until deleteProgram.
    GLuint attached[4] = {0};
    GLsizei count = 0;
    // There is room for four names although two are expected, so an extra attached shader would
    // show in the count.
    glGetAttachedShaders(prg, 4, &count, attached);
    EXPECT_EQ(2, count);
    deleteProgram(prg, 2, names);
}

TEST(Shader, FailedStageGivesCompileLogThenLinkLog)
{
    REQUIRE_GL();
    // A program whose only other stage is a geometry shader cannot link on its own.
    const char *geometry =
        "#version 410 core\n"
        "layout(triangles) in;\n"
        "layout(triangle_strip, max_vertices = 3) out;\n"
        "void main() { for (int i = 0; i < 3; i++) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } }\n";
    std::string gs = writeScratch("pass.gs", geometry), fs = writeScratch("broken2.fs", kBrokenFragment);
    GLuint names[2];
    GLuint prg = 99;
    std::string out = captureStdout([&] {
        // The geometry shader compiles by itself; the broken fragment shader is what leaves a 0 in
        // the second slot.
        names[0] = loadShader(GL_GEOMETRY_SHADER, gs.c_str());
        names[1] = loadShader(GL_FRAGMENT_SHADER, fs.c_str());
        prg = createProgram(2, names);
    });
    EXPECT_NE(0u, names[0]);
    EXPECT_EQ(0u, names[1]);
    EXPECT_EQ(0u, prg);
    // The fixed message divides the output: the fragment shader's compile log stands before it and
    // the program's link log after it.
    size_t dinner = out.find(kNoShader);
    ASSERT_NE(std::string::npos, dinner) << out;
    EXPECT_GT(dinner, 0u);                                   // compile log before it
    EXPECT_GT(out.size(), dinner + kNoShader.size() + 1);    // link log after it
    EXPECT_EQ('\n', out.back());
    // Both the program and the second name are 0 here, yet the geometry shader must still be
    // released.
    deleteProgram(prg, 2, names);
    EXPECT_FALSE(glIsShader(names[0]));
}

// GL would link the vertex stage alone into a program that draws undefined colours.
TEST(Shader, ProgramWithAFailedFragmentStageIsZero)
{
    REQUIRE_GL();
    GLuint names[2] = {createShader(GL_VERTEX_SHADER, kVertex), 0};
    ASSERT_NE(0u, names[0]);
    GLuint prg = 99;
    std::string out = captureStdout([&] { prg = createProgram(2, names); });
    EXPECT_EQ(0u, prg);
    // The whole output is compared, so this line must appear alone, with no info log beside it.
    EXPECT_EQ("Program not linked: one of its shaders did not compile\n", out);
    // A refused program does not release its good shaders: the caller still has to pass the array
    // to deleteProgram.
    deleteProgram(prg, 2, names);
    EXPECT_FALSE(glIsShader(names[0]));
}

TEST(Shader, ValidationRefusesMixedSamplersOnOneUnit)
{
    REQUIRE_GL();
    GLuint names[2];
    GLuint prg = 99;
    std::string out = captureStdout([&] {
        names[0] = createShader(GL_VERTEX_SHADER, kVertex);
        names[1] = createShader(GL_FRAGMENT_SHADER, kMixedSamplers);
        prg = createProgram(2, names);
    });
    // Both stages must have compiled, otherwise the 0 below could come from a failed shader
    // instead of the validation.
    ASSERT_NE(0u, names[0]);
    ASSERT_NE(0u, names[1]);
    EXPECT_EQ(0u, prg);
    EXPECT_GT(out.size(), 1u);    // the program's info log
    EXPECT_EQ(std::string::npos, out.find(kNoShader));
    deleteProgram(prg, 2, names);
}

TEST(Shader, DeleteProgramReleasesExactlyTheListedShaders)
{
    REQUIRE_GL();
    // The third shader lies past the count of 2 given to createProgram and deleteProgram, so it
    // shows whether either call reaches beyond its count.
    GLuint names[3] = {createShader(GL_VERTEX_SHADER, kVertex),
                       createShader(GL_FRAGMENT_SHADER, kFragment),
                       createShader(GL_FRAGMENT_SHADER, kFragment)};
    GLuint prg = createProgram(2, names);
    ASSERT_NE(0u, prg);
    deleteProgram(prg, 2, names);
    // GL keeps a deleted shader's name alive while it is attached to a program, so false means
    // that it was flagged for deletion and that no program holds it any more.
    EXPECT_FALSE(glIsShader(names[0]));
    EXPECT_FALSE(glIsShader(names[1]));
    EXPECT_TRUE(glIsShader(names[2]));
    EXPECT_FALSE(glIsProgram(prg));
    glDeleteShader(names[2]);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(Shader, ShaderErrorOnEmptyLogPrintsNothing)
{
    REQUIRE_GL();
    GLuint shader = createShader(GL_VERTEX_SHADER, kVertex);
    ASSERT_NE(0u, shader);
    GLint length = -1;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string out = captureStdout([&] { shaderError(shader, 2); });
    // A driver may write a log even for a successful compile, so both outcomes are accepted. With
    // a length of 10, nine characters of log and one newline make 10 again.
    if (length <= 1)
        EXPECT_EQ("", out);
    else
        EXPECT_EQ((size_t)length, out.size());    // log without its NUL, plus the newline
    glDeleteShader(shader);
}

TEST(Shader, BindVarToBuffPointsTheNamedAttribute)
{
    REQUIRE_GL();
    GLuint names[2] = {createShader(GL_VERTEX_SHADER, kVertex), createShader(GL_FRAGMENT_SHADER, kFragment)};
    GLuint prg = createProgram(2, names);
    ASSERT_NE(0u, prg);
    GLuint vao, buffers[2];
    glGenVertexArrays(1, &vao);
    // A core context keeps attribute state in a vertex array object, so one must be bound before
    // bindVarToBuff is called.
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);

    bindVarToBuff(prg, "uv", buffers[1], 2);
    GLint location = glGetAttribLocation(prg, "uv");
    ASSERT_GE(location, 0);
    GLint enabled = 0, size = 0, bound = 0, type = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    // The attribute remembers the buffer that was bound when its pointer was set, whatever is
    // bound to GL_ARRAY_BUFFER later.
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    EXPECT_EQ(1, enabled);
    EXPECT_EQ(2, size);
    EXPECT_EQ((GLint)buffers[1], bound);
    EXPECT_EQ(GL_FLOAT, type);

    // A name the program does not use changes no attribute, but the buffer stays bound.
    GLint before[16][2];
    // GL guarantees at least 16 attributes, so every index here is valid. Each row keeps the
    // enabled flag and the buffer for comparison after the next call.
    for (int i = 0; i < 16; i++) {
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &before[i][0]);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &before[i][1]);
    }
    // The other buffer is passed this time, so an attribute wrongly redirected would differ from
    // its saved row.
    bindVarToBuff(prg, "nosuchname", buffers[0], 3);
    for (int i = 0; i < 16; i++) {
        GLint now[2];
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &now[0]);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &now[1]);
        EXPECT_EQ(before[i][0], now[0]) << "attribute " << i;
        EXPECT_EQ(before[i][1], now[1]) << "attribute " << i;
    }
    GLint arraybuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arraybuffer);
    EXPECT_EQ((GLint)buffers[0], arraybuffer);
    // An unknown name has location -1; using that as an attribute index would raise
    // GL_INVALID_VALUE and be caught here.
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    deleteProgram(prg, 2, names);
}

TEST(Shader, NoMemoryForTheLogPrintsTheFixedLine)
{
    REQUIRE_GL();
    // Plain GL calls build this shader because loadShader gives back 0 for a broken source, which
    // would leave no failed shader to hand to shaderError.
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &kBrokenFragment, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    ASSERT_GT(length, 1);
    // The failure is tied to one size, so the test relies on shaderError asking for exactly the
    // log length, NUL included.
    g_mallocFailSize = (size_t)length;
    std::string out = captureStdout([&] { shaderError(shader, 2); });
    // Switched off before the checks, so that later allocations of the same size succeed again.
    g_mallocFailSize = 0;
    EXPECT_EQ("No have enough memory for error message (except this one)\n", out);
    glDeleteShader(shader);
}
