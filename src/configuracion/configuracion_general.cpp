// The general commands that reach outside general.json: hotkeys, power, the luck box, links,
// the data folder, damaged files, the current screen, the remote notice and the cameras.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <fmt/core.h>

#include "configuracion/configuracion.hpp"
#include "configuracion/estado_nube.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/caja_negra.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/energia.hpp"
#include "supabase/supabase.hpp"

namespace configuracion {

namespace {

using nucleo::fallo;
namespace json = nucleo::json;

// ---- hotkeys ----

constexpr const char* kAtajoNoVale = "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.";
// Checked after validity, so a hotkey that is both invalid and repeated gets the other message.
constexpr const char* kAtajoDelOtro = "Ese atajo ya es el del otro (HUD o mirilla).";

// Gives a reference into the pair, so cambiar_atajo can use it both to read the other hotkey and
// to assign the new one.
Atajo& del(Atajos& a, CualAtajo c) { return c == CualAtajo::hud ? a.hud : a.mirilla; }
CualAtajo otro(CualAtajo c) { return c == CualAtajo::hud ? CualAtajo::mirilla : CualAtajo::hud; }

// Two hotkeys that are each valid still make an invalid pair when they are equal, since one key
// press could not serve both.
bool par_valido(const Atajos& a) { return atajo_valido(a.hud) && atajo_valido(a.mirilla) && !(a.hud == a.mirilla); }

// Falls back to the default pair as a whole when the file is missing, malformed or holds an
// invalid pair. A key absent from the file keeps the initial value of Atajos. If only "mirilla" is
// stored and it equals the initial hud hotkey, the pair is refused and both return to their
// defaults.
Atajos leer_archivo_atajos() {
    Atajos defecto;
    auto ruta = ruta_atajos();
    if (!ruta) return defecto;
    Json j;
    if (nucleo::cargar_json(*ruta, j) != nucleo::Carga::leido || !j.is_object()) return defecto;
    // The strict read throws on a wrong type. It fills a local pair, so a half-read one never
    // leaves this function.
    try {
        Atajos a;
        if (auto it = j.find("hud"); it != j.end()) json::leer_estricto(*it, a.hud);
        if (auto it = j.find("mirilla"); it != j.end()) json::leer_estricto(*it, a.mirilla);
        return par_valido(a) ? a : defecto;
    } catch (const std::exception&) {
        return defecto;
    }
}

Json estado_de(Estado& est, const Atajo& a, CualAtajo c) {
    Json e = Json::object();
    e["atajo"] = a;
    e["texto"] = texto_atajo(a);
    // The page gets three answers: true for accepted, false for rejected and null while there is
    // no answer yet. Collapsing null into false would report a hotkey as broken before anyone
    // tried it.
    switch (static_cast<Registro>(est.registro_atajos[static_cast<int>(c)].load())) {
        case Registro::aceptado: e["funciona"] = true; break;
        case Registro::rechazado: e["funciona"] = false; break;
        default: e["funciona"] = nullptr;
    }
    return e;
}

// ---- screen name, cameras ----

// A device's text counts only when the system gave one and it is valid text.
std::optional<std::string> texto_valido(const std::optional<std::string>& t) {
    if (!t || !nucleo::utf8::es_valido(*t)) return std::nullopt;
    return t;
}

}  // namespace

// ---- hotkeys ----------------------------------------------------------------------------------

void to_json(Json& j, const Atajo& a) {
    j = Json::object();
    j["mods"] = a.mods;
    j["tecla"] = a.tecla;
}

// Reads the same two keys that to_json writes; both must change together or stored hotkeys stop
// loading.
void from_json(const Json& j, Atajo& a) {
    json::exigir_claves(j, {"mods", "tecla"});
    json::Lector{j}("mods", a.mods)("tecla", a.tecla).fin();
}

void to_json(Json& j, const Atajos& a) {
    j = Json::object();
    j["hud"] = a.hud;
    j["mirilla"] = a.mirilla;
}

// Exact, case-sensitive match. The caller has to turn the empty result into an error.
std::optional<CualAtajo> cual_atajo(std::string_view texto) {
    if (texto == "hud") return CualAtajo::hud;
    if (texto == "mirilla") return CualAtajo::mirilla;
    return std::nullopt;
}

// 3 is Alt (1) plus Ctrl (2); 72 is H and 88 is X. The defaults are therefore Ctrl+Alt+H for the
// HUD and Ctrl+Alt+X for the crosshair.
Atajo atajo_por_defecto(CualAtajo cual) { return cual == CualAtajo::hud ? Atajo{3, 72} : Atajo{3, 88}; }

bool atajo_valido(const Atajo& a) {
    // The accepted ranges are the digits (48 to 57), the letters A to Z (65 to 90) and F1 to F12
    // (112 to 123).
    bool tecla = (a.tecla >= 48 && a.tecla <= 57) || (a.tecla >= 65 && a.tecla <= 90) ||
                 (a.tecla >= 112 && a.tecla <= 123);
    // Below 8 only the bits for Alt (1), Ctrl (2) and Shift (4) can be set. At least Ctrl or Alt
    // is required: Shift alone gives 4 & 3 = 0 and is refused, while Alt+Shift gives 5 & 3 = 1 and
    // passes.
    return tecla && a.mods < 8 && (a.mods & 3) != 0;
}

// The parts come out in a fixed order, Ctrl, Alt, Shift and key, whatever the bits. With mods 6
// and key 112 the result is Ctrl, the translated name of Shift and F1, joined by plus signs.
std::string texto_atajo(const Atajo& a) {
    std::vector<std::string> partes;
    if (a.mods & 2) partes.emplace_back("Ctrl");
    if (a.mods & 1) partes.emplace_back("Alt");
    if (a.mods & 4) partes.push_back(idioma::traducir("Mayús"));
    std::string tecla;
    // Function keys have to be tested first: read as a code point, 112 would print as the letter
    // p. 112 - 111 gives F1 and 123 - 111 gives F12.
    if (a.tecla >= 112 && a.tecla <= 123) {
        tecla = "F" + std::to_string(a.tecla - 111);
    } else if (a.tecla < 0x110000 && !(a.tecla >= 0xD800 && a.tecla <= 0xDFFF)) {
        // Surrogates and values past the Unicode range have no UTF-8 form, so the branch above
        // keeps them out and the key text stays empty.
        nucleo::utf8::agregar(tecla, a.tecla);
    }
    partes.push_back(std::move(tecla));
    std::string texto;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i) texto += '+';
        texto += partes[i];
    }
    return texto;
}

void marcar_registro_atajo(Estado& e, CualAtajo cual, Registro r) {
    {
        // The value is atomic, yet it is stored under the mutex. Otherwise a waiter could test the
        // old value, miss the notification and then go to sleep on it.
        std::lock_guard l(e.m_atajos);
        e.registro_atajos[static_cast<int>(cual)].store(static_cast<std::uint8_t>(r));
    }
    // All waiters are woken because threads wait on this variable for different conditions: a new
    // signal, or the answer to one registration.
    e.cv_atajos.notify_all();
}

void avisar_atajos(Estado& e) {
    {
        std::lock_guard l(e.m_atajos);
        // A counter rather than a flag, so each waiter compares it with the value it last saw and
        // no one has to reset it. Several signals in a row may be seen as one.
        ++e.senal_atajos;
    }
    e.cv_atajos.notify_all();
}

std::uint32_t senal_atajos(Estado& e) {
    std::lock_guard l(e.m_atajos);
    return e.senal_atajos;
}

// Returns at once if the signal already moved past vista. When a stop is requested the result may
// still equal vista, so the caller must check its token as well as the number.
std::uint32_t esperar_senal_atajos(Estado& e, std::stop_token parada, std::uint32_t vista) {
    std::unique_lock l(e.m_atajos);
    e.cv_atajos.wait(l, parada, [&] { return e.senal_atajos != vista; });
    return e.senal_atajos;
}

// Moves once per accepted change of a hotkey. It is separate from the signal, which avisar_atajos
// can raise with no change at all.
std::uint32_t contador_cambios_atajos(Estado& e) { return e.cambios_atajos.load(); }

std::optional<fs::path> ruta_atajos() { return nucleo::ruta_datos("atajos.json"); }

Atajos leer_atajos(Estado& e) {
    auto g = e.atajos.bloquear();
    // The file is read on first use only, under the guard, and the default pair is cached just
    // like a stored one. Callers receive a copy and cannot alter the cached pair through it.
    if (!*g) *g = leer_archivo_atajos();
    return **g;
}

Json estado_atajos(Estado& e) {
    // One snapshot serves both entries, so the two hotkeys shown belong to the same pair.
    Atajos a = leer_atajos(e);
    Json j = Json::object();
    j["hud"] = estado_de(e, a.hud, CualAtajo::hud);
    j["mirilla"] = estado_de(e, a.mirilla, CualAtajo::mirilla);
    return j;
}

// Validates, stores the pair on disk and in memory, wakes the overlay threads and waits briefly
// for the registration result, which then appears in the returned state.
Resultado<Json> cambiar_atajo(Estado& e, CualAtajo cual, std::optional<Atajo> atajo) {
    Atajos par = leer_atajos(e);
    // A reset to the default goes through the same checks. If the crosshair already uses
    // Ctrl+Alt+H, resetting the HUD hotkey is refused as a duplicate.
    Atajo nuevo = atajo.value_or(atajo_por_defecto(cual));
    if (!atajo_valido(nuevo)) return fallo(idioma::traducir(kAtajoNoVale));
    if (nuevo == del(par, otro(cual))) return fallo(idioma::traducir(kAtajoDelOtro));
    del(par, cual) = nuevo;
    // The new hotkey holds until the application ends even when it cannot be stored; the page
    // hears of the failed write once the overlays have taken the hotkey.
    auto ruta = ruta_atajos();
    Resultado<void> guardado = ruta ? nucleo::guardar_registro(*ruta, par, json::Formato::bonito)
                                    : Resultado<void>(nucleo::fallo_sin_carpeta_datos("atajos.json"));
    *e.atajos.bloquear() = par;
    // The state goes back to "not tried" before the counter moves, so a thread that sees the
    // new counter and registers overwrites it.
    marcar_registro_atajo(e, cual, Registro::sin_intentar);
    // The counter moves before the signal. In the reverse order a thread could wake, find the old
    // counter and go back to waiting.
    e.cambios_atajos.fetch_add(1);
    avisar_atajos(e);
    {
        // Bounded in real time: with no overlay thread running nobody answers.
        std::unique_lock l(e.m_atajos);
        // The wait releases the mutex, which lets marcar_registro_atajo store the answer. Running
        // out of time is not an error: the state then shows the hotkey as not answered yet.
        e.cv_atajos.wait_for(l, std::chrono::milliseconds(1500),
                             [&] { return e.registro_atajos[static_cast<int>(cual)].load() != 0; });
    }
    if (!guardado) return guardado.error();
    return estado_atajos(e);
}

// ---- power ------------------------------------------------------------------------------------

bool puede_suspender() {
    // A failed query counts as "no", so the page does not offer the action.
    auto c = plataforma::energia()->capacidades();
    return c && c->suspender;
}

bool puede_hibernar() {
    auto c = plataforma::energia()->capacidades();
    // The capability alone is not enough: the hibernation file has to exist too.
    return c && c->hibernar && c->archivo_hibernacion;
}

bool copias_en_marcha(const Vecinos& v) { return v.copias->copias_en_marcha(); }

// Suspend and hibernate touch nothing else, while the actions that end the application or the
// session store the windows first. Failures of suspend and hibernate are replaced by a translated
// message.
Resultado<void> sistema_energia_accion(const Vecinos& v, std::string_view accion) {
    auto energia = plataforma::energia();
    if (accion == "suspender") {
        if (!energia->suspender()) return fallo(idioma::traducir("Este PC no deja suspenderse"));
        return nucleo::hecho();
    }
    if (accion == "hibernar") {
        if (!energia->hibernar()) return fallo(idioma::traducir("Este PC no deja hibernar"));
        return nucleo::hecho();
    }
    if (accion == "cerrar") {
        // Has to come before the next call, which ends the application.
        v.shell->guardar_ventanas();
        v.shell->terminar_aplicacion(0);
        return nucleo::hecho();
    }
    if (accion == "apagar" || accion == "reiniciar") {
        // Give running save copies up to 10 s so a shutdown does not cut them off.
        auto inicio = nucleo::reloj::monotono();
        // Polls every 200 ms, and does not wait at all when no copy is running. After ten seconds
        // it goes on even if one still is. The monotonic clock keeps a change of the system time
        // from stretching the limit.
        while (copias_en_marcha(v) && nucleo::reloj::monotono() - inicio < std::chrono::seconds(10))
            nucleo::reloj::dormir(std::chrono::milliseconds(200));
        // Done before the request, since the process may be ended soon after it. If the request
        // fails, the stress test stays stopped.
        v.estres->parar_estres();
        v.shell->guardar_ventanas();
        return accion == "apagar" ? energia->apagar() : energia->reiniciar();
    }
    return nucleo::fallo_traducible("acción desconocida: {accion}", {{"accion", std::string(accion)}});
}

// ---- luck box ---------------------------------------------------------------------------------

Json caja_leer(std::string_view archivo) {
    // Missing folder, missing file and unreadable file all give null, so the page treats each of
    // them as a first use.
    auto ruta = nucleo::ruta_datos(archivo);
    if (!ruta) return nullptr;
    Json j;
    if (nucleo::cargar_json(*ruta, j) != nucleo::Carga::leido) return nullptr;
    return j;
}

Resultado<void> caja_guardar(std::string_view archivo, const Json& valor) {
    auto ruta = nucleo::ruta_datos(archivo);
    if (!ruta) return nucleo::fallo_sin_carpeta_datos(archivo);
    return nucleo::guardar_json(*ruta, valor, json::Formato::compacto);
}

// ---- links and the data folder ----------------------------------------------------------------

Resultado<void> abrir_datos() {
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return fallo(idioma::traducir("No encuentro la carpeta de datos"));
    // A first run may not have written anything yet; the file manager needs the folder to exist.
    std::error_code ec;
    // An error here is not reported by itself; the result of the command is that of opening the
    // folder.
    fs::create_directories(*carpeta, ec);
    return plataforma::acciones()->abrir(carpeta->string());
}

const std::vector<std::string>& prefijos_web() {
    // The maker's site (every page of it), its donation page, its sponsor page, the community
    // chat invitation and the store's page for the profile's privacy settings.
    static const std::vector<std::string> p{
        "https://kestrun.vornelle.com/",
        "https://ko-fi.com/vornelle",
        "https://github.com/sponsors/vornelle",
        "https://discord.gg/vornelle",
        "https://steamcommunity.com/my/edit/settings",
    };
    return p;
}

// An allowed address ending in a slash admits everything below it. One without a slash admits only
// itself or a continuation by path, query or fragment. The comparison is case-sensitive.
bool web_permitida(std::string_view url) {
    for (const auto& p : prefijos_web()) {
        // substr stops at the end of a short address, which then simply compares as different.
        if (url.substr(0, p.size()) != p) continue;
        if (url.size() == p.size() || p.back() == '/') return true;
        // Without this look at the next character, an allowed address ending in "settings" would
        // also admit one ending in "settingsx".
        char siguiente = url[p.size()];
        if (siguiente == '/' || siguiente == '?' || siguiente == '#') return true;
    }
    return false;
}

Resultado<void> abrir_web(std::string_view url) {
    if (!web_permitida(url)) return fallo(idioma::traducir("Enlace no permitido"));
    return plataforma::acciones()->abrir(std::string(url));
}

std::vector<std::string> datos_danados() {
    auto nombres = nucleo::tomar_danados();
    // Sorted first because unique removes only neighbouring repeats: b, a, b becomes a, b, b and
    // then a, b.
    std::sort(nombres.begin(), nombres.end());
    nombres.erase(std::unique(nombres.begin(), nombres.end()), nombres.end());
    return nombres;
}

// ---- screen name ------------------------------------------------------------------------------

void fallo_pantalla(Estado& e, std::string_view nombre) {
    std::string filtrado;
    for (char c : nombre) {
        // The limit counts the characters kept, not those received, so dropped ones do not use it
        // up.
        if (filtrado.size() == 40) break;
        bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (ascii || c == '_' || c == '-') filtrado += c;
    }
    // For the report of a fault that ends the process, which cannot take the lock below.
    nucleo::caja_negra::pantalla(filtrado);
    // Never waits: a screen change must not block behind a slow holder.
    auto g = e.pantalla.intentar();
    // If the lock is busy or poisoned the change is dropped here, although the name was already
    // handed to the fault report above.
    if (!g || g->envenenado()) return;
    // A repeated name leaves no second step in the trail.
    if (**g == filtrado) return;
    **g = std::move(filtrado);
    nucleo::anotar_paso("pantalla cambiada");
}

std::optional<std::string> pantalla_actual(Estado& e) {
    // An empty result means the name could not be read now; it does not mean that no screen is
    // set. Like the writer, it does not wait.
    auto g = e.pantalla.intentar();
    if (!g || g->envenenado()) return std::nullopt;
    return **g;
}

// ---- remote notice ----------------------------------------------------------------------------

Json aviso_remoto(supabase::Estado& remoto, std::string_view idioma_pedido) {
    // Whatever stands in the way of a usable notice ends in null: no remote value, a value that is
    // not an object, no text or an expired date.
    auto aviso = supabase::valor_remoto(remoto, {"aviso"});
    if (!aviso || !aviso->is_object()) return nullptr;

    auto texto_de = [&](std::string_view clave) -> std::optional<std::string> {
        auto it = aviso->find(clave);
        // A missing key, a value of another type and an empty string count alike as absent, so the
        // fallbacks below treat them the same.
        if (it == aviso->end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
        return it->get<std::string>();
    };
    // Tries the requested language, then English, then Spanish.
    auto texto = texto_de(idioma_pedido);
    if (!texto) texto = texto_de("en");
    if (!texto) texto = texto_de("es");
    if (!texto) return nullptr;

    if (auto hasta = texto_de("hasta")) {
        // Year, month and day with fixed widths sort as text in date order, so no parsing is
        // needed. The comparison is strict: the notice is still shown on its last day, by the
        // local calendar of this PC.
        std::string hoy = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
        if (hoy > *hasta) return nullptr;
    }

    std::string color = "#ffd23f";
    // Only a # with six hexadecimal digits replaces the default color. A short form such as #fff
    // has four characters and is ignored.
    if (auto c = texto_de("color"); c && c->size() == 7 && (*c)[0] == '#' &&
                                    std::all_of(c->begin() + 1, c->end(), [](char x) {
                                        return (x >= '0' && x <= '9') || (x >= 'a' && x <= 'f') ||
                                               (x >= 'A' && x <= 'F');
                                    }))
        color = *c;

    Json r = Json::object();
    r["texto"] = *texto;
    r["color"] = color;
    return r;
}

// ---- cameras ----------------------------------------------------------------------------------

Json camaras() {
    Json lista = Json::array();
    auto dispositivos = plataforma::camaras()->listar();
    // A failure is logged and answered with an empty list, so the editor shows no cameras instead
    // of an error.
    if (!dispositivos) {
        nucleo::diag("configuracion", "no se pueden listar las cámaras: {}", dispositivos.mensaje());
        return lista;
    }
    for (const auto& d : *dispositivos) {
        auto enlace = texto_valido(d.enlace);
        // The link is the identifier of the camera, so a device without a valid one cannot be
        // chosen later and is left out. A missing or invalid name only falls back to the link.
        if (!enlace) continue;
        auto nombre = texto_valido(d.nombre).value_or(*enlace);
        Json e = Json::object();
        e["id"] = *enlace;
        e["nombre"] = nombre;
        lista.push_back(std::move(e));
    }
    return lista;
}

}  // namespace configuracion
