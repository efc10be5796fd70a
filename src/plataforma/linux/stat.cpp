#include "plataforma/linux/stat.hpp"

#include <charconv>

namespace plataforma::linux_stat {

namespace {

// The next blank-separated field after `i`, or an empty view at the end.
std::string_view campo(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
    std::size_t inicio = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\n') ++i;
    return s.substr(inicio, i - inicio);
}

template <class T>
std::optional<T> numero(std::string_view t) {
    T v{};
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Stat> leer_stat(std::string_view linea) {
    auto abre = linea.find('(');
    auto cierra = linea.rfind(')');
    if (abre == std::string_view::npos || cierra == std::string_view::npos || cierra < abre) return std::nullopt;
    std::size_t i = cierra + 1;
    // After the name: state (3), ppid (4) ... starttime (22).
    auto estado = campo(linea, i);
    if (estado.size() != 1) return std::nullopt;
    auto padre = numero<std::int64_t>(campo(linea, i));
    if (!padre) return std::nullopt;
    std::uint32_t banderas = 0;
    std::uint64_t ticks = 0;
    for (int n = 5; n < 22; ++n) {
        auto c = campo(linea, i);
        if (c.empty()) return std::nullopt;
        // Flags are unsigned; a line that does not hold a number there keeps none.
        if (n == 9) banderas = numero<std::uint32_t>(c).value_or(0);
        // utime (14) and stime (15); a field that is no number counts nothing.
        if (n == 14 || n == 15) ticks += numero<std::uint64_t>(c).value_or(0);
    }
    auto inicio = numero<std::uint64_t>(campo(linea, i));
    if (!inicio) return std::nullopt;
    Stat s;
    s.estado = estado[0];
    s.padre = *padre > 0 && *padre <= 0xFFFFFFFF ? static_cast<std::uint32_t>(*padre) : 0;
    s.inicio = *inicio;
    s.banderas = banderas;
    s.ticks = ticks;
    s.nombre = linea.substr(abre + 1, cierra - abre - 1);
    return s;
}

}  // namespace plataforma::linux_stat
