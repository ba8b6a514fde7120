// The program's one window and its GL context on SDL2, and the event pump
// that turns SDL's events into the key table, the mouse state and the
// console's keyboard handling.
#include "platform/sdl/sdl.h"

#include "console/consoleline.h"
#include "console/font.h"
#include "console/zrconsole.h"
#include "core/zrassert.h"
#include "platform/glcheck.h"
#include "platform/image.h"
#include "platform/keymap.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/projection.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <cstdio>

static SDL_Window* window = nullptr;
static SDL_GLContext context = nullptr;
static bool videoStarted = false;
static bool quitPosted = false;

// Mouse look through SDL's relative mode: the pointer is hidden and only
// its motion is reported (mousecapture, platform/platform.h).
static bool relativeMode = false;
static int relativeX = 0, relativeY = 0;

bool SdlHaveGLContext() {
    return context != nullptr;
}

void SdlReportGLError(const char* call, const char* file, int line) {
    if (!context) return;
    // A broken frame repeats its error every frame: keep the first few.
    static int reports = 0;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        if (reports < 20) {
            reports++;
            std::fprintf(stderr, "GL error 0x%04x after %s (%s:%d)\n", e, call, file, line);
        }
}

// ---------------------------------------------------------------------------
// Opening and closing

// Standard error always, a message box when the display allows one.
static bool Fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    if (videoStarted) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, window);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
    return false;
}

// Tries the pixel formats from the wanted one down: 32 depth bits if the
// system has them, else the deepest it offers, with 8 stencil bits while
// any format has them.
static SDL_Window* CreateGLWindow(const char* title) {
    static const int formats[][2] = {{32, 8}, {24, 8}, {16, 8}, {24, 0}, {16, 0}};
    for (const auto& f : formats) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f[0]);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f[1]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
        if (Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Window* w = SDL_CreateWindow(title, 0, 0, WindowWidth, WindowHeight, flags);
        if (w) return w;
    }
    return nullptr;
}

bool SdlOpenWindow(const char* title) {
    if (window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail("RegisterClass() failed:  Cannot register window class.");
    videoStarted = true;
    // Fullscreen windows are made at the screen's size: without a window
    // manager to enlarge it, the window stays as large as it was made.
    SDL_Rect screen;
    if (Fullscreen && SDL_GetDisplayBounds(0, &screen) == 0) {
        WindowWidth = screen.w;
        WindowHeight = screen.h;
    }

    window = CreateGLWindow(title ? title : "");
    if (!window) {
        // Tell a window that cannot exist at all from one that only lacks a
        // usable pixel format.
        SDL_Window* plain =
            SDL_CreateWindow("", 0, 0, WindowWidth, WindowHeight, SDL_WINDOW_HIDDEN);
        if (!plain) return Fail("CreateWindow() failed:  Cannot create a window.");
        SDL_DestroyWindow(plain);
        return Fail("ChoosePixelFormat() failed:  Cannot find a suitable pixel format.");
    }
    context = SDL_GL_CreateContext(window);
    if (!context) return Fail("SetPixelFormat() failed:  Cannot set format specified.");
    quitPosted = false;
    SDL_GL_MakeCurrent(window, context);

    int red = 0, doubleBuffered = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    ZR_ASSERT(red > 0); // RGBA, not colour-indexed
    ZR_ASSERT(doubleBuffered);

    SDL_StartTextInput();
    int w = WindowWidth, h = WindowHeight;
    SDL_GL_GetDrawableSize(window, &w, &h);
    ReshapeViewport(w, h);

    EvaluateCommand("trace FPS");
    return true;
}

void SdlDestroyWindow() {
    if (!window) return;
    DiscardPendingSnapshots();
    ReleaseFont();
    KeyTableReleaseAll();
    if (relativeMode) SDL_SetRelativeMouseMode(SDL_FALSE);
    relativeMode = false;
    SDL_StopTextInput();
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    // SDL's video stays up until the process ends: shutting it down unloads
    // the GL driver, whose few bytes kept until exit could then no longer be
    // told from our own in leak reports.
}

void SdlSwapBuffers() {
    if (!context) return;
#if ZR_CHECKED
    // Whatever the frame's drawing left, before the snapshot's own calls.
    SdlReportGLError("the frame's drawing", __FILE__, __LINE__);
#endif
    GL_CHECK(TakePendingSnapshots());
    SDL_GL_SwapWindow(window);
}

// ---------------------------------------------------------------------------
// The pump

// A typed character, as the console line and the quit key see it.
static void TypedCharacter(int c) {
    if (ConsoleTyping) {
        ConsoleLineKey(c);
    } else if (c == 10 || c == 13 || c == '`') {
        StartConsoleTyping();
    } else if (c == 27) {
        quitPosted = true;
    }
}

static void ButtonDown(int button, int x, int y) {
    if (button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) SDL_CaptureMouse(SDL_TRUE);
    MouseMoved(x, y);
    if (button == SDL_BUTTON_LEFT) {
        MouseLeft = 1;
        KeyTableDown(VK_LBUTTON_CODE);
    } else if (button == SDL_BUTTON_RIGHT) {
        MouseRight = 1;
        KeyTableDown(VK_RBUTTON_CODE);
    } else if (button == SDL_BUTTON_MIDDLE) {
        KeyTableDown(VK_MBUTTON_CODE);
    }
}

static void ButtonUp(int button, int x, int y) {
    MouseMoved(x, y);
    if (button == SDL_BUTTON_LEFT) {
        MouseLeft = 0;
        KeyTableUp(VK_LBUTTON_CODE);
        if (!MouseRight) SDL_CaptureMouse(SDL_FALSE);
    } else if (button == SDL_BUTTON_RIGHT) {
        MouseRight = 0;
        KeyTableUp(VK_RBUTTON_CODE);
        if (!MouseLeft) SDL_CaptureMouse(SDL_FALSE);
    } else if (button == SDL_BUTTON_MIDDLE) {
        KeyTableUp(VK_MBUTTON_CODE);
    }
}

static void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quitPosted = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int w = e.window.data1, h = e.window.data2;
            SDL_GL_GetDrawableSize(window, &w, &h);
            ReshapeViewport(w, h);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            quitPosted = true;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            KeyTableReleaseAll();
        }
        break;
    case SDL_KEYDOWN: {
        int code = VirtualKeyFromSDL(e.key.keysym.sym);
        if (!e.key.repeat) KeyTableDown(code);
        // The keys that type control characters; the others type through
        // text input events.
        switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            TypedCharacter(13);
            break;
        case SDLK_TAB:
            TypedCharacter(9);
            break;
        case SDLK_BACKSPACE:
            TypedCharacter(8);
            break;
        case SDLK_ESCAPE:
            TypedCharacter(27);
            break;
        case SDLK_UP:
        case SDLK_DOWN:
            // Earlier typed lines, this run's and the runs' before.
            if (ConsoleTyping) ConsoleLineRecall(e.key.keysym.sym == SDLK_UP ? -1 : 1);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYUP:
        if (!e.key.repeat) KeyTableUp(VirtualKeyFromSDL(e.key.keysym.sym));
        break;
    case SDL_TEXTINPUT:
        // The font and the line hold 7-bit characters only.
        for (const char* p = e.text.text; *p; p++) {
            unsigned char c = (unsigned char)*p;
            if (c >= 32 && c < 127) TypedCharacter(c);
        }
        break;
    case SDL_MOUSEMOTION:
        if (relativeMode) {
            relativeX += e.motion.xrel;
            relativeY += e.motion.yrel;
        }
        MouseMoved(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        ButtonDown(e.button.button, e.button.x, e.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        ButtonUp(e.button.button, e.button.x, e.button.y);
        break;
    default:
        break;
    }
}

// Follows mousecapture, which scripts and bindings set, at the start of a
// frame. Where the system cannot hold the pointer, mouse look goes on by
// re-centring the visible pointer.
static void FollowMouseCapture() {
    bool wanted = mousecapture != 0 && window;
    if (wanted == relativeMode) return;
    if (SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE) != 0 && wanted) {
        std::fprintf(stderr, "mousecapture: the pointer cannot be held (%s)\n", SDL_GetError());
        mousecapture = 0;
        return;
    }
    relativeMode = wanted;
    relativeX = relativeY = 0;
}

bool SdlPollEvents() {
    FollowMouseCapture();
    if (window) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            HandleEvent(e);
            if (quitPosted) return false;
        }
    }
    return !quitPosted;
}

void SdlEventsRead() {
    relativeX = relativeY = 0; // the virtual pointer is back at the centre
}

int SdlQueryKeyState(int code) {
    if (!window) return 0;
    return KeyTableQuery(code);
}

void SdlGetPointer(int* x, int* y) {
    if (!window) {
        *x = WindowWidth / 2;
        *y = WindowHeight / 2;
        return;
    }
    if (relativeMode) {
        *x = WindowWidth / 2 + relativeX;
        *y = WindowHeight / 2 + relativeY;
        return;
    }
    int gx, gy, wx, wy;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
}

void SdlSetPointer(int x, int y) {
    if (!window) return;
    if (relativeMode) {
        relativeX = x - WindowWidth / 2;
        relativeY = y - WindowHeight / 2;
        return;
    }
    SDL_WarpMouseInWindow(window, x, y);
}
