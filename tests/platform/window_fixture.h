// Windowed runs of the real programs on a private virtual display, so that
// the keys and buttons a test sends reach only its own program.
#pragma once

#include "tests/support/run_program.h"

#include <string>
#include <vector>

// Starts Xvfb on a free display for the life of the object and points
// DISPLAY at it. Ok() is false when no server could be started.
class PrivateDisplay {
  public:
    PrivateDisplay();
    ~PrivateDisplay();
    bool Ok() const { return pid > 0 && !name.empty(); }
    const std::string& Name() const { return name; }

  private:
    int pid = -1;
    std::string name;
    std::string previous;
    bool hadPrevious = false;
};

// Runs the program while a shell script runs beside it (xdotool lines);
// the script is stopped if it outlives the program.
ProgramRun RunWithScript(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& dir, const std::string& script);

// Environment every windowed run gets: leak reports of the GL and audio
// drivers suppressed, and OpenAL Soft's back end (null: a device that plays
// nowhere; wave: a file named by the configuration file conf).
void PrepareWindowedEnvironment(const char* audioDriver = "null", const std::string& conf = "");

// Makes the program's sound files visible in dir as "sounds/".
void LinkSounds(const std::string& dir);

// A snapshot read back, bottom row first.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Ok() const { return width > 0; }
    // (x, y) with y from the bottom, as GL counts.
    const unsigned char* At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};
Snapshot ReadSnapshot(const std::string& path);
