#pragma once
// Release dates of the library's games as this machine knows them: Steam's app cache first, then
// the requirements the game cards stored.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace biblioteca {
struct Juego;
class Biblioteca;
}  // namespace biblioteca
namespace puente {
class Despachador;
}
namespace tiendas {
struct Estado;
}

namespace savevyr::bd {

// What the requirements of one game tell about it.
struct Requisito {
    std::optional<std::uint32_t> appid;  // Steam app id
    std::optional<std::uint64_t> fecha;  // release date as stored
};
using Requisitos = std::unordered_map<std::string, Requisito>;

// Game id → release date; games without a known date are absent. Never fails. Steam's app cache
// is the one kept in `tiendas`.
std::map<std::string, std::uint64_t> fechas_salida(tiendas::Estado& tiendas, const std::vector<biblioteca::Juego>& juegos,
                                                   const std::optional<std::filesystem::path>& carpeta_steam,
                                                   const Requisitos& requisitos);

// The game data's requirements cache.
class CacheRequisitos {
public:
    virtual ~CacheRequisitos() = default;
    // Runs `usar` with the cache held.
    virtual void con_requisitos(const std::function<void(const Requisitos&)>& usar) = 0;
};

// All required.
struct VecinosFechas {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<CacheRequisitos> requisitos;
    std::shared_ptr<tiendas::Estado> tiendas;
};

void registrar_comandos_fechas(puente::Despachador& d, std::shared_ptr<const VecinosFechas> v);

}  // namespace savevyr::bd
