/*
 * Sets up the first pad in the installed emulators by editing their own INI files, and undoes it.
 * Each action takes a list of running programs, finds the INI of each emulator, decides from the
 * situation whether it may be touched, and ends with a fresh report. A copy beside the INI, made
 * before the first set-up, is both the source for undoing and the mark that a set-up was done.
 * Setting up therefore writes the copy before the INI, and undoing removes it last.
 */
#include "emuvyr/mando.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "emuvyr/capacidades.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/ini.hpp"
#include "emuvyr/instalacion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"

namespace emuvyr {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Key and SDL name of each pad binding, in the order they are written.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kPad = {{
    {"Up", "DPadUp"},         {"Right", "DPadRight"},       {"Down", "DPadDown"},
    {"Left", "DPadLeft"},     {"Triangle", "Y"},            {"Circle", "B"},
    {"Cross", "A"},           {"Square", "X"},              {"Select", "Back"},
    {"Start", "Start"},       {"L1", "LeftShoulder"},       {"R1", "RightShoulder"},
    {"L2", "+LeftTrigger"},   {"R2", "+RightTrigger"},      {"L3", "LeftStick"},
    {"R3", "RightStick"},     {"LUp", "-LeftY"},            {"LRight", "+LeftX"},
    {"LDown", "+LeftY"},      {"LLeft", "-LeftX"},          {"RUp", "-RightY"},
    {"RRight", "+RightX"},    {"RDown", "+RightY"},         {"RLeft", "-RightX"},
    {"Analog", "Guide"},      {"LargeMotor", "LargeMotor"}, {"SmallMotor", "SmallMotor"},
}};

// Dolphin's first GameCube pad on the first XInput controller (its Windows build).
constexpr std::array<std::string_view, 24> kDolphin = {
    "Device = XInput/0/Gamepad",
    "Buttons/A = `Button A`",
    "Buttons/B = `Button B`",
    "Buttons/X = `Button X`",
    "Buttons/Y = `Button Y`",
    "Buttons/Z = `Shoulder R`",
    "Buttons/Start = Start",
    "Main Stick/Up = `Left Y+`",
    "Main Stick/Down = `Left Y-`",
    "Main Stick/Left = `Left X-`",
    "Main Stick/Right = `Left X+`",
    "C-Stick/Up = `Right Y+`",
    "C-Stick/Down = `Right Y-`",
    "C-Stick/Left = `Right X-`",
    "C-Stick/Right = `Right X+`",
    "Triggers/L = `Trigger L`",
    "Triggers/R = `Trigger R`",
    "Triggers/L-Analog = `Trigger L`",
    "Triggers/R-Analog = `Trigger R`",
    "D-Pad/Up = `Pad N`",
    "D-Pad/Down = `Pad S`",
    "D-Pad/Left = `Pad W`",
    "D-Pad/Right = `Pad E`",
    "Rumble/Motor = `Motor L`|`Motor R`",
};

// The same pad through SDL's game controllers, as Dolphin's builds for this host name them: face
// buttons by where they sit, sticks with SDL's axes (negative Y is up).
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kDolphinSdl = {{
    {"Buttons/A", "`Button S`"},         {"Buttons/B", "`Button E`"},          {"Buttons/X", "`Button W`"},
    {"Buttons/Y", "`Button N`"},         {"Buttons/Z", "`Shoulder R`"},        {"Buttons/Start", "Start"},
    {"Main Stick/Up", "`Left Y-`"},      {"Main Stick/Down", "`Left Y+`"},     {"Main Stick/Left", "`Left X-`"},
    {"Main Stick/Right", "`Left X+`"},   {"C-Stick/Up", "`Right Y-`"},         {"C-Stick/Down", "`Right Y+`"},
    {"C-Stick/Left", "`Right X-`"},      {"C-Stick/Right", "`Right X+`"},      {"Triggers/L", "`Trigger L`"},
    {"Triggers/R", "`Trigger R`"},       {"Triggers/L-Analog", "`Trigger L`"}, {"Triggers/R-Analog", "`Trigger R`"},
    {"D-Pad/Up", "`Pad N`"},             {"D-Pad/Down", "`Pad S`"},            {"D-Pad/Left", "`Pad W`"},
    {"D-Pad/Right", "`Pad E`"},          {"Rumble/Motor", "`Motor L`|`Motor R`"},
}};

// The kernel's codes of a standard pad (its gamepad layout) and how Dolphin's evdev input names
// them: "Button n" and "Axis n-" / "Axis n+", n counting the device's own keys or axes in code
// order.
struct CodigoEvdev {
    // Chooses both the list the code is looked up in (the pad's axes or its keys) and the name
    // written, "Axis" or "Button".
    bool eje = false;
    unsigned codigo = 0;
    // The direction of an axis. Buttons carry '+' only to differ from kNinguno, whose 0 means
    // there is no code.
    char signo = '+';
};
// The codes are tried in order and the first one the pad has is written; a control with neither
// gets no line.
struct ControlEvdev {
    std::string_view clave;
    std::array<CodigoEvdev, 2> codigos;  // the second where the pad lacks the first
};
constexpr unsigned kBtnSur = 0x130, kBtnEste = 0x131, kBtnX = 0x133, kBtnY = 0x134, kBtnTr = 0x137, kBtnTl2 = 0x138,
                   kBtnTr2 = 0x139, kBtnStart = 0x13b, kBtnArriba = 0x220, kBtnAbajo = 0x221, kBtnIzquierda = 0x222,
                   kBtnDerecha = 0x223;
constexpr unsigned kEjeX = 0, kEjeY = 1, kEjeZ = 2, kEjeRx = 3, kEjeRy = 4, kEjeRz = 5, kCruzX = 0x10, kCruzY = 0x11;
constexpr CodigoEvdev B(unsigned c) { return {false, c, '+'}; }
constexpr CodigoEvdev E(unsigned c, char s) { return {true, c, s}; }
// Told apart by its sign alone, since code 0 is also a real axis (kEjeX).
constexpr CodigoEvdev kNinguno{false, 0, 0};
// The digital triggers prefer the button and fall back to the axis, while the analog ones do the
// reverse, so a pad with only one of the two still fills both lines. The D-pad falls back from
// four buttons to the two hat axes.
constexpr std::array<ControlEvdev, 22> kDolphinEvdev = {{
    {"Buttons/A", {B(kBtnSur), kNinguno}},         {"Buttons/B", {B(kBtnEste), kNinguno}},
    {"Buttons/X", {B(kBtnX), kNinguno}},           {"Buttons/Y", {B(kBtnY), kNinguno}},
    {"Buttons/Z", {B(kBtnTr), kNinguno}},          {"Buttons/Start", {B(kBtnStart), kNinguno}},
    {"Main Stick/Up", {E(kEjeY, '-'), kNinguno}},  {"Main Stick/Down", {E(kEjeY, '+'), kNinguno}},
    {"Main Stick/Left", {E(kEjeX, '-'), kNinguno}}, {"Main Stick/Right", {E(kEjeX, '+'), kNinguno}},
    {"C-Stick/Up", {E(kEjeRy, '-'), kNinguno}},    {"C-Stick/Down", {E(kEjeRy, '+'), kNinguno}},
    {"C-Stick/Left", {E(kEjeRx, '-'), kNinguno}},  {"C-Stick/Right", {E(kEjeRx, '+'), kNinguno}},
    {"Triggers/L", {B(kBtnTl2), E(kEjeZ, '+')}},   {"Triggers/R", {B(kBtnTr2), E(kEjeRz, '+')}},
    {"Triggers/L-Analog", {E(kEjeZ, '+'), B(kBtnTl2)}}, {"Triggers/R-Analog", {E(kEjeRz, '+'), B(kBtnTr2)}},
    {"D-Pad/Up", {B(kBtnArriba), E(kCruzY, '-')}}, {"D-Pad/Down", {B(kBtnAbajo), E(kCruzY, '+')}},
    {"D-Pad/Left", {B(kBtnIzquierda), E(kCruzX, '-')}}, {"D-Pad/Right", {B(kBtnDerecha), E(kCruzX, '+')}},
}};

// Added to the whole file name. With another suffix, copies already on disk would no longer be
// found, and their emulators would count as never set up.
constexpr std::string_view kCopia = ".antes-de-kestrun";

// These words go into the JSON report, so changing one changes what its readers receive. `no`
// leaves the switch and shares the final return.
std::string_view nombre_situacion(SituacionMando s) {
    switch (s) {
        case SituacionMando::solo: return "solo";
        case SituacionMando::puede: return "puede";
        case SituacionMando::hecho: return "hecho";
        case SituacionMando::abrir_antes: return "abrir_antes";
        case SituacionMando::abierto: return "abierto";
        case SituacionMando::sin_mando: return "sin_mando";
        case SituacionMando::no: break;
    }
    return "no";
}

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Looks at the link itself, not its target, so a dangling symbolic link counts as existing.
// leer_ini relies on this to tell it from a file that is not there.
bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The sections undoing restores. They must match those texto_configurado changes: one missing here
// would keep its set-up values after undoing.
std::vector<std::string_view> secciones(std::string_view id) {
    if (id == "dolphin") return {"GCPad1"};
    return {"Pad1", "InputSources"};
}

// An INI or its copy as text. A missing file is empty text; one that exists but cannot be read
// whole as UTF-8 stops the action, since editing or restoring from empty text would drop every
// setting outside the touched sections.
nucleo::Resultado<std::string> leer_ini(const EmuladorInstalado& e, const fs::path& ruta) {
    constexpr std::size_t kMaximo = 16u << 20;
    auto texto = nucleo::leer_archivo(ruta, kMaximo);
    if (!texto) {
        // Saved at once, because existe() makes system calls that may change errno.
        const int error = errno;
        // Both tests are needed: opening a dangling link also fails with ENOENT, and that must end
        // as an error instead of as empty text.
        if (error == ENOENT && !existe(ruta)) return std::string();
        return nucleo::fallo(fmt::format("{}: {}", e.nombre, std::system_category().message(error)));
    }
    if (!nucleo::utf8::es_valido(*texto))
        return nucleo::fallo(fmt::format(
            "{}: {}", e.nombre,
            idioma::traducir("«{archivo}» no es texto UTF-8", {{"archivo", ruta.filename().string()}})));
    return std::move(*texto);
}

// Puts the emulator's name before the message, since one action can go through several emulators.
nucleo::Fallo fallo_de(const EmuladorInstalado& e, const nucleo::Fallo& f) {
    return nucleo::fallo(fmt::format("{}: {}", e.nombre, puente::texto_para_pagina(f)));
}

// A listing of this moment: the session watcher's snapshot may be seconds old and miss an
// emulator opened just before the click, whose file would then be written under it.
std::set<std::string> abiertos_ahora() { return emuladores_abiertos(plataforma::procesos()->listar_ejecutables()); }

// Gives the whole new text of the INI and writes nothing. Dolphin gets its section replaced by the
// prepared lines. The others keep the lines of "Pad1" that are not old SDL bindings, receive the
// bindings of kPad after them, and have SDL turned on in "InputSources".
std::string texto_configurado(std::string_view id, std::string texto, const EntradaDolphin& dolphin) {
    if (id == "dolphin") return ini::cambiar_seccion(texto, "GCPad1", dolphin.lineas);
    std::vector<std::string> pad;
    bool con_tipo = false;
    for (auto& l : ini::lineas_seccion(texto, "Pad1").value_or(std::vector<std::string>{})) {
        // Bindings from an earlier set-up go away here, so setting up twice does not write them
        // twice.
        if (!conservar_linea_pad(l)) continue;
        // Only the presence of a type matters: one already chosen stays, whatever its value.
        if (auto kv = ini::clave_valor(l); kv && nucleo::texto::iguales_sin_mayusculas_ascii(kv->clave, "Type"))
            con_tipo = true;
        pad.push_back(std::move(l));
    }
    if (!con_tipo) pad.insert(pad.begin(), "Type = DualShock2");
    while (!pad.empty() && nucleo::texto::recortar(pad.back()).empty()) pad.pop_back();
    // Gives lines such as "Cross = SDL-0/A". A kept keyboard binding of the same key stays above
    // as a line of its own.
    for (const auto& [clave, sdl] : kPad) pad.push_back(fmt::format("{} = SDL-0/{}", clave, sdl));
    texto = ini::cambiar_seccion(texto, "Pad1", pad);

    // Read from the text that already holds the new "Pad1", so both changes end up in the result.
    auto fuentes = ini::lineas_seccion(texto, "InputSources").value_or(std::vector<std::string>{});
    bool con_sdl = false;
    // Each line with the key SDL is turned on, whatever its case or value; lines for other sources
    // stay untouched.
    for (auto& l : fuentes)
        if (auto kv = ini::clave_valor(l); kv && nucleo::texto::iguales_sin_mayusculas_ascii(kv->clave, "SDL")) {
            l = "SDL = true";
            con_sdl = true;
        }
    // Trailing blank lines go first so that the new line follows the section's last setting
    // directly.
    if (!con_sdl) {
        while (!fuentes.empty() && nucleo::texto::recortar(fuentes.back()).empty()) fuentes.pop_back();
        fuentes.emplace_back("SDL = true");
    }
    return ini::cambiar_seccion(texto, "InputSources", fuentes);
}

// The copy is written before the INI: if it fails, the INI has not been touched. `dolphin` is used
// only when the emulator is Dolphin.
nucleo::Resultado<void> configurar_uno(const EmuladorInstalado& e, const fs::path& ruta, const EntradaDolphin& dolphin) {
    auto texto = leer_ini(e, ruta);
    if (!texto) return texto.error();
    const auto copia = ruta_copia_mando(ruta);
    // An existing copy is kept. On a second set-up the INI already holds our bindings, and copying
    // it would lose the state that undoing must return to.
    if (!existe(copia)) {
        // The copy holds the file as it was before any set-up; a missing INI leaves an empty one.
        if (auto r = ini::escribir(copia, *texto); !r) return fallo_de(e, r.error());
    }
    if (auto r = ini::escribir(ruta, texto_configurado(e.id, std::move(*texto), dolphin)); !r) return fallo_de(e, r.error());
    return nucleo::hecho();
}

// Restores only the sections of the set-up from the copy, so settings changed elsewhere in the INI
// since then are kept. The copy goes last: if an earlier step fails it is still there, and undoing
// can be tried again.
nucleo::Resultado<void> deshacer_uno(const EmuladorInstalado& e, const fs::path& ruta) {
    auto texto = leer_ini(e, ruta);
    if (!texto) return texto.error();
    const auto copia = ruta_copia_mando(ruta);
    auto antes = leer_ini(e, copia);
    if (!antes) return antes.error();
    std::string nuevo = std::move(*texto);
    // A section the copy does not have comes back as nothing, and cambiar_seccion then removes it;
    // one that was there but empty keeps its header.
    for (auto s : secciones(e.id)) nuevo = ini::cambiar_seccion(nuevo, s, ini::lineas_seccion(*antes, s));
    std::error_code ec;
    // Both must be empty: if the copy is empty but the emulator has since written other sections,
    // those are kept and the file is written instead.
    if (nuevo.empty() && antes->empty()) {
        // The file did not exist before the set-up (its copy was made empty) and nothing else was
        // written into it since: undoing takes it away again.
        fs::remove(ruta, ec);
        if (ec) return nucleo::fallo(fmt::format("{}: {}", e.nombre, ec.message()));
    } else if (auto r = ini::escribir(ruta, nuevo); !r) {
        return fallo_de(e, r.error());
    }
    fs::remove(copia, ec);
    // The INI is already restored, so this is only logged. While the copy remains, the emulator
    // keeps counting as set up.
    if (ec) nucleo::diag("emuvyr", "la copia {} no se ha podido borrar: {}", copia.string(), ec.message());
    return nucleo::hecho();
}

// The pads connected now: asked once per action, and only when a Dolphin is there to need them.
std::vector<plataforma::MandoConectado> mandos_si_dolphin(const std::vector<EmuladorInstalado>& lista) {
    const bool hay = std::any_of(lista.begin(), lista.end(), [](const EmuladorInstalado& e) { return e.id == "dolphin"; });
    return hay ? plataforma::mandos()->conectados() : std::vector<plataforma::MandoConectado>{};
}

// Builds the report and changes nothing. The caller passes the open emulators, so an action and
// its report judge by the same list.
std::vector<EstadoMando> informe(Estado& est, CarpetasAjustes& carpetas, const std::set<std::string>& abiertos) {
    std::vector<EstadoMando> lista;
    const auto emuladores = emuladores_para_mando(est);
    const auto mandos = mandos_si_dolphin(emuladores);
    for (const auto& e : emuladores) {
        EstadoMando m{e.id, e.nombre, SituacionMando::no, false, {}, std::nullopt};
        // Only Dolphin can lack a pad here: its lines carry the pad's name, while the other
        // emulators' bindings name "SDL-0" whether or not a pad is connected.
        bool hay_mando = true;
        if (e.id == "dolphin") {
            auto d = entrada_dolphin(fs::path(e.exe), mandos);
            // Compared before `entrada` is moved out a few lines below.
            m.solo_xinput = d.entrada == "xinput";
            hay_mando = !d.lineas.empty();
            m.entrada = std::move(d.entrada);
            m.dispositivo = std::move(d.dispositivo);
        }
        m.situacion = situacion_mando(carpetas, e, abiertos, hay_mando);
        lista.push_back(std::move(m));
    }
    return lista;
}

// A name the system gives, as one line of an INI value: no control characters, trimmed.
std::optional<std::string> nombre_de_dispositivo(std::string_view n) {
    std::string r;
    for (unsigned char c : n)
        if (c >= 0x20 && c != 0x7f) r.push_back(static_cast<char>(c));
    r = std::string(nucleo::texto::recortar(r));
    if (r.empty() || !nucleo::utf8::es_valido(r)) return std::nullopt;
    return r;
}

// Whether the program links SDL: its dynamic section names the library near the file's start.
bool enlaza_sdl(const fs::path& exe) {
    constexpr std::string_view kBiblioteca = "libSDL2-2.0.so";
    constexpr std::size_t kTrozo = 1u << 20, kMaximo = 16u << 20;
    std::ifstream f(exe, std::ios::binary);
    if (!f) return false;
    // Room for one piece plus the tail carried over from the one before.
    std::string trozo(kTrozo + kBiblioteca.size(), '\0');
    std::size_t guardados = 0;  // the end of the last piece, kept in case the name spans two
    for (std::size_t leidos = 0; leidos < kMaximo && f;) {
        f.read(trozo.data() + guardados, static_cast<std::streamsize>(kTrozo));
        // The last read usually falls short and ends the stream, but its bytes are still searched:
        // the stream is tested again only at the top of the loop.
        const auto n = static_cast<std::size_t>(f.gcount());
        if (n == 0) break;
        leidos += n;
        const std::string_view visto(trozo.data(), guardados + n);
        if (visto.find(kBiblioteca) != std::string_view::npos) return true;
        // The name has 14 characters, so at most 13 of them can end one piece with the rest
        // starting the next. Keeping 13 finds a name cut anywhere without finding a whole one
        // twice.
        guardados = std::min(kBiblioteca.size() - 1, visto.size());
        std::copy(visto.end() - static_cast<std::ptrdiff_t>(guardados), visto.end(), trozo.begin());
    }
    return false;
}

std::optional<std::string> nombre_evdev(const plataforma::JoystickEvdev& j, const CodigoEvdev& c) {
    if (c.signo == 0) return std::nullopt;
    // The position among what this pad has, not the code itself, goes into the name: position 3
    // with '-' gives "`Axis 3-`". Nothing means that the pad lacks the control.
    const auto n = plataforma::puesto_bit_evdev(c.eje ? j.ejes : j.teclas, c.codigo);
    if (!n) return std::nullopt;
    return c.eje ? fmt::format("`Axis {}{}`", *n, c.signo) : fmt::format("`Button {}`", *n);
}

}  // namespace

// Chooses how this build of Dolphin reads pads and prepares the lines of "GCPad1" for it.
// `entrada` is set on every path, but `lineas` stays empty when no connected pad has a usable
// name, which callers take as there being no pad.
EntradaDolphin entrada_dolphin(const fs::path& exe, const std::vector<plataforma::MandoConectado>& mandos) {
    EntradaDolphin d;
    const auto forma = forma_programa(exe);
    // The Windows lines name a fixed XInput slot, so the connected pads are not looked at and the
    // lines are never empty.
    if (forma == FormaPrograma::windows) {
        d.entrada = "xinput";
        d.lineas.assign(kDolphin.begin(), kDolphin.end());
        return d;
    }
    // Dolphin's own builds (its Flatpak, AppImages) carry SDL; a distribution's build may not,
    // and then reads pads through evdev.
    if (forma != FormaPrograma::nativo || enlaza_sdl(exe)) {
        d.entrada = "sdl";
        for (const auto& m : mandos)
            if (auto n = nombre_de_dispositivo(m.nombre_sdl)) {
                d.dispositivo = std::move(n);
                break;
            }
        if (!d.dispositivo) return d;
        d.lineas.push_back("Device = SDL/0/" + *d.dispositivo);
        for (const auto& [clave, valor] : kDolphinSdl) d.lineas.push_back(fmt::format("{} = {}", clave, valor));
        return d;
    }
    d.entrada = "evdev";
    // Points into `mandos`, which the caller keeps alive during the call.
    const plataforma::JoystickEvdev* pad = nullptr;
    for (const auto& m : mandos)
        if (m.evdev && nombre_de_dispositivo(m.evdev->nombre)) {
            pad = &*m.evdev;
            break;
        }
    if (!pad) return d;
    // Has a value here, because the loop accepted the pad only after the same conversion gave one.
    d.dispositivo = nombre_de_dispositivo(pad->nombre);
    d.lineas.push_back("Device = evdev/0/" + *d.dispositivo);
    for (const auto& c : kDolphinEvdev) {
        auto nombre = nombre_evdev(*pad, c.codigos[0]);
        // A pad whose D-pad is a hat has no key for "D-Pad/Up" and gets the negative direction of
        // its vertical hat axis instead.
        if (!nombre) nombre = nombre_evdev(*pad, c.codigos[1]);
        if (nombre) d.lineas.push_back(fmt::format("{} = {}", c.clave, *nombre));
    }
    // Dolphin's evdev input offers a pad's two rumble motors by strength.
    d.lineas.emplace_back("Rumble/Motor = `Strong`|`Weak`");
    return d;
}

void to_json(Json& j, const EstadoMando& e) {
    j = Json::object();
    j["id"] = e.id;
    j["nombre"] = e.nombre;
    j["situacion"] = std::string(nombre_situacion(e.situacion));
    j["solo_xinput"] = e.solo_xinput;
    // An empty text means that no input was worked out, as for emulators other than Dolphin, and
    // is sent as null.
    j["entrada"] = e.entrada.empty() ? Json(nullptr) : Json(e.entrada);
    j["dispositivo"] = e.dispositivo ? Json(*e.dispositivo) : Json(nullptr);
}

// Keeps the first installation found for each id, so the report has one entry per emulator and an
// action edits one INI for each.
std::vector<EmuladorInstalado> emuladores_para_mando(Estado& est) {
    std::vector<EmuladorInstalado> lista;
    for (auto& e : buscar_emuladores(est, false))
        if (std::none_of(lista.begin(), lista.end(), [&](const EmuladorInstalado& o) { return o.id == e.id; }))
            lista.push_back(std::move(e));
    return lista;
}

// Processes without a path are skipped, and several processes of one emulator give a single id.
std::set<std::string> emuladores_abiertos(const std::vector<plataforma::Proceso>& procesos) {
    std::set<std::string> ids;
    for (const auto& p : procesos)
        if (p.ruta)
            if (const auto* e = emulador_por_exe(*p.ruta)) ids.emplace(e->id);
    return ids;
}

// Gives where the INI belongs without checking that it exists. Nothing for emulators not set up
// here, or when their settings folder is not known.
std::optional<fs::path> ini_de_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e) {
    std::string_view archivo;
    if (e.id == "pcsx2") archivo = "PCSX2.ini";
    else if (e.id == "duckstation") archivo = "settings.ini";
    else if (e.id == "dolphin") archivo = "GCPadNew.ini";
    else return std::nullopt;
    auto donde = carpetas.carpeta_ajustes(e.id, fs::path(e.exe));
    if (!donde) return std::nullopt;
    return *donde / archivo;
}

// The order of the tests decides the answer. An open emulator is `abierto` even if already set up,
// and one with a copy is `hecho` even while its pad is unplugged.
SituacionMando situacion_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e, const std::set<std::string>& abiertos,
                               bool hay_mando) {
    if (e.id == "ppsspp" || e.id == "retroarch") return SituacionMando::solo;
    if (e.id != "pcsx2" && e.id != "dolphin" && e.id != "duckstation") return SituacionMando::no;
    const auto ini = ini_de_mando(carpetas, e);
    if (!ini) return SituacionMando::no;
    std::error_code ec;
    // For Dolphin the folder is enough, since a missing GCPadNew.ini is read as empty text and
    // then created. The others need the INI itself, and without it are reported as to be opened
    // first.
    const bool listo = e.id == "dolphin" ? fs::is_directory(ini->parent_path(), ec) : es_archivo(*ini);
    if (!listo) return SituacionMando::abrir_antes;
    if (abiertos.count(e.id)) return SituacionMando::abierto;
    if (existe(ruta_copia_mando(*ini))) return SituacionMando::hecho;
    return hay_mando ? SituacionMando::puede : SituacionMando::sin_mando;
}

fs::path ruta_copia_mando(const fs::path& ini) { return fs::path(ini.string() + std::string(kCopia)); }

// Drops a line only when its value starts with "SDL-" and its key is one that kPad writes. "Cross
// = SDL-1/A" goes; "Cross = Keyboard/K" stays, and so does an SDL value under a key outside kPad.
bool conservar_linea_pad(std::string_view linea) {
    const auto kv = ini::clave_valor(linea);
    if (!kv || !kv->valor.starts_with("SDL-")) return true;
    return std::none_of(kPad.begin(), kPad.end(), [&](const auto& p) {
        return nucleo::texto::iguales_sin_mayusculas_ascii(p.first, kv->clave);
    });
}

std::vector<EstadoMando> estado_mandos(const Vecinos& v) { return informe(*v.estado, *v.carpetas, abiertos_ahora()); }

// Applies the action to each emulator in turn and then reports. Without an action, or with an
// unknown one, it only reports. The first failure ends the call, and emulators handled before it
// keep their changes.
nucleo::Resultado<std::vector<EstadoMando>> configurar_mandos(const Vecinos& v, const std::optional<std::string>& accion) {
    const auto abiertos = abiertos_ahora();
    const bool configurar = accion == "configurar";
    if (configurar || accion == "deshacer") {
        const auto emuladores = emuladores_para_mando(*v.estado);
        const auto mandos = configurar ? mandos_si_dolphin(emuladores) : std::vector<plataforma::MandoConectado>{};
        for (const auto& e : emuladores) {
            const auto ini = ini_de_mando(*v.carpetas, e);
            if (!ini) continue;
            if (configurar) {
                EntradaDolphin dolphin;
                if (e.id == "dolphin") dolphin = entrada_dolphin(fs::path(e.exe), mandos);
                const bool hay_mando = e.id != "dolphin" || !dolphin.lineas.empty();
                const auto s = situacion_mando(*v.carpetas, e, abiertos, hay_mando);
                // Set-up passes over emulators that are open, not ready or unsupported, without an
                // error. One already set up is done again, which renews its bindings and keeps the
                // first copy.
                if (s != SituacionMando::puede && s != SituacionMando::hecho) continue;
                // Set up before with a pad that is not there now: left as it was.
                if (!hay_mando) continue;
                if (auto r = configurar_uno(e, *ini, dolphin); !r) return r.error();
            } else {
                // Without a copy there is nothing to undo, so an open emulator that was never set
                // up does not stop the others.
                if (!existe(ruta_copia_mando(*ini))) continue;
                // Unlike set-up, undoing stops with an error here, so the user learns which
                // program to close.
                if (abiertos.count(e.id))
                    return nucleo::fallo(idioma::traducir("Cierra {emulador} antes", {{"emulador", e.nombre}}));
                if (auto r = deshacer_uno(e, *ini); !r) return r.error();
            }
        }
    }
    // The situations are worked out anew from the files as they are now, but with the list of open
    // emulators taken at the start.
    return informe(*v.estado, *v.carpetas, abiertos);
}

}  // namespace emuvyr
