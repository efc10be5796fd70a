/*
 * Runs the graphics part of the lab: the scene at each resolution, then the compute repetitions,
 * then the DirectX 12 scenes. Measurements come back from Medidor and are written into the shared
 * Contexto as data entries, settings and warnings; progress is reported as a fraction of the whole
 * run, taken from the phase weights. A stop, failure or overheating arrives as a variant
 * alternative in place of a measurement and ends the loop that got it. The DirectX 12 phase
 * compares itself with the entries the first graphics phase stored, so that comparison exists only
 * if fase_gpu ran before it on the same data.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"
#include "bench/lab/gpu_calculo.hpp"
#include "bench/lab/puntos.hpp"
#include "fichas/modelos/marcas.hpp"
#include "hw/graficas.hpp"
#include "nucleo/texto.hpp"

namespace bench::lab {

namespace {

struct Resolucion {
    const char* nombre;
    std::uint32_t ancho, alto;
};
// The names become part of the data ids, as in "gpu.1440p.fps", and both phases walk the table in
// this order. The first entry is also where the once-only settings are recorded. Grafica's
// progress shares assume three entries, so adding one means changing the 3 * s_ in calculo and the
// formula for s_.
constexpr std::array<Resolucion, 3> kResoluciones = {{{"1080p", 1920, 1080}, {"1440p", 2560, 1440}, {"4k", 3840, 2160}}};
// Below this many MB of the card's memory visible to the processor, resizable BAR is off.
constexpr std::uint64_t kVisibleSinRebar = 513;

// Joins several lambdas into one object whose call operator is overloaded by argument type, so
// std::visit picks the lambda for the alternative held. An alternative that no lambda accepts
// fails to compile instead of being ignored at run time.
template <class... F>
struct CasosParada : F... {
    using F::operator()...;
};
template <class... F>
CasosParada(F...) -> CasosParada<F...>;

// Comparison key for card names: lower case and alphanumerics only, so spacing, hyphens and
// capitals do not make two spellings of one card look different.
std::string clave(std::string_view nombre) { return solo_alfanumericos(nucleo::texto::minusculas(nombre)); }

// The maximum is added only when it is known (version_max not 0) and differs from the current
// link. Version 3 with 8 lanes and a maximum of 4 with 16 gives "3.0 x8 (máx. 4.0 x16)"; a link
// already at its maximum gives just "4.0 x16".
std::string texto_enlace(const Enlace& e) {
    std::string t = fmt::format("{}.0 x{}", e.version, e.lineas);
    if (e.version_max != 0 && (e.version_max != e.version || e.lineas_max != e.lineas))
        t += fmt::format(" (máx. {}.0 x{})", e.version_max, e.lineas_max);
    return t;
}

GpuRes gpu_res(const char* id, const pcie::Medicion& m) {
    return GpuRes{id, m.fps, m.fps_1, m.fps_01, m.mhz, m.vatios};
}

// Records which sensor stopped the run and at what temperature, and raises both flags: gpu_parada
// for the stop itself and gpu_parada_calor for its cause. Both graphics phases end up here when a
// scene is stopped for heat.
void calor_gpu(Contexto& c, const pcie::Calor& calor) {
    Aviso a = aviso("parada_calor_gpu");
    a.n = calor.temp;
    a.texto = calor.sensor;
    c.lab.avisos.push_back(std::move(a));
    c.gpu_parada = true;
    c.gpu_parada_calor = true;
}

void fallo(Contexto& c, const char* id, std::string texto) {
    Aviso a = aviso(id);
    a.texto = std::move(texto);
    c.lab.avisos.push_back(std::move(a));
}

// What the scene runs gathered for the report entries after the graphics phases.
struct Escenas {
    std::vector<std::string> frenos;
    std::uint64_t errores = 0;
    // Stays empty when no scene reported a fan speed, which cierre tells apart from a reading of 0
    // RPM.
    std::optional<std::uint32_t> ventilador;
    std::optional<std::uint32_t> mhz_memoria;
    bool parada = false;  // failed or stopped for heat: the compute part is skipped
};

// State of one pass through the graphics phase. It keeps references to the context and the meter,
// so it must not outlive them; fase_gpu uses it as a temporary. The scenes fill e_ and the data
// list, and cierre reads both, so it has to come last.
class Grafica {
public:
    Grafica(Contexto& c, Medidor& m) : c_(c), m_(m) {
        const auto& p = c.pesos;
        pg_ = static_cast<double>(p.gpu) / p.total;
        base_ = (static_cast<double>(p.cpu) + p.ram) / p.total;
        const double r = c.opciones.repeticiones;
        // Share of the run given to one scene. The three scenes together take 36r + 15 parts out
        // of 42r + 15, which leaves 6r parts for the compute repetitions. With r = 3 a scene gets
        // 41/141 of pg_, and compute the remaining 18/141.
        s_ = pg_ * (12 * r + 5) / (42 * r + 15);
    }

    // A failure or a heat stop in the scenes skips compute but still reaches cierre, so the
    // resolutions already measured get their summary. A cancellation skips cierre as well, whether
    // it came before or during compute.
    void correr() {
        escenas();
        if (!e_.parada && !cancelada()) calculo();
        if (cancelada()) return;
        cierre();
    }

private:
    bool cancelada() const { return c_.estado->parar.load(); }

    // Runs the resolutions in order and stops at the first one that yields no measurement. Entries
    // from earlier resolutions stay in the results.
    void escenas() {
        for (std::size_t i = 0; i < kResoluciones.size() && !cancelada(); ++i) {
            const auto& res = kResoluciones[i];
            const double inicio = base_ + static_cast<double>(i) * s_;
            c_.avisar("lab_gpu", inicio);
            const auto avance = avance_fase("lab_gpu", inicio, s_, c_.avisar);
            // The lambda holds avance by reference, so the callback is valid only until this
            // iteration ends.
            auto r = m_.escena(res.ancho, res.alto, c_.opciones.repeticiones, false,
                               [&avance](float x) { avance(x); });
            if (auto* parada = std::get_if<pcie::Parada>(&r)) {
                // A cancellation seen by the meter is copied into the shared stop flag, so that
                // cancelada() and the later phases see it too. A failure leaves that flag alone
                // and only adds a warning.
                std::visit(CasosParada{[&](const pcie::Cancelada&) { c_.estado->parar.store(true); },
                                 [&](const pcie::Fallo& f) {
                                     // Said as what it is, with the resolution it could not get through.
                                     if (f.texto == kCodigoDemasiadoLenta) fallo(c_, "grafica_lenta", res.nombre);
                                     else fallo(c_, "grafica_fallo", f.texto);
                                 },
                                 [&](const pcie::Calor& calor) { calor_gpu(c_, calor); }},
                           *parada);
                e_.parada = true;
                return;
            }
            medicion(res.nombre, i == 0, std::get<pcie::Medicion>(r));
        }
    }

    // Turns one scene measurement into entries under "gpu.<resolution>." and merges its throttling
    // reasons, errors and fan speed into e_. Optional readings the card did not give produce no
    // entry, instead of a zero. The last argument of dato is true where a lower figure is better.
    void medicion(const char* nombre, bool primera, const pcie::Medicion& m) {
        auto& lab = c_.lab;
        lab.version_gpu = m.version;
        // How the run was timed, the adapter, the driver and the link are noted from the first
        // resolution only, otherwise each would be listed three times.
        if (primera) {
            if (m.medida == "reloj") {
                lab.ajustes.emplace_back("Medida de la gráfica", "reloj");
                lab.avisos.push_back(aviso("gpu_reloj"));
            }
            otra_grafica(m);
            if (!m.driver.empty()) lab.ajustes.emplace_back("Driver", m.driver);
            e_.mhz_memoria = m.mhz_memoria;
            if (m.pcie) {
                const std::string t = texto_enlace(*m.pcie);
                // Only fewer lanes than the maximum raise the warning. A lower link version with
                // all its lanes shows in the text but does not warn.
                if (m.pcie->lineas < m.pcie->lineas_max) {
                    Aviso a = aviso("pcie_lento");
                    a.texto = t;
                    lab.avisos.push_back(std::move(a));
                }
                lab.ajustes.emplace_back("PCIe", t);
            }
        }
        const std::string id = std::string("gpu.") + nombre;
        auto& d = lab.datos;
        d.push_back(dato(id + ".fps", m.fps_pasadas, "FPS", false));
        d.push_back(dato(id + ".fps_1", {m.fps_1}, "FPS", false));
        if (m.fps_01) d.push_back(dato(id + ".fps_01", {*m.fps_01}, "FPS", false));
        // A power reading of 1 W or less is not used as a divisor, since it would blow the ratio
        // up. At 120 FPS and 200 W the entry is 0.6 FPS/W.
        if (m.vatios && *m.vatios > 1.0f) d.push_back(dato(id + ".fps_vatio", {m.fps / *m.vatios}, "FPS/W", false));
        if (m.mhz) d.push_back(dato(id + ".mhz", {static_cast<double>(*m.mhz)}, "MHz", false));
        if (m.temp_max) d.push_back(dato(id + ".temp", {*m.temp_max}, "°C", true));
        if (m.vatios) d.push_back(dato(id + ".vatios", {*m.vatios}, "W", true));
        if (m.hotspot_max) d.push_back(dato(id + ".hotspot", {*m.hotspot_max}, "°C", true));
        if (m.vram_temp_max) d.push_back(dato(id + ".vram_temp", {*m.vram_temp_max}, "°C", true));
        if (m.voltaje_max) d.push_back(dato(id + ".voltaje", {*m.voltaje_max}, "V", true));
        // Reasons are kept once each, in the order they first appeared, because several
        // resolutions often report the same one.
        for (const auto& f : m.frenos)
            if (std::find(e_.frenos.begin(), e_.frenos.end(), f) == e_.frenos.end()) e_.frenos.push_back(f);
        e_.errores += m.errores;
        if (m.ventilador_max) e_.ventilador = std::max(e_.ventilador.value_or(0), *m.ventilador_max);
        lab.gpu.push_back(gpu_res(nombre, m));
    }

    // The scene ran on another adapter than the profile's card: the result names that one.
    void otra_grafica(const pcie::Medicion& m) {
        const std::string nombre = hw::grafica_integrada_de_cpu(m.adaptador, c_.hw.cpu_modelo);
        const std::string propia = clave(nombre), perfil = clave(c_.hw.gpu_modelo);
        // The names count as the same card when either key contains the other, so "GeForce RTX
        // 4070" matches "NVIDIA GeForce RTX 4070". An empty key also returns here: with a name
        // missing there is nothing to compare.
        if (propia.empty() || perfil.empty() || propia.find(perfil) != std::string::npos ||
            perfil.find(propia) != std::string::npos)
            return;
        auto& lab = c_.lab;
        // The more specific warning is used when the scene ran on an integrated adapter although
        // the profile names a card that is not one.
        Aviso a = aviso(m.tipo == "integrada" && !hw::es_integrada(c_.hw.gpu_modelo) ? "integrada_en_vez"
                                                                                      : "otra_grafica");
        a.texto = m.adaptador;
        lab.avisos.push_back(std::move(a));
        if (!lab.piezas) lab.piezas = Piezas{};
        lab.piezas->gpu_marca = graficos_editar::marca_gpu(m.adaptador);
        lab.piezas->gpu_modelo = m.adaptador;
        // Memory size and power are cleared along with the change of name, so that figures of the
        // profile's card do not stay beside another adapter.
        lab.piezas->gpu_vram_gb = 0;
        lab.piezas->gpu_w = std::nullopt;
        lab.gpu_modelo = nombre;
    }

    // Gathers one value per finished repetition in each list, then writes the entries after the
    // loop. A cancellation returns from inside the loop and drops the compute values gathered so
    // far; with no finished repetition nothing is written either.
    void calculo() {
        const std::uint32_t r = c_.opciones.repeticiones;
        const double inicio = base_ + 3 * s_, tramo = pg_ - 3 * s_;
        std::vector<double> lectura, escritura, copia, tflops, subida, bajada, latencia;
        std::uint64_t errores = 0;
        // Tells a memory check that found 0 errors, which gets an entry, from one that never
        // reported, which gets none.
        bool con_errores = false;
        std::optional<Calculo> ultimo;
        std::optional<Info> info;
        for (std::uint32_t k = 0; k < r; ++k) {
            auto salida = m_.calculo(k, r, inicio, tramo, c_.avisar);
            if (std::holds_alternative<CalculoCancelado>(salida)) {
                c_.estado->parar.store(true);
                return;
            }
            // A failing repetition ends the part; the finished ones still count.
            auto* hecho = std::get_if<CalculoHecho>(&salida);
            if (!hecho) break;
            const Calculo& x = hecho->calculo;
            lectura.push_back(x.lectura);
            escritura.push_back(x.escritura);
            copia.push_back(x.copia);
            tflops.push_back(x.tflops);
            if (x.errores_vram) {
                errores += *x.errores_vram;
                con_errores = true;
            }
            if (x.subida) subida.push_back(*x.subida);
            if (x.bajada) bajada.push_back(*x.bajada);
            // The latency figure is the last point of the curve, so it depends on the order in
            // which the points arrive.
            if (!x.curva.empty()) latencia.push_back(x.curva.back().ns);
            ultimo = x;
            if (hecho->info) info = hecho->info;
        }
        if (!ultimo) return;
        auto& lab = c_.lab;
        auto& d = lab.datos;
        d.push_back(dato("gpu.vram.lectura", lectura, "GB/s", false));
        d.push_back(dato("gpu.vram.escritura", escritura, "GB/s", false));
        d.push_back(dato("gpu.vram.copia", copia, "GB/s", false));
        if (!latencia.empty()) d.push_back(dato("gpu.vram.latencia", latencia, "ns", true));
        d.push_back(dato("gpu.tflops", tflops, "TFLOPS", false));
        if (con_errores) {
            d.push_back(dato("gpu.vram.errores", {static_cast<double>(errores)}, "", true));
            if (errores > 0) {
                Aviso a = aviso("vram_errores");
                a.n = static_cast<float>(errores);
                lab.avisos.push_back(std::move(a));
            }
        }
        if (!subida.empty()) d.push_back(dato("gpu.pcie.subida", subida, "GB/s", false));
        if (!bajada.empty()) d.push_back(dato("gpu.pcie.bajada", bajada, "GB/s", false));
        // The curve is replaced, not extended, and comes from the last finished repetition alone.
        // Block sizes are raised to at least 0 first, because converting a negative float to an
        // unsigned integer is undefined.
        lab.curva_gpu.clear();
        for (const auto& p : ultimo->curva)
            lab.curva_gpu.emplace_back(static_cast<std::uint32_t>(std::max(p.bloque, 0.0f)), p.ns);
        // Without adapter details integrada is false, so the check below still runs. With 256 MB
        // visible the setting reads "off (256 MB)"; with 16384 MB it reads "on (16 GB)".
        const bool integrada = info && info->tipo == "integrada";
        if (ultimo->visible_mb && ultimo->vram_mb && !integrada) {
            const std::uint64_t visible = *ultimo->visible_mb;
            if (visible < kVisibleSinRebar) {
                lab.ajustes.emplace_back("Resizable BAR", fmt::format("off ({} MB)", visible));
                lab.avisos.push_back(aviso("rebar"));
            } else {
                lab.ajustes.emplace_back("Resizable BAR",
                                         fmt::format("on ({} GB)", std::llround(static_cast<double>(visible) / 1024)));
            }
        }
    }

    // Writes the summary settings that need all the resolutions: merged errors and throttling
    // reasons, clocks and the highest sensor readings.
    void cierre() {
        auto& lab = c_.lab;
        if (e_.errores > 0) sumar_errores_gpu(lab, static_cast<float>(e_.errores));
        if (!e_.frenos.empty()) {
            std::string t;
            for (const auto& f : e_.frenos) t += (t.empty() ? "" : ", ") + f;
            lab.ajustes.emplace_back("Gráfica frenada por", t);
        }
        // Only the first resolution that has a clock reading is quoted; the others keep theirs in
        // their own entries.
        for (const auto& g : lab.gpu)
            if (g.mhz) {
                lab.ajustes.emplace_back("Gráfica MHz", fmt::format("{} MHz", *g.mhz));
                break;
            }
        if (e_.mhz_memoria) lab.ajustes.emplace_back("VRAM MHz", fmt::format("{} MHz", *e_.mhz_memoria));
        struct Maximo {
            const char* etiqueta;
            const char* sufijo;
            const char* formato;
        };
        // The dot in each suffix matters: "gpu.4k.vram_temp" ends in "_temp" and so is not taken
        // for a ".temp" entry. Voltage gets three decimals, as its differences are small.
        constexpr std::array<Maximo, 5> kMaximos = {{{"Gráfica temp. máx.", ".temp", "{:.1f} {}"},
                                                     {"Gráfica punto caliente máx.", ".hotspot", "{:.1f} {}"},
                                                     {"Gráfica temp. memoria máx.", ".vram_temp", "{:.1f} {}"},
                                                     {"Gráfica voltaje máx.", ".voltaje", "{:.3f} {}"},
                                                     {"Gráfica consumo máx.", ".vatios", "{:.1f} {}"}}};
        // Finds the highest stored value for each suffix among the "gpu." entries, which leaves
        // the "dx12." ones out. The pointer into lab.datos stays valid because only lab.ajustes
        // grows while it is in use.
        for (const auto& mx : kMaximos) {
            const Dato* mayor = nullptr;
            for (const auto& d : lab.datos)
                if (d.id.starts_with("gpu.") && d.id.ends_with(mx.sufijo) && (!mayor || d.valor > mayor->valor))
                    mayor = &d;
            if (mayor)
                lab.ajustes.emplace_back(mx.etiqueta, fmt::format(fmt::runtime(mx.formato), mayor->valor, mayor->unidad));
        }
        if (e_.ventilador) lab.ajustes.emplace_back("Gráfica ventilador máx.", fmt::format("{} RPM", *e_.ventilador));
    }

    Contexto& c_;
    Medidor& m_;
    double pg_ = 0, base_ = 0, s_ = 0;
    Escenas e_;
};

}  // namespace

void fase_gpu(Contexto& c, Medidor& m) { Grafica(c, m).correr(); }

// Repeats the scenes on DirectX 12 and stores them under "dx12.". Any stop returns at once and
// keeps the resolutions already done.
void fase_dx12(Contexto& c, Medidor& m) {
    const auto& p = c.pesos;
    // The phase takes whatever the processor, memory and graphics weights leave, split evenly.
    // With weights 2, 1 and 5 out of 10 it starts at 0.8 and each resolution gets about 0.067.
    const double inicio = (static_cast<double>(p.cpu) + p.ram + p.gpu) / p.total;
    const double tramo = (1.0 - inicio) / static_cast<double>(kResoluciones.size());
    auto& lab = c.lab;
    for (std::size_t i = 0; i < kResoluciones.size() && !c.estado->parar.load(); ++i) {
        const auto& res = kResoluciones[i];
        const double desde = inicio + static_cast<double>(i) * tramo;
        c.avisar("lab_dx12", desde);
        const auto avance = avance_fase("lab_dx12", desde, tramo, c.avisar);
        auto r = m.escena(res.ancho, res.alto, c.opciones.repeticiones, true, [&avance](float x) { avance(x); });
        if (auto* parada = std::get_if<pcie::Parada>(&r)) {
            std::visit(CasosParada{[&](const pcie::Cancelada&) { c.estado->parar.store(true); },
                             [&](const pcie::Fallo& f) { fallo(c, "dx12_fallo", f.texto); },
                             [&](const pcie::Calor& calor) { calor_gpu(c, calor); }},
                       *parada);
            return;
        }
        const auto& m_res = std::get<pcie::Medicion>(r);
        if (i == 0 && m_res.medida == "reloj") lab.ajustes.emplace_back("Medida de DirectX 12", "reloj");
        const std::string id = std::string("dx12.") + res.nombre;
        auto& d = lab.datos;
        d.push_back(dato(id + ".fps", m_res.fps_pasadas, "FPS", false));
        d.push_back(dato(id + ".fps_1", {m_res.fps_1}, "FPS", false));
        if (m_res.fps_01) d.push_back(dato(id + ".fps_01", {*m_res.fps_01}, "FPS", false));
        if (m_res.mhz) d.push_back(dato(id + ".mhz", {static_cast<double>(*m_res.mhz)}, "MHz", false));
        if (m_res.vatios && *m_res.vatios > 1.0f) d.push_back(dato(id + ".vatios", {*m_res.vatios}, "W", true));
        // Looks up the Vulkan result for the same resolution. It is missing if that scene did not
        // finish, and then no comparison is written. With 90 FPS here and 120 there the entry is
        // 75 %.
        const auto [hay_vulkan, vulkan] = buscar_dato(d, std::string("gpu.") + res.nombre + ".fps");
        const auto [hay_propio, propio] = buscar_dato(d, id + ".fps");
        // The stored figure is preferred so that both sides of the ratio come from entries built
        // by dato; the raw measurement is the fallback.
        const double fps = hay_propio ? propio : m_res.fps;
        if (hay_vulkan && m_res.fps > 0) d.push_back(dato(id + ".frente_vulkan", {100.0 * fps / vulkan}, "%", false));
        lab.dx12.push_back(gpu_res(res.nombre, m_res));
    }
}

}  // namespace bench::lab
