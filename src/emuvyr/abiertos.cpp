#include "emuvyr/abiertos.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/movidos.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/campos.hpp"
#include "emuvyr/estado_area.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace emuvyr {

using namespace std::chrono_literals;

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposAbierto{
    campo<&Abierto::id>("id", requerido),
    campo<&Abierto::pid>("pid", requerido),
    campo<&Abierto::exe>("exe", requerido),
    campo<&Abierto::inicio>("inicio", requerido),
    campo<&Abierto::visto>("visto", requerido),
    campo<&Abierto::sesion>("sesion", requerido),
    campo<&Abierto::arranque>("arranque"),
};

}  // namespace

void to_json(Json& j, const Abierto& a) { nucleo::json::escribir_campos(j, a, kCamposAbierto); }

void from_json(const Json& j, Abierto& a) { nucleo::json::leer_campos(j, a, kCamposAbierto); }

std::optional<std::filesystem::path> ruta_abiertos() { return nucleo::ruta_datos(kArchivoAbiertos); }

nucleo::Resultado<std::vector<Abierto>> leer_abiertos_texto(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_array()) return nucleo::fallo("no es una lista");
    return nucleo::json::a_registro<std::vector<Abierto>>(*j);
}

std::vector<Abierto> leer_abiertos(const std::filesystem::path& ruta) {
    auto b = nucleo::leer_bytes(ruta);
    if (b.estado != nucleo::Carga::leido) return {};
    auto r = leer_abiertos_texto(b.datos);
    if (!r) {
        nucleo::apartar_danado(ruta, r.mensaje());
        return {};
    }
    return std::move(*r);
}

std::string escribir_abiertos(const std::vector<Abierto>& registros) {
    return nucleo::json::escribir(Json(registros), nucleo::json::Formato::compacto);
}

void quitar_abierto(std::vector<Abierto>& registros, std::uint32_t pid, const std::string& id) {
    std::erase_if(registros, [&](const Abierto& a) { return a.pid == pid && a.id == id; });
}

namespace {

std::uint64_t ahora() { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc())); }

// Read, change and write the file under its one lock; a failed write is dropped (the next change
// writes the whole list again).
template <class F>
void cambiar_archivo(F&& cambio) {
    const auto ruta = ruta_abiertos();
    if (!ruta) return;
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    auto registros = leer_abiertos(*ruta);
    if (!cambio(registros)) return;
    (void)nucleo::escribir_atomico(*ruta, escribir_abiertos(registros));
}

void anadir_a_lista(Estado& e, const std::string& id) {
    auto g = e.sesiones.abiertas.bloquear();
    if (!g.envenenado()) g->push_back(id);
}

void quitar_de_lista(Estado& e, const std::string& id) {
    auto g = e.sesiones.abiertas.bloquear();
    if (g.envenenado()) return;
    if (auto it = std::find(g->begin(), g->end(), id); it != g->end()) g->erase(it);
}

std::optional<biblioteca::Juego> buscar_en_biblioteca(const App& app, const std::string& id) {
    auto g = app->biblioteca->mapa().bloquear();
    auto it = g->find(id);
    if (it == g->end()) return std::nullopt;
    return it->second;
}

void sumar(const App& app, const std::string& id, std::uint64_t segundos, std::uint64_t fin) {
    auto g = app->horas->mapa.bloquear();
    horas::sumar_sesion(*g, id, segundos, fin);
    horas::guardar_horas(app->horas->ruta, *g);
}

// The first shown top-level window without an owner of the process (a minimised one counts as
// shown, as on Windows: X unmaps it), restored and activated.
void traer_al_frente(std::uint32_t pid) {
    auto lista = plataforma::lista_ventanas();
    auto ventanas = lista->ventanas();
    if (!ventanas) return;
    for (const auto& v : *ventanas)
        if (v.pid == pid && (v.visible || v.minimizada) && !v.con_dueno) {
            if (!lista->restaurar(v.id)) nucleo::diag("emuvyr", "no se pudo traer al frente la ventana de {}", pid);
            return;
        }
}

// A sleep of the watchers: false when the application is closing.
bool dormir(std::stop_token parada, std::chrono::seconds s) { return nucleo::reloj::esperar(parada, s); }

}  // namespace

std::vector<std::string> sesiones_abiertas(Estado& e) {
    auto g = e.sesiones.abiertas.bloquear();
    if (g.envenenado()) return {};
    return *g;
}

std::uint64_t arranque_propio(Estado& e) {
    auto& s = e.sesiones;
    std::lock_guard g(s.m_arranque);
    if (!s.arranque) s.arranque = ahora();
    return *s.arranque;
}

bool de_esta_corrida(Estado& e, const Abierto& a) {
    return a.sesion == plataforma::pid_propio() && a.arranque == arranque_propio(e);
}

void refrescar_sesion(std::uint32_t pid) {
    const auto t = ahora();
    cambiar_archivo([&](std::vector<Abierto>& r) {
        bool alguno = false;
        for (auto& a : r)
            if (a.pid == pid) {
                a.visto = t;
                alguno = true;
            }
        return alguno;
    });
}

void cerrar_sesion(const App& app, const biblioteca::Juego& juego, std::uint32_t pid, std::uint64_t inicio,
                   std::uint64_t fin, bool en_lista) {
    if (en_lista) quitar_de_lista(*app->estado, juego.id);
    cambiar_archivo([&](std::vector<Abierto>& r) {
        quitar_abierto(r, pid, juego.id);
        return true;
    });
    const std::uint64_t segundos = fin > inicio ? fin - inicio : 0;
    if (segundos < kSesionMinima) return;
    sumar(app, juego.id, segundos, fin);
    app->copia->copia_al_cerrar(juego, segundos);
}

void vigilar_emulador(const App& app, const biblioteca::Juego& juego, std::uint32_t pid, std::uint64_t inicio,
                      std::stop_token parada) {
    auto procesos = plataforma::procesos();
    for (std::uint64_t despertar = 1;; ++despertar) {
        if (procesos->esperar(pid, 0ms).termino) break;
        if (!dormir(parada, 15s)) return;
        if (despertar % 4 == 0) refrescar_sesion(pid);
    }
    cerrar_sesion(app, juego, pid, inicio, ahora(), true);
}

void retomar_sesion(const App& app, const Abierto& a, std::stop_token parada) {
    auto juego = buscar_en_biblioteca(app, a.id);
    for (int vez = 1; !juego && vez <= 24; ++vez) {
        if (!dormir(parada, 5s)) return;
        juego = buscar_en_biblioteca(app, a.id);
    }
    if (!juego) {
        for (auto& j : movidos::escanear(app))
            if (j.id == a.id) {
                juego = std::move(j);
                break;
            }
    }
    if (!juego) {
        // Left for the next run while its emulator still runs; closed with what was seen otherwise.
        if (biblioteca::proceso_vivo(a.pid, a.exe)) return;
        if (a.visto >= a.inicio && a.visto - a.inicio >= kSesionMinima) sumar(app, a.id, a.visto - a.inicio, a.visto);
        cambiar_archivo([&](std::vector<Abierto>& r) {
            quitar_abierto(r, a.pid, a.id);
            return true;
        });
        return;
    }
    std::uint64_t fin = a.visto;
    bool en_lista = false;
    if (biblioteca::proceso_vivo(a.pid, a.exe)) {
        anadir_a_lista(*app->estado, a.id);
        en_lista = true;
        for (std::uint64_t despertar = 1; biblioteca::proceso_vivo(a.pid, a.exe); ++despertar) {
            if (!dormir(parada, 15s)) {
                quitar_de_lista(*app->estado, a.id);
                return;
            }
            if (despertar % 4 == 0) refrescar_sesion(a.pid);
        }
        fin = ahora();
    }
    cerrar_sesion(app, *juego, a.pid, a.inicio, fin, en_lista);
}

namespace {

bool existe(const std::string& ruta) {
    std::error_code ec;
    return !ruta.empty() && std::filesystem::exists(std::filesystem::path(ruta), ec);
}

// A game whose file moved since the library was listed (its console folder renamed, say) is found
// again by a scan, under the same id; the library's entry follows it to its new place.
std::optional<biblioteca::Juego> buscar_movido(const App& app, const std::string& id) {
    for (auto& j : movidos::escanear(app)) {
        if (j.id != id || !existe(j.id_tienda)) continue;
        {
            auto g = app->biblioteca->mapa().bloquear();
            if (auto it = g->find(id); it != g->end()) it->second = j;
        }
        return std::move(j);
    }
    return std::nullopt;
}

}  // namespace

nucleo::Resultado<void> lanzar(const App& app, const biblioteca::Juego& listado) {
    std::optional<biblioteca::Juego> movido;
    if (!existe(listado.id_tienda)) {
        movido = buscar_movido(app, listado.id);
        if (!movido) return nucleo::fallo_traducible("No se encuentra el archivo del juego", {});
    }
    const biblioteca::Juego& juego = movido ? *movido : listado;
    auto* e = std::get_if<biblioteca::Ejecutable>(&juego.lanzador);
    if (!e) return nucleo::fallo_traducible("No se encuentra el emulador de este juego", {});

    const auto abiertas = sesiones_abiertas(*app->estado);
    if (std::find(abiertas.begin(), abiertas.end(), juego.id) != abiertas.end()) {
        std::optional<Abierto> ultimo;
        if (const auto ruta = ruta_abiertos()) {
            std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
            for (const auto& a : leer_abiertos(*ruta))
                if (a.id == juego.id) ultimo = a;
        }
        if (ultimo && biblioteca::proceso_vivo(ultimo->pid, e->ruta.string())) {
            traer_al_frente(ultimo->pid);
            return nucleo::hecho();
        }
    }

    app->antes_de_lanzar->antes_de_lanzar(juego);
    plataforma::Orden o;
    o.programa = e->ruta;
    o.argumentos = e->argumentos;
    if (!e->carpeta.empty()) o.carpeta = e->carpeta;
    // Our own child, so its end is heard without polling the process table.
    o.separado = false;
    auto pid = plataforma::procesos()->iniciar(o);
    if (!pid) return pid.error();

    const std::uint64_t inicio = ahora();
    anadir_a_lista(*app->estado, juego.id);
    Abierto a{juego.id, *pid, e->ruta.string(), inicio, inicio, plataforma::pid_propio(), arranque_propio(*app->estado)};
    cambiar_archivo([&](std::vector<Abierto>& r) {
        r.push_back(a);
        return true;
    });
    const bool vigilado = app->hilos->arrancar("emuvyr-sesion", [app, juego, p = *pid, inicio](std::stop_token parada) {
        vigilar_emulador(app, juego, p, inicio, parada);
    });
    if (!vigilado) nucleo::diag("emuvyr", "sin vigilante para la sesión de {}", juego.id);
    return nucleo::hecho();
}

void arrancar(const App& app) {
    std::call_once(app->estado->sesiones.arrancado, [&] {
        std::vector<Abierto> ajenos;
        cambiar_archivo([&](std::vector<Abierto>& r) {
            for (const auto& a : r)
                if (!de_esta_corrida(*app->estado, a)) ajenos.push_back(a);
            // Written back unchanged; a missing file is not created for nothing.
            return !r.empty();
        });
        for (const auto& a : ajenos)
            if (!app->hilos->arrancar("emuvyr-retomar", [app, a](std::stop_token parada) { retomar_sesion(app, a, parada); }))
                nucleo::diag("emuvyr", "sin vigilante para la sesión retomada de {}", a.id);
        if (app->procesos) {
            auto procesos = app->procesos;
            (void)app->hilos->arrancar("emuvyr-aprender", [procesos, e = app->estado](std::stop_token parada) {
                aprender_emuladores(*e, *procesos, parada);
            });
        }
    });
}

}  // namespace emuvyr
