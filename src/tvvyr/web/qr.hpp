#pragma once
// A QR code as rows of "0" (light) and "1" (dark), with a two-module light border around it.
#include <string>
#include <string_view>
#include <vector>

namespace tvvyr::web {

// Level M, the smallest version that holds the text as bytes; empty when no version holds it.
std::vector<std::string> codigo_qr(std::string_view texto);

}  // namespace tvvyr::web
