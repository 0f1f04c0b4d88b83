// The front ends' shared command line: allowed.
#include <CLI/CLI.hpp>
