#include <CLI/CLI.hpp>
#include <QWidget>
#include <nlohmann/json.hpp>
