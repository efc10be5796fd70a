#pragma once
// The emulator community: how emulated games run in each emulator on other players' PCs (the
// reports, an estimate for this PC, votes and translations), the summary of the page's game list,
// and the community records of exactly identified emulated games. Every exchange is one call of
// the fixes board's backend, reached through the capabilities below (this area may not use the
// community areas directly: they use it).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace comunidad {
class Comparacion;
}

namespace puente {
class Despachador;
}

namespace emuvyr {
struct Estado;
}

namespace emuvyr::comunidad {

// The outcome of one board call: the answer, an error answer's body, or no answer at all.
struct Llamada {
    enum class Tipo { respuesta, servidor, sin_conexion };
    Tipo tipo = Tipo::sin_conexion;
    Json respuesta;
    std::string cuerpo;
};

// The fixes board (the community area): its call, its error sentences and the board nickname.
class Tablon {
public:
    virtual ~Tablon() = default;
    virtual Llamada llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) = 0;
    virtual std::string mensaje_error(std::string_view cuerpo) = 0;
    virtual nucleo::Resultado<std::string> poner_apodo(std::string_view apodo) = 0;
};

// What the user chose and what this PC is (the contributions area and the hardware profile).
class Usuario {
public:
    virtual ~Usuario() = default;
    // The community nickname kept locally; empty when none.
    virtual std::string apodo_comunidad() = 0;
    // Whether this PC's hardware may be shared: sending on and the hardware switch on.
    virtual bool con_hardware() = 0;
    // The GPU and CPU model names of the hardware profile; nothing without a profile.
    struct Modelos {
        std::string gpu;
        std::string cpu;
    };
    virtual std::optional<Modelos> modelos_equipo() = 0;
    // The installation identifier the board's calls carry; empty while sending is off and none
    // was ever made.
    virtual std::string instalacion() = 0;
};

struct Vecinos {
    std::shared_ptr<Estado> estado;  // the emulator area's caches: searches, settings, identities, names
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Tablon> tablon;
    std::shared_ptr<Usuario> usuario;
    std::shared_ptr<::comunidad::Comparacion> puntuar;
};

struct EmuladorDisponible {
    std::optional<std::string> version;
    std::string id;
    std::string nombre;
    std::optional<std::string> nucleo;
    bool operator==(const EmuladorDisponible&) const = default;
};
void to_json(Json& j, const EmuladorDisponible& e);

struct EnTuPc {
    std::string nivel = "sin_datos";
    std::uint64_t n = 0;
    bool operator==(const EnTuPc&) const = default;
};

struct PuntosEquipo {
    std::optional<std::uint32_t> gpu;
    std::optional<std::uint32_t> cpu;
};

// Game id → community key, for the emulated games that have one.
std::map<std::string, std::string> claves_de_juegos(Estado& e, const std::vector<biblioteca::Juego>& juegos);
// The console of a game id: its second ":" piece, or the empty text.
std::string consola_de_id(std::string_view id);
PuntosEquipo puntos_equipo(const Vecinos& v);
// The installed emulators that open the console, the one chosen for it first.
std::vector<EmuladorDisponible> emuladores_para(Estado& e, std::string_view consola);
// How this PC (scores g, c) compares with the PCs of the reports.
EnTuPc en_tu_pc(const Json& opiniones, double g, double c);

// One board call: the answer, or the sentence the page shows.
nucleo::Resultado<Json> llamar(const Vecinos& v, std::string_view procedimiento, Json cuerpo);

nucleo::Resultado<Json> consultar_juego(const Vecinos& v, const biblioteca::Juego& juego);
nucleo::Resultado<Json> opinar(const Vecinos& v, const biblioteca::Juego& juego, std::string_view emulador,
                               std::int64_t va, std::string_view ajustes, std::string_view idioma);
nucleo::Resultado<Json> votar(const Vecinos& v, std::int64_t informe, bool si);
nucleo::Resultado<void> borrar(const Vecinos& v, std::int64_t informe);
nucleo::Resultado<Json> traducir(const Vecinos& v, std::int64_t informe, std::string_view idioma);
// Never fails: a failed call is `conectado` false.
Json resumen(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos);
// The merge of the summary's batch answers: objects merged, a key seen again replaced.
void fundir_resumen(Json& fundido, const Json& respuesta);

// The name the records carry: no extension, no bracketed parts, "_" as spaces, single spaces.
std::string limpiar_juego(std::string_view nombre_oficial);
// Game id → contribution record of every exactly identified emulated game.
std::map<std::string, Json> datos_juego(Estado& e, const std::vector<biblioteca::Juego>& juegos);

void registrar(puente::Despachador& d, Vecinos v);

}  // namespace emuvyr::comunidad
