#include "CLI/CLI.hpp"
