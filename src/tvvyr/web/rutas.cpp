/*
 * Answers the HTTP requests of the players: pages, state as JSON, live fragments one by one or as
 * an endless body, HLS lists and segments, and a file by ranges. servir_del_codigo picks the
 * handler from the second path segment, and the live handlers draw on numbered queues in
 * `Compartido::emision`. They copy handles to the pieces while holding its `cerrojo` and write to
 * the socket after releasing it, so a slow player does not hold the queues. That mutex is not
 * recursive: helpers such as termina, siguiente, ultimo, trozos_desde, pedir_clave and
 * lista_medios lock it themselves and must be called without it.
 */
#include "tvvyr/web/rutas.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/sin_sigpipe.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/enchufe.hpp"

namespace tvvyr::web {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

Instante ahora() { return nucleo::reloj::monotono(); }

// Waits on the store's signal until `limite` by the program's clock. The slices are short so a
// clock moved by a test is noticed as a real one is.
void esperar_aviso(EstadoDirecto& e, std::unique_lock<std::mutex>& l, Instante limite) {
    const auto queda = limite - ahora();
    if (queda <= Instante::duration::zero()) return;
    // Wakes on a signal, spuriously or when the slice ends, so a caller has to loop and test its
    // condition again. `l` must be held on entry; the wait releases it and takes it back.
    e.aviso.wait_for(l, std::min<Instante::duration>(queda, 50ms));
}

// The path cut at its slashes, without the query and without empty pieces: "/abc//info?x=1" gives
// "abc" and "info". The views point into `objetivo`, which must outlive them.
std::vector<std::string_view> tramos(std::string_view objetivo) {
    std::string_view camino = objetivo.substr(0, objetivo.find('?'));
    std::vector<std::string_view> r;
    while (!camino.empty()) {
        auto p = camino.find('/');
        auto t = camino.substr(0, p);
        if (!t.empty()) r.push_back(t);
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would remove nothing and
        // the last piece would repeat forever.
        if (p == std::string_view::npos) break;
        camino.remove_prefix(p + 1);
    }
    return r;
}

std::string_view consulta(std::string_view objetivo) {
    auto q = objetivo.find('?');
    return q == std::string_view::npos ? std::string_view{} : objetivo.substr(q + 1);
}

// The whole text has to be one number that fits T: "12" and "+12" give 12, while "12a", an empty
// text or an overflowing value give nothing. from_chars takes no plus sign, so one is dropped
// first.
template <class T>
std::optional<T> numero_de(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

int cola_de(std::string_view nombre) {
    if (nombre == "imagen") return kSoloVideo;
    if (nombre == "sonido") return kSonido;
    return kFragmentos;
}

bool termina(Compartido& c) {
    std::lock_guard l(c.emision.cerrojo);
    return c.emision.acabada;
}

// Tested between pieces by the long answers, so a broken socket, a stop or a viewer turned away
// ends them at the next round, not in the middle of a piece.
bool seguir(Peticion& p) { return !p.fallida && !p.c.parar.load() && !esta_echada(p.c, p.ip); }

void escribir_piezas(Peticion& p, const std::vector<Bytes>& piezas) {
    for (const auto& b : piezas) {
        if (p.fallida) return;
        enviar_todo(p.fd, std::string_view(reinterpret_cast<const char*>(b->data()), b->size()), p.fallida);
    }
}

std::string texto_de(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b->data()), b->size()); }

// The age limit of each stream's single fetch.
milliseconds edad_de(int cola) { return cola == kSonido ? 500ms : 3000ms; }

// The number the next published piece will get, one past the newest: with `secuencia` at 10 the
// newest piece is 9.
std::uint64_t siguiente(Compartido& c, int cola) {
    std::lock_guard l(c.emision.cerrojo);
    return c.emision.colas[static_cast<std::size_t>(cola)].secuencia;
}

// Gone and none-yet answers of the fragment routes, single or streamed alike.
void sin_trozos(Peticion& p, int cola, const Recogida& r, bool mantener) {
    if (r.tipo == Recogida::ido) {
        std::string extra;
        // Sound that fell behind is told where to resume, so the player needs no other request to
        // find its place.
        if (cola == kSonido) extra = fmt::format("X-Sigue: {}\r\n", siguiente(p.c, cola));
        p.escribir(respuesta("410 Gone", "text/plain", "", mantener, extra, p.head));
    } else if (cola != kSonido && termina(p.c)) {
        p.escribir(respuesta("503 Service Unavailable", "text/plain", "", mantener, {}, p.head));
    } else {
        p.escribir(respuesta("204 No Content", "text/plain", "", mantener, {}, p.head));
    }
}

// One answer with piece `n` and those queued after it, waiting up to 4 s for the first. X-Trozos
// gives their count, so a player that asked for 20 and got 3 goes on with 23.
bool servir_trozo(Peticion& p, int cola, std::uint64_t n) {
    marcar_espectador(p.c, p.ip);
    auto r = trozos_desde(p.c, cola, n, 4000ms, edad_de(cola), cola != kSonido);
    if (r.tipo != Recogida::trozos) {
        sin_trozos(p, cola, r, p.mantener);
        return p.mantener;
    }
    const char* tipo = cola == kSonido ? "application/octet-stream" : "video/mp4";
    p.escribir(fmt::format("HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
                           "X-Trozos: {}\r\nConnection: {}\r\n\r\n",
                           tipo, r.bytes, r.piezas.size(), p.mantener ? "keep-alive" : "close"));
    if (!p.head) escribir_piezas(p, r.piezas);
    return p.mantener;
}

// The head of an answer whose length is not known: it runs until the connection closes.
void cabeza_corrida(Peticion& p, const char* tipo) {
    p.escribir(fmt::format("HTTP/1.1 200 OK\r\nContent-Type: {}\r\nCache-Control: no-store\r\n"
                           "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n",
                           tipo));
}

void servir_corrido(Peticion& p, int cola, std::uint64_t n) {
    marcar_espectador(p.c, p.ip);
    const bool tardes = cola != kSonido;
    auto r = trozos_desde(p.c, cola, n, 4000ms, edad_de(cola), tardes);
    // The first fetch is made before any head is sent, because after a 200 the status could no
    // longer become 410, 503 or 204. The connection closes in each case, as the caller ends it
    // after this route.
    if (r.tipo != Recogida::trozos) return sin_trozos(p, cola, r, false);
    cabeza_corrida(p, cola == kSonido ? "application/octet-stream" : "video/mp4");
    if (p.head) return;
    escribir_piezas(p, r.piezas);
    n += r.piezas.size();
    while (seguir(p)) {
        marcar_espectador(p.c, p.ip);
        // A shorter wait than the first, so that seguir is consulted about once a second even when
        // nothing is published.
        r = trozos_desde(p.c, cola, n, 1000ms, edad_de(cola), tardes);
        if (r.tipo == Recogida::trozos) {
            escribir_piezas(p, r.piezas);
            n += r.piezas.size();
        } else if (r.tipo == Recogida::ido) {
            // Too far behind: video ends the answer, while sound skips the lost pieces and goes on
            // with the next one to be published.
            if (cola != kSonido) return;
            n = siguiente(p.c, cola);
        } else if (termina(p.c)) {
            return;
        }
    }
}

void no_poder_hevc_ni_av1(Compartido& c, const std::string& ip) {
    (*c.soporta_hevc.bloquear())[ip] = false;
    (*c.soporta_av1.bloquear())[ip] = false;
}

void guardar_cast(Compartido& c, const std::string& ip) {
    if (!c.estado) return;
    std::lock_guard g(c.estado->cerrojo_cast);
    c.estado->direccion_cast = ip;
}

// An MP4 without end: the init segment first, then fragments starting at a keyframe. A plain
// player starts at the newest keyframe and jumps to a newer one when it falls behind; a cast
// starts further back and its answer ends if it falls behind.
void servir_directo(Peticion& p, bool cast) {
    marcar_espectador(p.c, p.ip);
    if (cast) guardar_cast(p.c, p.ip);
    // Noted before the wait below, which accepts an init segment only while neither HEVC nor AV1
    // is active.
    no_poder_hevc_ni_av1(p.c, p.ip);
    const auto hasta = ahora() + 15s;
    Bytes inicio;
    while (true) {
        {
            std::lock_guard l(p.c.emision.cerrojo);
            if (p.c.emision.inicio && !p.c.hevc_activo.load() && !p.c.av1_activo.load()) inicio = p.c.emision.inicio;
        }
        if (inicio) break;
        if (p.c.parar.load() || ahora() >= hasta) {
            p.escribir(respuesta("503 Service Unavailable", "text/plain", "", false, {}, p.head));
            return;
        }
        nucleo::reloj::dormir(200ms);
    }
    p.escribir("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nCache-Control: no-store\r\n"
               "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n");
    if (p.head) return;
    escribir_piezas(p, {inicio});
    std::optional<std::uint64_t> n;
    if (!cast) {
        while (seguir(p)) {
            marcar_espectador(p.c, p.ip);
            // Empty at the start and again after falling behind. Both cases need a recent
            // keyframe, since a decoder cannot begin in the middle of a group.
            if (!n) {
                pedir_clave(p.c);
                n = ultimo(p.c, kFragmentos);
                if (!n) {
                    if (termina(p.c)) return;
                    nucleo::reloj::dormir(20ms);
                    continue;
                }
            }
            auto r = trozos_desde(p.c, kFragmentos, *n, 4000ms, 3000ms, true);
            if (r.tipo == Recogida::trozos) {
                escribir_piezas(p, r.piezas);
                *n += r.piezas.size();
            } else if (r.tipo == Recogida::nada) {
                if (termina(p.c)) return;
            } else {
                // The place in the queue is lost; the next round asks for a keyframe and resumes
                // there on the same connection.
                n.reset();
                nucleo::reloj::dormir(20ms);
            }
        }
        return;
    }
    // A Chromecast starts a little behind the newest keyframe, so its larger buffer fills at once.
    pedir_clave(p.c);
    // For 4 s only a keyframe with margin and at most 2 s old will do; after that the newest one
    // is taken, and after 15 s without either the answer ends.
    const auto t0 = ahora();
    while (seguir(p) && !n) {
        if (termina(p.c)) return;
        marcar_espectador(p.c, p.ip);
        std::optional<ConMargen> m;
        {
            std::lock_guard l(p.c.emision.cerrojo);
            m = clave_con_margen(p.c.emision.colas[kFragmentos]);
        }
        const auto pasado = ahora() - t0;
        if (m && m->edad_s <= 2) {
            n = m->numero;
        } else if (pasado > 4s) {
            n = ultimo(p.c, kFragmentos);
        }
        if (n) break;
        if (pasado > 15s) return;
        pedir_clave(p.c);
        nucleo::reloj::dormir(20ms);
    }
    // A cast begins behind on purpose, so its old pieces do not count as late until it has caught
    // up once. The age limit below is 4.5 s rather than 3 s for the same reason.
    bool al_dia = false;
    while (n && seguir(p)) {
        marcar_espectador(p.c, p.ip);
        auto r = trozos_desde(p.c, kFragmentos, *n, 4000ms, 4500ms, al_dia);
        if (r.tipo == Recogida::trozos) {
            escribir_piezas(p, r.piezas);
            *n += r.piezas.size();
            // Caught up when the next number wanted is the next to be published: 49 sent, `n` at
            // 50 and `secuencia` at 50.
            if (*n >= siguiente(p.c, kFragmentos)) al_dia = true;
        } else if (r.tipo == Recogida::ido) {
            return;
        } else if (termina(p.c)) {
            return;
        }
    }
}

// Lets a player whose page comes from another origin read these answers.
const char* kCors = "Access-Control-Allow-Origin: *\r\n";

std::string texto_numero(double v, int decimales) { return fmt::format("{:.{}f}", v, decimales); }

// Serves the master list, the media list and what the media list points to. The hls form needs
// four path segments, as in abc/hls/7/120.m4s: the stream number, then the keyframe number that
// opens the media segment.
void servir_hls(Peticion& p, const std::vector<std::string_view>& s, bool cast) {
    marcar_espectador(p.c, p.ip);
    if (cast) guardar_cast(p.c, p.ip);
    // AV1 only for the receiver of a cast that asks for it; every other player gets H.264.
    const bool av1 = cast && tvvyr::cast::av1_para_cast.load();
    const char* prefijo = av1 ? "av01" : "avc1";
    // lista_medios writes this number into its addresses, so a request made from the list of an
    // earlier stream gets a 404 instead of data that does not match its init segment.
    const std::uint32_t numero = p.c.numero.load();
    if (s[1] == "hls") {
        const auto pedido = numero_de<std::uint32_t>(s[2]);
        if (s[3] == "inicio.mp4") {
            Bytes inicio;
            {
                std::lock_guard l(p.c.emision.cerrojo);
                const auto& cc = p.c.emision.codecs;
                // A number that could not be read is an empty optional, which never equals
                // `numero`. The codec prefix keeps an init segment of the other codec from a
                // player that was not meant to get it.
                if (pedido == numero && cc.size() >= 4 && cc.starts_with(prefijo)) inicio = p.c.emision.inicio;
            }
            if (!inicio) return p.escribir(respuesta("404 Not Found", "text/plain", "", p.mantener, kCors, p.head));
            return p.escribir(respuesta("200 OK", "video/mp4", texto_de(inicio), p.mantener, kCors, p.head));
        }
        // Drops the four characters of the extension: "120.m4s" leaves "120".
        const auto n = numero_de<std::uint64_t>(s[3].substr(0, s[3].size() - 4));
        std::vector<Bytes> piezas;
        std::size_t total = 0;
        if (pedido == numero && n) {
            std::lock_guard l(p.c.emision.cerrojo);
            const auto& q = p.c.emision.colas[kFragmentos].trozos;
            // Numbers in the queue are consecutive, so the distance from the front is the index:
            // front 100 and `n` 103 give 3. The lower bound is tested first because the unsigned
            // subtraction would wrap.
            if (!q.empty() && *n >= q.front().secuencia && *n - q.front().secuencia < q.size()) {
                auto it = q.begin() + static_cast<std::ptrdiff_t>(*n - q.front().secuencia);
                // A segment starts at a keyframe and runs up to the next one, which is left out. A
                // number that falls on another fragment finds nothing and ends in the 404.
                if (it->bandera) {
                    for (auto j = it; j != q.end() && (j == it || !j->bandera); ++j) {
                        piezas.push_back(j->bytes);
                        total += j->bytes->size();
                    }
                }
            }
        }
        if (piezas.empty()) return p.escribir(respuesta("404 Not Found", "text/plain", "", p.mantener, kCors, p.head));
        p.escribir(fmt::format("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
                               "{}Connection: {}\r\n\r\n",
                               total, kCors, p.mantener ? "keep-alive" : "close"));
        if (!p.head) escribir_piezas(p, piezas);
        return;
    }
    const bool maestra = s[1] == "lista.m3u8";
    (*p.c.soporta_hevc.bloquear())[p.ip] = false;
    (*p.c.soporta_av1.bloquear())[p.ip] = av1;
    const auto t0 = ahora();
    while (true) {
        {
            std::lock_guard l(p.c.emision.cerrojo);
            p.c.emision.ultimo_uso = ahora();
        }
        // An AV1 master list is held back for up to 2.5 s while AV1 is not active yet. Past that
        // time the codec string must still start with "av01" for the list to go out.
        const bool retener = maestra && av1 && !p.c.av1_activo.load() && ahora() - t0 < 2500ms;
        auto lista = lista_medios(p.c);
        bool usable = false;
        std::string codecs;
        {
            std::lock_guard l(p.c.emision.cerrojo);
            codecs = p.c.emision.codecs;
            usable = lista && !retener && codecs.starts_with(prefijo) && p.c.emision.inicio;
        }
        // The master list waits up to 12 s for three segments, so a player does not start on an
        // almost empty buffer; after that one is enough. The media list is not held for this.
        if (usable && maestra && lista->segmentos < 3 && ahora() - t0 <= 12s) usable = false;
        if (usable) {
            std::string texto;
            if (maestra) {
                // Widened to 64 bits before the margin is added, so the sum cannot overflow:
                // 8000000 is announced as 8200000. Zero means no figure is known, and a fixed
                // 20000000 is given.
                const std::uint32_t b = p.c.bitrate.load();
                texto = fmt::format(
                    "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-STREAM-INF:BANDWIDTH={},CODECS=\"{}\"\n"
                    "medios.m3u8?cast=1\n",
                    b != 0 ? std::uint64_t(b) + 200000 : 20000000, codecs);
            } else {
                texto = std::move(lista->texto);
            }
            return p.escribir(respuesta("200 OK", "application/vnd.apple.mpegurl", texto, p.mantener, kCors, p.head));
        }
        // The wait has a limit of 20 s, so a request made before the stream starts still gets an
        // answer.
        if (termina(p.c) || p.c.parar.load() || ahora() - t0 > 20s) {
            return p.escribir(respuesta("503 Service Unavailable", "text/plain", "", p.mantener, kCors, p.head));
        }
        marcar_espectador(p.c, p.ip);
        nucleo::reloj::dormir(200ms);
    }
}

// Sends the file, or the range asked for, and leaves the connection to be closed. `archivo` must
// be set, which the caller checks first.
void servir_archivo(Peticion& p) {
    const auto& ruta = *p.c.archivo;
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return p.escribir(respuesta("404 Not Found", "text/plain", "", false, {}, p.head));
    // Closes the descriptor on each of the return paths below.
    struct Cierre {
        int fd;
        ~Cierre() { ::close(fd); }
    } cierre{fd};
    struct stat st{};
    // A failed fstat or anything but a regular file counts as size 0. leer_rango refuses that, so
    // these cases, and an empty file, end in the 416.
    const std::uint64_t tamano = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    const auto r = leer_rango(p.rango, tamano);
    if (!r) {
        return p.escribir(fmt::format("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */{}\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n",
                                      tamano));
    }
    // Both ends of the range are inclusive, hence the + 1: bytes 0 to 499 are 500 bytes.
    std::string cabeza = fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nAccept-Ranges: bytes\r\n",
                                     r->parcial ? "206 Partial Content" : "200 OK", tipo_de_archivo(ruta), r->fin - r->inicio + 1);
    if (r->parcial) cabeza += fmt::format("Content-Range: bytes {}-{}/{}\r\n", r->inicio, r->fin, tamano);
    cabeza += "Access-Control-Allow-Origin: *\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    p.escribir(cabeza);
    if (p.head) return;
    // The kernel hands the page cache to the socket itself; read into a buffer of ours and sent
    // from it, each byte was copied out and back in, which cost more than the rest of the serving.
    // The piece only sets how often a kicked TV or a stop is noticed.
    SinSigpipe sin_sigpipe;
    off_t pos = static_cast<off_t>(r->inicio);
    std::uint64_t queda = r->fin - r->inicio + 1;
    while (queda > 0 && seguir(p)) {
        const std::size_t pedir = static_cast<std::size_t>(std::min<std::uint64_t>(queda, kPiezaArchivo));
        // sendfile moves `pos` on by what it sent, which may be less than was asked. Only `n` is
        // taken off `queda`, so a short send continues at the right byte.
        const ssize_t n = ::sendfile(p.fd, fd, &pos, pedir);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return;  // the file is shorter than when its length was told
        if (n < 0) {
            // Out of the send timeout, or the TV went away.
            p.fallida = true;
            return;
        }
        marcar_espectador(p.c, p.ip);
        queda -= static_cast<std::uint64_t>(n);
    }
}

}  // namespace

void Peticion::escribir(std::string_view s) { enviar_todo(fd, s, fallida); }

// Hands out the queued pieces from number `n` on, waiting up to `espera` for the first. The answer
// is `trozos` with the pieces, or `ido` when `n` was dropped, is older than `edad_maxima` or lies
// too far ahead; on a timeout, the end of the stream or a stop, `r` goes back as it was built.
// `contar_tardes` adds the late and dropped pieces to the counters.
Recogida trozos_desde(Compartido& c, int cola, std::uint64_t n, milliseconds espera, milliseconds edad_maxima,
                      bool contar_tardes) {
    auto& e = c.emision;
    const auto limite = ahora() + espera;
    std::unique_lock l(e.cerrojo);
    auto& q = e.colas[static_cast<std::size_t>(cola)];
    Recogida r;
    // Up to one number past the next is worth waiting for. With `secuencia` at 10 the newest is 9,
    // so 10 and 11 are waited for and 12 is answered as gone.
    while (n <= q.secuencia + 1) {
        if (!q.trozos.empty() && q.trozos.front().secuencia <= n) {
            const std::uint64_t i = n - q.trozos.front().secuencia;
            if (i < q.trozos.size()) {
                const auto& t = q.trozos[static_cast<std::size_t>(i)];
                // With `secuencia` at 10, piece 8 is old (9 < 10) and piece 9 is not. The newest
                // is served whatever its age, so a paused picture is not taken for a late one.
                const bool viejo = n + 1 < q.secuencia;  // not the newest
                const auto edad = viejo ? ahora() - t.publicado : Instante::duration::zero();
                if (viejo && edad > edad_maxima) {
                    if (contar_tardes) c.tardes.fetch_add(1);
                    r.tipo = Recogida::ido;
                    return r;
                }
                if (viejo && contar_tardes) {
                    const auto ms = static_cast<std::uint32_t>(std::chrono::duration_cast<milliseconds>(edad).count());
                    // Keeps the greatest delay among several threads: a failed exchange reloads
                    // `antes`, and the loop stops once the stored value is at least as large.
                    std::uint32_t antes = c.tarde_max_ms.load();
                    while (ms > antes && !c.tarde_max_ms.compare_exchange_weak(antes, ms)) {
                    }
                }
                r.tipo = Recogida::trozos;
                for (auto j = i; j < q.trozos.size(); ++j) {
                    const auto& b = q.trozos[static_cast<std::size_t>(j)].bytes;
                    // The first piece goes out even when it alone exceeds the limit; otherwise a
                    // player could never get past it.
                    if (!r.piezas.empty() && r.bytes + b->size() > kMaximoRespuesta) break;
                    r.piezas.push_back(b);
                    r.bytes += b->size();
                }
                return r;
            }
        } else if (!q.trozos.empty()) {
            if (contar_tardes) c.tardes.fetch_add(1);
            r.tipo = Recogida::ido;
            return r;
        }
        // Tested after the queue, so pieces already published are still handed out once the stream
        // has ended.
        if (ahora() >= limite || e.acabada || c.parar.load()) return r;
        esperar_aviso(e, l, limite);
    }
    r.tipo = Recogida::ido;
    return r;
}

// The number of the newest keyframe in the queue, not of the newest piece. Nothing is returned
// when there is none, or when it is over 3 s old and other pieces have followed it.
std::optional<std::uint64_t> ultimo(Compartido& c, int cola) {
    std::lock_guard l(c.emision.cerrojo);
    const auto& q = c.emision.colas[static_cast<std::size_t>(cola)].trozos;
    for (auto it = q.rbegin(); it != q.rend(); ++it) {
        if (!it->bandera) continue;
        if (it != q.rbegin() && ahora() - it->publicado > 3s) return std::nullopt;
        return it->secuencia;
    }
    return std::nullopt;
}

// Asks the encoder for a keyframe and waits up to 250 ms for it to reach both video queues. It
// reports nothing back, so callers look with ultimo afterwards. With a file, on standby or once
// short keyframe intervals are on, it returns at once.
void pedir_clave(Compartido& c) {
    if (c.archivo || c.en_espera.load() || (c.estado && c.estado->claves_cortas.load())) return;
    auto& e = c.emision;
    const auto t = ahora();
    // Looks only at the newest keyframe of the queue, and needs the mutex held.
    auto clave_desde = [&](int cola, Instante desde) {
        const auto& q = e.colas[static_cast<std::size_t>(cola)].trozos;
        for (auto it = q.rbegin(); it != q.rend(); ++it)
            if (it->bandera) return it->publicado >= desde;
        return false;
    };
    std::unique_lock l(e.cerrojo);
    if (!e.inicio || e.acabada) return;
    // A keyframe from the last 300 ms serves everyone, so several players arriving together do not
    // each ask for another.
    if (clave_desde(kFragmentos, t - 300ms) && clave_desde(kSoloVideo, t - 300ms)) {
        c.fallos_clave.store(0);
        return;
    }
    // Where the picture queue stood before asking, to tell later how many frames went by.
    const std::uint64_t h = e.colas[kSoloVideo].secuencia;
    if (c.estado) c.estado->clave_pedida.store(true);
    const auto limite = t + 250ms;
    while (ahora() < limite && !c.parar.load()) {
        if (clave_desde(kFragmentos, t) && clave_desde(kSoloVideo, t)) {
            c.fallos_clave.store(0);
            return;
        }
        esperar_aviso(e, l, limite);
    }
    // One more look, since the keyframe may have arrived during the last slice, after which the
    // time limit ends the loop untested.
    if (clave_desde(kFragmentos, t) && clave_desde(kSoloVideo, t)) {
        c.fallos_clave.store(0);
        return;
    }
    // Only a working encoder can be blamed: from 100 to 105 is a miss, while a still screen that
    // gave two frames is not. fetch_add returns the earlier count, 0 on the first miss and 1 on
    // the second, and the exchange lets a single thread ask for the restart.
    if (e.colas[kSoloVideo].secuencia - h >= 5) {
        // Twice in a row the encoder let five frames pass without the keyframe asked for: from now
        // on it puts one every half second.
        if (c.fallos_clave.fetch_add(1) > 0 && c.estado && !c.estado->claves_cortas.exchange(true)) c.reiniciar.store(true);
    }
}

// The state of the stream as JSON. It may block for about 250 ms in pedir_clave, so that the
// keyframe numbers it gives are fresh enough to start from.
std::string info(Compartido& c) {
    pedir_clave(c);
    const auto av = ultimo(c, kFragmentos);
    const auto im = ultimo(c, kSoloVideo);
    Json j = Json::object();
    // Locked only now, because the three calls above take the same mutex.
    std::lock_guard l(c.emision.cerrojo);
    const auto& e = c.emision;
    j["numero"] = c.numero.load();
    j["listo"] = static_cast<bool>(e.inicio);
    j["codecs"] = e.codecs;
    // In the PC's language of this request: the TV asks again and hears a switch.
    j["error"] = e.error ? Json(idioma::motivo(*e.error)) : Json(nullptr);
    j["alto"] = e.alto;
    j["ultimo"] = av ? Json(*av) : Json(nullptr);
    j["acabada"] = e.acabada || c.parar.load();
    j["pcm"] = e.pcm;
    j["imagen"] = static_cast<bool>(e.inicio_imagen);
    j["codecs_imagen"] = e.codecs_imagen;
    j["ultimo_imagen"] = im ? Json(*im) : Json(nullptr);
    // Unlike the two video numbers, this is the next piece to come, so a player that starts here
    // waits for new sound.
    j["sonido"] = e.colas[kSonido].secuencia;
    // JSON has no NaN or infinity, so an unknown duration goes out as null.
    j["dur"] = std::isfinite(e.dur) ? Json(e.dur) : Json(nullptr);
    j["extra"] = std::isfinite(e.extra) ? Json(e.extra) : Json(nullptr);
    return j.dump();
}

// Builds the media list from the keyframes still queued. Each segment lasts from one keyframe to
// the next, so six keyframes give five segments; the last keyframe only closes the one before it,
// and with fewer than two there is no list.
std::optional<ListaHls> lista_medios(Compartido& c) {
    struct Clave {
        std::uint64_t numero;
        Instante publicado;
        std::optional<std::uint64_t> tiempo;
    };
    std::vector<Clave> k;
    std::uint64_t claves = 0;
    {
        std::lock_guard l(c.emision.cerrojo);
        for (const auto& t : c.emision.colas[kFragmentos].trozos)
            if (t.bandera) k.push_back({t.secuencia, t.publicado, tiempo_base(*t.bytes)});
        claves = c.emision.claves;
    }
    if (k.size() < 2) return std::nullopt;
    std::vector<double> duraciones;
    for (std::size_t i = 0; i + 1 < k.size(); ++i) {
        // Measured by the fragments' own clock, in units of 100 ns: a difference of 5000000 is 0.5
        // s. When a time is missing or does not advance, the moments of publication are used
        // instead.
        double d;
        if (k[i].tiempo && k[i + 1].tiempo && *k[i + 1].tiempo > *k[i].tiempo)
            d = static_cast<double>(*k[i + 1].tiempo - *k[i].tiempo) / 10'000'000.0;
        else
            d = std::chrono::duration<double>(k[i + 1].publicado - k[i].publicado).count();
        // A segment of zero length is never announced, even if two keyframes were published at the
        // same instant.
        duraciones.push_back(std::max(d, 0.001));
    }
    const double mayor = *std::max_element(duraciones.begin(), duraciones.end());
    // HLS wants a target no shorter than its segments, so the longest is rounded up: 4.2 s gives
    // 5, and 1.5 s gives the minimum of 4.
    const auto objetivo = std::max<std::int64_t>(4, static_cast<std::int64_t>(std::ceil(mayor)));
    // The first segment's number has to grow as old keyframes leave the queue, or players would
    // lose their place. With `claves` at 40 and 6 keyframes queued it is 34.
    const std::uint64_t secuencia = claves > k.size() ? claves - k.size() : 0;
    const std::uint32_t numero = c.numero.load();
    ListaHls r;
    r.texto = fmt::format(
        "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:{}\n#EXT-X-MEDIA-SEQUENCE:{}\n#EXT-X-INDEPENDENT-SEGMENTS\n"
        "#EXT-X-START:TIME-OFFSET=-9.0\n#EXT-X-MAP:URI=\"hls/{}/inicio.mp4?cast=1\"\n",
        objetivo, secuencia, numero);
    // Each address carries the number of its opening keyframe, which servir_hls looks up in the
    // same queue; once that piece has been dropped, the address answers 404.
    for (std::size_t i = 0; i < duraciones.size(); ++i)
        r.texto += fmt::format("#EXTINF:{},\nhls/{}/{}.m4s?cast=1\n", texto_numero(duraciones[i], 6), numero, k[i].numero);
    r.segmentos = duraciones.size();
    return r;
}

// The inclusive range to send, or nothing when it cannot be satisfied. A missing header or one in
// another unit means the whole file, with `parcial` left unset.
std::optional<Rango> leer_rango(const std::optional<std::string>& valor, std::uint64_t tamano) {
    auto recortar = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    };
    Rango r;
    if (tamano == 0) return std::nullopt;
    r.fin = tamano - 1;
    if (!valor || valor->size() < 6 || !valor->starts_with("bytes=")) return r;
    r.parcial = true;
    std::string_view resto = std::string_view(*valor).substr(6);
    // For a file of 1000 bytes, "200-299" gives 200 to 299, "900-" gives 900 to 999, and "-100"
    // gives the last hundred, also 900 to 999.
    const auto guion = resto.find('-');
    const auto a = recortar(resto.substr(0, guion));
    const auto b = guion == std::string_view::npos ? std::string_view{} : recortar(resto.substr(guion + 1));
    if (!a.empty()) {
        r.inicio = numero_de<std::uint64_t>(a).value_or(0);
        // An end past the file, or one that cannot be read, leaves the range ending at the last
        // byte.
        if (auto fb = numero_de<std::uint64_t>(b); fb && *fb < r.fin) r.fin = *fb;
    } else if (auto k = numero_de<std::uint64_t>(b); k && *k > 0) {
        // A suffix longer than the file means all of it; subtracting would wrap below zero.
        r.inicio = *k > tamano ? 0 : tamano - *k;
    } else {
        return std::nullopt;
    }
    // Catches a start past the end, such as "1000-" for 1000 bytes, and a reversed range such as
    // "300-200".
    if (r.inicio > r.fin) return std::nullopt;
    return r;
}

std::string tipo_de_archivo(const std::filesystem::path& ruta) {
    std::string ext = ruta.extension().string();
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (ext == ".mp4" || ext == ".m4v") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    if (ext == ".mov") return "video/quicktime";
    if (ext == ".mkv") return "video/x-matroska";
    return "application/octet-stream";
}

// Routes one request and returns whether the connection may carry another, in line with the
// Connection header sent. Unless `reproductor` asks for the page, the path needs at least two
// segments, and the fragment and `mando` routes a third.
bool servir_del_codigo(Peticion& p, bool reproductor) {
    if (reproductor) {
        marcar_espectador(p.c, p.ip);
        p.escribir(respuesta("200 OK", "text/html; charset=utf-8", p.c.archivo ? pagina_archivo() : pagina_tv(), false, {}, p.head));
        return false;
    }
    const auto s = tramos(p.objetivo);
    const std::string_view a = s[1];
    const bool cast = es_cast(consulta(p.objetivo));
    if (a == "info") {
        marcar_espectador(p.c, p.ip);
        p.escribir(respuesta("200 OK", "application/json", info(p.c), p.mantener, {}, p.head));
        return p.mantener;
    }
    if (a == "inicio.mp4" || a == "imagen.mp4") {
        Bytes b;
        {
            std::lock_guard l(p.c.emision.cerrojo);
            b = a == "inicio.mp4" ? p.c.emision.inicio : p.c.emision.inicio_imagen;
        }
        if (!b) p.escribir(respuesta("503 Service Unavailable", "text/plain", "", p.mantener, {}, p.head));
        else p.escribir(respuesta("200 OK", "video/mp4", texto_de(b), p.mantener, {}, p.head));
        return p.mantener;
    }
    if (a == "trozo" || a == "imagen" || a == "sonido") {
        const auto n = numero_de<std::uint64_t>(s[2]).value_or(0);
        // A fourth segment, whatever its text, asks for the endless form, which can only finish by
        // closing the connection.
        if (s.size() == 4) {
            servir_corrido(p, cola_de(a), n);
            return false;
        }
        return servir_trozo(p, cola_de(a), n);
    }
    if (a == "directo.mp4") {
        servir_directo(p, cast);
        return false;
    }
    if (a == "lista.m3u8" || a == "medios.m3u8" || a == "hls") {
        servir_hls(p, s, cast);
        return p.mantener;
    }
    if (a == "archivo") {
        if (!p.c.archivo) {
            p.escribir(respuesta("404 Not Found", "text/plain", "", false, {}, p.head));
            return false;
        }
        if (cast) guardar_cast(p.c, p.ip);
        marcar_espectador(p.c, p.ip);
        servir_archivo(p);
        return false;
    }
    if (a == "hevc" || a == "av1") {
        bool si = false;
        // Compares whole parameters: "x=2&si=1" counts as a yes, "si=10" does not. Without a yes
        // the codec is recorded as unsupported for this address.
        for (std::string_view q = consulta(p.objetivo); !q.empty();) {
            const auto amp = q.find('&');
            if (q.substr(0, amp) == "si=1") si = true;
            q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
        }
        (*(a == "hevc" ? p.c.soporta_hevc : p.c.soporta_av1).bloquear())[p.ip] = si;
    } else if (a == "claves") {
        // The exchange lets only the first request ask for a restart; later ones find the flag
        // already set.
        if (p.c.estado && !p.c.estado->claves_cortas.exchange(true)) p.c.reiniciar.store(true);
    } else if (a == "mando") {
        if (p.c.estado && p.c.estado->medios) {
            // Three outcomes: true for "mas", false for "menos", and empty for any other word,
            // which is passed on as well.
            std::optional<bool> adelante;
            if (s[2] == "mas") adelante = true;
            if (s[2] == "menos") adelante = false;
            (void)p.c.estado->medios(adelante);
        }
    }
    // Shared by the routes that only record something and by any name not matched above.
    p.escribir(respuesta("204 No Content", "text/plain", "", p.mantener, {}, p.head));
    return p.mantener;
}

}  // namespace tvvyr::web
