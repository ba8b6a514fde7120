// Reaches for the machine: the physics is handed its clock instead.
#pragma once

#include "platform/zrclock.h"
