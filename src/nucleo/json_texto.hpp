#pragma once
// For writers of large lists that write their records' text straight, without building a value
// first: the same compact layout as json::escribir, appended to `out`.
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace nucleo::json {

void anadir_texto(std::string& out, std::string_view texto);
void anadir(std::string& out, const Json& valor);

}  // namespace nucleo::json
