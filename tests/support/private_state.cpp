// Linked into every test program: the programs it runs, and the console
// code it runs itself, keep their typed-line history in a folder of the
// test's own, never in the user's home.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const struct PrivateStateFolder {
    PrivateStateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string root = std::string(base && *base ? base : "/tmp") + "/tessel-tests";
        mkdir(root.c_str(), 0755);
        std::string state = root + "/state-" + std::to_string(getpid());
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
} privateStateFolder;

} // namespace
