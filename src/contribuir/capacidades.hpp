#pragma once
// What the contributions need of areas they never reach as areas of their own: one pass's view of
// the places games keep their saves and settings (the save engine and the save rules database),
// the emulated games' records (the emulator saves), the user's marks of library entries (the
// library), the aim trainer's hall setting and runs, and the benchmarks' stored results.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json.hpp"

namespace biblioteca {
struct Juego;
}
namespace horas {
struct Horas;
}
namespace supabase {
struct Estado;
}

namespace contribuir {

namespace fs = std::filesystem;

// What the public save database knows of a game.
struct ConocidoJuego {
    std::set<std::string> pistas;         // "kind:value" install facts
    std::vector<std::string> plantillas;  // its save templates
    std::vector<std::pair<std::string, std::string>> config;  // (kind, template), sorted, unique
};

// What the save engine learned of a game on this machine.
struct AprendidoJuego {
    std::vector<fs::path> carpetas;       // learned save folders that exist, noise removed
    std::set<std::string> por_proceso;    // folders learned from a running process, as stored
    std::set<std::string> no_son;         // paths the user said are not this game's
    std::vector<std::string> solo_config; // configuration-only paths, sorted
    std::vector<std::string> claves;      // registry keys, sorted
};

// The user's save settings the records read.
struct AjustesGuardado {
    std::map<std::string, std::vector<std::string>> manuales;    // folders added by hand, by game id
    std::map<std::string, std::vector<std::string>> sin_copiar;  // paths left out of the copies
    std::vector<fs::path> copias;  // the folders that may hold backup copies: never a game's place
};

// One pass's view. This machine's placeholders are read once, when the view is made; a game run
// inside a Wine prefix has its paths made templates with the prefix's Windows folders.
class LugaresPasada {
public:
    virtual ~LugaresPasada() = default;
    virtual const AjustesGuardado& ajustes() = 0;
    // This machine's user name and Steam account as the template table holds them ("" when none).
    virtual std::string usuario_so() = 0;
    virtual std::string usuario_tienda() = 0;
    // A real path as a template, the game's install folder as "<base>"; nothing when it cannot be
    // expressed or would show the user's name.
    virtual std::optional<std::string> plantilla(const biblioteca::Juego& j, const fs::path& ruta) = 0;
    virtual bool carpeta_excluida(std::string_view plantilla) = 0;  // a generic excluded folder
    virtual bool clave_excluida(std::string_view clave) = 0;        // a generic excluded registry key
    virtual ConocidoJuego conocido(const biblioteca::Juego& j) = 0;
    virtual AprendidoJuego aprendido(const biblioteca::Juego& j) = 0;
    // The main executable's file name in the install folder, lower-cased; "" when none is found.
    virtual std::string exe_principal(const biblioteca::Juego& j) = 0;
    virtual std::vector<fs::path> carpetas_motor(const biblioteca::Juego& j) = 0;      // engine guesses
    virtual std::vector<fs::path> carpetas_por_nombre(const biblioteca::Juego& j) = 0; // named after the game
    virtual std::vector<fs::path> archivos_config(const fs::path& carpeta) = 0;
    // Whether the stores, the database and the guesses name any save folder that exists.
    virtual bool con_ubicacion_de_tienda(const biblioteca::Juego& j) = 0;
    // A noise name the save engine never looks into (its built-in list and the user's patterns).
    virtual bool ruido(std::string_view nombre, bool es_carpeta) = 0;
};

class LugaresGuardado {
public:
    virtual ~LugaresGuardado() = default;
    virtual std::unique_ptr<LugaresPasada> empezar_pasada() = 0;
};

// The emulator community's record of each exactly identified emulated game, by library id.
class RegistrosEmulados {
public:
    virtual ~RegistrosEmulados() = default;
    virtual std::map<std::string, Json> registros_emulados(const std::vector<biblioteca::Juego>& juegos) = 0;
};

// The user's marks of library entries as game or not game (clasificados.json).
struct MarcasPorEnviar {
    std::vector<std::string> claves;  // the unsent marks the database does not classify alike yet
    std::vector<Json> registros;      // their records; a mark without the store's id makes none
};
class Clasificaciones {
public:
    virtual ~Clasificaciones() = default;
    // The unsent marks. Those the public game database already classifies the same way are marked
    // sent at once and left out.
    virtual MarcasPorEnviar marcas_por_enviar() = 0;
    virtual void marcar_enviadas(const std::vector<std::string>& claves) = 0;
    // Every mark unsent again (the bookkeeping's change of format offers everything anew).
    virtual void olvidar_enviadas() = 0;
};

// The aim trainer's hall setting: whether the user shows the configuration of their runs with their
// results (aimvyr_ajustes.json); a setting never made counts as yes.
class HallAimvyr {
public:
    virtual ~HallAimvyr() = default;
    virtual bool compartir_en_hall() = 0;
};

// The aim trainer's saved runs: a copy of the list as it is now, the contribution record of one
// run, and the sent mark set on the runs of the given dates (written at once).
class PartidasAimvyr {
public:
    virtual ~PartidasAimvyr() = default;
    virtual Json partidas() = 0;
    virtual std::optional<Json> registro_partida(const Json& partida, std::string_view apodo, bool compartir) = 0;
    virtual void marcar_partidas_enviadas(const std::vector<std::uint64_t>& fechas) = 0;
};

// One comparable score of a stored benchmark run: present, the test version it belongs to, its value.
struct PuntuacionBench {
    bool hay = false;
    std::uint32_t clave = 0;
    double valor = 0;
};

// What the selection reads of one stored community run (bench.json), in stored order.
struct ResultadoBench {
    std::uint64_t fecha = 0;
    bool valida = false;
    bool enviada = false;
    bool no_mejora = false;
    // The machine it was made on: runs with the same number are comparable; none without parts.
    std::optional<std::size_t> equipo;
    std::array<PuntuacionBench, 4> puntos{};  // processor, memory, graphics, total
    std::optional<Json> registro;              // its community record, when it makes one
};

// What the selection reads of one stored lab result (benchlab.json), in stored order.
struct LabBench {
    std::uint64_t fecha = 0;
    std::string os;
    bool valida = false;
    bool enviada = false;
    bool no_mejora = false;
    // Same test versions and same machine: comparable. None without parts.
    std::optional<std::size_t> grupo;
    std::optional<std::uint32_t> total;
    std::optional<Json> registro;
};

// The benchmark application's stored results. Each call is one step over one file under the
// benchmark-results lock; flags are set by date on the list as stored at that moment.
class ResultadosBench {
public:
    virtual ~ResultadosBench() = default;
    virtual std::vector<ResultadoBench> resultados(std::string_view apodo) = 0;
    // Writes bench.json back with these `no_mejora` values (dates not listed keep theirs).
    virtual void fijar_no_mejora(const std::map<std::uint64_t, bool>& no_mejora) = 0;
    virtual std::vector<LabBench> labs(std::string_view apodo) = 0;
    // Writes benchlab.json back, also when nothing changes.
    virtual void fijar_no_mejora_labs(const std::map<std::uint64_t, bool>& no_mejora) = 0;
    // `enviada` set on the runs of these dates; a file with no date listed is left alone.
    virtual void marcar_enviados(const std::vector<std::uint64_t>& resultados, const std::vector<std::uint64_t>& labs) = 0;
};

// The measured game sessions (the frame-rate area's sessions file), each step under its lock.
struct SesionPorEnviar {
    std::string id;
    std::uint64_t fecha = 0;
    Json resumen;  // the session's summary with the shared hardware profile
};
class SesionesMedidas {
public:
    virtual ~SesionesMedidas() = default;
    // Unsent sessions of a minute or more, emulated ones left out, in stored order, at most `maximo`.
    virtual std::vector<SesionPorEnviar> por_enviar(const Json& perfil, bool pantallas, std::size_t maximo) = 0;
    virtual void marcar_enviadas(const std::vector<std::pair<std::string, std::uint64_t>>& sesiones) = 0;
    virtual void olvidar_enviadas() = 0;
};

// This PC's hardware profile as hw.json's writer gives it; nothing when there is none.
class PerfilHardware {
public:
    virtual ~PerfilHardware() = default;
    virtual std::optional<Json> perfil() = 0;
};

// What keeps a pass off the disk and the network: a game or a stress test running now.
class Actividad {
public:
    virtual ~Actividad() = default;
    virtual bool juego_abierto() = 0;
    virtual bool prueba_en_curso() = 0;
};

// The start-up's network measurement: the hardware collected again, the time of the last
// measurement in the profile (nothing without a profile) and the speed test itself.
class MedicionRed {
public:
    virtual ~MedicionRed() = default;
    virtual void actualizar_hw() = 0;
    virtual std::optional<std::uint64_t> fecha_red() = 0;
    virtual void medir() = 0;
};

// What the area needs of others; all required (the start-up notes each).
struct Vecinos {
    std::shared_ptr<supabase::Estado> envio;  // the contribution state (contribuir.json)
    std::shared_ptr<HallAimvyr> hall;
    std::shared_ptr<LugaresGuardado> guardados;
    std::shared_ptr<RegistrosEmulados> emulados;
    std::shared_ptr<horas::Horas> horas;  // play time, with the executables seen running
    std::shared_ptr<Clasificaciones> marcas;
    std::shared_ptr<PartidasAimvyr> aimvyr;
    std::shared_ptr<ResultadosBench> bench;
    std::shared_ptr<SesionesMedidas> sesiones;
    std::shared_ptr<PerfilHardware> perfil;
    std::shared_ptr<Actividad> actividad;
    std::shared_ptr<MedicionRed> red;
    std::string version;  // the application's version text, as envelopes carry it
};

}  // namespace contribuir
