// The trace layer writes the JSON: allowed.
#include <nlohmann/json.hpp>
