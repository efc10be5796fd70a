// The Twitch sign-in with a device code, the saved account, the sign-out and the commands.
#include "replay/directo/twitch.hpp"

#include <atomic>
#include <mutex>

#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/acciones.hpp"
#include "puente/despachador.hpp"
#include "replay/camaras_escena.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo/twitch_interno.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"
#include "twitch_config.hpp"

namespace replay::twitch {

namespace {

using namespace std::chrono_literals;
using Mono = nucleo::reloj::Mono;

constexpr const char* kArchivo = "replayvyr_twitch.json";
constexpr auto kPaso = 250ms;
constexpr std::uint64_t kMasDespacio = 5;

constexpr const char* kNoDisponible = "Esta versión de Kestrun no tiene el inicio de sesión con Twitch configurado.";
constexpr const char* kSinCodigo = "Twitch no ha dado el código. Prueba otra vez en un rato.";
constexpr const char* kCodigoCaducado = "El código ha caducado. Vuelve a iniciar sesión.";
constexpr const char* kRechazado = "Has rechazado el permiso en Twitch.";
constexpr const char* kNoVale = "El código ya no vale. Vuelve a iniciar sesión.";
constexpr const char* kEnlaceNoPermitido = "Enlace no permitido";
constexpr const char* kGrantDispositivo = "urn:ietf:params:oauth:grant-type:device_code";

bool vigente(Sesion& s, std::uint64_t n) { return s.generacion.load() == n; }

void lanzar(Sesion& s, std::string nombre, std::function<void(std::stop_token)> cuerpo) {
    oauth::lanzar_en(s.m_hilos, s.hilos, std::move(nombre), std::move(cuerpo));
}

void acabar_login(Sesion& s, std::uint64_t n, nucleo::Fallo texto) {
    if (!vigente(s, n)) return;
    {
        std::lock_guard g(s.m_pendiente);
        s.pendiente.reset();
    }
    poner_error(s, std::move(texto));
    avisar();
}

// The tokens checked against /validate, the account saved and the stream key fetched: the
// sign-in's outcome, an empty sentence when it went well.
nucleo::Fallo completar_login(Sesion& s, std::uint64_t n, const Tokens& par) {
    auto p = kick::peticion("GET", configuracion().oauth + "/validate");
    p.cabeceras.emplace_back("Authorization", "OAuth " + par.access);
    auto r = respuesta_twitch(nucleo::http::enviar(p));
    if (!r) return r.error();
    const Json& j = *r->cuerpo;
    const auto id = r->estado == 200 ? texto_de(j, "user_id") : std::string();
    if (id.empty()) return nucleo::fallo_traducible(kSinAcceso, {});

    // A sign-out or another start since the poll began wins: this one saves nothing.
    auto guardada = oauth::guardar_entrada(s.refresco, kCuenta, Guardado{texto_de(j, "login"), id, {}}, par,
                                           [&] { return vigente(s, n); });
    if (!guardada) return guardada.error();
    if (!*guardada) return {};
    {
        std::lock_guard gu(s.m_sesion);
        s.ultima_sesion = nucleo::reloj::monotono();
    }
    auto k = pedir_clave_emision(s);
    return k ? nucleo::Fallo{} : k.error();
}

void esperar_login(std::stop_token parada, Sesion& s, std::string dispositivo, std::uint64_t intervalo, Mono::time_point caduca,
                   std::uint64_t n) {
    const auto c = configuracion();
    for (;;) {
        for (auto espera = std::chrono::milliseconds(std::chrono::seconds(intervalo)); espera.count() > 0; espera -= kPaso) {
            // The application's exit ends a sign-in the user left waiting.
            if (!nucleo::reloj::esperar(parada, kPaso) || nucleo::http::todo_cancelado()) return;
            if (!vigente(s, n)) return;
        }
        if (nucleo::reloj::monotono() >= caduca) {
            acabar_login(s, n, nucleo::fallo_traducible(kCodigoCaducado, {}));
            return;
        }
        auto r = enviar_formulario(c.oauth + "/token", {{"client_id", c.cliente},
                                                         {"scopes", kAlcances},
                                                         {"device_code", dispositivo},
                                                         {"grant_type", kGrantDispositivo}});
        // No connection: the next interval tries again.
        if (!r) continue;
        if (!vigente(s, n)) return;
        const auto l = leer_sondeo(r->estado, *r->cuerpo);
        switch (l.sondeo) {
            case Sondeo::esperar:
                continue;
            case Sondeo::mas_despacio:
                intervalo += kMasDespacio;
                continue;
            case Sondeo::acceso:
                acabar_login(s, n, completar_login(s, n, l.tokens));
                return;
            case Sondeo::sin_acceso:
                acabar_login(s, n, nucleo::fallo_traducible(kSinAcceso, {}));
                return;
            case Sondeo::rechazado:
                acabar_login(s, n, nucleo::fallo_traducible(kRechazado, {}));
                return;
            case Sondeo::no_vale:
                acabar_login(s, n, nucleo::fallo_traducible(kNoVale, {}));
                return;
        }
    }
}

}  // namespace

// ---- configuration ------------------------------------------------------------------------------

Configuracion configuracion() {
    Configuracion c;
    c.oauth = kick::sin_barra_final(kick::variable_o("KESTRUN_TWITCH_OAUTH", kTwitchOauth));
    c.api = kick::sin_barra_final(kick::variable_o("KESTRUN_TWITCH_API", kTwitchApi));
    c.eventsub = kick::variable_o("KESTRUN_TWITCH_EVENTSUB", kTwitchEventsub);
    c.cliente = kick::variable_o("KESTRUN_TWITCH_CLIENTE", kTwitchCliente);
    return c;
}

bool disponible() {
    const auto c = configuracion();
    return !c.cliente.empty() && !c.oauth.empty() && !c.api.empty();
}

// ---- the account ----------------------------------------------------------------------------------

std::optional<std::filesystem::path> ruta_twitch() { return nucleo::ruta_datos(kArchivo); }

Guardado leer_cuenta() {
    const auto j = oauth::leer_objeto(ruta_twitch());
    if (!j) return {};
    for (const char* k : {"usuario", "id", "tokens"}) {
        const auto it = j->find(k);
        if (it == j->end() || !it->is_string()) return {};
    }
    return Guardado{(*j)["usuario"].get<std::string>(), (*j)["id"].get<std::string>(), (*j)["tokens"].get<std::string>()};
}

std::optional<Tokens> leer_tokens(std::string_view tokens) { return oauth::leer_par(tokens); }

Resultado<void> proteger_tokens(Guardado& g, const Tokens& t) {
    auto p = oauth::proteger_par(t);
    if (!p) return p.error();
    g.tokens = std::move(*p);
    return {};
}

Resultado<void> guardar_cuenta(const Guardado& g) {
    Json j = Json::object();
    j["usuario"] = g.usuario;
    j["id"] = g.id;
    j["tokens"] = g.tokens;
    return oauth::escribir_objeto(ruta_twitch(), j);
}

void borrar_cuenta() { oauth::borrar_archivo(ruta_twitch()); }

// ---- sign-in ------------------------------------------------------------------------------------

bool enlace_de_twitch(std::string_view enlace) {
    constexpr std::string_view esquema = "https://";
    if (enlace.size() < esquema.size() || nucleo::texto::minusculas_ascii(enlace.substr(0, esquema.size())) != esquema)
        return false;
    const auto resto = enlace.substr(esquema.size());
    const auto fin = resto.find_first_of("/?#");
    const auto host = nucleo::texto::minusculas_ascii(resto.substr(0, fin));
    return host == "twitch.tv" || host == "www.twitch.tv";
}

std::optional<Dispositivo> leer_dispositivo(int estado, const Json& cuerpo) {
    if (estado != 200 || !cuerpo.is_object()) return std::nullopt;
    Dispositivo d;
    d.codigo_dispositivo = texto_de(cuerpo, "device_code");
    d.codigo_usuario = texto_de(cuerpo, "user_code");
    d.enlace = texto_de(cuerpo, "verification_uri");
    if (d.codigo_dispositivo.empty() || d.codigo_usuario.empty() || !enlace_de_twitch(d.enlace)) return std::nullopt;
    if (const auto it = cuerpo.find("expires_in"); it != cuerpo.end() && it->is_number_unsigned())
        d.caduca = it->get<std::uint64_t>();
    if (const auto it = cuerpo.find("interval"); it != cuerpo.end() && it->is_number_unsigned())
        d.intervalo = std::clamp<std::uint64_t>(it->get<std::uint64_t>(), 1, 60);
    return d;
}

LecturaSondeo leer_sondeo(int estado, const Json& cuerpo) {
    if (estado == 200) {
        Tokens t{texto_de(cuerpo, "access_token"), texto_de(cuerpo, "refresh_token")};
        if (t.access.empty()) return {Sondeo::sin_acceso, {}};
        return {Sondeo::acceso, std::move(t)};
    }
    const auto m = texto_de(cuerpo, "message");
    if (m == "authorization_pending") return {Sondeo::esperar, {}};
    if (m == "slow_down") return {Sondeo::mas_despacio, {}};
    if (m == "access_denied") return {Sondeo::rechazado, {}};
    return {Sondeo::no_vale, {}};
}

EstadoLogin cargar_cuenta(Sesion& s) {
    EstadoLogin e;
    e.disponible = disponible();
    e.error = oauth::texto_guardado(s.m_error, s.error);
    {
        std::lock_guard g(s.m_pendiente);
        if (s.pendiente) {
            e.estado = "esperando";
            e.codigo = s.pendiente->codigo;
            e.enlace = s.pendiente->enlace;
            e.quedan = oauth::segundos_hasta(s.pendiente->caduca);
            return e;
        }
    }
    oauth::poner_cuenta(e, kCuenta);
    return e;
}

Resultado<EstadoLogin> empezar_login(Sesion& s) {
    poner_error(s, {});
    if (!disponible()) return nucleo::fallo_traducible(kNoDisponible, {});
    const auto c = configuracion();
    auto r = enviar_formulario(c.oauth + "/device", {{"client_id", c.cliente}, {"scopes", kAlcances}});
    if (!r) return r.error();
    const auto d = leer_dispositivo(r->estado, *r->cuerpo);
    if (!d) return nucleo::fallo_traducible(kSinCodigo, {});

    const auto n = ++s.generacion;
    const auto caduca = nucleo::reloj::monotono() + std::chrono::seconds(d->caduca);
    {
        std::lock_guard g(s.m_pendiente);
        s.pendiente = Pendiente{d->codigo_usuario, d->enlace, caduca};
    }
    lanzar(s, "replayvyr-twitch-entrar",
           [&s, dispositivo = d->codigo_dispositivo, intervalo = d->intervalo, caduca, n](std::stop_token parada) {
               esperar_login(parada, s, dispositivo, intervalo, caduca, n);
           });
    return cargar_cuenta(s);
}

EstadoLogin cerrar_sesion(Sesion& s) {
    oauth::soltar(s.generacion, s.m_pendiente, s.pendiente);
    oauth::salir(s.refresco, kCuenta, "twitch", [](const Tokens& par) {
        const auto c = configuracion();
        (void)enviar_formulario(c.oauth + "/revoke", {{"client_id", c.cliente}, {"token", par.access}});
    });
    poner_error(s, {});
    return cargar_cuenta(s);
}

EstadoLogin cancelar(Sesion& s) {
    oauth::soltar(s.generacion, s.m_pendiente, s.pendiente);
    poner_error(s, {});
    return cargar_cuenta(s);
}

Resultado<void> abrir_enlace(Sesion& s) {
    std::optional<std::string> enlace;
    {
        std::lock_guard g(s.m_pendiente);
        if (s.pendiente) enlace = s.pendiente->enlace;
    }
    if (!enlace || !enlace_de_twitch(*enlace)) return nucleo::fallo_traducible(kEnlaceNoPermitido, {});
    return plataforma::acciones()->abrir(*enlace);
}

void poner_error(Sesion& s, nucleo::Fallo texto) {
    std::lock_guard g(s.m_error);
    s.error = std::move(texto);
}

void avisar() { nucleo::emitir("replay-twitch", Json(nullptr)); }

// ---- the session fetch ----------------------------------------------------------------------------

EstadoLogin estado_con_sesion(Sesion& s) {
    auto e = cargar_cuenta(s);
    if (e.estado != "dentro" || !e.disponible || !oauth::toca_pedir(s.m_sesion, s.ultima_sesion)) return e;
    lanzar(s, "replayvyr-twitch-sesion", [&s](std::stop_token) {
        auto r = pedir_clave_emision(s);
        poner_error(s, r ? nucleo::Fallo{} : r.error());
        avisar();
    });
    return e;
}

void olvidar_sesion(Sesion& s) {
    std::lock_guard g(s.m_sesion);
    s.ultima_sesion.reset();
}

// ---- commands -----------------------------------------------------------------------------------

void conectar(puente::Despachador& d, std::shared_ptr<Grabador> g) {
    // The commands keep the recorder's state, which holds the sign-in, for as long as they live.
    kick::conectar_login(d, "twitch",
                         {[g] { return empezar_login(g->sesion_twitch); }, [g] { return cerrar_sesion(g->sesion_twitch); },
                          [g] { return cancelar(g->sesion_twitch); }, [g] { return abrir_enlace(g->sesion_twitch); },
                          [g] { return estado_con_sesion(g->sesion_twitch); }});
    d.sincrono("replay_directo_reprobar", [g](puente::Llamada&) -> Resultado<Json> {
        directo::reprobar(*g);
        return Json(nullptr);
    });
}

}  // namespace replay::twitch

namespace replay::directo {

std::uint64_t reintento(Grabador& g) { return g.reintentos_conexion.load(); }

void reprobar(Grabador& g) {
    registrar("volver a probar (lo ha pedido el usuario)");
    ++g.reintentos_conexion;
    ++g.reintentos_escena;
    escena::reprobar_camaras(*g.camaras);
    twitch::olvidar_sesion(g.sesion_twitch);
    (void)twitch::estado_con_sesion(g.sesion_twitch);
    kick::olvidar_clave_pedida(g.sesion_kick);
    (void)kick::estado_con_clave(g.sesion_kick);
    avisar_interfaz();
}

}  // namespace replay::directo
