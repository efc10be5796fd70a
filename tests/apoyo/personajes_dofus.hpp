#pragma once
// An Ankama game's characters kept on a fixture machine: Dofus installed through the Ankama
// launcher, two of its characters on two servers with their hours by day, and the session played
// an hour ago, closed and waiting for the user to say which server it was on. Dated from the
// machine's clock, days in UTC.
#include <chrono>
#include <cstdint>
#include <string>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

inline void escribir_personajes_de_dofus(plataforma::prueba::Maquina& m, std::int64_t ahora) {
    // Started through the launcher, as a game the launcher installed is.
    escribir(m.ruta("C:\\Users\\jugador\\AppData\\Local\\Programs\\Ankama Launcher\\Ankama Launcher.exe"), "MZ");
    std::filesystem::create_directories(m.ruta("C:\\Ankama\\Dofus"));
    escribir(m.ruta("C:\\Users\\jugador\\AppData\\Roaming\\zaap\\repositories\\production\\dofus\\main\\release.json"),
             nucleo::json::escribir(Json{{"location", "C:\\Ankama\\Dofus"}, {"gameUid", "dofus"}, {"name", "main"}, {"gameName", "Dofus"}}));
    constexpr std::int64_t kDia = 86'400;
    const auto dia = [&](int hace) {
        const std::chrono::sys_days d{std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(ahora - hace * kDia)))};
        const std::chrono::year_month_day f{d};
        char texto[11];
        std::snprintf(texto, sizeof texto, "%04d-%02u-%02u", static_cast<int>(f.year()), static_cast<unsigned>(f.month()),
                      static_cast<unsigned>(f.day()));
        return std::string(texto);
    };
    const Json personajes = {
        {"ankama:dofus-main",
         Json::array({
             {{"nombre", "Kelvar"}, {"clase", "Sram"}, {"servidor", "Tylezia"}, {"segundos", 12'600}, {"ultima_vez", ahora - kDia},
              {"sesiones", 6}, {"dias", {{dia(3), 9'000}, {dia(1), 3'600}}}},
             {{"nombre", "Mirelle"}, {"clase", "Eniripsa"}, {"servidor", "Draconiros"}, {"segundos", 5'400},
              {"ultima_vez", ahora - 2 * kDia}, {"sesiones", 2}, {"dias", {{dia(2), 5'400}}}},
         })}};
    const Json sesiones = Json::array({{{"id", ahora - 3'600},
                                        {"juego", "ankama:dofus-main"},
                                        {"personajes", Json::array({{{"nombre", "Kelvar"}, {"clase", "Sram"}, {"segundos", 2'700},
                                                                     {"ultima_vez", ahora - 600}, {"sesiones", 1}}})},
                                        {"cerrada", true},
                                        {"opciones", Json::array({"Tylezia", "Draconiros"})},
                                        {"propuesto", "Tylezia"}}});
    escribir(*nucleo::carpeta_datos() / "personajes.json", nucleo::json::escribir(personajes));
    escribir(*nucleo::carpeta_datos() / "personajes_sesiones.json", nucleo::json::escribir(sesiones));
}

}  // namespace apoyo
