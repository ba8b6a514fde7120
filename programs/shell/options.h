// The programs' command line.
#pragma once

#include <string>
#include <vector>

struct TimedLine {
    int frame; // evaluated once this many frames have run; 0 before the first
    std::string line;
};

struct ShellOptions {
    bool headless = false;
    int frames = -1;              // -1: no limit
    std::vector<TimedLine> lines; // in command-line order
    bool help = false;
    int width = 512; // the window's client size
    int height = 512;
    bool fullscreen = false;
    std::string dataDir; // empty: the working directory
};

// Fills options from argv. False with a message in error for a bad command line.
bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error);
void PrintUsage(const char* program, bool toStdErr);
