// Runs a program headless with console lines and reads back their answers.
#pragma once

#include "tests/support/run_program.h"

#include <string>
#include <vector>

inline std::string ProgramBinary(const std::string& name) {
    return name == "tesselbsp" ? TESSELBSP_BIN : TESSELCSG_BIN;
}

// Every line as an --exec line, in a fresh directory; the answers in order.
inline ProgramRun RunLines(const std::string& program, const std::vector<std::string>& lines,
                           const std::string& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless"};
    for (const std::string& a : extra)
        args.push_back(a);
    for (const std::string& l : lines) {
        args.push_back("--exec");
        args.push_back(l);
    }
    return RunProgram(ProgramBinary(program), args, dir);
}

// RunLines under a time bound: a run still going after seconds is killed
// (exit code 137), so a program that hangs fails its test instead of the
// whole suite.
inline ProgramRun RunLinesWithin(int seconds, const std::string& program,
                                 const std::vector<std::string>& lines, const std::string& dir,
                                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-s", "KILL", std::to_string(seconds), ProgramBinary(program),
                                     "--headless"};
    for (const std::string& a : extra)
        args.push_back(a);
    for (const std::string& l : lines) {
        args.push_back("--exec");
        args.push_back(l);
    }
    return RunProgram("/usr/bin/timeout", args, dir);
}
