/*
 * Asks HID peripherals for their battery and turns the answers into `Bateria` entries and log
 * lines. A reader narrows the interface list to its own devices, opens them through `Acceso`,
 * sends a request or just listens, and leaves the meaning of vendor bytes to decoders such as
 * `respuesta_razer` or `nivel_sony`. `leer_hid_lentas` runs one family of readers in sequence over
 * a list it is given, while `LectorCascos::leer` enumerates for itself and handles two headset
 * makers. The calls block in sleeps and timed reads, so a silent device costs seconds. A missing
 * answer is an ordinary result: it leads to the next interface, an entry with a notice, or no
 * entry.
 */
#include "fps/bateria_hid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "fps/protocolos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"

namespace bateria {

namespace {

using namespace std::chrono_literals;
using plataforma::hid::Abierto;
using plataforma::hid::Acceso;
using B = std::vector<std::uint8_t>;
using ms = std::chrono::milliseconds;
namespace reloj = nucleo::reloj;

// Two lower-case digits per byte with a space between them: the bytes 6 and 176 give "06 b0".
// `maximo` cuts long reports short for the log; an empty input gives an empty string.
std::string hex(std::span<const std::uint8_t> b, std::size_t maximo = SIZE_MAX) {
    std::string r;
    for (std::size_t i = 0; i < b.size() && i < maximo; ++i) r += fmt::format("{}{:02x}", i ? " " : "", b[i]);
    return r;
}

std::string minus(std::string_view s) { return nucleo::texto::minusculas(s); }
std::string recortado(std::string_view s) { return std::string(nucleo::texto::recortar(s)); }
bool lleva(std::string_view a, std::string_view b) { return a.find(b) != std::string_view::npos; }

// Pads with zeros and does not cut: a 4-byte request with `largo` 52 goes out as 52 bytes, while
// one longer than `largo` keeps its own length.
B relleno(std::span<const std::uint8_t> p, std::size_t largo) {
    B r(p.begin(), p.end());
    if (r.size() < largo) r.resize(largo, 0);
    return r;
}

// Input reports already waiting are stale answers to someone else's question.
void drenar(Abierto& d, ms espera, int maximo) {
    // The count bounds the loop for a device that streams without pause, which would otherwise
    // hold it here. A failed read ends it just as an empty one does.
    for (int i = 0; i < maximo; ++i) {
        auto r = d.leer(128, espera);
        if (!r || r->empty()) return;
    }
}

// Interfaces of one device listed once per top-level collection share a path: each path once.
std::vector<const Interfaz*> por_ruta(const std::vector<Interfaz>& lista, auto&& filtro) {
    // The pointers refer to elements of `lista`, so the caller must keep that vector alive and
    // unchanged while it uses them.
    std::vector<const Interfaz*> r;
    std::set<std::string> vistas;
    // The filter runs before the path is recorded. A rejected collection therefore does not hide a
    // later one that shares its path and does match.
    for (const auto& i : lista)
        if (filtro(i) && vistas.insert(i.ruta).second) r.push_back(&i);
    return r;
}

// Blank product texts are passed over, since one interface of a device may carry a name when
// another does not. An empty result tells the caller to use its own fallback name.
std::string primer_producto(const std::vector<const Interfaz*>& is) {
    for (const auto* i : is)
        if (!nucleo::texto::recortar(i->producto_texto).empty()) return recortado(i->producto_texto);
    return {};
}

// The level stays empty and `cargando` false until the caller fills them in.
Bateria entrada(std::string_view prefijo, std::string nombre, std::string tipo) {
    Bateria b;
    // The id is built from `nombre` before the string is moved away below; swapping the two would
    // build it from a moved-from string.
    b.id = id_bateria(prefijo, nombre);
    b.tipo = std::move(tipo);
    b.nombre = std::move(nombre);
    return b;
}

// `razer_clasico` searches for the words "no contesta" to decide whether to leave an interface, so
// rewording them changes its control flow as well as the log.
const char* fallo_texto(plataforma::hid::Fallo f) { return f == plataforma::hid::Fallo::no_contesta ? "no contesta" : "falla"; }

// ---- Razer --------------------------------------------------------------------------------------

using RespuestaClasica = std::variant<std::uint8_t, std::string>;

// One question over feature reports: the value on success, otherwise a text with the reason, which
// goes to the log. `largo` is the device's feature report length; at 0 there is nothing to send
// to, and the device is left alone.
RespuestaClasica razer_peticion(Abierto& d, std::size_t largo, std::uint8_t tr, std::uint8_t comando) {
    if (largo == 0) return std::string("no se envía (sin informes de función)");
    auto p = pedido_razer(tr, comando);
    // The request takes exactly the device's length: cut when the device's report is shorter,
    // filled with zeros when it is longer. The minimum keeps the iterator inside `p`.
    B pedido(p.begin(), p.begin() + std::min(largo, p.size()));
    pedido.resize(largo, 0);
    if (auto t = d.enviar_caracteristica(pedido); !t.ok()) return fmt::format("no se envía ({})", fallo_texto(*t.fallo));
    // Waits that double, 600 ms in total, give the device time to prepare its answer. A busy
    // answer is the one case that leads to another round; a failed read or a rejected answer
    // returns at once with its text.
    for (ms espera : {40ms, 80ms, 160ms, 320ms}) {
        reloj::dormir(espera);
        auto t = d.leer_caracteristica(0x00, kLargoRazer);
        if (!t.ok()) return fmt::format("no se lee ({})", fallo_texto(*t.fallo));
        auto r = respuesta_razer(t.bytes, comando);
        if (std::holds_alternative<RazerOcupado>(r)) continue;
        if (auto* v = std::get_if<std::uint8_t>(&r)) return *v;
        return std::get<std::string>(r);
    }
    // Reached when the four reads have all found the device busy.
    return std::string("ocupado");
}

std::string texto_clasico(const RespuestaClasica& r) {
    if (auto* v = std::get_if<std::uint8_t>(&r)) return std::to_string(*v);
    return std::get<std::string>(r);
}

// Reads input reports until `acepta` takes one or the time runs out; rejected answers to the two
// battery questions go to the log (three at most) and to `llegados`.
template <class F>
auto esperar_respuesta(Abierto& d, ms tiempo, F&& acepta, std::vector<std::string>& registro, std::vector<std::string>& llegados)
    -> decltype(acepta(std::span<const std::uint8_t>{})) {
    // The deadline is fixed at the start, so a device that sends many unrelated reports cannot
    // stretch the wait. The result has the type `acepta` returns, and its empty value means that
    // no report was taken.
    const auto fin = reloj::monotono() + tiempo;
    int anotados = 0;
    while (reloj::monotono() < fin) {
        // Casting to milliseconds drops the fraction, so the added 1 ms keeps the last read from
        // having no wait: with 0.4 ms left the cast gives 0 and the read gets 1 ms. An empty
        // report just means a quiet slice, while a failed read ends the wait.
        auto r = d.leer(128, std::min<ms>(100ms, std::chrono::duration_cast<ms>(fin - reloj::monotono()) + 1ms));
        if (!r) break;
        if (r->empty()) continue;
        if (auto v = acepta(*r)) return v;
        llegados.push_back(hex(*r, 16));
        // The length is tested before byte 10 is read. `anotados` starts again with each call, so
        // the limit of three applies to one wait and not to the whole conversation with a device.
        if (r->size() > 10 && ((*r)[10] == 0x2A || (*r)[10] == 0x21) && anotados < 3) {
            registro.push_back(hex(*r, 16));
            ++anotados;
        }
    }
    return {};
}

// One question enclosed between an activating and a deactivating write. The results of the writes
// are not looked at here, so a lost write shows up as a missing answer, which the attempts below
// cover.
std::optional<B> razer_pa(Abierto& d, std::uint8_t cmd, std::vector<std::string>& registro) {
    drenar(d, 5ms, 32);
    d.escribir(razer_pa_activar());
    reloj::dormir(35ms);
    std::optional<B> datos;
    for (int intento = 1; intento <= 3 && !datos; ++intento) {
        // Activation is repeated before each question, so an attempt does not depend on the device
        // having kept the state set by the previous one.
        d.escribir(razer_pa_activar());
        reloj::dormir(35ms);
        d.escribir(pedido_razer_pa(cmd));
        // Each attempt listens for 150 ms in reads of at most 50 ms. A failed read ends this
        // attempt but not the remaining ones.
        const auto fin = reloj::monotono() + 150ms;
        while (!datos && reloj::monotono() < fin) {
            auto r = d.leer(128, 50ms);
            if (!r) break;
            if (!r->empty()) datos = respuesta_razer_pa(*r, cmd);
        }
        if (!datos) registro.push_back(fmt::format("PA {:02x} intento {}: sin respuesta", cmd, intento));
    }
    // Sent whether or not an answer came, so the device is not left activated. The next call
    // activates it again.
    d.escribir(razer_pa_desactivar());
    return datos;
}

// Takes one occurrence off the end, ignoring ASCII case. Comparing the sizes first keeps the
// subtraction from wrapping around when `n` is shorter than `fin`.
std::string quitar_final(std::string n, std::string_view fin) {
    if (n.size() >= fin.size() && nucleo::texto::iguales_sin_mayusculas_ascii(std::string_view(n).substr(n.size() - fin.size()), fin))
        n.erase(n.size() - fin.size());
    return n;
}

// Shared by the methods `leer_razer` tries in turn. `respuesta` can be true with `nivel` empty,
// when a device has only said that it is charging; such a device still gets an entry, without a
// percentage.
struct Encontrado {
    std::optional<std::uint8_t> nivel;
    bool cargando = false;
    bool respuesta = false;
};

// Goes through the interfaces and, on each, through the three values of `tr` until a level comes.
// A charge answer on its own is kept in `e`, but the search goes on.
void razer_clasico(Acceso& acceso, std::uint16_t pid, const std::vector<const Interfaz*>& is, bool casco,
                   Encontrado& e, std::vector<std::string>& log) {
    // The same three values in a different order: the first one that yields a level ends the
    // search, so the order decides how many questions a device gets.
    const std::array<std::uint8_t, 3> trs = casco ? std::array<std::uint8_t, 3>{0x3F, 0x1F, 0xFF} : std::array<std::uint8_t, 3>{0x1F, 0xFF, 0x3F};
    for (const auto* i : is) {
        const auto cabecera = fmt::format("{:04x} if={} {:04x}:{:04x}", pid, i->interfaz, i->pagina, i->uso);
        auto d = acceso.abrir(*i);
        if (!d) {
            log.push_back(cabecera + " no se abre");
            continue;
        }
        const auto desc = acceso.descriptor(*i);
        // Without a descriptor the length is 0, and `razer_peticion` returns its reason without
        // sending. The interface still leaves its lines in the log.
        const std::size_t largo = desc ? desc->largo_caracteristica : 0;
        for (auto tr : trs) {
            auto nivel = razer_peticion(*d, largo, tr, 0x80);
            // Silence is taken as a property of the interface and not of `tr`, so the remaining
            // values are skipped and the next interface is tried. Other failures go on to the
            // charge question and the next `tr`.
            if (auto* t = std::get_if<std::string>(&nivel); t && lleva(*t, "no contesta")) {
                log.push_back(fmt::format("{} tr={:02x} nivel={}", cabecera, tr, *t));
                break;
            }
            auto carga = razer_peticion(*d, largo, tr, 0x84);
            log.push_back(fmt::format("{} tr={:02x} nivel={} carga={}", cabecera, tr, texto_clasico(nivel), texto_clasico(carga)));
            const auto* vc = std::get_if<std::uint8_t>(&carga);
            // A level settles the matter. `cargando` is overwritten here, so a charging state
            // noted under an earlier `tr` gives way to the one that came with the level; a failed
            // charge question counts as not charging.
            if (auto* v = std::get_if<std::uint8_t>(&nivel)) {
                e.nivel = porcentaje_razer(*v);
                e.cargando = vc && *vc == 1;
                e.respuesta = true;
                return;
            }
            if (vc && *vc == 1) {
                e.cargando = true;
                e.respuesta = true;
            }
        }
    }
}

// Used for headsets that gave no level by feature reports. It writes to the interfaces on page
// 0xFF14 and picks the answer out of the input reports.
void razer_v3(Acceso& acceso, std::uint16_t pid, const std::vector<const Interfaz*>& is, Encontrado& e, std::vector<std::string>& log) {
    for (const auto* i : is) {
        if (i->pagina != 0xFF14) continue;
        auto d = acceso.abrir(*i);
        if (!d) {
            log.push_back(fmt::format("V3 {:04x} if={}: no abre", pid, i->interfaz));
            continue;
        }
        // Reports queued before the question must go first, or they would land in `llegados` as if
        // they were reactions to it.
        drenar(*d, 5ms, 32);
        std::vector<std::string> llegados;
        // Two attempts of 1.5 s each, so an interface that accepts the question and stays silent
        // costs about 3 s.
        for (int intento = 0; intento < 2 && !e.nivel; ++intento) {
            // A refused write ends the attempts on this interface; the code after the loop then
            // moves on to the next one.
            if (!d->escribir(pedido_razer_v3(0x21))) {
                log.push_back(fmt::format("V3 {:04x} if={}: no acepta la pregunta", pid, i->interfaz));
                break;
            }
            auto nivel = esperar_respuesta(*d, 1500ms, [](auto r) { return respuesta_razer_v3(r, 0x21); }, log, llegados);
            if (!nivel) continue;
            // The charge is asked once the level is known. If it goes unanswered the level still
            // counts and the headset is shown as not charging.
            d->escribir(pedido_razer_v3(0x2A));
            auto carga = esperar_respuesta(*d, 1000ms, [](auto r) { return respuesta_razer_v3(r, 0x2A); }, log, llegados);
            e.nivel = *nivel;
            e.cargando = carga && *carga == 1;
            e.respuesta = true;
            log.push_back(fmt::format("V3 {:04x}: {} % cargando={}", pid, *nivel, e.cargando));
        }
        if (e.nivel) return;
        // Without a level, up to three of the rejected reports are joined into one line, 16 bytes
        // of each, so that the log shows what the headset sends instead.
        if (!llegados.empty()) {
            llegados.resize(std::min<std::size_t>(llegados.size(), 3));
            std::string junto;
            for (const auto& l : llegados) junto += (junto.empty() ? "" : " | ") + l;
            log.push_back(fmt::format("V3 {:04x} sin batería, llega: {}", pid, junto));
        }
    }
}

// Tried after `razer_v3` has found no level. It first checks that the interface accepts a write at
// all, then asks for level and charge through `razer_pa`, and stops at the first interface that
// gives a level.
void razer_pa_metodo(Acceso& acceso, const std::vector<const Interfaz*>& is, Encontrado& e, std::vector<std::string>& log) {
    for (const auto* i : is) {
        if (i->pagina != 0xFF14 && i->pagina != 0xFF00) continue;
        auto d = acceso.abrir(*i);
        if (!d) {
            log.push_back(fmt::format("PA if={} {:04x}: no abre", i->interfaz, i->pagina));
            continue;
        }
        bool acepta = false;
        // A refused write is retried after 150, 300, 450 and 600 ms, so an interface that refuses
        // all four costs 1.5 s before it is given up.
        for (int n = 1; n <= 4 && !acepta; ++n) {
            acepta = d->escribir(razer_pa_activar());
            if (!acepta) reloj::dormir(ms(150 * n));
        }
        if (!acepta) {
            log.push_back(fmt::format("PA if={} {:04x}: no acepta órdenes", i->interfaz, i->pagina));
            continue;
        }
        reloj::dormir(35ms);
        auto nivel = razer_pa(*d, 0x21, log);
        // An accepted answer may carry no data, and both values are read from byte 0, so emptiness
        // is tested here and again for the charge.
        if (!nivel || nivel->empty()) continue;
        auto carga = razer_pa(*d, 0x2A, log);
        // Values above 100 are capped at 100. Any non-zero charge byte means charging here,
        // whereas `razer_v3` requires exactly 1.
        e.nivel = std::min<std::uint8_t>((*nivel)[0], 100);
        e.cargando = carga && !carga->empty() && (*carga)[0] != 0;
        e.respuesta = true;
        log.push_back(fmt::format("PA if={} {:04x}: {} % cargando={}", i->interfaz, i->pagina, *e.nivel, e.cargando));
        return;
    }
}

// The last step for a headset that gave no level: it asks nothing and records what arrives on the
// vendor pages (0xFF00 and up). It does not touch `Encontrado`, so its result is the log alone, at
// up to 2.5 s per interface.
void razer_escuchar(Acceso& acceso, const std::vector<const Interfaz*>& is, std::vector<std::string>& log) {
    for (const auto* i : is) {
        if (i->pagina < 0xFF00) continue;
        const auto cab = fmt::format("solo if={} {:04x}", i->interfaz, i->pagina);
        auto d = acceso.abrir(*i);
        if (!d) {
            log.push_back(cab + ": no abre");
            continue;
        }
        bool alguno = false;
        // The listening time is fixed, however many reports come. A failed read ends it early,
        // while an empty one just means 200 ms of quiet.
        const auto fin = reloj::monotono() + 2500ms;
        while (reloj::monotono() < fin) {
            auto r = d->leer(128, 200ms);
            if (!r) break;
            if (r->empty()) continue;
            alguno = true;
            log.push_back(cab + ": " + hex(*r));
        }
        if (!alguno) log.push_back(cab + ": nada en 2,5 s");
    }
}

// ---- Logitech -----------------------------------------------------------------------------------

std::optional<B> logi_peticion(Abierto& d, std::uint8_t disp, std::uint8_t indice, std::uint8_t funcion,
                               std::span<const std::uint8_t> parametros = {}) {
    // One HID++ request and its matching answer, whole, with the header; the parameters begin at
    // byte 4, which is where the callers read. None after two attempts without a match.
    const auto p = pedido_logi(disp, indice, funcion, parametros);
    for (int vez = 0; vez < 2; ++vez) {
        if (!d.escribir(p)) continue;
        // Each attempt has 700 ms in total. Reports that `clase_respuesta_logi` relates neither to
        // this request nor to an error are skipped, and the next read gets just the time that
        // remains: after 300 ms of them, 400 ms.
        const auto fin = reloj::monotono() + 700ms;
        while (true) {
            const auto queda = std::chrono::duration_cast<ms>(fin - reloj::monotono());
            if (queda <= 0ms) break;
            auto r = d.leer(64, queda);
            if (!r || r->empty()) break;
            const auto clase = clase_respuesta_logi(*r, p);
            // An error answer ends the attempt early, so the request is repeated once without
            // waiting for the rest of the 700 ms.
            if (clase == LogiRespuesta::error) break;
            if (clase == LogiRespuesta::respuesta) return std::move(*r);
        }
    }
    return std::nullopt;
}

// Features sit at a different index on each device, so the index has to be asked for before a
// feature can be used. The root feature at index 0 gives it, with the feature number sent high
// byte first: 0x1004 goes as 10 04. An index of 0 in the answer means the device lacks the
// feature.
std::optional<std::uint8_t> logi_indice_funcion(Abierto& d, std::uint8_t disp, std::uint16_t rasgo) {
    const std::uint8_t p[] = {static_cast<std::uint8_t>(rasgo >> 8), static_cast<std::uint8_t>(rasgo & 0xFF)};
    auto r = logi_peticion(d, disp, 0x00, 0, p);
    if (!r || (*r)[4] == 0) return std::nullopt;
    return (*r)[4];
}

// Tries the battery features in order of preference. The first one the device has is final: if its
// reading fails, the result is none and the later features are not asked.
std::optional<LogiNivel> logi_bateria(Abierto& d, std::uint8_t disp) {
    for (std::uint16_t rasgo : {0x1004, 0x1000, 0x1001, 0x1F20}) {
        auto indice = logi_indice_funcion(d, disp, rasgo);
        if (!indice) continue;
        // Feature 0x1004 gives its state in function 1, the others in function 0. `nivel_logi`
        // needs `rasgo` too, because the layout of the parameters depends on the feature.
        auto r = logi_peticion(d, disp, *indice, rasgo == 0x1004 ? 1 : 0);
        if (!r) return std::nullopt;
        return nivel_logi(rasgo, std::span(*r).subspan(4));
    }
    return std::nullopt;
}

// Reads the name in pieces and then the device type. Without the name feature both come back
// empty, and the caller falls back to the product text and to guessing the type from the name.
std::pair<std::string, std::optional<std::uint8_t>> logi_nombre(Abierto& d, std::uint8_t disp) {
    auto indice = logi_indice_funcion(d, disp, 0x0005);
    if (!indice) return {};
    std::string nombre;
    if (auto r = logi_peticion(d, disp, *indice, 0)) {
        // Function 0 gives the length of the name. The limit of 64 bounds the number of questions
        // below.
        const std::size_t largo = std::min<std::size_t>((*r)[4], 64);
        while (nombre.size() < largo) {
            // Each question says from which character to go on: for a 20-character name with full
            // pieces, first 0 and then 16.
            const std::uint8_t desde = static_cast<std::uint8_t>(nombre.size());
            auto parte = logi_peticion(d, disp, *indice, 1, std::span(&desde, 1));
            if (!parte) break;
            std::size_t n = 0;
            for (; n < 16 && (*parte)[4 + n] != 0; ++n) nombre += static_cast<char>((*parte)[4 + n]);
            // An empty piece makes no progress, so without this exit the loop would ask for the
            // same position again and again.
            if (n == 0) break;
        }
        // The last piece may bring more characters than the name has left, hence the cut to
        // `largo`.
        if (nombre.size() > largo) nombre.resize(largo);
    }
    std::optional<std::uint8_t> tipo;
    if (auto r = logi_peticion(d, disp, *indice, 2)) tipo = (*r)[4];
    return {recortado(nombre), tipo};
}

// ---- controllers --------------------------------------------------------------------------------

struct LecturaMando {
    // Empty together with `informes` true means that the controller is sending reports but none of
    // those read held a battery level.
    std::optional<NivelLeido> nivel;
    bool informes = false;  // some report came
};

// Up to five reports; none when the device sends nothing at all.
template <class F>
std::optional<LecturaMando> leer_informes_mando(Abierto& d, F&& extraer) {
    // Tells two cases apart: a silent device gives none and is left out of the list, while one
    // whose reports lack the battery gives an empty `nivel` and gets an entry with a notice.
    LecturaMando l;
    for (int k = 0; k < 5; ++k) {
        auto r = d.leer(100, 150ms);
        if (!r || r->empty()) {
            // Silence or a failed read counts as none just when nothing had come before. After at
            // least one report the loop ends and what is known is returned. The five reads of 150
            // ms limit the whole to about 750 ms.
            if (!l.informes) return std::nullopt;
            break;
        }
        l.informes = true;
        if ((l.nivel = extraer(*r))) break;
    }
    return l;
}

// `familia` tells `nivel_sony` which report layout to decode, so a wrong value in a row would
// misread the level without any sign of failure.
struct ModeloSony {
    std::uint16_t pid;
    const char* modelo;
    MandoSony familia;
};
// This table is also the filter of `leer_sony`: a product id without a row here is not opened
// there.
constexpr ModeloSony kSony[] = {{0x0CE6, "DualSense", MandoSony::dualsense},
                                {0x0DF2, "DualSense Edge", MandoSony::dualsense},
                                {0x05C4, "DualShock 4", MandoSony::dualshock4},
                                {0x09CC, "DualShock 4", MandoSony::dualshock4},
                                {0x0BA0, "DualShock 4", MandoSony::dualshock4}};

// ---- receivers ----------------------------------------------------------------------------------

struct ModeloReceptor {
    std::uint16_t vid, pid;
    const char* modelo;
};
// Supplies names and nothing else. `es_receptor` decides which devices are asked, so a receiver
// without a row is still read, under a name taken from its product text.
constexpr ModeloReceptor kReceptores[] = {
    {0x3554, 0xF508, "Pulsar X2 V2 Mini"}, {0x3554, 0xF507, "Pulsar X2 V2 Mini"}, {0x3554, 0xF58F, "VXE R1 SE+"},
    {0x373B, 0x1085, "VXE R1 SE+"},        {0x3554, 0xF58A, "VXE R1 Pro Max"},    {0x3554, 0xF58C, "VXE R1 Pro Max"},
    {0x3770, 0x0200, "Hitscan Hyperlight"}, {0x3770, 0x0100, "Hitscan Hyperlight"}, {0x3710, 0x5406, "Pulsar X2 CrazyLight Mini"}};

// ---- headsets -----------------------------------------------------------------------------------

struct ModeloCorsair {
    std::uint16_t pid;
    const char* modelo;
};
// The text in `modelo` does more than name the headset: `LectorCascos::leer` looks for "VOID" in
// it and tells the decoder so. Renaming a row can change how its answers are read.
constexpr ModeloCorsair kCorsairLegado[] = {{0x0A38, "HS70 Wireless"}, {0x0A4F, "HS70 PRO Wireless"}, {0x1B27, "VOID Wireless"},
                                            {0x0A2B, "VOID Wireless"}, {0x0A14, "VOID PRO Wireless"}, {0x0A16, "VOID PRO Wireless"},
                                            {0x0A1A, "VOID PRO Wireless"}, {0x0A51, "VOID ELITE Wireless"},
                                            {0x0A55, "VOID ELITE Wireless"}};
// Headsets that are asked property by property. The interface number is part of the row because
// the request goes to that interface alone.
struct ModeloCorsairPropiedad {
    int interfaz;
    std::uint16_t pid;
    const char* modelo;
};
// Rows may share a model name. Once one of them has produced an entry, the others of that name are
// skipped.
constexpr ModeloCorsairPropiedad kCorsairPropiedad[] = {
    {4, 0x0A97, "HS80 MAX Wireless"}, {4, 0x2A0F, "HS80 MAX Wireless"}, {3, 0x2A0C, "HS80 MAX Wireless"}};

struct ModeloArctis {
    std::uint16_t pid;
    const char* modelo;
    VarianteArctis variante;
};
// `variante` selects both the request, in `peticion_arctis`, and the decoding, in
// `respuesta_arctis`. Products with the same name can differ in it, so the product id is what
// counts.
constexpr ModeloArctis kArctis[] = {
    {0x12B3, "Arctis 1", VarianteArctis::a},       {0x12B6, "Arctis 1 Xbox", VarianteArctis::a},
    {0x12D7, "Arctis 7X", VarianteArctis::a},      {0x12D5, "Arctis 7P", VarianteArctis::a},
    {0x1260, "Arctis 7", VarianteArctis::c},       {0x12AD, "Arctis 7", VarianteArctis::c},
    {0x1252, "Arctis Pro", VarianteArctis::c},     {0x1280, "Arctis Pro GameDAC", VarianteArctis::c},
    {0x12C2, "Arctis 9", VarianteArctis::d},       {0x220E, "Arctis 7+", VarianteArctis::e},
    {0x2212, "Arctis 7+ PS5", VarianteArctis::e},  {0x2216, "Arctis 7+ Xbox", VarianteArctis::e},
    {0x2236, "Arctis 7+", VarianteArctis::e},      {0x2232, "Arctis Nova 5", VarianteArctis::g},
    {0x2253, "Arctis Nova 5X", VarianteArctis::g}, {0x2202, "Arctis Nova 7", VarianteArctis::f25},
    {0x22A1, "Arctis Nova 7", VarianteArctis::f},  {0x227E, "Arctis Nova 7 Gen 2", VarianteArctis::f},
    {0x2206, "Arctis Nova 7X", VarianteArctis::f25}, {0x2258, "Arctis Nova 7X", VarianteArctis::f},
    {0x229E, "Arctis Nova 7X", VarianteArctis::f}, {0x22AD, "Arctis Nova 7X", VarianteArctis::f},
    {0x223A, "Arctis Nova 7", VarianteArctis::f25}, {0x22A9, "Arctis Nova 7", VarianteArctis::f},
    {0x227A, "Arctis Nova 7", VarianteArctis::f25}, {0x22A4, "Arctis Nova 7X", VarianteArctis::f25},
    {0x22A5, "Arctis Nova 7X", VarianteArctis::f}, {0x12E0, "Arctis Nova Pro Wireless", VarianteArctis::b},
    {0x12E5, "Arctis Nova Pro Wireless X", VarianteArctis::b}};

// Where and what to ask. An empty `pagina` accepts the interface whatever its usage page; `largo`
// is the size to which `hid_pregunta` pads `pedido` with zeros.
struct PeticionArctis {
    int interfaz;
    std::optional<std::uint16_t> pagina;
    B pedido;
    std::size_t largo;
};

PeticionArctis peticion_arctis(VarianteArctis v) {
    switch (v) {
    case VarianteArctis::a: return {3, 0xFF43, {0x06, 0x12}, 2};
    // Two bytes of request followed by 29 zeros, sent to interface 4 on whatever page it has.
    case VarianteArctis::b: return {4, std::nullopt, {0x06, 0xB0}, 31};
    case VarianteArctis::c: return {5, std::nullopt, {0x06, 0x18}, 2};
    case VarianteArctis::d: return {0, std::nullopt, {0x00, 0x20}, 2};
    // Covers the remaining variants, those of the table being e, f, f25 and g. They share the
    // request and differ in how the answer is decoded, so a new variant without its own case would
    // be asked this way too.
    default: return {3, 0xFFC0, {0x00, 0xB0}, 2};
    }
}

// Asks one property and returns the first report the decoder takes, as a flag and a value; the
// callers use the value when the flag is true. Up to four reports are looked at, and a quiet 400
// ms or a failed read ends the search.
std::optional<std::pair<bool, std::uint16_t>> propiedad_corsair(Abierto& d, std::uint8_t propiedad) {
    if (!d.escribir(pedido_corsair_propiedad(propiedad))) return std::nullopt;
    for (int k = 0; k < 4; ++k) {
        auto r = d.leer(128, 400ms);
        if (!r || r->empty()) return std::nullopt;
        if (auto v = respuesta_corsair_propiedad(*r)) return v;
    }
    return std::nullopt;
}

}  // namespace

// Gives each controller an id of its own and drops a serial already seen. Two equal controllers
// with serials A and B become "X" and "X 2"; A coming a second time, through another interface,
// gives none.
std::optional<std::pair<std::string, std::string>> IdsUnicos::operator()(std::string_view prefijo, const std::string& nombre,
                                                                          const std::string& serie) {
    std::string final = nombre;
    // Without a serial two controllers cannot be told apart, so neither the check for repeats nor
    // the numbering applies, and both get the plain name and the same id.
    if (!nucleo::texto::recortar(serie).empty()) {
        if (!series_.insert(serie).second) return std::nullopt;
        if (const int antes = nombres_[nombre]; antes > 0) final = fmt::format("{} {}", nombre, antes + 1);
    }
    // Counted under the plain name, not the numbered one, and also for controllers without a
    // serial. A numbered name would start a count of its own and the third controller would get "
    // 2" again.
    ++nombres_[nombre];
    return std::pair{id_bateria(prefijo, final), final};
}

// Describes an interface's reports for the log. When `ids` is given, it also receives the numbers
// of the feature reports, without repeats, so that the caller can read them; without a descriptor
// it stays as it was.
std::string volcar_capacidades(Acceso& acceso, const Interfaz& i, std::vector<std::uint8_t>* ids) {
    auto d = acceso.descriptor(i);
    if (!d) return "sin descriptor";
    std::string r = fmt::format("largos E{} S{} F{}", d->largo_entrada, d->largo_salida, d->largo_caracteristica);
    for (auto tipo : {plataforma::hid::Tipo::entrada, plataforma::hid::Tipo::caracteristica})
        for (const auto& c : d->valores) {
            if (c.tipo != tipo) continue;
            r += fmt::format(" | {} id={:02x} {:04x}:{:04x} {}..{} {}b×{}", static_cast<char>(c.tipo), c.informe, c.pagina, c.uso,
                             c.minimo, c.maximo, c.bits, c.cuenta);
            if (ids && tipo == plataforma::hid::Tipo::caracteristica && std::find(ids->begin(), ids->end(), c.informe) == ids->end())
                ids->push_back(c.informe);
        }
    return r;
}

// Returns the first report that arrives, whatever it is. Telling the answer from an unrelated
// report is left to the caller, by its first bytes, its length or a decoder.
std::optional<B> hid_pregunta(Abierto& d, std::span<const std::uint8_t> peticion, std::size_t largo, ms espera) {
    if (!d.escribir(relleno(peticion, largo))) return std::nullopt;
    auto r = d.leer(128, espera);
    if (!r || r->empty()) return std::nullopt;
    return r;
}

// Handles one product id at a time, so several interfaces of a device, or two equal devices, end
// in a single entry. The methods run in turn until one gives a level, and their notes go to the
// log in any case.
LecturaHid leer_razer(Acceso& acceso, const std::vector<Interfaz>& lista) {
    LecturaHid res;
    std::vector<std::uint16_t> pids;
    for (const auto& i : lista)
        if (i.vendedor == 0x1532) pids.push_back(i.producto);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (auto pid : pids) {
        auto is = por_ruta(lista, [&](const Interfaz& i) { return i.vendedor == 0x1532 && i.producto == pid; });
        // False sorts before true, so interface 0 comes first and, within the same group, page
        // 0x0001. Interface 0 on page 0x0001 gives (0,0), interface 0 on another page (0,1), and
        // interface 1 on page 0x0001 (1,0). Stability keeps ties in the order of enumeration.
        std::stable_sort(is.begin(), is.end(), [](const Interfaz* a, const Interfaz* b) {
            return std::pair(a->interfaz != 0, a->pagina != 0x0001) < std::pair(b->interfaz != 0, b->pagina != 0x0001);
        });
        std::string nombre = primer_producto(is);
        if (nombre.empty()) nombre = "Razer";
        // The inner call removes " HID" and the outer one then " USB", so "X USB HID" becomes "X".
        // In the opposite order of calls " USB" would stay.
        nombre = recortado(quitar_final(quitar_final(nombre, " HID"), " USB"));
        if (minus(nombre).rfind("razer", 0) != 0) nombre = "Razer " + nombre;
        const auto bajo = minus(nombre);
        static constexpr const char* kPalabrasCasco[] = {"blackshark", "barracuda", "kraken", "nari", "headset"};
        // A listed product id or a word in the name is enough. Being a headset changes the order
        // of the `tr` values, allows the three further methods, and earns an entry even without an
        // answer.
        const bool casco = pid == 0x0555 || pid == 0x0556 || pid == 0x0557 ||
                           std::any_of(std::begin(kPalabrasCasco), std::end(kPalabrasCasco), [&](const char* p) { return lleva(bajo, p); });
        std::vector<std::string> log;
        Encontrado e;
        razer_clasico(acceso, pid, is, casco, e, log);
        // The condition is the missing level and not `respuesta`, so a headset that has only said
        // it is charging is still asked in the other ways.
        if (casco && !e.nivel) razer_v3(acceso, pid, is, e, log);
        if (casco && !e.nivel) razer_pa_metodo(acceso, is, e, log);
        if (casco && !e.nivel) razer_escuchar(acceso, is, log);
        for (const auto* i : is)
            log.push_back(fmt::format("{:04x} if={} {:04x}:{:04x} {} {}", pid, i->interfaz, i->pagina, i->uso, i->producto_texto,
                                      volcar_capacidades(acceso, *i)));
        res.registro.insert(res.registro.end(), log.begin(), log.end());
        if (e.respuesta) {
            std::string tipo = casco ? "cascos" : tipo_por_nombre(nombre).value_or("");
            if (tipo.empty()) {
                // The name did not give a type, so the usages on page 0x0001 decide: 0x0002 is a
                // mouse and 0x0006 a keyboard. The mouse is tested first because a mouse may also
                // present a keyboard collection for its extra buttons.
                auto tiene = [&](std::uint16_t uso) {
                    return std::any_of(is.begin(), is.end(), [&](const Interfaz* i) { return i->pagina == 0x0001 && i->uso == uso; });
                };
                tipo = tiene(0x0002) ? "raton" : tiene(0x0006) ? "teclado" : "otro";
            }
            auto b = entrada("razer", nombre, tipo);
            b.nivel = e.nivel;
            b.cargando = e.cargando;
            res.entradas.push_back(std::move(b));
        } else if (casco) {
            // A headset that gave no answer is listed with a notice that points to the log. Other
            // silent devices are left out of the list.
            auto b = entrada("razer", nombre, "cascos");
            b.aviso = "Estos cascos Razer no han contestado a ninguna de las formas conocidas de pedir la batería (abajo, «Copiar registro»).";
            res.entradas.push_back(std::move(b));
        }
    }
    return res;
}

// Asks through either of two vendor collections. One interface may stand for several devices,
// since a receiver answers for those paired with it, so the entries are made per device index.
std::vector<Bateria> leer_logitech(Acceso& acceso, const std::vector<Interfaz>& lista) {
    std::vector<Bateria> r;
    auto is = por_ruta(lista, [](const Interfaz& i) {
        return i.vendedor == 0x046D && ((i.pagina == 0xFF00 && i.uso == 0x0002) || (i.pagina == 0xFF43 && i.uso == 0x0202));
    });
    for (const auto* i : is) {
        auto d = acceso.abrir(*i);
        if (!d) continue;
        std::vector<std::uint8_t> indices{0xFF};
        // Index 0xFF addresses the device on the interface itself. If it does not give the index
        // of feature 0x0001, the six slots of a receiver are tried. A slot that stays silent costs
        // up to 5.6 s: four features, two attempts each, 700 ms per attempt.
        if (!logi_indice_funcion(*d, 0xFF, 0x0001)) indices = {1, 2, 3, 4, 5, 6};
        for (auto disp : indices) {
            auto nivel = logi_bateria(*d, disp);
            if (!nivel) continue;
            auto [nombre, tipo] = logi_nombre(*d, disp);
            if (nombre.empty()) nombre = nucleo::texto::recortar(i->producto_texto).empty() ? "Logitech" : recortado(i->producto_texto);
            if (minus(nombre).rfind("logitech", 0) != 0) nombre = "Logitech " + nombre;
            // The type reported by the device comes first, then a guess from its name, and last
            // "otro".
            auto t = tipo_logi(tipo);
            if (!t) t = tipo_por_nombre(nombre);
            auto b = entrada("logitech", nombre, t.value_or("otro"));
            b.nivel = nivel->nivel;
            b.cargando = nivel->cargando;
            r.push_back(std::move(b));
        }
    }
    return r;
}

// Three protocols, one after the other, each adding one entry at most. A level that cannot be
// confirmed leaves the headset out of the list, without a notice.
std::vector<Bateria> leer_hyperx(Acceso& acceso, const std::vector<Interfaz>& lista) {
    std::vector<Bateria> r;
    auto casco = [](std::string modelo) { return entrada("hyperx", "HyperX " + modelo, "cascos"); };
    // Cloud II Wireless
    for (std::uint16_t pid : {0x0696, 0x018B}) {
        std::optional<Bateria> b;
        for (const auto* i : por_ruta(lista, [&](const Interfaz& i) {
                 return i.vendedor == 0x03F0 && i.producto == pid && i.interfaz == 0 && i.pagina == 0xFF90;
             })) {
            auto d = acceso.abrir(*i);
            if (!d) continue;
            const std::uint8_t nivel_p[] = {0x06, 0xFF, 0xBB, 0x02}, carga_p[] = {0x06, 0xFF, 0xBB, 0x03};
            // An answer repeats its request in the first four bytes. Level and charge requests
            // differ in the fourth, so one cannot pass for the other, and the length above 19
            // keeps the indices 7 and 4 used below within range.
            auto eco = [](const std::optional<B>& x, std::span<const std::uint8_t> p) {
                return x && x->size() > 19 && std::equal(p.begin(), p.end(), x->begin());
            };
            auto n = hid_pregunta(*d, nivel_p, 52, 1000ms);
            if (!eco(n, nivel_p)) continue;
            auto c = hid_pregunta(*d, carga_p, 52, 1000ms);
            b = casco("Cloud II Wireless");
            b->nivel = std::min<std::uint8_t>((*n)[7], 100);
            // `eco` comes first because `c` may be empty. A charge question that fails leaves the
            // level valid and the state as not charging.
            b->cargando = eco(c, carga_p) && (*c)[4] == 1;
            break;
        }
        if (b) {
            r.push_back(std::move(*b));
            // The first product id that gives an entry ends the search, so the second is not
            // opened.
            break;
        }
    }
    // Cloud Alpha Wireless
    for (const auto* i : por_ruta(lista, [](const Interfaz& i) { return i.vendedor == 0x03F0 && i.producto == 0x098D; })) {
        auto d = acceso.abrir(*i);
        if (!d) continue;
        const std::uint8_t p1[] = {0x21, 0xBB, 0x03}, p2[] = {0x21, 0xBB, 0x0C}, p3[] = {0x21, 0xBB, 0x0B};
        auto a = hid_pregunta(*d, p1, 31, 600ms);
        if (!a || a->size() < 4 || (*a)[1] != 0xBB) continue;
        // This answer ends the search with no entry and without asking for the charge or the
        // level.
        if ((*a)[3] == 1) break;
        // While charging, the entry carries no level and the third question is not sent. When this
        // one fails or says otherwise, the level is asked below.
        if (auto c = hid_pregunta(*d, p2, 31, 600ms); c && c->size() > 3 && (*c)[3] == 1) {
            auto b = casco("Cloud Alpha Wireless");
            b.cargando = true;
            r.push_back(std::move(b));
            break;
        }
        if (auto n = hid_pregunta(*d, p3, 31, 600ms); n && n->size() > 3) {
            auto b = casco("Cloud Alpha Wireless");
            b.nivel = std::min<std::uint8_t>((*n)[3], 100);
            r.push_back(std::move(b));
            break;
        }
    }
    // Cloud Flight
    bool flight = false;
    for (std::uint16_t pid : {0x16C4, 0x1723}) {
        for (const auto* i : por_ruta(lista, [&](const Interfaz& i) { return i.vendedor == 0x0951 && i.producto == pid; })) {
            // The `break` leaves the inner loop alone. `flight` outlives it and also stops the
            // loop over the second product id, so there is one entry at most.
            if (flight) break;
            auto d = acceso.abrir(*i);
            if (!d) continue;
            const std::uint8_t p[] = {0x21, 0xFF, 0x05};
            auto v = hid_pregunta(*d, p, 20, 600ms);
            // The length is what marks an answer here: a report of any other size is taken as
            // unrelated, and the next interface is tried.
            if (!v || (v->size() != 20 && v->size() != 15)) continue;
            // Millivolts with the high byte first: 0x0F and 0xA0 give 4000. Above 4107 the headset
            // counts as charging and gets no level; from 3975 to 4107 it is 100 %, as in this
            // example; below that `voltaje_cloud_flight` converts it.
            const int mv = ((*v)[3] << 8) | (*v)[4];
            auto b = casco("Cloud Flight");
            if (mv > 4107) b.cargando = true;
            else b.nivel = mv > 3974 ? 100 : voltaje_cloud_flight(mv);
            r.push_back(std::move(b));
            flight = true;
        }
    }
    return r;
}

std::vector<Bateria> leer_sony(Acceso& acceso, const std::vector<Interfaz>& lista, IdsUnicos& ids) {
    std::vector<Bateria> r;
    for (const auto* i : por_ruta(lista, [](const Interfaz& i) {
             return i.vendedor == 0x054C && std::any_of(std::begin(kSony), std::end(kSony), [&](auto& m) { return m.pid == i.producto; });
         })) {
        // The result is used without comparing it with the end, which holds because the filter
        // above lets through just the product ids that have a row.
        const auto& m = *std::find_if(std::begin(kSony), std::end(kSony), [&](auto& m) { return m.pid == i->producto; });
        auto d = acceso.abrir(*i);
        if (!d) continue;
        // Nothing is written to the controller: the level is taken from the reports it sends by
        // itself.
        auto l = leer_informes_mando(*d, [&](auto rep) { return nivel_sony(m.familia, rep); });
        if (!l) continue;
        // The id is requested after a report has come. Asked earlier, a silent interface would use
        // up the serial, and the one that does send reports would be dropped as a repeat.
        auto id = ids("ps", std::string(m.modelo) + " (PlayStation)", i->serie);
        if (!id) continue;
        Bateria b;
        b.id = id->first;
        b.tipo = "mando";
        b.nombre = id->second;
        if (l->nivel) {
            b.nivel = l->nivel->nivel;
            b.cargando = l->nivel->cargando;
        } else {
            b.aviso = "Por Bluetooth solo da la batería si otro programa lo pone en su modo completo (Steam con la compatibilidad de "
                      "mandos de PlayStation activada, DS4Windows o un juego que lo use). Por cable, siempre.";
        }
        r.push_back(std::move(b));
    }
    return r;
}

// Works as `leer_sony` does and receives the same `IdsUnicos`, so serials and numbering run across
// both kinds of controller.
std::vector<Bateria> leer_switch(Acceso& acceso, const std::vector<Interfaz>& lista, IdsUnicos& ids) {
    std::vector<Bateria> r;
    for (const auto* i : por_ruta(lista, [](const Interfaz& i) { return i.vendedor == 0x057E && i.producto == 0x2009; })) {
        auto d = acceso.abrir(*i);
        if (!d) continue;
        auto l = leer_informes_mando(*d, [](auto rep) { return nivel_switch_pro(rep); });
        if (!l) continue;
        // As in `leer_sony`, the serial is recorded once the controller has sent something.
        auto id = ids("switch", "Mando Pro de Switch", i->serie);
        if (!id) continue;
        Bateria b;
        b.id = id->first;
        b.tipo = "mando";
        b.nombre = id->second;
        if (l->nivel) {
            b.nivel = l->nivel->nivel;
            b.cargando = l->nivel->cargando;
        } else {
            b.aviso = "Solo da la batería si Steam o un juego lo tiene en su modo completo.";
        }
        r.push_back(std::move(b));
    }
    return r;
}

// Four vendor ids, or "nk mouse" in the product text, which lets in receivers that come under
// another vendor id.
bool es_receptor(const Interfaz& i) {
    return i.vendedor == 0x3554 || i.vendedor == 0x373B || i.vendedor == 0x3770 || i.vendedor == 0x3710 ||
           lleva(minus(i.producto_texto), "nk mouse");
}

// Asks the receiver about its mouse. One that gives no answer, for example because the mouse is
// asleep, leaves lines in the log but no entry.
LecturaHid leer_receptores(Acceso& acceso, const std::vector<Interfaz>& lista) {
    LecturaHid res;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pares;
    for (const auto& i : lista)
        if (es_receptor(i)) pares.emplace_back(i.vendedor, i.producto);
    std::sort(pares.begin(), pares.end());
    pares.erase(std::unique(pares.begin(), pares.end()), pares.end());
    for (const auto& par : pares) {
        const std::uint16_t vid = par.first, pid = par.second;
        std::vector<std::string> log;
        // `es_receptor` is applied again because the text test works per interface: under another
        // vendor id, an interface whose text lacks the words stays out even when the product id
        // matches.
        auto is = por_ruta(lista, [&](const Interfaz& i) { return es_receptor(i) && i.vendedor == vid && i.producto == pid; });
        std::string nombre;
        if (auto m = std::find_if(std::begin(kReceptores), std::end(kReceptores), [&](auto& m) { return m.vid == vid && m.pid == pid; });
            m != std::end(kReceptores)) {
            nombre = m->modelo;
        } else {
            nombre = primer_producto(is);
            // The words describe the receiver and not the mouse, and are removed wherever they
            // appear: "X receiver" becomes "X".
            for (auto q : {" dongle", " Dongle", " receiver", " Receiver"}) nombre = nucleo::texto::reemplazar_todo(nombre, q, "");
            nombre = recortado(nombre);
            if (nombre.empty()) nombre = "VXE / ATK";
        }
        // Order of the attempts: first page 0xFF02 with usage 0x0002, then the vendor pages of
        // interface 1, leaving out those already in the list. The remaining interfaces are
        // described in the log but not asked.
        std::vector<const Interfaz*> probar;
        for (const auto* i : is)
            if (i->pagina == 0xFF02 && i->uso == 0x0002) probar.push_back(i);
        for (const auto* i : is)
            if (i->interfaz == 1 && i->pagina >= 0xFF00 && std::find(probar.begin(), probar.end(), i) == probar.end()) probar.push_back(i);
        for (const auto* i : is)
            log.push_back(fmt::format("{:04x}:{:04x} if={} {:04x}:{:04x} {}", vid, pid, i->interfaz, i->pagina, i->uso, i->producto_texto));
        std::optional<NivelLeido> leido;
        for (const auto* i : probar) {
            const auto cab = fmt::format("{:04x}:{:04x} {:04x}:{:04x}", vid, pid, i->pagina, i->uso);
            auto d = acceso.abrir(*i);
            if (!d) {
                log.push_back(cab + " no se abre");
                continue;
            }
            drenar(*d, 30ms, 4);
            const auto pedido = pedido_receptor();
            if (d->escribir(pedido)) {
                // Up to four reports are looked at, since the mouse may send others before the
                // answer. A quiet 250 ms ends the wait.
                for (int k = 0; k < 4 && !leido; ++k) {
                    auto r = d->leer(128, 250ms);
                    if (!r || r->empty()) break;
                    if ((leido = respuesta_receptor(*r)))
                        log.push_back(fmt::format("{} → {} % cable={} [{}]", cab, leido->nivel, leido->cargando ? 1 : 0, hex(*r)));
                }
            }
            if (leido) break;
            log.push_back(cab + " sin respuesta (dormido o no es esta parte)");
        }
        res.registro.insert(res.registro.end(), log.begin(), log.end());
        if (leido) {
            auto b = entrada("compx", nombre, "raton");
            b.nivel = leido->nivel;
            b.cargando = leido->cargando;
            res.entradas.push_back(std::move(b));
        }
    }
    return res;
}

// Gathers material for the log and does not get a level: each keyboard ends as an entry with a
// notice. Products count as keyboards when they have a collection with page 0x0001 and usage
// 0x0006.
LecturaHid leer_8bitdo(Acceso& acceso, const std::vector<Interfaz>& lista) {
    LecturaHid res;
    std::vector<std::uint16_t> pids;
    for (const auto& i : lista)
        if (i.vendedor == 0x2DC8 && i.pagina == 0x0001 && i.uso == 0x0006) pids.push_back(i.producto);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (auto pid : pids) {
        std::vector<std::string> log;
        auto todas = por_ruta(lista, [&](const Interfaz& i) { return i.vendedor == 0x2DC8 && i.producto == pid; });
        std::string nombre = primer_producto(todas);
        if (nombre.empty()) nombre = "8BitDo";
        // Every collection is described, though two of them may share one path.
        for (const auto& i : lista) {
            if (i.vendedor != 0x2DC8 || i.producto != pid) continue;
            std::vector<std::uint8_t> ids;
            log.push_back(fmt::format("{:04x} if={} {:04x}:{:04x} {} {}", pid, i.interfaz, i.pagina, i.uso, i.producto_texto,
                                      volcar_capacidades(acceso, i, &ids)));
            // Page 0x008C and the vendor pages are opened and listened to; the other collections
            // are just described in the line above.
            if (i.pagina != 0x008C && i.pagina < 0xFF00) continue;
            auto d = acceso.abrir(i);
            if (!d) {
                log.push_back(fmt::format("{:04x} if={} {:04x}: no abre: sin permiso o ya no está", pid, i.interfaz, i.pagina));
                continue;
            }
            const auto desc = acceso.descriptor(i);
            // The length comes from the descriptor, with 2 as the least, which leaves room for the
            // report number and one byte of data.
            const std::size_t largo = std::max<std::size_t>(desc ? desc->largo_caracteristica : 0, 2);
            for (auto id : ids) {
                auto t = d->leer_caracteristica(id, largo);
                if (t.ok()) log.push_back(fmt::format("{:04x} if={} F {}", pid, i.interfaz, hex(t.bytes)));
            }
            bool alguno = false;
            const auto fin = reloj::monotono() + 3s;
            // Two limits: 3 s per collection, and 60 lines for the whole product, since `log` is
            // shared by its collections. A keyboard that sends without pause thus cannot fill the
            // log file by itself.
            while (reloj::monotono() < fin && log.size() < 60) {
                auto r = d->leer(64, 200ms);
                if (!r) {
                    log.push_back(fmt::format("{:04x} if={} {:04x}: error al leer: falla", pid, i.interfaz, i.pagina));
                    break;
                }
                if (r->empty()) continue;
                alguno = true;
                log.push_back(fmt::format("{:04x} if={} E {}", pid, i.interfaz, hex(*r)));
            }
            if (!alguno) log.push_back(fmt::format("{:04x} if={} {:04x}: nada en 3 s", pid, i.interfaz, i.pagina));
        }
        res.registro.insert(res.registro.end(), log.begin(), log.end());
        auto b = entrada("8bitdo", nombre, "teclado");
        b.aviso = "Por el receptor USB todavía no se sabe pedirle la batería (abajo, «Copiar registro»).";
        res.entradas.push_back(std::move(b));
    }
    return res;
}

// Reads the battery usage that devices declare in their own report descriptor. Four vendor ids are
// skipped, three of which have a reader of their own here. `cargando` stays false, as this usage
// gives nothing but the level.
std::vector<Bateria> leer_hid_estandar(Acceso& acceso, const std::vector<Interfaz>& lista) {
    std::vector<Bateria> r;
    std::set<std::string> nombres;
    for (const auto* i : por_ruta(lista, [](const Interfaz& i) {
             return i.vendedor != 0x045E && i.vendedor != 0x054C && i.vendedor != 0x057E && i.vendedor != 0x1532;
         })) {
        auto desc = acceso.descriptor(*i);
        if (!desc) continue;
        auto d = acceso.abrir(*i);
        if (!d) continue;
        std::optional<std::uint8_t> pct;
        // Feature reports are tried before input reports, and the first value obtained ends both
        // loops.
        for (auto tipo : {plataforma::hid::Tipo::caracteristica, plataforma::hid::Tipo::entrada}) {
            for (const auto& c : desc->valores) {
                if (pct) break;
                // Page 0x06 with usage 0x20 is the standard HID usage for battery strength.
                if (c.tipo != tipo || c.pagina != 0x06 || c.uso != 0x20) continue;
                auto t = tipo == plataforma::hid::Tipo::caracteristica ? d->leer_caracteristica(c.informe, desc->largo_caracteristica)
                                                                       : d->leer_entrada(c.informe, desc->largo_entrada);
                if (!t.ok()) continue;
                auto v = plataforma::hid::valor_uso(c, t.bytes);
                if (!v) continue;
                if (c.minimo < c.maximo) {
                    // Scales the declared range to 0..100 and rounds down: with a range of 0..4 a
                    // value of 3 gives 75, and with 0..255 a value of 128 gives 50. The 64-bit
                    // type keeps the subtraction of extreme limits from overflowing, and clamping
                    // keeps the result within 100.
                    const std::int64_t rango = std::int64_t{c.maximo} - c.minimo;
                    pct = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v - c.minimo, 0, rango) * 100 / rango);
                } else {
                    // A range without width would mean dividing by zero or by a negative number,
                    // so the value is taken as a percentage directly.
                    pct = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*v, 0, 100));
                }
            }
        }
        if (!pct) continue;
        std::string nombre = recortado(i->producto_texto);
        if (nombre.empty()) nombre = "HID";
        const auto fab = recortado(i->fabricante);
        // The maker goes in front when its text is at most 15 bytes long and the name does not
        // contain it yet, so that it is not repeated.
        if (!fab.empty() && fab.size() <= 15 && !lleva(minus(nombre), minus(fab))) nombre = fab + " " + nombre;
        // A second interface or device with the same name is dropped. The check comes after the
        // reading, so an interface without a level does not take the name from one that has it.
        if (!nombres.insert(nombre).second) continue;
        auto tipo = tipo_por_nombre(nombre);
        if (!tipo) {
            auto tiene = [&](auto&& f) {
                return std::any_of(lista.begin(), lista.end(), [&](const Interfaz& o) {
                    return o.vendedor == i->vendedor && o.producto == i->producto && o.pagina == 0x01 && f(o.uso);
                });
            };
            // The whole list is searched and not one interface per path, because a device's
            // keyboard and mouse collections may share a path. The keyboard is tested first here,
            // unlike in `leer_razer`.
            tipo = tiene([](auto u) { return u == 0x06; })   ? "teclado"
                   : tiene([](auto u) { return u == 0x02; }) ? "raton"
                   : tiene([](auto u) { return u == 0x04 || u == 0x05; }) ? "mando"
                                                                          : "otro";
        }
        auto b = entrada("hid", nombre, *tipo);
        b.nivel = pct;
        r.push_back(std::move(b));
    }
    return r;
}

// Explains in the log why a controller has no level: what the system sees, what HID sees and what
// was read.
std::vector<std::string> diagnostico_mandos(const std::vector<plataforma::JoystickEvdev>& joysticks, Acceso& acceso,
                                            const std::vector<Interfaz>& lista, const std::vector<Bateria>& leidas) {
    const auto con_nivel = std::count_if(leidas.begin(), leidas.end(), [](const Bateria& b) { return b.tipo == "mando" && b.nivel; });
    // Compares counts and not identities: two joysticks and one controller with a level give the
    // lines, two and two give nothing.
    if (joysticks.empty() || static_cast<std::size_t>(con_nivel) >= joysticks.size()) return {};
    std::vector<std::string> r;
    for (const auto& j : joysticks)
        r.push_back(fmt::format("evdev {}: bus {:04x} {:04x}:{:04x} {}", j.evento, j.bus, j.vendedor, j.producto, j.nombre));
    for (const auto& i : lista)
        if (i.pagina == 0x0001 && (i.uso == 0x0004 || i.uso == 0x0005))
            r.push_back(fmt::format("hid {:04x}:{:04x} if={} {:04x}:{:04x} {} {} {} ruta={}", i.vendedor, i.producto, i.interfaz, i.pagina,
                                    i.uso, i.fabricante, i.producto_texto, volcar_capacidades(acceso, i), i.ruta));
    for (const auto& b : leidas)
        if (b.tipo == "mando") r.push_back(fmt::format("lectura {} nivel={}", b.id, b.nivel ? std::to_string(*b.nivel) : "-"));
    return r;
}

// Runs the readers one after another on the calling thread, so their waits add up. Those that keep
// notes have them written to their own log before their entries are moved out.
std::vector<Bateria> leer_hid_lentas(Acceso& acceso, const std::vector<Interfaz>& lista, Registros& registros) {
    std::vector<Bateria> r;
    auto sumar = [&](std::vector<Bateria> v) {
        for (auto& b : v) r.push_back(std::move(b));
    };
    // Made anew for each reading. Kept between readings, it would take every controller for a
    // repeat the second time.
    IdsUnicos ids;
    auto razer = leer_razer(acceso, lista);
    anotar_registro(registros, "VornelleKestrun-razer.txt", razer.registro);
    sumar(std::move(razer.entradas));
    auto receptores = leer_receptores(acceso, lista);
    anotar_registro(registros, "VornelleKestrun-compx.txt", receptores.registro);
    sumar(std::move(receptores.entradas));
    sumar(leer_sony(acceso, lista, ids));
    sumar(leer_logitech(acceso, lista));
    sumar(leer_hyperx(acceso, lista));
    sumar(leer_switch(acceso, lista, ids));
    sumar(leer_hid_estandar(acceso, lista));
    auto ocho = leer_8bitdo(acceso, lista);
    anotar_registro(registros, "VornelleKestrun-8bitdo.txt", ocho.registro);
    sumar(std::move(ocho.entradas));
    return r;
}

std::vector<Bateria> LectorCascos::leer(Acceso& acceso, Registros& registros) {
    // Held for the whole reading, so a second call waits for the first instead of asking the same
    // headsets at once. It also protects `lista_`, into which the pointers from `por_ruta` point.
    std::lock_guard g(m_);
    const auto ahora = reloj::monotono();
    // After finding no headset of these makers, 30 s pass without another enumeration. Within that
    // time a headset just plugged in is not seen yet.
    if (vacia_ && ahora - *vacia_ < 30s) return {};
    lista_.clear();
    if (auto todas = acceso.enumerar()) {
        for (std::uint16_t vid : {0x1B1C, 0x1038})
            for (const auto& i : *todas)
                if (i.vendedor == vid) lista_.push_back(i);
    }
    // A failed enumeration also ends here, so it brings the same 30 s pause as an empty one.
    if (lista_.empty()) {
        vacia_ = ahora;
        return {};
    }
    vacia_.reset();
    std::vector<Bateria> r;
    // Product ids that have given a recognised answer, even one without a level, so that their
    // other interfaces are not asked again.
    std::set<std::uint16_t> contestados;
    for (const auto* i : por_ruta(lista_, [](const Interfaz& i) { return i.vendedor == 0x1B1C; })) {
        auto m = std::find_if(std::begin(kCorsairLegado), std::end(kCorsairLegado), [&](auto& m) { return m.pid == i->producto; });
        if (m == std::end(kCorsairLegado) || contestados.count(i->producto)) continue;
        auto d = acceso.abrir(*i);
        if (!d) continue;
        const std::uint8_t pedido[] = {0xC9, 0x64};
        if (!d->escribir(pedido)) continue;
        const bool con_micro = lleva(m->modelo, "VOID");
        for (int k = 0; k < 4; ++k) {
            auto rep = d->leer(128, 400ms);
            if (!rep || rep->empty()) break;
            // An empty result means an unrelated report, and the next one is read. A result that
            // is not a `LecturaCasco` is a valid answer without a reading: the product counts as
            // answered but gets no entry.
            auto l = respuesta_corsair(*rep, con_micro);
            if (!l) continue;
            contestados.insert(i->producto);
            if (auto* c = std::get_if<LecturaCasco>(&*l)) {
                auto b = entrada("corsair", std::string("Corsair ") + m->modelo, "cascos");
                b.nivel = c->nivel;
                b.cargando = c->cargando;
                b.micro = c->micro;
                r.push_back(std::move(b));
            }
            break;
        }
    }
    for (const auto& fila : kCorsairPropiedad) {
        const std::string nombre = std::string("Corsair ") + fila.modelo;
        // Another row of the same model has already produced the entry, so this one is not asked.
        if (std::any_of(r.begin(), r.end(), [&](const Bateria& b) { return b.nombre == nombre; })) continue;
        for (const auto* i : por_ruta(lista_, [&](const Interfaz& i) {
                 return i.vendedor == 0x1B1C && i.producto == fila.pid && i.interfaz == fila.interfaz;
             })) {
            auto d = acceso.abrir(*i);
            if (!d) continue;
            // `propiedad_corsair` does not tell the decoder which property it asked for, so an old
            // report could pass for the level. A wait of 0 ms takes what is already queued and
            // adds no delay.
            drenar(*d, 0ms, 64);
            auto nivel = propiedad_corsair(*d, 0x0F);
            // The level comes in tenths of a percent, so more than 1000 cannot be one and the next
            // interface is tried. 755 becomes 75 below.
            if (!nivel || !nivel->first || nivel->second > 1000) continue;
            auto b = entrada("corsair", nombre, "cascos");
            b.nivel = static_cast<std::uint8_t>(nivel->second / 10);
            auto carga = propiedad_corsair(*d, 0x10);
            b.cargando = carga && carga->first && carga->second == 1;
            // 0 means that the microphone is on and 1 that it is not. With any other value, or
            // without an answer, `micro` stays empty, that is, unknown.
            if (auto mic = propiedad_corsair(*d, 0xA6); mic && mic->first && mic->second < 2) b.micro = mic->second == 0;
            r.push_back(std::move(b));
            break;
        }
    }
    std::vector<std::uint16_t> pids;
    for (const auto& i : lista_)
        if (i.vendedor == 0x1038) pids.push_back(i.producto);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (auto pid : pids) {
        auto m = std::find_if(std::begin(kArctis), std::end(kArctis), [&](auto& m) { return m.pid == pid; });
        // A product of this maker without a row in the table is skipped, since neither its request
        // nor its decoding is known.
        if (m == std::end(kArctis)) continue;
        const auto p = peticion_arctis(m->variante);
        // The interface number must match and, when the variant names one, the usage page as well.
        for (const auto* i : por_ruta(lista_, [&](const Interfaz& i) {
                 return i.vendedor == 0x1038 && i.producto == pid && i.interfaz == p.interfaz && (!p.pagina || i.pagina == *p.pagina);
             })) {
            auto d = acceso.abrir(*i);
            if (!d) continue;
            auto rep = hid_pregunta(*d, p.pedido, p.largo, 600ms);
            if (!rep) continue;
            auto n = respuesta_arctis(m->variante, *rep);
            if (!n) continue;
            // The raw answers of this variant go to the log, and just when they differ from the
            // last one, so that repeated readings do not offer the same line again.
            if (m->variante == VarianteArctis::c) {
                // Taken while `m_` is held. Code that needs both must keep this order, or two
                // threads could wait for each other.
                std::lock_guard ga(m_arctis_);
                if (*rep != ultima_arctis_) {
                    ultima_arctis_ = *rep;
                    anotar_registro(registros, "VornelleKestrun-arctis.txt", {fmt::format("{:04x} {}", pid, hex(*rep))});
                }
            }
            auto b = entrada("steelseries", std::string("SteelSeries ") + m->modelo, "cascos");
            b.nivel = n->nivel;
            b.cargando = n->cargando;
            r.push_back(std::move(b));
            // One entry per product id: the first interface with a valid answer is enough.
            break;
        }
    }
    return r;
}

}  // namespace bateria
