#include "wall/tests/wall_fixture.h"
