/*
 * Reads the outside sensor sources and reduces their answers to LecturaFuente records, leaving a
 * field empty when the source gave no usable value. The entry point walks the sources in a fixed
 * order and returns the records in that order, which is their priority. Fetching is kept apart
 * from parsing: the leer_ functions open a mapping or send a request, then hand the bytes or nodes
 * to functions that work on plain data. Shared-memory images are read by offset, so their header
 * figures are checked against the image size before an entry is touched. The only state used
 * between calls is in Memoria.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "hw/gpu_extra.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/graficas_sensores.hpp"
#include "plataforma/servicio_sensores.hpp"

namespace gpu_extra {

namespace gs = plataforma::graficas_sensores;
using namespace std::chrono_literals;
using nucleo::texto::iguales_sin_mayusculas_ascii;

namespace {

// Without this pause, live readings would keep waiting up to `espera_lhm` for a port that just
// failed to answer.
constexpr auto kSilencioLhm = 15s;
// In seconds, like the poll time stored in the image it is compared with.
constexpr std::int64_t kHwinfoParado = 30;

// Does no bounds check: the caller must have proved that pos + sizeof(T) lies inside the image.
// The bytes are taken in the machine's own order.
template <class T>
T leer_le(std::span<const std::uint8_t> b, std::size_t pos) {
    T v{};
    // Copied rather than read through a cast pointer, because fields need not be aligned: the poll
    // time is eight bytes at offset 12.
    std::memcpy(&v, b.data() + pos, sizeof(T));
    return v;
}

// A fixed-size text field: up to its first zero byte.
std::string campo(std::span<const std::uint8_t> b, std::size_t pos, std::size_t largo) {
    // The whole field must lie inside the image. With no zero byte in it, find stops at the
    // field's end and the full width is the text.
    auto c = b.subspan(pos, largo);
    auto fin = std::find(c.begin(), c.end(), std::uint8_t{0});
    return texto_latin1(c.first(static_cast<std::size_t>(fin - c.begin())));
}

// True when `cuenta` entries of `paso` bytes starting at `inicio` end within the region: 32 + 2 *
// 1324 = 2680 fits an image of 2680 bytes but not one of 2679.
bool cabe(std::uint64_t inicio, std::uint64_t cuenta, std::uint64_t paso, std::size_t region) {
    // Every figure comes from the image: a product or sum that wraps must not pass for a small one.
    if (paso != 0 && cuenta > (UINT64_MAX - inicio) / paso) return false;
    return inicio + cuenta * paso <= region;
}

}  // namespace

// The name does not count as a value. A field added to the record must be added to this list too,
// or a source giving only that field would count as empty.
bool LecturaFuente::vacia() const {
    for (auto v : {cpu_temp, cpu_consumo_w, ram_temp, gpu_temp, gpu_hotspot, gpu_vram_temp, gpu_consumo_w, gpu_mhz,
                   gpu_mem_mhz, gpu_ventilador, fps, frametime_ms, cpu_vcore, cpu_ventilador, placa_vrm, placa_chipset,
                   placa_sistema, placa_bomba, cpu_mhz, cpu_ppt, cpu_tdc, cpu_edc, cpu_soc_v, cpu_fclk})
        if (v) return false;
    return true;
}

// ---- the sensor service ----

std::optional<LecturaFuente> fuente_sensores(const sensores::Datos& d) {
    if (d.bloqueado) return std::nullopt;
    // Empty records stand in for a missing processor or board, so the lines below need no check of
    // their own.
    const sensores::Cpu c = d.cpu.value_or(sensores::Cpu{});
    const sensores::Placa p = d.placa.value_or(sensores::Placa{});
    // The value of the first entry with exactly this name, upper and lower case told apart.
    auto primera = [](const std::vector<sensores::Lectura>& l, std::string_view n) -> std::optional<float> {
        for (const auto& x : l)
            if (x.nombre == n) return x.valor;
        return std::nullopt;
    };
    LecturaFuente f;
    f.nombre = plataforma::servicio_sensores::kNombre;
    f.cpu_temp = c.temp;
    // Without a main temperature, the hottest of the listed ones is used.
    if (!f.cpu_temp && !c.temps.empty()) f.cpu_temp = *std::max_element(c.temps.begin(), c.temps.end());
    f.cpu_consumo_w = c.vatios;
    if (!d.ram_temps.empty()) f.ram_temp = *std::max_element(d.ram_temps.begin(), d.ram_temps.end());
    // The measured core voltage comes first, then the requested one (vid), and the board's own
    // "Vcore" reading last.
    f.cpu_vcore = c.vcore ? c.vcore : c.vid ? c.vid : primera(p.voltajes, "Vcore");
    f.cpu_ventilador = primera(p.ventiladores, "CPU");
    f.placa_bomba = primera(p.ventiladores, "Bomba");
    f.placa_vrm = primera(p.temps, "VRM");
    if (!f.placa_vrm) f.placa_vrm = c.vrm_temp;
    f.placa_chipset = primera(p.temps, "Chipset");
    f.placa_sistema = primera(p.temps, "Sistema");
    // The fastest core's clock. Values outside 1..7000 are skipped before comparing, since one
    // wild figure would win the maximum: 4200, 5100 and 65535 give 5100.
    for (const auto& n : c.nucleos)
        if (n.mhz && *n.mhz >= 1 && *n.mhz <= 7000 && (!f.cpu_mhz || static_cast<float>(*n.mhz) > *f.cpu_mhz))
            f.cpu_mhz = static_cast<float>(*n.mhz);
    // The limits become a percentage used: 71 against a limit of 142 gives 50. The negated test
    // rejects a limit of zero or NaN as well as a negative one, so the division is never by zero.
    auto pct = [](const std::optional<sensores::Limite>& l) -> std::optional<float> {
        if (!l || !(l->limite > 0)) return std::nullopt;
        return l->valor / l->limite * 100.0f;
    };
    f.cpu_ppt = pct(c.ppt);
    f.cpu_tdc = pct(c.tdc);
    f.cpu_edc = pct(c.edc);
    f.cpu_soc_v = c.soc_v;
    if (c.fclk && *c.fclk > 0) f.cpu_fclk = c.fclk;
    if (f.vacia()) return std::nullopt;
    return f;
}

std::optional<LecturaFuente> fuente_driver(const LecturaDriver& l, Fabricante fab) {
    LecturaFuente f;
    // The last name is also what `ninguno` falls into; the return at the end keeps that record
    // from getting out.
    f.nombre = fab == Fabricante::amd ? "Driver AMD" : fab == Fabricante::nvidia ? "Driver NVIDIA" : "Driver Intel";
    f.gpu_temp = l.temp;
    f.gpu_hotspot = l.hotspot;
    f.gpu_vram_temp = l.vram_temp;
    f.gpu_consumo_w = l.consumo_w;
    f.gpu_mhz = l.mhz;
    f.gpu_mem_mhz = l.mem_mhz;
    if (l.ventilador) f.gpu_ventilador = static_cast<float>(*l.ventilador);
    // Throttle reasons, voltage and PCIe link have no field in the record, so a reading holding
    // only those counts as empty.
    if (fab == Fabricante::ninguno || f.vacia()) return std::nullopt;
    return f;
}

// ---- the hardware monitor's web source ----

std::optional<float> valor_lhm(std::string_view t) {
    // Keeps the leading run of digits, signs and separators: "45,3 °C" leaves "45,3". Text
    // starting with anything else, even a space, leaves nothing and gives none.
    std::string s;
    for (char c : t) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '.')) break;
        s += c;
    }
    // With both separators present, the later one is the decimal mark and the other is dropped:
    // "1.234,5" and "1,234.5" both become 1234.5. A comma with no point is a decimal mark.
    if (s.find(',') != std::string::npos) {
        const auto coma = s.rfind(','), punto = s.rfind('.');
        std::string r;
        if (punto == std::string::npos || coma > punto) {
            for (char c : s)
                if (c != '.') r += c == ',' ? '.' : c;
        } else {
            for (char c : s)
                if (c != ',') r += c;
        }
        s = std::move(r);
    }
    if (s.empty()) return std::nullopt;
    float v = 0;
    // from_chars ignores the locale and knows only the point as decimal mark, hence the rewriting
    // above.
    auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole kept text must be the number: "1-2" or "4.5.6" are not values.
    if (e != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

void aplanar_lhm(const Json& j, std::vector<NodoLhm>& nodos) {
    if (!j.is_object()) return;
    auto id = j.find("SensorId");
    auto tipo = j.find("Type");
    // RawValue wins whenever the key exists; Value is not tried if RawValue turns out not to be a
    // string or a number in text.
    auto valor = j.contains("RawValue") ? j.find("RawValue") : j.find("Value");
    if (id != j.end() && id->is_string() && tipo != j.end() && tipo->is_string() && valor != j.end() &&
        valor->is_string()) {
        if (auto v = valor_lhm(valor->get_ref<const std::string&>())) {
            NodoLhm n{id->get<std::string>(), tipo->get<std::string>(), {}, *v};
            if (auto t = j.find("Text"); t != j.end() && t->is_string()) n.texto = t->get<std::string>();
            nodos.push_back(std::move(n));
        }
    }
    // Children are walked even when the node itself gave no reading, as a grouping node does. A
    // parent lands before its children, so `nodos` keeps the tree's order.
    if (auto h = j.find("Children"); h != j.end() && h->is_array())
        for (const auto& c : *h) aplanar_lhm(c, nodos);
}

std::optional<float> buscar_lhm(const std::vector<NodoLhm>& nodos, std::string_view tipo,
                                std::span<const std::string> prefijos, std::span<const char* const> candidatos) {
    // Candidates form the outer loop, so their order decides: the first name wins over a later one
    // even if the later one's node comes earlier in the tree. With no prefixes nothing matches.
    for (const char* c : candidatos)
        for (const auto& n : nodos) {
            if (n.tipo != tipo) continue;
            if (std::none_of(prefijos.begin(), prefijos.end(), [&](const auto& p) { return n.sensor_id.starts_with(p); }))
                continue;
            if (iguales_sin_mayusculas_ascii(n.texto, c)) return n.valor;
        }
    return std::nullopt;
}

std::optional<LecturaFuente> resumen_lhm(const std::vector<NodoLhm>& nodos) {
    if (nodos.empty()) return std::nullopt;
    const std::vector<std::string> cpu{"/amdcpu/", "/intelcpu/"};
    std::vector<std::string> gpu;
    const NodoLhm* elegido = nullptr;
    // Follows the card with the most memory, the later one on equal sizes, as elegir_adaptador
    // does.
    for (const auto& n : nodos)
        if (n.sensor_id.starts_with("/gpu-") && n.texto == "GPU Memory Total" && (!elegido || n.valor >= elegido->valor))
            elegido = &n;
    // No card reported its memory: the first card node in the tree decides.
    if (!elegido)
        for (const auto& n : nodos)
            if (n.sensor_id.starts_with("/gpu-")) {
                elegido = &n;
                break;
            }
    if (elegido) {
        // "/gpu-nvidia/0/smalldata/2" → "/gpu-nvidia/0/"
        std::string_view id = elegido->sensor_id;
        std::size_t pos = 0;
        // Split on "/", the leading empty piece counts: its first three pieces end at the third "/".
        for (int i = 0; i < 2 && pos != std::string_view::npos; ++i) pos = id.find('/', pos + 1);
        // The closing "/" matters: a prefix "/gpu-nvidia/1" would also match the sensors of
        // "/gpu-nvidia/10/".
        gpu.emplace_back(pos == std::string_view::npos ? std::string(id) + "/" : std::string(id.substr(0, pos + 1)));
    }
    LecturaFuente f;
    f.nombre = "LibreHardwareMonitor";
    static constexpr const char* kCpuTemp[] = {"Core (Tctl/Tdie)", "CPU Package", "Core (Tctl)", "Core Max",
                                               "Core Average"};
    static constexpr const char* kCpuW[] = {"Package", "CPU Package"};
    static constexpr const char* kGpuCore[] = {"GPU Core"};
    static constexpr const char* kHot[] = {"GPU Hot Spot"};
    static constexpr const char* kMem[] = {"GPU Memory"};
    static constexpr const char* kGpuW[] = {"GPU Package", "GPU Power", "GPU Board Power"};
    static constexpr const char* kFan[] = {"GPU Fan", "GPU Fan 1"};
    f.cpu_temp = buscar_lhm(nodos, "Temperature", cpu, kCpuTemp);
    f.cpu_consumo_w = buscar_lhm(nodos, "Power", cpu, kCpuW);
    if (!gpu.empty()) {
        f.gpu_temp = buscar_lhm(nodos, "Temperature", gpu, kGpuCore);
        f.gpu_hotspot = buscar_lhm(nodos, "Temperature", gpu, kHot);
        f.gpu_vram_temp = buscar_lhm(nodos, "Temperature", gpu, kMem);
        f.gpu_consumo_w = buscar_lhm(nodos, "Power", gpu, kGpuW);
        f.gpu_mhz = buscar_lhm(nodos, "Clock", gpu, kGpuCore);
        f.gpu_ventilador = buscar_lhm(nodos, "Fan", gpu, kFan);
    }
    // The hottest memory module, counting only each one's sensor 0 and values above zero.
    for (const auto& n : nodos)
        if (n.tipo == "Temperature" && n.sensor_id.starts_with("/memory/dimm/") &&
            n.sensor_id.ends_with("/temperature/0") && n.valor > 0 && (!f.ram_temp || n.valor > *f.ram_temp))
            f.ram_temp = n.valor;
    return f;
}

std::optional<LecturaFuente> leer_lhm(Memoria& m, const Origen& o) {
    auto& fallo = m.fallo_lhm;
    {
        // The lock covers only the check of the last failure, not the request, so a slow answer
        // does not hold up other callers here.
        std::lock_guard g(fallo.m);
        const auto ahora = nucleo::reloj::monotono();
        if (fallo.cuando && ahora >= *fallo.cuando && ahora - *fallo.cuando < kSilencioLhm) return std::nullopt;
    }
    // Stamps the time after the failed attempt, so the pause runs from the failure and not from
    // when the request began.
    auto fallar = [&]() -> std::optional<LecturaFuente> {
        std::lock_guard g(fallo.m);
        fallo.cuando = nucleo::reloj::monotono();
        return std::nullopt;
    };
    nucleo::http::Peticion p;
    p.url = "http://127.0.0.1:" + std::to_string(o.puerto_lhm) + "/data.json";
    p.tiempo_conexion = o.espera_lhm;
    p.tiempo_total = o.espera_lhm;
    p.redirecciones = 0;
    // Any local program may hold the port: its body is bounded before it is parsed.
    p.tamano_maximo = kMaximoLhm;
    auto r = nucleo::http::enviar(p);
    // With redirections off, a 3xx answer counts as a failure too.
    if (!r || r->estado < 200 || r->estado >= 300) return fallar();
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return fallar();
    std::vector<NodoLhm> nodos;
    aplanar_lhm(*j, nodos);
    // A valid tree without readings gives none but starts no pause: the program did answer.
    return resumen_lhm(nodos);
}

// ---- shared-memory images ----

std::string texto_latin1(std::span<const std::uint8_t> bytes) {
    // Latin-1 bytes are code points 0..255, so two UTF-8 bytes suffice for the upper half: 0xB0,
    // the degree sign, becomes 0xC2 0xB0.
    std::string r;
    r.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            r += static_cast<char>(b);
        } else {
            r += static_cast<char>(0xC0 | (b >> 6));
            r += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return r;
}

std::optional<LecturaFuente> afterburner_de(std::span<const std::uint8_t> b) {
    // 20 bytes cover the last header field read, four bytes at offset 16.
    if (b.size() < 20 || std::memcmp(b.data(), "MAHM", 4) != 0) return std::nullopt;
    const auto cabecera = leer_le<std::uint32_t>(b, 8), cuenta = leer_le<std::uint32_t>(b, 12),
               paso = leer_le<std::uint32_t>(b, 16);
    // Must pass before any entry is read: 1316 bytes per entry cover the two texts and the value
    // at 1300.
    if (cuenta > 2000 || paso < 1316 || !cabe(cabecera, cuenta, paso, b.size())) return std::nullopt;
    struct Entrada {
        std::string nombre, unidades;
        std::uint32_t gpu;
        float valor;
    };
    std::vector<Entrada> e;
    for (std::uint32_t i = 0; i < cuenta; ++i) {
        const std::size_t base = cabecera + static_cast<std::size_t>(i) * paso;
        const float v = leer_le<float>(b, base + 1300);
        // The largest float is about 3.4e38 and passes isfinite, so the second test is what drops
        // such filler values.
        if (!std::isfinite(v) || v >= 3.0e38f) continue;
        // The card index sits at 1316..1319. In a shorter entry those bytes would belong to the
        // next one, so the index is taken as 0.
        e.push_back({campo(b, base, 260), campo(b, base + 260, 260),
                     paso >= 1320 ? leer_le<std::uint32_t>(b, base + 1316) : 0u, v});
    }
    // The lowest card index among the entries not named as processor or memory; indices above 63
    // do not count as cards.
    std::optional<std::uint32_t> tarjeta;
    for (const auto& x : e)
        if (x.gpu <= 63 && !x.nombre.starts_with("CPU") && !x.nombre.starts_with("RAM") && (!tarjeta || x.gpu < *tarjeta))
            tarjeta = x.gpu;
    const std::uint32_t card = tarjeta.value_or(0);
    auto buscar = [&](std::string_view n, bool de_tarjeta) -> std::optional<float> {
        for (const auto& x : e)
            if (iguales_sin_mayusculas_ascii(x.nombre, n) && (!de_tarjeta || x.gpu == card)) return x.valor;
        return std::nullopt;
    };
    LecturaFuente f;
    f.nombre = "MSI Afterburner";
    f.cpu_temp = buscar("CPU temperature", false);
    f.cpu_consumo_w = buscar("CPU power", false);
    f.gpu_temp = buscar("GPU temperature", true);
    f.gpu_hotspot = buscar("GPU temperature 2", true);
    f.gpu_vram_temp = buscar("Memory temperature", true);
    // The unit is checked because an entry of this name may be in something other than watts, such
    // as a percentage.
    for (const auto& x : e)
        if (x.nombre == "Power" && x.unidades == "W" && x.gpu == card) {
            f.gpu_consumo_w = x.valor;
            break;
        }
    f.gpu_mhz = buscar("Core clock", true);
    f.gpu_ventilador = buscar("Fan tachometer", true);
    // Zero is left out rather than reported as a frame rate.
    if (auto v = buscar("Framerate", false); v && *v > 0) f.fps = v;
    if (auto v = buscar("Frametime", false); v && *v > 0) f.frametime_ms = v;
    return f;
}

std::optional<LecturaFuente> leer_afterburner(const Origen& o) {
    auto m = gs::abrir_mapeo(o.prefijo_mapeos + "MAHMSharedMemory");
    if (!m) return std::nullopt;
    // The mapping stays open until parsing ends; the record holds copies, so nothing points into
    // it afterwards.
    return afterburner_de(m->bytes());
}

std::optional<std::vector<LecturaHwinfo>> hwinfo_de(std::span<const std::uint8_t> b, std::int64_t ahora) {
    // 44 bytes cover the last header field read, four bytes at offset 40.
    if (b.size() < 44 || std::memcmp(b.data(), "HWiS", 4) != 0) return std::nullopt;
    const auto sondeo = leer_le<std::int64_t>(b, 12);
    const auto off_s = leer_le<std::uint32_t>(b, 20), paso_s = leer_le<std::uint32_t>(b, 24),
               n_s = leer_le<std::uint32_t>(b, 28), off_l = leer_le<std::uint32_t>(b, 32),
               paso_l = leer_le<std::uint32_t>(b, 36), n_l = leer_le<std::uint32_t>(b, 40);
    // With `ahora` at 1000, a poll at 970 is kept and one at 969 is refused. If either time is not
    // positive the age is unknown and the image is accepted.
    if (sondeo > 0 && ahora > 0 && ahora - sondeo > kHwinfoParado) return std::nullopt;
    // 264 is where the second sensor name ends (136 + 128). The caps on the counts also bound the
    // reserves below.
    if (paso_l < 316 || n_s > 1000 || n_l > 20000 || (n_s > 0 && paso_s < 264)) return std::nullopt;
    if (!cabe(off_s, n_s, paso_s, b.size()) || !cabe(off_l, n_l, paso_l, b.size())) return std::nullopt;
    std::vector<std::string> sensores;
    sensores.reserve(n_s);
    for (std::uint32_t i = 0; i < n_s; ++i) {
        const std::size_t base = off_s + static_cast<std::size_t>(i) * paso_s;
        // The name at 136 takes precedence; when blank, the one at 8 is used.
        auto usuario = campo(b, base + 136, 128);
        sensores.push_back(usuario.empty() ? campo(b, base + 8, 128) : std::move(usuario));
    }
    std::vector<LecturaHwinfo> r;
    r.reserve(n_l);
    for (std::uint32_t i = 0; i < n_l; ++i) {
        const std::size_t base = off_l + static_cast<std::size_t>(i) * paso_l;
        LecturaHwinfo l;
        l.tipo = leer_le<std::uint32_t>(b, base);
        const auto s = leer_le<std::uint32_t>(b, base + 4);
        // A reading pointing past the sensor table is kept with an empty sensor name, so the
        // summary's name tests pass it over.
        if (s < sensores.size()) l.sensor = sensores[s];
        l.etiqueta_base = campo(b, base + 12, 128);
        l.etiqueta = campo(b, base + 140, 128);
        if (l.etiqueta.empty()) l.etiqueta = l.etiqueta_base;
        l.unidad = campo(b, base + 268, 16);
        l.valor = leer_le<double>(b, base + 284);
        r.push_back(std::move(l));
    }
    return r;
}

std::optional<std::vector<LecturaHwinfo>> leer_hwinfo(const Origen& o) {
    auto m = gs::abrir_mapeo(o.prefijo_mapeos + "Global\\HWiNFO_SENS_SM2");
    if (!m) m = gs::abrir_mapeo(o.prefijo_mapeos + "HWiNFO_SENS_SM2");
    if (!m) return std::nullopt;
    // A clock before 1970 becomes 0, which hwinfo_de treats as an unknown time.
    return hwinfo_de(m->bytes(), std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
}

namespace {

// Matches the base label and not `etiqueta`, which may carry a different text. Earlier candidates
// win over later ones, whatever the order of the readings.
std::optional<float> buscar_en(const std::vector<const LecturaHwinfo*>& l, std::uint32_t tipo,
                               std::initializer_list<const char*> candidatos) {
    for (const char* c : candidatos)
        for (const auto* x : l)
            if (x->tipo == tipo && std::isfinite(x->valor) && iguales_sin_mayusculas_ascii(x->etiqueta_base, c))
                return static_cast<float>(x->valor);
    return std::nullopt;
}

}  // namespace

LecturaFuente resumen_hwinfo(const std::vector<LecturaHwinfo>& lecturas) {
    std::vector<const LecturaHwinfo*> cpu, dgpu, igpu;
    // The groups hold pointers into `lecturas`, which must stay unchanged while they are used.
    // "dGPU [" does not begin with "GPU [", so a reading joins one group at most.
    for (const auto& l : lecturas) {
        if (l.sensor.starts_with("CPU [")) cpu.push_back(&l);
        if (l.sensor.starts_with("dGPU [")) dgpu.push_back(&l);
        if (l.sensor.starts_with("GPU [")) igpu.push_back(&l);
    }
    // The "GPU [" group is used only when there is no "dGPU [" reading at all; the two are never
    // mixed.
    const auto& gpu = dgpu.empty() ? igpu : dgpu;
    LecturaFuente f;
    f.nombre = "HWiNFO";
    f.cpu_temp = buscar_en(cpu, 1, {"CPU (Tctl/Tdie)", "CPU Package", "CPU (Tdie)", "CPU Die (average)", "Core Max"});
    f.cpu_consumo_w = buscar_en(cpu, 5, {"CPU Package Power", "CPU PPT"});
    // The hottest module whose sensor name contains "DIMM"; zero and below are not taken as
    // temperatures.
    for (const auto& l : lecturas)
        if (l.tipo == 1 && l.sensor.find("DIMM") != std::string::npos && std::isfinite(l.valor) && l.valor > 0 &&
            (!f.ram_temp || static_cast<float>(l.valor) > *f.ram_temp))
            f.ram_temp = static_cast<float>(l.valor);
    f.gpu_temp = buscar_en(gpu, 1, {"GPU Temperature"});
    f.gpu_hotspot = buscar_en(gpu, 1, {"GPU Hot Spot Temperature", "GPU Hotspot Temperature"});
    f.gpu_vram_temp = buscar_en(gpu, 1, {"GPU Memory Junction Temperature", "GPU Memory Temperature"});
    f.gpu_consumo_w =
        buscar_en(gpu, 5, {"Total Board Power (TBP)", "GPU Power", "Total Graphics Power", "GPU Package Power"});
    return f;
}

std::vector<LecturaFuente> leer_fuentes_externas(Memoria& m, const Origen& o) {
    std::vector<LecturaFuente> r;
    if (auto d = datos_sensores(m))
        if (auto f = fuente_sensores(*d)) r.push_back(std::move(*f));
    // The maker is asked for after the reading, since that call is what loads the library.
    if (auto l = leer_librerias_gpu(o))
        if (auto f = fuente_driver(*l, fabricante_cargado())) r.push_back(std::move(*f));
    if (auto h = leer_hwinfo(o)) r.push_back(resumen_hwinfo(*h));
    if (auto f = leer_lhm(m, o)) r.push_back(std::move(*f));
    if (auto f = leer_afterburner(o)) r.push_back(std::move(*f));
    return r;
}

}  // namespace gpu_extra
