#include "app/bandeja.hpp"

#include <atomic>
#include <memory>
#include <mutex>

#include "app/hilos_fondo.hpp"
#include "app/shell.hpp"
#include "app/ventana_principal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"

namespace app::bandeja {

namespace {

using namespace std::chrono_literals;

// The TV entry's text as the latest menu shows it.
nucleo::Cerrojo<std::optional<std::string>>& retenida() {
    static nucleo::Cerrojo<std::optional<std::string>> c;
    return c;
}

std::size_t caracteres(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::atomic<bool> creada{false};
std::mutex cerrojo_icono;
std::shared_ptr<Icono> icono_instalado;

}  // namespace

void fijar_icono(std::shared_ptr<Icono> i) {
    std::lock_guard g(cerrojo_icono);
    icono_instalado = std::move(i);
}

std::shared_ptr<Icono> icono() {
    std::lock_guard g(cerrojo_icono);
    return icono_instalado;
}

Tv& tv() {
    static Tv t;
    return t;
}

std::vector<Entrada> crear_menu_bandeja() {
    std::vector<Entrada> menu;
    menu.push_back({"abrir", idioma::traducir("Abrir Vornelle Kestrun")});
    const Tv& t = tv();
    if (t.texto_tv) {
        std::string texto = t.texto_tv();
        {
            auto g = retenida().bloquear();
            if (!g.envenenado()) *g = texto;
        }
        menu.push_back({"tv", std::move(texto)});
        if (t.texto_cast) {
            if (auto cast = t.texto_cast()) menu.push_back({"cast", std::move(*cast)});
        }
    }
    menu.push_back({"", "", true});
    menu.push_back({"salir", idioma::traducir("Salir")});
    return menu;
}

std::optional<std::string> corregir_texto_tv() {
    auto g = retenida().bloquear();
    if (g.envenenado() || !g->has_value() || !tv().texto_tv) return std::nullopt;
    std::string actual = tv().texto_tv();
    if (**g == actual) return std::nullopt;
    *g = actual;
    return actual;
}

void al_elegir(Aplicacion& app, std::string_view id) {
    if (id == "abrir") {
        ventana::mostrar_principal(app);
    } else if (id == "salir") {
        app.guardar_estados();
        app.shell().salir(0);
    } else if (id == "tv" || id == "cast") {
        // Connecting a TV or a Chromecast takes seconds: never on the event loop.
        const bool es_tv = id == "tv";
        hilos::arrancar(es_tv ? "bandeja_tv" : "bandeja_cast", [&app, es_tv](std::stop_token) {
            const Tv& t = tv();
            auto& accion = es_tv ? t.alternar_tv : t.alternar_cast;
            if (accion) {
                if (auto r = accion(); !r) {
                    nucleo::diag("bandeja", "{}: {}", es_tv ? "TV" : "Chromecast", r.mensaje());
                    if (t.avisar) t.avisar(r.mensaje());
                }
            }
            app.shell().en_hilo_principal([&app] { refrescar_menu_bandeja(app); });
        });
    }
}

void al_clic_izquierdo(Aplicacion& app) { ventana::mostrar_principal(app); }

nucleo::Resultado<void> crear_bandeja(Aplicacion& app) {
    auto i = icono();
    if (!i) {
        nucleo::diag("bandeja", "sin bandeja del sistema: cerrar la ventana cerrará la aplicación");
        return nucleo::hecho();
    }
    Icono::Config c;
    c.id = kId;
    c.tooltip = kTitulo;
    c.menu = crear_menu_bandeja();
    c.al_elegir = [&app](const std::string& entrada) { al_elegir(app, entrada); };
    c.al_clic = [&app] { al_clic_izquierdo(app); };
    // The icon keeps this callback: a strong reference back to it would keep both alive forever.
    c.al_abrir_menu = [debil = std::weak_ptr<Icono>(i)] {
        auto i = debil.lock();
        if (!i) return;
        if (auto texto = corregir_texto_tv()) i->poner_texto(kId, "tv", *texto);
    };
    auto r = i->crear(std::move(c));
    if (r) creada.store(true);
    return r;
}

bool hay_bandeja() { return creada.load(); }

void refrescar_menu_bandeja(Aplicacion& app) {
    if (auto i = icono()) i->poner_menu(kId, crear_menu_bandeja());
}

std::string texto_tooltip(const std::vector<Periferico>& lista) {
    std::string texto = kTitulo;
    std::size_t largo = caracteres(texto);
    for (const auto& p : lista) {
        std::string valor;
        if (p.nivel) valor = std::to_string(*p.nivel) + (p.cargando ? " % ⚡" : " %");
        else if (p.cargando) valor = "⚡";
        else continue;
        std::string linea = "\n" + p.nombre + ": " + valor;
        std::size_t n = caracteres(linea);
        if (largo + n > kMaxTooltip) break;
        texto += linea;
        largo += n;
    }
    return texto;
}

std::chrono::milliseconds Tooltip::pasada() {
    ++pasadas_;
    if (aplazadas_ < 9 && f_.hay_juego_abierto && f_.hay_juego_abierto()) {
        if (!(f_.hud_muestra_bateria && f_.hud_muestra_bateria())) {
            ++aplazadas_;
            return 30s;
        }
    }
    std::vector<Periferico> lista;
    if (f_.baterias) lista = f_.baterias();
    std::string texto = texto_tooltip(lista);
    if (texto != aplicado_) {
        if (f_.poner_tooltip) f_.poner_tooltip(texto);
        aplicado_ = std::move(texto);
    }
    aplazadas_ = 0;
    if (!lista.empty()) return 30s;
    return (aplicado_ == kTitulo && pasadas_ < 7) ? 5s : 30s;
}

bool arrancar_tooltip(Aplicacion& app, Fuentes f) {
    auto estado = std::make_shared<Tooltip>(std::move(f));
    return hilos::arrancar("bateria-bandeja", [estado](std::stop_token parada) {
        while (nucleo::reloj::esperar(parada, estado->pasada())) {
        }
    });
}

}  // namespace app::bandeja
