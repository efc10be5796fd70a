/*
 * Parses the child's arguments into Opciones and Carga, decides from elapsed time whether stress
 * work is due, and writes the output lines. Malformed values leave the defaults or earlier values
 * in place. The load pattern holds no state: toca_fotograma asks nivel_carga for the level at t
 * and compares it with the position inside the current 100 ms, so the same time gives the same
 * answer. ignorar_sigpipe has to run before imprimir_linea meets a closed pipe, or the signal
 * would end the process first.
 */
#include "bench/gpu/opciones.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "bench/comun.hpp"
#include "nucleo/descriptor.hpp"

namespace bench_gpu {

namespace {

bool empieza(std::string_view texto, std::string_view prefijo) { return texto.substr(0, prefijo.size()) == prefijo; }

// Decimal digits with one optional leading "+", fitting in `maximo`.
std::optional<std::uint64_t> entero(std::string_view v, std::uint64_t maximo) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so n cannot wrap around. With a maximum of 4294967295 and n =
        // 429496729, a digit 5 passes and a 6 is refused. The subtraction needs a maximum of at
        // least 9.
        if (n > (maximo - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// A requested level is held between 5 and 100, so "fija:0" still works 5 ms of each 100.
std::uint64_t nivel(std::uint64_t p) { return std::clamp<std::uint64_t>(p, 5, 100); }

}  // namespace

std::optional<double> leer_decimal(std::string_view v) {
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double x = 0;
    const auto [fin, error] = std::from_chars(v.data(), v.data() + v.size(), x);
    // Requiring the parse to end at the last character refuses text such as "4s".
    if (error != std::errc() || fin != v.data() + v.size() || std::isnan(x)) return std::nullopt;
    return x;
}

Opciones leer_opciones(const std::vector<std::string>& args) {
    Opciones o;
    for (const auto& texto : args) {
        const std::string_view a = texto;
        if (a.size() < 6) continue;
        if (a == "--api=dx12") {
            o.dx12 = true;
        } else if (a == "--estres") {
            o.estres = true;
        } else if (empieza(a, "--res=")) {
            const auto resto = a.substr(6);
            const auto x = resto.find('x');
            if (x == std::string_view::npos) continue;
            const auto ancho = entero(resto.substr(0, x), 0xFFFF'FFFFull);
            const auto alto = entero(resto.substr(x + 1), 0xFFFF'FFFFull);
            // Both sides must be in range before either is stored, so a bad height cannot leave a
            // new width beside an old height.
            if (!ancho || !alto || *ancho < 640 || *ancho > 7680 || *alto < 360 || *alto > 4320) continue;
            o.ancho = static_cast<std::uint32_t>(*ancho);
            o.alto = static_cast<std::uint32_t>(*alto);
        } else if (empieza(a, "--pasadas=")) {
            // Unlike the resolution, a number outside the range is clamped rather than ignored: 9
            // becomes 5 and 0 becomes 1.
            if (auto n = entero(a.substr(10), ~0ull)) o.pasadas = std::clamp<std::uint64_t>(*n, 1, 5);
        } else if (empieza(a, "--calentar=")) {
            if (auto s = leer_decimal(a.substr(11))) o.calentar = std::clamp(*s, 1.0, 10.0);
        } else if (empieza(a, "--segundos=")) {
            if (auto s = leer_decimal(a.substr(11))) o.segundos = std::clamp(*s, 0.0, kSegundosMaximos);
        }
    }
    return o;
}

Carga leer_carga(const std::vector<std::string>& args) {
    Carga c;
    for (const auto& texto : args) {
        const std::string_view a = texto;
        if (!empieza(a, "--carga=")) continue;
        // Parts that are absent stay empty, entero refuses them and the default applies:
        // "variable:40" gives a = 40 and b = 100.
        std::string_view partes[3];
        std::string_view resto = a.substr(8);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto dos_puntos = resto.find(':');
            partes[i] = resto.substr(0, dos_puntos);
            if (dos_puntos == std::string_view::npos) break;
            resto.remove_prefix(dos_puntos + 1);
        }
        auto numero = [&](std::size_t i, std::uint64_t por_defecto) {
            return nivel(entero(partes[i], ~0ull).value_or(por_defecto));
        };
        if (partes[0] == "fija") {
            c.tipo = Carga::Tipo::fija;
            c.a = numero(1, 100);
        } else if (partes[0] == "saltos") {
            c.tipo = Carga::Tipo::saltos;
        } else if (partes[0] == "variable") {
            c.tipo = Carga::Tipo::variable;
            c.a = numero(1, 30);
            c.b = numero(2, 100);
        }
        break;
    }
    return c;
}

std::uint64_t nivel_carga(const Carga& carga, double t) {
    const auto segundo = static_cast<std::uint64_t>(std::floor(std::max(t, 0.0)));
    switch (carga.tipo) {
        case Carga::Tipo::siempre: return 100;
        case Carga::Tipo::fija: return carga.a;
        // Even seconds work fully and odd seconds rest.
        case Carga::Tipo::saltos: return segundo % 2 ? 0 : 100;
        case Carga::Tipo::variable: {
            const auto bajo = std::min(carga.a, carga.b), alto = std::max(carga.a, carga.b);
            // The level holds for two seconds, as segundo / 2 feeds the hash, and both ends are
            // reachable thanks to the + 1. The ends may come in either order, and equal ends give
            // a remainder of 0 and so that level.
            return bajo + bench::splitmix64((segundo / 2) ^ 0xCA26A) % (alto - bajo + 1);
        }
    }
    return 100;
}

bool toca_fotograma(const Carga& carga, double t) {
    const auto p = nivel_carga(carga, t);
    if (p >= 100) return true;
    const auto ms = static_cast<std::uint64_t>(std::floor(std::max(t, 0.0) * 1000.0));
    // At level 30, t = 2.125 s falls at 25 ms and is due, while t = 2.25 s falls at 50 ms and is
    // not. Level 0 is not due at any time.
    return ms % 100 < p;
}

std::string entrecomillar_json(std::string_view texto) {
    std::string r;
    r.reserve(texto.size() + 2);
    r += '"';
    for (char c : texto) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            r += ' ';
        } else {
            r += c;
        }
    }
    r += '"';
    return r;
}

void imprimir_linea(std::string_view linea) {
    std::string texto(linea);
    texto += '\n';
    // One write loop under the stream's lock, after whatever the stream still holds: a signal
    // that interrupts a write (the card's driver runs threads of its own) is no failed reader,
    // and only a failed reader ends the child.
    std::FILE* f = stdout;
    flockfile(f);
    // The flush comes first so that text already buffered keeps its place ahead of this line,
    // which goes straight to the descriptor. If the flush fails, the line is not written.
    const bool escrita = fflush_unlocked(f) == 0 && nucleo::escribir_todo(fileno_unlocked(f), texto);
    funlockfile(f);
    // _Exit runs no destructors or exit handlers, so the process ends without waiting for other
    // threads or cleaning up the graphics device.
    if (!escrita) std::_Exit(1);
}

void ignorar_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace bench_gpu
