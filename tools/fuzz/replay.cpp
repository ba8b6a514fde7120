// Runs the level-file fuzz target once on each file named, or on every file
// of each folder named, as libFuzzer runs an input: the test build replays
// the inputs kept under tests/data/fuzz-found with the target's own checks,
// in both engine states, without clang or libFuzzer. A broken check aborts.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool Run(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(fp);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    std::printf("%s\n", path.c_str());
    return true;
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; i++) {
        DIR* dir = opendir(argv[i]);
        if (!dir) {
            if (!Run(argv[i])) {
                std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
                return 1;
            }
            count++;
            continue;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
        for (const std::string& name : names)
            count += Run(std::string(argv[i]) + "/" + name);
    }
    std::printf("%d inputs\n", count);
    return count > 0 ? 0 : 1;
}
