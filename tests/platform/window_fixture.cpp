/*
 * Gives window tests their surroundings: an X server of their own, a shell script running beside
 * the tested program, and snapshots read back as pixels. Settings travel through this process's
 * environment, which child processes inherit, so the display must exist and the environment be
 * prepared before a program is started. The display object restores or removes DISPLAY when it is
 * destroyed.
 */
#include "tests/platform/window_fixture.h"

#include "platform/image.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// The same suppressions for the in-process window tests, whose leak checker
// starts before any test could set its options.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

PrivateDisplay::PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", (char*)nullptr);
        // Reached only if exec failed; _exit keeps the forked copy from running the test process's
        // exit handlers or flushing its buffers.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early gives end of file here instead
    // of a full wait.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    pid = child;
    // The server writes its display number once it accepts clients.
    std::string number;
    // The ten seconds apply to each byte, not the whole number. Reading "99" and a newline gives
    // the name ":99".
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // pid is already set, so the destructor still stops this server, while the empty name makes
    // Ok() false.
    if (number.empty()) return;
    name = ":" + number;
    if (const char* d = std::getenv("DISPLAY")) {
        previous = d;
        hadPrevious = true;
    }
    setenv("DISPLAY", name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (hadPrevious)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

ProgramRun RunWithScript(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& dir, const std::string& script) {
    pid_t helper = fork();
    if (helper == 0) {
        setpgid(0, 0);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        execl("/bin/sh", "sh", "-c", script.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first. The negative pid in
    // the kill below then also reaches the sleep or xdotool the shell is waiting for.
    if (helper > 0) setpgid(helper, helper);
    ProgramRun run = RunProgram(binary, args, dir);
    if (helper > 0) {
        kill(-helper, SIGTERM);
        waitpid(helper, nullptr, 0);
    }
    return run;
}

void PrepareWindowedEnvironment(const char* audioDriver, const std::string& conf) {
    std::string supp = std::string(TESSEL_SOURCE_DIR) + "/tests/platform/lsan.supp";
    std::string lsan = "suppressions=" + supp + ":print_suppressions=0";
    // The final 0 keeps a value the caller has already set.
    setenv("LSAN_OPTIONS", lsan.c_str(), 0);
    // The sanitizer's tracking of dynamic TLS keeps entries of the GL and
    // audio drivers' threads that are gone by the exit-time leak check, which
    // then now and then crashes reading them ("Tracer caught signal 11").
    setenv("ASAN_OPTIONS", "intercept_tls_get_addr=0", 0);
    // Overwritten on each call, so a test can switch from the fixture's "null" to "wave".
    setenv("ALSOFT_DRIVERS", audioDriver, 1);
    if (conf.empty())
        unsetenv("ALSOFT_CONF");
    else
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

void LinkSounds(const std::string& dir) {
    std::string target = std::string(TESSEL_SOURCE_DIR) + "/data/sounds";
    std::string link = dir + "/sounds";
    // symlink fails on an existing name, so a link from an earlier run goes first.
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) std::perror("symlink");
}

Snapshot ReadSnapshot(const std::string& path) {
    Snapshot s;
    int w = 0, h = 0, bpp = 0;
    unsigned char* p = ReadTGA(path.c_str(), &w, &h, &bpp);
    if (!p) return s;
    // At() steps three bytes per pixel; any other depth returns the empty snapshot, whose Ok() is
    // false.
    if (bpp == 3) {
        s.width = w;
        s.height = h;
        s.rgb.assign(p, p + (size_t)w * h * 3);
    }
    delete[] p;
    return s;
}
