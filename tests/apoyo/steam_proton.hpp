#pragma once
// A Steam library on a fixture machine with one game run under a compatibility tool and one run
// natively, each with saves where it really keeps them, and a real rules database that names
// both by their Windows folders.
//
//   C:\Steam                       the client (registry SteamPath), account 4242 signed in
//     config\config.vdf            the tool mapping: app 100 under "proton_9"
//     userdata\4242\200\remote     the native game's cloud files (its save place)
//   D:\SteamLibrary                the second library: both games installed there
//     steamapps\compatdata\100\pfx the prefix, with the saves under its "steamuser"
//   the machine's own roaming folder holds a stray folder of the same name as the
//   prefixed game's, which must never be taken for it.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

// The tables of the rules database the resolver reads.
inline constexpr const char* kEsquemaReglas = R"(
CREATE TABLE meta(key TEXT, value TEXT);
INSERT INTO meta VALUES('version', '1');
CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT, installations INTEGER);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
CREATE TABLE save_paths(game_id TEXT, template TEXT, shared INTEGER);
CREATE TABLE config_paths(game_id TEXT, kind TEXT, template TEXT);
CREATE TABLE rejected_save_paths(game_id TEXT, hash TEXT);
CREATE TABLE save_exclusions(template TEXT, kind TEXT, value TEXT);
CREATE TABLE generic_excluded_folders(pattern TEXT);
CREATE TABLE generic_excluded_registry(pattern TEXT);
)";

// A rules database file: the tables above, then `filas`.
inline void crear_bd_reglas(const std::filesystem::path& archivo, std::string_view filas) {
    std::error_code ec;
    std::filesystem::create_directories(archivo.parent_path(), ec);
    std::filesystem::remove(archivo, ec);
    sqlite3* bd = nullptr;
    if (sqlite3_open(archivo.c_str(), &bd) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    char* error = nullptr;
    const int rc = sqlite3_exec(bd, (std::string(kEsquemaReglas) + std::string(filas)).c_str(), nullptr, nullptr, &error);
    const std::string texto = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(bd);
    if (rc != SQLITE_OK) throw std::runtime_error("sql: " + texto);
}

struct SteamConProton {
    static constexpr const char* kIdProton = "steam:100";
    static constexpr const char* kIdNativo = "steam:200";
    // Both rules are Windows paths: where each game's folders are is the platform's answer.
    static constexpr const char* kReglas = R"(
        INSERT INTO games VALUES('cuervo', 'Cuervo Lejano', 'game', 'cuervo lejano'), ('faro', 'Faro Nativo', 'game', 'faro nativo');
        INSERT INTO game_store_ids VALUES('cuervo', 'steam', '100'), ('faro', 'steam', '200');
        INSERT INTO save_paths VALUES('cuervo', '<winAppData>/Estudio Cuervo/Partidas', 0),
                                     ('faro', '<winLocalAppData>/faro-nativo', 0);)";

    std::filesystem::path steam, biblioteca, prefijo, partidas_proton, partidas_nativo, nube_nativo, extraviada;

    explicit SteamConProton(prueba::Maquina& m) {
        namespace fs = std::filesystem;
        steam = m.ruta("C:\\Steam");
        biblioteca = m.ruta("D:\\SteamLibrary");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
        m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 4242));
        escribir(steam / "steamapps" / "libraryfolders.vdf",
                 "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Steam\"\n\t}\n"
                 "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
        manifiesto("100", "Cuervo Lejano", "Cuervo Lejano");
        manifiesto("200", "Faro Nativo", "FaroNativo");
        escribir(steam / "config" / "config.vdf",
                 "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                 "\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n"
                 "\t\t\t\t\t\"100\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"proton_9\"\n\t\t\t\t\t\t\"config\"\t\t\"\"\n"
                 "\t\t\t\t\t\t\"priority\"\t\t\"250\"\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
        escribir(biblioteca / "steamapps" / "common" / "Cuervo Lejano" / "cuervo.exe", "MZ");
        escribir(biblioteca / "steamapps" / "common" / "FaroNativo" / "faro", "\x7f" "ELF");

        prefijo = biblioteca / "steamapps" / "compatdata" / "100" / "pfx";
        partidas_proton = prefijo / "drive_c" / "users" / "steamuser" / "AppData" / "Roaming" / "Estudio Cuervo" / "Partidas";
        escribir(partidas_proton / "slot1.sav", "cuervo-1");
        escribir(partidas_proton / "perfil" / "opciones.dat", "cuervo-opciones");
        fs::create_directories(prefijo / "drive_c" / "windows");

        partidas_nativo = m.carpeta(plataforma::Carpeta::localappdata) / "faro-nativo";
        escribir(partidas_nativo / "partida.dat", "faro-1");
        nube_nativo = steam / "userdata" / "4242" / "200" / "remote";
        escribir(nube_nativo / "nube.dat", "faro-nube");

        extraviada = m.carpeta(plataforma::Carpeta::appdata) / "Estudio Cuervo" / "Partidas";
        escribir(extraviada / "ajena.sav", "no es de este juego");
    }

    // `extra`: more lines of the app's section.
    void manifiesto(const std::string& appid, const std::string& nombre, const std::string& carpeta,
                    const std::string& extra = "") {
        escribir(biblioteca / "steamapps" / ("appmanifest_" + appid + ".acf"),
                 "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appid + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + nombre +
                     "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + carpeta + "\"\n\t\"SizeOnDisk\"\t\t\"1000\"\n" +
                     extra + "}\n");
    }
};

}  // namespace apoyo
