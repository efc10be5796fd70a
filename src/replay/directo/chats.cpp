/*
 * Shows chat services as web views, either docked in the main window or in a separate chat window,
 * and places the overlay window with the live chat. Operations callable from any thread go through
 * `en_bucle` to the interface thread, where the functions ending in `_aqui` do the window work.
 * What must be remembered between calls sits in `Estado` under one mutex, the settings cache under
 * another. A service's view is labelled with `kPrefijo` plus the service name, so the list of
 * loaded services is read back from the shell's own views. `conectar` builds the object and ties
 * it to the named commands of the front end.
 */
#include "replay/directo/chats.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>

#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/monitores.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "puente/shell.hpp"
#include "replay/directo/comandos_sesion.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo/teamspeak.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "nucleo/reloj.hpp"

namespace chats {

namespace {

using namespace std::chrono_literals;
constexpr const char* kPrincipal = puente::kVentanaPrincipal;

// `substr` shortens the length to what `t` has, so a text shorter than the prefix just compares
// unequal.
bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// A failed call, an answer that is not an object, a missing key and a value that is not a number
// all come out as nullopt, so callers have one thing to test.
std::optional<double> numero(const Resultado<Json>& r, const char* clave) {
    if (!r || !r->is_object() || !r->contains(clave) || !(*r)[clave].is_number()) return std::nullopt;
    return (*r)[clave].get<double>();
}

// The address of a service's page. The environment may point one elsewhere (the window test
// shows its own fixture pages); the same filter holds for whatever it names.
std::string direccion(const std::string& servicio) {
    // For "discord" this gives KESTRUN_DIRECCION_DISCORD. The cast to unsigned char matters
    // because `toupper` is undefined for negative values other than EOF.
    std::string variable = "KESTRUN_DIRECCION_" + servicio;
    for (char& c : variable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto v = plataforma::entorno()->variable(variable); v && !v->empty()) return *v;
    // Whatever is not "discord" ends at the Steam page, so callers must have ruled out other
    // services first, as `origenes_sesion` and `abrir_aqui` do.
    if (servicio == "discord") return "https://discord.com/app";
    return "https://steamcommunity.com/chat";
}

// Sends the whole list, not a change to it; an empty vector goes out as an empty array.
void emitir_cargados(const std::vector<std::string>& ids) {
    Json a = Json::array();
    for (const auto& s : ids) a.push_back(s);
    nucleo::emitir("chat_cargados", a);
}

}  // namespace

// The origins whose stored data has to go when the user signs out of a service. A service without
// a web sign-in here, such as "teamspeak", gives an empty list, which `cerrar_sesion` reports as
// an unknown service.
std::vector<std::string> origenes_sesion(std::string_view servicio) {
    std::vector<std::string> r;
    if (servicio == "discord") r = {"https://discord.com", "https://www.discord.com"};
    else if (servicio == "steam")
        r = {"https://steamcommunity.com", "https://store.steampowered.com", "https://login.steampowered.com",
             "https://help.steampowered.com", "https://checkout.steampowered.com"};
    else return r;
    // Where the service's page lives holds its sign-in too, also when the environment points it
    // somewhere else.
    if (auto propio = origen_de(direccion(std::string(servicio)));
        !propio.empty() && std::find(r.begin(), r.end(), propio) == r.end())
        r.push_back(std::move(propio));
    return r;
}

// Picks the monitor by falling through three choices: the captured one, the one at the desktop's
// origin, the primary one. The result is empty only if the last lookup finds nothing, and
// `abrir_ventana_directo` has a fixed area for that case.
std::optional<plataforma::Monitor> monitor_del_chat(const std::vector<plataforma::Monitor>& lista, std::uint64_t capturado) {
    if (capturado != 0) {
        // The match is on the top left corner alone, so a captured monitor whose width or height
        // differs from the list's is still found. A key of 0 means that no monitor is claimed.
        const auto r = replay::monitor_de_clave(capturado);
        for (const auto& m : lista)
            if (m.area.x == r.x && m.area.y == r.y) return m;
    }
    if (auto m = plataforma::monitor_en(lista, {0, 0})) return m;
    return plataforma::monitor_primario(lista);
}

// Turns the box of the scenes, kept as fractions of the monitor, into logical pixels. On a 1920 ×
// 1080 monitor at 0, 0 with scale 1.5, a box of 0.015, 0.35, 0.27, 0.4 gives x = 28.8 / 1.5 → 19,
// y = 378 / 1.5 = 252, width 518.4 / 1.5 → 346 and height 432 / 1.5 = 288.
puente::ConfigVentana ventana_directo(const plataforma::Monitor& m, const replay::ajustes::Chat& caja) {
    const double escala = m.escala > 0 ? m.escala : 1.0;
    auto logico = [&](double v) { return static_cast<int>(std::lround(v / escala)); };
    // The finite check comes before the clamp because `std::clamp` lets a NaN through, and
    // `lround` has no defined result for one.
    auto parte = [](float f, double defecto) {
        return std::isfinite(f) ? std::clamp(static_cast<double>(f), 0.0, 1.0) : defecto;
    };
    const double fx = parte(caja.x, 0.015), fy = parte(caja.y, 0.35);
    // The size is cut to what the position leaves, so the box does not run off the monitor: x =
    // 0.9 with a width of 0.27 becomes a width of 0.1.
    const double fa = std::min(parte(caja.ancho, 0.27), 1.0 - fx), fh = std::min(parte(caja.alto, 0.4), 1.0 - fy);
    puente::ConfigVentana c;
    c.etiqueta = kVentanaDirecto;
    c.pagina = "index.html";
    c.vista = "chat-directo";
    c.titulo = "Vornelle Kestrun · Chat";
    c.x = logico(m.area.x + fx * m.area.ancho);
    c.y = logico(m.area.y + fy * m.area.alto);
    // A box that starts at the right or bottom edge (fraction 1.0) has nothing left and comes to
    // 0, so both sizes are held at 1 pixel or more.
    c.ancho = std::max(1, logico(fa * m.area.ancho));
    c.alto = std::max(1, logico(fh * m.area.alto));
    c.decorada = false;
    c.superpuesta = true;
    return c;
}

// The state behind `Chats`. `m` and `m_ajustes` are separate and are not taken one inside the
// other here; keep it that way, and copy values out before calling the shell or emitting an event.
struct Chats::Estado {
    std::mutex m;  // held only for the items below, never across window work
    // The service opened last. It stays set when the panel closes or the views go, and is empty
    // until a first service is opened or brought back.
    std::string servicio_activo;
    // Turned on only in docked mode, by `abrir_aqui`; with the separate window it stays false even
    // while that window is on screen.
    bool panel_abierto = false;
    // While true, docked views stay hidden whatever else asks for them; `abrir_aqui` and
    // `mostrar_vistas_aqui` both look at it.
    bool tapado = false;
    // The rectangle for the chat inside the main window, as last given to `poner_zona`. Until
    // there is one, `acoplar_aqui` works out its own.
    std::optional<Zona> zona_chat;
    // The main window's inner size at the moment the zone was stored. A different size now means
    // that the zone is out of date.
    std::optional<std::pair<double, double>> tamano_zona;
    // The minimum width last set on the main window, kept so that an unchanged value is not set
    // again.
    double ancho_minimo = 0.0;
    // Services to bring back later: `dejar_pendientes` fills this and `reconectar` takes it, once.
    std::vector<std::string> pendientes;
    std::string pendiente_activo;
    // Services loaded when the docked Chat page was left: their views went (each third-party
    // page holds a web process of its own), and they load again when the page opens.
    std::vector<std::string> dormidos;
    // The service in use when the page was left; it is loaded last on return so that it ends up in
    // front.
    std::string dormido_activo;

    // The settings' cache: held through the whole first read, so readers meanwhile wait for it.
    std::mutex m_ajustes;
    // Empty means not read yet. Once filled, the file is not read again; `guardar_ajustes`
    // replaces the value.
    std::optional<AjustesChat> ajustes;

    // Alive while the object is: work posted to the event loop checks it before it runs.
    std::shared_ptr<bool> vivo = std::make_shared<bool>(true);

    // The live chat window's thread is on its way: a second wish to open it waits for that one.
    std::atomic<bool> creando_directo{false};
    // Set when a request arrives while `creando_directo` is true; the running thread takes it and
    // checks the wish once more.
    std::atomic<bool> otra_vez_directo{false};
};

Chats::Chats(std::shared_ptr<puente::Shell> shell, std::shared_ptr<Ventanas> ventanas, std::shared_ptr<replay::Grabador> grabador)
    : shell_(std::move(shell)),
      ventanas_(std::move(ventanas)),
      grabador_(std::move(grabador)),
      e_(std::make_unique<Estado>()),
      ts_(std::make_unique<teamspeak::TeamSpeak>(*this)) {}

// The destructor closes the link as well, so the link's own `cerrar` must stand being called
// twice.
void Chats::cerrar() { ts_->cerrar(); }

Chats::~Chats() {
    // The link was given a reference to this object, so it is closed while the state behind that
    // reference still exists.
    ts_->cerrar();
    std::lock_guard g(e_->m);
    *e_->vivo = false;
}

// ---- settings ---------------------------------------------------------------------------------

AjustesChat Chats::leer_ajustes() {
    // The caller gets a copy, to change freely and hand to `guardar_ajustes`. Without a data path
    // the default settings are cached and returned.
    std::lock_guard g(e_->m_ajustes);
    if (!e_->ajustes) {
        AjustesChat a;
        if (auto ruta = nucleo::ruta_datos(kArchivo))
            a = nucleo::cargar_con<AjustesChat>(*ruta, de_archivo, nucleo::SiDanado::apartar).valor;
        e_->ajustes = std::move(a);
    }
    return *e_->ajustes;
}

// Order matters: file, cache, TeamSpeak link, event. A failed write returns before the cache
// changes, so the program does not go on with settings the disk does not hold. Without a data path
// the file step is skipped and the new values live in memory.
Resultado<void> Chats::guardar_ajustes(const AjustesChat& a) {
    if (auto ruta = nucleo::ruta_datos(kArchivo)) {
        std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
        if (auto r = nucleo::guardar_json(*ruta, a_archivo(a)); !r) {
            nucleo::diag("chats", "{}", r.mensaje());
            return r;
        }
    }
    {
        // The block ends the lock before the link is woken: `leer_ajustes` takes this same mutex,
        // which is not recursive.
        std::lock_guard g(e_->m_ajustes);
        e_->ajustes = a;
    }
    // The TeamSpeak link reads its key from these settings.
    ts_->despertar();
    if (auto j = nucleo::json::analizar(serializar_ajustes_chat(a))) nucleo::emitir("chat_ajustes", *j);
    return nucleo::hecho();
}

// ---- the event loop -----------------------------------------------------------------------------

Resultado<void> Chats::en_bucle(std::function<Resultado<void>()> f, std::stop_token parada) {
    // On the interface thread the work runs at once. Posting it and waiting here would block the
    // very loop that has to run it, so operations may call each other from inside the loop.
    if (nucleo::en_hilo_interfaz()) return f();
    // Shared between the caller and the posted function: if the caller gives up waiting, the
    // promise still exists when the function finally sets it.
    auto promesa = std::make_shared<std::promise<Resultado<void>>>();
    auto futuro = promesa->get_future();
    // Only a weak reference travels with the work, so a queued call does not keep the mark alive.
    // The function then checks for both cases: the mark is gone, or it is still there but already
    // false.
    std::weak_ptr<bool> vivo = e_->vivo;
    shell_->en_hilo_principal([vivo, promesa, f = std::move(f)] {
        auto v = vivo.lock();
        if (!v || !*v) {
            promesa->set_value(nucleo::fallo(idioma::traducir("Sin ventana")));
            return;
        }
        promesa->set_value(f());
    });
    // A loop that no longer runs must not hold the caller for ever, nor shutdown behind it.
    const auto limite = std::chrono::steady_clock::now() + 10s;
    // Waiting in slices of 20 ms lets a stop request be noticed quickly. Giving up does not
    // withdraw the work, which may still run later, so `f` must capture its data by value and not
    // refer to the caller's local variables.
    while (futuro.wait_for(20ms) != std::future_status::ready) {
        if (parada.stop_requested() || std::chrono::steady_clock::now() >= limite)
            return nucleo::fallo(idioma::traducir("Sin ventana"));
    }
    return futuro.get();
}

// ---- queries ------------------------------------------------------------------------------------

namespace {

// The inner size in logical pixels; 0 × 0 when it cannot be read.
std::pair<double, double> tamano_logico(puente::Shell& shell, std::string_view ventana) {
    // The shell gives the size in physical pixels and the scale in a second call: 1650 × 1170 at
    // scale 1.5 becomes 1100 × 780.
    auto tam = shell.operar_ventana(ventana, "inner_size", Json::object());
    auto ancho = numero(tam, "width"), alto = numero(tam, "height");
    if (!ancho || !alto) return {0, 0};
    auto f = shell.operar_ventana(ventana, "scale_factor", Json::object());
    // A scale that fails, is not a number or is not above zero counts as 1, which also rules out a
    // division by zero.
    double escala = f && f->is_number() && f->get<double>() > 0 ? f->get<double>() : 1.0;
    return {*ancho / escala, *alto / escala};
}

// Width and height are raised to at least 1, since a panel worked out from a window size that
// could not be read comes to 0 - 244. Failures are ignored: a view that went meanwhile needs no
// placing.
void colocar_vista(puente::Shell& shell, const std::string& etiqueta, const Zona& z) {
    (void)shell.operar_vista(etiqueta, "set_position", Json{{"x", z.x}, {"y", z.y}});
    (void)shell.operar_vista(etiqueta, "set_size",
                             Json{{"width", std::max(1.0, z.ancho)}, {"height", std::max(1.0, z.alto)}});
}

}  // namespace

std::string Chats::servicio_activo() {
    std::lock_guard g(e_->m);
    return e_->servicio_activo;
}

bool Chats::panel_abierto() {
    std::lock_guard g(e_->m);
    return e_->panel_abierto;
}

// Loaded views first, then the sleeping services not already among them: a view for "discord" with
// "discord" and "steam" asleep gives discord, steam. The shell is asked before the lock is taken,
// as the mutex is not held across window work.
std::vector<std::string> Chats::abiertos() {
    std::vector<std::string> r;
    for (const auto& v : shell_->vistas())
        if (empieza(v, kPrefijo)) r.push_back(v.substr(std::string_view(kPrefijo).size()));
    std::lock_guard g(e_->m);
    for (const auto& s : e_->dormidos)
        if (std::find(r.begin(), r.end(), s) == r.end()) r.push_back(s);
    return r;
}

// Tells whether the stored zone still fits the main window. It is false without a zone, a recorded
// size or the window. The half pixel allows for rounding in the scale: 1280 against 1280.4 is
// equal, against 1281 it is not.
bool Chats::tamano_acoplado_igual() {
    std::optional<Zona> zona;
    std::optional<std::pair<double, double>> tam;
    {
        std::lock_guard g(e_->m);
        zona = e_->zona_chat;
        tam = e_->tamano_zona;
    }
    puente::Shell& shell = *shell_;
    if (!zona || !tam || !shell.existe_ventana(kPrincipal)) return false;
    auto [ancho, alto] = tamano_logico(shell, kPrincipal);
    return std::abs(ancho - tam->first) < 0.5 && std::abs(alto - tam->second) < 0.5;
}

void Chats::avisar_panel() {
    bool abierto;
    {
        // The flag is copied and the lock released before the event goes out, so whatever the
        // event sets off can take the mutex again.
        std::lock_guard g(e_->m);
        abierto = e_->panel_abierto;
    }
    nucleo::emitir("chat_panel", Json{{"abierto", abierto}});
}

// Stores the wish and opens nothing. A second call replaces the first list instead of adding to
// it.
void Chats::dejar_pendientes(std::vector<std::string> servicios, std::string activo) {
    std::lock_guard g(e_->m);
    e_->pendientes = std::move(servicios);
    e_->pendiente_activo = std::move(activo);
}

// ---- layout -------------------------------------------------------------------------------------

void Chats::colocar_aqui() {
    // Sets the main window's minimum width from the width of its monitor. Any reading that fails
    // leaves `util` empty, and `ancho_minimo_principal` then decides without it.
    puente::Shell& shell = *shell_;
    if (!shell.existe_ventana(kPrincipal)) return;
    std::optional<double> util;
    auto pos = shell.operar_ventana(kPrincipal, "outer_position", Json::object());
    auto tam = shell.operar_ventana(kPrincipal, "outer_size", Json::object());
    auto x = numero(pos, "x"), y = numero(pos, "y"), an = numero(tam, "width"), al = numero(tam, "height");
    if (x && y && an && al) {
        // The monitor is looked up with the outer rectangle in physical pixels, and its usable
        // width is then divided by the window's scale: 3840 at scale 1.5 gives 2560 logical
        // pixels.
        plataforma::Rectangulo r{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y),
                                 static_cast<std::int32_t>(*an), static_cast<std::int32_t>(*al)};
        if (auto m = plataforma::monitor_cercano(plataforma::monitores()->lista(), r)) {
            auto f = shell.operar_ventana(kPrincipal, "scale_factor", Json::object());
            double escala = f && f->is_number() && f->get<double>() > 0 ? f->get<double>() : 1.0;
            util = m->zona_util.ancho / escala;
        }
    }
    double nuevo = ancho_minimo_principal(util);
    // Leaving before the new value is noted matters: the next call with the window in its normal
    // state still sees a difference and applies it.
    if (puente::consulta_ventana(shell, kPrincipal, "is_maximized") ||
        puente::consulta_ventana(shell, kPrincipal, "is_fullscreen"))
        return;
    {
        std::lock_guard g(e_->m);
        if (std::abs(nuevo - e_->ancho_minimo) < 0.5) return;
        e_->ancho_minimo = nuevo;
    }
    (void)shell.operar_ventana(kPrincipal, "set_min_size", Json{{"width", nuevo}, {"height", 600}});
}

// Places the chat's views for the current mode, after renewing the main window's minimum width. It
// changes no view's visibility, which is left to `mostrar_vistas_aqui`, `abrir_aqui` and `tapar`.
void Chats::acoplar_aqui() {
    AjustesChat a = leer_ajustes();
    colocar_aqui();
    puente::Shell& shell = *shell_;
    Zona panel;
    double margen = 0;
    if (a.acoplado) {
        if (!shell.existe_ventana(kPrincipal)) return;
        std::optional<Zona> zona;
        {
            std::lock_guard g(e_->m);
            zona = e_->zona_chat;
        }
        if (zona) {
            panel = *zona;
        } else {
            auto [ancho, alto] = tamano_logico(shell, kPrincipal);
            // No zone reported yet: the chat takes what is right of the first 244 logical pixels.
            // A window of 1280 × 800 gives a panel at 244, 0 of 1036 × 800.
            panel = {244, 0, ancho - 244, alto};
        }
    } else {
        if (!shell.existe_ventana(kVentana)) return;
        // In its own window the chat has the full inner area, and the service views alone get a
        // margin of 5; docked, that margin is 0.
        auto [ancho, alto] = tamano_logico(shell, kVentana);
        panel = {0, 0, ancho, alto};
        margen = 5;
    }
    for (const auto& v : shell.vistas()) {
        if (v == kFondo) colocar_vista(shell, v, {0, 0, panel.ancho, panel.alto});
        else if (v == kBarra) colocar_vista(shell, v, zona_barra(panel));
        else if (empieza(v, kPrefijo)) colocar_vista(shell, v, zona_servicio(panel, margen));
    }
}

// Shows the tab bar and the service in use, and hides nothing. The reasons to stay hidden are
// checked first: a docked panel that is closed, or a covered chat.
void Chats::mostrar_vistas_aqui() {
    AjustesChat a = leer_ajustes();
    std::string activo;
    {
        std::lock_guard g(e_->m);
        if ((a.acoplado && !e_->panel_abierto) || e_->tapado) return;
        activo = e_->servicio_activo;
    }
    // With an outdated zone the views would appear in the wrong place, so they wait until
    // `poner_zona` stores one for the present size.
    if (!tamano_acoplado_igual()) return;
    puente::Shell& shell = *shell_;
    (void)shell.operar_vista(kBarra, "show", Json::object());
    (void)shell.operar_vista(kPrefijo + activo, "show", Json::object());
}

// Hides the views without closing them, so the pages stay loaded and can be shown again at once.
void Chats::cerrar_panel_aqui() {
    puente::Shell& shell = *shell_;
    for (const auto& v : shell.vistas())
        if (v == kBarra || empieza(v, kPrefijo)) (void)shell.operar_vista(v, "hide", Json::object());
    bool estaba;
    {
        std::lock_guard g(e_->m);
        // The old value decides whether the layout is renewed, while the event goes out in either
        // case, so the front end also hears that a closed panel is closed.
        estaba = e_->panel_abierto;
        e_->panel_abierto = false;
    }
    if (estaba) colocar_aqui();
    avisar_panel();
}

// With the separate window this only hides the views; docked, it unloads the services and
// remembers them in `dormidos` for `abrir_aqui` to bring back.
void Chats::dejar_pagina_aqui() {
    if (!leer_ajustes().acoplado) return cerrar_panel_aqui();
    puente::Shell& shell = *shell_;
    std::vector<std::string> cargados;
    for (const auto& v : shell.vistas())
        if (empieza(v, kPrefijo)) cargados.push_back(v.substr(std::string_view(kPrefijo).size()));
    if (!cargados.empty()) {
        {
            // The names are noted before the views close, so an `abiertos` call from another
            // thread in between still counts these services. A name already asleep is not added
            // twice.
            std::lock_guard g(e_->m);
            for (const auto& s : cargados)
                if (std::find(e_->dormidos.begin(), e_->dormidos.end(), s) == e_->dormidos.end()) e_->dormidos.push_back(s);
            e_->dormido_activo = e_->servicio_activo;
        }
        for (const auto& s : cargados) (void)shell.operar_vista(kPrefijo + s, "close", Json::object());
    }
    cerrar_panel_aqui();
    // The tab bar is a view of its own too, with a web process of its own: it comes back with them.
    const auto vistas = shell.vistas();
    if (std::find(vistas.begin(), vistas.end(), kBarra) != vistas.end()) (void)shell.operar_vista(kBarra, "close", Json::object());
    // Still theirs to the user: the sidebar keeps counting them, and the page brings them back.
    if (!cargados.empty()) emitir_cargados(abiertos());
}

// Hands over the sleeping services and empties the list under one lock. `abrir_aqui` relies on
// this: it calls itself for each service, and those inner calls must find nothing left to wake.
std::vector<std::string> Chats::despertar(std::string& activo) {
    std::lock_guard g(e_->m);
    activo = std::exchange(e_->dormido_activo, {});
    return std::exchange(e_->dormidos, {});
}

// The sleeping list goes first; otherwise the next opening would load again what the user has just
// disconnected.
void Chats::cerrar_todo_aqui() {
    {
        std::lock_guard g(e_->m);
        e_->dormidos.clear();
        e_->dormido_activo.clear();
    }
    puente::Shell& shell = *shell_;
    for (const auto& v : shell.vistas())
        if (empieza(v, kPrefijo)) (void)shell.operar_vista(v, "close", Json::object());
    cerrar_panel_aqui();
    if (shell.existe_ventana(kVentana)) (void)shell.operar_ventana(kVentana, "hide", Json::object());
    // The empty list is sent as it is instead of asking `abiertos`, which could still count views
    // that are on their way out.
    emitir_cargados({});
}

// ---- opening ------------------------------------------------------------------------------------

Resultado<void> Chats::abrir_aqui(const std::string& pedido, bool conectar) {
    // Opens the panel on a service and makes it the one in use. An empty `pedido` lets the method
    // choose; with `conectar` false a service whose page is not loaded stays unloaded, though the
    // panel and its tab bar still appear.
    puente::Shell& shell = *shell_;
    // The page opens again: the services put to sleep when it was left load first, the one asked
    // for (or the one in use then) last, so it is the one shown.
    std::string dormido_activo;
    if (auto dormidos = despertar(dormido_activo); !dormidos.empty()) {
        // With discord and steam asleep and steam asked for, discord is loaded in the loop and
        // steam by the call after it. A service that fails is logged and the others go on.
        const std::string ultimo = !pedido.empty() ? pedido : dormido_activo;
        for (const auto& s : orden_reconexion(dormidos, ultimo))
            if (s != ultimo)
                if (auto r = abrir_aqui(s, true); !r) nucleo::diag("chats", "no se ha podido volver a cargar {}: {}", s, r.mensaje());
        // A requested service that was not asleep falls through to the normal path, where
        // `conectar` still decides whether its page loads.
        if (std::find(dormidos.begin(), dormidos.end(), ultimo) != dormidos.end()) return abrir_aqui(ultimo, true);
    }
    std::string activo = servicio_activo();
    AjustesChat a = leer_ajustes();
    std::string ultimo = a.ultimo_servicio && servicio_conocido(*a.ultimo_servicio) ? *a.ultimo_servicio : "";
    // First match wins: the service asked for, the one in use, the last one saved if it is still
    // known, then discord.
    std::string servicio = !pedido.empty() ? pedido : !activo.empty() ? activo : !ultimo.empty() ? ultimo : "discord";
    if (!servicio_conocido(servicio)) return nucleo::fallo(idioma::traducir("Servicio desconocido"));

    const bool acoplado = leer_ajustes().acoplado;
    if (!acoplado && !shell.existe_ventana(kVentana)) {
        nucleo::anotar_paso("crear ventana: chats");
        puente::ConfigVentana c;
        c.etiqueta = kVentana;
        c.titulo = "Chat · Vornelle Kestrun";
        c.ancho = 1100;
        c.alto = 780;
        c.ancho_minimo = 520;
        c.alto_minimo = 480;
        // Made hidden and shown at the end of this method, once its views exist and have been
        // placed.
        c.visible = false;
        c.decorada = false;
        c.sin_pagina = true;
        if (auto r = ventanas_->crear_ventana(c); !r) return r.error();
        auto [ancho, alto] = tamano_logico(shell, kVentana);
        puente::ConfigVista fondo;
        fondo.etiqueta = kFondo;
        fondo.vista = "fondo-chats";
        fondo.ancho = ancho;
        fondo.alto = alto;
        if (auto r = shell.crear_vista(kVentana, fondo); !r) return r.error();
        // The shell keeps this listener and may call it when the object has gone. It then answers
        // false, the same answer `al_evento` gives when it lets an event take its normal course.
        std::weak_ptr<bool> vivo = e_->vivo;
        shell.escuchar_ventana(kVentana, [this, vivo](puente::EventoVentana ev) {
            auto v = vivo.lock();
            return v && *v && al_evento(static_cast<int>(ev));
        });
    }

    // A view belongs to the window it was made in, so the mode chooses the parent for the tab bar
    // and the service alike.
    const char* padre = acoplado ? kPrincipal : kVentana;
    if (!shell.existe_ventana(padre)) return nucleo::fallo(idioma::traducir("Sin ventana"));

    const auto vistas = shell.vistas();
    auto existe = [&](const std::string& etiqueta) {
        return std::find(vistas.begin(), vistas.end(), etiqueta) != vistas.end();
    };
    if (!existe(kBarra)) {
        nucleo::anotar_paso("crear vista: pestañas del chat");
        puente::ConfigVista barra;
        barra.etiqueta = kBarra;
        barra.vista = "barra-chats";
        // A provisional size; `acoplar_aqui` below gives the bar its real place.
        barra.ancho = 100;
        barra.alto = 46;
        if (auto r = shell.crear_vista(padre, barra); !r) return r.error();
    }

    const std::string etiqueta = kPrefijo + servicio;
    if (!existe(etiqueta) && conectar) {
        puente::ConfigVista v;
        v.etiqueta = etiqueta;
        if (servicio == "teamspeak") {
            v.vista = "teamspeak";
        } else {
            v.url_remota = direccion(servicio);
            // Navigation inside the page is held to `navegacion_permitida`; a request for a new
            // window goes through `abrir_enlace`, with its own filter, and does not open inside
            // the application.
            v.navegacion_permitida = [](const std::string& url) { return navegacion_permitida(url); };
            std::weak_ptr<bool> vivo = e_->vivo;
            v.nueva_ventana = [this, vivo](const std::string& url) {
                auto ok = vivo.lock();
                if (ok && *ok) (void)abrir_enlace(url);
            };
        }
        nucleo::anotar_paso("crear vista: chat");
        if (auto r = shell.crear_vista(padre, v); !r) return r.error();
        // Muting is remembered in the settings and not by the view, so it has to be applied again
        // whenever a service's view is made.
        const auto& s = a.silenciados;
        if (std::find(s.begin(), s.end(), servicio) != s.end())
            (void)shell.operar_vista(etiqueta, "mute", Json{{"silencio", true}});
    }

    if (leer_ajustes().acoplado) {
        std::lock_guard g(e_->m);
        e_->panel_abierto = true;
    }
    {
        std::lock_guard g(e_->m);
        e_->servicio_activo = servicio;
    }
    AjustesChat actual = leer_ajustes();
    // Saving only on a change spares a file write, a wake-up of the TeamSpeak link and a settings
    // event each time the same service is opened again.
    if (actual.ultimo_servicio != servicio) {
        actual.ultimo_servicio = servicio;
        // Only which service opens first next time; the service opens now either way.
        (void)guardar_ajustes(actual);
    }

    acoplar_aqui();

    bool tapado;
    {
        std::lock_guard g(e_->m);
        tapado = e_->tapado;
    }
    // The separate window shows its views straight away. Docked ones also need the chat uncovered
    // and a zone that fits; if not, they stay hidden until `tapar` or `poner_zona` shows them.
    const bool visible = !acoplado || (!tapado && tamano_acoplado_igual());
    // One pass shows the chosen service and hides the other ones, so two pages do not lie over
    // each other.
    for (const auto& v : shell.vistas()) {
        if (v == kBarra) (void)shell.operar_vista(v, visible ? "show" : "hide", Json::object());
        else if (empieza(v, kPrefijo))
            (void)shell.operar_vista(v, v == etiqueta && visible ? "show" : "hide", Json::object());
    }

    avisar_panel();
    nucleo::emitir("chat_activo", Json(servicio));
    emitir_cargados(abiertos());

    (void)shell.operar_ventana(padre, "unminimize", Json::object());
    (void)shell.operar_ventana(padre, "show", Json::object());
    (void)shell.operar_ventana(padre, "set_focus", Json::object());
    (void)shell.operar_vista(etiqueta, "focus", Json::object());
    return nucleo::hecho();
}

// Returning true holds back the window's closing, which happens only in the case where it is
// hidden instead; the other events return false.
bool Chats::al_evento(int evento) {
    puente::Shell& shell = *shell_;
    switch (static_cast<puente::EventoVentana>(evento)) {
        case puente::EventoVentana::redimensionada:
            // Placed before shown, so the views do not appear at their old size.
            acoplar_aqui();
            mostrar_vistas_aqui();
            return false;
        case puente::EventoVentana::cierre_pedido:
            // Hiding the window keeps its views, so the services stay loaded and connected.
            if (leer_ajustes().mantener_al_cerrar) {
                (void)shell.operar_ventana(kVentana, "hide", Json::object());
                return true;
            }
            return false;
        case puente::EventoVentana::destruida:
            // The views went with their window, so in separate mode the list is empty. Docked, the
            // services live in the main window and are counted as usual.
            emitir_cargados(leer_ajustes().acoplado ? abiertos() : std::vector<std::string>{});
            return false;
        case puente::EventoVentana::enfocada:
            return false;
    }
    return false;
}

// ---- the operations, from any thread --------------------------------------------------------------

Resultado<void> Chats::abrir(const std::string& servicio, bool conectar, std::stop_token parada) {
    // The service name is copied into the function, which may outlive this call if the wait ends
    // early. `parada` lets a stopping thread leave that wait.
    return en_bucle([this, servicio, conectar] { return abrir_aqui(servicio, conectar); }, std::move(parada));
}

void Chats::dejar_pagina() {
    (void)en_bucle([this] {
        dejar_pagina_aqui();
        return nucleo::hecho();
    });
}

void Chats::cerrar_todo() {
    (void)en_bucle([this] {
        cerrar_todo_aqui();
        return nucleo::hecho();
    });
}

void Chats::acoplar() {
    (void)en_bucle([this] {
        acoplar_aqui();
        return nucleo::hecho();
    });
}

void Chats::colocar() {
    (void)en_bucle([this] {
        colocar_aqui();
        return nucleo::hecho();
    });
}

void Chats::mostrar_vistas() {
    (void)en_bucle([this] {
        mostrar_vistas_aqui();
        return nucleo::hecho();
    });
}

void Chats::reconectar(bool reconectar) {
    (void)en_bucle([this, reconectar] {
        std::vector<std::string> lista;
        std::string activo;
        {
            std::lock_guard g(e_->m);
            // The list is taken out even when `reconectar` is false, so declining discards it and
            // a later call cannot bring the old services back.
            lista = std::exchange(e_->pendientes, {});
            activo = std::exchange(e_->pendiente_activo, {});
        }
        if (!reconectar || lista.empty()) return nucleo::hecho();
        // Docked, the panel is closed after a game anyway: the services wait for the Chat page
        // instead of holding their web processes meanwhile.
        if (leer_ajustes().acoplado) {
            {
                std::lock_guard g(e_->m);
                e_->dormidos = orden_reconexion(lista, activo);
                e_->dormido_activo = activo;
                // An empty `activo` leaves the service in use as it was instead of clearing it.
                if (!activo.empty()) e_->servicio_activo = activo;
            }
            emitir_cargados(abiertos());
            return nucleo::hecho();
        }
        puente::Shell& shell = *shell_;
        // Noted before anything is opened, so that a main window hidden at this point is hidden
        // again at the end.
        const bool principal_visible = puente::consulta_ventana(shell, kPrincipal, "is_visible");
        for (const auto& s : orden_reconexion(lista, activo))
            if (auto r = abrir_aqui(s, true); !r)
                nucleo::diag("chats", "no se ha podido volver a conectar {}: {}", s, r.mensaje());
        // `abrir_aqui` shows and focuses its window. Hiding views and window afterwards leaves the
        // services loaded in the background.
        cerrar_panel_aqui();
        if (shell.existe_ventana(kVentana)) (void)shell.operar_ventana(kVentana, "hide", Json::object());
        if (!principal_visible && shell.existe_ventana(kPrincipal))
            (void)shell.operar_ventana(kPrincipal, "hide", Json::object());
        return nucleo::hecho();
    });
}

// Moves the chat between the main window and its own by closing the views and opening the same
// services again in the new parent.
Resultado<void> Chats::cambiar_acoplado(bool acoplado) {
    return en_bucle([this, acoplado]() -> Resultado<void> {
        puente::Shell& shell = *shell_;
        AjustesChat a = leer_ajustes();
        // Read before anything closes, since the list comes from the views themselves. A failed
        // save below returns with the views and the mode as they were.
        const auto servicios = abiertos();
        const std::string activo = servicio_activo();
        if (a.acoplado != acoplado) {
            a.acoplado = acoplado;
            if (auto r = guardar_ajustes(a); !r) return r;
            // Views cannot change windows: they are made again in the new one. The services'
            // sign-ins live in their web context and survive this.
            for (const auto& v : shell.vistas())
                if (v == kBarra || empieza(v, kPrefijo)) (void)shell.operar_vista(v, "close", Json::object());
            if (acoplado && shell.existe_ventana(kVentana)) (void)shell.operar_ventana(kVentana, "hide", Json::object());
        }
        {
            std::lock_guard g(e_->m);
            e_->panel_abierto = false;
        }
        colocar_aqui();
        // Keeps the first failure while the remaining services are still tried; the caller gets
        // that one, and the event about the mode goes out regardless.
        Resultado<void> r = nucleo::hecho();
        for (const auto& s : orden_reconexion(servicios, activo))
            if (auto abierto = abrir_aqui(s, true); !abierto && r) r = abierto;
        // Docked, the panel opens with the front end's chat page, not here.
        if (acoplado && !servicios.empty()) cerrar_panel_aqui();
        nucleo::emitir("chat_acoplado", Json(acoplado));
        return r;
    });
}

void Chats::tapar(bool tapado) {
    (void)en_bucle([this, tapado] {
        std::string activo;
        bool panel;
        {
            std::lock_guard g(e_->m);
            // Stored in both modes and also with the panel closed, so that a later opening
            // respects it. Views are touched only when the panel is docked and open.
            e_->tapado = tapado;
            panel = e_->panel_abierto;
            activo = e_->servicio_activo;
        }
        if (!leer_ajustes().acoplado || !panel) return nucleo::hecho();
        // Uncovering is not enough to show the views: if the window's size changed meanwhile, they
        // stay hidden until a new zone arrives.
        const char* op = tapado || !tamano_acoplado_igual() ? "hide" : "show";
        puente::Shell& shell = *shell_;
        (void)shell.operar_vista(kBarra, op, Json::object());
        (void)shell.operar_vista(kPrefijo + activo, op, Json::object());
        return nucleo::hecho();
    });
}

void Chats::poner_zona(const Zona& zona) {
    (void)en_bucle([this, zona] {
        puente::Shell& shell = *shell_;
        // The size is read before the lock and stored along with the zone, so the two belong
        // together. Without a main window it stays empty, and `tamano_acoplado_igual` then answers
        // false.
        std::optional<std::pair<double, double>> tam;
        if (shell.existe_ventana(kPrincipal)) tam = tamano_logico(shell, kPrincipal);
        {
            std::lock_guard g(e_->m);
            e_->zona_chat = zona;
            e_->tamano_zona = tam;
        }
        acoplar_aqui();
        mostrar_vistas_aqui();
        return nucleo::hecho();
    });
}

Resultado<void> Chats::abrir_enlace(const std::string& url) {
    // The same filter serves the front end's command and the links that a service's page wants to
    // open in a new window.
    if (!enlace_permitido(url)) return nucleo::fallo(idioma::traducir("Enlace no permitido"));
    shell_->abrir_direccion(url);
    return nucleo::hecho();
}

Resultado<void> Chats::cerrar_servicio(const std::string& servicio) {
    {
        std::lock_guard g(e_->m);
        // A sleeping service has no view to close, so it is dropped here; otherwise the next
        // opening would load it again.
        std::erase(e_->dormidos, servicio);
    }
    const std::string etiqueta = kPrefijo + servicio;
    auto r = en_bucle([this, etiqueta]() -> Resultado<void> {
        puente::Shell& shell = *shell_;
        const auto vistas = shell.vistas();
        // A service without a view counts as closed, so closing twice, or closing one that was
        // asleep, succeeds.
        if (std::find(vistas.begin(), vistas.end(), etiqueta) == vistas.end()) return nucleo::hecho();
        return shell.operar_vista(etiqueta, "close", Json::object());
    });
    if (!r) return r;
    // The view may still be on its way out: the list leaves it out by name.
    auto cargados = abiertos();
    std::erase(cargados, servicio);
    emitir_cargados(cargados);
    return nucleo::hecho();
}

Resultado<void> Chats::silenciar(const std::string& servicio, bool silencio) {
    auto a = leer_ajustes();
    // Erasing before adding keeps a service in the list once at most, so muting twice leaves a
    // single entry.
    std::erase(a.silenciados, servicio);
    if (silencio) a.silenciados.push_back(servicio);
    if (auto r = guardar_ajustes(a); !r) return r;
    (void)en_bucle([this, etiqueta = kPrefijo + servicio, silencio] {
        puente::Shell& shell = *shell_;
        const auto vistas = shell.vistas();
        if (std::find(vistas.begin(), vistas.end(), etiqueta) != vistas.end())
            (void)shell.operar_vista(etiqueta, "mute", Json{{"silencio", silencio}});
        return nucleo::hecho();
    });
    return nucleo::hecho();
}

Resultado<void> Chats::aplicar_interruptores(bool mantener_al_cerrar, bool abrir_al_iniciar, bool con_teamspeak) {
    auto a = leer_ajustes();
    const bool antes = a.teamspeak;
    a.mantener_al_cerrar = mantener_al_cerrar;
    a.abrir_al_iniciar = abrir_al_iniciar;
    a.teamspeak = con_teamspeak;
    if (auto r = guardar_ajustes(a); !r) return r;
    // The link is told about a change in either direction, and after the save, since it reads its
    // settings from there. `std::nullopt` means that no new key is given.
    if (antes != con_teamspeak) return ts_->iniciar(std::nullopt);
    return nucleo::hecho();
}

// ---- signing out, the options window -------------------------------------------------------------

Resultado<void> Chats::cerrar_sesion(const std::string& servicio) {
    // Works in three steps: the service's page is emptied if it is loaded, the stored data of each
    // origin is removed, and the page is loaded again.
    const auto origenes = origenes_sesion(servicio);
    if (origenes.empty()) return nucleo::fallo(idioma::traducir("Servicio desconocido"));
    const std::string etiqueta = kPrefijo + servicio;
    // Filled on the event loop; shared, since a loop that never answers leaves the lambda behind.
    auto eleccion = std::make_shared<std::pair<std::string, bool>>();  // the view used, the service's own
    auto elegida = en_bucle([this, etiqueta, eleccion]() -> Resultado<void> {
        puente::Shell& shell = *shell_;
        const auto vistas = shell.vistas();
        // The removal needs a label to work through: the service's own view if there is one, and
        // if not the main window, so signing out also works while the service is closed.
        if (std::find(vistas.begin(), vistas.end(), etiqueta) != vistas.end()) {
            (void)shell.operar_vista(etiqueta, "navigate", Json{{"url", "about:blank"}});
            *eleccion = {etiqueta, true};
        } else if (shell.existe_ventana(kPrincipal)) {
            *eleccion = {kPrincipal, false};
        } else {
            return nucleo::fallo(idioma::traducir("Sin página"));
        }
        return nucleo::hecho();
    });
    if (!elegida) return elegida;
    const auto [usada, con_vista] = *eleccion;
    // The page lets go of what it holds before its data goes.
    if (con_vista) nucleo::reloj::dormir(400ms);
    for (const auto& origen : origenes) {
        // `en_bucle` would not do here: the result comes through a callback, possibly after the
        // posted function has returned, so each origin gets a promise of its own.
        auto promesa = std::make_shared<std::promise<Resultado<void>>>();
        auto futuro = promesa->get_future();
        // Setting a promise twice throws, so the flag lets just the first answer through.
        auto respondida = std::make_shared<std::atomic<bool>>(false);
        std::weak_ptr<bool> vivo = e_->vivo;
        shell_->en_hilo_principal([this, vivo, usada = usada, origen, promesa, respondida] {
            auto v = vivo.lock();
            if (!v || !*v) return;  // the promise goes unanswered: the wait below ends it
            shell_->borrar_datos_origen(usada, origen, [promesa, respondida](Resultado<void> r) {
                if (!respondida->exchange(true)) promesa->set_value(std::move(r));
            });
        });
        // Each origin has up to 10 s. This blocks the calling thread, so the method must not run
        // on the interface thread, which has to carry out the removal.
        if (futuro.wait_for(10s) != std::future_status::ready)
            return nucleo::fallo(idioma::traducir("WebView2 no respondió"));
        if (auto r = futuro.get(); !r) return r;
    }
    if (con_vista)
        (void)en_bucle([this, etiqueta, pagina = direccion(servicio)] {
            (void)shell_->operar_vista(etiqueta, "navigate", Json{{"url", pagina}});
            return nucleo::hecho();
        });
    return nucleo::hecho();
}

Resultado<void> Chats::abrir_opciones() {
    return en_bucle([this]() -> Resultado<void> {
        // There is one options window at most: an existing one is restored, shown and focused, and
        // of those calls only the focus decides the result.
        puente::Shell& shell = *shell_;
        if (shell.existe_ventana(kVentanaOpciones)) {
            (void)shell.operar_ventana(kVentanaOpciones, "unminimize", Json::object());
            (void)shell.operar_ventana(kVentanaOpciones, "show", Json::object());
            auto r = shell.operar_ventana(kVentanaOpciones, "set_focus", Json::object());
            if (!r) return r.error();
            return nucleo::hecho();
        }
        nucleo::anotar_paso("crear ventana: opciones del chat");
        puente::ConfigVentana c;
        c.etiqueta = kVentanaOpciones;
        c.vista = "opciones-chats";
        c.titulo = idioma::traducir("Opciones del chat · Vornelle Kestrun");
        c.ancho = 1000;
        c.alto = 600;
        c.ancho_minimo = 860;
        c.alto_minimo = 480;
        // The page draws its own title bar, window buttons and resize edges.
        c.decorada = false;
        return ventanas_->crear_ventana(c);
    });
}

// ---- the live chat window ---------------------------------------------------------------------------

Resultado<void> Chats::abrir_ventana_directo(std::stop_token parada) {
    return en_bucle(
        [this]() -> Resultado<void> {
            // Makes, moves or closes the overlay according to the scenes at the moment this runs
            // on the interface thread, so the same call serves for each change.
            puente::Shell& shell = *shell_;
            const auto m = monitor_del_chat(plataforma::monitores()->lista(), grabador_->monitor_reclamado.load());
            replay::ajustes::Chat caja;
            bool querida = false;
            // The lock on the scenes lasts for this `if` alone: the box is copied out and the
            // window work happens without it. A poisoned lock or missing scenes leave `querida`
            // false.
            if (auto e = grabador_->escenas_directo.bloquear(); !e.envenenado() && *e) {
                caja = (*e)->chat;
                querida = (*e)->chat_en_pantalla && grabador_->juego_abierto.load();
            }
            // Scenes as they stand now, not as they were when this was asked for: a change that
            // turned the window off meanwhile must not see it made again.
            if (!querida) {
                if (shell.existe_ventana(kVentanaDirecto)) (void)shell.operar_ventana(kVentanaDirecto, "close", Json::object());
                return nucleo::hecho();
            }
            plataforma::Monitor monitor;
            if (m) monitor = *m;
            else monitor.area = {0, 0, 1920, 1080};
            const auto c = ventana_directo(monitor, caja);
            if (shell.existe_ventana(kVentanaDirecto)) {
                // The box moved or changed size in the scenes: the window follows it. The shell
                // places windows in physical pixels and sizes them in logical ones.
                const double escala = monitor.escala > 0 ? monitor.escala : 1.0;
                (void)shell.operar_ventana(kVentanaDirecto, "set_position",
                                           Json{{"x", std::lround(*c.x * escala)}, {"y", std::lround(*c.y * escala)}});
                (void)shell.operar_ventana(kVentanaDirecto, "set_size",
                                           Json{{"width", c.ancho}, {"height", c.alto}, {"logical", true}});
                return nucleo::hecho();
            }
            nucleo::anotar_paso("crear ventana: chat en directo");
            // Placed on the monitor, not where it was left: it goes over the game being streamed.
            auto r = shell.crear_ventana(c);
            if (!r) nucleo::diag("replayvyr", "ventana del chat: {}", r.mensaje());
            return r;
        },
        std::move(parada));
}

// Brings the overlay in line with the scenes and with whether a game is open. It does not wait for
// the window, so it can be called from any thread.
void Chats::sincronizar_ventana_directo() {
    bool querida = false;
    if (auto e = grabador_->escenas_directo.bloquear(); !e.envenenado() && *e)
        querida = (*e)->chat_en_pantalla && grabador_->juego_abierto.load();
    if (!querida) {
        std::weak_ptr<bool> vivo = e_->vivo;
        // Posted without waiting. The window is looked up inside the posted function because it
        // may come or go before that runs.
        shell_->en_hilo_principal([this, vivo] {
            auto v = vivo.lock();
            if (!v || !*v) return;
            if (shell_->existe_ventana(kVentanaDirecto)) (void)shell_->operar_ventana(kVentanaDirecto, "close", Json::object());
        });
        return;
    }
    // `exchange` lets one caller through; the others leave a note for the thread already at work,
    // so two threads do not both make the window.
    if (e_->creando_directo.exchange(true)) {
        // A change while the window is on its way: looked at again once it is there.
        e_->otra_vez_directo = true;
        return;
    }
    // The thread holds a weak reference until it starts, so a thread that gets going late does not
    // keep the object alive; once locked, the object lasts until the body ends.
    std::weak_ptr<Chats> yo = weak_from_this();
    const bool lanzado = replay::chat::lanzar_conexion(*grabador_, "replayvyr-ventana-chat", [yo](std::stop_token parada) {
        auto c = yo.lock();
        if (!c) return;
        (void)c->abrir_ventana_directo(parada);
        // Cleared before the repeat check: the nested `sincronizar_ventana_directo` would
        // otherwise find the flag still set and leave a note instead of starting a thread.
        c->e_->creando_directo = false;
        if (c->e_->otra_vez_directo.exchange(false) && !parada.stop_requested()) c->sincronizar_ventana_directo();
    });
    // Without this, one refused thread would leave the flag set, and later requests would wait for
    // a window that is not being made.
    if (!lanzado) e_->creando_directo = false;
}

// ---- commands -------------------------------------------------------------------------------------

std::shared_ptr<Chats> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    // The command handlers below hold a shared pointer, so the object lives at least as long as
    // they are registered; the session's callback holds a weak one and does nothing once the
    // object has gone.
    auto chats = std::make_shared<Chats>(std::move(v.shell), c.anotar("replay/directo", "ventanas", v.ventanas), v.grabador);
    replay::directo::conectar_sesion(d, v.grabador, [debil = std::weak_ptr<Chats>(chats)] {
        if (auto ch = debil.lock()) ch->sincronizar_ventana_directo();
    });
    replay::kick::conectar(d, v.grabador);
    replay::twitch::conectar(d, v.grabador);
    using puente::Llamada;
    d.asincrono("chat_cerrar_sesion", [chats](Llamada& ll) -> Resultado<Json> {
        // Here and in the commands below, a missing or mistyped argument returns its error before
        // anything is changed.
        auto servicio = ll.argumento<std::string>("servicio");
        if (!servicio) return servicio.error();
        return puente::nulo(chats->cerrar_sesion(*servicio));
    });
    d.asincrono("abrir_opciones_chat", [chats](Llamada&) -> Resultado<Json> { return puente::nulo(chats->abrir_opciones()); });
    d.asincrono("abrir_chats", [chats](Llamada& ll) -> Resultado<Json> {
        // No service (null or left out) opens the one used last, as the start-up does. Only an
        // explicit `conectar: true` loads a service's page: the sidebar's entry shows the panel,
        // and a service the user switched off stays off until its ON button.
        auto servicio = ll.opcional<std::string>("servicio");
        if (!servicio) return servicio.error();
        // Two levels: the outer result fails when the argument cannot be read, and the inner
        // optional is empty when it was left out, which the `value_or` below turns into "" and
        // false.
        auto conectar = ll.opcional<bool>("conectar");
        if (!conectar) return conectar.error();
        return puente::nulo(chats->abrir(servicio->value_or(""), conectar->value_or(false)));
    });
    d.asincrono("chat_acoplar", [chats](Llamada& ll) -> Resultado<Json> {
        auto acoplado = ll.argumento<bool>("acoplado");
        if (!acoplado) return acoplado.error();
        return puente::nulo(chats->cambiar_acoplado(*acoplado));
    });
    d.asincrono("chat_desconectar_todo", [chats](Llamada&) -> Resultado<Json> {
        chats->cerrar_todo();
        return Json(nullptr);
    });
    d.sincrono("chat_tapar", [chats](Llamada& ll) -> Resultado<Json> {
        auto tapado = ll.argumento<bool>("tapado");
        if (!tapado) return tapado.error();
        chats->tapar(*tapado);
        return Json(nullptr);
    });
    d.sincrono("chat_zona", [chats](Llamada& ll) -> Resultado<Json> {
        Zona z;
        // The four numbers go into a local zone first, so one bad value leaves the stored zone
        // untouched.
        for (auto [clave, campo] : {std::pair{"x", &z.x}, {"y", &z.y}, {"ancho", &z.ancho}, {"alto", &z.alto}}) {
            auto v = ll.argumento<double>(clave);
            if (!v) return v.error();
            *campo = *v;
        }
        chats->poner_zona(z);
        return Json(nullptr);
    });
    d.sincrono("chat_cerrar_panel", [chats](Llamada&) -> Resultado<Json> {
        // This is more than hiding: docked, `dejar_pagina` also unloads the services and puts them
        // to sleep.
        chats->dejar_pagina();
        return Json(nullptr);
    });
    d.sincrono("chat_abrir_enlace", [chats](Llamada& ll) -> Resultado<Json> {
        auto url = ll.argumento<std::string>("url");
        if (!url) return url.error();
        return puente::nulo(chats->abrir_enlace(*url));
    });
    d.sincrono("chat_activo", [chats](Llamada&) -> Resultado<Json> {
        // Before any chat was opened there is no service in use.
        auto activo = chats->servicio_activo();
        return activo.empty() ? Json(nullptr) : Json(activo);
    });
    d.sincrono("chat_estado", [chats](Llamada&) -> Resultado<Json> {
        // Going through the serialised text gives the settings the same form here as in the
        // "chat_ajustes" event.
        auto ajustes = nucleo::json::analizar(serializar_ajustes_chat(chats->leer_ajustes()));
        if (!ajustes) return ajustes.error();
        Json cargados = Json::array();
        // Includes the sleeping services, so the list agrees with the one in "chat_cargados".
        for (const auto& s : chats->abiertos()) cargados.push_back(s);
        return Json{{"ajustes", *ajustes}, {"cargados", cargados}};
    });
    d.sincrono("chat_integrado", [chats](Llamada&) -> Resultado<Json> {
        return Json{{"acoplado", chats->leer_ajustes().acoplado}, {"abierto", chats->panel_abierto()}};
    });
    d.sincrono("chat_cambiar", [chats](Llamada& ll) -> Resultado<Json> {
        bool v[3] = {};
        // The order of these names fixes the indexes used below: 0 keeps the chat on closing, 1
        // opens it at start, 2 is TeamSpeak. A new name must be added in both places.
        for (int i = 0; const char* clave : {"mantenerAlCerrar", "abrirAlIniciar", "teamspeak"}) {
            auto b = ll.argumento<bool>(clave);
            if (!b) return b.error();
            v[i++] = *b;
        }
        return puente::nulo(chats->aplicar_interruptores(v[0], v[1], v[2]));
    });
    d.asincrono("chat_cerrar", [chats](Llamada& ll) -> Resultado<Json> {
        auto servicio = ll.argumento<std::string>("servicio");
        if (!servicio) return servicio.error();
        return puente::nulo(chats->cerrar_servicio(*servicio));
    });
    d.sincrono("chat_silenciar", [chats](Llamada& ll) -> Resultado<Json> {
        auto servicio = ll.argumento<std::string>("servicio");
        if (!servicio) return servicio.error();
        auto silencio = ll.argumento<bool>("silencio");
        if (!silencio) return silencio.error();
        return puente::nulo(chats->silenciar(*servicio, *silencio));
    });

    // TeamSpeak.
    d.sincrono("ts_iniciar", [chats](Llamada& ll) -> Resultado<Json> {
        // The key is optional: left out, it arrives at `iniciar` as an empty optional, the same
        // call that `aplicar_interruptores` makes.
        auto clave = ll.opcional<std::string>("clave");
        if (!clave) return clave.error();
        return puente::nulo(chats->teamspeak().iniciar(*clave));
    });
    d.sincrono("ts_estado", [chats](Llamada&) -> Resultado<Json> {
        auto e = chats->teamspeak().estado();
        // Null tells the front end that the link has no state to report.
        return e ? Json(*e) : Json(nullptr);
    });
    d.asincrono("ts_enviar", [chats](Llamada& ll) -> Resultado<Json> {
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        return puente::nulo(chats->teamspeak().enviar(*texto));
    });
    d.sincrono("ts_micro", [chats](Llamada& ll) -> Resultado<Json> {
        auto v = ll.argumento<bool>("silenciado");
        if (!v) return v.error();
        return puente::nulo(chats->teamspeak().micro(*v));
    });
    d.sincrono("ts_cascos", [chats](Llamada& ll) -> Resultado<Json> {
        auto v = ll.argumento<bool>("silenciados");
        if (!v) return v.error();
        return puente::nulo(chats->teamspeak().cascos(*v));
    });

    return chats;
}

}  // namespace chats
