#pragma once
// The compute-only GPU child (`kestrun --bench-gpu-calculo`): it names the adapter, measures
// video-memory read, write and copy speed, checks video memory for errors, measures FP32
// throughput, host transfers and a latency curve, or with "--estres=" loads the card's memory or
// its arithmetic units for a set time. Everything is one compact JSON object per line on standard
// output, for the parent that started it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"

namespace bench_gpu {
class Gpu;
class Bufer;
class Grabacion;
struct Adaptador;
struct Memorias;
}  // namespace bench_gpu

namespace bench_gpu::calculo {

// The block every memory test works on, and the dispatch that covers it: `grupos` workgroups of
// 256 invocations, invocation g visiting the 16-byte elements g, g + hilos, ...
struct Tamanos {
    std::uint64_t bloque = 0;   // bytes
    std::uint32_t grupos = 1;
    std::uint32_t hilos = 256;
};
Tamanos tamanos_de(std::uint64_t bloque);

// The latency curve's working sets in KiB, from 16 KiB doubling while they fit the block.
std::vector<std::uint64_t> tamanos_curva(std::uint64_t bloque);
// One cycle through all the nodes (Sattolo's shuffle driven by xorshift64*): p[k] follows k.
std::vector<std::uint32_t> permutacion(std::uint32_t nodos);
// Operations per timed submission after a probe of `segundos` for one: about 80 ms, 1 .. 200.
std::uint32_t cuenta_de_medida(double segundos);
// Hops per latency run after 4,096 hops took `segundos`: about 20 ms, 4,096 .. 2,000,000.
std::uint32_t saltos_de_calibracion(double segundos);
// Nanoseconds per hop, to one decimal: the long runs less the one-hop runs (the submission).
double latencia_ns(double minimo_largos, double minimo_cortos, std::uint32_t saltos);
// A workgroup's floating-point operations in the arithmetic programs: 256 invocations, 256 loops of
// eight four-wide fused multiply-adds.
inline constexpr double kFlopsGrupo = 256.0 * 256 * 8 * 4 * 2;
// The workgroups of one arithmetic dispatch: 65,535, or 256 in the benchmark's shortest runs (one
// invocation for each of the 65,536 results the stress compares).
std::uint32_t grupos_aritmetica();
// Blocks the video-memory stress holds for a target: as many as fit, at least 1, at most 512.
std::uint64_t bloques_para(std::uint64_t objetivo, std::uint64_t bloque);
// The video-memory stress's target in bytes: "--vram=" percent (10 .. 95, 80 when not given) of
// the largest device-local heap (1,024 MiB when unknown), whole MiB, at least one block.
std::uint64_t objetivo_vram(std::optional<std::uint64_t> vram_mb, std::optional<double> porcentaje,
                            std::uint64_t bloque);

// The error total of a read-back of per-workgroup counters: the first word of each 16-byte entry.
std::uint64_t sumar_contadores(const std::vector<std::uint8_t>& bytes);

// ---- output --------------------------------------------------------------------------------
// `x` with exactly `decimales` digits after the point.
std::string numero(double x, int decimales);
std::string numero_o_null(std::optional<double> x, int decimales);
// A rate with at least `decimales` digits after the point, and more below 1 so that three
// significant digits remain: a slow card's 0.004 TFLOPS is not reported as none at all.
std::string medida(double x, int decimales);
std::string entero_o_null(std::optional<std::uint64_t> x);
// [[KiB, ns], ...], the latency in its shortest form (412.3, or 412 when whole).
std::string pares_curva(const std::vector<std::pair<std::uint64_t, double>>& curva);
// The progress line after `k` latency sizes: 0.4 + 0.04·k with three decimals.
std::string linea_avance_curva(std::size_t k);
std::string linea_info(const Adaptador& adaptador);

struct Medidas {
    double lectura = 0, escritura = 0, copia = 0;  // GB/s
    std::uint64_t errores_vram = 0;
    double tflops = 0;
    std::optional<double> subida, bajada;  // GB/s
    std::optional<std::uint64_t> visible_mb, vram_mb;
    std::uint64_t bloque_mb = 0;
    std::vector<std::pair<std::uint64_t, double>> curva;
};
std::string linea_calculo(const Medidas& m);

// The number after the first argument that starts with `prefijo` and whose rest reads as a
// decimal number.
std::optional<double> opcion_numero(const std::vector<std::string>& args, std::string_view prefijo);

// ---- the card's work -----------------------------------------------------------------------

// Extra work recorded in each pass of the error test between writing the pattern into a block
// and checking it: how a memory fault on that block looks to the test.
using Alteracion = std::function<void(Grabacion&, const Bufer& comprobado)>;

// The video-memory error test on blocks `a` and `b`: six passes (or `pasadas`), each checked four
// times; a fault that lasts through a pass counts four times.
std::uint64_t errores_vram(Gpu& gpu, const Tamanos& t, const Bufer& a, const Bufer& b,
                           const Alteracion& alteracion = {}, std::uint32_t pasadas = 6);

// The whole mode: the adapter line, then either the probe's end, a stress mode or the tests. An
// error text ("sin_vulkan", "dispositivo: ...", "sin_vram") is for the caller's error line.
nucleo::Resultado<void> ejecutar(const std::vector<std::string>& args);

// The stress modes, once the device exists.
nucleo::Resultado<void> estresar(Gpu& gpu, const Tamanos& t, const Memorias& memorias,
                                 const std::vector<std::string>& args);

}  // namespace bench_gpu::calculo
