#include <gtest/gtest.h>
#include "db/jet/index_key.h"
