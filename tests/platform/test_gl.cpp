// The GL side in-process, in a real window on a private virtual display:
// viewport and projection, textures with mipmaps, the raster font and the
// state the overlay and the crosshair hand back, snapshots.
#include "console/consoleline.h"
#include "console/font.h"
#include "console/zrconsole.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/zrclock.h"
#include "tests/platform/window_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises viewport, texture, text, snapshot and input code against a live GL context. One window
// on a private display is opened for the whole suite, so SetUp gives each test a 512 x 512
// viewport and a cleared buffer, and TearDown checks that no GL error is pending. Drawing tests
// read pixels from the back buffer. Input tests put SDL events in the queue and let PumpMessages
// turn them into console text, key bindings and mouse variables. Settings that would outlive a
// test, such as bindings and CenterMouse, are put back by the test that changes them.
class GL : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        display = new PrivateDisplay;
        // Leaves opened false; the assertions in SetUp then fail each test before its body touches
        // GL.
        if (!display->Ok()) return;
        PrepareWindowedEnvironment();
        Headless = 0;
        opened = OpenWindow("gl test");
    }
    static void TearDownTestSuite() {
        if (opened) DestroyMainWindow();
        opened = false;
        ClearOverlay();
        // Comes last, because the window lives on this display.
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(display->Ok()) << "Xvfb could not be started";
        ASSERT_TRUE(opened);
        ASSERT_TRUE(HaveGLContext());
        ReshapeViewport(512, 512);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // GL keeps an error until it is read, so one raised by an earlier call in the test still shows
    // here, though not which call raised it.
    void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }

    static PrivateDisplay* display;
    static bool opened;
};
PrivateDisplay* GL::display = nullptr;
bool GL::opened = false;

// Returns RGB rows from the bottom up, without padding. With the default alignment of 4, a row of
// 10 pixels would take 32 bytes instead of 30 and run past the end of the vector. It reads the
// back buffer, so call it before any swap.
std::vector<unsigned char> ReadBack(int x, int y, int w, int h) {
    std::vector<unsigned char> p((size_t)w * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return p;
}

TEST_F(GL, ReshapeSetsViewportAndPerspective) {
    ReshapeViewport(640, 480);
    EXPECT_EQ(WindowWidth, 640);
    EXPECT_EQ(WindowHeight, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 640, 480}));
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The cotangent of half the view angle: at 45 degrees it is about 2.414, and p[0] divides that
    // by the aspect 4/3 to give about 1.811.
    float f = 1.0f / std::tan(ViewAngle * 0.5f * 3.14159265f / 180.0f);
    EXPECT_NEAR(p[0], f / (640.0f / 480.0f), 1e-4);
    EXPECT_NEAR(p[5], f, 1e-4);
    // GL stores matrices by column, so 10 and 14 are the two depth terms: with clip planes at 0.1
    // and 50 they come to about -1.004 and -0.2004.
    EXPECT_NEAR(p[10], (clipfar + clipnear) / (clipnear - clipfar), 1e-4);
    EXPECT_NEAR(p[14], 2 * clipfar * clipnear / (clipnear - clipfar), 1e-4);
    EXPECT_FLOAT_EQ(p[11], -1);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_STREQ(EvaluateCommand("reshape"), "win=640x480 fov=45 clip=0.100,50.0");
}

TEST_F(GL, TexturesHaveEveryMipmapLevelAndPackedRows) {
    std::string dir = FreshDirectory("gl-texture");
    // 2 x 2 RGB: rows of 6 bytes, not a multiple of 4.
    std::vector<unsigned char> rgb(12);
    for (int i = 0; i < 12; i++)
        rgb[i] = (unsigned char)(20 * i);
    ASSERT_TRUE(WriteTGA((dir + "/odd.tga").c_str(), 2, 2, 3, rgb.data()));
    std::vector<unsigned char> rgba(8 * 4 * 4, 200);
    ASSERT_TRUE(WriteTGA((dir + "/wide.tga").c_str(), 8, 4, 4, rgba.data()));

    GLuint odd = LoadTexture((dir + "/odd").c_str());
    ASSERT_NE(odd, 0u);
    EXPECT_TRUE(glIsTexture(odd));
    GLint w, h, param;
    std::vector<unsigned char> texels(12);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // No query below names a texture: they rely on LoadTexture leaving the new one bound.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Equality covers row order as well as packing; a row read as 8 bytes instead of 6 would shift
    // the second one.
    EXPECT_EQ(texels, rgb);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &param);
    EXPECT_EQ(param, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &param);
    EXPECT_EQ(param, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &param);
    EXPECT_EQ(param, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &param);
    EXPECT_EQ(param, GL_REPEAT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &param);
    EXPECT_EQ(param, GL_MODULATE);

    GLuint wide = LoadTexture((dir + "/wide").c_str());
    ASSERT_NE(wide, 0u);
    EXPECT_NE(wide, odd);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // The sizes run 8 x 4, 4 x 2, 2 x 1, 1 x 1: a side that has reached 1 stays there while the
    // other goes on halving, so level 3 is the last.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1) << "the last level of an 8 x 4 image";
    EXPECT_EQ(h, 1);
    std::vector<unsigned char> level(8 * 4 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    EXPECT_EQ(level, rgba);

    // Zero is the name GL never gives to a texture, so it can stand for failure.
    EXPECT_EQ(LoadTexture((dir + "/missing").c_str()), 0u);
    GLint unpack;
    // The alignment belongs to the context, not to the texture, so a value left over from loading
    // would alter later uploads.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &odd);
    glDeleteTextures(1, &wide);
}

TEST_F(GL, GlyphsAreDrawnPixelForPixel) {
    // The raster position at pixel (100, 100): the glyph's bottom row lands
    // two pixels below it, its left column on it.
    glColor3f(1, 1, 1);
    // Positions are fractions of the window, hence pixel 100 written as 100 / 512.
    DrawTextRaster("Ag", 100.0f / 512, 100.0f / 512);
    std::vector<unsigned char> p = ReadBack(100, 98, 20, FONT_ROWS);
    for (int g = 0; g < 2; g++) {
        // The table starts at FONT_FIRST, and its row 0 is the bottom row, the same order in which
        // the pixels were read back.
        const unsigned char* glyph = FontGlyphs[(g ? 'g' : 'A') - FONT_FIRST];
        for (int row = 0; row < FONT_ROWS; row++)
            for (int col = 0; col < 8; col++) {
                // The leftmost pixel is the highest bit. Unlit pixels are compared too, so stray
                // ones are caught.
                bool on = glyph[row] & (0x80 >> col);
                int x = g * 10 + col; // glyphs advance by 10 pixels
                EXPECT_EQ(p[((size_t)row * 20 + x) * 3], on ? 255 : 0)
                    << "glyph " << g << " row " << row << " col " << col;
            }
    }
}

TEST_F(GL, TextsSitOnTheirGridCells) {
    glColor3f(1, 1, 0);
    // Column -1 counts from the right: two letters fill columns 49 and 50 of 0 to 50, which is
    // pixels 490 to 509.
    DrawTextAt("MM", -1, 0); // ends at the right edge, top row
    DrawTextAt("W", 0, -1);  // bottom-left
    // 51 columns of 10 pixels: the text's end is at 510; 36 rows of 14.
    std::vector<unsigned char> top = ReadBack(0, 512 - 30, 512, 30);
    int minX = 512, maxX = -1;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 512; x++)
            if (top[((size_t)y * 512 + x) * 3 + 1]) {
                // Tracks the leftmost and rightmost lit pixels by the green channel, which yellow
                // text sets.
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_GE(minX, 490);
    EXPECT_LT(maxX, 510);
    // Exactly one grid cell at the bottom-left corner; the loop below counts its lit pixels, again
    // by green.
    std::vector<unsigned char> corner = ReadBack(0, 0, 10, 14);
    int lit = 0;
    for (size_t i = 1; i < corner.size(); i += 3)
        lit += corner[i] != 0;
    EXPECT_GT(lit, 5);
}

TEST_F(GL, OverlayAndCrosshairHandTheStateBack) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // An unusual value on purpose: a draw that reset the base to 0 instead of restoring it would
    // be noticed. The translation below serves the same end for the modelview matrix.
    glListBase(7);
    glMatrixMode(GL_PROJECTION);
    float projection[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);

    DrawTextRaster("state", 0.5f, 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint base, mode;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Element 12 is the x translation, so 1 means the matrix set above came back.
    EXPECT_FLOAT_EQ(m[12], 1);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(after[i], projection[i]);

    DrawCrosshair(); // loads the identity modelview and leaves it selected
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(after[i], projection[i]);
    // The context is shared with the tests that follow, so the states switched on here are
    // switched off again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glListBase(0);
}

TEST_F(GL, SnapshotsWriteTheViewportWithPackedRows) {
    std::string dir = FreshDirectory("gl-snapshot");
    // A row of 510 pixels takes 1530 bytes, which is not a multiple of 4; padded rows would take
    // 1532 and show in the file size.
    ReshapeViewport(510, 300);
    glClearColor(0, 1, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    std::string path = dir + "/narrow.tga";
    EXPECT_STREQ(EvaluateCommand(("snapshot " + path).c_str()), "wrote out image");
    SwapMainBuffers();
    std::string file = ReadTextFile(path);
    // An 18-byte header and 459000 bytes of pixels, 459018 in all.
    ASSERT_EQ(file.size(), 18u + 510u * 300u * 3u);
    Snapshot s = ReadSnapshot(path);
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s.width, 510);
    EXPECT_EQ(s.height, 300);
    // The corner farthest from the first pixel: it comes out green only if the rows did not drift
    // along the way.
    EXPECT_EQ(s.At(509, 299)[1], 255);
    EXPECT_EQ(s.At(0, 0)[0], 0);
}

} // namespace

// ---------------------------------------------------------------------------
// The pump, fed with SDL events as the window system would send them.

#include "console/bindings.h"
#include "platform/keymap.h"
#include <SDL2/SDL.h>

namespace {

// SDL copies the event into its queue, so the caller's local may go out of scope before the pump
// runs.
void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

// Needs an open window, whose id goes into the event. Only the keycode is filled in; the scancode
// stays 0.
void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    Push(e);
}

// Text and key events are separate in SDL, so this types characters without any key going down. A
// text too long for the event's buffer is cut.
void PushText(const char* text) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    Push(e);
}

// Takes y counted from the top, as SDL does, whereas MouseY counts from the bottom.
void PushButton(int button, bool down, int x, int y) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

int zzp_presses = 0;
void ZzpPress() {
    zzp_presses++;
}
// Registers the counter as a console command, so that bind lines can name it like any other.
ConsoleFunc cf_zzp("zzpump_press", ZzpPress);

TEST_F(GL, PumpTypesCharactersAndEscapeQuitsOnlyOutsideTheLine) {
    ConsoleTyping = 0;
    PushText("`");
    ASSERT_TRUE(PumpMessages());
    EXPECT_TRUE(ConsoleTyping) << "the backquote starts typing";
    EXPECT_STREQ(ConsoleLine, "") << "and is not added to the line";
    PushText("ab");
    PushKey(SDLK_BACKSPACE, true);
    PushKey(SDLK_BACKSPACE, false);
    PushText("c");
    PushKey(SDLK_ESCAPE, true); // a character of the line while typing
    PushKey(SDLK_ESCAPE, false);
    ASSERT_TRUE(PumpMessages());
    // Backspace took the b away, c followed the a, and Escape was added as character 27.
    EXPECT_STREQ(ConsoleLine, "ac\x1b");
    PushKey(SDLK_BACKSPACE, true);
    PushKey(SDLK_RETURN, true);
    ASSERT_TRUE(PumpMessages());
    EXPECT_FALSE(ConsoleTyping);
    // Backspace removed the Escape character, and Return ended the typing but left the text in
    // place.
    EXPECT_STREQ(ConsoleLine, "ac");
    PushKey(SDLK_BACKSPACE, false);
    PushKey(SDLK_RETURN, false);

    // The keypad's Enter opens the line as the backquote does, and Return closes it.
    PushKey(SDLK_KP_ENTER, true);
    PushKey(SDLK_KP_ENTER, false);
    ASSERT_TRUE(PumpMessages());
    EXPECT_TRUE(ConsoleTyping);
    PushKey(SDLK_RETURN, true);
    PushKey(SDLK_RETURN, false);
    ASSERT_TRUE(PumpMessages());
    EXPECT_FALSE(ConsoleTyping);

    // Escape outside the line quits; a new window starts afresh.
    PushKey(SDLK_ESCAPE, true);
    EXPECT_FALSE(PumpMessages());
    EXPECT_FALSE(PumpMessages()) << "the quit stays";
    // Since the quit stays, the window has to be opened anew here, or the later tests would find
    // PumpMessages returning false.
    DestroyMainWindow();
    ClearOverlay();
    ASSERT_TRUE(OpenWindow("gl test"));
    EXPECT_TRUE(PumpMessages());
    // The font is built again in the new context.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    DrawTextRaster("W", 0.5f, 0.5f);
    // The text starts at pixel 256, and glyphs reach two pixels below their position, hence 254.
    std::vector<unsigned char> p = ReadBack(256, 254, 8, FONT_ROWS);
    int lit = 0;
    for (unsigned char v : p)
        lit += v != 0;
    EXPECT_GT(lit, 10);
}

// Puts the real pointer at (x, y) of the window and lets its motion arrive,
// so that the window system sends nothing more while a test runs.
void RestPointerAt(int x, int y) {
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), x, y);
    for (int i = 0; i < 20; i++) {
        SDL_Delay(5);
        PumpMessages();
    }
    // A failed assertion leaves only this helper; the test that called it carries on.
    ASSERT_EQ(MouseX, x);
    ASSERT_EQ(MouseY, WindowHeight - y);
}

TEST_F(GL, KeysRunTheirBindingsThroughThePump) {
    // Nothing left down or pressed by earlier tests.
    KeyTableReleaseAll();
    for (int c = 0; c < 256; c++)
        KeyTableQuery(c);
    RemoveAllBindings();
    zzp_presses = 0;
    // With the plus sign the command runs on every pump while the key is held; without it, once
    // per press.
    EvaluateCommand("bind \\112 +zzpump_press"); // F1
    EvaluateCommand("bind a zzpump_press");
    PushKey(SDLK_F1, true);
    PushKey(SDLK_a, true);
    ASSERT_TRUE(PumpMessages());
    ASSERT_TRUE(PumpMessages());
    EXPECT_EQ(zzp_presses, 3) << "F1 twice, A once";
    // Keys are listed by code with the character of that code: F1 is 112, which is also the letter
    // p.
    EXPECT_STREQ(EvaluateCommand("keysdown"), "65(A) 112(p) ");
    PushKey(SDLK_F1, false);
    PushKey(SDLK_a, false);
    ASSERT_TRUE(PumpMessages());
    EXPECT_EQ(zzp_presses, 3);
    EXPECT_STREQ(EvaluateCommand("keysdown"), "");
    RemoveAllBindings();
}

TEST_F(GL, ButtonsAndPointer) {
    ReshapeViewport(512, 512);
    // Settles the real pointer first, so that its own motion does not mix with the positions
    // pushed below.
    RestPointerAt(100, 50);
    PushButton(SDL_BUTTON_LEFT, true, 100, 50);
    PushButton(SDL_BUTTON_RIGHT, true, 110, 60);
    ASSERT_TRUE(PumpMessages());
    EXPECT_EQ(MouseLeft, 1);
    EXPECT_EQ(MouseRight, 1);
    EXPECT_EQ(MouseX, 110);
    EXPECT_EQ(MouseY, 512 - 60) << "counted from the bottom";
    PushButton(SDL_BUTTON_LEFT, false, 120, 70);
    // Releasing one button must leave the other one down.
    ASSERT_TRUE(PumpMessages());
    EXPECT_EQ(MouseLeft, 0);
    EXPECT_EQ(MouseRight, 1);
    RestPointerAt(120, 70);
    PushButton(SDL_BUTTON_RIGHT, false, 356, 256);
    ASSERT_TRUE(PumpMessages());
    EXPECT_EQ(MouseRight, 0);
    // Movement is measured from the resting place at 120 and divided by half the window width: 236
    // / 256, about 0.92.
    EXPECT_NEAR(MouseDX, (356 - 120) / 256.0f, 1e-6) << "this frame's movement";
}

TEST_F(GL, MouseLookRecentresThePointer) {
    ReshapeViewport(512, 512);
    RestPointerAt(300, 200);
    CenterMouse = 1;
    ASSERT_TRUE(PumpMessages());
    // While CenterMouse is set, movement is the distance from the centre: 300 - 256 = 44 to the
    // right and 256 - 200 = 56 up.
    EXPECT_FLOAT_EQ(MouseDX, 44 / 256.0f);
    EXPECT_FLOAT_EQ(MouseDY, 56 / 256.0f) << "upward is positive";
    int x, y;
    GetPointerScreenPosition(&x, &y);
    EXPECT_EQ(x, 256);
    EXPECT_EQ(y, 256);
    // The second pump must read zero: moving the pointer back to the centre is not to be taken for
    // movement by the user.
    ASSERT_TRUE(PumpMessages());
    EXPECT_FLOAT_EQ(MouseDX, 0);
    EXPECT_FLOAT_EQ(MouseDY, 0);
    CenterMouse = 0;
}

TEST_F(GL, ASizeMessageReshapesBeforeTheNextFrame) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    SDL_SetWindowSize(w, 640, 480);
    // The window system answers with a size message; wait for it.
    for (int i = 0; i < 200 && WindowWidth != 640; i++) {
        // Waits at most 200 * 10 ms, about two seconds; if the message never comes, the checks
        // after the loop report it.
        SDL_Delay(10);
        ASSERT_TRUE(PumpMessages());
    }
    EXPECT_EQ(WindowWidth, 640);
    EXPECT_EQ(WindowHeight, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    // Restores the size and waits for the answer here, so that a late size message does not
    // reshape the viewport during another test.
    SDL_SetWindowSize(w, 512, 512);
    for (int i = 0; i < 200 && WindowWidth != 512; i++) {
        SDL_Delay(10);
        ASSERT_TRUE(PumpMessages());
    }
}

} // namespace
