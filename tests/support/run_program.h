// Runs one of the real program binaries and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;
    std::string out;                        // standard output
    std::string err;                        // standard error
    std::vector<std::string> Lines() const; // standard output, split at line feeds
    // A check of the engine failed during the run (the report is on stderr).
    bool CheckFailed() const { return err.find("Assertion failed") != std::string::npos; }
};

// Runs binary with args in directory dir (created if missing).
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& dir);

// A fresh, empty directory below the test's temporary area.
std::string FreshDirectory(const std::string& name);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
