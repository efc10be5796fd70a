/*
 * Builds the tray menu, acts on what the user picks, and keeps the icon's tooltip in step with
 * battery levels. The event loop runs the handlers, while TV and cast switching and the battery
 * passes run on background threads that post their icon updates back to it. Menu building and the
 * check before the menu opens share the held TV text under its lock. The icon pointer in the tray
 * state must be set before creation, or the application runs without a tray.
 */
#include "app/bandeja.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/hilos_fondo.hpp"
#include "app/aplicacion.hpp"
#include "app/ventana_principal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"

namespace app::bandeja {

namespace {

using namespace std::chrono_literals;

}  // namespace

std::vector<Entrada> crear_menu_bandeja(Estado& e) {
    std::vector<Entrada> menu;
    menu.push_back({"abrir", idioma::traducir("Abrir Vornelle Kestrun")});
    if (auto texto = e.tv->texto_tv()) {
        {
            // Copies the text before the move below empties it; the inner block releases the lock
            // first.
            auto g = e.retenida.bloquear();
            if (!g.envenenado()) *g = *texto;
        }
        menu.push_back({"tv", std::move(*texto)});
    }
    if (auto cast = e.tv->texto_cast()) menu.push_back({"cast", std::move(*cast)});
    menu.push_back({"", "", true});
    menu.push_back({"salir", idioma::traducir("Salir")});
    return menu;
}

std::optional<std::string> corregir_texto_tv(Estado& e) {
    auto g = e.retenida.bloquear();
    if (g.envenenado() || !g->has_value()) return std::nullopt;
    auto actual = e.tv->texto_tv();
    if (!actual || **g == *actual) return std::nullopt;
    *g = *actual;
    // The new text is already held, so opening the menu again without a change returns nothing.
    return actual;
}

void al_elegir(Aplicacion& app, std::string_view id) {
    if (id == "abrir") {
        ventana::mostrar_principal(app);
    } else if (id == "salir") {
        app.terminar(0);
    } else if (id == "tv" || id == "cast") {
        // Connecting a TV or a Chromecast takes seconds: never on the event loop.
        const bool es_tv = id == "tv";
        // The thread keeps a reference to the application, which must outlive it.
        app.hilos().arrancar(es_tv ? "bandeja_tv" : "bandeja_cast", [&app, es_tv](std::stop_token) {
            Tv& t = *app.bandeja().tv;
            if (auto r = es_tv ? t.alternar_tv() : t.alternar_cast(); !r) {
                nucleo::diag("bandeja", "{}: {}", es_tv ? "TV" : "Chromecast", r.mensaje());
                t.avisar(r.mensaje());
            }
            // Runs after success and failure alike, and goes through the event loop because icon
            // calls belong there.
            app.shell().en_hilo_principal([&app] { refrescar_menu_bandeja(app); });
        });
    }
}

void al_clic_izquierdo(Aplicacion& app) { ventana::mostrar_principal(app); }

nucleo::Resultado<void> crear_bandeja(Aplicacion& app) {
    auto i = app.bandeja().icono;
    if (!i) {
        nucleo::diag("bandeja", "sin bandeja del sistema: cerrar la ventana cerrará la aplicación");
        // Having no tray counts as success, but the created flag stays false, so hay_bandeja
        // answers false.
        return nucleo::hecho();
    }
    Icono::Config c;
    c.id = kId;
    c.tooltip = kTitulo;
    c.menu = crear_menu_bandeja(app.bandeja());
    c.al_elegir = [&app](const std::string& entrada) { al_elegir(app, entrada); };
    c.al_clic = [&app] { al_clic_izquierdo(app); };
    // Changes just the TV entry's text instead of rebuilding the menu that is about to show.
    c.al_abrir_menu = [&app] {
        auto& e = app.bandeja();
        if (auto texto = corregir_texto_tv(e)) e.icono->poner_texto(kId, "tv", *texto);
    };
    auto r = i->crear(std::move(c));
    if (r) app.bandeja().creada.store(true);
    return r;
}

bool hay_bandeja(Aplicacion& app) { return app.bandeja().creada.load(); }

void refrescar_menu_bandeja(Aplicacion& app) {
    auto& e = app.bandeja();
    if (e.icono) e.icono->poner_menu(kId, crear_menu_bandeja(e));
}

std::string texto_tooltip(const std::vector<Periferico>& lista) {
    std::string texto = kTitulo;
    std::size_t largo = nucleo::utf8::caracteres(texto);
    for (const auto& p : lista) {
        std::string valor;
        if (p.nivel) valor = std::to_string(*p.nivel) + (p.cargando ? " % ⚡" : " %");
        else if (p.cargando) valor = "⚡";
        else continue;
        std::string linea = "\n" + p.nombre + ": " + valor;
        std::size_t n = nucleo::utf8::caracteres(linea);
        // The title takes 16 characters and "\nMando: 80 %" adds 12, giving 28. A total of exactly
        // 127 still fits; the first line that goes over ends the list, even if a later one is
        // shorter.
        if (largo + n > kMaxTooltip) break;
        texto += linea;
        largo += n;
    }
    return texto;
}

std::chrono::milliseconds Tooltip::pasada() {
    ++pasadas_;
    // With a game open and no battery on the HUD, nine passes in a row skip the reading and the
    // tenth does it, about every five minutes.
    if (aplazadas_ < 9 && f_.juego->juego_abierto() && !f_.hud->hud_muestra_bateria()) {
        ++aplazadas_;
        return 30s;
    }
    std::vector<Periferico> lista = f_.baterias->baterias();
    std::string texto = texto_tooltip(lista);
    // The held text starts as the plain title, the same one the icon is created with, so a first
    // pass without devices sends nothing.
    if (texto != aplicado_) {
        poner_tooltip_(texto);
        aplicado_ = std::move(texto);
    }
    aplazadas_ = 0;
    if (!lista.empty()) return 30s;
    // With no devices, passes one to six retry after 5 s; from the seventh on the wait is 30 s.
    // Skipped passes count too.
    return (aplicado_ == kTitulo && pasadas_ < 7) ? 5s : 30s;
}

Fuentes conectar(puente::Conexiones& c, Fuentes f) {
    c.anotar("app", "baterias", f.baterias);
    c.anotar("app", "hud_muestra_bateria", f.hud);
    // Tooltip::pasada dereferences this source without a check, so a null one is stopped here.
    if (!f.juego) throw std::logic_error("the tray's tooltip needs to know whether a game runs");
    return f;
}

bool arrancar_tooltip(Aplicacion& app, Fuentes f) {
    auto poner = [&app](const std::string& texto) {
        // The text is captured by copy because the closure may run after the pass has moved its
        // own string away.
        app.shell().en_hilo_principal([&app, texto] {
            if (auto i = app.bandeja().icono) i->poner_tooltip(kId, texto);
        });
    };
    auto estado = std::make_shared<Tooltip>(std::move(f), std::move(poner));
    return app.hilos().arrancar_en_compas("bateria-bandeja", 0ms, [estado] { return std::optional(estado->pasada()); });
}

}  // namespace app::bandeja
