#pragma once
// A store game's card: screenshots, the interface language's support, Steam's reviews, the
// requirements with this PC's verdict, the estimate of how it runs here, the prices in other stores
// and the store applications installed to open it in.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comunidad/estimacion.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/json_fwd.hpp"
#include "shopvyr/precios.hpp"

namespace puente {
class Despachador;
}
namespace requisitos {
class Equipo;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace shopvyr {

class Estado;

// A map that keeps at most `maximo` entries: adding one more drops the one written longest ago.
template <class K, class V>
class MemoriaAcotada {
public:
    explicit MemoriaAcotada(std::size_t maximo = 300) : maximo_(maximo) {}

    std::optional<V> buscar(const K& clave) const {
        std::lock_guard g(mu_);
        auto it = indice_.find(clave);
        if (it == indice_.end()) return std::nullopt;
        return it->second->second;
    }
    void guardar(const K& clave, V valor) {
        std::lock_guard g(mu_);
        if (auto it = indice_.find(clave); it != indice_.end()) {
            orden_.erase(it->second);
            indice_.erase(it);
        }
        while (!orden_.empty() && orden_.size() >= maximo_) {
            indice_.erase(orden_.front().first);
            orden_.pop_front();
        }
        orden_.emplace_back(clave, std::move(valor));
        indice_[clave] = std::prev(orden_.end());
    }
    std::size_t cuantas() const {
        std::lock_guard g(mu_);
        return orden_.size();
    }

private:
    std::size_t maximo_;
    mutable std::mutex mu_;
    std::list<std::pair<K, V>> orden_;  // oldest write first
    std::map<K, typename std::list<std::pair<K, V>>::iterator> indice_;
};

struct IdiomaFicha {
    bool texto = false;
    bool voces = false;
};

// What of a card comes from Steam's item and requirements, remembered per app id.
struct ParteSteam {
    std::vector<std::string> capturas;
    std::optional<IdiomaFicha> idioma;
    std::uint32_t idiomas = 0;
    std::optional<std::string> opinion;
    std::optional<std::int64_t> opinion_pct;
    std::int64_t opinion_nota = 0;
    std::int64_t opiniones = 0;
    std::optional<requisitos::Req> minimo;
    std::optional<requisitos::Req> recomendado;
};

// The card: written with the Steam part's members among its own, in the command's order.
struct FichaTienda {
    ParteSteam steam;
    std::string nivel = "sin_datos";
    std::optional<comunidad::Estimacion> estimacion;
    std::vector<std::string> miniaturas;
    std::vector<std::string> apps;
    std::optional<OtrasTiendas> otras;
};
Json escribir_ficha(const FichaTienda& f);

// The card's memories for the process: a name's Steam search outcome, an app id's Steam part, and
// the price answers. Each keeps at most 300 entries.
struct MemoriasFicha {
    MemoriaAcotada<std::string, std::optional<std::uint64_t>> nombres;
    MemoriaAcotada<std::uint64_t, ParteSteam> steam;
    MemoriaPrecios precios;
};

// What the card asks through.
struct VecinosFicha {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<requisitos::Equipo> equipo;
    std::shared_ptr<savevyr::bd_vornelle::Tablas> tablas;  // the rules database in memory; may be null
    std::shared_ptr<MemoriasFicha> memorias;
};

// The app id a Steam search answer gives for a name: the first item of the same letters and
// digits, else the first of the same title key; only items with a non-negative whole id count.
std::optional<std::uint64_t> elegir_appid(const Json& respuesta, std::string_view nombre);
// The same through the name memory and, on a miss, the Steam store's search.
std::optional<std::uint64_t> appid_por_nombre(Estado& e, MemoriasFicha& m, const std::string& nombre);

// One Steam item's screenshots, languages and reviews (the requirements are not in it).
ParteSteam leer_articulo(const Json& articulo);
// A screenshot's thumbnail address.
std::string miniatura(std::string_view captura);

// The blocking body of the command. Every source that fails only leaves its members empty.
FichaTienda ficha(VecinosFicha& v, const std::string& nombre, std::optional<std::uint64_t> appid, bool en_epic);

void conectar_ficha(puente::Despachador& d, VecinosFicha v);

}  // namespace shopvyr
