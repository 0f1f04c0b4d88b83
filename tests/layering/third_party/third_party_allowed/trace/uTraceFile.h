// Each library in the layer its row names.
#pragma once
#  include <nlohmann/json.hpp>
