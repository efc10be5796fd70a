/*
 * Reads the main graphics card's live figures and hands out the sensor service's answers.
 * `leer_librerias_gpu` picks a source on its first successful load (amdgpu files, then NVML, then
 * Intel's energy counter) and keeps it in `Libreria`, so later calls go straight to the matching
 * `leer`. The card is the one `elegir_adaptador` chooses, matched to a source by PCI bus number.
 * Power is smoothed or derived from earlier samples, so the loaded state must survive between
 * calls. `datos_sensores` is a separate path: a short-lived cache that lets one caller at a time
 * query the service.
 */
#include "hw/gpu_extra.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <variant>

#include "nucleo/contexto.hpp"
#include "hw/gpu_comun.hpp"
#include "plataforma/graficas_sensores.hpp"

namespace gpu_extra {

namespace gs = plataforma::graficas_sensores;
using comun::numero;
using comun::un_decimal;
using namespace std::chrono_literals;
using Mono = nucleo::reloj::Mono;

namespace {

// Pause after a load that found no source; a source once found is kept and not searched for again.
constexpr auto kEntreCargas = 180s;
constexpr auto kReusoAmd = 300ms;
constexpr auto kVentanaPotencia = 3s;
// Two ages for the same cached answer: under 900 ms it serves everyone, under 5 s it serves only
// callers who find a query already running.
constexpr auto kFrescoSensores = 900ms;
constexpr auto kViejoSensores = 5s;
// Far above any PCIe generation: a larger link speed is a garbled file, not a reading.
constexpr double kMaxGts = 1000;



// ---- library state ----

struct Amd {
    fs::path carpeta;
    fs::path hwmon;
    MuestrasPotencia potencia;
    std::optional<std::pair<Mono::time_point, LecturaDriver>> ultima;
};

using NvmlDevice = void*;
// The function pointers come from `lib`, so the two are kept together. Each call returns 0 on
// success. `reloj` alone may stay null after a successful load; the others are resolved or the
// load fails.
struct Nvml {
    std::shared_ptr<gs::Biblioteca> lib;
    NvmlDevice dispositivo = nullptr;
    int (*temperatura)(NvmlDevice, int, unsigned*) = nullptr;
    int (*consumo)(NvmlDevice, unsigned*) = nullptr;
    int (*generacion)(NvmlDevice, unsigned*) = nullptr;
    int (*anchura)(NvmlDevice, unsigned*) = nullptr;
    int (*razones)(NvmlDevice, unsigned long long*) = nullptr;
    int (*reloj)(NvmlDevice, int, unsigned*) = nullptr;
};

struct Intel {
    fs::path hwmon;
    PotenciaPorEnergia potencia;
};

// Reached through the running application's lookup, not its hardware state: a maker's library,
// once loaded, is the process's (loading it again hands back the same one), so nothing here is one
// application's data; the lookup only spares a caller deep in a reading from carrying it.
struct Libreria {
    // Guards `estado` and `intento`, and is held through loading and reading, because a reading
    // changes the stored samples.
    std::mutex m;
    std::variant<std::monostate, Amd, Nvml, Intel> estado;
    std::optional<Mono::time_point> intento;
};

// NVML fills this through a bare pointer, so field order, types and array sizes must match the
// struct that `nvmlDeviceGetPciInfo_v3` writes. Only `bus` is read here.
struct PciInfo {
    char bus_id_antiguo[16];
    unsigned dominio;
    unsigned bus;
    unsigned dispositivo;
    unsigned id;
    unsigned id_subsistema;
    char bus_id[32];
};

// Looks up a symbol and casts it to the pointer type of `destino`. Nothing checks the signature,
// so the declared type must be the function's real one. A missing symbol leaves `destino` null.
template <class F>
bool resolver(gs::Biblioteca& b, const char* nombre, F& destino) {
    destino = reinterpret_cast<F>(b.simbolo(nombre));
    return destino != nullptr;
}

// With a bus, walks NVML's devices until one sits on it and gives nothing if none does, so a
// second NVIDIA card is not reported as the main one. Without a bus, takes device 0.
std::optional<Nvml> abrir_nvml(std::optional<std::uint32_t> bus) {
    auto lib = gs::cargar_nvml();
    if (!lib) return std::nullopt;
    Nvml n;
    n.lib = lib;
    int (*iniciar)() = nullptr;
    int (*por_indice)(unsigned, NvmlDevice*) = nullptr;
    if (!resolver(*lib, "nvmlInit_v2", iniciar) || !resolver(*lib, "nvmlDeviceGetHandleByIndex_v2", por_indice))
        return std::nullopt;
    if (iniciar() != 0) return std::nullopt;
    if (bus) {
        int (*cuenta)(unsigned*) = nullptr;
        int (*pci)(NvmlDevice, PciInfo*) = nullptr;
        if (!resolver(*lib, "nvmlDeviceGetCount_v2", cuenta) || !resolver(*lib, "nvmlDeviceGetPciInfo_v3", pci))
            return std::nullopt;
        unsigned total = 0;
        if (cuenta(&total) != 0) return std::nullopt;
        for (unsigned i = 0; i < total && !n.dispositivo; ++i) {
            NvmlDevice d = nullptr;
            PciInfo info{};
            if (por_indice(i, &d) == 0 && pci(d, &info) == 0 && info.bus == *bus) n.dispositivo = d;
        }
        if (!n.dispositivo) return std::nullopt;
    } else if (por_indice(0, &n.dispositivo) != 0) {
        return std::nullopt;
    }
    if (!resolver(*lib, "nvmlDeviceGetTemperature", n.temperatura) ||
        !resolver(*lib, "nvmlDeviceGetPowerUsage", n.consumo) ||
        !resolver(*lib, "nvmlDeviceGetCurrPcieLinkGeneration", n.generacion) ||
        !resolver(*lib, "nvmlDeviceGetCurrPcieLinkWidth", n.anchura))
        return std::nullopt;
    // The same mask is exported under either name depending on the driver, so the second is tried
    // only when the first is missing.
    if (!resolver(*lib, "nvmlDeviceGetCurrentClocksEventReasons", n.razones) &&
        !resolver(*lib, "nvmlDeviceGetCurrentClocksThrottleReasons", n.razones))
        return std::nullopt;
    // The result is ignored on purpose: without this symbol the clocks are left out and everything
    // else still works.
    resolver(*lib, "nvmlDeviceGetClockInfo", n.reloj);
    return n;
}

bool coincide(const gs::Tarjeta& t, std::optional<std::uint32_t> bus) { return !bus || t.bus == *bus; }

// The order decides which source wins. The AMD and Intel branches also require the very file their
// `leer` cannot do without, so a card that lacks it falls through to the next source. When no main
// adapter can be chosen, `bus` is empty and the first suitable card is taken.
std::variant<std::monostate, Amd, Nvml, Intel> cargar(const Origen& o) {
    const auto lista = gs::tarjetas(o.raiz);
    std::optional<std::uint32_t> bus;
    if (auto a = elegir_adaptador(lista)) bus = a->bus;
    for (const auto& t : lista)
        if (t.controlador == "amdgpu" && t.hwmon && coincide(t, bus) && numero<std::int64_t>(*t.hwmon / "temp1_input"))
            return Amd{t.carpeta, *t.hwmon, {}, {}};
    if (auto n = abrir_nvml(bus)) return std::move(*n);
    for (const auto& t : lista)
        if ((t.controlador == "i915" || t.controlador == "xe") && t.hwmon && coincide(t, bus) &&
            numero<std::uint64_t>(*t.hwmon / "energy1_input"))
            return Intel{*t.hwmon, {}};
    return std::monostate{};
}

// Both bounds are inclusive; a missing, infinite or NaN value gives nothing.
std::optional<float> entre(std::optional<double> v, double minimo, double maximo) {
    if (!v || !std::isfinite(*v) || *v < minimo || *v > maximo) return std::nullopt;
    return static_cast<float>(*v);
}

// A call within 300 ms of the last full reading gets that reading again, which also keeps close
// calls from crowding the power samples. Without `temp1_input` there is no reading at all; any
// other missing file only leaves its own field empty.
std::optional<LecturaDriver> leer(Amd& a, Mono::time_point ahora) {
    if (a.ultima && ahora - a.ultima->first < kReusoAmd && ahora >= a.ultima->first) return a.ultima->second;
    auto edge = numero<std::int64_t>(a.hwmon / "temp1_input");
    if (!edge) return std::nullopt;
    LecturaDriver l;
    auto temp = [&](int n) -> std::optional<double> {
        auto v = numero<std::int64_t>(a.hwmon / fmt::format("temp{}_input", n));
        return v ? std::optional<double>(*v / 1000.0) : std::nullopt;
    };
    // amdgpu names its sensors; an older card has only the edge one.
    for (int n = 1; n <= 3; ++n) {
        // Without a label, sensor 1 counts as the edge one and sensors 2 and 3 match no name, so
        // they are dropped.
        auto etiqueta = gs::atributo(a.hwmon / fmt::format("temp{}_label", n)).value_or(n == 1 ? "edge" : "");
        auto v = entre(temp(n), 1, 149);
        if (etiqueta == "edge") l.temp = v;
        else if (etiqueta == "junction") l.hotspot = v;
        else if (etiqueta == "mem") l.vram_temp = v;
    }
    auto potencia = numero<std::uint64_t>(a.hwmon / "power1_average");
    if (!potencia) potencia = numero<std::uint64_t>(a.hwmon / "power1_input");
    // The file is in microwatts: 120000000 becomes 120 W. Values under 1 W are not sampled, so
    // they cannot pull the median down.
    if (potencia && *potencia / 1e6 >= 1) a.potencia.anadir(ahora, static_cast<float>(*potencia / 1e6));
    if (auto w = a.potencia.valor(ahora)) l.consumo_w = std::round(*w);
    if (auto f = numero<std::uint64_t>(a.hwmon / "fan1_input"); f && *f >= 1 && *f <= UINT32_MAX)
        l.ventilador = static_cast<std::uint32_t>(*f);
    if (auto mv = numero<std::uint64_t>(a.hwmon / "in0_input"); mv && *mv >= 1) l.voltaje = static_cast<float>(*mv / 1000.0);
    auto dpm = [&](const char* n) -> std::optional<float> {
        auto t = gs::texto(a.carpeta / n);
        auto v = t ? nivel_actual_dpm(*t) : std::nullopt;
        return v && *v >= 1 && *v <= 9999 ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
    };
    l.mhz = dpm("pp_dpm_sclk");
    l.mem_mhz = dpm("pp_dpm_mclk");
    auto vel = gs::atributo(a.carpeta / "current_link_speed");
    auto lanes = numero<std::uint32_t>(a.carpeta / "current_link_width");
    // Link speed and width are reported together or not at all: "16.0 GT/s PCIe" with width 16
    // becomes 16000, then generation 4, giving the pair 4 and 16.
    if (vel && lanes && *lanes >= 1)
        if (auto s = velocidad_enlace(*vel))
            if (auto g = generacion_pcie(*s)) l.pcie = std::pair{*g, *lanes};
    a.ultima = std::pair{ahora, l};
    return l;
}

std::optional<LecturaDriver> leer(Nvml& n) {
    LecturaDriver l;
    unsigned long long razones = 0;
    // A failed query counts as no brakes, so the other figures are still read.
    if (n.razones(n.dispositivo, &razones) != 0) razones = 0;
    l.frenos = frenos_nvidia(razones);
    unsigned v = 0;
    if (n.temperatura(n.dispositivo, 0, &v) == 0 && v != 0) l.temp = static_cast<float>(v);
    // NVML answers in milliwatts: 85500 becomes 85.5 W.
    if (n.consumo(n.dispositivo, &v) == 0) l.consumo_w = static_cast<float>(v / 1000.0);
    unsigned g = 0, w = 0;
    if (n.generacion(n.dispositivo, &g) == 0 && n.anchura(n.dispositivo, &w) == 0 && g && w) l.pcie = std::pair{g, w};
    if (n.reloj) {
        if (n.reloj(n.dispositivo, 0, &v) == 0 && v) l.mhz = static_cast<float>(v);
        if (n.reloj(n.dispositivo, 2, &v) == 0 && v) l.mem_mhz = static_cast<float>(v);
    }
    return l;
}

// The card gives accumulated energy, not power, so each call feeds the counter in joules with the
// time in seconds, and `PotenciaPorEnergia` works out the watts between calls.
std::optional<LecturaDriver> leer(Intel& i, Mono::time_point ahora) {
    auto uj = numero<std::uint64_t>(i.hwmon / "energy1_input");
    if (!uj) return std::nullopt;
    const double s = std::chrono::duration<double>(ahora.time_since_epoch()).count();
    i.potencia.anadir(static_cast<double>(*uj) / 1e6, s);
    LecturaDriver l;
    l.consumo_w = i.potencia.ultima;
    if (auto t = numero<std::int64_t>(i.hwmon / "temp1_input")) l.temp = entre(*t / 1000.0, 0.001, 149.999);
    if (auto f = numero<std::uint64_t>(i.hwmon / "fan1_input"); f && *f > 0 && *f < 20000)
        l.ventilador = static_cast<std::uint32_t>(*f);
    return l;
}

// The age must be strictly below `d`, and a stamp later than `ahora` counts as stale, so an answer
// from the future is not kept alive.
bool menor_que(const std::optional<std::pair<Mono::time_point, std::optional<sensores::Datos>>>& s,
               Mono::time_point ahora, Mono::duration d) {
    return s && ahora >= s->first && ahora - s->first < d;
}

}  // namespace

// ---- the card ----

std::string luid_de(std::uint32_t dominio, std::uint32_t bus, std::uint32_t dispositivo, std::uint32_t funcion) {
    // Packs bus, device and function as PCI does, with 5 bits for the device and 3 for the
    // function: bus 1, device 2, function 1 gives 0x111, so the text ends in 0x00000111.
    const std::uint32_t bajo = (bus << 8) | ((dispositivo & 0x1F) << 3) | (funcion & 7);
    return fmt::format("luid_0x{:08x}_0x{:08x}", dominio, bajo);
}

// Takes the card with the most memory; on a tie the later one wins. If even that card reports 0,
// there is no choice. `indice` is the position in the span received, so it is only valid for that
// same list.
std::optional<AdaptadorElegido> elegir_adaptador(std::span<const gs::Tarjeta> tarjetas) {
    std::optional<std::size_t> elegido;
    for (std::size_t i = 0; i < tarjetas.size(); ++i)
        if (!elegido || tarjetas[i].vram >= tarjetas[*elegido].vram) elegido = i;
    if (!elegido || tarjetas[*elegido].vram == 0) return std::nullopt;
    const auto& t = tarjetas[*elegido];
    AdaptadorElegido a;
    a.luid = luid_de(t.dominio, t.bus, t.dispositivo, t.funcion);
    a.vram_gb = un_decimal(static_cast<double>(t.vram) / static_cast<double>(1ull << 30));
    a.bus = t.bus;
    a.indice = *elegido;
    return a;
}

std::optional<AdaptadorElegido> adaptador(const Origen& o) {
    const auto lista = gs::tarjetas(o.raiz);
    return elegir_adaptador(lista);
}

// ---- readings ----

std::optional<std::uint32_t> nivel_actual_dpm(std::string_view t) {
    // The line marked with an asterisk is the level in use, and the first such line decides: "0:
    // 500Mhz" followed by "1: 2100Mhz *" gives 2100. If it has no number or another unit, the
    // answer is nothing rather than a later line.
    while (!t.empty()) {
        auto fin = t.find('\n');
        std::string_view linea = t.substr(0, fin);
        t = fin == std::string_view::npos ? std::string_view{} : t.substr(fin + 1);
        if (linea.find('*') == std::string_view::npos) continue;
        auto dos = linea.find(':');
        if (dos == std::string_view::npos) return std::nullopt;
        std::string_view v = linea.substr(dos + 1);
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        std::uint32_t mhz = 0;
        auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), mhz);
        if (e != std::errc() || p == v.data()) return std::nullopt;
        std::string_view resto(p, static_cast<std::size_t>(v.data() + v.size() - p));
        std::string unidad;
        for (char c : resto)
            if (c != ' ' && c != '*') unidad += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (unidad != "mhz") return std::nullopt;
        return mhz;
    }
    return std::nullopt;
}

// Accepts several scales: 0 to 5 is a zero-based generation, and the rest is the speed in tenths
// or thousandths of GT/s, so 80 and 8000 both give 3.
std::optional<std::uint32_t> generacion_pcie(std::int64_t s) {
    if (s >= 0 && s <= 5) return static_cast<std::uint32_t>(s + 1);
    switch (s) {
    case 25: case 2500: return 1;
    case 50: case 5000: return 2;
    case 80: case 8000: return 3;
    case 160: case 16000: return 4;
    case 320: case 32000: return 5;
    case 640: case 64000: return 6;
    default: return std::nullopt;
    }
}

// Returns thousandths of GT/s, which `generacion_pcie` understands: "2.5 GT/s PCIe" gives 2500.
// Text after the unit is ignored.
std::optional<std::int64_t> velocidad_enlace(std::string_view t) {
    double gts = 0;
    auto [p, e] = std::from_chars(t.data(), t.data() + t.size(), gts);
    if (e != std::errc() || !std::isfinite(gts) || gts <= 0 || gts > kMaxGts) return std::nullopt;
    std::string_view resto(p, static_cast<std::size_t>(t.data() + t.size() - p));
    if (!resto.starts_with(" GT/s")) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(gts * 1000));
}

// Works on its own copy because it sorts. The vector must not be empty. An even count averages the
// middle two: 90, 100, 110 and 200 give 105.
float mediana(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void MuestrasPotencia::anadir(Mono::time_point t, float w) { cola.emplace_back(t, w); }

// Drops samples older than 3 s but keeps the newest whatever its age, so a gap between calls still
// yields a value. With samples at 0, 1 and 4.5 s and the time at 4.5 s, only the last remains.
std::optional<float> MuestrasPotencia::valor(Mono::time_point ahora) {
    while (cola.size() >= 2 && ahora - cola.front().first > kVentanaPotencia) cola.pop_front();
    if (cola.empty()) return std::nullopt;
    std::vector<float> v;
    for (const auto& [t, w] : cola) v.push_back(w);
    return mediana(std::move(v));
}

// Average power is energy gained over time passed: 100 J at 10 s and 130 J at 12 s give 15 W. A
// counter that went back, or a result of 2000 W or more, leaves `ultima` as it was, while the new
// point still becomes the base for the next step.
void PotenciaPorEnergia::anadir(double julios, double segundos) {
    if (anterior && segundos - anterior->second > 0.05) {
        const double p = (julios - anterior->first) / (segundos - anterior->second);
        if (p >= 0 && p < 2000) ultima = static_cast<float>(std::round(p));
    }
    anterior = std::pair{julios, segundos};
}

// Several bits can share one word, which appears once: 0x60 gives only "calor", and 0x24 gives
// "consumo" and "calor".
std::vector<std::string> frenos_nvidia(std::uint64_t m) {
    std::vector<std::string> r;
    if (m & 0x4) r.emplace_back("consumo");
    if (m & (0x20 | 0x40)) r.emplace_back("calor");
    if (m & (0x8 | 0x80)) r.emplace_back("hardware");
    return r;
}

// The input is in 1/256 of a degree: 11552 is 45.125 and gives 45.1. Zero, negatives and 150 or
// more give nothing.
std::optional<float> temp_256(std::int32_t crudo) {
    const double c = crudo / 256.0;
    if (!(c > 0 && c < 150)) return std::nullopt;
    return un_decimal(c);
}

std::optional<LecturaDriver> leer_librerias_gpu(const Origen& o) {
    auto& l = nucleo::contexto().pieza<Libreria>();  // a loaded library is the process's (see Libreria)
    std::lock_guard g(l.m);
    const auto ahora = nucleo::reloj::monotono();
    if (std::holds_alternative<std::monostate>(l.estado)) {
        if (l.intento && ahora >= *l.intento && ahora - *l.intento < kEntreCargas) return std::nullopt;
        // Stamped before loading, so the pause counts from the start of the attempt and holds even
        // if the load throws.
        l.intento = ahora;
        l.estado = cargar(o);
    }
    return std::visit(
        [&](auto& e) -> std::optional<LecturaDriver> {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, std::monostate>) return std::nullopt;
            else if constexpr (std::is_same_v<T, Nvml>) return leer(e);
            else return leer(e, ahora);
        },
        l.estado);
}

// Reports only what is already loaded and never starts a load. The cases are positions in the
// `estado` variant, so reordering its types means changing these numbers too.
Fabricante fabricante_cargado() {
    auto& l = nucleo::contexto().pieza<Libreria>();  // a loaded library is the process's (see Libreria)
    std::lock_guard g(l.m);
    switch (l.estado.index()) {
    case 1: return Fabricante::amd;
    case 2: return Fabricante::nvidia;
    case 3: return Fabricante::intel;
    default: return Fabricante::ninguno;
    }
}

// ---- the sensor service's reading ----

std::optional<sensores::Datos> datos_sensores(Memoria& m) {
    auto& c = m.sensores;
    {
        std::lock_guard g(c.m);
        if (menor_que(c.slot, nucleo::reloj::monotono(), kFrescoSensores)) return c.slot->second;
    }
    // `pidiendo` is held for the whole query, while `c.m` covers only touching the slot, so
    // readers of the cache do not wait on the socket. `c.m` is always released before waiting for
    // `pidiendo`, which keeps the two from deadlocking.
    std::unique_lock pidiendo(c.pidiendo, std::try_to_lock);
    if (!pidiendo.owns_lock()) {
        // Another caller is on the socket: a reading up to 5 s old beats queueing behind it.
        {
            std::lock_guard g(c.m);
            if (menor_que(c.slot, nucleo::reloj::monotono(), kViejoSensores)) return c.slot->second;
        }
        pidiendo.lock();
    }
    {
        // Looks again because the caller just waited for may have stored a fresh answer; without
        // this, every queued caller would repeat the query.
        std::lock_guard g(c.m);
        if (menor_que(c.slot, nucleo::reloj::monotono(), kFrescoSensores)) return c.slot->second;
    }
    auto d = sensores::leer();
    std::lock_guard g(c.m);
    // An empty answer is stored too, so a failing service is asked again only after 900 ms. The
    // stamp is taken after the query, so a slow one does not arrive already stale.
    c.slot = std::pair{nucleo::reloj::monotono(), d};
    return d;
}

// Makes the next `datos_sensores` call query the service instead of answering from the slot. It
// takes only the slot's mutex, so it does not wait for a query in progress.
void olvidar_datos_sensores(Memoria& m) {
    auto& c = m.sensores;
    std::lock_guard g(c.m);
    c.slot.reset();
}

}  // namespace gpu_extra
