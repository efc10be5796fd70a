#pragma once
// A game's graphics values follow the player between PCs: each PC records the values of its
// installed games (graficos_juegos.json, carried in the settings copy), and the values another PC
// recorded wait in graficos_pendientes.json until they can be put into the game here.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "configuracion/capacidades.hpp"
#include "configuracion/nube/capacidades.hpp"
#include "graficos/graficos.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace graficos {
class EnEjecucion;
class Equipo;
class LugaresJuego;
struct Estado;
}  // namespace graficos

namespace nube::graficos {

// Setting key → value, in ascending key order.
using Valores = std::map<std::string, std::string>;

inline constexpr std::int64_t kCaducaPendiente = 2592000;

// What one pass asks of this PC's games.
class JuegosDeEstePc {
public:
    virtual ~JuegosDeEstePc() = default;
    // The game's value map; nothing when it is not installed here, its settings cannot be read or
    // it has none.
    virtual std::optional<Valores> valores(const std::string& id) = 0;
    virtual bool abierto(const std::string& id) = 0;
    // Writes the changes into the game whose values were just read.
    virtual nucleo::Resultado<void> poner(const std::string& id, const Valores& cambios) = 0;
};

enum class Escribir { nada, pendientes, ambos };

// One pass over the pending entries, changing both objects in place; says which files to write.
Escribir poner_pendientes(Json& pendientes, Json& juegos, std::int64_t ahora, JuegosDeEstePc& aqui);
// Records the value maps of `ids` (in that order) under `gpu`; true when `juegos` changed.
bool anotar(Json& juegos, const Json& pendientes, const std::string& gpu, const std::vector<std::string>& ids,
            JuegosDeEstePc& aqui);

struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<::graficos::LugaresJuego> lugares;
    std::shared_ptr<::graficos::Equipo> equipo;
    std::shared_ptr<::graficos::EnEjecucion> en_ejecucion;
    std::shared_ptr<configuracion::GraficaDelEquipo> grafica;
    // The application's graphics locks: a carried value goes in as the settings page's changes do.
    std::shared_ptr<::graficos::Estado> estado;
};

// Copies of the library's installed games; empty when the library's lock is unusable.
std::vector<biblioteca::Juego> juegos_instalados(biblioteca::Biblioteca& b);

struct Actuales {
    ::graficos::AjustesGraficos ajustes;
    Valores valores;
};
// The game's settings and the value of every editable setting ("@" keys with empty values
// included); nothing when its settings are not found or offer nothing. Blocking.
std::optional<Actuales> valores_actuales(const Vecinos& v, const biblioteca::Juego& j);

// What a recording pass leaves for the next: graficos_juegos.json as it was read, kept while the
// file on disk is that same file (same inode, size and times), so that a pass over a large
// library does not parse it again when nothing has written it since.
class Memoria {
public:
    Memoria();
    ~Memoria();
    Memoria(const Memoria&) = delete;
    Memoria& operator=(const Memoria&) = delete;

    struct Estado;
    Estado& estado() { return *estado_; }

private:
    std::unique_ptr<Estado> estado_;
};

// Puts in what can go in now. Blocking; problems are logged.
void sincronizar(const Vecinos& v);
// Records this PC's values of its installed games. Blocking. The games are read without
// `registro`, which is held only while the record is read, changed and written, and at a pace
// that keeps the pass to a twentieth of a core; a stop asked while it rests ends it with nothing
// written.
void anotar_valores(const Vecinos& v, Memoria& memoria, std::mutex& registro, std::stop_token parada = {});
void anotar_valores(const Vecinos& v, Memoria& memoria);
// The same pass with nothing kept from an earlier one.
void anotar_valores(const Vecinos& v);

// Both steps, as the settings area and its sync thread ask for them.
class Compartidos final : public configuracion::Graficos,
                          public configuracion::GraficosCompartidos,
                          public puente::DeArea {
public:
    explicit Compartidos(Vecinos v) : DeArea("graficos"), v_(std::move(v)) {}
    void sincronizar_graficos() override { sincronizar(v_); }
    void poner_pendientes_graficos() override { sincronizar(v_); }
    void anotar_valores_graficos(std::mutex& registro, std::stop_token parada) override {
        anotar_valores(v_, memoria_, registro, std::move(parada));
    }

private:
    Vecinos v_;
    Memoria memoria_;
};

// Every neighbour is required.
std::shared_ptr<Compartidos> conectar(puente::Conexiones& c, Vecinos v);

}  // namespace nube::graficos
