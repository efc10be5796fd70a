/*
 * Answers web view scheme requests: case-blind header lookup, a wrapper that holds a responder to
 * one answer, and piecewise reading of large bodies. A sender calls leer on a Tramo repeatedly
 * until it returns 0, and the position it reached is kept in the object.
 */
#include "puente/esquema.hpp"

#include <algorithm>
#include <atomic>

#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"

namespace puente {

namespace {

std::optional<std::string> buscar(const std::vector<std::pair<std::string, std::string>>& cab, std::string_view n) {
    // The first match wins when a header is repeated.
    for (const auto& [k, v] : cab)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(k, n)) return v;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Peticion::cabecera(std::string_view nombre) const { return buscar(cabeceras, nombre); }
std::optional<std::string> RespuestaEsquema::cabecera(std::string_view nombre) const { return buscar(cabeceras, nombre); }

Responder una_vez(Responder r) {
    struct Estado {
        Responder r;
        std::atomic<bool> respondida{false};
        void responder(RespuestaEsquema x) {
            // The exchange lets one caller through even when several threads answer at once.
            if (respondida.exchange(true)) return;
            r(std::move(x));
        }
        ~Estado() {
            // Runs when the last copy of the returned function goes; an empty r is skipped, since
            // calling it would throw inside a destructor.
            if (!respondida.load() && r) r(no_encontrado());
        }
    };
    auto e = std::make_shared<Estado>();
    e->r = std::move(r);
    return [e](RespuestaEsquema x) { e->responder(std::move(x)); };
}

RespuestaEsquema no_encontrado() {
    RespuestaEsquema r;
    r.estado = 404;
    return r;
}

std::optional<std::size_t> Tramo::leer(char* destino, std::size_t n) {
    const std::uint64_t resto = largo_ - leido_;
    if (resto == 0 || n == 0) return 0;
    // With largo_ 10, leido_ 8 and n 64, this asks for 2 bytes at inicio_ + 8.
    const std::size_t pedir = static_cast<std::size_t>(std::min<std::uint64_t>(n, resto));
    if (fuente_) {
        auto hechos = fuente_->leer(inicio_ + leido_, destino, pedir);
        // A count above pedir would push leido_ past largo_ and make the unsigned resto wrap.
        if (!hechos || *hechos == 0 || *hechos > pedir) return std::nullopt;
        leido_ += *hechos;
        return *hechos;
    }
    const long leidos = plataforma::archivos::leer_en(archivo_.get(), destino, pedir, inicio_ + leido_);
    // The end of the file before the end of the part: it shrank after the answer was made.
    if (leidos <= 0) return std::nullopt;
    leido_ += static_cast<std::uint64_t>(leidos);
    return static_cast<std::size_t>(leidos);
}

}  // namespace puente
