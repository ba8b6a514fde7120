/*
 * Forks a child that runs a binary with its output redirected to files in the working directory,
 * then waits and loads those files into the result.
 */
#include "tests/support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A final line feed adds no empty entry: "a\nb\n" gives two lines, and empty output gives none.
std::vector<std::string> ProgramRun::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& dir) {
    ProgramRun run;
    mkdir(dir.c_str(), 0755);
    std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // _exit keeps the child from running the parent's exit handlers or flushing its copied
        // stdio buffers; 126 marks failed setup, 127 a failed execv.
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr) ||
            !freopen("/dev/null", "r", stdin))
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A run killed by a signal reports 128 plus the signal number, so SIGABRT (6) gives 134.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadTextFile(outPath);
    run.err = ReadTextFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

std::string FreshDirectory(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/tessel-tests";
    mkdir(root.c_str(), 0755);
    std::string dir = root + "/" + name + "-" + std::to_string(getpid());
    // The process id keeps parallel test programs apart; this clears what an earlier call with the
    // same name left.
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return dir;
    mkdir(dir.c_str(), 0755);
    return dir;
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string.
std::string ReadTextFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
