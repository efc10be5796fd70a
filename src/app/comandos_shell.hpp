#pragma once
// The shell's own small commands: the report switches, the sharing switches, three commands of
// the diagnostics panel and the memory release of the main web view.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}
namespace app {
class Aplicacion;
}

namespace app::comandos_shell {

namespace fs = std::filesystem;
using nucleo::Resultado;

// What the report module (informe.json) lends `informe_cambiar` (through the application's
// Vecindario); empty until it is built, and the command then says so. The record travels as the
// module's JSON form of its data.
struct Informe {
    std::function<void(const std::function<void()>&)> con_cerrojo;  // runs the change under the file's lock
    std::function<Json()> leer;                                     // never fails: defaults on a bad file
    std::function<std::optional<std::string>(const Json&)> serializar;
    std::function<void(const Json&)> guardar;                       // failures are the module's to log
    std::function<Json()> estado;                                   // the report state record
};
// Sets the two switches; a weekly summary switched on starts its week now. The file is written
// only when its content changes. Answers the report state record.
Resultado<Json> informe_cambiar(const Informe& informe, bool partida, bool semanal);

// What the page needs to know of the system (`sistema_info`): the operating system it runs on
// and the sidebar areas this build offers there.
Json info_sistema(const std::string& sistema, bool tienda_ms);

// The nine sharing switches of metricas.json, all on when the file is missing.
struct Metricas {
    bool rutas = true;
    bool hardware = true;
    bool pantallas = true;
    bool perifericos = true;
    bool red = true;
    bool pais = true;
    bool partidas = true;
    bool bench = true;
    bool aimvyr = true;
};
void to_json(Json& j, const Metricas& m);
void from_json(const Json& j, Metricas& m);
// metricas.json under the common load rules (the contributions area may lend its own reader).
Metricas leer_metricas();

// The cache files the diagnostics panel may delete, in order.
inline constexpr const char* kCaches[] = {"portadas.json",        "fichas.json",           "requisitos.json",
                                          "bd_publica.json",      "VornelleKestrun.db",    "vornelle_bd.json",
                                          "clasificacion.json",   "fps_comunidad.json",    "hardware_comunidad.json"};
// Deletes the cache files of a folder; answers how many were deleted. Areas that keep one of
// those databases open lend how to close it (`cerrar_bases`), so it is closed before its file goes.
std::uint64_t borrar_caches(const fs::path& carpeta, const std::vector<std::function<void()>>& cerrar_bases);

Resultado<void> test_ultimo_envio();
// The welcome sequence shows again when the front end reloads.
Resultado<void> test_bienvenida();

// Lowers the main web view's memory for 1.5 s after the last call of a burst.
void memoria_soltar(Aplicacion& app);

void registrar_comandos(puente::Despachador& d, Aplicacion& app);

}  // namespace app::comandos_shell
