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
#include "hw/estado.hpp"
#include "nucleo/contexto.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

class Ninguno final : public fps::JuegosAbiertos, public fps::PruebaEnCurso, public fps::Directo {
public:
    std::vector<std::string> juegos_en_marcha() override { return {}; }
    bool prueba_en_curso() override { return false; }
    bool directo_activo() override { return false; }
};

// curl's own rate over one 50 MB body, in Mbps; with `a_la_vez` transfers at once, the sum of
// their rates (the phase itself runs several connections, so one curl alone flatters it).
double curl_mbps(const apoyo::ServidorVelocidad& s, int a_la_vez = 1) {
    const std::string url = fmt::format("https://127.0.0.1:{}/__down?bytes={}", s.puerto(), red::kBytesPorBajada);
    const std::string orden =
        fmt::format("seq {} | xargs -P{} -I@ curl -s -o /dev/null --cacert '{}' -w '%{{speed_download}}\\n' '{}'",
                    a_la_vez, a_la_vez, s.ca().string(), url);
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return 0;
    double suma = 0;
    char linea[64];
    while (std::fgets(linea, sizeof linea, p)) suma += std::strtod(linea, nullptr);
    ::pclose(p);
    return suma * 8.0 / 1'000'000.0;
}

}  // namespace

int main() {
    auto contexto = nucleo::Contexto::crear();
    nucleo::Ambito ambito(contexto);
    apoyo::ServidorVelocidad servidor;
    auto ninguno = std::make_shared<Ninguno>();
    const auto estado = red::conectar({"127.0.0.1", servidor.puerto(), "/__down?bytes=", "/__up", servidor.ca().string()},
                                      {std::make_shared<hw::Estado>(), ninguno, ninguno, ninguno});

    std::uint64_t bytes_inicio = 0;
    Reloj::time_point t_inicio{};
    bool marcado = false;
    const auto r = red::medir_fase(*estado, false, [&](float, float parte) {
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
    const double curl8 = curl_mbps(servidor, 8);
    fmt::print("8 curl a la vez: {:.1f} Mbps; fase / 8 curl = {:.2f}\n", curl8, curl8 > 0 ? *r / curl8 : 0.0);
    return 0;
}
