// A 1 GiB copy uploaded and downloaded through the cloud provider layer against a loopback
// stand-in of OneDrive, side by side with curl against the same stand-in, in one run. Goal: no
// slower than 1.2 times curl, and the peak memory bounded by one upload piece (10 MiB), never
// by the file.
//
//   build/debug/perf_nube_transferencias [MiB]     (1024 by default)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "nube/nube.hpp"
#include "nube/proveedores.hpp"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// main may change this, but does so before it creates the server, so the server's thread sees the
// final value without a lock.
std::uint64_t tamano_prueba = std::uint64_t{1} << 30;

// Accepts one connection at a time: drops request bodies, answers the upload session's
// opening with its address, and serves `tamano_prueba` bytes for any path holding "/grande".
class Servidor {
public:
    Servidor() {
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
    // fin_ is set before the shutdown wakes the blocked accept, so the thread finds it set
    // whichever way it leaves its wait, and the join can finish.
    ~Servidor() {
        fin_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        hilo_.join();
    }
    std::string base() const { return fmt::format("http://127.0.0.1:{}", puerto_); }

private:
    // Each connection carries one request: headers, then the body read and dropped, then one
    // answer and the close. The body has to be consumed before answering, as a client still
    // sending may not be reading yet.
    void atender() {
        std::vector<char> buf(1 << 20);
        while (!fin_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string cab;
            while (cab.find("\r\n\r\n") == std::string::npos) {
                auto n = ::read(c, buf.data(), 4096);
                if (n <= 0) break;
                cab.append(buf.data(), static_cast<std::size_t>(n));
            }
            auto fin_cab = cab.find("\r\n\r\n");
            // The client left before finishing its headers, so there is nothing to answer.
            if (fin_cab == std::string::npos) {
                ::close(c);
                continue;
            }
            std::uint64_t largo = 0;
            // Both spellings are 16 characters long with the colon and the space, hence the + 16
            // to reach the number. A request without the header leaves largo at 0 and its body
            // loop is skipped.
            for (const char* nombre : {"Content-Length: ", "content-length: "})
                if (auto p = cab.find(nombre); p != std::string::npos) largo = std::strtoull(cab.c_str() + p + 16, nullptr, 10);
            // The read that finished the headers may have brought the start of the body too. With
            // 300 bytes of headers, blank line included, and 4096 bytes read, 3796 bytes of the
            // body are already here.
            std::uint64_t ya = cab.size() - (fin_cab + 4);
            while (ya < largo) {
                auto n = ::read(c, buf.data(), std::min<std::uint64_t>(buf.size(), largo - ya));
                if (n <= 0) break;
                ya += static_cast<std::uint64_t>(n);
            }
            auto linea = cab.substr(0, cab.find("\r\n"));
            std::string cuerpo = "{}";
            // The address leads back to this server, so the upload's pieces arrive in this same
            // loop and get the default "{}".
            if (linea.find("/createUploadSession") != std::string::npos) cuerpo = "{\"uploadUrl\":\"" + base() + "/u\"}";
            // rfind with position 0 tests that the line starts with GET. Without the method test,
            // a request of the upload whose path names grande.bin would be answered with the big
            // download.
            if (linea.rfind("GET ", 0) == 0 && linea.find("/grande") != std::string::npos) {
                auto r = fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", tamano_prueba);
                escribir(c, r.data(), r.size());
                // The buffer still holds bytes of the request, so it is filled anew, with the same
                // pattern main writes to the file to upload.
                for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<char>(i * 31 + 7);
                for (std::uint64_t enviado = 0; enviado < tamano_prueba;) {
                    auto k = std::min<std::uint64_t>(buf.size(), tamano_prueba - enviado);
                    if (!escribir(c, buf.data(), k)) break;
                    enviado += k;
                }
            } else {
                auto r = fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\nConnection: "
                                     "close\r\n\r\n{}",
                                     cuerpo.size(), cuerpo);
                escribir(c, r.data(), r.size());
            }
            ::shutdown(c, SHUT_WR);
            // Reads until the client closes, since closing with unread input can reset the
            // connection and cut the answer's tail.
            while (::read(c, buf.data(), 4096) > 0) {
            }
            ::close(c);
        }
    }
    // Repeats partial writes until all n bytes are out; false means the client stopped taking
    // them, and the download loop then ends early.
    static bool escribir(int c, const char* p, std::size_t n) {
        while (n > 0) {
            auto k = ::write(c, p, n);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    int fd_ = -1;
    std::uint16_t puerto_ = 0;
    // Atomic because the destructor sets it from main's thread while the server's thread reads it.
    std::atomic<bool> fin_{false};
    std::thread hilo_;
};

// On Linux ru_maxrss is in KiB and is a high-water mark: it never goes down, so a step's cost is
// the rise since the previous reading. It covers the whole process, the server's buffer included,
// but not the curl children.
long pico_kib() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double segundos(Reloj::time_point a) { return std::chrono::duration<double>(Reloj::now() - a).count(); }

// The time includes starting the shell and curl. A failure is reported on stderr and the time is
// returned all the same.
double curl(const std::string& argumentos) {
    auto t = Reloj::now();
    if (std::system(("curl -sS " + argumentos).c_str()) != 0) std::fprintf(stderr, "curl falló: %s\n", argumentos.c_str());
    return segundos(t);
}

// Counts the bytes and lets them go, so the download's memory is that of the provider layer alone,
// as curl's goes to /dev/null. Returning true asks for more.
class Contador final : public nucleo::http::Receptor {
public:
    bool recibir(std::string_view d) override {
        bytes += d.size();
        return true;
    }
    std::uint64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) tamano_prueba = std::strtoull(argv[1], nullptr, 10) << 20;
    Servidor servidor;
    ::setenv("KESTRUN_NUBE_ONEDRIVE_API", servidor.base().c_str(), 1);

    auto archivo = fs::temp_directory_path() / fmt::format("kestrun_perf_nube_{}.bin", ::getpid());
    {
        std::ofstream f(archivo, std::ios::binary);
        std::vector<char> trozo(1 << 20);
        for (std::size_t i = 0; i < trozo.size(); ++i) trozo[i] = static_cast<char>(i * 31 + 7);
        // Writes whole pieces of 1 MiB, which gives the exact size because tamano_prueba is a
        // multiple of 1 MiB, by default and after the shift of the argument.
        for (std::uint64_t n = 0; n < tamano_prueba; n += trozo.size()) f.write(trozo.data(), static_cast<std::streamsize>(trozo.size()));
    }

    nube::proveedores::Sesion s;
    s.token = {supabase::Proveedor::onedrive, "acceso", "renovar", std::uint64_t{4'000'000'000}};

    // Read once the file is written, so that the buffer used to make it already counts in the
    // starting peak and not in the upload's.
    const long pico_inicio = pico_kib();
    auto t = Reloj::now();
    auto subida = nube::subir_archivo(s, "grande.bin", archivo);
    const double nuestra_subida = segundos(t);
    const long pico_subida = pico_kib();
    if (!subida) std::fprintf(stderr, "subida: %s\n", subida.mensaje().c_str());

    Contador contador;
    t = Reloj::now();
    auto bajada = nube::proveedores::descargar(s, "grande.bin", contador, nube::proveedores::kMaximoDescarga);
    const double nuestra_bajada = segundos(t);
    const long pico_bajada = pico_kib();
    // A download that ends without an error but with another number of bytes is reported as
    // "corta".
    if (!bajada || contador.bytes != tamano_prueba) std::fprintf(stderr, "bajada: %s\n", bajada ? "corta" : bajada.mensaje().c_str());

    // The empty Expect header stops curl from asking for a "100 Continue", which this server never
    // sends and curl would wait for before sending the body.
    const double curl_subida = curl("-o /dev/null -H Expect: -T " + archivo.string() + " " + servidor.base() + "/u");
    const double curl_bajada = curl("-o /dev/null " + servidor.base() + "/grande");
    fs::remove(archivo);

    std::printf("%llu MiB        nuestra    curl   proporción\n", static_cast<unsigned long long>(tamano_prueba >> 20));
    std::printf("subida    %8.2f s %6.2f s   %.2f\n", nuestra_subida, curl_subida, nuestra_subida / curl_subida);
    std::printf("bajada    %8.2f s %6.2f s   %.2f\n", nuestra_bajada, curl_bajada, nuestra_bajada / curl_bajada);
    std::printf("pico de memoria: %ld KiB al empezar, %ld tras subir, %ld tras bajar\n", pico_inicio, pico_subida, pico_bajada);
    // Only a failed transfer of ours gives 1; the ratios and the peaks are printed for the reader
    // to judge.
    return subida && bajada ? 0 : 1;
}
