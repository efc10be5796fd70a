// The speed test's download phase against the loopback HTTPS stand-in of the service: the rate it
// reports against the bytes the service counted over the same seconds (goal: within 5 %), and its
// throughput side by side with `curl -o /dev/null` of the same resource (goal: at least 0.9 times
// curl's).
//
//   build/debug/perf_red
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "apoyo/servidor_velocidad.hpp"
#include "fps/red.hpp"
#include "nucleo/contexto.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

class Ninguno final : public fps::JuegosAbiertos, public fps::PruebaEnCurso, public fps::Directo {
public:
    std::vector<std::string> juegos_en_marcha() override { return {}; }
    bool prueba_en_curso() override { return false; }
    bool directo_activo() override { return false; }
};

// curl's own rate over one 50 MB body, in Mbps.
double curl_mbps(const apoyo::ServidorVelocidad& s) {
    const std::string url = fmt::format("https://127.0.0.1:{}/__down?bytes={}", s.puerto(), red::kBytesPorBajada);
    const std::string orden = fmt::format("curl -s -o /dev/null --cacert '{}' -w '%{{speed_download}}' '{}'",
                                          s.ca().string(), url);
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return 0;
    char texto[64] = {};
    const std::size_t n = std::fread(texto, 1, sizeof texto - 1, p);
    ::pclose(p);
    texto[n] = '\0';
    return std::strtod(texto, nullptr) * 8.0 / 1'000'000.0;
}

}  // namespace

int main() {
    auto contexto = nucleo::Contexto::crear();
    nucleo::Ambito ambito(contexto);
    apoyo::ServidorVelocidad servidor;
    auto ninguno = std::make_shared<Ninguno>();
    red::conectar({"127.0.0.1", servidor.puerto(), "/__down?bytes=", "/__up", servidor.ca().string()},
                  {ninguno, ninguno, ninguno});

    std::uint64_t bytes_inicio = 0;
    Reloj::time_point t_inicio{};
    bool marcado = false;
    const auto r = red::medir_fase(false, [&](float, float parte) {
        if (!marcado && parte >= 0.25f) {
            bytes_inicio = servidor.bajados();
            t_inicio = Reloj::now();
            marcado = true;
        }
    });
    const auto t_fin = Reloj::now();
    const std::uint64_t bytes_fin = servidor.bajados();
    if (!r) {
        fmt::print("la fase falló: {}\n", r.error().mensaje);
        return 1;
    }
    const double segundos = std::chrono::duration<double>(t_fin - t_inicio).count();
    const double contado = static_cast<double>(bytes_fin - bytes_inicio) * 8.0 / segundos / 1'000'000.0;
    const double curl = curl_mbps(servidor);
    fmt::print("fase de bajada: {:.1f} Mbps; el servicio contó {:.1f} Mbps ({:+.1f} %)\n", *r, contado,
               (*r - contado) / contado * 100.0);
    fmt::print("curl -o /dev/null: {:.1f} Mbps; fase / curl = {:.2f}\n", curl, curl > 0 ? *r / curl : 0.0);
    return 0;
}
