// The coordinator parsing a command line, through a quoted include.
#include "work/uOptions.h"
#include "CLI/CLI.hpp"
