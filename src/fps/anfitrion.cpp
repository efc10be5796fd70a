/*
 * Decides whether a frame capture may run, starts the tool and turns finished captures into
 * session reports. puede_medir answers from the settings and the file's presence; iniciar makes
 * the stricter checks and builds the capture; terminar and parar_al_salir pass it to
 * terminar_medida, which stops it before taking its counts. Background tasks share ownership of
 * what they use, while the link back to Capturas is weak. The LD_PRELOAD value for launched
 * programs is also built here.
 */
#include "fps/anfitrion.hpp"

#include <algorithm>

#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"

namespace fps {

namespace {

// Null for a null pointer and also for a Medicion of another kind, so the result must be tested
// before use.
std::shared_ptr<CapturaEnMarcha> como_captura(const std::shared_ptr<Medicion>& m) {
    return std::dynamic_pointer_cast<CapturaEnMarcha>(m);
}

}  // namespace

bool AnfitrionSistema::puede_medir() {
    if (!leer_ajustes().activado || v_.potato->potato_plus()) return false;
    if (!presentmon_descargado()) {
        // The answer is no for now; once the download lands it calls medir with the games running
        // then, so the caller need not wait.
        descargar_en_segundo_plano(true);
        return false;
    }
    return true;
}

std::shared_ptr<Medicion> AnfitrionSistema::iniciar() {
    auto ruta = ruta_presentmon();
    if (!ruta || !presentmon_descargado()) return nullptr;
    actualizar_manifiesto(h_.capa);
    if (!tiene_permiso(h_.capa)) return nullptr;
    // The file runs with the user's rights: whatever changed it since the fetch must not run. An
    // older build is replaced by this one's first, so an update keeps measuring.
    auto programa = abrir_presentmon(h_.origen);
    if (!programa) {
        nucleo::diag("fps", "la herramienta de captura no es la aceptada: no se inicia ({})", programa.error().mensaje);
        return nullptr;
    }
    std::string propio;
    if (auto yo = plataforma::procesos()->ejecutable_actual()) propio = yo->filename().string();
    // There is no compositor test mode to honour on this host.
    CapturaEnMarcha::Piezas p{*ruta, std::move(*programa), argumentos_captura(propio, std::nullopt),
                              std::make_shared<EntornoSistema>(v_.directo), v_.memoria, v_.sensores};
    auto c = CapturaEnMarcha::iniciar(std::move(p));
    if (!c) {
        nucleo::diag("fps", "la captura no arrancó: {}", c.error().mensaje);
        return nullptr;
    }
    return *c;
}

void AnfitrionSistema::midiendo() { nucleo::emitir("fps", Json{{"midiendo", true}}); }

void AnfitrionSistema::juegos_terminados(std::vector<std::string> ids, std::shared_ptr<Medicion> m) {
    auto c = como_captura(m);
    if (!c) return;
    std::vector<std::string> medidos;
    if (auto capturas = capturas_.lock()) medidos = capturas->medidos();
    v_.hilos->arrancar("fps_juegos_cerrados",
                       [informe = v_.informe, ids = std::move(ids), medidos = std::move(medidos), c](std::stop_token) {
                           informe->informar_juegos_cerrados(ids, medidos, c);
                       });
}

void AnfitrionSistema::terminar(std::shared_ptr<Medicion> m, std::vector<std::string> medidos) {
    auto c = como_captura(m);
    if (!c) return;
    // The watcher that called must not wait for the tool to end or for the report.
    auto cuerpo = [informe = v_.informe, c, medidos](std::stop_token) mutable {
        terminar_medida(*c, std::move(medidos), *informe, true);
    };
    // cuerpo is passed as a copy, so if the thread is refused the local one still holds the
    // capture and its games, and the work is done here on the caller's thread.
    if (!v_.hilos->arrancar("fps_terminar", cuerpo)) cuerpo({});
}

void AnfitrionSistema::descargar_en_segundo_plano(bool medir_despues) {
    if (!leer_ajustes().activado || presentmon_descargado()) return;
    // exchange sets the flag and returns its old value in one step: of two simultaneous calls one
    // sees false and goes on, the other sees true and leaves.
    if (descargando_.exchange(true)) return;
    auto yo = shared_from_this();
    const bool lanzado = v_.hilos->arrancar("fps_descarga", [yo, medir_despues](std::stop_token) {
        auto r = descargar_presentmon(yo->h_.origen);
        // Cleared before the result is looked at, so a later call can try again after a failed
        // fetch.
        yo->descargando_ = false;
        if (!r) {
            nucleo::diag("fps", "la herramienta de captura no se pudo traer: {}", r.error().mensaje);
            return;
        }
        if (!medir_despues) return;
        if (auto capturas = yo->capturas_.lock()) capturas->medir(yo->v_.juegos->juegos_en_marcha());
    });
    if (!lanzado) descargando_ = false;
}

void terminar_medida(CapturaEnMarcha& c, std::vector<std::string> medidos, Informe& informe, bool anunciar) {
    c.parar();
    MedidaTerminada m;
    m.juegos = std::move(medidos);
    {
        // The tool has ended: the table is taken whole, nothing counts into it any more.
        std::lock_guard g(c.contadores().cerrojo);
        m.procesos = std::move(c.contadores().procesos);
        c.contadores().procesos.clear();
    }
    m.muestras = c.muestras();
    m.desde = c.desde();
    // Wall-clock seconds can go back when the clock is set: a start at 1000 and an end at 990
    // would give -10, stored as 0.
    m.duracion = std::max<std::int64_t>(0, nucleo::reloj::segundos_utc() - c.desde());
    m.anunciar = anunciar;
    informe.crear_informe(std::move(m));
}

std::vector<std::pair<std::string, std::string>> entorno_precarga(const std::filesystem::path& biblioteca_gl,
                                                                  const std::optional<std::string>& actual) {
    const std::string propia = biblioteca_gl.string();
    // The loader splits the list at spaces and colons; a path holding one would load pieces.
    if (propia.empty() || propia.find_first_of(" :") != std::string::npos) return {};
    std::string lista = propia;
    if (actual) {
        std::size_t i = 0;
        while (i < actual->size()) {
            // With propia "/a/gl.so" and actual "/b/x.so:/a/gl.so", the first piece ends at index
            // 7 and is appended; the second equals propia and is skipped, giving "/a/gl.so
            // /b/x.so". When no separator is left, min turns npos into the end of the text.
            const std::size_t fin = std::min(actual->find_first_of(" :", i), actual->size());
            const std::string pieza = actual->substr(i, fin - i);
            if (!pieza.empty() && pieza != propia) lista += " " + pieza;
            i = fin + 1;
        }
    }
    return {{"LD_PRELOAD", lista}};
}

// Calls terminar_medida on this thread rather than in the background, so the capture is stopped
// before the application goes on leaving.
void parar_al_salir(Capturas& capturas, Informe& informe) {
    auto [m, medidos] = capturas.sacar();
    if (auto c = como_captura(m)) terminar_medida(*c, std::move(medidos), informe, false);
}

}  // namespace fps
