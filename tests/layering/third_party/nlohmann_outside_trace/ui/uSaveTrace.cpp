// The window writing a trace's JSON itself instead of asking the trace layer.
#include <string>

#include <nlohmann/json.hpp>
