// The capture's command line and the folders of the running games.
#include "fps/medicion.hpp"

#include <gtest/gtest.h>

namespace prueba_medicion {

TEST(Medicion, linea_de_la_herramienta) {
    const auto a = fps::argumentos_captura("kestrun", std::nullopt);
    ASSERT_EQ(a.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 6),
              (std::vector<std::string>{"--output_stdout", "--no_console_stats", "--session_name", "VornelleKestrun",
                                        "--stop_existing_session", "--no_track_input"}));
    const std::vector<std::string> excluidos = {"dwm.exe",           "kestrun",   "msedgewebview2.exe",
                                                "Discord.exe",       "DiscordPTB.exe", "DiscordCanary.exe",
                                                "obs64.exe",         "Streamlabs OBS.exe", "Streamlabs Desktop.exe"};
    for (std::size_t i = 0; i < excluidos.size(); ++i) {
        EXPECT_EQ(a[6 + 2 * i], "--exclude");
        EXPECT_EQ(a[7 + 2 * i], excluidos[i]);
    }
    struct Caso {
        std::optional<std::uint32_t> modo;
        const char* ultimo;
    };
    const Caso casos[] = {{std::nullopt, "--track_frame_type"}, {5u, "--no_track_display"}, {0u, "--track_frame_type"},
                          {4u, "--track_frame_type"}, {6u, "--track_frame_type"}};
    for (const auto& c : casos) EXPECT_EQ(fps::argumentos_captura("k", c.modo).back(), c.ultimo);
    EXPECT_EQ(fps::argumentos_terminar(),
              (std::vector<std::string>{"--terminate_existing_session", "--session_name", "VornelleKestrun"}));
}

TEST(Medicion, carpetas_normalizadas) {
    struct Caso {
        const char* carpeta;
        std::optional<std::string> normal;
    };
    const Caso casos[] = {
        {"C:\\Games\\Elden Ring", "c:/games/elden ring/"},
        {"/home/Jugador/Juegos/", "/home/jugador/juegos/"},
        {"C:\\", std::nullopt},
        {"C:", std::nullopt},
        {"", std::nullopt},
        {"/ab", "/ab/"},
    };
    for (const auto& c : casos) EXPECT_EQ(fps::carpeta_normalizada(c.carpeta), c.normal) << c.carpeta;
}

}  // namespace prueba_medicion
