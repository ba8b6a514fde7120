// The program shell shared by tesselcsg and tesselbsp: command line,
// start-up, frame loop and shut-down around the world's three entry points.
#pragma once

struct ProgramDescription {
    const char* title;      // window title
    const char* configFile; // configuration script run at start-up
};

// Runs the program; returns its exit code.
int RunShell(int argc, char** argv, const ProgramDescription& program);
