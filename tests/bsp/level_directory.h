// Runs a level test in a fresh working directory (the level loads write
// deletme.bsp there), with tesselbsp's bevels off, since bevel chains carry
// no cells and the boundary checks want them; afterwards the level is
// cleared and the old directory and bevels come back.
#pragma once

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

struct InDirectory {
    char old[4096];
    std::string dir;
    explicit InDirectory(const std::string& name) : dir(FreshDirectory(name)) {
#if TESSEL_BSP
        bevelbsptree = 0;
#endif
        if (!getcwd(old, sizeof old)) old[0] = 0;
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
    }
    ~InDirectory() {
        area.Clear();
#if TESSEL_BSP
        bevelbsptree = 1;
#endif
        if (old[0] && chdir(old) != 0) ADD_FAILURE() << "cannot go back";
    }
};
