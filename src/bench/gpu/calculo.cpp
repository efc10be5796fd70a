/*
 * Measures a graphics card from start to finish and prints the results as JSON lines. The main
 * routine opens the card, names it, creates the device, and then either hands over to the stress
 * modes or runs the tests one after another on the same two video-memory blocks. Timed tests
 * repeat an operation inside one submission and turn the fastest run into a rate, while the
 * latency curve walks linked nodes in buffers of its own. Results collect in one structure,
 * printed as a single line at the end, with progress lines in between. The sizing, calibration and
 * formatting rules are separate functions that need no card.
 */
#include "bench/gpu/calculo.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bench/comun.hpp"
#include "bench/gpu/gpu.hpp"
#include "bench/gpu/opciones.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"

namespace bench_gpu::calculo {

namespace {

bool hay(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

// How much work each step takes. The shortest runs take every step on a small part of it: three
// timed submissions, two passes of the video-memory test, short warm-ups and the arithmetic of
// grupos_aritmetica().
struct Cantidades {
    std::chrono::milliseconds llenado{1000};  // reading the filled blocks before the timed tests
    int envios = 7;                           // timed submissions per measurement
    std::uint32_t pasadas_vram = 6;
    std::uint32_t saltos_previos = 1'048'576;  // the walk through a latency size before it is timed
};

Cantidades cantidades() {
    if (!bench::ejecucion_breve()) return {};
    return {std::chrono::milliseconds(100), 3, 2, 4096};
}

// Seconds per operation: one run discarded, one probe, then the fastest of `envios` submissions of
// about 80 ms each.
double medir(Gpu& gpu, const Trabajo& operacion, int envios) {
    gpu.ejecutar(operacion);
    const double a = gpu.ejecutar(operacion).count();
    // The probe sets how many copies of the operation share one submission, which spreads the
    // submission's fixed cost: a 2 ms probe gives 40, and the best time is later divided by 40.
    const auto cuenta = cuenta_de_medida(a);
    double mejor = std::numeric_limits<double>::infinity();
    for (int i = 0; i < envios; ++i) {
        const double t = gpu.ejecutar([&](Grabacion& g) {
                                for (std::uint32_t k = 0; k < cuenta; ++k) operacion(g);
                            }).count();
        // Other activity on the machine can only lengthen a run, so the minimum is the steadiest
        // estimate.
        mejor = std::min(mejor, t);
    }
    return mejor / cuenta;
}

// A rate from an amount and a time that a coarse clock may give as zero.
double por_segundo(double cantidad, double segundos) { return cantidad / std::max(segundos, 1e-9); }

double medir_saltos(Gpu& gpu, const Bufer& cadena, const Bufer& estado, std::uint32_t saltos) {
    auto enlace = gpu.enlazar(cadena, estado, 0, saltos, 0);
    return gpu.ejecutar([&](Grabacion& g) { g.despachar(Programa::saltar, *enlace, 1); }).count();
}

std::vector<std::pair<std::uint64_t, double>> curva_latencia(Gpu& gpu, const Tamanos& t, std::uint32_t previos) {
    std::vector<std::pair<std::uint64_t, double>> curva;
    auto estado = gpu.bufer(32 * 4, Uso::dispositivo);
    if (!estado) return curva;
    gpu.ejecutar([&](Grabacion& g) { g.limpiar(*estado, 32 * 4); });
    for (const auto kib : tamanos_curva(t.bloque)) {
        const auto bytes = kib * 1024;
        // Each node takes 128 bytes, or 32 words, so the 16 KiB size has 128 nodes.
        const auto nodos = static_cast<std::uint32_t>(bytes / 128);
        const auto p = permutacion(nodos);
        std::vector<std::uint32_t> palabras(bytes / 4, 0);
        // Only the first word of a node is used. It holds the word index of the next node, not its
        // number: when p[k] is 5, the word stored is 160.
        for (std::uint32_t k = 0; k < nodos; ++k) palabras[32ull * k] = 32 * p[k];
        auto subida = gpu.bufer(bytes, Uso::lectura);
        auto cadena = gpu.bufer(bytes, Uso::dispositivo);
        // A size that cannot be allocated or filled ends the curve, and the points already
        // measured are kept.
        if (!subida || !cadena ||
            !subida->escribir({reinterpret_cast<const std::uint8_t*>(palabras.data()), palabras.size() * 4}))
            break;
        gpu.ejecutar([&](Grabacion& g) { g.copiar(*subida, *cadena, bytes); });
        subida.reset();

        // This result is dropped: the walk only warms up the chain, for at most one full lap. The
        // next call times 4,096 hops to choose the length of the long runs.
        medir_saltos(gpu, *cadena, *estado, std::min(nodos, previos));
        const auto saltos = saltos_de_calibracion(medir_saltos(gpu, *cadena, *estado, 4096));
        // Both start at infinity so that the first run always replaces them. The one-hop runs
        // capture the cost of a submission, which is then taken off the long ones.
        double largos = std::numeric_limits<double>::infinity(), cortos = largos;
        for (int i = 0; i < 3; ++i) largos = std::min(largos, medir_saltos(gpu, *cadena, *estado, saltos));
        for (int i = 0; i < 3; ++i) cortos = std::min(cortos, medir_saltos(gpu, *cadena, *estado, 1));
        curva.emplace_back(kib, latencia_ns(largos, cortos, saltos));
        imprimir_linea(linea_avance_curva(curva.size()));
    }
    return curva;
}

}  // namespace

// ---- sizes and rules -----------------------------------------------------------------------

Tamanos tamanos_de(std::uint64_t bloque) {
    Tamanos t;
    t.bloque = bloque;
    // One workgroup per 64 KiB: a 256 MiB block gets 4,096 groups and 1,048,576 invocations, each
    // visiting 16 elements. The upper bound is the group count per dimension that Vulkan
    // guarantees, and a 4 GiB block would exceed it by one.
    t.grupos = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bloque / 65'536, 1, 65'535));
    t.hilos = t.grupos * 256;
    return t;
}

std::vector<std::uint64_t> tamanos_curva(std::uint64_t bloque) {
    std::vector<std::uint64_t> r;
    // Stops at 256 MiB, so there are at most 15 sizes; a 1 MiB block gives the seven from 16 to
    // 1,024.
    for (std::uint64_t s = 16; s <= 262'144 && s * 1024 <= bloque; s *= 2) r.push_back(s);
    return r;
}

std::vector<std::uint32_t> permutacion(std::uint32_t nodos) {
    std::vector<std::uint32_t> p(nodos);
    for (std::uint32_t i = 0; i < nodos; ++i) p[i] = i;
    // Seeded from the node count alone, so a given size is walked in the same order on every run.
    bench::Xorshift g(nodos ^ bench::kOro);
    // Drawing below i, never i itself, is what joins the nodes into a single cycle; otherwise the
    // walk could be caught in a short loop and touch little of the buffer. With zero nodes the
    // start value is 0, which avoids wrapping round.
    for (std::uint32_t i = nodos ? nodos - 1 : 0; i >= 1; --i) std::swap(p[i], p[g.menor_que(i)]);
    return p;
}

std::uint32_t cuenta_de_medida(double segundos) {
    // The floor on the time keeps a zero reading from dividing by zero. A 0.3 s operation rounds
    // to 0 and is raised to 1. Clamping comes before the cast, so the value fits the integer.
    const double n = std::round(0.08 / std::max(segundos, 1e-6));
    return static_cast<std::uint32_t>(std::clamp(n, 1.0, 200.0));
}

std::uint32_t saltos_de_calibracion(double segundos) {
    // If 4,096 hops took 1 ms, the long runs get about 81,920.
    const double n = std::floor(0.02 * 4096 / std::max(segundos, 1e-6));
    return static_cast<std::uint32_t>(std::clamp(n, 4096.0, 2'000'000.0));
}

double latencia_ns(double minimo_largos, double minimo_cortos, std::uint32_t saltos) {
    // Runs of 20.5 ms and 0.5 ms over 100,000 hops give 200 ns. Noise that makes the short run the
    // slower one yields 0 rather than a negative latency. With at least 4,096 hops, ignoring the
    // one hop subtracted shifts the result by under 0.03 %.
    const double ns = std::max(minimo_largos - minimo_cortos, 0.0) / saltos * 1e9;
    return std::round(ns * 10) / 10;
}

std::uint32_t grupos_aritmetica() { return bench::ejecucion_breve() ? 256 : 65'535; }

std::uint64_t bloques_para(std::uint64_t objetivo, std::uint64_t bloque) {
    if (bloque == 0) return 1;
    return std::clamp<std::uint64_t>(objetivo / bloque, 1, 512);
}

std::uint64_t objetivo_vram(std::optional<std::uint64_t> vram_mb, std::optional<double> porcentaje,
                            std::uint64_t bloque) {
    const double p = std::clamp(porcentaje.value_or(80), 10.0, 95.0);
    const double base = static_cast<double>(vram_mb.value_or(1024));
    // With 8,192 MiB and no percentage, 6553.6 is cut to 6,553 MiB before the shift turns it into
    // bytes.
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(std::floor(base * p / 100)) << 20, bloque);
}

std::uint64_t sumar_contadores(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t total = 0;
    // Entries are 16 bytes apart, and an empty read-back adds up to 0. The 64-bit total keeps many
    // 32-bit counters from wrapping.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 16) {
        std::uint32_t x = 0;
        std::memcpy(&x, bytes.data() + i, 4);
        total += x;
    }
    return total;
}

std::string numero(double x, int decimales) {
    // JSON has no NaN or infinity, so either is written as 0.
    if (!std::isfinite(x)) x = 0;
    return fmt::format("{:.{}f}", x, decimales);
}

std::string medida(double x, int decimales) {
    if (std::isfinite(x) && x > 0 && x < 1)
        decimales = std::clamp(2 - static_cast<int>(std::floor(std::log10(x))), decimales, 12);
    return numero(x, decimales);
}

std::string numero_o_null(std::optional<double> x, int decimales) {
    // Finiteness is checked here because numero() would turn an infinite value into a believable 0
    // instead of null.
    return x && std::isfinite(*x) ? numero(*x, decimales) : "null";
}

std::string entero_o_null(std::optional<std::uint64_t> x) { return x ? std::to_string(*x) : "null"; }

std::string pares_curva(const std::vector<std::pair<std::uint64_t, double>>& curva) {
    std::string r = "[";
    for (const auto& [kib, ns] : curva) {
        if (r.size() > 1) r += ',';
        r += fmt::format("[{},{}]", kib, std::isfinite(ns) ? ns : 0.0);
    }
    return r + "]";
}

std::string linea_avance_curva(std::size_t k) {
    // The curve's 15 possible sizes bring this from 0.44 to exactly 1.
    return "{\"avance\":" + numero(0.4 + 0.04 * static_cast<double>(k), 3) + "}";
}

std::string linea_info(const Adaptador& a) {
    return "{\"info\":{\"adaptador\":" + entrecomillar_json(a.nombre) + ",\"driver\":" + entrecomillar_json(a.driver) +
           ",\"tipo\":\"" + (a.integrada ? "integrada" : "dedicada") + "\",\"version\":1}}";
}

std::string linea_calculo(const Medidas& m) {
    return fmt::format(
        "{{\"calculo\":{{\"lectura\":{},\"escritura\":{},\"copia\":{},\"errores_vram\":{},\"tflops\":{},"
        "\"subida\":{},\"bajada\":{},\"visible_mb\":{},\"vram_mb\":{},\"bloque_mb\":{},\"curva\":{}}}}}",
        numero(m.lectura, 2), numero(m.escritura, 2), numero(m.copia, 2), m.errores_vram, medida(m.tflops, 3),
        numero_o_null(m.subida, 2), numero_o_null(m.bajada, 2), entero_o_null(m.visible_mb), entero_o_null(m.vram_mb),
        m.bloque_mb, pares_curva(m.curva));
}

std::optional<double> opcion_numero(const std::vector<std::string>& args, std::string_view prefijo) {
    for (const auto& a : args) {
        if (std::string_view(a).substr(0, prefijo.size()) != prefijo) continue;
        // A match whose rest is not a number is passed over, so "--vram=x" followed by "--vram=70"
        // gives 70.
        if (auto x = leer_decimal(std::string_view(a).substr(prefijo.size()))) return x;
    }
    return std::nullopt;
}

// ---- the card's work -----------------------------------------------------------------------

std::uint64_t errores_vram(Gpu& gpu, const Tamanos& t, const Bufer& a, const Bufer& b, const Alteracion& alteracion,
                           std::uint32_t pasadas) {
    const VkDeviceSize contadores = std::uint64_t{t.grupos} * 16;
    auto lectura = gpu.bufer(contadores, Uso::lectura);
    if (!lectura) return 0;
    const auto n = static_cast<std::uint32_t>(t.bloque / 16);
    std::uint64_t errores = 0;
    for (std::uint32_t r = 0; r < pasadas; ++r) {
        // The multiplier is odd, so no two passes share a seed.
        const std::uint32_t semilla = (r * 0x9E3779B9u) ^ 0x12345678u;
        auto hacia_b = gpu.enlazar(a, b, n, semilla, t.hilos);
        auto hacia_a = gpu.enlazar(b, a, n, semilla, t.hilos);
        gpu.ejecutar([&](Grabacion& g) {
            // The head of `a` holds one 16-byte counter per workgroup. Clearing it in each pass
            // keeps earlier errors from being added again, and the four checks accumulate there
            // before the single copy back.
            g.limpiar(a, contadores);
            g.despachar(Programa::patron, *hacia_b, t.grupos);
            if (alteracion) alteracion(g, b);
            for (int i = 0; i < 4; ++i) g.despachar(Programa::comprobar, *hacia_a, t.grupos);
            g.copiar(a, *lectura, contadores);
        });
        // An unreadable pass counts no errors.
        errores += sumar_contadores(lectura->leer());
    }
    return errores;
}

nucleo::Resultado<void> ejecutar(const std::vector<std::string>& args) {
    // The tests' software card; outside them a CPU adapter is no graphics card to measure.
    const bool aceptar_cpu = plataforma::entorno()->variable("KESTRUN_GPU_CPU") == std::optional<std::string>("1");
    auto abierta = Gpu::abrir(aceptar_cpu);
    if (!abierta) return abierta.error();
    Gpu& gpu = **abierta;
    imprimir_linea(linea_info(gpu.adaptador()));
    // A probe ends here, with the adapter named but no device or buffer created.
    if (hay(args, "--sonda")) return nucleo::hecho();

    const auto memorias = gpu.memorias();
    const auto t = tamanos_de(gpu.bloque_maximo());
    if (auto r = gpu.crear_dispositivo(); !r) return r;
    // The mere presence of the option diverts the run; estresar() picks the mode, and a value
    // other than "vram" means arithmetic.
    for (const auto& a : args)
        if (a.rfind("--estres=", 0) == 0) return estresar(gpu, t, memorias, args);
    const Cantidades q = cantidades();

    Medidas m;
    m.visible_mb = memorias.visible_mb;
    m.vram_mb = memorias.vram_mb;
    m.bloque_mb = t.bloque >> 20;
    const auto n = static_cast<std::uint32_t>(t.bloque / 16);
    const double bloque = static_cast<double>(t.bloque);
    // Both blocks stay allocated to the end, so the host buffer and the latency curve's buffers
    // must fit beside them.
    auto a = gpu.bufer(t.bloque, Uso::dispositivo);
    auto b = gpu.bufer(t.bloque, Uso::dispositivo);
    if (!a || !b) return nucleo::fallo("sin_vram");
    auto g1 = gpu.enlazar(*a, *b, n, 1, t.hilos);
    auto g2 = gpu.enlazar(*b, *a, n, 1, t.hilos);

    // Writes `b` and copies it into `a`, so the read tests work on memory that has been filled.
    gpu.ejecutar([&](Grabacion& g) {
        g.despachar(Programa::escribir, *g1, t.grupos);
        g.copiar(*b, *a, t.bloque);
    });
    const auto llenado = nucleo::reloj::monotono();
    // The clock is checked only between submissions of eight reads, so a slow card overshoots the
    // set time by up to one submission.
    while (nucleo::reloj::monotono() - llenado < q.llenado)
        gpu.ejecutar([&](Grabacion& g) {
            for (int i = 0; i < 8; ++i) g.despachar(Programa::leer, *g1, t.grupos);
        });
    imprimir_linea("{\"avance\":0.05}");

    // Rates are in decimal gigabytes: 256 MiB read in 1 ms is about 268.4 GB/s.
    m.lectura = por_segundo(bloque, medir(gpu, [&](Grabacion& g) { g.despachar(Programa::leer, *g1, t.grupos); }, q.envios)) / 1e9;
    m.escritura =
        por_segundo(bloque, medir(gpu, [&](Grabacion& g) { g.despachar(Programa::escribir, *g2, t.grupos); }, q.envios)) / 1e9;
    // A copy counts the block once, although its bytes are both read and written.
    m.copia = por_segundo(bloque, medir(gpu, [&](Grabacion& g) { g.copiar(*a, *b, t.bloque); }, q.envios)) / 1e9;

    m.errores_vram = errores_vram(gpu, t, *a, *b, {}, q.pasadas_vram);
    imprimir_linea("{\"avance\":0.2}");

    auto p2 = gpu.enlazar(*a, *b, n, 256, 0);
    const std::uint32_t grupos = grupos_aritmetica();
    // A full dispatch is 65,535 × 4,194,304 operations, about 0.275 × 10^12, so one that takes 50
    // ms rates about 5.5 TFLOPS.
    m.tflops = por_segundo(kFlopsGrupo * grupos,
                           medir(gpu, [&](Grabacion& g) { g.despachar(Programa::flops, *p2, grupos); }, q.envios)) /
               1e12;
    imprimir_linea("{\"avance\":0.3}");

    // A host-visible buffer can always be a copy source, so both directions are measured.
    if (!gpu.adaptador().integrada) {
        if (auto h = gpu.bufer(t.bloque, Uso::lectura)) {
            m.bajada = por_segundo(bloque, medir(gpu, [&](Grabacion& g) { g.copiar(*a, *h, t.bloque); }, q.envios)) / 1e9;
            m.subida = por_segundo(bloque, medir(gpu, [&](Grabacion& g) { g.copiar(*h, *a, t.bloque); }, q.envios)) / 1e9;
        }
    }
    imprimir_linea("{\"avance\":0.4}");

    // A curve cut short is not an error: the result line still goes out with the sizes reached, or
    // with an empty list.
    m.curva = curva_latencia(gpu, t, q.saltos_previos);
    imprimir_linea(linea_calculo(m));
    return nucleo::hecho();
}

}  // namespace bench_gpu::calculo
