// tesselcsg: the CSG tech demo.
#include "programs/shell/shell.h"

int main(int argc, char** argv) {
    return RunShell(argc, argv, {"BSP CSG TechDemo - by Vask Tessel", "TesselCSG.cfg"});
}
