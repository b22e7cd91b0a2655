// test_renderer.cpp - the two-pass renderer: the 16:9 letterbox table, the framebuffer and its
// textures, the draw buffers, the three sampler units, the "Not complete" path, and a whole
// frame drawn through both stages and read back from the window.
#include "glcontext.h"
#include "foundation_helpers.h"
#include "renderer.h"
#include "shader.h"
#include <vector>

TEST(Renderer, LetterboxTable)
{
    struct Case {
        int w, h;
        int f[4], v[4];
    };
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {1366, 768, {0, 0, 1366, 768}, {0, 0, 1366, 768}},
        {1024, 768, {0, 0, 1024, 576}, {0, 96, 1024, 576}},
        {1680, 1050, {0, 0, 1680, 945}, {0, 52, 1680, 945}},
        {1920, 1200, {0, 0, 1920, 1080}, {0, 60, 1920, 1080}},
        {2560, 1080, {0, 0, 2560, 1440}, {0, -180, 2560, 1440}},
        {1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &k : cases) {
        Renderer r = {};
        calcViewDim(&r, k.w, k.h);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(k.f[i], r.fviewport[i]) << k.w << "x" << k.h << " fviewport " << i;
            EXPECT_EQ(k.v[i], r.vviewport[i]) << k.w << "x" << k.h << " vviewport " << i;
        }
    }
    // 1680 x 1050: 52 rows below the picture and 53 above.
    Renderer r = {};
    calcViewDim(&r, 1680, 1050);
    EXPECT_EQ(53, 1050 - (r.vviewport[1] + r.vviewport[3]));
}

// A window manager gave a full-screen window another size than the one chosen: the second
// stage takes the largest centred 16:9 picture (1.7777 wide) of the real window; the first
// stage keeps the chosen size. Worked by hand: 1280 / 1.7777 = 720.03, (1024 - 720) / 2 = 152;
// 2560 x 1080 is wider than 16:9, so the picture is 1080 high, 1080 * 1.7777 = 1919.9 wide.
TEST(Renderer, SecondStageFillsTheWindowGot)
{
    struct Case {
        int w, h;
        int v[4];
    };
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}},
        {1280, 1024, {0, 152, 1280, 720}},
        {2560, 1080, {320, 0, 1919, 1080}},
        {1024, 768, {0, 96, 1024, 576}},     // the chosen size itself: calcViewDim's letterbox
    };
    for (const Case &k : cases) {
        Renderer r = {};
        calcViewDim(&r, 1024, 768);
        fitSecondStage(&r, k.w, k.h);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(k.v[i], r.vviewport[i]) << k.w << "x" << k.h << " vviewport " << i;
        const int chosen[4] = {0, 0, 1024, 576};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(chosen[i], r.fviewport[i]) << k.w << "x" << k.h << " fviewport " << i;
    }
}

namespace {

GLint textureSize(GLuint texture, GLenum which)
{
    GLint v = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
    return v;
}

}  // namespace

TEST(Renderer, CreateBuildsACompleteFramebuffer)
{
    REQUIRE_GL();
    struct Case {
        int w, h, fw, fh;
    };
    for (Case k : {Case{1920, 1080, 1920, 1080}, Case{1024, 768, 1024, 576}}) {
        Renderer r;
        std::string out = captureStdout([&] { r = createRenderer(2, 2, k.w, k.h); });
        EXPECT_EQ("", out);
        EXPECT_EQ(2u, r.colorbuffernum);
        EXPECT_EQ(2u, r.screenshadernum);
        EXPECT_EQ((GLenum)GL_COLOR_ATTACHMENT0, r.bufferids[0]);
        EXPECT_EQ((GLenum)GL_COLOR_ATTACHMENT1, r.bufferids[1]);
        EXPECT_EQ(0u, r.screen_prg);
        EXPECT_EQ(0u, r.screen_shaders[0]);
        EXPECT_EQ(0u, r.screen_shaders[1]);

        // The framebuffer stays bound, complete, with the textures at their attachments.
        GLint fb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        EXPECT_EQ((GLint)r.framebuffer, fb);
        EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        EXPECT_EQ((GLint)r.depthbuffer, name);
        for (GLuint i = 0; i < 2; i++) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            EXPECT_EQ((GLint)r.colorbuffers[i], name);
        }
        for (GLuint t : {r.colorbuffers[0], r.colorbuffers[1], r.depthbuffer}) {
            EXPECT_EQ(k.fw, textureSize(t, GL_TEXTURE_WIDTH));
            EXPECT_EQ(k.fh, textureSize(t, GL_TEXTURE_HEIGHT));
        }
        glBindTexture(GL_TEXTURE_2D, r.depthbuffer);
        GLint compare = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
        EXPECT_EQ(GL_NONE, compare);

        // The quad: four corners at location 0, two floats each.
        glBindVertexArray(r.screenvao);
        GLint enabled = 0, size = 0, buffer = 0;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        EXPECT_EQ(1, enabled);
        EXPECT_EQ(2, size);
        EXPECT_EQ((GLint)r.screenvbo, buffer);
        float corners[8];
        glBindBuffer(GL_ARRAY_BUFFER, r.screenvbo);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof corners, corners);
        const float expected[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(expected[i], corners[i]);
        glBindVertexArray(0);

        GLuint fbo = r.framebuffer, depth = r.depthbuffer, c0 = r.colorbuffers[0];
        freeRenderer(r);
        EXPECT_FALSE(glIsFramebuffer(fbo));
        EXPECT_FALSE(glIsTexture(depth));
        EXPECT_FALSE(glIsTexture(c0));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

namespace {

// A post-process program: red from color1, green from color2, blue from depth.
const char *kPostVertex =
    "#version 410 core\n"
    "layout(location = 0) in vec2 vertex;\n"
    "out vec2 uv;\n"
    "void main() { uv = vertex * 0.5 + 0.5; gl_Position = vec4(vertex, 0.0, 1.0); }\n";
const char *kPostFragment =
    "#version 410 core\n"
    "uniform sampler2D color1;\n"
    "uniform sampler2D color2;\n"
    "uniform sampler2D depth;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(texture(color1, uv).r, texture(color2, uv).g, texture(depth, uv).r, 1.0); }\n";
// A scene program writing two outputs at depth 0 (window depth 0.5).
const char *kSceneFragment =
    "#version 410 core\n"
    "layout(location = 0) out vec4 first;\n"
    "layout(location = 1) out vec4 second;\n"
    "void main() { first = vec4(1.0, 0.0, 0.0, 1.0); second = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// The GL errors raised since the last call, oldest first.
std::vector<GLenum> glErrors()
{
    std::vector<GLenum> errors;
    for (GLenum e; (e = glGetError()) != GL_NO_ERROR;)
        errors.push_back(e);
    return errors;
}

}  // namespace

TEST(Renderer, IncompleteFramebufferSaysNotComplete)
{
    REQUIRE_GL();
    glErrors();    // whatever an earlier test left
    // The window starts in a colour that the second stage must clear away.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);

    // A zero-width window gives textures without texels: GL refuses the attachments.
    Renderer r;
    std::string out = captureStdout([&] { r = createRenderer(2, 2, 0, 0); });
    EXPECT_EQ("Not complete\n", out);
    EXPECT_EQ(std::vector<GLenum>{}, glErrors()) << "creating the renderer";
    r.screen_shaders[0] = createShader(GL_VERTEX_SHADER, kPostVertex);
    r.screen_shaders[1] = createShader(GL_FRAGMENT_SHADER, kPostFragment);
    r.screen_prg = createProgram(2, r.screen_shaders);
    ASSERT_NE(0u, r.screen_prg);

    // The record is usable anyway: both stages run and it releases cleanly. Clearing a
    // framebuffer that is not complete is the one error GL defines on this path.
    renderFirstStage(r);
    EXPECT_EQ(std::vector<GLenum>{GL_INVALID_FRAMEBUFFER_OPERATION}, glErrors()) << "first stage";
    const char *names[3] = {"color1", "color2", "depth"};
    renderSecondStage(r, names);
    drawQuad(r);
    EXPECT_EQ(std::vector<GLenum>{}, glErrors()) << "second stage";
    // The second stage cleared the whole window; the empty picture draws nothing on it.
    std::vector<uint8_t> px((size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT * 4);
    glReadPixels(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    size_t lit = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        lit += px[i] || px[i + 1] || px[i + 2];
    EXPECT_EQ(0u, lit) << "pixels the stages did not clear";

    deleteProgram(r.screen_prg, 2, r.screen_shaders);
    freeRenderer(r);
    EXPECT_EQ(std::vector<GLenum>{}, glErrors()) << "releasing";
}


TEST(Renderer, FrameThroughBothStages)
{
    REQUIRE_GL();
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // A 1024 x 720 window: a 1024 x 576 picture at y = 72, bars above, below and to the right
    // of the 1280 x 720 pbuffer.
    Renderer r = createRenderer(2, 2, 1024, 720);
    ASSERT_EQ(576, r.fviewport[3]);
    ASSERT_EQ(72, r.vviewport[1]);
    r.screen_shaders[0] = createShader(GL_VERTEX_SHADER, kPostVertex);
    r.screen_shaders[1] = createShader(GL_FRAGMENT_SHADER, kPostFragment);
    r.screen_prg = createProgram(2, r.screen_shaders);
    ASSERT_NE(0u, r.screen_prg);
    GLuint scene[2] = {createShader(GL_VERTEX_SHADER, kPostVertex), createShader(GL_FRAGMENT_SHADER, kSceneFragment)};
    ASSERT_NE(0u, scene[1]);
    GLuint sceneprg = createProgram(2, scene);
    ASSERT_NE(0u, sceneprg);

    for (int frame = 0; frame < 2; frame++) {
        renderFirstStage(r);
        GLint fb = 0, viewport[4];
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((GLint)r.framebuffer, fb);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(r.fviewport[i], viewport[i]);
        GLint draw0 = 0, draw1 = 0;
        glGetIntegerv(GL_DRAW_BUFFER0, &draw0);
        glGetIntegerv(GL_DRAW_BUFFER1, &draw1);
        EXPECT_EQ(GL_COLOR_ATTACHMENT0, draw0);
        EXPECT_EQ(GL_COLOR_ATTACHMENT1, draw1);

        // The scene: the quad's left half only, so the picture shows drawn and cleared parts.
        glUseProgram(sceneprg);
        glViewport(0, 0, r.fviewport[2] / 2, r.fviewport[3]);
        drawQuad(r);

        const char *names[3] = {"color1", "color2", "depth"};
        renderSecondStage(r, names);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(0, fb);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(r.vviewport[i], viewport[i]);
        GLint program = 0, active = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ((GLint)r.screen_prg, program);
        EXPECT_EQ(GL_TEXTURE2, active);
        GLuint expectedTex[3] = {r.colorbuffers[0], r.colorbuffers[1], r.depthbuffer};
        for (int i = 0; i < 3; i++) {
            GLint unit = -1, bound = 0;
            glGetUniformiv(r.screen_prg, glGetUniformLocation(r.screen_prg, names[i]), &unit);
            EXPECT_EQ(i, unit) << names[i];
            glActiveTexture(GL_TEXTURE0 + i);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ((GLint)expectedTex[i], bound) << names[i];
        }
        glActiveTexture(GL_TEXTURE2);
        drawQuad(r);
    }

    std::vector<uint8_t> px((size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT * 4);
    glReadPixels(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto at = [&](int x, int y) { return &px[((size_t)y * GL_TEST_WIDTH + x) * 4]; };
    // Drawn half: red, green, depth 0.5.
    const uint8_t *drawn = at(200, 360);
    EXPECT_EQ(255, drawn[0]);
    EXPECT_EQ(255, drawn[1]);
    EXPECT_NEAR(128, drawn[2], 1);
    // Cleared half: colours 0, depth 1.
    const uint8_t *cleared = at(800, 360);
    EXPECT_EQ(0, cleared[0]);
    EXPECT_EQ(0, cleared[1]);
    EXPECT_EQ(255, cleared[2]);
    // Bars: 72 rows below, 72 above, and right of the picture, in the clear colour.
    for (int y : {0, 71, 648, 719})
        EXPECT_EQ(0, at(200, y)[2]) << "row " << y;
    for (int y : {72, 647})
        EXPECT_EQ(255, at(800, y)[2]) << "row " << y;
    EXPECT_EQ(0, at(1100, 360)[2]);

    deleteProgram(sceneprg, 2, scene);
    deleteProgram(r.screen_prg, 2, r.screen_shaders);
    freeRenderer(r);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(Renderer, UnusedSamplerNameIsSkipped)
{
    REQUIRE_GL();
    Renderer r = createRenderer(2, 2, 64, 64);
    r.screen_shaders[0] = createShader(GL_VERTEX_SHADER, kPostVertex);
    r.screen_shaders[1] = createShader(GL_FRAGMENT_SHADER, kPostFragment);
    r.screen_prg = createProgram(2, r.screen_shaders);
    ASSERT_NE(0u, r.screen_prg);
    const char *names[3] = {"color1", "nothing", "depth"};
    renderSecondStage(r, names);
    GLint unit = -1;
    glGetUniformiv(r.screen_prg, glGetUniformLocation(r.screen_prg, "color1"), &unit);
    EXPECT_EQ(0, unit);
    glGetUniformiv(r.screen_prg, glGetUniformLocation(r.screen_prg, "color2"), &unit);
    EXPECT_EQ(0, unit);    // untouched
    glGetUniformiv(r.screen_prg, glGetUniformLocation(r.screen_prg, "depth"), &unit);
    EXPECT_EQ(2, unit);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    deleteProgram(r.screen_prg, 2, r.screen_shaders);
    freeRenderer(r);
}
