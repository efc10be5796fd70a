#include "emuvyr/mando.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "emuvyr/capacidades.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/ini.hpp"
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

// Dolphin's first GameCube pad on the first XInput controller.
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

constexpr std::string_view kCopia = ".antes-de-kestrun";

std::string_view nombre_situacion(SituacionMando s) {
    switch (s) {
        case SituacionMando::solo: return "solo";
        case SituacionMando::puede: return "puede";
        case SituacionMando::hecho: return "hecho";
        case SituacionMando::abrir_antes: return "abrir_antes";
        case SituacionMando::abierto: return "abierto";
        case SituacionMando::no: break;
    }
    return "no";
}

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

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
        const int error = errno;
        if (error == ENOENT && !existe(ruta)) return std::string();
        return nucleo::fallo(fmt::format("{}: {}", e.nombre, std::system_category().message(error)));
    }
    if (!nucleo::utf8::es_valido(*texto))
        return nucleo::fallo(fmt::format(
            "{}: {}", e.nombre,
            idioma::traducir("«{archivo}» no es texto UTF-8", {{"archivo", ruta.filename().string()}})));
    return std::move(*texto);
}

nucleo::Fallo fallo_de(const EmuladorInstalado& e, const nucleo::Fallo& f) {
    return nucleo::fallo(fmt::format("{}: {}", e.nombre, puente::texto_para_pagina(f)));
}

// A listing of this moment: the session watcher's snapshot may be seconds old and miss an
// emulator opened just before the click, whose file would then be written under it.
std::set<std::string> abiertos_ahora() { return emuladores_abiertos(plataforma::procesos()->listar_ejecutables()); }

fs::path carpeta_de(const EmuladorInstalado& e) { return fs::path(e.exe).parent_path(); }

std::string texto_configurado(std::string_view id, std::string texto) {
    if (id == "dolphin")
        return ini::cambiar_seccion(texto, "GCPad1", std::vector<std::string>(kDolphin.begin(), kDolphin.end()));
    std::vector<std::string> pad;
    bool con_tipo = false;
    for (auto& l : ini::lineas_seccion(texto, "Pad1").value_or(std::vector<std::string>{})) {
        if (!conservar_linea_pad(l)) continue;
        if (auto kv = ini::clave_valor(l); kv && nucleo::texto::iguales_sin_mayusculas_ascii(kv->clave, "Type"))
            con_tipo = true;
        pad.push_back(std::move(l));
    }
    if (!con_tipo) pad.insert(pad.begin(), "Type = DualShock2");
    while (!pad.empty() && nucleo::texto::recortar(pad.back()).empty()) pad.pop_back();
    for (const auto& [clave, sdl] : kPad) pad.push_back(fmt::format("{} = SDL-0/{}", clave, sdl));
    texto = ini::cambiar_seccion(texto, "Pad1", pad);

    auto fuentes = ini::lineas_seccion(texto, "InputSources").value_or(std::vector<std::string>{});
    bool con_sdl = false;
    for (auto& l : fuentes)
        if (auto kv = ini::clave_valor(l); kv && nucleo::texto::iguales_sin_mayusculas_ascii(kv->clave, "SDL")) {
            l = "SDL = true";
            con_sdl = true;
        }
    if (!con_sdl) {
        while (!fuentes.empty() && nucleo::texto::recortar(fuentes.back()).empty()) fuentes.pop_back();
        fuentes.emplace_back("SDL = true");
    }
    return ini::cambiar_seccion(texto, "InputSources", fuentes);
}

nucleo::Resultado<void> configurar_uno(const EmuladorInstalado& e, const fs::path& ruta) {
    auto texto = leer_ini(e, ruta);
    if (!texto) return texto.error();
    const auto copia = ruta_copia_mando(ruta);
    if (!existe(copia)) {
        // The copy holds the file as it was before any set-up; a missing INI leaves an empty one.
        if (auto r = ini::escribir(copia, *texto); !r) return fallo_de(e, r.error());
    }
    if (auto r = ini::escribir(ruta, texto_configurado(e.id, std::move(*texto))); !r) return fallo_de(e, r.error());
    return nucleo::hecho();
}

nucleo::Resultado<void> deshacer_uno(const EmuladorInstalado& e, const fs::path& ruta) {
    auto texto = leer_ini(e, ruta);
    if (!texto) return texto.error();
    const auto copia = ruta_copia_mando(ruta);
    auto antes = leer_ini(e, copia);
    if (!antes) return antes.error();
    std::string nuevo = std::move(*texto);
    for (auto s : secciones(e.id)) nuevo = ini::cambiar_seccion(nuevo, s, ini::lineas_seccion(*antes, s));
    std::error_code ec;
    if (nuevo.empty() && antes->empty()) {
        // The file did not exist before the set-up (its copy was made empty) and nothing else was
        // written into it since: undoing takes it away again.
        fs::remove(ruta, ec);
        if (ec) return nucleo::fallo(fmt::format("{}: {}", e.nombre, ec.message()));
    } else if (auto r = ini::escribir(ruta, nuevo); !r) {
        return fallo_de(e, r.error());
    }
    fs::remove(copia, ec);
    if (ec) nucleo::diag("emuvyr", "la copia {} no se ha podido borrar: {}", copia.string(), ec.message());
    return nucleo::hecho();
}

std::vector<EstadoMando> informe(Estado& est, CarpetasAjustes& carpetas, const std::set<std::string>& abiertos) {
    std::vector<EstadoMando> lista;
    for (const auto& e : emuladores_para_mando(est))
        lista.push_back({e.id, e.nombre, situacion_mando(carpetas, e, carpeta_de(e), abiertos), e.id == "dolphin"});
    return lista;
}

}  // namespace

void to_json(Json& j, const EstadoMando& e) {
    j = Json::object();
    j["id"] = e.id;
    j["nombre"] = e.nombre;
    j["situacion"] = std::string(nombre_situacion(e.situacion));
    j["solo_xinput"] = e.solo_xinput;
}

std::vector<EmuladorInstalado> emuladores_para_mando(Estado& est) {
    std::vector<EmuladorInstalado> lista;
    for (auto& e : buscar_emuladores(est, false))
        if (std::none_of(lista.begin(), lista.end(), [&](const EmuladorInstalado& o) { return o.id == e.id; }))
            lista.push_back(std::move(e));
    return lista;
}

std::set<std::string> emuladores_abiertos(const std::vector<plataforma::Proceso>& procesos) {
    std::set<std::string> ids;
    for (const auto& p : procesos)
        if (p.ruta)
            if (const auto* e = emulador_por_exe(*p.ruta)) ids.emplace(e->id);
    return ids;
}

std::optional<fs::path> ini_de_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e, const fs::path& carpeta) {
    std::string_view archivo;
    if (e.id == "pcsx2") archivo = "PCSX2.ini";
    else if (e.id == "duckstation") archivo = "settings.ini";
    else if (e.id == "dolphin") archivo = "GCPadNew.ini";
    else return std::nullopt;
    auto donde = carpetas.carpeta_ajustes(e.id, carpeta);
    if (!donde) return std::nullopt;
    return *donde / archivo;
}

SituacionMando situacion_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e, const fs::path& carpeta,
                               const std::set<std::string>& abiertos) {
    if (e.id == "ppsspp" || e.id == "retroarch") return SituacionMando::solo;
    if (e.id != "pcsx2" && e.id != "dolphin" && e.id != "duckstation") return SituacionMando::no;
    const auto ini = ini_de_mando(carpetas, e, carpeta);
    if (!ini) return SituacionMando::no;
    std::error_code ec;
    const bool listo = e.id == "dolphin" ? fs::is_directory(ini->parent_path(), ec) : es_archivo(*ini);
    if (!listo) return SituacionMando::abrir_antes;
    if (abiertos.count(e.id)) return SituacionMando::abierto;
    return existe(ruta_copia_mando(*ini)) ? SituacionMando::hecho : SituacionMando::puede;
}

fs::path ruta_copia_mando(const fs::path& ini) { return fs::path(ini.string() + std::string(kCopia)); }

bool conservar_linea_pad(std::string_view linea) {
    const auto kv = ini::clave_valor(linea);
    if (!kv || !kv->valor.starts_with("SDL-")) return true;
    return std::none_of(kPad.begin(), kPad.end(), [&](const auto& p) {
        return nucleo::texto::iguales_sin_mayusculas_ascii(p.first, kv->clave);
    });
}

std::vector<EstadoMando> estado_mandos(const Vecinos& v) { return informe(*v.estado, *v.carpetas, abiertos_ahora()); }

nucleo::Resultado<std::vector<EstadoMando>> configurar_mandos(const Vecinos& v, const std::optional<std::string>& accion) {
    const auto abiertos = abiertos_ahora();
    const bool configurar = accion == "configurar";
    if (configurar || accion == "deshacer") {
        for (const auto& e : emuladores_para_mando(*v.estado)) {
            const auto carpeta = carpeta_de(e);
            const auto ini = ini_de_mando(*v.carpetas, e, carpeta);
            if (!ini) continue;
            if (configurar) {
                const auto s = situacion_mando(*v.carpetas, e, carpeta, abiertos);
                if (s != SituacionMando::puede && s != SituacionMando::hecho) continue;
                if (auto r = configurar_uno(e, *ini); !r) return r.error();
            } else {
                if (!existe(ruta_copia_mando(*ini))) continue;
                if (abiertos.count(e.id))
                    return nucleo::fallo(idioma::traducir("Cierra {emulador} antes", {{"emulador", e.nombre}}));
                if (auto r = deshacer_uno(e, *ini); !r) return r.error();
            }
        }
    }
    return informe(*v.estado, *v.carpetas, abiertos);
}

}  // namespace emuvyr
