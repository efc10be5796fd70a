#pragma once
// Games' settings files on a fixture machine: My Games, LocalAppData, a Steam folder with its
// user data, Unreal Engine trees, each file written in the encoding a test asks for and with the
// write time it gives, so "newest first" is decided by the test and not by the clock.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "nucleo/utf8.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

namespace fs = std::filesystem;

enum class Codificacion { utf8, utf8_bom_crlf, utf16le, latin1, sin_salto_final };

inline const char* nombre_codificacion(Codificacion c) {
    switch (c) {
        case Codificacion::utf8: return "utf8";
        case Codificacion::utf8_bom_crlf: return "utf8_bom_crlf";
        case Codificacion::utf16le: return "utf16le";
        case Codificacion::latin1: return "latin1";
        case Codificacion::sin_salto_final: return "sin_salto_final";
    }
    return "?";
}

inline constexpr Codificacion kCodificaciones[] = {Codificacion::utf8, Codificacion::utf8_bom_crlf, Codificacion::utf16le,
                                                   Codificacion::latin1, Codificacion::sin_salto_final};

// `texto` (UTF-8, lines ending in "\n") as a game could have saved it.
inline std::string codificar(std::string_view texto, Codificacion c) {
    switch (c) {
        case Codificacion::utf8: return std::string(texto);
        case Codificacion::utf8_bom_crlf: {
            std::string r = "\xEF\xBB\xBF";
            for (char ch : texto) {
                if (ch == '\n') r += '\r';
                r += ch;
            }
            return r;
        }
        case Codificacion::utf16le: return "\xFF\xFE" + nucleo::utf8::a_utf16le(texto);
        case Codificacion::latin1: {
            std::string r;
            for (char32_t cp : nucleo::utf8::a_u32(texto)) r += cp < 0x100 ? static_cast<char>(cp) : '?';
            return r;
        }
        case Codificacion::sin_salto_final: {
            std::string r(texto);
            while (!r.empty() && r.back() == '\n') r.pop_back();
            return r;
        }
    }
    return std::string(texto);
}

// Elden Ring keeps Unreal-style settings where the search finds them by its name, with a
// resolution the page's list does not hold, and shadows at this quality.
inline void escribir_ajustes_de_elden_ring(prueba::Maquina& m, int sombras = 3) {
    const fs::path ini = m.ruta("C:\\Users\\jugador\\AppData\\Local\\EldenRing\\Saved\\Config\\Windows\\GameUserSettings.ini");
    fs::create_directories(ini.parent_path());
    std::ofstream(ini, std::ios::binary) << "[ScalabilityGroups]\nsg.ResolutionQuality=87.500000\nsg.ShadowQuality=" << sombras << "\n"
                                            "[/Script/Engine.GameUserSettings]\nbUseVSync=False\nResolutionSizeX=2048\nResolutionSizeY=1152\n";
}

class MaquinaGraficos {
public:
    prueba::Maquina maquina;

    fs::path usuario() const { return maquina.carpeta(plataforma::Carpeta::perfil); }
    fs::path local() const { return maquina.carpeta(plataforma::Carpeta::localappdata); }
    fs::path mis_juegos() const { return usuario() / "Documents" / "My Games"; }

    // Writes the bytes, with the folders above; `segundos` sets the last-write time (larger is newer).
    static fs::path escribir(const fs::path& ruta, std::string_view bytes, int segundos = 0) {
        fs::create_directories(ruta.parent_path());
        {
            std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        fecha(ruta, segundos);
        return ruta;
    }
    static void fecha(const fs::path& ruta, int segundos) {
        fs::last_write_time(ruta, fs::file_time_type(std::chrono::seconds(1'700'000'000 + segundos)));
    }
    static fs::path carpeta(const fs::path& ruta) {
        fs::create_directories(ruta);
        return ruta;
    }

    // A Steam folder named by HKCU's SteamPath, with `userdata`.
    fs::path steam() {
        const fs::path s = carpeta(maquina.unidad('C') / "Program Files (x86)" / "Steam");
        carpeta(s / "userdata");
        maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", s.string());
        return s;
    }
    // A Steam account's cfg folder for an app.
    static fs::path cfg_steam(const fs::path& steam, std::string_view cuenta, std::string_view appid) {
        return carpeta(steam / "userdata" / std::string(cuenta) / std::string(appid) / "local" / "cfg");
    }

    // An Unreal game folder: <juego>/<proyecto>/{Binaries/Win64, Content} and <juego>/Engine.
    static fs::path juego_unreal(const fs::path& juego, std::string_view proyecto) {
        carpeta(juego / std::string(proyecto) / "Binaries" / "Win64");
        carpeta(juego / std::string(proyecto) / "Content");
        carpeta(juego / "Engine" / "Binaries" / "Win64");
        carpeta(juego / "Engine" / "Content");
        return juego;
    }
    // <base>/<saved>/Config/<plataforma>/GameUserSettings.ini.
    static fs::path gameusersettings(const fs::path& base, std::string_view texto, int segundos = 0,
                                     std::string_view saved = "Saved", std::string_view plataforma = "Windows") {
        return escribir(base / std::string(saved) / "Config" / std::string(plataforma) / "GameUserSettings.ini", texto,
                        segundos);
    }
};

}  // namespace apoyo
