#pragma once
// What the same game costs in other official stores and the lowest price it ever had, from the
// price-comparison service (United States prices, in dollars), remembered for half an hour.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace shopvyr {

class Estado;

struct OfertaOtraTienda {
    std::string nombre;  // the store's name, or "#" and the service's store id
    std::string precio;
    std::optional<std::string> precio_antes;  // only with a saving of 1 % or more
    std::int64_t descuento = 0;
    std::string oferta;  // the service's deal id
};

struct OtrasTiendas {
    std::vector<OfertaOtraTienda> tiendas;
    std::optional<std::string> minimo_historico;
};
Json escribir_otras(const OtrasTiendas& o);
// One game's reply of the service → its deals outside Steam, GOG and the Epic store (in the
// reply's order) and its historical low; `tiendas`: store id → name.
OtrasTiendas leer_ofertas(const Json& juego, const std::map<std::string, std::string>& tiendas);

// A lookup's three outcomes: the prices, the game is not at the service, or the service failed.
struct NoEncontrado {};
struct FalloPrecios {};
using Precios = std::variant<OtrasTiendas, NoEncontrado, FalloPrecios>;

// The service's decimal price text as "9.50 $"; nothing for a text that is no finite number.
std::optional<std::string> texto_dolares(std::string_view texto);

// "steam:<app id>" when it is known, else "nombre:" and the name's letters and digits.
std::string clave_precios(std::optional<std::uint64_t> appid, std::string_view nombre);

// The answers of the last half hour (at most 300) and the service's store names, for the process.
class MemoriaPrecios {
public:
    static constexpr std::size_t kMaximo = 300;
    static constexpr std::chrono::seconds kVida{1800};

    // The answer under `clave` while it is younger than half an hour.
    std::optional<std::variant<OtrasTiendas, NoEncontrado>> buscar(const std::string& clave) const;
    // Stores it, unless 300 answers of the last half hour are already held.
    void guardar(const std::string& clave, std::variant<OtrasTiendas, NoEncontrado> respuesta);
    std::size_t cuantas() const;

    std::map<std::string, std::string> tiendas() const;
    void fijar_tiendas(std::map<std::string, std::string> t);

private:
    struct Entrada {
        nucleo::reloj::Mono::time_point momento;
        std::variant<OtrasTiendas, NoEncontrado> respuesta;
    };
    mutable std::mutex mu_;
    std::map<std::string, Entrada> respuestas_;
    mutable std::mutex mu_tiendas_;
    std::map<std::string, std::string> tiendas_;
};

// The lookup: blocking, a few requests of 15 s at most each. A failure is never remembered.
Precios precios_otras_tiendas(const Estado& e, MemoriaPrecios& memoria, std::optional<std::uint64_t> appid,
                              std::string_view nombre);

}  // namespace shopvyr
