// The SDL2/OpenGL/OpenAL machine, one function for each entry of its table
// (platform/machine.h says what each does; platform/sdl/sdlplatform.cpp
// installs them).
#pragma once

// The window, its context and its events (platform/sdl/zrwindow.cpp).
bool SdlOpenWindow(const char* title);
void SdlDestroyWindow();
bool SdlPollEvents();
void SdlEventsRead();
void SdlSwapBuffers();
bool SdlHaveGLContext();
int SdlQueryKeyState(int code);
void SdlGetPointer(int* x, int* y);
void SdlSetPointer(int x, int y);
void SdlReportGLError(const char* call, const char* file, int line);

// GL steps (platform/sdl/gl.cpp, platform/sdl/crosshair.cpp).
void SdlBeginFrame(float red, float green, float blue);
void SdlEndFrame();
void SdlDrawCrosshair();
void SdlApplyProjection(int width, int height);
unsigned int SdlUploadTexture(const unsigned char* pixels, int width, int height, int bpp);
unsigned char* SdlReadFrame(int* width, int* height);

// OpenAL (platform/sdl/sound.cpp).
void SdlOpenSound();
void SdlCloseSound();
bool SdlSoundOpen();
void SdlPlaySource(int index);
void SdlPlayImpact(int source, float gain);
