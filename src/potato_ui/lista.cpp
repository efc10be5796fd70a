/*
 * Works out what the list screen shows, from its arguments alone and without touching the window
 * or the shared state. The screen passes the search box through `termino`, hands the result with
 * the received games to `mostrados`, groups the rows by the stores of `tiendas_de` and lays them
 * out with the two width functions. The rows point into the caller's list, which must outlive them
 * unchanged.
 */
#include "potato_ui/lista.hpp"

#include <algorithm>
#include <cmath>

#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace potato_ui {

namespace {

std::uint8_t par(std::string_view t, std::size_t i) {
    if (i + 2 > t.size()) return 0x88;
    const char a = t[i], b = t[i + 1];
    // A pair that cuts a character, or holds one that is not a digit, is no number.
    if (a == '+') {
        const int d = nucleo::digito_hex(b);
        return d < 0 ? 0x88 : static_cast<std::uint8_t>(d);
    }
    const int x = nucleo::digito_hex(a), y = nucleo::digito_hex(b);
    if (x < 0 || y < 0) return 0x88;
    return static_cast<std::uint8_t>(x * 16 + y);
}

}  // namespace

ColorRgb color_hex(std::string_view texto) {
    while (!texto.empty() && texto.front() == '#') texto.remove_prefix(1);
    // Each pair falls back alone: "#ff90" gives 255, 144 and 0x88.
    return {par(texto, 0), par(texto, 2), par(texto, 4)};
}

std::vector<TiendaLista> tiendas_de(const std::vector<JuegoPotato>& juegos) {
    std::vector<TiendaLista> r;
    for (const auto& j : juegos) {
        auto it = std::find_if(r.begin(), r.end(), [&](const TiendaLista& t) { return t.tienda == j.tienda; });
        // `insert` gives a valid iterator to the new store, even when the vector has moved; the
        // count starts at 0 and rises below.
        if (it == r.end()) it = r.insert(r.end(), TiendaLista{j.tienda, j.tienda_nombre, j.color, 0});
        ++it->juegos;
    }
    return r;
}

std::string termino(std::string_view busqueda) { return nucleo::texto::minusculas(nucleo::texto::recortar(busqueda)); }

std::vector<const JuegoPotato*> mostrados(const std::vector<JuegoPotato>& juegos, std::string_view filtro, std::string_view termino,
                                          bool por_nombre) {
    struct Fila {
        const JuegoPotato* juego;
        std::string nombre;  // lower-cased
    };
    std::vector<Fila> filas;
    for (const auto& j : juegos) {
        if (!filtro.empty() && j.tienda != filtro) continue;
        std::string nombre = nucleo::texto::minusculas(j.nombre);
        if (!termino.empty() && nombre.find(termino) == std::string::npos) continue;
        filas.push_back({&j, std::move(nombre)});
    }
    if (por_nombre) {
        std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) { return a.nombre < b.nombre; });
    } else {
        std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
            // A game without a last play counts as 0 and so falls to the end.
            const std::uint64_t x = a.juego->ultima_vez.value_or(0), y = b.juego->ultima_vez.value_or(0);
            if (x != y) return x > y;
            return a.nombre < b.nombre;
        });
    }
    std::vector<const JuegoPotato*> r;
    r.reserve(filas.size());
    for (const auto& f : filas) r.push_back(f.juego);
    return r;
}

// The last column has no gap after it, hence the added 6: a width of 1160 gives 1166 / 296 = 3.9,
// so 3 columns.
int columnas(float ancho) { return std::max(1, static_cast<int>(std::floor((ancho + 6.0f) / 296.0f))); }

float ancho_tarjeta(float ancho, int columnas) {
    return (ancho - static_cast<float>(columnas - 1) * 6.0f) / static_cast<float>(columnas);
}

std::string mayusculas(std::string_view s) {
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) nucleo::utf8::agregar(r, nucleo::utf8::mayuscula(nucleo::utf8::siguiente(s, i)));
    return r;
}

bool Aviso::caducado(Instante ahora) const {
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(ahora - desde).count();
    return segundos >= (error ? 8 : 3);
}

// A tenth of a second past the limit, so that the frame finds the notice expired: 3100 ms
// truncates to 3 s.
std::chrono::nanoseconds Aviso::repintar_tras() const {
    return error ? std::chrono::milliseconds(8100) : std::chrono::milliseconds(3100);
}

}  // namespace potato_ui
