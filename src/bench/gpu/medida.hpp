#pragma once
// The benchmark window's arithmetic: the frame-time summary of a finished run, the scale that fits
// the rendered image into the window, and the text of each output line.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/gpu/vigia.hpp"

namespace bench_gpu {

// Length of one pass: every pass replays the same stretch of the camera path.
inline constexpr double kSegundosPasada = 12.0;
// The fewest frames a measured pass holds: a slower card gets longer passes.
inline constexpr double kFotogramasPorPasada = 3.0;
// What the run takes: 1, or an eighth in the benchmark's shortest runs, whose passes and warm-up
// replay the first stretch of the path.
double escala_pasada();

struct Resumen {
    std::vector<double> fps;  // one per pass
    double p99_ms = 0.0;
    double p999_ms = 0.0;
    std::uint64_t fotogramas = 0;  // frame times behind the percentiles
    bool gpu = false;              // from timestamps, else from completion times
};

// Timestamps are used only when the scene measures them and every record carries them; a frame's
// GPU time starts no earlier than the end of the frames before it, and the first has none.
Resumen resumir(const std::vector<RegistroFotograma>& registros, bool escena_marcas, double periodo_ns,
                double calentar, std::uint64_t pasadas, double segundos_pasada = kSegundosPasada);

// The share of the window's width and height that the image covers, proportions kept.
std::array<float, 2> escala_ajuste(std::uint32_t ventana_ancho, std::uint32_t ventana_alto, std::uint32_t ancho,
                                   std::uint32_t alto);

std::string linea_info(const std::string& adaptador, const std::string& driver, const std::string& tipo,
                       const std::string& presentacion, bool dx12);
std::string linea_avance(float avance);
std::string linea_estres(double seg, double fps, std::uint32_t errores);
std::string linea_fin_estres(std::uint32_t errores, std::uint64_t fotogramas);
std::string linea_fin(const Resumen& r, std::uint32_t errores, std::uint32_t gemas);
std::string linea_error(const std::string& texto);
inline constexpr const char* kLineaCancelada = R"({"cancelada":true})";
inline constexpr const char* kLineaColgada = R"({"error":"gpu_colgada"})";

}  // namespace bench_gpu
