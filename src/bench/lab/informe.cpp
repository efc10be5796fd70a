/*
 * Turns a hardware profile, live readings and system settings into label and value pairs appended
 * to one list. informe_sistema collects the sources and passes them to informe_con, which fixes
 * the order of the pairs and delegates the processor and memory parts to helpers. Memory timings
 * come from the sensor data when it has a memory block, and otherwise from the hwinfo readings.
 * Zero or absent hardware figures mean unknown and drop their pair, while two of the Windows
 * settings fall back to a default.
 */
#include "bench/lab/informe.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "bench/estres_limites.hpp"
#include "hw/hw.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/servicio_sensores.hpp"
#include "plataforma/registro.hpp"

namespace bench::lab {

namespace {

// The first three paths are opened under hklm and kClaveJuego under hkcu, because game mode is a
// per-user setting.
constexpr std::string_view kClavePlanes = "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes";
constexpr std::string_view kClaveGraficos = "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
constexpr std::string_view kClaveIntegridad =
    "SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity";
constexpr std::string_view kClaveJuego = "Software\\Microsoft\\GameBar";

// The ids are lowercase and have no braces; buscar compares them byte by byte, so callers must
// lowercase what they read.
struct Nombrado {
    std::string_view id;
    std::string_view nombre;
};
constexpr Nombrado kPlanes[] = {
    {"381b4222-f694-41f0-9685-ff5bb260df2e", "Equilibrado"},
    {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "Alto rendimiento"},
    {"e9a42b02-d5df-448d-aa00-03f14749eb61", "Máximo rendimiento"},
    {"a1841308-3541-4fab-bc81-f71556f20b4a", "Economizador"},
};
// These names are suffixes: they carry their own leading space and separator because
// plan_de_energia appends them directly to the plan's name.
constexpr Nombrado kCapas[] = {
    {"ded574b5-45a0-4f42-8737-46345c09c238", " · Mejor rendimiento"},
    {"961cc777-2547-4f9d-8174-7d86181b8a7a", " · Mejor eficiencia energética"},
};

template <std::size_t N>
std::optional<std::string_view> buscar(const Nombrado (&tabla)[N], std::string_view id) {
    // A GUID written without braces has 36 characters, so no other length can match.
    if (id.size() != 36) return std::nullopt;
    for (const auto& e : tabla)
        if (e.id == id) return e.nombre;
    return std::nullopt;
}

// Trimming after the join removes the space left over when one part is empty; two empty parts give
// an empty string, which callers use to skip the pair.
std::string unir_recortado(std::string_view a, std::string_view b) {
    return std::string(nucleo::texto::recortar(std::string(a) + " " + std::string(b)));
}

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// Halves away from zero, saturated to the unsigned 32-bit range.
std::uint32_t redondear(double v) {
    const double r = std::round(v);
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(r > 0)) return 0;
    // Converting a double outside the target's range is undefined behaviour, so the ceiling is
    // applied before the cast.
    if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
}

// Limits must be present and above zero to be listed, while the plain values only need to be
// present.
void bloque_procesador(const sensores::Cpu& c, std::vector<ParTexto>& lista) {
    auto limite = [&](const char* etiqueta, const std::optional<sensores::Limite>& l, const char* unidad) {
        if (l && l->limite > 0) lista.emplace_back(etiqueta, fmt::format("{:.0f} {}", l->limite, unidad));
    };
    auto valor = [&](const char* etiqueta, const std::optional<float>& v, const char* formato) {
        // The format arrives as an argument, so fmt checks it at run time and throws if it is
        // malformed; each one passed below must suit a float.
        if (v) lista.emplace_back(etiqueta, fmt::format(fmt::runtime(formato), *v));
    };
    limite("PPT", c.ppt, "W");
    limite("TDC", c.tdc, "A");
    limite("EDC", c.edc, "A");
    valor("PL1", c.pl1, "{:.0f} W");
    valor("PL2", c.pl2, "{:.0f} W");
    valor("TjMax", c.tjmax, "{:.0f} °C");
    valor("FCLK", c.fclk, "{:.0f} MHz");
    valor("UCLK", c.uclk, "{:.0f} MHz");
    valor("MCLK", c.mclk, "{:.0f} MHz");
    valor("VSOC", c.soc_v, "{:.3f} V");
    valor("VDDG IOD", c.vddg_iod, "{:.3f} V");
    valor("VDDG CCD", c.vddg_ccd, "{:.3f} V");
    valor("VDDP", c.vddp, "{:.3f} V");
    valor("VDD MISC", c.misc_v, "{:.3f} V");
    if (c.uclk && c.mclk && *c.uclk > 0 && *c.mclk > 0) {
        const float u = *c.uclk, m = *c.mclk;
        // Clocks within 5% of MCLK count as equal, which absorbs jitter between readings. With
        // UCLK 1500 and MCLK 3000 the difference of 1500 exceeds 150, so the result is "1:2". The
        // checks above keep the division away from zero.
        lista.emplace_back("UCLK:MCLK", std::fabs(u - m) < m * 0.05f ? std::string("1:1") : fmt::format("1:{:.0f}", m / u));
    }
}

// Zero in any field means that the value is not known.
struct Principales {
    std::uint32_t mts = 0, cl = 0, trcd = 0, trp = 0, tras = 0;
};

void principales(const Principales& p, std::vector<ParTexto>& lista) {
    if (p.mts != 0) lista.emplace_back("RAM", fmt::format("{} MT/s", p.mts));
    // The four timings are printed together, as in "16-18-18-38", or not at all, since a partial
    // group could not be told apart.
    if (p.cl != 0 && p.trcd != 0 && p.trp != 0 && p.tras != 0)
        lista.emplace_back("tCL-tRCD-tRP-tRAS", fmt::format("{}-{}-{}-{}", p.cl, p.trcd, p.trp, p.tras));
}

// A memory block from the sensors wins outright: even if some of its fields are zero, the hwinfo
// readings are not used to fill them in.
void bloque_memoria(const FuentesInforme& f, std::vector<ParTexto>& lista) {
    if (f.sensores && f.sensores->cpu && f.sensores->cpu->ram) {
        const sensores::Ram& r = *f.sensores->cpu->ram;
        principales({r.mts, r.cl, r.trcd, r.trp, r.tras}, lista);
        const std::pair<const char*, std::uint32_t> tiempos[] = {
            {"tRC", r.trc},   {"tRFC", r.trfc}, {"tRRDS", r.trrds}, {"tRRDL", r.trrdl}, {"tFAW", r.tfaw},
            {"tWTRS", r.twtrs}, {"tWTRL", r.twtrl}, {"tWR", r.twr}, {"tRTP", r.trtp},   {"tCWL", r.cwl}};
        for (const auto& [etiqueta, v] : tiempos)
            if (v != 0) lista.emplace_back(etiqueta, std::to_string(v));
        // The two flags have no value for unknown, so they are listed only when nonzero tRC and
        // tCL show that timings were read.
        if (r.trc != 0 && r.cl != 0) {
            lista.emplace_back("GDM", r.gdm ? "on" : "off");
            lista.emplace_back("Command Rate", r.cmd2t ? "2T" : "1T");
        }
        // tRFC is in clock cycles and the clock runs at half the transfer rate, so one cycle lasts
        // 2000 / MT/s nanoseconds. 560 cycles at 6000 MT/s give 186.67, shown as "187 ns".
        if (r.trfc != 0 && r.mts != 0)
            lista.emplace_back("tRFC (ns)", fmt::format("{:.0f} ns", static_cast<double>(r.trfc) * 2000.0 / r.mts));
        return;
    }
    if (!f.hwinfo) return;
    const auto& l = *f.hwinfo;
    const auto mts = mts_de_reloj(l);
    // The last argument of each call is a plausibility ceiling, above which a reading is passed
    // over.
    const auto cl = valor_hwinfo(l, {"Tcas", "CAS Latency"}, 100);
    const auto trcd = valor_hwinfo(l, {"Trcd"}, 200);
    const auto trp = valor_hwinfo(l, {"Trp"}, 200);
    const auto tras = valor_hwinfo(l, {"Tras"}, 400);
    if (!mts && !cl && !trcd && !trp && !tras) return;
    // An absent timing becomes 0, which makes principales leave out the whole timing group but
    // still list the speed.
    auto entero = [](const std::optional<double>& v) { return v ? redondear(*v) : 0u; };
    principales({mts.value_or(0), entero(cl), entero(trcd), entero(trp), entero(tras)}, lista);
}

}  // namespace

// Tries the "KF" pattern first, because its speed is written in hundreds: "KF436C" holds 36 and
// gives 3600. Other references give their first run of exactly four digits between 2133 and 9600,
// so "X16-3200C14" skips 16 and gives 3200.
std::optional<std::uint32_t> mts_de_fabrica(std::string_view referencia) {
    std::string t(referencia);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // The length check covers the reads up to t[5].
    if (t.starts_with("KF") && t.size() >= 6) {
        const char a = t[2], b = t[3], c = t[4], d = t[5];
        // "KF400C" would read as 0 MT/s: no speed, so the digit runs decide.
        if ((a == '3' || a == '4' || a == '5') && es_digito(b) && es_digito(c) && d == 'C' && (b != '0' || c != '0'))
            return static_cast<std::uint32_t>(((b - '0') * 10 + (c - '0')) * 100);
    }
    std::size_t i = 0;
    while (i < t.size()) {
        if (!es_digito(t[i])) {
            ++i;
            continue;
        }
        std::size_t fin = i;
        while (fin < t.size() && es_digito(t[fin])) ++fin;
        if (fin - i == 4) {
            const auto v = static_cast<std::uint32_t>(std::stoul(t.substr(i, 4)));
            if (v >= 2133 && v <= 9600) return v;
        }
        // Jumps over the whole run, so the tail of a longer number is never tested: "13200" does
        // not give 3200.
        i = fin;
    }
    return std::nullopt;
}

std::optional<double> valor_hwinfo(const std::vector<gpu_extra::LecturaHwinfo>& lecturas,
                                   const std::vector<std::string_view>& nombres, double maximo) {
    // Readings form the outer loop, so when several match, their order in the list decides and not
    // the order of `nombres`.
    for (const auto& l : lecturas) {
        bool nombrada = false;
        for (auto n : nombres) nombrada = nombrada || nucleo::texto::iguales_sin_mayusculas_ascii(l.etiqueta_base, n);
        if (nombrada && std::isfinite(l.valor) && l.valor > 0 && l.valor <= maximo) return l.valor;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> mts_de_reloj(const std::vector<gpu_extra::LecturaHwinfo>& lecturas) {
    const auto v = valor_hwinfo(lecturas, {"Memory Clock"}, 6000);
    if (!v) return std::nullopt;
    // The clock is doubled and rounded in hundreds, which hides small drift: 1796.4 MHz gives
    // 35.93, then 36, and so 3600 MT/s.
    const std::uint32_t cientos = redondear(*v * 2 / 100);
    if (cientos > std::numeric_limits<std::uint32_t>::max() / 100) return std::numeric_limits<std::uint32_t>::max();
    return cientos * 100;
}

std::string plan_de_energia(plataforma::Registro& registro, bool con_bateria) {
    const auto clave = registro.abrir(plataforma::Raiz::hklm, kClavePlanes);
    if (!clave) return {};
    const std::string id = nucleo::texto::minusculas_ascii(clave.texto("ActivePowerScheme").value_or(""));
    std::string nombre;
    // A known id takes its name from the table, without consulting the name stored in the
    // registry.
    if (auto conocido = buscar(kPlanes, id)) {
        nombre = *conocido;
    } else if (!id.empty()) {
        // Stands as the name unless the plan's own subkey holds a usable one.
        nombre = "Personalizado";
        // A name that starts with "@" points into a resource file, which only Windows can read.
        if (const auto sub = clave.abrir(id)) {
            const auto propio = sub.texto("FriendlyName");
            if (propio && !propio->empty() && !propio->starts_with('@')) nombre = *propio;
        }
    }
    // Windows keeps one overlay for battery and another for mains power, so the power state picks
    // the value. An overlay that is not in kCapas adds nothing.
    const auto capa = nucleo::texto::minusculas_ascii(
        clave.texto(con_bateria ? "ActiveOverlayDcPowerScheme" : "ActiveOverlayAcPowerScheme").value_or(""));
    if (auto sufijo = buscar(kCapas, capa)) nombre += *sufijo;
    return nombre;
}

// The order of the statements is the order of the pairs in the report, so moving a block moves its
// lines.
void informe_con(const hw::Hw& h, std::string_view instrucciones, const FuentesInforme& f,
                 plataforma::Registro& registro, std::vector<ParTexto>& lista) {
    if (auto placa = unir_recortado(h.placa_marca, h.placa_modelo); !placa.empty()) lista.emplace_back("Placa base", placa);
    if (auto bios = std::string(nucleo::texto::recortar(h.bios_version)); !bios.empty()) {
        const auto fecha = std::string(nucleo::texto::recortar(h.bios_fecha));
        lista.emplace_back("BIOS", fecha.empty() ? bios : fmt::format("{} ({})", bios, fecha));
    }
    if (h.cpu_nucleos != 0 && h.cpu_hilos != 0)
        lista.emplace_back("Núcleos / hilos", fmt::format("{} / {}", h.cpu_nucleos, h.cpu_hilos));
    if (!instrucciones.empty()) lista.emplace_back("Instrucciones", std::string(instrucciones));
    if (f.sensores && !f.sensores->bloqueado && f.sensores->cpu) bloque_procesador(*f.sensores->cpu, lista);
    if (h.ram_gb != 0) {
        std::string capacidad = fmt::format("{} GB", h.ram_gb);
        if (!h.ram_tipo.empty()) capacidad += " " + h.ram_tipo;
        // The total is divided by the number of modules, which takes them to be equal: 32 GB in 2
        // modules gives "(2×16 GB)".
        if (h.ram_modulos != 0) capacidad += fmt::format(" ({}×{} GB)", h.ram_modulos, h.ram_gb / h.ram_modulos);
        lista.emplace_back("Capacidad", capacidad);
    }
    if (auto modulos = unir_recortado(h.ram_marca, h.ram_modelo); !modulos.empty()) lista.emplace_back("Módulos", modulos);
    // This is the speed in the part number; the "RAM" pair from bloque_memoria comes from live
    // readings, so the two can differ.
    if (auto fabrica = mts_de_fabrica(h.ram_modelo)) lista.emplace_back("RAM de fábrica", fmt::format("{} MT/s", *fabrica));
    bloque_memoria(f, lista);
    if (h.gpu_vram_gb > 0) lista.emplace_back("VRAM", fmt::format("{:.0f} GB", h.gpu_vram_gb));
    if (h.gpu_w) lista.emplace_back("Límite de consumo de la gráfica", fmt::format("{} W", *h.gpu_w));
    // A Linux system says what Linux has: its distribution and kernel, and no registry settings,
    // which have no source there.
    const bool windows = nucleo::texto::recortar(h.so).starts_with("Windows") || nucleo::texto::recortar(h.so).empty();
    // An empty system name counts as Windows, so only a name that says otherwise enters here, and
    // it returns before any registry access.
    if (!windows) {
        lista.emplace_back("Sistema", std::string(nucleo::texto::recortar(h.so)));
        if (auto nucleo_linux = std::string(nucleo::texto::recortar(h.so_build)); !nucleo_linux.empty())
            lista.emplace_back("Núcleo Linux", nucleo_linux);
        if (f.sensores && !f.sensores->bloqueado) lista.emplace_back("Sensores", plataforma::servicio_sensores::kNombre);
        return;
    }
    if (auto so = unir_recortado(h.so, h.so_build); !so.empty()) lista.emplace_back("Windows", so);

    if (auto plan = plan_de_energia(registro, f.con_bateria); !plan.empty()) lista.emplace_back("Plan de energía", plan);
    if (const auto graficos = registro.abrir(plataforma::Raiz::hklm, kClaveGraficos)) {
        // Only a stored 2 reads as on; when the value is missing the pair is left out, since no
        // state can be inferred.
        if (auto modo = graficos.numero("HwSchMode")) lista.emplace_back("Programación de GPU por hardware", *modo == 2 ? "on" : "off");
    }
    const auto integridad = registro.abrir(plataforma::Raiz::hklm, kClaveIntegridad);
    const auto activada = integridad ? integridad.numero("Enabled") : std::nullopt;
    // Unlike the pair above, this one is always listed on Windows: a missing key or value reads as
    // off.
    lista.emplace_back("Integridad de memoria", activada.value_or(0) != 0 ? "on" : "off");
    const auto juego = registro.abrir(plataforma::Raiz::hkcu, kClaveJuego);
    const auto modo_juego = juego ? juego.numero("AutoGameModeEnabled") : std::nullopt;
    // Here a missing key or value reads as on, because the fallback is 1.
    lista.emplace_back("Modo de juego", modo_juego.value_or(1) != 0 ? "on" : "off");
}

void informe_sistema(const hw::Hw& h, std::string_view instrucciones, std::vector<ParTexto>& lista,
                     gpu_extra::Memoria& lecturas, const gpu_extra::Origen& origen) {
    FuentesInforme f;
    f.sensores = gpu_extra::datos_sensores(lecturas);
    // The sensors are read first because they decide whether hwinfo is needed. This condition
    // mirrors the one in bloque_memoria, so the two have to change together; otherwise that
    // function would find neither source filled in.
    if (!(f.sensores && f.sensores->cpu && f.sensores->cpu->ram)) f.hwinfo = gpu_extra::leer_hwinfo(origen);
    f.con_bateria = estres::consultar_com();
    informe_con(h, instrucciones, f, *plataforma::registro(), lista);
}

}  // namespace bench::lab
