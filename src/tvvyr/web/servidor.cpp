#include "tvvyr/web/servidor.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/programa_hijo.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/codigo.hpp"
#include "tvvyr/web/copia.hpp"
#include "tvvyr/web/enchufe.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/red_local.hpp"
#include "tvvyr/web/rutas.hpp"

namespace tvvyr::web {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

constexpr const char* kCodigoMalo = "Ese código no es. Míralo en Kestrun, en TVvyr.";
constexpr const char* kDemasiados = "Demasiados códigos que no son. Para y vuelve a empezar en Kestrun.";

bool espacio(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view palabra(std::string_view& s) {
    while (!s.empty() && espacio(s.front())) s.remove_prefix(1);
    std::size_t fin = 0;
    while (fin < s.size() && !espacio(s[fin])) ++fin;
    auto w = s.substr(0, fin);
    s.remove_prefix(fin);
    return w;
}

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto m = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return m(x) == m(y);
           });
}

template <class T>
bool numero(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && p == s.data() + s.size();
}

bool todo_cifras(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace {

// A connection's slot: taken at accept when the address has its share left, given back when the
// connection ends.
struct Plaza {
    Compartido& c;
    std::string ip;
    bool sin_codigo;
    Plaza(Compartido& c, std::string ip, bool sin_codigo) : c(c), ip(std::move(ip)), sin_codigo(sin_codigo) {}
    Plaza(const Plaza&) = delete;
    Plaza& operator=(const Plaza&) = delete;
    ~Plaza() {
        std::lock_guard g(c.cerrojo_hilos);
        c.por_direccion.restar(ip);
        if (sin_codigo) --c.sin_codigo;
        c.conexiones.fetch_sub(1);
        c.sin_hilos.notify_all();
    }
};

// Whether a new connection from `ip` fits: the total, the address's share and, for an address
// that never showed the code, the part left to those. Counts it when it does.
bool tomar_plaza(Compartido& c, const std::string& ip, bool sin_codigo) {
    std::lock_guard g(c.cerrojo_hilos);
    if (c.conexiones.load() >= kConexiones || c.por_direccion.de(ip) >= kConexionesPorDireccion) return false;
    if (sin_codigo && c.sin_codigo >= kConexionesSinCodigo) return false;
    c.conexiones.fetch_add(1);
    c.por_direccion.sumar(ip);
    if (sin_codigo) ++c.sin_codigo;
    return true;
}

struct CodigoVigente {
    std::string codigo;
    std::optional<std::string> anterior;
};
CodigoVigente codigo_vigente(Compartido& c) {
    std::lock_guard g(c.cerrojo_codigo);
    return {c.codigo, c.codigo_anterior};
}

// The peer's wrong-code count before this request, its entry made when it has none.
std::uint32_t cuenta_de(Compartido& c, const std::string& ip) {
    auto it = c.intentos.find(ip);
    if (it != c.intentos.end()) return it->second;
    if (c.intentos.size() >= kMaximoIntentos) {
        // The peer with the fewest wrong codes gives up its place: once the limit of all peers is
        // reached every request is refused anyway, so nothing blocked is let in by this.
        auto menor = std::min_element(c.intentos.begin(), c.intentos.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
        c.intentos.erase(menor);
    }
    c.intentos.emplace(ip, 0);
    return 0;
}

struct Conexion {
    int fd;
    std::string ip;
    std::shared_ptr<Compartido> c;
    bool fallida = false;
    // Bytes that came after the last head: the next request, when the peer sent it at once.
    std::string siguiente;

    void escribir(std::string_view s) { enviar_todo(fd, s, fallida); }

    // Closing with the peer's bytes still unread makes the system reset the connection, and the
    // peer may then lose the answer before reading it: the rest is read and dropped first, within
    // a bound of bytes and time.
    void terminar_de_leer() {
        ::shutdown(fd, SHUT_WR);
        const auto limite = Reloj::now() + 1s;
        char trozo[4096];
        for (std::size_t leidos = 0; leidos < 256 * 1024 && !c->parar.load();) {
            auto queda = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now());
            if (queda <= 0ms) return;
            pollfd pf{fd, POLLIN, 0};
            int r = ::poll(&pf, 1, static_cast<int>(std::min<std::int64_t>(queda.count(), 100)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return;
            if (r == 0) continue;
            ssize_t n = ::recv(fd, trozo, sizeof trozo, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            leidos += static_cast<std::size_t>(n);
        }
    }

    // One request; false when the connection ends.
    bool atender() {
        std::string buf = std::move(siguiente);
        siguiente.clear();
        buf.reserve(1024);
        const auto limite = Reloj::now() + 5s;
        while (buf.find("\r\n\r\n") == std::string::npos && buf.size() < kMaximoCabeza) {
            if (c->parar.load()) return false;
            if (leer_trozo(fd, buf, limite, kMaximoCabeza - buf.size()) == Leido::fin) return false;
        }
        if (c->parar.load()) return false;
        // A head that does not end within the bound is refused whole: what it holds past the bound
        // was never read, so answering it would answer another request than the one sent.
        const auto partida = partir_cabeza(buf);
        if (!partida) {
            escribir(respuesta("431 Request Header Fields Too Large", "text/plain", "", false));
            terminar_de_leer();
            return false;
        }
        siguiente = std::string(partida->resto);
        buf.resize(partida->cabeza.size());
        const Cabeza k = leer_cabeza(buf);
        const bool head = k.metodo == "HEAD";
        if (k.metodo == "OPTIONS") {
            const bool hls = k.objetivo.find("/lista.m3u8") != std::string::npos ||
                             k.objetivo.find("/medios.m3u8") != std::string::npos ||
                             k.objetivo.find("/hls/") != std::string::npos;
            if (hls && host_sin_puerto(k.host)) {
                escribir(respuesta("204 No Content", "text/plain", "", false,
                                   "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, HEAD\r\n"
                                   "Access-Control-Allow-Headers: *\r\nAccess-Control-Max-Age: 600\r\n"));
            } else {
                escribir(respuesta("405 Method Not Allowed", "text/plain", "", false));
            }
            return false;
        }
        if (k.metodo != "GET" && !head) {
            escribir(respuesta("405 Method Not Allowed", "text/plain", "", false));
            return false;
        }
        if (!host_sin_puerto(k.host)) {
            escribir(respuesta("400 Bad Request", "text/plain", "", false));
            return false;
        }
        const auto [codigo, anterior] = codigo_vigente(*c);
        Destino d = clasificar(k.objetivo, codigo);
        if (d.ruta == Ruta::codigo_malo && anterior && d.primer_tramo == *anterior) d.ruta = Ruta::no_existe;
        if (esta_echada(*c, ip)) {
            escribir(respuesta("403 Forbidden", "text/plain", "echada", false, {}, head));
            return false;
        }
        bool rechazada = false;
        {
            std::lock_guard g(c->cerrojo_intentos);
            const std::uint32_t antes = cuenta_de(*c, ip);
            const std::uint32_t total_antes = c->intentos_total.load();
            if (d.ruta == Ruta::codigo_malo && antes < kFallosPorDireccion) {
                ++c->intentos[ip];
                if (c->intentos_total.fetch_add(1) + 1 == kFallosEnTotal) {
                    c->cerrada_por_codigos.store(true);
                    c->fin_cierre = nucleo::reloj::monotono() + kCierrePorCodigos;
                    nucleo::diag("tvvyr", "demasiados códigos equivocados: la TV no deja entrar a nadie hasta que cambie el código");
                }
            }
            rechazada = antes >= kFallosPorDireccion || total_antes >= kFallosEnTotal;
        }
        if (rechazada) {
            if (d.ruta == Ruta::no_existe || d.ruta == Ruta::otra_del_codigo || d.ruta == Ruta::favicon) {
                escribir(respuesta("404 Not Found", "text/plain", "", false, {}, head));
            } else {
                escribir(respuesta("403 Forbidden", "text/html; charset=utf-8", pagina_codigo(idioma::traducir(kDemasiados)),
                                   false, {}, head));
            }
            return false;
        }
        const bool mantener = k.mantener && d.mantener;
        switch (d.ruta) {
            case Ruta::pagina:
                escribir(respuesta("200 OK", "text/html; charset=utf-8", pagina_codigo(std::nullopt), false, {}, head));
                return false;
            case Ruta::redirigir:
                escribir("HTTP/1.1 303 See Other\r\nLocation: /" + codigo +
                         "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
                return false;
            case Ruta::codigo_malo:
                // A guess costs a second: ten of them from one TV take ten.
                nucleo::reloj::dormir(1s);
                escribir(respuesta("404 Not Found", "text/html; charset=utf-8", pagina_codigo(idioma::traducir(kCodigoMalo)),
                                   false, {}, head));
                return false;
            case Ruta::reproductor:
            case Ruta::del_codigo: {
                Peticion p{fd, ip, *c, k.objetivo, k.rango, head, mantener};
                const bool sigue = servir_del_codigo(p, d.ruta == Ruta::reproductor);
                fallida = fallida || p.fallida;
                return sigue && !fallida;
            }
            case Ruta::favicon:
            case Ruta::otra_del_codigo:
            case Ruta::no_existe:
                escribir(respuesta("404 Not Found", "text/plain", "", false, {}, head));
                return false;
        }
        return false;
    }

    void servir() {
        preparar_conexion(fd, true);
        while (!c->parar.load() && atender() && !fallida) {
        }
    }
};

// Ends a closing for wrong codes once its time is up: a new code, saved and shown on the TV page,
// and every count back at zero. The old code then answers a bare 404, as after a change by hand.
void abrir_con_codigo_nuevo(Compartido& c) {
    {
        std::lock_guard g(c.cerrojo_intentos);
        if (!c.fin_cierre || nucleo::reloj::monotono() < *c.fin_cierre) return;
    }
    if (!c.estado) return;
    Estado& e = *c.estado;
    // A start or stop under way decides the code itself; this is tried again on the next turn.
    std::unique_lock arranque(e.cerrojo_arranque, std::try_to_lock);
    if (!arranque.owns_lock() || c.parar.load()) return;
    const std::string viejo = codigo_vigente(c).codigo;
    std::string nuevo;
    {
        std::lock_guard g(cerrojo_ajustes());
        auto a = leer_ajustes();
        do nuevo = nuevo_codigo();
        while (nuevo == viejo || nuevo == a.codigo_web);
        a.codigo_web = nuevo;
        guardar_ajustes(a);
    }
    {
        std::lock_guard g(e.cerrojo_servidor);
        if (!e.servidor || e.servidor->compartido.get() != &c) return;
        e.servidor->opciones.codigo = nuevo;
    }
    {
        std::lock_guard g(e.cerrojo_anterior);
        e.codigo_anterior = viejo;
    }
    {
        std::lock_guard g(c.cerrojo_codigo);
        c.codigo = nuevo;
        c.codigo_anterior = viejo;
    }
    std::lock_guard g(c.cerrojo_intentos);
    c.intentos.clear();
    c.intentos_total.store(0);
    c.fin_cierre.reset();
    c.cerrada_por_codigos.store(false);
    nucleo::diag("tvvyr", "la TV vuelve a dejar entrar, con un código nuevo");
}

// The listener and its connections run in the context of whoever started the server (its data
// folder, clock and language), as the application's own threads do.
void escuchar(int oyente, std::shared_ptr<Compartido> c, std::shared_ptr<nucleo::Contexto> contexto) {
    nucleo::Ambito ambito(contexto);
    plataforma::nombrar_hilo("tvvyr-web");
    while (!c->parar.load()) {
        if (c->cerrada_por_codigos.load()) abrir_con_codigo_nuevo(*c);
        sockaddr_in par{};
        socklen_t largo = sizeof par;
        int fd = ::accept4(oyente, reinterpret_cast<sockaddr*>(&par), &largo, SOCK_CLOEXEC);
        if (fd < 0) {
            // Waiting with poll rather than a fixed sleep: a new peer is taken at once, a stop
            // within one slice.
            const int pausa = (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 20 : 300;
            pollfd pf{oyente, POLLIN, 0};
            ::poll(&pf, 1, pausa);
            continue;
        }
        if (!es_red_local(reinterpret_cast<const sockaddr*>(&par))) {
            ::close(fd);
            continue;
        }
        std::string ip = texto_direccion(par);
        // An address that was served under the code is a viewer: the slots kept from the others
        // are its own, whatever a device that does not know the code keeps open.
        const bool sin_codigo = !c->espectadores.bloquear()->contains(ip);
        if (!tomar_plaza(*c, ip, sin_codigo)) {
            ::close(fd);
            continue;
        }
        auto plaza = std::make_shared<Plaza>(*c, ip, sin_codigo);
        try {
            std::thread([fd, ip, c, contexto, plaza] {
                nucleo::Ambito ambito(contexto);
                plataforma::nombrar_hilo("tvvyr-tv");
                Conexion con{fd, ip, c, false, {}};
                con.servir();
                ::close(fd);
            }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
        }
    }
    ::close(oyente);
}

// The body of the stop, under the start lock the caller holds.
void parar_sin_cerrojo(Estado& e) {
    std::optional<Servidor> s;
    {
        std::lock_guard g(e.cerrojo_servidor);
        s.swap(e.servidor);
    }
    if (!s) return;
    auto& c = *s->compartido;
    // A kicked TV stays out for as long as the application runs, through stops and starts.
    e.echadas = *c.echadas.bloquear();
    c.parar.store(true);
    avisar(c.emision);
    if (s->web.joinable()) s->web.join();
    if (s->captura.joinable()) s->captura.join();
    // The private copy of a recording is of no use once no server plays it.
    if (s->opciones.archivo) borrar_copia(*s->opciones.archivo);
    // Each connection notices the stop within one read slice; only a peer that stopped reading an
    // answer holds one longer, up to its send timeout.
    std::unique_lock g(c.cerrojo_hilos);
    c.sin_hilos.wait_for(g, 12s, [&] { return c.conexiones.load() == 0; });
}

}  // namespace

Cabeza leer_cabeza(std::string_view bytes) {
    Cabeza k;
    std::string_view resto = bytes;
    k.metodo = palabra(resto);
    k.objetivo = palabra(resto);
    std::string_view linea = bytes.substr(0, bytes.find('\n'));
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    std::string_view cabeza = bytes.substr(0, bytes.find("\r\n\r\n"));
    k.host = cabecera(cabeza, "host");
    k.rango = cabecera(cabeza, "range");
    auto conexion = cabecera(cabeza, "connection");
    const auto largo = cabecera(cabeza, "content-length");
    k.cuerpo = (largo && *largo != "0") || cabecera(cabeza, "transfer-encoding").has_value();
    // No body is read, so after one the connection's next bytes are not a request head.
    k.mantener = linea.ends_with("HTTP/1.1") && !(conexion && igual_sin_mayusculas(*conexion, "close")) && !k.cuerpo;
    return k;
}

std::optional<Partida> partir_cabeza(std::string_view bytes) {
    const auto fin = bytes.substr(0, kMaximoCabeza).find("\r\n\r\n");
    if (fin == std::string_view::npos) return std::nullopt;
    return Partida{bytes.substr(0, fin + 4), bytes.substr(fin + 4)};
}

std::string solo_cifras(std::string_view s) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A percent escape goes whole: "%20" is a blank, not the digits 2 and 0.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
            i += 2;
            continue;
        }
        if (s[i] >= '0' && s[i] <= '9') r += s[i];
    }
    return r;
}

namespace {
std::vector<std::string_view> partir(std::string_view s, char sep) {
    std::vector<std::string_view> r;
    while (true) {
        auto p = s.find(sep);
        r.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return r;
}
}  // namespace

bool es_cast(std::string_view consulta) {
    for (auto item : partir(consulta, '&'))
        if (item == "cast=1") return true;
    return false;
}

Destino clasificar(std::string_view objetivo, std::string_view codigo) {
    const auto q = objetivo.find('?');
    const std::string_view camino = objetivo.substr(0, q);
    const std::string_view consulta = q == std::string_view::npos ? std::string_view{} : objetivo.substr(q + 1);
    std::vector<std::string_view> s;
    for (auto t : partir(camino, '/'))
        if (!t.empty()) s.push_back(t);
    Destino d;
    if (!s.empty()) d.primer_tramo = s[0];
    auto ruta = [&](Ruta r, bool mantener = false) {
        d.ruta = r;
        d.mantener = mantener;
        return d;
    };
    if (s.empty()) {
        for (auto item : partir(consulta, '&'))
            if (item.starts_with("c=")) return ruta(solo_cifras(item.substr(2)) == codigo ? Ruta::redirigir : Ruta::codigo_malo);
        return ruta(Ruta::pagina);
    }
    if (s.size() == 1 && s[0] == "favicon.ico") return ruta(Ruta::favicon);
    if (s[0] != codigo) return ruta(todo_cifras(s[0]) ? Ruta::codigo_malo : Ruta::no_existe);
    if (s.size() == 1) return ruta(Ruta::reproductor);
    const auto& a = s[1];
    const bool flujo = a == "trozo" || a == "imagen" || a == "sonido";
    if (s.size() == 2) {
        for (const char* k : {"info", "inicio.mp4", "imagen.mp4", "hevc", "av1", "claves", "lista.m3u8", "medios.m3u8"})
            if (a == k) return ruta(Ruta::del_codigo, true);
        if (a == "archivo" || a == "directo.mp4") return ruta(Ruta::del_codigo);
    } else if (s.size() == 3) {
        if (flujo && numero<std::uint64_t>(s[2])) return ruta(Ruta::del_codigo, true);
        if (a == "mando" && (s[2] == "mas" || s[2] == "menos" || s[2] == "pausa")) return ruta(Ruta::del_codigo, true);
    } else if (s.size() == 4) {
        if (flujo && numero<std::uint64_t>(s[2]) && s[3] == "corrido") return ruta(Ruta::del_codigo);
        if (a == "hls" && numero<std::uint32_t>(s[2])) {
            if (s[3] == "inicio.mp4") return ruta(Ruta::del_codigo, true);
            if (s[3].ends_with(".m4s") && numero<std::uint64_t>(s[3].substr(0, s[3].size() - 4)))
                return ruta(Ruta::del_codigo, true);
        }
    }
    return ruta(Ruta::otra_del_codigo);
}

std::string respuesta(std::string_view estado, std::string_view tipo, std::string_view cuerpo, bool mantener,
                      std::string_view extra, bool sin_cuerpo) {
    std::string r = fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n{}Connection: {}\r\n\r\n",
                                estado, tipo, cuerpo.size(), extra, mantener ? "keep-alive" : "close");
    if (!sin_cuerpo) r.append(cuerpo);
    return r;
}

void marcar_espectador(Compartido& c, const std::string& ip) { (*c.espectadores.bloquear())[ip] = nucleo::reloj::monotono(); }

bool esta_echada(Compartido& c, const std::string& ip) { return c.echadas.bloquear()->contains(ip); }

std::optional<Instante> ultima_visita(Compartido& c) {
    auto g = c.espectadores.bloquear();
    if (g.envenenado() || g->empty()) return std::nullopt;
    Instante r = g->begin()->second;
    for (const auto& [ip, t] : *g) r = std::max(r, t);
    return r;
}

bool pueden_todas(const std::vector<std::string>& ips, nucleo::Cerrojo<std::map<std::string, bool>>& mapa) {
    auto g = mapa.bloquear();
    if (g.envenenado()) return false;
    if (ips.empty()) return true;
    if (g->empty()) return false;
    return std::all_of(ips.begin(), ips.end(), [&](const std::string& ip) {
        auto it = g->find(ip);
        return it != g->end() && it->second;
    });
}

std::uint32_t nuevo_numero(Estado& e) {
    std::lock_guard g(e.cerrojo_numero);
    if (!e.numero) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
        std::uint32_t v = ms < 0 ? 1 : static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) % 4294967295u);
        e.numero = v == 0 ? 1 : v;
    }
    return (*e.numero)++;
}

nucleo::Resultado<EstadoWeb> empezar(Estado& e, const Opciones& o, const std::string& nombre_archivo) {
    std::lock_guard arranque(e.cerrojo_arranque);
    bool hay = false, mantener = false;
    {
        std::lock_guard g(e.cerrojo_servidor);
        if (e.servidor) {
            bool acabada;
            {
                std::lock_guard l(e.servidor->compartido->emision.cerrojo);
                acabada = e.servidor->compartido->emision.acabada;
            }
            if (e.servidor->opciones == o && !acabada) {
                mantener = true;
            } else {
                hay = true;
                if (e.servidor->opciones.codigo != o.codigo) {
                    std::lock_guard a(e.cerrojo_anterior);
                    e.codigo_anterior = e.servidor->opciones.codigo;
                }
            }
        }
    }
    // The state is read with the slot's lock, which is not held here.
    if (mantener) return estado(e);
    if (hay) parar_sin_cerrojo(e);

    auto escucha = escuchar_en(e.primer_puerto, kPuertos, 64);
    if (!escucha) return nucleo::fallo(idioma::traducir("No hay ningún puerto libre para mandar la pantalla (del 8765 al 8769)."));
    const int oyente = escucha->fd;
    const std::uint16_t elegido = escucha->puerto;
    auto c = std::make_shared<Compartido>();
    c->archivo = o.archivo;
    c->nombre_archivo = nombre_archivo;
    *c->echadas.bloquear() = e.echadas;
    c->numero.store(nuevo_numero(e));
    c->estado = &e;
    {
        std::lock_guard a(e.cerrojo_anterior);
        c->codigo_anterior = e.codigo_anterior;
    }
    c->codigo = o.codigo;
    Servidor s{o, c, elegido, {}, {}};
    try {
        s.web = std::thread([oyente, c, ctx = nucleo::contexto_compartido()] { escuchar(oyente, c, ctx); });
    } catch (const std::system_error& error) {
        ::close(oyente);
        return nucleo::fallo(error.what());
    }
    if (!o.archivo && e.capturar) {
        try {
            s.captura = std::thread([&e, o, c, ctx = nucleo::contexto_compartido()] {
                nucleo::Ambito ambito(ctx);
                plataforma::nombrar_hilo("tvvyr-captura");
                e.capturar(o, c);
            });
        } catch (const std::system_error& error) {
            c->parar.store(true);
            s.web.join();
            return nucleo::fallo(error.what());
        }
    }
    {
        std::lock_guard g(e.cerrojo_servidor);
        e.servidor = std::move(s);
    }
    return estado(e);
}

void parar(Estado& e) {
    std::lock_guard arranque(e.cerrojo_arranque);
    parar_sin_cerrojo(e);
}

std::optional<std::uint16_t> puerto(Estado& e) {
    std::lock_guard g(e.cerrojo_servidor);
    if (!e.servidor) return std::nullopt;
    return e.servidor->puerto;
}

Estado::~Estado() { parar(*this); }

}  // namespace tvvyr::web
