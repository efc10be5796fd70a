/*
 * Formats each line first, then writes it to standard error and hands it to the capture under one
 * lock, so both receive the lines of all threads in the same order.
 */
#include "nucleo/diag.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace nucleo {

namespace {
std::mutex& cerrojo_diag() {
    static std::mutex m;
    return m;
}
CapturaDiag& captura_actual() {
    static CapturaDiag c;
    return c;
}
}  // namespace

void escribir_diag(std::string_view area, std::string_view texto) {
    std::string linea;
    linea.reserve(area.size() + texto.size() + 4);
    linea += '[';
    linea += area;
    linea += "] ";
    linea += texto;
    std::lock_guard g(cerrojo_diag());
    std::fprintf(stderr, "%s\n", linea.c_str());
    // The lock is still held here, so a capture must not log or replace itself.
    if (auto& c = captura_actual()) c(linea);
}

CapturaDiag capturar_diag(CapturaDiag captura) {
    std::lock_guard g(cerrojo_diag());
    return std::exchange(captura_actual(), std::move(captura));
}

}  // namespace nucleo
