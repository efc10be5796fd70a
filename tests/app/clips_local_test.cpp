// Clips over loopback HTTP: only requests under this run's token reach the handler, with their
// byte ranges; everything else gets its status and nothing is served.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/escucha.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "replay/clips_local.hpp"
#include "app/recursos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"

namespace {

using replay::clips_local::Servidor;
namespace esquemas = app::esquemas;

const std::string kClip = "0123456789abcdefghij";

struct Servido {
    std::atomic<int> llamadas{0};
    std::unique_ptr<Servidor> servidor;
    std::mutex m;
    std::vector<esquemas::Peticion> peticiones;

    Servido() {
        auto s = Servidor::abrir([this](esquemas::Peticion p, esquemas::Responder r) {
            ++llamadas;
            {
                std::lock_guard g(m);
                peticiones.push_back(p);
            }
            r(p.ruta == "/c/clip.webm" ? esquemas::responder_bytes(p, kClip, "video/webm") : esquemas::no_encontrado());
        });
        EXPECT_TRUE(s) << s.mensaje();
        if (s) servidor = std::move(*s);
    }
};

nucleo::http::Respuesta pedir(const std::string& url, std::vector<std::pair<std::string, std::string>> cabeceras = {},
                              std::string metodo = "GET") {
    nucleo::http::Peticion p;
    p.url = url;
    p.metodo = std::move(metodo);
    p.cabeceras = std::move(cabeceras);
    p.tiempo_total = std::chrono::seconds(10);
    auto r = nucleo::http::enviar(p);
    EXPECT_TRUE(r) << url << ": " << (r ? "" : r.mensaje());
    return r ? *r : nucleo::http::Respuesta{};
}

// Sends raw bytes and reads the whole answer (the server always closes).
std::string crudo(std::uint16_t puerto, const std::string& datos) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), puerto});
    asio::write(s, asio::buffer(datos));
    std::string r;
    std::error_code ec;
    asio::read(s, asio::dynamic_buffer(r), ec);
    return r;
}

// The socket inodes of this host's TCP sockets bound to `puerto` on our side: the listening one
// and each connection accepted (a connection still waiting in the queue has inode 0).
std::set<std::string> sockets_en_puerto(std::uint16_t puerto) {
    std::set<std::string> r;
    std::ifstream f("/proc/net/tcp");
    std::string linea;
    std::getline(f, linea);
    char propio[8];
    std::snprintf(propio, sizeof(propio), ":%04X", puerto);
    while (std::getline(f, linea)) {
        std::istringstream campos(linea);
        std::string sl, local, remoto, st, colas, temporizador, reintentos, uid, espera, inodo;
        campos >> sl >> local >> remoto >> st >> colas >> temporizador >> reintentos >> uid >> espera >> inodo;
        if (local.ends_with(propio) && inodo != "0") r.insert("socket:[" + inodo + "]");
    }
    return r;
}

// What a process started now inherits, as the web engine starts its processes (every descriptor
// that is not close-on-exec passes): the targets of the child's own /proc/self/fd.
std::set<std::string> heredados_por_un_hijo() {
    int tubo[2];
    EXPECT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    const char* argv[] = {"/usr/bin/find", "/proc/self/fd/", "-maxdepth", "1", "-type", "l", "-printf", "%l\n", nullptr};
    pid_t pid = 0;
    const int ok = posix_spawn(&pid, argv[0], &acciones, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    EXPECT_EQ(ok, 0);
    std::string salida;
    char b[4096];
    ssize_t n;
    while ((n = ::read(tubo[0], b, sizeof(b))) > 0) salida.append(b, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    std::set<std::string> r;
    std::istringstream lineas(salida);
    for (std::string l; std::getline(lineas, l);) r.insert(l);
    return r;
}

TEST(ClipsLocal, ningun_proceso_hijo_hereda_sus_sockets) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::uint16_t puerto = s.servidor->puerto();
    // One connection accepted and held open, as the main view's player holds its stream.
    asio::io_context io;
    asio::ip::tcp::socket cliente(io);
    cliente.connect({asio::ip::make_address_v4("127.0.0.1"), puerto});
    std::set<std::string> servidor;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        servidor = sockets_en_puerto(puerto);
        return servidor.size() >= 2;
    })) << "the listening socket and the accepted one";

    const auto heredados = heredados_por_un_hijo();
    ASSERT_FALSE(heredados.empty()) << "the child lists at least its standard streams";
    for (const auto& h : servidor) EXPECT_EQ(heredados.count(h), 0u) << h << " reaches a child process";
}

TEST(ClipsLocal, con_el_token_sirve_rangos_como_el_esquema) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    EXPECT_EQ(base.rfind("http://127.0.0.1:" + std::to_string(s.servidor->puerto()) + "/", 0), 0u) << base;
    EXPECT_EQ(s.servidor->origen(), "http://127.0.0.1:" + std::to_string(s.servidor->puerto()));

    auto r = pedir(base + "/c/clip.webm?t=1", {{"Range", "bytes=5-9"}});
    EXPECT_EQ(r.estado, 206);
    EXPECT_EQ(r.cuerpo, "56789");
    EXPECT_EQ(r.cabeceras["content-range"], "bytes 5-9/20");
    EXPECT_EQ(r.cabeceras["accept-ranges"], "bytes");
    EXPECT_EQ(r.cabeceras["content-type"], "video/webm");
    EXPECT_EQ(pedir(base + "/c/clip.webm").cuerpo, kClip);
    EXPECT_EQ(pedir(base + "/c/clip.webm", {{"Range", "bytes=20-"}}).estado, 416);
    EXPECT_EQ(pedir(base + "/otro.webm").estado, 404);

    std::lock_guard g(s.m);
    ASSERT_FALSE(s.peticiones.empty());
    EXPECT_EQ(s.peticiones[0].webview, "main");
    EXPECT_EQ(s.peticiones[0].ruta, "/c/clip.webm");
    EXPECT_EQ(s.peticiones[0].consulta, "t=1");
}

TEST(ClipsLocal, sin_el_token_de_esta_ejecucion_no_llega_nada_al_manejador) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    const std::string token = base.substr(base.rfind('/') + 1);
    ASSERT_EQ(token.size(), 32u);
    std::string otro = token;
    otro[0] = otro[0] == 'a' ? 'b' : 'a';
    const std::string origen = s.servidor->origen();
    for (const std::string& url : {origen + "/c/clip.webm", origen + "/" + otro + "/c/clip.webm",
                                   origen + "/" + token.substr(0, 31) + "/c/clip.webm", origen + "/" + token,
                                   origen + "/" + token + "x/c/clip.webm", origen + "//" + token + "/c/clip.webm"}) {
        EXPECT_EQ(pedir(url).estado, 404) << url;
    }
    EXPECT_EQ(s.llamadas.load(), 0);

    // Another run, another token.
    Servido t;
    ASSERT_TRUE(t.servidor);
    EXPECT_NE(t.servidor->base().substr(t.servidor->base().rfind('/')), "/" + token);
}

TEST(ClipsLocal, metodos_cuerpos_y_cabeceras_que_no_se_atienden) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    const std::string ruta = base.substr(s.servidor->origen().size()) + "/c/clip.webm";
    EXPECT_EQ(pedir(base + "/c/clip.webm", {}, "DELETE").estado, 405);
    auto cabeza = crudo(s.servidor->puerto(), "HEAD " + ruta + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(cabeza.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << cabeza;
    EXPECT_NE(cabeza.find("Content-Length: 20\r\n"), std::string::npos) << cabeza;
    EXPECT_EQ(cabeza.substr(cabeza.size() - 4), "\r\n\r\n") << "no body for HEAD";

    auto con_cuerpo = crudo(s.servidor->puerto(), "GET " + ruta + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(con_cuerpo.rfind("HTTP/1.1 400", 0), 0u) << con_cuerpo;
    EXPECT_EQ(crudo(s.servidor->puerto(), "basura\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);

    // A head past the bound is refused, and the server goes on serving.
    auto larga = crudo(s.servidor->puerto(),
                       "GET " + ruta + " HTTP/1.1\r\nX: " + std::string(replay::clips_local::kMaxCabecera, 'a') + "\r\n\r\n");
    EXPECT_EQ(larga.rfind("HTTP/1.1 431", 0), 0u) << larga.substr(0, 40);
    EXPECT_EQ(pedir(base + "/c/clip.webm").estado, 200);
    EXPECT_EQ(s.llamadas.load(), 2);
}

TEST(ClipsLocal, la_respuesta_no_deja_pasar_saltos_de_linea_en_cabeceras) {
    esquemas::RespuestaEsquema r;
    r.estado = 206;
    r.cabeceras = {{"Content-Type", "video/webm"}, {"X-Malo", "a\r\nSet-Cookie: x=1"}, {"Mal\nNombre", "v"},
                   {"Connection", "keep-alive"}};
    r.cuerpo = "xyz";
    EXPECT_EQ(replay::clips_local::escribir_respuesta(r, false),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: video/webm\r\nContent-Length: 3\r\n"
              "Connection: close\r\n\r\nxyz");
}

TEST(ClipsLocal, solo_la_ventana_principal_conoce_la_direccion) {
    {
        apoyo::AplicacionPrueba::Config sin_servidor;
        sin_servidor.servidor_clips = false;
        apoyo::AplicacionPrueba sin(sin_servidor);
        EXPECT_EQ(sin->guion_inicial(std::nullopt, "main").find("clips"), std::string::npos) << "no server, nothing said";
    }
    apoyo::AplicacionPrueba::Config con_servidor;
    con_servidor.servidor_clips = true;
    apoyo::AplicacionPrueba a(con_servidor);
    ASSERT_TRUE(a.aplicacion);
    // The page's media policy names the server's origin; the main window's script carries its
    // address, quoted as a string.
    const std::string media = a->contexto().configuracion.politica["media-src"];
    const auto inicio = media.find("http://127.0.0.1:");
    ASSERT_NE(inicio, std::string::npos) << media;
    const std::string origen = media.substr(inicio, media.find(' ', inicio) - inicio);
    auto principal = a->guion_inicial(std::nullopt, "main");
    const std::string prefijo = "window.__KESTRUN__.clips = \"" + origen + "/";
    const auto donde = principal.find(prefijo);
    ASSERT_NE(donde, std::string::npos) << principal;
    const auto fin = principal.find("\";\n", donde + prefijo.size());
    ASSERT_NE(fin, std::string::npos) << principal;
    EXPECT_EQ(fin - donde - prefijo.size(), 32u) << "the run's token: " << principal.substr(donde);
    EXPECT_EQ(a->guion_inicial(std::nullopt, "chats-barra").find("clips"), std::string::npos);
}

}  // namespace

// ---- under load ---------------------------------------------------------------------------
// Anything on the machine can connect without the token: idle connections, readers that take
// their time, clips of hundreds of megabytes, and the server going away mid-request.

namespace {

namespace fs = std::filesystem;
using nucleo::Descriptor;
using Reloj = std::chrono::steady_clock;

// A server whose handler serves one file as "/c/clip.mp4".
struct ServidoArchivo {
    std::unique_ptr<Servidor> servidor;
    explicit ServidoArchivo(const fs::path& archivo) {
        auto s = Servidor::abrir([archivo](esquemas::Peticion p, esquemas::Responder r) {
            r(p.ruta == "/c/clip.mp4" ? esquemas::responder_archivo(p, archivo, "video/mp4")
                                      : esquemas::no_encontrado());
        });
        EXPECT_TRUE(s) << s.mensaje();
        if (s) servidor = std::move(*s);
    }
    std::string ruta() const { return servidor->base().substr(servidor->origen().size()) + "/c/clip.mp4"; }
};

// A sparse file: its size costs no disk, and reading its holes costs no memory of ours.
void archivo_disperso(const fs::path& ruta, std::uint64_t tamano, const std::vector<std::uint64_t>& marcas) {
    Descriptor d(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(d.valido());
    ASSERT_EQ(::ftruncate(d.get(), static_cast<off_t>(tamano)), 0);
    for (auto m : marcas) ASSERT_EQ(::pwrite(d.get(), "K", 1, static_cast<off_t>(m)), 1);
}

Descriptor conectar(std::uint16_t puerto) { return apoyo::conectar_a_loopback(puerto); }

// Reads from a blocking socket with a bound on each wait; 0 at the end, -1 on error or time-out.
ssize_t recibir(int fd, char* b, std::size_t n, int espera_ms = 10'000) {
    pollfd f{fd, POLLIN, 0};
    if (::poll(&f, 1, espera_ms) <= 0) return -1;
    return ::recv(fd, b, n, 0);
}

// Reads the answer's head; what came after it is left in `resto`.
std::string leer_cabeza(int fd, std::string& resto) {
    std::string datos;
    char b[4096];
    while (datos.find("\r\n\r\n") == std::string::npos) {
        auto n = recibir(fd, b, sizeof b);
        if (n <= 0) return datos;
        datos.append(b, static_cast<std::size_t>(n));
    }
    auto fin = datos.find("\r\n\r\n") + 4;
    resto = datos.substr(fin);
    return datos.substr(0, fin);
}

std::size_t descriptores_abiertos() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Lowers this process's descriptor limit for one test and puts it back.
class LimiteDescriptores {
public:
    explicit LimiteDescriptores(rlim_t blando) {
        ::getrlimit(RLIMIT_NOFILE, &antes_);
        rlimit nuevo = antes_;
        nuevo.rlim_cur = std::min(blando, antes_.rlim_max);
        puesto_ = ::setrlimit(RLIMIT_NOFILE, &nuevo) == 0 && nuevo.rlim_cur == blando;
    }
    ~LimiteDescriptores() { ::setrlimit(RLIMIT_NOFILE, &antes_); }
    bool puesto() const { return puesto_; }

private:
    rlimit antes_{};
    bool puesto_ = false;
};

// Resident memory of this process, in bytes, from one line of /proc/self/status.
std::uint64_t memoria(const char* clave) {
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind(clave, 0) == 0) return std::stoull(l.substr(std::strlen(clave))) * 1024;
    return 0;
}

// CPU time of this process's thread named `nombre`, in clock ticks, from its stat file, which
// stays open so it can be read again without a new descriptor.
class CpuDelHilo {
public:
    // The thread names itself once it runs: looked for with a bound.
    explicit CpuDelHilo(const std::string& nombre) {
        const auto limite = Reloj::now() + std::chrono::seconds(120);
        while (Reloj::now() < limite) {
            for (const auto& t : fs::directory_iterator("/proc/self/task")) {
                std::ifstream c(t.path() / "comm");
                std::string comm;
                std::getline(c, comm);
                if (comm != nombre) continue;
                stat_.open(t.path() / "stat");
                return;
            }
            std::this_thread::yield();
        }
    }
    std::optional<long> leer() {
        std::string linea;
        stat_.clear();
        stat_.seekg(0);
        if (!std::getline(stat_, linea)) return std::nullopt;
        // After the name: fields 3 to 13 of the line, then user and system time.
        std::vector<std::string> campos;
        std::string_view resto = std::string_view(linea).substr(linea.rfind(')') + 2);
        while (!resto.empty()) {
            auto espacio = resto.find(' ');
            campos.emplace_back(resto.substr(0, espacio));
            resto = espacio == std::string_view::npos ? std::string_view() : resto.substr(espacio + 1);
        }
        if (campos.size() < 13) return std::nullopt;
        return std::stol(campos[11]) + std::stol(campos[12]);
    }

private:
    std::ifstream stat_;
};

TEST(ClipsLocal, mil_cien_conexiones_ociosas_no_impiden_una_peticion_ni_escribir_datos) {
    apoyo::CarpetaTemporal tmp;
    Servido s;
    ASSERT_TRUE(s.servidor);
    constexpr std::size_t kOciosas = 1100;
    // Room for this test's own 1,100 sockets, the server's capped share and some slack; not for
    // the server to hold all 1,100 as well.
    LimiteDescriptores limite(descriptores_abiertos() + kOciosas + replay::clips_local::kMaxConexiones + 100);
    ASSERT_TRUE(limite.puesto());

    std::vector<Descriptor> ociosas;
    for (std::size_t i = 0; i < kOciosas; ++i) {
        ociosas.push_back(conectar(s.servidor->puerto()));
        ASSERT_TRUE(ociosas.back().valido()) << i << ": " << std::strerror(errno);
    }

    auto r = pedir(s.servidor->base() + "/c/clip.webm");
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, kClip);
    EXPECT_TRUE(nucleo::escribir_atomico(tmp / "datos.json", "{\"a\":1}")) << std::strerror(errno);
    EXPECT_EQ(apoyo::leer(tmp / "datos.json"), "{\"a\":1}");

    // The server let go of all but its share; the others see their connection closed.
    std::size_t cerradas = 0;
    const auto limite_espera = Reloj::now() + std::chrono::seconds(120);
    std::vector<bool> vista(kOciosas, false);
    while (cerradas < kOciosas - replay::clips_local::kMaxConexiones && Reloj::now() < limite_espera) {
        for (std::size_t i = 0; i < kOciosas; ++i) {
            if (vista[i]) continue;
            char b;
            auto n = ::recv(ociosas[i].get(), &b, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                vista[i] = true;
                ++cerradas;
            }
        }
    }
    EXPECT_GE(cerradas, kOciosas - replay::clips_local::kMaxConexiones);
}

TEST(ClipsLocal, sin_descriptores_espera_sin_gastar_un_nucleo_y_luego_atiende) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    EXPECT_EQ(pedir(s.servidor->base() + "/c/clip.webm").estado, 200);
    CpuDelHilo cpu("clips_local");
    ASSERT_TRUE(cpu.leer());
    // The socket exists before the limit drops: connecting takes no new descriptor, accepting does.
    Descriptor d(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(d.valido());
    const sockaddr_in a = apoyo::direccion_loopback(s.servidor->puerto());
    std::optional<long> antes, despues;
    {
        // Not one descriptor free (the count includes the one that lists them).
        LimiteDescriptores limite(descriptores_abiertos() - 1);
        ASSERT_TRUE(limite.puesto());
        ASSERT_EQ(::connect(d.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        antes = cpu.leer();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the span whose CPU time is measured
        despues = cpu.leer();
    }
    ASSERT_TRUE(antes && despues);
    // Retrying a failed accept at once would take the whole second.
    EXPECT_LT(*despues - *antes, sysconf(_SC_CLK_TCK) / 4);

    // With descriptors back, the queued connection is taken and answered.
    const std::string pedido = "GET " + s.servidor->base().substr(s.servidor->origen().size()) +
                               "/c/clip.webm HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(nucleo::escribir_todo(d.get(), pedido));
    std::string resto;
    auto cabeza = leer_cabeza(d.get(), resto);
    EXPECT_EQ(cabeza.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << cabeza;
}

// The idle limit counts on the fake clock: a minute of reading at 1 MiB a second takes no real
// minute here.
TEST(ClipsLocal, un_lector_lento_que_no_deja_de_leer_recibe_el_clip_entero) {
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
    constexpr std::uint64_t kTamano = 64ull << 20, kPorSegundo = 1 << 20;
    const std::vector<std::uint64_t> marcas = {0, kTamano / 2, kTamano - 1};
    archivo_disperso(tmp / "clip.mp4", kTamano, marcas);
    ServidoArchivo s(tmp / "clip.mp4");
    ASSERT_TRUE(s.servidor);

    Descriptor d = conectar(s.servidor->puerto());
    ASSERT_TRUE(d.valido());
    ASSERT_TRUE(nucleo::escribir_todo(d.get(), "GET " + s.ruta() + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string resto;
    auto cabeza = leer_cabeza(d.get(), resto);
    ASSERT_EQ(cabeza.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << cabeza;
    EXPECT_NE(cabeza.find("Content-Length: " + std::to_string(kTamano) + "\r\n"), std::string::npos) << cabeza;

    std::uint64_t recibido = 0, en_este_segundo = 0;
    std::vector<std::uint64_t> vistas;
    auto contar = [&](const char* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (b[i] == 'K') vistas.push_back(recibido + i);
        recibido += n;
        en_este_segundo += n;
    };
    contar(resto.data(), resto.size());
    std::vector<char> b(64 * 1024);
    for (;;) {
        if (en_este_segundo >= kPorSegundo) {
            reloj->avanzar(std::chrono::seconds(1));
            en_este_segundo -= kPorSegundo;
        }
        auto n = recibir(d.get(), b.data(), std::min<std::uint64_t>(b.size(), kPorSegundo - en_este_segundo));
        if (n <= 0) break;
        contar(b.data(), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(recibido, kTamano);
    EXPECT_EQ(vistas, marcas);
}

TEST(ClipsLocal, una_conexion_callada_o_un_lector_parado_se_cierran_tras_la_inactividad) {
    nucleo::reloj::RelojFalso reloj;
    apoyo::CarpetaTemporal tmp;
    archivo_disperso(tmp / "clip.mp4", 64ull << 20, {});
    ServidoArchivo s(tmp / "clip.mp4");
    ASSERT_TRUE(s.servidor);

    Descriptor callada = conectar(s.servidor->puerto());
    Descriptor parado = conectar(s.servidor->puerto());
    ASSERT_TRUE(callada.valido() && parado.valido());
    ASSERT_TRUE(nucleo::escribir_todo(parado.get(), "GET " + s.ruta() + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string resto;
    ASSERT_EQ(leer_cabeza(parado.get(), resto).rfind("HTTP/1.1 200", 0), 0u);

    // Time passes without a word from the first and without a byte taken by the second. The
    // server may still be filling the second's buffers when the clock first moves; it stalls
    // soon after, and the next step of the clock finds it idle.
    auto cortada = [](int fd) {
        pollfd f{fd, POLLRDHUP, 0};
        return ::poll(&f, 1, 0) > 0 && (f.revents & (POLLHUP | POLLERR | POLLRDHUP));
    };
    const auto limite = Reloj::now() + std::chrono::seconds(120);
    while (!(cortada(callada.get()) && cortada(parado.get())) && Reloj::now() < limite) {
        reloj->avanzar(replay::clips_local::kInactividad + std::chrono::seconds(1));
        pollfd f[2] = {{callada.get(), POLLRDHUP, 0}, {parado.get(), POLLRDHUP, 0}};
        ::poll(f, 2, 500);
    }
    EXPECT_TRUE(cortada(callada.get()));
    char c;
    EXPECT_LE(::recv(callada.get(), &c, 1, MSG_DONTWAIT), 0) << "closed without a word";
    // A stalled reader is cut off, not left with the rest on its way: it never gets the clip.
    EXPECT_TRUE(cortada(parado.get()));
    std::uint64_t recibido = resto.size();
    std::vector<char> b(256 * 1024);
    ssize_t n;
    while ((n = recibir(parado.get(), b.data(), b.size())) > 0) recibido += static_cast<std::uint64_t>(n);
    EXPECT_LT(recibido, 64ull << 20);
}

TEST(ClipsLocal, cuatro_lecturas_completas_de_un_clip_de_512_mib_no_lo_cargan_en_memoria) {
    apoyo::CarpetaTemporal tmp;
    constexpr std::uint64_t kTamano = 512ull << 20;
    archivo_disperso(tmp / "clip.mp4", kTamano, {kTamano - 1});
    ServidoArchivo s(tmp / "clip.mp4");
    ASSERT_TRUE(s.servidor);

    const auto antes = memoria("VmRSS:");
    // Resets the peak, where the kernel allows it; the samples below stand in otherwise.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    std::atomic<std::uint64_t> pico{0};
    std::atomic<bool> leyendo{true};
    std::thread muestras([&] {
        while (leyendo.load()) {
            pico = std::max<std::uint64_t>(pico.load(), memoria("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct Lectura {
        std::string cabeza;
        std::uint64_t cuerpo = 0;
        bool marca_al_final = false;
    };
    std::vector<Lectura> lecturas(4);
    std::vector<std::thread> lectores;
    for (auto& l : lecturas) {
        lectores.emplace_back([&s, &l] {
            Descriptor d = conectar(s.servidor->puerto());
            if (!d.valido()) return;
            if (!nucleo::escribir_todo(d.get(), "GET " + s.ruta() + " HTTP/1.1\r\nRange: bytes=0-\r\n\r\n")) return;
            std::string resto;
            l.cabeza = leer_cabeza(d.get(), resto);
            l.cuerpo = resto.size();
            std::vector<char> b(256 * 1024);  // one buffer for the whole read
            ssize_t n;
            while ((n = recibir(d.get(), b.data(), b.size())) > 0) {
                l.cuerpo += static_cast<std::uint64_t>(n);
                l.marca_al_final = b[static_cast<std::size_t>(n) - 1] == 'K';
            }
        });
    }
    for (auto& t : lectores) t.join();
    leyendo = false;
    muestras.join();
    const auto pico_total = std::max<std::uint64_t>(pico.load(), memoria("VmHWM:"));

    for (const auto& l : lecturas) {
        EXPECT_EQ(l.cabeza.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << l.cabeza;
        EXPECT_NE(l.cabeza.find("Content-Range: bytes 0-" + std::to_string(kTamano - 1) + "/"), std::string::npos);
        EXPECT_EQ(l.cuerpo, kTamano);
        EXPECT_TRUE(l.marca_al_final);
    }
    EXPECT_LT(pico_total > antes ? pico_total - antes : 0, 64ull << 20)
        << "before " << antes << ", peak " << pico_total;
}

// Handler answers that arrive after the server is gone are dropped, whichever thread holds them.
TEST(ClipsLocal, destruir_el_servidor_con_peticiones_pendientes_es_limpio) {
    apoyo::CarpetaTemporal tmp;
    archivo_disperso(tmp / "clip.mp4", 8 << 20, {});
    for (int vuelta = 0; vuelta < 8; ++vuelta) {
        struct Pendientes {
            std::mutex m;
            std::condition_variable cv;
            std::vector<esquemas::Responder> r;
        };
        auto pendientes = std::make_shared<Pendientes>();
        const fs::path archivo = tmp / "clip.mp4";
        auto abierto = Servidor::abrir([pendientes, archivo](esquemas::Peticion p, esquemas::Responder r) {
            // "/ya" is answered at once with a file the reader never takes; the rest wait.
            if (p.ruta == "/ya") return r(esquemas::responder_archivo(p, archivo, "video/mp4"));
            std::lock_guard g(pendientes->m);
            pendientes->r.push_back(std::move(r));
            pendientes->cv.notify_all();
        });
        ASSERT_TRUE(abierto);
        auto servidor = std::move(*abierto);
        const std::string base = servidor->base().substr(servidor->origen().size());
        std::vector<Descriptor> clientes;
        for (const char* ruta : {"/a", "/b", "/ya"}) {
            clientes.push_back(conectar(servidor->puerto()));
            ASSERT_TRUE(nucleo::escribir_todo(clientes.back().get(),
                                              "GET " + base + ruta + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
        {
            std::unique_lock l(pendientes->m);
            ASSERT_TRUE(pendientes->cv.wait_for(l, std::chrono::seconds(120), [&] { return pendientes->r.size() == 2; }));
        }
        // One answer races the destruction from another thread; the other comes after it.
        std::thread carrera([pendientes, vuelta] {
            if (vuelta % 2) std::this_thread::yield();
            pendientes->r[0](esquemas::responder_bytes({}, "tarde", "text/plain"));
        });
        servidor.reset();
        carrera.join();
        pendientes->r[1](esquemas::responder_bytes({}, "más tarde", "text/plain"));
        pendientes->r.clear();  // the last copies go: nothing may touch the dead server
        for (auto& c : clientes) {
            std::vector<char> b(64 * 1024);
            while (recibir(c.get(), b.data(), b.size()) > 0) {
            }
        }
    }
}

}  // namespace
