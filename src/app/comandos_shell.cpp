/*
 * Implements the shell's small commands and registers them with the dispatcher. registrar_comandos
 * ties each command name to a lambda that reads its arguments, calls one of the functions here or
 * another module, and returns JSON or the failure. The lambdas capture the Aplicacion by
 * reference, so it must outlive their registration. The report and the open databases are reached
 * through the Informe and BaseAbierta interfaces, which keeps informe_cambiar and borrar_caches
 * independent of the modules behind them.
 */
#include "app/comandos_shell.hpp"

#include <mutex>
#include <vector>

#include "puente/despachador.hpp"
#include "app/hilos_fondo.hpp"
#include "app/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "contribuir/metricas.hpp"
#include "desarrollo.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"

namespace app::comandos_shell {

namespace {

using namespace std::chrono_literals;

nucleo::Fallo sin_carpeta() { return nucleo::fallo(idioma::traducir("No se encuentra la carpeta de datos")); }

}  // namespace

// Reading, changing and writing happen in one locked step, so another holder of the lock cannot
// slip a change in between. The lambda cannot return the failure itself, so it leaves it in
// `fallo`; the state record is asked for after the lock is released.
Resultado<Json> informe_cambiar(Informe& inf, bool partida, bool semanal) {
    std::optional<nucleo::Fallo> fallo;
    inf.con_cerrojo([&] {
        auto leido = inf.leer();
        if (!leido) {
            fallo = leido.error();
            return;
        }
        Json datos = std::move(*leido);
        auto antes = inf.serializar(datos);
        // A missing or non-boolean value counts as off. The type test also keeps get<bool> from
        // throwing on a damaged record.
        const bool semanal_antes = datos.contains("semanal") && datos["semanal"].is_boolean() && datos["semanal"].get<bool>();
        datos["partida"] = partida;
        // Switching the summary on starts its week now, so the first one comes a full week later.
        if (semanal && !semanal_antes) datos["ultimo_resumen"] = nucleo::reloj::segundos_utc();
        datos["semanal"] = semanal;
        auto despues = inf.serializar(datos);
        // Writes when the two texts differ or when just one of them could be produced. If neither
        // could, nothing is written. Setting switches to the values they already have gives equal
        // texts and leaves the file alone.
        bool escribir = antes ? (!despues || *antes != *despues) : despues.has_value();
        if (!escribir) return;
        if (auto r = inf.guardar(datos); !r) fallo = r.error();
    });
    if (fallo) return *fallo;
    return inf.estado();
}

std::uint64_t borrar_caches(const fs::path& carpeta, const std::vector<std::shared_ptr<BaseAbierta>>& abiertas) {
    for (const auto& base : abiertas) base->cerrar_base();
    std::uint64_t borrados = 0;
    for (const char* nombre : kCaches) {
        std::error_code ec;
        // remove answers false for a file that was not there, so only real deletions are counted.
        // An error on one file does not stop the others.
        if (fs::remove(carpeta / nombre, ec) && !ec) ++borrados;
    }
    // A journal left beside a deleted database would be replayed into the new one.
    for (const char* resto : {"VornelleKestrun.db-wal", "VornelleKestrun.db-shm", "VornelleKestrun.db-journal"}) {
        std::error_code ec;
        // If the database could not be deleted, its side files stay, because they may hold changes
        // that belong to it.
        if (!fs::exists(carpeta / "VornelleKestrun.db", ec)) fs::remove(carpeta / resto, ec);
    }
    return borrados;
}

Resultado<void> test_ultimo_envio() {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return sin_carpeta();
    fs::path ruta = *carpeta / "ultimo_envio.json";
    std::error_code ec;
    auto estado = fs::status(ruta, ec);
    // A missing file and a status that cannot be read give the same message.
    if (ec || !fs::exists(estado)) return nucleo::fallo(idioma::traducir("Todavía no se ha enviado nada"));
    return plataforma::acciones()->mostrar_en_carpeta(ruta);
}

Resultado<void> test_bienvenida(configuracion::Estado& e) {
    return configuracion::cambiar_general(e, [](configuracion::Ajustes& a) { a.bienvenida = false; });
}

// Each call takes a number, and only the latest one restores the level. With calls at 0 ms and
// 1000 ms, the first wait ends at 1500 ms, finds the counter at a newer number and leaves; the
// second restores at about 2500 ms.
void memoria_soltar(Aplicacion& app) {
    Shell& shell = app.shell();
    auto& m = app.marcas_ventana();
    if (m.reposo.load()) return;
    // fetch_add returns the value before the addition, so the 1 is added again to get this call's
    // own number.
    const std::uint64_t n = m.contador_reposo.fetch_add(1) + 1;
    ventana::reposo_vista(shell, ventana::Nivel::bajo, ventana::Visibilidad::sin_cambio);
    app.hilos().arrancar("memoria_soltar", [&shell, &m, n](std::stop_token parada) {
        // A wait that answers false ends the task without touching the view.
        if (!nucleo::reloj::esperar(parada, 1500ms)) return;
        // A newer call restores it later, or the window went to rest and its wake restores it.
        if (m.contador_reposo.load() != n || m.reposo.load()) return;
        ventana::reposo_vista(shell, ventana::Nivel::normal, ventana::Visibilidad::sin_cambio);
    });
}

Json info_sistema(const std::string& sistema, bool tienda_ms) {
    enum class Donde { siempre, windows, ninguno };
    struct Area {
        const char* clave;
        Donde donde;
        bool en_tienda;  // the store build offers it too
    };
    // The TV's browser stream and Chromecast serve this host too (only its wireless projection is Windows'); the emulators are found and run on this
    // host too (its own builds of them). The compatibility-tool
    // manager is in no build yet: its entry would lead to a page with nothing behind it. The store
    // build leaves out the community fixes and the emulators.
    static constexpr Area kAreas[] = {
        {"savevyr", Donde::siempre, true},  {"loot", Donde::siempre, true},
        {"shop", Donde::siempre, true},     {"social", Donde::siempre, true},
        {"fix", Donde::siempre, false},     {"replay", Donde::siempre, true},
        {"bench", Donde::siempre, true},    {"aim", Donde::siempre, true},
        {"disk", Donde::siempre, true},     {"emu", Donde::siempre, false},
        {"tv", Donde::siempre, true},       {"remote", Donde::siempre, true},
        {"proton", Donde::ninguno, true}, {"playvyr", Donde::siempre, true},
    };
    const bool windows = sistema == "windows";
    Json areas = Json::array();
    // The page receives the keys in table order. Of the 14 entries, "proton" is always skipped,
    // which leaves 13, or 11 in the store build without "fix" and "emu". A new area needs just a
    // row here.
    for (const auto& a : kAreas) {
        if (a.donde == Donde::windows && !windows) continue;
        if (a.donde == Donde::ninguno) continue;
        if (tienda_ms && !a.en_tienda) continue;
        areas.push_back(a.clave);
    }
    return Json{{"sistema", sistema}, {"areas", std::move(areas)}, {"desarrollo", kCompilacionDesarrollo}};
}

void registrar_comandos(puente::Despachador& d, Aplicacion& app) {
    d.sincrono("sistema_info", [&app](puente::Llamada&) -> Resultado<Json> {
        return info_sistema(plataforma::entorno()->sistema(), app.tienda_ms());
    });
    d.sincrono("informe_cambiar", [&app](puente::Llamada& ll) -> Resultado<Json> {
        auto partida = ll.argumento<bool>("partida");
        // Both arguments are read before anything changes, so a bad second one cannot leave the
        // first switch set alone.
        if (!partida) return partida.error();
        auto semanal = ll.argumento<bool>("semanal");
        if (!semanal) return semanal.error();
        return informe_cambiar(*app.vecindario().informe, *partida, *semanal);
    });
    d.sincrono("metricas_estado", [](puente::Llamada&) -> Resultado<Json> {
        return Json(contribuir::leer_metricas());
    });
    d.sincrono("metricas_cambiar", [&app](puente::Llamada& ll) -> Resultado<Json> {
        auto m = ll.argumento<contribuir::Metricas>("metricas");
        if (!m) return m.error();
        if (auto r = contribuir::guardar_metricas(*m); !r) return r.error();
        // The choice is saved before the pass is asked for, and a failed save returns without
        // asking. The game list is empty but not null.
        app.vecindario().contribuir->contribuir(std::make_shared<const std::vector<biblioteca::Juego>>(), true);
        return Json(nullptr);
    });
    d.sincrono("test_bienvenida", [&app](puente::Llamada&) -> Resultado<Json> {
        return puente::nulo(test_bienvenida(app.configuracion()));
    });
    d.sincrono("test_ultimo_envio", [](puente::Llamada&) -> Resultado<Json> {
        return puente::nulo(test_ultimo_envio());
    });
    d.sincrono("test_borrar_caches", [&app](puente::Llamada&) -> Resultado<Json> {
        auto carpeta = nucleo::carpeta_datos();
        if (!carpeta) return sin_carpeta();
        return Json(borrar_caches(*carpeta, app.vecindario().bases_abiertas));
    });
    d.sincrono("memoria_soltar", [&app](puente::Llamada&) -> Resultado<Json> {
        memoria_soltar(app);
        return Json(nullptr);
    });
}

}  // namespace app::comandos_shell
