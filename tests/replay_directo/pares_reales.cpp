/*
 * Starts the real peer programs as child processes on loopback, waits until they listen, and turns
 * what they write into bytes and numbers that a test can compare. The server starters write a
 * configuration file, launch the program through Hijo and hand back the owner only once the port
 * answers; if it does not, the exception destroys the owner and so stops the child. The media
 * helpers run ffmpeg or ffprobe through a shell and read their output from a file or a pipe.
 * paquetes_flv relies on the picture size and the encoder options that flv_de_prueba sets, so the
 * two must change together.
 */
#include "pares_reales.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include "apoyo/esperar.hpp"
#include "plataforma/red.hpp"

extern char** environ;

namespace pares {

// The arguments are taken by value because argv points into their buffers and needs writable char
// pointers; the list must end in a null pointer. argv[0] is looked up in PATH.
Hijo::Hijo(std::vector<std::string> argumentos, const fs::path& salida) {
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    // The actions run in this order in the child: descriptor 1 must be open on the file before 2
    // is duplicated from it. Both then share one file position, and O_APPEND lets a later child
    // use the same file without overwriting it.
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    const int r = posix_spawnp(&pid_, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    // posix_spawnp returns the error number itself and does not set errno.
    if (r != 0) throw std::runtime_error("no arranca " + argumentos[0]);
}

Hijo::~Hijo() {
    // After a successful esperar_fin the pid has been reaped and the system may reuse it, so it
    // must not be signalled again.
    if (terminado_ || pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Gives the child up to 500 × 10 ms, about 5 seconds, to leave on SIGTERM before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool Hijo::esperar_fin(std::chrono::milliseconds limite) {
    // A waitpid that returns the pid also reaps the child, so the result is kept for the
    // destructor. After a timeout the child still belongs to this object.
    terminado_ = apoyo::esperar_hasta([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, limite);
    return terminado_;
}

bool Hijo::tiene_abierto(const fs::path& archivo) const {
    std::error_code ec;
    // The links in /proc hold absolute resolved paths, so the argument is resolved too before
    // comparing.
    const auto buscado = fs::weakly_canonical(archivo, ec);
    // If the directory cannot be opened, for example because the process is gone, the iterator
    // starts at its end and the answer is false.
    for (const auto& d : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
        std::error_code e;
        if (fs::read_symlink(d.path(), e) == buscado) return true;
    }
    return false;
}

std::uint16_t puerto_libre() {
    asio::io_context io;
    // Port 0 makes the kernel choose a free port. The acceptor closes on return, so the child can
    // then bind that number.
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// Each probe is a real connection that the server sees. Where connections are counted, or only one
// is served, esperar_escucha is the one to use.
bool esperar_puerto(std::uint16_t puerto) {
    const asio::ip::tcp::endpoint punto(asio::ip::make_address("127.0.0.1"), puerto);
    return apoyo::esperar_hasta(
        [&] { return plataforma::red::probar_conexion(punto, std::chrono::milliseconds(200)); }, std::chrono::seconds(60));
}

bool esperar_escucha(std::uint16_t puerto) {
    char buscado[32];
    std::snprintf(buscado, sizeof buscado, "0100007F:%04X", puerto);
    return apoyo::esperar_hasta(
        [&] {
            std::ifstream f("/proc/net/tcp");
            std::string linea;
            while (std::getline(f, linea)) {
                std::istringstream l(linea);
                std::string n, local, remoto, estado;
                l >> n >> local >> remoto >> estado;
                // 0A is the listening state; without that check an established connection on the
                // same local port would also match.
                if (local == buscado && estado == "0A") return true;
            }
            return false;
        },
        std::chrono::seconds(60));
}

std::unique_ptr<Hijo> nginx_rtmp(const fs::path& carpeta, std::uint16_t puerto) {
    fs::create_directories(carpeta / "grabado");
    fs::create_directories(carpeta / "logs");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it. With the daemon and the master process off, the spawned pid is the server
    // itself, which Hijo's signals and tiene_abierto need.
    std::ofstream(carpeta / "nginx.conf")
        << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
           "daemon off;\nmaster_process off;\npid "
        << (carpeta / "nginx.pid").string() << ";\nerror_log " << (carpeta / "error.log").string()
        << " info;\nevents {}\nrtmp {\n  server {\n    listen 127.0.0.1:" << puerto
        << ";\n    application app {\n      live on;\n      record all;\n      record_path " << (carpeta / "grabado").string()
        << ";\n      record_unique off;\n    }\n  }\n}\n";
    auto h = std::make_unique<Hijo>(
        std::vector<std::string>{"nginx", "-p", carpeta.string(), "-c", (carpeta / "nginx.conf").string()},
        carpeta / "nginx.salida");
    if (!esperar_puerto(puerto)) throw std::runtime_error("nginx no escucha");
    return h;
}

std::unique_ptr<Hijo> stunnel(const fs::path& carpeta, std::uint16_t puerto, std::uint16_t destino,
                              const std::string& certificado, const std::string& clave) {
    const auto conf = carpeta / ("stunnel_" + std::to_string(puerto) + ".conf");
    // Foreground mode keeps stunnel under the pid that Hijo owns. The port in the file name lets
    // several instances share one folder.
    std::ofstream(conf) << "foreground = yes\npid =\n[servicio]\naccept = 127.0.0.1:" << puerto << "\nconnect = 127.0.0.1:"
                        << destino << "\ncert = " << certificado << "\nkey = " << clave << "\n";
    auto h = std::make_unique<Hijo>(std::vector<std::string>{"stunnel4", conf.string()}, carpeta / "stunnel.salida");
    if (!esperar_puerto(puerto)) throw std::runtime_error("stunnel no escucha");
    return h;
}

fs::path flv_de_prueba(const fs::path& carpeta, int segundos) {
    const auto destino = carpeta / "fuente.flv";
    // A key frame every 30 frames is one per second. No B-frames means decoding and presentation
    // order agree, so paquetes_flv can drop the composition offset.
    const std::string orden = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                              std::to_string(segundos) +
                              " -c:v libx264 -preset ultrafast -g 30 -bf 0 -pix_fmt yuv420p -c:a aac -ac 2 -ar 48000 -b:a 160k "
                              "-shortest '" + destino.string() + "'";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("ffmpeg no hizo la fuente");
    return destino;
}

std::vector<replay::directo::MensajeDirecto> paquetes_flv(const fs::path& flv) {
    std::ifstream f(flv, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<replay::directo::MensajeDirecto> r;
    // Skips the 9-byte file header and the 4-byte size field before the first tag.
    std::size_t i = 9 + 4;
    auto be = [&](std::size_t p, int n) {
        std::uint32_t v = 0;
        for (int k = 0; k < n; ++k) v = (v << 8) | b[p + static_cast<std::size_t>(k)];
        return v;
    };
    while (i + 11 <= b.size()) {
        const std::uint8_t tipo = b[i];
        const std::size_t largo = be(i + 1, 3);
        // The low 24 bits of the time come first and the high byte after them: 00 00 10 then 01 is
        // 0x01000010 ms.
        const std::int64_t ms = static_cast<std::int64_t>(be(i + 4, 3) | (static_cast<std::uint32_t>(b[i + 7]) << 24));
        const std::size_t d = i + 11;
        // A tag cut off by the end of the file ends the reading; the packets before it are kept.
        if (d + largo > b.size()) break;
        // Five bytes precede the video data: frame type with codec, packet type and a 3-byte
        // composition offset. A first byte of 0x17 has 1 in its high half, a key frame.
        if (tipo == 9 && largo > 5) {
            const bool clave = (b[d] >> 4) == 1;
            const std::vector<std::uint8_t> cuerpo(b.begin() + static_cast<std::ptrdiff_t>(d + 5),
                                                   b.begin() + static_cast<std::ptrdiff_t>(d + largo));
            if (b[d + 1] == 0)
                r.emplace_back(replay::directo::Cabecera{cuerpo, "avc1", 320, 240, 30});
            else if (b[d + 1] == 1)
                r.emplace_back(replay::directo::Video{std::make_shared<const std::vector<std::uint8_t>>(cuerpo), ms * 10'000, clave});
        } else if (tipo == 8 && largo > 2 && b[d + 1] == 1) {
            // Only raw AAC packets get here; the audio configuration, packet type 0, is left out.
            // Times go from milliseconds to 100 ns units, so 40 ms is 400,000.
            const std::vector<std::uint8_t> cuerpo(b.begin() + static_cast<std::ptrdiff_t>(d + 2),
                                                   b.begin() + static_cast<std::ptrdiff_t>(d + largo));
            r.emplace_back(replay::directo::Sonido{std::make_shared<const std::vector<std::uint8_t>>(cuerpo), ms * 10'000});
        }
        i = d + largo + 4;
    }
    return r;
}

std::string sondear(const fs::path& archivo) {
    const std::string orden = "ffprobe -v error -of json -show_format -show_streams -show_packets '" + archivo.string() + "'";
    std::string r;
    if (FILE* p = ::popen(orden.c_str(), "r")) {
        std::array<char, 4096> b{};
        while (const auto n = std::fread(b.data(), 1, b.size(), p)) r.append(b.data(), n);
        ::pclose(p);
    }
    return r;
}

std::vector<std::uint8_t> cuadro_rgb(const fs::path& archivo, double segundo) {
    // A negative time needs -sseof, which counts from the end of the input.
    const std::string desde = segundo < 0 ? "-sseof " : "-ss ";
    const std::string orden = "ffmpeg -v error " + desde + std::to_string(segundo) + " -i '" + archivo.string() +
                              "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::vector<std::uint8_t> r;
    if (FILE* p = ::popen(orden.c_str(), "r")) {
        std::uint8_t b[4096];
        while (const auto n = std::fread(b, 1, sizeof b, p)) r.insert(r.end(), b, b + n);
        ::pclose(p);
    }
    return r;
}

std::vector<std::vector<std::uint8_t>> cuadros_rgb(const fs::path& archivo, int ancho, int alto, int por_segundo) {
    const std::string orden = "ffmpeg -v error -i '" + archivo.string() + "' -vf fps=" + std::to_string(por_segundo) +
                              " -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    const std::size_t tamano = std::size_t(ancho) * std::size_t(alto) * 3;
    std::vector<std::vector<std::uint8_t>> r;
    std::vector<std::uint8_t> actual;
    actual.reserve(tamano);
    if (FILE* p = ::popen(orden.c_str(), "r")) {
        std::uint8_t b[65536];
        while (const auto n = std::fread(b, 1, sizeof b, p)) {
            for (std::size_t hecho = 0; hecho < n;) {
                // A read may end one frame and begin the next. At 320x240 a frame is 230,400
                // bytes: after three full 65,536-byte reads the fourth gives 33,792 to it and
                // 31,744 to the next. An incomplete last frame is not returned.
                const std::size_t toma = std::min(n - hecho, tamano - actual.size());
                actual.insert(actual.end(), b + hecho, b + hecho + toma);
                hecho += toma;
                if (actual.size() == tamano) r.push_back(std::exchange(actual, {}));
            }
        }
        ::pclose(p);
    }
    return r;
}

std::uint32_t color_en(const std::vector<std::uint8_t>& cuadro, int ancho, int x, int y) {
    // The pixel must lie inside the frame, as no bounds are checked. With a width of 320, (2, 1)
    // starts at byte (320 + 2) × 3 = 966.
    const std::uint8_t* p = &cuadro[(std::size_t(y) * std::size_t(ancho) + std::size_t(x)) * 3];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

bool cerca(std::uint32_t a, std::uint32_t b, int tolerancia) {
    for (int d : {0, 8, 16})
        if (std::abs(int((a >> d) & 0xFF) - int((b >> d) & 0xFF)) > tolerancia) return false;
    return true;
}

}  // namespace pares
