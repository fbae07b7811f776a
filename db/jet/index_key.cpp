#include "db/jet/index_key.h"
