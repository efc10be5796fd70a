/*
 * Measures the graphics card by having a child process draw a scene while this side watches it.
 * medir starts the child, reads its lines through leer_mensaje and, between lines, checks for
 * silence, a cancel and temperatures over the limits. Sensor samples and one PCIe link probe are
 * gathered along the way; when the child reports its end, resumir merges them with the frame
 * figures into a Medicion. The other ways out give a Parada holding a failure, a cancel or the
 * heat reading that caused it. Sampling waits for the child's `info`, because the link probe needs
 * the adapter name.
 */
#include "bench/lab/pcie.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "bench/comun.hpp"
#include "bench/estado.hpp"
#include "bench/frecuencia.hpp"
#include "bench/grafica.hpp"
#include "bench/lab/rutinas.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/graficas_sensores.hpp"
#include "plataforma/inventario.hpp"

namespace bench::pcie {

namespace fs = std::filesystem;
namespace gs = plataforma::graficas_sensores;

namespace {

using nucleo::json::campo_leido;

// The child's lines are only ever read.
constexpr std::array kCamposFin{
    campo_leido<&Fin::fps>("fps"),
    campo_leido<&Fin::p99_ms>("p99_ms"),
    campo_leido<&Fin::p999_ms>("p999_ms"),
    campo_leido<&Fin::medida>("medida"),
    campo_leido<&Fin::errores>("errores"),
};

// None is marked as required, so a line carrying a single one of these keys is a complete message.
constexpr std::array kCamposMensaje{
    campo_leido<&Mensaje::info>("info"),
    campo_leido<&Mensaje::avance>("avance"),
    campo_leido<&Mensaje::fin>("fin"),
    campo_leido<&Mensaje::error>("error"),
    campo_leido<&Mensaje::cancelada>("cancelada"),
};

}  // namespace

void from_json(const Json& j, Fin& f) { nucleo::json::leer_campos(j, f, kCamposFin); }

void from_json(const Json& j, Mensaje& m) { nucleo::json::leer_campos(j, m, kCamposMensaje); }

// Text that does not parse as a message gives none, and medir then skips the line.
std::optional<Mensaje> leer_mensaje(std::string_view linea) {
    auto m = nucleo::json::registro_de_texto<Mensaje>(linea);
    if (!m) return std::nullopt;
    return std::move(*m);
}

namespace {

constexpr std::chrono::milliseconds kEntreMuestras{500};
constexpr float kAvanceMuestras = 0.1f;  // the warm-up's samples are not kept
// The link is read once the scene has been drawing for a while, because an idle card can drop its
// link to a lower speed.
constexpr float kAvanceEnlace = 0.3f;

// `escala` is the power of ten to keep: 59.94 with 10 becomes 599.4, rounds to 599 and gives 59.9;
// 1000 keeps three decimals.
float decimales(double v, double escala) { return static_cast<float>(std::round(v * escala) / escala); }

std::uint32_t saturado(double v) {
    // Written as a negation so that NaN also gives 0. Converting NaN or an out-of-range value to
    // an integer is undefined, hence both bounds are tested before the cast.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The mean of the values present, summed as 32-bit floats; none without any.
template <class F>
std::optional<float> media(const std::vector<estres::MuestraGpu>& m, F campo) {
    float suma = 0;
    std::size_t n = 0;
    for (const auto& x : m)
        if (auto v = campo(x)) {
            suma += *v;
            ++n;
        }
    if (n == 0) return std::nullopt;
    return suma / static_cast<float>(n);
}

// NaN readings are passed over: taken as the first value, one would stay to the end, since
// comparisons with it are false.
template <class F>
std::optional<float> maximo(const std::vector<estres::MuestraGpu>& m, F campo) {
    std::optional<float> r;
    for (const auto& x : m)
        if (auto v = campo(x); v && !std::isnan(*v)) r = r ? std::max(*r, *v) : *v;
    return r;
}

std::optional<std::uint64_t> hexadecimal(const std::optional<std::string>& t) {
    if (!t) return std::nullopt;
    std::string_view v = *t;
    // from_chars does not accept the prefix in base 16; it would stop after the 0.
    if (v.starts_with("0x") || v.starts_with("0X")) v.remove_prefix(2);
    std::uint64_t r = 0;
    auto [p, e] = std::from_chars(v.data(), v.data() + v.size(), r, 16);
    // The whole text must be digits: an empty value, a trailing character or an overflow gives
    // none, not a partial number.
    if (e != std::errc() || p != v.data() + v.size() || v.empty()) return std::nullopt;
    return r;
}

std::optional<std::uint32_t> decimal(const std::optional<std::string>& t) {
    if (!t) return std::nullopt;
    std::uint32_t r = 0;
    auto [p, e] = std::from_chars(t->data(), t->data() + t->size(), r);
    // As in the hexadecimal reader, leftovers, an empty text or a value above 32 bits give none.
    if (e != std::errc() || p != t->data() + t->size() || t->empty()) return std::nullopt;
    return r;
}

// A link attribute as a number: speeds ("8.0 GT/s PCIe") as their generation, widths as lanes.
std::optional<std::uint32_t> propiedad_enlace(const fs::path& carpeta, std::string_view propiedad) {
    // "8.0 GT/s PCIe" ends up as generation 3, while a width such as "16" is read directly as a
    // number.
    if (propiedad.ends_with("_speed")) {
        auto t = gs::texto(carpeta / propiedad);
        if (!t) return std::nullopt;
        while (!t->empty() && (t->back() == '\n' || t->back() == ' ')) t->pop_back();
        auto v = gpu_extra::velocidad_enlace(*t);
        if (!v) return std::nullopt;
        return gpu_extra::generacion_pcie(*v);
    }
    return decimal(gs::atributo(carpeta / propiedad));
}

}  // namespace

// The link can do no more than the weaker end: a 16-lane card in an 8-lane port gives 8. If the
// port's value is missing or 0, the card's own stands; 0 means that the card's is unknown.
std::uint32_t valor_enlace(const fs::path& dispositivo, const fs::path& padre, std::string_view propiedad) {
    auto propio = propiedad_enlace(dispositivo, propiedad);
    if (!propio) return 0;
    auto del_puerto = propiedad_enlace(padre, propiedad);
    if (del_puerto && *del_puerto != 0 && *propio != 0) return std::min(*propio, *del_puerto);
    return *propio;
}

// Picks the display device in three steps: by name, then by the card the sensors follow, then the
// first by address. It gives none if there is no display device, if the card does not sit directly
// under a root port, or if its current speed or width cannot be read.
std::optional<Enlace> sondear_enlace(const fs::path& raiz, std::string_view adaptador) {
    const std::string buscado = lab::solo_alfanumericos(nucleo::texto::minusculas_ascii(adaptador));
    struct Pantalla {
        fs::path carpeta;
        std::string pci;
    };
    std::vector<Pantalla> pantallas;
    std::error_code e;
    // The error code keeps a missing or unreadable folder from throwing; the loop ends with
    // whatever was found so far.
    for (fs::directory_iterator it(raiz / "sys/bus/pci/devices", e), fin; !e && it != fin; it.increment(e)) {
        auto clase = hexadecimal(gs::atributo(it->path() / "class"));
        // The class is a 24-bit number whose top byte is the base class, 0x03 for display
        // controllers: 0x030000 >> 16 is 3.
        if (clase && (*clase >> 16) == 0x03) pantallas.push_back({it->path(), it->path().filename().string()});
    }
    // Directory order is unspecified, so sorting by address makes the first match and the final
    // fallback repeatable.
    std::sort(pantallas.begin(), pantallas.end(), [](const auto& a, const auto& b) { return a.pci < b.pci; });
    if (pantallas.empty()) return std::nullopt;

    const Pantalla* elegida = nullptr;
    for (const auto& p : pantallas) {
        auto ven = hexadecimal(gs::atributo(p.carpeta / "vendor"));
        auto dev = hexadecimal(gs::atributo(p.carpeta / "device"));
        if (!ven || !dev) continue;
        const std::string nombre = lab::solo_alfanumericos(nucleo::texto::minusculas_ascii(
            plataforma::nombre_grafica_pci(raiz, static_cast<std::uint16_t>(*ven), static_cast<std::uint16_t>(*dev))));
        // Either name may contain the other. Both must be non-empty, since an empty string is
        // found inside any text and would match the first card.
        if (!buscado.empty() && !nombre.empty() &&
            (buscado.find(nombre) != std::string::npos || nombre.find(buscado) != std::string::npos)) {
            elegida = &p;
            break;
        }
    }
    if (!elegida) {
        // The list's names rarely hold the one the child's adapter reports: the card the readings
        // follow (the most video memory) is likelier the one that drew than the first listed.
        const auto tarjetas = gs::tarjetas(raiz);
        if (auto a = gpu_extra::elegir_adaptador(tarjetas); a && a->indice < tarjetas.size())
            for (const auto& p : pantallas)
                if (p.pci == tarjetas[a->indice].pci) elegida = &p;
    }
    if (!elegida) elegida = &pantallas.front();

    // Entries under the bus folder are symbolic links. Resolving them gives the path in the device
    // tree, where the parent folder is the upstream port.
    const fs::path dispositivo = fs::canonical(elegida->carpeta, e);
    if (e) return std::nullopt;
    // For .../pci0000:00/0000:00:01.0/0000:01:00.0 the parent is 0000:00:01.0 and its own parent
    // pci0000:00, the host bridge. A card behind a further bridge fails the test below.
    const fs::path padre = dispositivo.parent_path();
    // Only a port whose own parent is the host bridge is a root port: the port type itself is not
    // readable without root.
    if (!padre.parent_path().filename().string().starts_with("pci")) return std::nullopt;
    auto version = propiedad_enlace(dispositivo, "current_link_speed");
    auto lineas = propiedad_enlace(dispositivo, "current_link_width");
    // The current values are required, while the maximums may stay 0 for unknown.
    if (!version || !lineas || *version == 0 || *lineas == 0) return std::nullopt;
    return Enlace{*version, *lineas, valor_enlace(dispositivo, padre, "max_link_speed"),
                  valor_enlace(dispositivo, padre, "max_link_width")};
}

// Clocks, watts and usage are averaged; temperatures, voltage, power percentage and fan keep their
// peak. A reading absent from all the samples leaves its field unset.
Medicion resumir(const std::optional<lab::Info>& info, const Fin& fin, const std::vector<estres::MuestraGpu>& muestras,
                 const std::optional<Enlace>& enlace) {
    using M = estres::MuestraGpu;
    Medicion r;
    if (auto v = media(muestras, [](const M& m) { return m.gpu_mhz; })) r.mhz = saturado(std::round(*v));
    if (auto v = media(muestras, [](const M& m) { return m.gpu_mem_mhz; })) r.mhz_memoria = saturado(std::round(*v));
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_temp; })) r.temp_max = decimales(*v, 10);
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_hotspot; })) r.hotspot_max = decimales(*v, 10);
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_vram_temp; })) r.vram_temp_max = decimales(*v, 10);
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_voltaje; })) r.voltaje_max = decimales(*v, 1000);
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_consumo_pct; })) r.consumo_max = std::round(*v);
    if (auto v = media(muestras, [](const M& m) { return m.gpu_consumo_w; })) r.vatios = std::round(*v);
    if (auto v = media(muestras, [](const M& m) { return m.gpu_uso; })) r.uso = std::round(*v);
    if (auto v = maximo(muestras, [](const M& m) { return m.gpu_ventilador; })) r.ventilador_max = saturado(*v);

    std::optional<std::pair<std::uint32_t, std::uint32_t>> del_fabricante;
    for (const auto& m : muestras)
        if (m.pcie_gen) {
            const std::pair<std::uint32_t, std::uint32_t> p{*m.pcie_gen, m.pcie_ancho};
            // Pairs compare by generation first and by lanes next, so 4 x8 beats 3 x16. The best
            // link seen is kept because the card may lower it between samples.
            if (!del_fabricante || p > *del_fabricante) del_fabricante = p;
        }
    if (del_fabricante)
        r.pcie = Enlace{del_fabricante->first, del_fabricante->second, enlace ? enlace->version_max : 0,
                        enlace ? enlace->lineas_max : 0};
    else
        r.pcie = enlace;

    // Without samples the test below would be 0 >= 0 and would report all three brakes.
    if (!muestras.empty()) {
        for (const auto& [bit, nombre] : {std::pair{estres::kFrenoConsumo, "consumo"}, std::pair{estres::kFrenoCalor, "calor"},
                                          std::pair{estres::kFrenoOtro, "hardware"}}) {
            const auto n = std::count_if(muestras.begin(), muestras.end(), [b = bit](const M& m) { return m.frenos & b; });
            // A brake is listed when at least a quarter of the samples show it: with 20 samples, 5
            // are enough (4*5 >= 20) and 4 are not.
            if (4 * static_cast<std::size_t>(n) >= muestras.size()) r.frenos.emplace_back(nombre);
        }
    }

    const double m = mediana(fin.fps);
    double menor = std::numeric_limits<double>::max(), mayor = 0;
    for (double f : fin.fps) {
        menor = std::min(menor, f);
        mayor = std::max(mayor, f);
    }
    // A median equal to the reference rate scores 1000 and half of it 500, which makes the score
    // proportional to the frame rate.
    r.puntos = saturado(std::round(m / kFpsReferencia * 1000));
    r.fps = decimales(m, 10);
    // The 99th percentile frame time turned into a rate: 20 ms gives 1000/20 = 50 fps. The guard
    // avoids a division by zero when the child sent no time.
    r.fps_1 = fin.p99_ms > 0 ? decimales(1000 / fin.p99_ms, 10) : 0;
    if (fin.p999_ms > 0) r.fps_01 = decimales(1000 / fin.p999_ms, 10);
    // Spread between passes as a percentage of the median: 98, 100 and 104 fps give
    // (104-98)/100*100 = 6.0. A single pass has no spread and gives 0.
    r.variacion = m > 0 && fin.fps.size() >= 2 ? decimales((mayor - menor) / m * 100, 10) : 0;

    if (info) {
        r.adaptador = info->adaptador;
        r.driver = info->driver;
        r.tipo = info->tipo;
        r.version = info->version;
    }
    r.medida = fin.medida;
    r.errores = fin.errores;
    r.fps_pasadas = fin.fps;
    return r;
}

Resultado medir(Estado& estado, std::uint32_t ancho, std::uint32_t alto, std::uint64_t pasadas, bool dx12,
                const std::function<void(float)>& avance, const Fuentes& fuentes) {
    std::vector<std::string> argumentos{std::string(kModoEscena), "--res=" + std::to_string(ancho) + "x" + std::to_string(alto),
                                        "--pasadas=" + std::to_string(pasadas), "--calentar=3"};
    if (dx12) argumentos.emplace_back("--api=dx12");
    auto h = grafica::arrancar(argumentos);
    if (!h) return Parada{Fallo{h.error().mensaje}};
    auto& hijo = *h->hijo;

    auto lector = gpu_extra::abrir_lector(estado.lecturas, fuentes.origen);
    std::vector<estres::MuestraGpu> muestras;
    // Copied once, so the whole run is held to the same limits.
    const estres::Limites limites = *estado.limites_vigentes.bloquear();
    auto ultima_muestra = nucleo::reloj::monotono();
    auto ultima_linea = ultima_muestra;
    float progreso = 0;
    bool enlace_leido = false;
    std::optional<Enlace> enlace;
    std::optional<lab::Info> info;

    for (;;) {
        auto r = h->lineas.recibir(lab::kTurno);
        // Closing the output before an end, error or cancel message counts as a failure, and the
        // samples taken so far are dropped.
        if (std::holds_alternative<grafica::CanalLineas::Cerrado>(r)) {
            grafica::esperar_hijo(hijo);
            return Parada{Fallo{std::string(lab::kCodigoCerrada)}};
        }
        if (auto* linea = std::get_if<std::string_view>(&r)) {
            // Set before parsing, so even an unreadable line counts as a sign of life.
            ultima_linea = nucleo::reloj::monotono();
            auto m = leer_mensaje(*linea);
            if (!m) continue;
            if (m->info) info = std::move(m->info);
            if (m->avance) {
                if (avance) avance(*m->avance);
                progreso = *m->avance;
            }
            if (m->fin) {
                // The child has reported its end; waiting for it here means it has exited before
                // the caller goes on, for instance to another scene.
                grafica::esperar_hijo(hijo);
                return resumir(info, *m->fin, muestras, enlace);
            }
            if (m->error) {
                grafica::esperar_hijo(hijo);
                // The child's frame watchdog gives up on a frame after seconds: on a card that
                // draws with the processor that frame was only slow.
                if (*m->error == "gpu_colgada" && info && info->tipo == "procesador")
                    return Parada{Fallo{std::string(lab::kCodigoDemasiadoLenta)}};
                return Parada{Fallo{std::move(*m->error)}};
            }
            if (m->cancelada) {
                grafica::esperar_hijo(hijo);
                return Parada{Cancelada{}};
            }
        } else if (nucleo::reloj::monotono() - ultima_linea >= lab::kSilencioMaximo) {
            grafica::matar_hijo(hijo);
            // On a card that draws with the processor, that silence is one frame taking over a
            // minute, not a hang.
            const bool software = info && info->tipo == "procesador";
            return Parada{Fallo{std::string(software ? lab::kCodigoDemasiadoLenta : lab::kCodigoSinRespuesta)}};
        }
        // Looked at after the line is handled, so an end report received in the same turn wins
        // over a cancel.
        if (estado.parar.load()) {
            grafica::matar_hijo(hijo);
            return Parada{Cancelada{}};
        }
        // Past this point `info` is set, which the link probe below relies on, and sensor reads
        // are at least half a second apart.
        if (!info || nucleo::reloj::monotono() - ultima_muestra < kEntreMuestras) continue;

        ultima_muestra = nucleo::reloj::monotono();
        auto muestra = estres::limite_consumo_gpu(&lector);
        std::optional<Calor> calor;
        // The first limit reached names the stop, in the order core, hotspot, video memory and
        // processor; a reading equal to its limit already counts. This also applies during the
        // warm-up, whose samples are not kept.
        if (muestra.gpu_temp && *muestra.gpu_temp >= limites.gpu) calor = Calor{*muestra.gpu_temp, "gpu"};
        else if (muestra.gpu_hotspot && *muestra.gpu_hotspot >= limites.hotspot)
            calor = Calor{*muestra.gpu_hotspot, "hotspot"};
        else if (muestra.gpu_vram_temp && *muestra.gpu_vram_temp >= limites.vram)
            calor = Calor{*muestra.gpu_vram_temp, "vram"};
        else if (auto cpu = temp_cpu_externa(*estado.lecturas); cpu && *cpu >= limites.cpu)
            calor = Calor{*cpu, "cpu"};
        if (calor) {
            hijo.matar();
            grafica::esperar_hijo(hijo);
            return Parada{std::move(*calor)};
        }
        if (progreso >= kAvanceMuestras) muestras.push_back(muestra);
        if (!enlace_leido && progreso >= kAvanceEnlace) {
            // Set before the probe, so one that finds nothing is not repeated every half second.
            enlace_leido = true;
            enlace = sondear_enlace(fuentes.origen.raiz, info->adaptador);
        }
    }
}

}  // namespace bench::pcie
