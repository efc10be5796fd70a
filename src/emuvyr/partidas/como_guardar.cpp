/*
 * Turns the executable a game is launched with into the one action that makes that emulator save a
 * state. como_guardar_estado picks a branch by emulator id, asks for a readable or identified disc
 * where the branch needs one, then reads the binding from the emulator's settings and hands it to
 * the key parsers. A built-in binding stands in when the setting is absent, but one that is
 * present and cannot be parsed gives nothing.
 */
#include "emuvyr/partidas/como_guardar.hpp"

#include <filesystem>
#include <string>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/discos.hpp"
#include "emuvyr/partidas/datos.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "emuvyr/identificadores.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::partidas {

namespace {

// Decimal, one leading "+" allowed, at most 65535.
std::optional<std::uint16_t> leer_u16(std::string_view s) {
    auto n = nucleo::texto::leer_u32(s);
    // The range test must come before the cast, which would turn 65536 into 0.
    if (!n || *n > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
}

// Carries a failed parse through as nothing, so it cannot become an empty key list.
std::optional<ComoGuardar> teclas(std::optional<std::vector<std::uint16_t>> t) {
    if (!t) return std::nullopt;
    return Teclas{std::move(*t)};
}

std::optional<ComoGuardar> retroarch(const fs::path& exe) {
    const std::string cfg = ajustes_retroarch(exe).texto;
    if (valor_ini(cfg, std::nullopt, "network_cmd_enable") == "true") {
        // This port stays when the setting is absent or does not fit 16 bits, whereas an unknown
        // key name below gives up.
        std::uint16_t puerto = 55355;
        if (auto v = valor_ini(cfg, std::nullopt, "network_cmd_port"))
            if (auto p = leer_u16(*v)) puerto = *p;
        return Red{puerto};
    }
    const auto tecla = tecla_por_nombre(valor_ini(cfg, std::nullopt, "input_save_state").value_or("f2"));
    if (!tecla) return std::nullopt;
    return Teclas{{*tecla}};
}

}  // namespace

std::optional<std::uint16_t> tecla_por_nombre(std::string_view nombre) {
    const std::string n = nucleo::texto::minusculas_ascii(nucleo::texto::recortar(nombre));
    // Left and right variants share the generic code.
    if (n == "alt" || n == "lalt" || n == "ralt") return 18;
    if (n == "ctrl" || n == "lctrl" || n == "rctrl" || n == "control") return 17;
    if (n == "shift" || n == "lshift" || n == "rshift") return 16;
    if (n == "space") return 32;
    // Letters and digits use their ASCII codes, letters in upper case: "a" gives 65.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<std::uint16_t>(n[0] - 'a' + 'A');
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<std::uint16_t>(n[0]);
    // A lone "f" has already returned as the letter. "f1" gives 112 and "f24" 135; "f0" and "f25"
    // are refused.
    if (n.size() >= 2 && n[0] == 'f') {
        const auto f = nucleo::texto::leer_u32(std::string_view(n).substr(1));
        if (f && *f >= 1 && *f <= 24) return static_cast<std::uint16_t>(111 + *f);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint16_t>> teclas_de_atajo(std::string_view atajo) {
    constexpr std::string_view kTeclado = "Keyboard/";
    std::vector<std::uint16_t> r;
    while (true) {
        const auto y = atajo.find('&');
        // Without a further "&", y is npos and the piece is the whole rest. A trailing "&" leaves
        // an empty piece, which fails the entire shortcut.
        const std::string_view parte = nucleo::texto::recortar(atajo.substr(0, y));
        if (parte.size() <= kTeclado.size() || !parte.starts_with(kTeclado)) return std::nullopt;
        const auto t = tecla_por_nombre(parte.substr(kTeclado.size()));
        if (!t) return std::nullopt;
        r.push_back(*t);
        if (y == std::string_view::npos) break;
        atajo.remove_prefix(y + 1);
    }
    return r;
}

std::optional<std::uint16_t> tecla_ppsspp(std::string_view atajo) {
    while (true) {
        const auto coma = atajo.find(',');
        const std::string_view parte = nucleo::texto::recortar(atajo.substr(0, coma));
        // Pairs with another prefix are skipped. The first "1-" pair decides alone: if its code is
        // outside the ranges below, later pairs are not tried.
        if (parte.size() > 1 && parte.starts_with("1-")) {
            const auto codigo = leer_u16(parte.substr(2));
            if (!codigo) return std::nullopt;
            // The three ranges land on F1 to F12, A to Z and 0 to 9: 131 gives 112, 29 gives 65
            // and 7 gives 48.
            if (*codigo >= 131 && *codigo <= 142) return static_cast<std::uint16_t>(*codigo - 19);
            if (*codigo >= 29 && *codigo <= 54) return static_cast<std::uint16_t>(*codigo + 36);
            if (*codigo >= 7 && *codigo <= 16) return static_cast<std::uint16_t>(*codigo + 41);
            return std::nullopt;
        }
        if (coma == std::string_view::npos) return std::nullopt;
        atajo.remove_prefix(coma + 1);
    }
}

std::optional<ComoGuardar> como_guardar_estado(CacheIdentificadores& ids, const biblioteca::Juego& juego) {
    const auto* exe = std::get_if<biblioteca::Ejecutable>(&juego.lanzador);
    // The settings are looked up from the program's path, so a bare file name is refused.
    if (!exe || exe->ruta.empty() || !exe->ruta.has_parent_path()) return std::nullopt;
    const auto* conocido = emulador_por_exe(exe->ruta);
    if (!conocido) return std::nullopt;
    const std::string_view id = conocido->id;
    const fs::path& programa = exe->ruta;
    const fs::path archivo(juego.id_tienda);

    // Shift, then F1: the order keeps Shift held when F1 goes down.
    if (id == "mgba" || id == "melonds") return Teclas{{16, 112}};
    if (id == "dolphin") {
        // Only whether the header can be read matters here; its contents are not used.
        if (!discos::leer_cabecera(archivo)) return std::nullopt;
        return Teclas{{16, 112}};
    }
    if (id == "pcsx2") {
        if (!serie_playstation(ids, archivo)) return std::nullopt;
        const std::string ini = leer_ajustes(carpeta_pcsx2(programa) / "inis" / "PCSX2.ini");
        return teclas(teclas_de_atajo(valor_ini(ini, "Hotkeys", "SaveStateToSlot").value_or("Keyboard/F1")));
    }
    if (id == "duckstation") {
        if (!serie_playstation(ids, archivo)) return std::nullopt;
        const std::string ini = leer_ajustes(carpeta_duckstation(programa) / "settings.ini");
        return teclas(teclas_de_atajo(valor_ini(ini, "Hotkeys", "SaveSelectedSaveState").value_or("Keyboard/F2")));
    }
    if (id == "ppsspp") {
        if (!serie_psp(ids, archivo)) return std::nullopt;
        const std::string ini = leer_ajustes(carpeta_ppsspp(programa) / "PSP" / "SYSTEM" / "controls.ini");
        // The fallback "1-132" becomes 113, which is F2.
        const auto t = tecla_ppsspp(valor_ini(ini, "ControlMapping", "Save State").value_or("1-132"));
        if (!t) return std::nullopt;
        return Teclas{{*t}};
    }
    if (id == "retroarch") return retroarch(programa);
    return std::nullopt;
}

}  // namespace emuvyr::partidas
