// tesselbsp: the technical test, the engine in its earlier, checked state.
#include "programs/shell/shell.h"

int main(int argc, char** argv) {
    return RunShell(argc, argv, {"Technical Test - by Vask Tessel", "TesselBSP.cfg"});
}
