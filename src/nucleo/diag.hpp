#pragma once
// Diagnostics: one "[area] text" line on standard error. No logging framework.
#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>

namespace nucleo {

void escribir_diag(std::string_view area, std::string_view texto);

template <class... A>
void diag(std::string_view area, fmt::format_string<A...> formato, A&&... args) {
    escribir_diag(area, fmt::format(formato, std::forward<A>(args)...));
}

// Tests capture the lines; the capture also keeps writing them to standard error.
// Returns the previous capture so a scope can restore it.
using CapturaDiag = std::function<void(const std::string& linea)>;
CapturaDiag capturar_diag(CapturaDiag captura);

}  // namespace nucleo
