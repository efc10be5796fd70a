// A cloud copy brought back: a generated 300 MiB copy downloaded through the provider layer
// into its ".bajando" file and its index fitted to this machine (every other entry copied raw),
// side by side with curl downloading the same file plus cp of it, in one run against a loopback
// stand-in of Dropbox. Goal: under 1.5 times curl plus cp.
//
//   build/debug/perf_nube_restaurar [MiB]     (300 by default)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "nube/nube.hpp"
#include "nube/restaurar.hpp"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// Answers every request with the whole file, one connection at a time.
class Servidor {
public:
    // Binds to port 0 and reads back the port the kernel chose, for base() to hand out. The thread
    // starts last, once fd_ and puerto_ are set; as the socket already listens by then, a client
    // that connects straight after construction waits in the queue instead of being refused.
    explicit Servidor(fs::path archivo) : archivo_(std::move(archivo)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int uno = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t l = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        puerto_ = ntohs(a.sin_port);
        hilo_ = std::thread([this] { atender(); });
    }
    // The thread spends its idle time blocked in accept. The shutdown makes that call return a
    // negative value, which ends atender; without it the join would wait forever.
    ~Servidor() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        hilo_.join();
    }
    std::string base() const { return fmt::format("http://127.0.0.1:{}", puerto_); }

private:
    void atender() {
        std::vector<char> buf(1 << 20);
        for (;;) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string cab;
            // Reads up to the blank line that ends the headers. The request itself is not looked
            // at, so whatever path the provider layer or curl asks for gets the same file.
            while (cab.find("\r\n\r\n") == std::string::npos) {
                auto n = ::read(c, buf.data(), 4096);
                if (n <= 0) break;
                cab.append(buf.data(), static_cast<std::size_t>(n));
            }
            const auto tamano = fs::file_size(archivo_);
            auto r = fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", tamano);
            escribir(c, r.data(), r.size());
            std::ifstream f(archivo_, std::ios::binary);
            // The last read is usually short and sets the end-of-file state, but gcount still
            // holds its bytes, so they are sent before the loop ends.
            while (f) {
                f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                if (f.gcount() <= 0 || !escribir(c, buf.data(), static_cast<std::size_t>(f.gcount()))) break;
            }
            ::shutdown(c, SHUT_WR);
            // Waits for the client to close its side. Closing a socket with unread input can make
            // the kernel reset the connection and lose the end of the answer.
            while (::read(c, buf.data(), 4096) > 0) {
            }
            ::close(c);
        }
    }
    // A write to a socket may take just part of the data, so this goes on from where the last one
    // stopped. It returns false once the client is gone.
    static bool escribir(int c, const char* p, std::size_t n) {
        while (n > 0) {
            auto k = ::write(c, p, n);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    fs::path archivo_;
    int fd_ = -1;
    std::uint16_t puerto_ = 0;
    std::thread hilo_;
};

// A copy as another machine made it: save files of random bytes stored as they are (saves
// rarely compress), and an index naming that machine's user folder.
void generar_copia(const fs::path& ruta, std::uint64_t bytes) {
    int err = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The fixed seed gives the same bytes in each run, so the times can be compared between runs.
    std::mt19937_64 azar(7);
    // libzip does not copy these buffers (the last argument of zip_source_buffer is 0) and reads
    // them in zip_close, so they must live until then. When the vector grows, the strings are
    // moved and their heap blocks stay where they are, which keeps the pointers already given to
    // libzip valid.
    std::vector<std::string> datos;
    const std::uint64_t trozo = 16u << 20;
    for (std::uint64_t hecho = 0, i = 0; hecho < bytes; hecho += trozo, ++i) {
        // The last piece takes what is left: 300 MiB makes 18 files of 16 MiB and a nineteenth,
        // partida18.sav, of 12 MiB.
        std::string d(std::min(trozo, bytes - hecho), '\0');
        for (std::size_t k = 0; k + 8 <= d.size(); k += 8) {
            const auto v = azar();
            std::memcpy(d.data() + k, &v, 8);
        }
        datos.push_back(std::move(d));
        auto idx = zip_file_add(z, fmt::format("0/Saves/partida{}.sav", i).c_str(),
                                zip_source_buffer(z, datos.back().data(), datos.back().size(), 0), 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    static const std::string indice =
        R"({"juego":"Juego","id":"steam:1","partes":[{"original":"C:\\Users\\Ana\\Saved Games\\Juego","registro":false}]})";
    zip_file_add(z, "vornelle.json", zip_source_buffer(z, indice.data(), indice.size(), 0), 0);
    // The archive is written to disk here, while datos is still alive.
    zip_close(z);
}

double segundos(Reloj::time_point a) { return std::chrono::duration<double>(Reloj::now() - a).count(); }

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number counts as 0 and gives a copy that holds just the index.
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300;
    const fs::path carpeta = fs::temp_directory_path() / fmt::format("kestrun_perf_restaurar_{}", ::getpid());
    fs::create_directories(carpeta);
    const fs::path origen = carpeta / "origen.zip";
    generar_copia(origen, mib << 20);
    // Created after the copy is complete, because each answer takes the size and the content from
    // the file on disk.
    Servidor servidor(origen);
    ::setenv("KESTRUN_NUBE_DROPBOX_CONTENIDO", servidor.base().c_str(), 1);
    ::setenv("USERPROFILE", "D:\\Users\\Luis", 1);

    nube::proveedores::Sesion s;
    s.token = {supabase::Proveedor::dropbox, "acceso", "renovar", std::uint64_t{4'000'000'000}};
    const fs::path bajando = carpeta / "2026-01-20 10-00-00.zip.bajando";
    auto t = Reloj::now();
    auto bajada = nube::bajar_a_archivo(s, "Juego/2026-01-20 10-00-00.zip", bajando, 0);
    // The index is fitted only after a good download; otherwise the download's error is carried
    // over, so the one check of adaptada covers both steps. Both fall inside the measured time.
    auto adaptada = bajada ? nube::adaptar_copia(bajando, {}) : nucleo::Resultado<void>(bajada.error());
    const double nuestra = segundos(t);
    if (!adaptada) std::fprintf(stderr, "restaurar: %s\n", adaptada.mensaje().c_str());

    t = Reloj::now();
    const auto curl = carpeta / "curl.zip";
    // The cp stands for the second writing of the file, which fitting the index also needs. With
    // && a failure of either command leaves rc different from 0.
    const int rc = std::system(fmt::format("curl -sS -o '{}' {}/x && cp '{}' '{}'", curl.string(), servidor.base(),
                                           curl.string(), (carpeta / "cp.zip").string())
                                   .c_str());
    const double suya = segundos(t);
    fs::remove_all(carpeta);

    std::printf("%llu MiB   nuestra %.2f s   curl+cp %.2f s   proporción %.2f (objetivo < 1.5)\n",
                static_cast<unsigned long long>(mib), nuestra, suya, nuestra / suya);
    // The exit code tells whether both sides finished; the ratio is printed and does not change
    // it.
    return adaptada && rc == 0 ? 0 : 1;
}
