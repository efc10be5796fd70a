#pragma once
// Cloud accounts linked before the application starts, on the cloud fake. A Google Drive account: the account
// as the link read it (5.4 GB of its 16.1 GB in use, on the service and here alike) and the
// application's folder already on the Drive, whose index knows a second machine of the account,
// SOBREMESA, seen five days before the machine's clock; and SOBREMESA's copy of a game's saves
// uploaded there. For the programs that link the application.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include <ctime>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "configuracion/copia.hpp"
#include "hw/hw.hpp"
#include "nube/indice.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"
#include "supabase/supabase.hpp"

namespace apoyo {

inline constexpr const char* kEsteEquipo = "5f0c2a9e41d7b386";
inline constexpr const char* kSobremesa = "a1b2c3d4e5f60718";

inline std::uint64_t segundos_de(plataforma::prueba::Maquina& m) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
}

inline void enlazar_drive(NubeFalsa& nube, plataforma::prueba::Maquina& m) {
    for (const auto& [k, v] : nube.variables()) m.variable(k, v);
    nube.cuenta("google", "acceso", "renovar");
    nube.cuerpo("GET", "/drive/v3/about",
                Json{{"user", {{"displayName", "Ana Pérez"}, {"emailAddress", "ana@gmail.com"}}},
                     {"storageQuota", {{"usage", "5400000000"}, {"limit", "16106127360"}}}});
    Json token = supabase::Token{supabase::Proveedor::google, "acceso", "renovar", segundos_de(m) + 36000};
    const supabase::Cuenta cuenta{"ana@gmail.com", 5'400'000'000, 16'106'127'360};
    escribir(*nucleo::carpeta_datos() / "nube.json",
             nucleo::json::escribir(Json{{"token", token}, {"cuenta", cuenta}, {"equipo_id", kEsteEquipo}}));
    // The application's folder exists on the Drive before it starts, as on any account already
    // in use: otherwise its first upload and a fixture could each make one of the same name.
    nube::proveedores::Indice indice;
    indice.equipos[kSobremesa] = nube::Equipo{"SOBREMESA", segundos_de(m) - 5 * 86400};
    auto texto = nube::serializar_indice(indice);
    ASSERT_TRUE(texto) << texto.mensaje();
    nube.poner("google", nube::kArchivoIndice, *texto);
}

// A Google Drive account linked for clips alone, the saves' account left unlinked: ana@gmail.com,
// 5.4 GB of its 16.1 GB in use. Its clips folder holds `subido`, a clip of the recordings folder
// uploaded from this PC before, whose companion file names it.
inline void enlazar_drive_de_clips(NubeFalsa& nube, plataforma::prueba::Maquina& m, const std::filesystem::path& subido) {
    for (const auto& [k, v] : nube.variables()) m.variable(k, v);
    nube.cuenta("google", "acceso", "renovar");
    Json token = supabase::Token{supabase::Proveedor::google, "acceso", "renovar", segundos_de(m) + 36000};
    const supabase::Cuenta cuenta{"ana@gmail.com", 5'400'000'000, 16'106'127'360};
    escribir(*nucleo::carpeta_datos() / "nube.json",
             nucleo::json::escribir(Json{{"token_clips", token}, {"cuenta_clips", cuenta}, {"equipo_id", kEsteEquipo}}));
    const std::string nombre = subido.filename().string();
    nube.poner("google", "Clips/" + nombre, leer(subido));
    escribir(std::filesystem::path(subido).replace_extension("nube"), nombre);
}

// A Dropbox account linked whose session expired: Dropbox refuses the renewal of the stored
// session, which the application already found out; the account read before holds 2.5 GB of its
// 2 GB.
inline void enlazar_dropbox_caducada(NubeFalsa& nube, plataforma::prueba::Maquina& m) {
    for (const auto& [k, v] : nube.variables()) m.variable(k, v);
    nube.cuenta("dropbox", "acceso-nuevo", "renovar");
    nube.revocar("dropbox");
    nube.cuerpo("POST", "/2/users/get_space_usage", Json{{"used", 2'500'000'000}, {"allocation", {{"allocated", 2'000'000'000}}}});
    Json token = supabase::Token{supabase::Proveedor::dropbox, "acceso-viejo", "renovar", segundos_de(m) - 3600};
    const supabase::Cuenta cuenta{"ana@dropbox.com", 2'500'000'000, 2'000'000'000};
    escribir(*nucleo::carpeta_datos() / "nube.json",
             nucleo::json::escribir(Json{{"token", token}, {"cuenta", cuenta}, {"equipo_id", kEsteEquipo}, {"caducada", true}}));
}

// OneDrive linked, where SOBREMESA, a Windows PC of the same account, uploaded its settings three days before
// the machine's clock, split into the shared and the machine's own file as a PC writes them: its
// options and theme, HUD, save settings and its games' graphics settings made on an RTX 4070.
// This PC has its own HUD and another graphics card, and has not chosen yet.
inline void preparar_nube(NubeFalsa& nube, plataforma::prueba::Maquina& m) {
    for (const auto& [k, v] : nube.variables()) m.variable(k, v);
    nube.cuenta("onedrive", "acceso", "renovar");
    const auto ahora = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
    const std::filesystem::path datos = *nucleo::carpeta_datos();
    Json token = supabase::Token{supabase::Proveedor::onedrive, "acceso", "renovar", ahora + 36000};
    escribir(datos / "nube.json",
                    nucleo::json::escribir(Json{{"token", token}, {"equipo_id", "0123456789abcdef"}}));
    escribir(datos / "hud.json", R"({"escala":1})");
    hw::Hw aqui;
    aqui.gpu_modelo = "RX 7800 XT";
    escribir(datos / "hw.json", nucleo::json::escribir(Json(aqui)));

    const Json copia = {{"archivos",
                         {{"hud.json", {{"escala", 2}}},
                          {"savevyr.json", {{"copias_por_juego", 9}}},
                          {"graficos_juegos.json", {{"steam:1245620", {{"gpu", "RTX 4070"}}}}}}},
                        {"interfaz", {{"tema", "bosque"}}}};
    // SOBREMESA runs the fixture machine's system, so its machine part (HUD, graphics) is this PC's
    // to bring: each system keeps its own machine file.
    const std::string sistema = m.entorno().sistema();
    const Json cabecera = {{"equipo", "SOBREMESA"}, {"sistema", sistema}, {"fecha", ahora - 3 * 86400}};
    auto partes = configuracion::separar_copia(copia);
    partes.comun.update(cabecera);
    partes.equipo.update(cabecera);
    nube.poner("onedrive", "configuracion.json", nucleo::json::escribir(partes.comun));
    nube.poner("onedrive", "configuracion-" + sistema + ".json", nucleo::json::escribir(partes.equipo));
}

// SOBREMESA's copy of `juego`'s saves, whose files differ from this PC's in every byte: written by
// the save engine from a user folder of another name, as that PC would, then only its bytes stay,
// in the cloud, where the index names it the game's last upload (this machine seen a minute
// before). SOBREMESA uploaded it an hour before the machine's clock (`nueva`) or five days before;
// this PC's saves, in `aqui`, were last changed two days before it.
inline void poner_copia_de_sobremesa(NubeFalsa& nube, AplicacionPrueba& a, plataforma::prueba::Maquina& m,
                                     const biblioteca::Juego& juego, const std::filesystem::path& aqui, bool nueva) {
    namespace fs = std::filesystem;
    const std::uint64_t ahora = segundos_de(m);
    const std::string carpeta = savevyr::carpeta_copias_juego(a->savevyr(), juego).filename().string();
    const fs::path ajena = m.ruta("C:\\Users\\marta\\AppData\\Roaming\\EldenRing");
    escribir(ajena / "ER0000.sl2", std::string(48 * 1024, 's'));
    escribir(ajena / "steam_autocloud.vdf", "\"autocloud\" { \"sobremesa\" }");
    const fs::path zip = m.raiz() / "copia_de_sobremesa.zip";
    auto escrita = savevyr::copias::escribir_copia(a->savevyr(), zip, juego.nombre, juego.id, std::vector<std::string>{ajena.string()},
                                                    savevyr::MotivoCopia::manual, true, {});
    ASSERT_TRUE(escrita) << escrita.mensaje();
    const std::string bytes = leer(zip);
    fs::remove(zip);
    fs::remove_all(m.ruta("C:\\Users\\marta"));

    const std::uint64_t fecha = nueva ? ahora - 3600 : ahora - 5 * 86400;
    char nombre[32];
    const time_t t = static_cast<time_t>(fecha);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    std::strftime(nombre, sizeof nombre, "%Y-%m-%d %H-%M-%S.zip", &tm);
    nube.poner("google", carpeta + "/" + nombre, bytes);

    nube::proveedores::Indice indice;
    indice.equipos[kEsteEquipo] = nube::Equipo{nube::nombre_equipo(), ahora - 60};
    indice.equipos[kSobremesa] = nube::Equipo{"SOBREMESA", fecha};
    indice.juegos[juego.id] = nube::Remota{nombre, carpeta, fecha, kSobremesa, "SOBREMESA", bytes.size()};
    auto texto = nube::serializar_indice(indice);
    ASSERT_TRUE(texto) << texto.mensaje();
    nube.poner("google", nube::kArchivoIndice, *texto);

    const auto hace_dos_dias = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(ahora - 2 * 86400)));
    for (const auto& e : fs::directory_iterator(aqui)) fs::last_write_time(e.path(), hace_dos_dias);
    fs::last_write_time(aqui, hace_dos_dias);
}

}  // namespace apoyo
