#include "movil/peticion.hpp"

#include <algorithm>
#include <charconv>

#include "tvvyr/web/red_local.hpp"

namespace movil {
namespace {

std::optional<std::uint64_t> largo_declarado(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Anything past the body bound is just "too long".
        if (v <= kMaximoCuerpo) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

std::variant<Peticion, Corte> leer_peticion(std::string_view datos) {
    auto p = datos.find("\r\n\r\n");
    if (p == std::string_view::npos) return datos.size() > kMaximoCabeza ? Corte::cabeza_larga : Corte::falta;
    if (p + 4 > kMaximoCabeza) return Corte::cabeza_larga;
    std::string cabeza(datos.substr(0, p + 2));
    // Only a declared length frames a body: a chunked one could hide a second request inside it.
    if (tvvyr::web::cabecera(cabeza, "transfer-encoding")) return Corte::troceado;
    std::uint64_t largo = 0;
    if (auto v = tvvyr::web::cabecera(cabeza, "content-length"))
        if (auto n = largo_declarado(*v)) largo = *n;
    if (largo > kMaximoCuerpo) return Corte::cuerpo_largo;
    if (datos.size() < p + 4 + largo) return Corte::falta;
    return Peticion{std::move(cabeza), std::string(datos.substr(p + 4, largo))};
}

std::optional<Credencial> leer_credencial(std::string_view v) {
    std::string_view partes[4];
    std::size_t n = 0, inicio = 0;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        if (i == v.size() || v[i] == '.') {
            if (n == 4) return std::nullopt;
            partes[n++] = v.substr(inicio, i - inicio);
            inicio = i + 1;
        }
    }
    if (n != 4) return std::nullopt;
    std::string_view ts = partes[1];
    if (!ts.empty() && ts.front() == '+') ts.remove_prefix(1);
    if (ts.empty() || !std::all_of(ts.begin(), ts.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // The phone writes the instant as a plain number: zeros in front are no instant it sent.
    if (ts.size() > 1 && ts.front() == '0') return std::nullopt;
    std::uint64_t valor = 0;
    auto [fin, ec] = std::from_chars(ts.data(), ts.data() + ts.size(), valor);
    if (ec != std::errc{} || fin != ts.data() + ts.size()) return std::nullopt;
    return Credencial{partes[0], partes[1], valor, partes[2], partes[3]};
}

}  // namespace movil
