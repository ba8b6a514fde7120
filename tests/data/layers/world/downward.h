// Looks down: allowed.
#pragma once

#include "core/upward.h"
