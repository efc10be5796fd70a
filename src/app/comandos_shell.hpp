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
namespace configuracion {
struct Estado;
}

namespace app::comandos_shell {

namespace fs = std::filesystem;
using nucleo::Resultado;

// What the report module (informe.json) lends `informe_cambiar`. The record travels as the
// module's JSON form of its data.
class Informe {
public:
    virtual ~Informe() = default;
    // Runs the change under the file's lock.
    virtual void con_cerrojo(const std::function<void()>& f) = 0;
    // The record (defaults on a bad file), or why the module cannot be asked.
    virtual Resultado<Json> leer() = 0;
    virtual std::optional<std::string> serializar(const Json& j) = 0;
    // Writes the record; a failed write answers why, and the file stays as it was.
    virtual Resultado<void> guardar(const Json& j) = 0;
    virtual Json estado() = 0;                // the report state record
};
// Sets the two switches; a weekly summary switched on starts its week now. The file is written
// only when its content changes. Answers the report state record, or why the change could not be
// saved (the switches then stay as they were).
Resultado<Json> informe_cambiar(Informe& informe, bool partida, bool semanal);

// What the page needs to know of the system (`sistema_info`): the operating system it runs on,
// the sidebar areas this build offers there, and whether this is a developer build.
Json info_sistema(const std::string& sistema, bool tienda_ms);

// The cache files the diagnostics panel may delete, in order.
inline constexpr const char* kCaches[] = {"portadas.json",        "fichas.json",           "requisitos.json",
                                          "bd_publica.json",      "VornelleKestrun.db",    "vornelle_bd.json",
                                          "clasificacion.json",   "fps_comunidad.json",    "hardware_comunidad.json"};
// A database an area keeps open on one of those files.
class BaseAbierta {
public:
    virtual ~BaseAbierta() = default;
    virtual void cerrar_base() = 0;
};
// Deletes the cache files of a folder; answers how many were deleted. Every open database is
// closed first, so no file goes while it is in use.
std::uint64_t borrar_caches(const fs::path& carpeta, const std::vector<std::shared_ptr<BaseAbierta>>& abiertas);

Resultado<void> test_ultimo_envio();
// The welcome sequence shows again when the front end reloads.
Resultado<void> test_bienvenida(configuracion::Estado& e);

// Lowers the main web view's memory for 1.5 s after the last call of a burst.
void memoria_soltar(Aplicacion& app);

void registrar_comandos(puente::Despachador& d, Aplicacion& app);

}  // namespace app::comandos_shell
