// The Kick sign-in: its loopback listener, the saved account and the sign-out.
#include "replay/directo/kick.hpp"

#include <openssl/sha.h>
#include <sodium.h>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "idioma/idioma.hpp"
#include "kick_config.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/red.hpp"
#include "plataforma/redireccion_local.hpp"
#include "replay/estado.hpp"
#include "supabase/supabase.hpp"
#include "puente/despachador.hpp"
#include "replay/alertas.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/sesion.hpp"

namespace replay::kick {

namespace {

using namespace std::chrono_literals;
using tcp = asio::ip::tcp;
using Mono = nucleo::reloj::Mono;
namespace redireccion_local = plataforma::redireccion_local;

constexpr const char* kArchivo = "replayvyr_kick.json";
constexpr const char* kAlcances = "user:read channel:read streamkey:read events:subscribe";
constexpr std::size_t kLargoVerificador = 64;
constexpr std::size_t kLargoEstado = 24;
constexpr auto kPlazoNavegador = 300s;
constexpr auto kEspera = 200ms;
// A visit has this long to send its request line, and at most 8192 bytes of it are read.
constexpr auto kLecturaVisita = 5s;
constexpr std::size_t kLecturaMaxima = 8192;
// Visits read side by side; past this the oldest is dropped for the newest.
constexpr std::size_t kVisitasMaximas = 16;
constexpr auto kPlazoRespuesta = 1s;
constexpr int kIntentosPuerto = 8;
constexpr auto kPausaPuerto = 150ms;

constexpr const char* kNoDisponible = "Esta versión de Kestrun no tiene el inicio de sesión con Kick configurado.";
constexpr const char* kPuertoOcupado = "Otro programa está usando el puerto {puerto}: ciérralo y prueba otra vez.";
constexpr const char* kSeAcabo = "Se ha acabado el tiempo. Vuelve a iniciar sesión.";
constexpr const char* kRechazado = "Has rechazado el permiso en Kick.";
constexpr const char* kEnlaceNoPermitido = "Enlace no permitido";
constexpr const char* kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The two listeners of one attempt, handed to its thread.
struct Escucha {
    asio::io_context io;
    tcp::acceptor v4{io};
    tcp::acceptor v6{io};
};

void cerrar(tcp::acceptor& a) {
    std::error_code ec;
    if (a.is_open()) a.close(ec);
}

void contestar(tcp::socket& c, std::string_view texto) {
    // Sent whole or not at all within a moment: a visitor that never reads cannot hold the wait.
    // A browser that already closed the tab never reads it: nothing to do about that.
    (void)plataforma::red::enviar_con_plazo(c, texto, kPlazoRespuesta);
    std::error_code ec;
    c.shutdown(tcp::socket::shutdown_both, ec);
    c.close(ec);
}

bool vigente(Sesion& s, std::uint64_t n) { return s.intento.load() == n; }

void acabar_intento(Sesion& s, std::uint64_t n, nucleo::Fallo texto) {
    if (!vigente(s, n)) return;
    {
        std::lock_guard g(s.m_pendiente);
        s.enlace.reset();
    }
    poner_texto_sesion(s, std::move(texto));
    avisar_cambio();
}

struct Salida {
    bool dentro = false;  // the account was saved
    // The sentence the application shows, with its template (said in the language of each
    // reading); empty when all went well.
    nucleo::Fallo texto;
};

// The code exchanged, the account saved and the stream key fetched: the attempt's outcome.
Salida terminar_entrada(Sesion& s, std::uint64_t n, const std::string& codigo, const std::string& verificador) {
    const auto c = configuracion();
    Json cuerpo = Json::object();
    cuerpo["code"] = codigo;
    cuerpo["code_verifier"] = verificador;
    auto p = peticion("POST", c.intercambio + "/token");
    p.cabeceras.emplace_back("Content-Type", "application/json");
    p.cuerpo = nucleo::json::escribir(cuerpo);
    auto r = leer_respuesta(nucleo::http::enviar(p));
    if (!r) return {false, r.error()};
    auto par = tokens_de_respuesta(r->estado, *r->cuerpo);
    if (!par) return {false, nucleo::fallo_traducible(kSinAcceso, {})};

    // A sign-out or another attempt since the browser came back wins: this one saves nothing.
    auto guardada = oauth::guardar_entrada(s.refresco, kCuenta, Guardado{}, *par, [&] { return vigente(s, n); });
    if (!guardada) return {false, guardada.error()};
    if (!*guardada) return {};
    {
        std::lock_guard gu(s.m_clave);
        s.ultima_clave = nucleo::reloj::monotono();
    }
    auto k = pedir_clave_emision(s);
    return {true, k ? nucleo::Fallo{} : k.error()};
}

void esperar_respuesta(std::stop_token parada, Sesion& s, const std::shared_ptr<Escucha>& e, const std::string& verificador,
                       const std::string& estado, Mono::time_point caduca, std::uint64_t n) {
    redireccion_local::Visitas visitas(e->v4, e->v6, {kLecturaMaxima, kVisitasMaximas, kLecturaVisita});
    std::optional<Lectura> fin;
    // The browser that brought the code waits for the outcome: its page says what came of it, not
    // what was hoped before the code was exchanged. Answered on every way out.
    std::optional<tcp::socket> navegador;
    struct Respuesta {
        std::optional<tcp::socket>& navegador;
        std::string pagina = kick::pagina(false);
        ~Respuesta() {
            if (navegador) contestar(*navegador, pagina);
        }
    } respuesta{navegador};
    auto atender = [&](tcp::socket& conexion, std::string_view leido) {
        auto lectura = leer_visita(leido, estado);
        switch (lectura.visita) {
            case Visita::otra:
                contestar(conexion, kNotFound);
                return false;
            case Visita::ajena:
                // Only the browser this attempt sent may end it: anyone else is told, and the
                // wait goes on.
                contestar(conexion, pagina_ajena());
                return false;
            case Visita::rechazada:
                contestar(conexion, pagina(false, idioma::traducir(kRechazado)));
                break;
            case Visita::codigo:
                navegador.emplace(std::move(conexion));
                break;
        }
        fin = std::move(lectura);
        return true;
    };
    // The application's exit ends an attempt the user left waiting: it must not hold the exit.
    while (!parada.stop_requested() && !nucleo::http::todo_cancelado()) {
        if (!vigente(s, n)) {
            // Cancelled or replaced: nothing more is taken, and what a browser was already
            // sending is still answered, without acting on it.
            cerrar(e->v4);
            cerrar(e->v6);
            if (visitas.pendientes() == 0) return;
        } else if (nucleo::reloj::monotono() >= caduca) {
            acabar_intento(s, n, nucleo::fallo_traducible(kSeAcabo, {}));
            return;
        }
        // A failing listener is as good as a closed one: the attempt runs out at its deadline.
        if (visitas.turno(atender)) cerrar(e->v4);
        if (fin) break;
        visitas.esperar(kEspera);
    }
    if (!fin) return;
    cerrar(e->v4);
    cerrar(e->v6);
    visitas.cerrar();
    if (!vigente(s, n)) return;
    if (fin->visita == Visita::rechazada) {
        acabar_intento(s, n, nucleo::fallo_traducible(kRechazado, {}));
        return;
    }
    const auto salida = terminar_entrada(s, n, fin->codigo, verificador);
    acabar_intento(s, n, salida.texto);
    respuesta.pagina = pagina(salida.dentro, salida.texto.mensaje.empty() ? std::string() : idioma::motivo(salida.texto));
}

// Listens on both loopbacks on the port, since the redirect's "localhost" may reach either; a
// port that cannot be had whole is tried again, as another attempt's listener may still be going.
Resultado<void> escuchar(Escucha& e, std::uint16_t puerto) {
    std::error_code ec;
    for (int i = 0; i < kIntentosPuerto; ++i) {
        // The wait is for another thread's socket to close (an earlier attempt's listener leaves
        // within one poll), which no application clock moves: real time.
        if (i > 0) std::this_thread::sleep_for(kPausaPuerto);
        ec = redireccion_local::escuchar(e.v4, e.v6, puerto);
        if (!ec) return {};
    }
    return nucleo::fallo_traducible(kPuertoOcupado, {{"puerto", std::to_string(puerto)}});
}

}  // namespace

// ---- shared with the API's calls ------------------------------------------------------------------

std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre)) return *v;
    return compilada;
}

std::string sin_barra_final(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

void lanzar_hilo(Sesion& s, std::string nombre, std::function<void(std::stop_token)> cuerpo) {
    oauth::lanzar_en(s.m_hilos, s.hilos, std::move(nombre), std::move(cuerpo));
}

nucleo::http::Peticion peticion(std::string metodo, std::string url) {
    nucleo::http::Peticion p;
    p.metodo = std::move(metodo);
    p.url = std::move(url);
    p.tiempo_conexion = kPlazoHttp;
    p.tiempo_total = kPlazoHttp;
    p.cabeceras.emplace_back("Accept", "application/json");
    return p;
}

// ---- configuration ------------------------------------------------------------------------------

Configuracion configuracion() {
    Configuracion c;
    c.oauth = sin_barra_final(variable_o("KESTRUN_KICK_OAUTH", kKickOauth));
    c.api = sin_barra_final(variable_o("KESTRUN_KICK_API", kKickApi));
    c.intercambio = sin_barra_final(variable_o("KESTRUN_KICK_INTERCAMBIO", kKickIntercambio));
    c.cliente = variable_o("KESTRUN_KICK_CLIENTE", kKickCliente);
    if (auto p = plataforma::entorno()->variable("KESTRUN_KICK_PUERTO")) {
        if (auto n = nucleo::texto::leer_u32(*p); n && *n > 0 && *n <= 65535) c.puerto = static_cast<std::uint16_t>(*n);
    }
    return c;
}

bool disponible() {
    const auto c = configuracion();
    return !c.intercambio.empty() && !c.cliente.empty() && !c.oauth.empty() && !c.api.empty();
}

// ---- the account ----------------------------------------------------------------------------------

void to_json(Json& j, const EstadoLogin& e) {
    j = Json::object();
    j["disponible"] = e.disponible;
    j["estado"] = e.estado;
    j["usuario"] = e.usuario;
    j["codigo"] = e.codigo;
    j["enlace"] = e.enlace;
    j["quedan"] = e.quedan;
    j["error"] = e.error;
}

std::optional<std::filesystem::path> ruta_tokens() { return nucleo::ruta_datos(kArchivo); }

Guardado leer_cuenta() {
    const auto j = oauth::leer_objeto(ruta_tokens());
    if (!j) return {};
    const auto u = j->find("usuario");
    const auto t = j->find("tokens");
    if (u == j->end() || t == j->end() || !u->is_string() || !t->is_string()) return {};
    return Guardado{u->get<std::string>(), t->get<std::string>()};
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
    j["tokens"] = g.tokens;
    return oauth::escribir_objeto(ruta_tokens(), j);
}

void borrar_cuenta() { oauth::borrar_archivo(ruta_tokens()); }

// ---- sign-in ------------------------------------------------------------------------------------

std::string aleatorio_pkce(std::size_t n) {
    nucleo::iniciar_sodium();
    const std::string_view alfabeto(kAlfabetoPkce);
    std::string r(n, '\0');
    for (auto& c : r) c = alfabeto[randombytes_uniform(static_cast<std::uint32_t>(alfabeto.size()))];
    return r;
}

std::string reto_s256(std::string_view verificador) {
    unsigned char h[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verificador.data()), verificador.size(), h);
    nucleo::iniciar_sodium();
    std::string r(sodium_base64_encoded_len(sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(r.data(), r.size(), h, sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    r.resize(std::char_traits<char>::length(r.c_str()));
    return r;
}

std::string codificar(std::string_view texto) { return nucleo::http::codificar(texto); }

std::string direccion_autorizacion(const Configuracion& c, std::string_view reto, std::string_view estado) {
    const std::string redireccion = "http://localhost:" + std::to_string(c.puerto) + "/kick";
    std::string r = c.oauth + "/authorize?response_type=code&client_id=" + codificar(c.cliente);
    r += "&redirect_uri=" + codificar(redireccion);
    r += "&scope=" + codificar(kAlcances);
    r += "&code_challenge=";
    r += reto;
    r += "&code_challenge_method=S256&state=";
    r += estado;
    return r;
}

Lectura leer_visita(std::string_view bytes, std::string_view estado) {
    const std::string texto = nucleo::utf8::con_sustitucion(bytes.substr(0, kLecturaMaxima));
    std::string_view linea(texto);
    linea = linea.substr(0, linea.find('\n'));
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    // The second piece between Unicode white space is the request target.
    std::vector<std::string_view> piezas;
    std::size_t i = 0, inicio = std::string_view::npos;
    while (i < linea.size() && piezas.size() < 2) {
        const std::size_t antes = i;
        const char32_t c = nucleo::utf8::siguiente(linea, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (inicio != std::string_view::npos) piezas.push_back(linea.substr(inicio, antes - inicio));
            inicio = std::string_view::npos;
        } else if (inicio == std::string_view::npos) {
            inicio = antes;
        }
    }
    if (piezas.size() < 2 && inicio != std::string_view::npos) piezas.push_back(linea.substr(inicio));
    if (piezas.size() < 2) return {};
    const std::string_view objetivo = piezas[1];
    if (objetivo.size() <= 5 || !objetivo.starts_with("/kick?")) return {};

    std::optional<std::string_view> st, error, codigo;
    std::string_view consulta = objetivo.substr(6);
    for (;;) {
        const auto fin = consulta.find('&');
        const auto pieza = consulta.substr(0, fin);
        const auto igual = pieza.find('=');
        const auto clave = pieza.substr(0, igual);
        const auto valor = igual == std::string_view::npos ? std::string_view() : pieza.substr(igual + 1);
        if (clave == "state") st = valor;
        else if (clave == "error") error = valor;
        else if (clave == "code") codigo = valor;
        if (fin == std::string_view::npos) break;
        consulta.remove_prefix(fin + 1);
    }
    // The state first: what a visit without this attempt's state says is never acted on.
    if (!st || !nucleo::iguales_en_tiempo_constante(*st, estado)) return {Visita::ajena, {}};
    if (error) return {Visita::rechazada, {}};
    if (!codigo || codigo->empty()) return {};
    return {Visita::codigo, std::string(*codigo)};
}

namespace {

std::string pagina_con(std::string_view estado_http, const std::string& titulo, const std::string& texto) {
    std::string cuerpo =
        "<!doctype html><meta charset=utf-8><title>Vornelle Kestrun</title><body style=\"font-family:Segoe "
        "UI,sans-serif;background:#07080f;color:#fff;display:grid;place-items:center;height:90vh\"><div "
        "style=\"text-align:center\"><h2 style=\"color:#53fc18\">";
    cuerpo += nucleo::texto::escapar_xml(titulo);
    cuerpo += "</h2><p>";
    cuerpo += nucleo::texto::escapar_xml(texto);
    cuerpo += "</p></div>";
    return "HTTP/1.1 " + std::string(estado_http) + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(cuerpo.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + cuerpo;
}

}  // namespace

std::string pagina(bool dentro, const std::string& texto) {
    const std::string detalle = !texto.empty() ? texto
                                : idioma::traducir(dentro ? "Ya puedes cerrar esta pestaña y volver a Kestrun."
                                                          : "Vuelve a Kestrun para ver qué ha pasado.");
    return pagina_con("200 OK", idioma::traducir(dentro ? "Sesión iniciada con Kick" : "No se ha podido iniciar sesión con Kick"),
                      detalle);
}

std::string pagina_ajena() {
    return pagina_con("400 Bad Request", idioma::traducir("No se ha podido iniciar sesión con Kick"),
                      idioma::traducir("Este enlace no es el del inicio de sesión que espera Vornelle Kestrun. Vuelve a la "
                                       "aplicación y conecta desde allí."));
}

EstadoLogin cargar_cuenta(Sesion& s) {
    EstadoLogin e;
    e.disponible = disponible();
    e.error = oauth::texto_guardado(s.m_texto, s.texto);
    {
        std::lock_guard g(s.m_pendiente);
        if (s.enlace) {
            e.estado = "esperando";
            e.enlace = *s.enlace;
            e.quedan = oauth::segundos_hasta(s.caduca);
            return e;
        }
    }
    oauth::poner_cuenta(e, kCuenta);
    return e;
}

Resultado<EstadoLogin> entrar(Sesion& s) {
    poner_texto_sesion(s, {});
    const auto n = ++s.intento;
    if (!disponible()) return nucleo::fallo_traducible(kNoDisponible, {});
    const auto c = configuracion();

    auto escucha = std::make_shared<Escucha>();
    if (auto r = escuchar(*escucha, c.puerto); !r) return r.error();

    const std::string verificador = aleatorio_pkce(kLargoVerificador);
    const std::string estado = aleatorio_pkce(kLargoEstado);
    const std::string direccion = direccion_autorizacion(c, reto_s256(verificador), estado);
    const auto caduca = nucleo::reloj::monotono() + kPlazoNavegador;
    {
        std::lock_guard g(s.m_pendiente);
        s.caduca = caduca;
        s.enlace = direccion;
    }
    lanzar_hilo(s, "replayvyr-kick-entrar", [&s, escucha, verificador, estado, caduca, n](std::stop_token parada) {
        esperar_respuesta(parada, s, escucha, verificador, estado, caduca, n);
    });
    if (auto a = abrir_enlace(s); !a) return a.error();
    return cargar_cuenta(s);
}

EstadoLogin salir(Sesion& s) {
    oauth::soltar(s.intento, s.m_pendiente, s.enlace);
    oauth::salir(s.refresco, kCuenta, "kick", [](const Tokens& par) {
        // Kick takes the token in the query; the address is never logged.
        auto p = peticion("POST", configuracion().oauth + "/revoke?token=" + codificar(par.access) +
                                      "&token_hint_type=access_token");
        (void)nucleo::http::enviar(p);
    });
    poner_texto_sesion(s, {});
    return cargar_cuenta(s);
}

EstadoLogin cancelar(Sesion& s) {
    oauth::soltar(s.intento, s.m_pendiente, s.enlace);
    poner_texto_sesion(s, {});
    return cargar_cuenta(s);
}

Resultado<void> abrir_enlace(Sesion& s) {
    std::optional<std::string> enlace;
    {
        std::lock_guard g(s.m_pendiente);
        enlace = s.enlace;
    }
    const std::string base = configuracion().oauth;
    if (!enlace || base.empty() || !enlace->starts_with(base)) return nucleo::fallo_traducible(kEnlaceNoPermitido, {});
    return plataforma::acciones()->abrir(*enlace);
}

void poner_texto_sesion(Sesion& s, nucleo::Fallo texto) {
    std::lock_guard g(s.m_texto);
    s.texto = std::move(texto);
}

void avisar_cambio() { nucleo::emitir("replay-kick", Json(nullptr)); }

void olvidar_clave_pedida(Sesion& s) {
    std::lock_guard g(s.m_clave);
    s.ultima_clave.reset();
}

// ---- commands -----------------------------------------------------------------------------------

// The state the page polls; a signed-in account whose key was not fetched in the last 59 s gets
// it fetched again in the background.
EstadoLogin estado_con_clave(Sesion& s) {
    auto e = cargar_cuenta(s);
    if (e.estado != "dentro" || !e.disponible || !oauth::toca_pedir(s.m_clave, s.ultima_clave)) return e;
    lanzar_hilo(s, "replayvyr-kick-clave", [&s](std::stop_token) {
        auto r = pedir_clave_emision(s);
        poner_texto_sesion(s, r ? nucleo::Fallo{} : r.error());
        avisar_cambio();
    });
    return e;
}

void conectar_login(puente::Despachador& d, std::string_view plataforma, Login l) {
    using puente::Llamada;
    const std::string base = "replay_directo_" + std::string(plataforma);
    d.asincrono(base + "_entrar", [l](Llamada&) -> Resultado<Json> {
        auto r = l.entrar();
        if (!r) return r.error();
        return Json(*r);
    });
    d.asincrono(base + "_salir", [l](Llamada&) -> Resultado<Json> { return Json(l.salir()); });
    d.sincrono(base + "_cancelar", [l](Llamada&) -> Resultado<Json> { return Json(l.cancelar()); });
    d.sincrono(base + "_abrir", [l](Llamada&) -> Resultado<Json> {
        if (auto r = l.abrir(); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono(base, [l](Llamada&) -> Resultado<Json> { return Json(l.estado()); });
}

void conectar(puente::Despachador& d, std::shared_ptr<Grabador> g) {
    // The commands keep the recorder's state, which holds the sign-in, for as long as they live.
    conectar_login(d, "kick", {[g] { return entrar(g->sesion_kick); }, [g] { return salir(g->sesion_kick); },
                               [g] { return cancelar(g->sesion_kick); }, [g] { return abrir_enlace(g->sesion_kick); },
                               [g] { return estado_con_clave(g->sesion_kick); }});
    d.sincrono("replay_directo_alerta_probar", [g](puente::Llamada&) -> Resultado<Json> {
        alertas::poner_prueba(*g);
        return Json(nullptr);
    });
}

}  // namespace replay::kick
