// Reaches up: the layer check must refuse this tree.
#pragma once

#include "world/zrobject.h"
