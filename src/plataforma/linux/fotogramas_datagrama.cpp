// The presents' datagrams, the capture socket's place and the CSV rows: what the capture program
// shares with the application, kept free of the rest of the platform layer so that program stays
// small.
#include "plataforma/fotogramas.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace plataforma {

namespace {
constexpr char kMarca[4] = {'V', 'K', 'F', '1'};
}

std::optional<Presente> leer_datagrama_fotograma(std::span<const std::uint8_t> datos) {
    if (datos.size() != kLargoDatagramaFotograma || std::memcmp(datos.data(), kMarca, 4) != 0) return std::nullopt;
    Presente p;
    std::memcpy(&p.pid, datos.data() + 4, 4);
    std::memcpy(&p.ns, datos.data() + 8, 8);
    if (p.pid == 0) return std::nullopt;
    return p;
}

std::array<std::uint8_t, kLargoDatagramaFotograma> escribir_datagrama_fotograma(Presente p) {
    std::array<std::uint8_t, kLargoDatagramaFotograma> d{};
    std::memcpy(d.data(), kMarca, 4);
    std::memcpy(d.data() + 4, &p.pid, 4);
    std::memcpy(d.data() + 8, &p.ns, 8);
    return d;
}

std::optional<std::filesystem::path> carpeta_privada(const std::optional<std::string>& carpeta) {
    if (!carpeta || carpeta->empty() || carpeta->front() != '/') return std::nullopt;
    struct stat st{};
    if (::stat(carpeta->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return std::filesystem::path(*carpeta);
}

std::optional<std::filesystem::path> socket_fotogramas_en(const std::optional<std::string>& carpeta) {
    auto c = carpeta_privada(carpeta);
    if (!c) return std::nullopt;
    return *c / "vornelle-fotogramas.sock";
}

std::optional<double> Intervalos::presente(Presente p) {
    auto [it, nuevo] = ultimo_.try_emplace(p.pid, p.ns);
    if (nuevo) return std::nullopt;
    const std::uint64_t antes = it->second;
    it->second = p.ns;
    if (p.ns <= antes) return std::nullopt;
    return static_cast<double>(p.ns - antes) / 1e6;
}

std::string fila_fotogramas(std::string_view aplicacion, std::uint32_t pid, double ms) {
    // A comma or line break in a process name would shift the columns.
    std::string nombre(aplicacion);
    for (char& c : nombre)
        if (c == ',' || c == '\n' || c == '\r') c = '_';
    char numeros[64];
    std::snprintf(numeros, sizeof numeros, ",%u,%.4f,Application", pid, ms);
    return nombre + numeros;
}

}  // namespace plataforma
