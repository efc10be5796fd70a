#pragma once
// Light forward declaration for headers that only name Json.
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
