// The account-linking flow with its loopback listener, and the revocation of a removed token.
#include "nube/oauth.hpp"

#include <sodium.h>

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "idioma/idioma.hpp"
#include "nube/proveedores.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/red.hpp"
#include "plataforma/redireccion_local.hpp"

namespace nube {

// Links a cloud account through the user's browser and later gives the grant back. iniciar_sesion
// draws a verifier and a state, opens the loopback listener, sends the browser to the address from
// url_autorizacion and then loops over the visits that arrive. responder_visita answers each visit
// and hands back the query of one that carries the right state; the code in it goes to pedir_token
// with the verifier. The listener has to be up before the address is built, because its port is
// part of the redirect. The caller's cancel flag is the state shared with other threads. revocar
// stands apart and works from a finished token.
std::optional<supabase::Proveedor> proveedor_por_nombre(std::string_view nombre) {
    if (nombre == "google") return supabase::Proveedor::google;
    if (nombre == "onedrive") return supabase::Proveedor::onedrive;
    if (nombre == "dropbox") return supabase::Proveedor::dropbox;
    return std::nullopt;
}

}  // namespace nube

namespace nube::oauth {

namespace {

namespace pv = proveedores;
namespace redireccion_local = plataforma::redireccion_local;
using namespace std::chrono_literals;
using tcp = asio::ip::tcp;

constexpr auto kPlazo = 300s;
constexpr auto kPausa = 120ms;
constexpr std::size_t kLecturaMaxima = 8192;
// A visit has this long to send its request line; a slow one is dropped, never waited on.
constexpr auto kPlazoVisita = 5s;
// Visits read side by side; past this the oldest is dropped for the newest.
constexpr std::size_t kVisitasMaximas = 16;
// A random port whose IPv6 twin is taken is given up for another this many times.
constexpr int kIntentosPuerto = 8;
// What of the provider's own error text reaches the user: a page of prose is not a reason.
constexpr std::size_t kDetalleMaximo = 300;

constexpr const char* kPuertosOcupados =
    "No se pudo preparar el inicio de sesión de {nombre}: los puertos están ocupados.";
constexpr const char* kATiempo = "No se completó el inicio de sesión de {nombre} a tiempo. Vuelve a intentarlo.";
constexpr const char* kCancelada = "Conexión cancelada.";
constexpr const char* kNoAutorizo = "{nombre} no autorizó la conexión: {detalle}";
constexpr const char* kSinAutorizar = "Esta versión de Kestrun no tiene la conexión con {nombre} configurada.";

struct Parametros {
    // Query pairs particular to one provider; url_autorizacion puts them ahead of the pairs common
    // to all.
    std::vector<std::pair<std::string, std::string>> primeros;
    // Ports to try, in order. A 0 asks the system for a free one, and it also decides the shape of
    // the redirect address in iniciar_sesion.
    std::vector<std::uint16_t> puertos;
};

Parametros parametros(Proveedor p) {
    const std::string id = pv::id_cliente(p);
    switch (p) {
        case Proveedor::google:
            // Google hands out a refresh token for offline access, and on a repeated link only if
            // consent is asked again; without these two pairs the account could not be renewed
            // later.
            return {{{"client_id", id},
                     {"scope", "https://www.googleapis.com/auth/drive.file"},
                     {"access_type", "offline"},
                     {"prompt", "consent"}},
                    {0}};
        case Proveedor::onedrive:
            // offline_access is what brings a refresh token. The query response mode matters to
            // the listener: a fragment after "#" stays in the browser and would not reach it.
            return {{{"client_id", id},
                     {"scope", "offline_access User.Read Files.ReadWrite.AppFolder"},
                     {"response_mode", "query"},
                     {"prompt", "select_account"}},
                    {0}};
        // Dropbox compares the redirect address with the registered ones exactly, port included,
        // so a random port would be refused and a short fixed list is tried instead.
        case Proveedor::dropbox:
            return {{{"client_id", id},
                     {"token_access_type", "offline"},
                     {"scope", "account_info.read files.metadata.read files.content.read files.content.write"}},
                    {47651, 47652, 47653}};
    }
    return {};
}

// application/x-www-form-urlencoded: a space is "+".
std::string de_formulario(std::string_view v) {
    const std::string r = nucleo::http::codificar(v);
    std::string salida;
    for (std::size_t i = 0; i < r.size(); ++i) {
        // Near the end of the text compare takes what is left, so a last "%" or "%2" simply does
        // not match and is copied.
        if (r.compare(i, 3, "%20") == 0) {
            salida += '+';
            i += 2;
        } else {
            salida += r[i];
        }
    }
    return salida;
}

// Gives 0 to 15, or -1 for a character that is no hex digit; decodificar tests the sign before it
// combines two of them.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lenient percent-decoding, as browsers send: a "%" without two hex digits stays as it is; the
// bytes are read as UTF-8 with replacements.
std::string decodificar(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            r += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195, a byte that may be just half of a character. That is
            // why the UTF-8 check waits until the whole text is decoded.
            r += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return nucleo::utf8::con_sustitucion(r);
}

// The Unicode white space set, not just the ASCII one. It includes the carriage return, so the one
// left at the end of a request line separates pieces and never sticks to the target.
bool es_blanco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Both texts go into the HTML as they are, without escaping. Callers pass translated sentences
// with the provider's name in them; text from the request must not be handed in here.
std::string pagina(std::string_view titulo, std::string_view texto) {
    std::string r =
        "<!doctype html><html><head><meta charset='utf-8'><title>Vornelle Kestrun</title></head><body "
        "style='font-family:Segoe UI,Arial,sans-serif;text-align:center;padding-top:90px;background:#07080f;color:#"
        "e8ecf6'><h2 style='color:#ff9000'>";
    r += titulo;
    r += "</h2><p>";
    r += texto;
    r += "</p></body></html>";
    return r;
}

// The provider's error text as the user reads it: one line, bounded.
std::string detalle_legible(std::string_view d) {
    std::string limpio;
    std::size_t i = 0;
    while (i < d.size()) {
        const char32_t c = nucleo::utf8::siguiente(d, i);
        // Each control character becomes one space, so "a\r\nb" turns into "a", two spaces and
        // "b", and the count below still matches the characters read.
        nucleo::utf8::agregar(limpio, (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) ? U' ' : c);
    }
    // The limit counts characters, not bytes. A text of 301 is cut to its first 300 and gets the
    // ellipsis after them.
    if (nucleo::utf8::caracteres(limpio) <= kDetalleMaximo) return limpio;
    return nucleo::utf8::primeros(limpio, kDetalleMaximo) + "…";
}

}  // namespace

// The text is longer than the byte count asked for: 16 bytes give 22 characters and 64 give 86,
// which is inside the 43 to 128 that PKCE allows a verifier.
std::string aleatorio_base64(std::size_t bytes) {
    nucleo::iniciar_sodium();
    std::vector<unsigned char> b(bytes);
    randombytes_buf(b.data(), b.size());
    // The length from libsodium counts the closing NUL, so the string is made one longer than the
    // text and cut back after encoding.
    std::string r(sodium_base64_encoded_len(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(r.data(), r.size(), b.data(), b.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    r.resize(std::char_traits<char>::length(r.c_str()));
    // The raw bytes are wiped before the vector frees them; the compiler may drop a plain memset
    // at this point, but not this call.
    sodium_memzero(b.data(), b.size());
    return r;
}

// Hashes the verifier's text as it will be sent, not the random bytes behind it, because the
// provider repeats the same sum at the exchange. The 32-byte hash becomes 43 characters.
std::string reto_s256(std::string_view verificador) {
    nucleo::iniciar_sodium();
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(verificador.data()), verificador.size());
    std::string r(sodium_base64_encoded_len(sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(r.data(), r.size(), h, sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    r.resize(std::char_traits<char>::length(r.c_str()));
    return r;
}

// Splits first and decodes afterwards, so an encoded "%26" or "%3D" stays inside its value.
// "a=1&&b" gives a = "1" and b = "": empty pieces are skipped and a name without "=" has an empty
// value.
std::map<std::string, std::string> leer_consulta(std::string_view consulta) {
    std::map<std::string, std::string> r;
    while (!consulta.empty()) {
        const auto fin = consulta.find('&');
        const auto pieza = consulta.substr(0, fin);
        if (!pieza.empty()) {
            const auto igual = pieza.find('=');
            // Only the first "=" divides, so "a=b=c" is the name "a" with the value "b=c". With no
            // "=" the first substr takes the whole piece.
            r[decodificar(pieza.substr(0, igual))] =
                igual == std::string_view::npos ? std::string() : decodificar(pieza.substr(igual + 1));
        }
        if (fin == std::string_view::npos) break;
        consulta.remove_prefix(fin + 1);
    }
    return r;
}

// Walks the line character by character until it has two pieces. "GET /?code=x&state=y HTTP/1.1"
// gives "code=x&state=y"; a target without "?" gives an empty text, which is not the same as none.
std::optional<std::string> consulta_de_linea(std::string_view linea) {
    if (!nucleo::utf8::es_valido(linea)) return std::nullopt;
    // The second piece between white space is the target.
    std::vector<std::string_view> piezas;
    std::size_t i = 0, inicio = std::string_view::npos;
    while (i < linea.size() && piezas.size() < 2) {
        // siguiente moves i past the character it reads, so the start is kept here: a piece ends
        // before the white space, which may be several bytes long.
        const std::size_t antes = i;
        const char32_t c = nucleo::utf8::siguiente(linea, i);
        if (es_blanco(c)) {
            if (inicio != std::string_view::npos) piezas.push_back(linea.substr(inicio, antes - inicio));
            inicio = std::string_view::npos;
        } else if (inicio == std::string_view::npos) {
            inicio = antes;
        }
    }
    // Closes a piece that runs to the end of the line, as in "GET /?a=1" with no version after it.
    // With two pieces already found it adds nothing.
    if (piezas.size() < 2 && inicio != std::string_view::npos) piezas.push_back(linea.substr(inicio));
    // A line with fewer than two pieces counts as a visit to "/", which has no query and so ends
    // in the 404 answer.
    const std::string_view objetivo = piezas.size() >= 2 ? piezas[1] : std::string_view("/");
    const auto q = objetivo.find('?');
    return q == std::string_view::npos ? std::string() : std::string(objetivo.substr(q + 1));
}

// Needs a provider whose authorisation address is not empty, which iniciar_sesion checks first.
// The challenge travels here, while the verifier stays in memory until the exchange.
std::string url_autorizacion(Proveedor p, std::string_view redireccion, std::string_view estado,
                             std::string_view reto) {
    auto pares = parametros(p).primeros;
    pares.emplace_back("response_type", "code");
    pares.emplace_back("redirect_uri", std::string(redireccion));
    pares.emplace_back("state", std::string(estado));
    pares.emplace_back("code_challenge", std::string(reto));
    pares.emplace_back("code_challenge_method", "S256");
    std::string url = pv::url_autorizar(p);
    // The first pair follows "?" and the rest "&", so the base address must not bring a query of
    // its own.
    char separador = '?';
    for (const auto& [k, v] : pares) {
        url += separador;
        url += de_formulario(k) + "=" + de_formulario(v);
        separador = '&';
    }
    return url;
}

std::optional<std::string> responder_visita(tcp::socket& conexion, std::string_view leido, std::string_view nombre,
                                            std::string_view estado_esperado) {
    // With no line break in what was read, find gives npos and the whole text is taken as the
    // line.
    const auto linea = leido.substr(0, leido.find('\n'));
    auto consulta = consulta_de_linea(linea);
    // A line that is not valid UTF-8 gets no answer at all.
    if (!consulta) return std::nullopt;

    const std::string n(nombre);
    std::string estado, cuerpo;
    // This looks for the text anywhere in the query, not for a parameter, so "xcode=1" counts as
    // well. iniciar_sesion therefore reads the parameters again before it uses them.
    const bool respuesta = consulta->find("code=") != std::string::npos || consulta->find("error=") != std::string::npos;
    bool propia = false;
    if (respuesta) {
        const auto q = leer_consulta(*consulta);
        const auto st = q.find("state");
        // Only the browser this attempt sent may finish it; any other gets told, and the wait goes on.
        propia = st != q.end() && nucleo::iguales_en_tiempo_constante(st->second, estado_esperado);
    }
    // This test comes first so that the two branches with "code=" and "error=" below are reached
    // only with this attempt's state.
    if (respuesta && !propia) {
        estado = "400 Bad Request";
        cuerpo = pagina(idioma::traducir("No se pudo conectar {nombre}", {{"nombre", n}}),
                        idioma::traducir("Este enlace no es el del inicio de sesión que espera Vornelle Kestrun. Vuelve "
                                         "a la aplicación y conecta desde allí."));
    } else if (consulta->find("code=") != std::string::npos) {
        // The page says connected as soon as the code arrives, before it is exchanged. A failure
        // of the exchange shows in the application, not in this tab.
        estado = "200 OK";
        cuerpo = pagina("✓ " + idioma::traducir("{nombre} conectado", {{"nombre", n}}),
                        idioma::traducir("Ya puedes cerrar esta pestaña y volver a Vornelle Kestrun."));
    } else if (consulta->find("error=") != std::string::npos) {
        estado = "200 OK";
        cuerpo = pagina(idioma::traducir("No se pudo conectar {nombre}", {{"nombre", n}}),
                        idioma::traducir("Vuelve a Vornelle Kestrun para ver el motivo."));
    } else {
        // Browsers also ask for things such as the site icon. Those get an empty body, and the
        // attempt keeps waiting.
        estado = "404 Not Found";
    }
    // Sent whole or not at all within a moment: a visitor that never reads cannot hold the wait.
    // The browser may have closed the tab already: nothing to do about an answer it never reads.
    (void)plataforma::red::enviar_con_plazo(
        conexion,
        "HTTP/1.1 " + estado + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
            std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo,
        std::chrono::seconds(1));
    // The 200 status is set only for a query with the right state, so it doubles as the sign that
    // this visit ends the wait.
    if (estado != "200 OK") return std::nullopt;
    return consulta;
}

// Just raises the flag and returns. The waiting loop sees it on its next round and lowers it as it
// reads it.
void cancelar(std::atomic<bool>& cancelada) { cancelada.store(true); }

// The order matters throughout: settings are checked before a port is taken, the port is taken
// before the address is built, and the browser opens only once the listener can receive it.
Resultado<Token> iniciar_sesion(Proveedor p, std::atomic<bool>& cancelada) {
    const std::string nombre(pv::nombre(p));
    if (auto c = pv::exigir_credenciales(p); !c) return c.error();
    // exigir_credenciales looks at the client id, the token server and the API address, not at
    // this one, which can be emptied by its own variable.
    if (pv::url_autorizar(p).empty()) return nucleo::fallo(idioma::traducir(kSinAutorizar, {{"nombre", nombre}}));
    const auto param = parametros(p);
    // Drops a cancel left over from an earlier attempt. One raised after this line, even while the
    // ports are being tried, is kept until the loop reads it.
    cancelada.store(false);

    const std::string verificador = aleatorio_base64(64);
    const std::string reto = reto_s256(verificador);
    const std::string estado = aleatorio_base64(16);

    // Declared before the acceptors so that it is destroyed after them.
    asio::io_context io;
    tcp::acceptor v4(io), v6(io);
    bool escucha = false;
    for (std::uint16_t puerto : param.puertos) {
        // A fixed port gets one try and a random one several, since each new try may draw a
        // different port. With 47651 busy, Dropbox goes on to 47652.
        for (int intento = 0; intento < (puerto == 0 ? kIntentosPuerto : 1) && !escucha; ++intento)
            escucha = !redireccion_local::escuchar(v4, v6, puerto);
        if (escucha) break;
    }
    if (!escucha) return nucleo::fallo(idioma::traducir(kPuertosOcupados, {{"nombre", nombre}}));
    std::error_code ec;
    // With port 0 the number is known only after binding, so it is read back from the socket.
    const auto local = v4.local_endpoint(ec);
    if (ec) return nucleo::fallo(ec.message());
    const std::uint16_t puerto = local.port();

    bool fijos = true;
    for (auto x : param.puertos)
        if (x == 0) fijos = false;
    const std::string redireccion = "http://localhost:" + std::to_string(puerto) + (fijos ? "/" : "");
    if (auto a = plataforma::acciones()->abrir(url_autorizacion(p, redireccion, estado, reto)); !a) return a.error();

    // The deadline runs on the monotonic clock, so changing the system time neither stretches nor
    // cuts the wait.
    const auto fin = nucleo::reloj::monotono() + kPlazo;
    std::string codigo;
    // Visits are read side by side, each within its own deadline: a visitor that sends its request
    // a byte at a time holds neither the real redirect nor the cancel button.
    redireccion_local::Visitas visitas(v4, v6, {kLecturaMaxima, kVisitasMaximas, kPlazoVisita});
    std::optional<std::string> respuesta;
    auto atender = [&](tcp::socket& conexion, std::string_view leido) {
        auto consulta = responder_visita(conexion, leido, nombre, estado);
        // The first accepted answer is kept, and a later one does not replace it. The return value
        // says whether one is held.
        if (consulta && !respuesta) respuesta = std::move(consulta);
        return respuesta.has_value();
    };
    for (;;) {
        const auto ahora = nucleo::reloj::monotono();
        if (ahora >= fin) return nucleo::fallo(idioma::traducir(kATiempo, {{"nombre", nombre}}));
        // The application's exit ends a link the user left waiting: it must not hold the exit.
        if (cancelada.exchange(false) || nucleo::http::todo_cancelado())
            return nucleo::fallo(idioma::traducir(kCancelada));
        // An error from the turn ends the whole attempt, not just one visit.
        if (auto e = visitas.turno(atender)) return nucleo::fallo(e.message());
        if (respuesta) {
            auto q = leer_consulta(*respuesta);
            // A refusal is looked for before a code. The description is preferred as the reason;
            // without it the short error value is shown, for example "access_denied".
            if (auto err = q.find("error"); err != q.end()) {
                auto desc = q.find("error_description");
                const std::string& detalle = desc != q.end() ? desc->second : err->second;
                const std::string legible = detalle_legible(detalle);
                return nucleo::fallo(idioma::traducir(kNoAutorizo, {{"nombre", nombre}, {"detalle", legible}}));
            }
            if (auto c = q.find("code"); c != q.end()) {
                codigo = c->second;
                break;
            }
            // Reached by a query such as "xcode=1" with the right state, which has neither
            // parameter. Without the reset, atender would refuse every later answer.
            respuesta.reset();
        }
        visitas.esperar(kPausa);
    }
    // The visits and the ports are let go before the exchange, which is a network request and can
    // take a while.
    visitas.cerrar();
    v4.close(ec);
    if (v6.is_open()) v6.close(ec);
    // The verifier proves that this is the program that opened the page. The empty last argument
    // tells pedir_token that there is no earlier refresh token, so a refusal is not reported as an
    // expired session.
    return pv::pedir_token(p,
                           {{"grant_type", "authorization_code"},
                            {"code", codigo},
                            {"redirect_uri", redireccion},
                            {"code_verifier", verificador}},
                           "");
}

void revocar(Token t) {
    nucleo::http::Peticion p = pv::cliente();
    p.metodo = "POST";
    std::string fallo;
    switch (t.proveedor) {
        case Proveedor::onedrive:
            // Microsoft offers no revocation for this grant: the token is only forgotten.
            return;
        case Proveedor::google: {
            p.url = pv::url_revocar_google();
            p.cabeceras = {{"Content-Type", "application/x-www-form-urlencoded"}};
            // The refresh token is preferred because revoking it also ends the access tokens that
            // came from it.
            p.cuerpo = "token=" + nucleo::http::codificar(t.renovar.empty() ? t.acceso : t.renovar);
            auto r = nucleo::http::enviar(p);
            // 400: the token was no longer valid, which is what revoking wants.
            if (r && ((r->estado >= 200 && r->estado < 300) || r->estado == 400)) return;
            fallo = pv::error_de_envio(pv::nombre(t.proveedor), r);
            break;
        }
        case Proveedor::dropbox: {
            // A renewal on the way is used for this request alone and never written back.
            pv::Sesion s;
            // The token is moved out here, so the code below names the provider directly and no
            // longer reads t.
            s.token = std::move(t);
            s.al_renovar = [](const pv::Sesion&) {};
            p.url = pv::api(Proveedor::dropbox) + "/2/auth/token/revoke";
            p.cabeceras = {{"Content-Type", "application/json"}};
            // The call is authenticated with the very token it revokes, so an expired one has to
            // be renewed first. If that fails there is nothing to send.
            if (auto a = pv::autorizar(p, s); !a) {
                fallo = a.mensaje();
                break;
            }
            auto r = nucleo::http::enviar(p);
            // A 401 means that the token is already refused, so there is no grant left to give
            // back.
            if (r && ((r->estado >= 200 && r->estado < 300) || r->estado == 401)) return;
            fallo = pv::error_de_envio(pv::nombre(Proveedor::dropbox), r);
            break;
        }
    }
    // Every success returns earlier, so this line runs only with a reason in fallo.
    nucleo::diag("nube", "no se pudo quitar el permiso en la cuenta: {}", fallo);
}

}  // namespace nube::oauth
