// The capture's command line and the folders of the running games.
#include "fps/medicion.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fps/csv.hpp"
#include "fps/estadisticas.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"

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

// Records what the capture asked of the application.
class AnfitrionGrabado : public fps::Anfitrion {
public:
    bool puede = true;
    bool arranca = true;
    int iniciadas = 0, anuncios = 0, terminadas = 0;
    std::vector<std::vector<std::string>> salidos;
    std::vector<std::string> al_terminar;
    std::shared_ptr<fps::Medicion> ultima;

    bool puede_medir() override { return puede; }
    std::shared_ptr<fps::Medicion> iniciar() override {
        if (!arranca) return nullptr;
        ++iniciadas;
        ultima = std::make_shared<fps::Medicion>();
        return ultima;
    }
    void midiendo() override { ++anuncios; }
    void juegos_terminados(std::vector<std::string> ids, std::shared_ptr<fps::Medicion> m) override {
        EXPECT_EQ(m, ultima);
        salidos.push_back(std::move(ids));
    }
    void terminar(std::shared_ptr<fps::Medicion> m, std::vector<std::string> medidos) override {
        EXPECT_EQ(m, ultima);
        al_terminar = std::move(medidos);
        ++terminadas;
    }
};

TEST(Capturas, una_captura_sigue_a_los_juegos) {
    auto a = std::make_shared<AnfitrionGrabado>();
    fps::Capturas c(a);
    c.medir({});  // nothing runs: nothing happens
    EXPECT_EQ(a->iniciadas + a->terminadas, 0);

    c.medir({"a", "b"});
    c.medir({"a", "b"});  // the same list again
    EXPECT_EQ(a->iniciadas, 1);
    EXPECT_EQ(a->anuncios, 1);
    EXPECT_EQ(c.medidos(), (std::vector<std::string>{"a", "b"}));

    c.medir({"a"});  // b left; the capture goes on
    EXPECT_EQ(a->salidos, (std::vector<std::vector<std::string>>{{"b"}}));
    EXPECT_TRUE(c.en_marcha());
    c.medir({"a", "c"});
    EXPECT_EQ(c.medidos(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(a->iniciadas, 1);

    c.medir({});
    EXPECT_EQ(a->terminadas, 1);
    EXPECT_FALSE(c.en_marcha());
    EXPECT_TRUE(c.medidos().empty());
    EXPECT_EQ(a->salidos.size(), 1u);  // the last games go with the capture's end, not as departed
    EXPECT_EQ(a->al_terminar, (std::vector<std::string>{"a", "c"}));

    c.medir({"d"});  // a new game starts a new capture
    EXPECT_EQ(a->iniciadas, 2);
    EXPECT_EQ(a->anuncios, 2);
}

TEST(Capturas, sin_permiso_o_sin_herramienta_no_empieza_ni_se_anuncia) {
    struct Caso {
        const char* que;
        bool puede, arranca;
    };
    const Caso casos[] = {{"feature off, tool missing or no permission", false, true},
                          {"the tool does not start", true, false}};
    for (const auto& caso : casos) {
        auto a = std::make_shared<AnfitrionGrabado>();
        a->puede = caso.puede;
        a->arranca = caso.arranca;
        fps::Capturas c(a);
        c.medir({"a"});
        c.medir({});
        EXPECT_FALSE(c.en_marcha()) << caso.que;
        EXPECT_EQ(a->anuncios, 0) << caso.que;
        EXPECT_EQ(a->terminadas, 0) << caso.que;
        EXPECT_TRUE(a->salidos.empty()) << caso.que;
    }
}

TEST(Capturas, llamadas_a_la_vez_arrancan_una_sola_captura) {
    auto a = std::make_shared<AnfitrionGrabado>();
    fps::Capturas c(a);
    std::vector<std::thread> hilos;
    for (int i = 0; i < 8; ++i) hilos.emplace_back([&] { c.medir({"a"}); });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(a->iniciadas, 1);
    EXPECT_EQ(a->anuncios, 1);
}

// A capture that keeps its counters in memory, as the running tool's reader fills them.
class MedicionEnMemoria final : public fps::Medicion {
public:
    fps::TablaContadores tabla;
    fps::TablaContadores* contadores_en_vivo() override { return &tabla; }
};

class AnfitrionEnMemoria final : public fps::Anfitrion {
public:
    std::shared_ptr<MedicionEnMemoria> m = std::make_shared<MedicionEnMemoria>();
    bool puede_medir() override { return true; }
    std::shared_ptr<fps::Medicion> iniciar() override { return m; }
    void midiendo() override {}
    void juegos_terminados(std::vector<std::string>, std::shared_ptr<fps::Medicion>) override {}
    void terminar(std::shared_ptr<fps::Medicion>, std::vector<std::string>) override {}
};

// The live reading's frame rate is the measured game's, from the last second the capture counted.
TEST(Capturas, la_tabla_en_vivo_da_los_fps_del_juego_que_se_mide) {
    nucleo::reloj::RelojFalso reloj;
    auto anfitrion = std::make_shared<AnfitrionEnMemoria>();
    fps::Capturas capturas(anfitrion);
    EXPECT_FALSE(fps::tabla_en_vivo(capturas)) << "no capture runs";

    capturas.medir({"steam:1245620"});
    ASSERT_TRUE(capturas.en_marcha());
    {
        std::lock_guard g(anfitrion->m->tabla.cerrojo);
        // The game at 60 frames a second, a launcher window at 10; a process without frames is left out.
        for (int i = 0; i < 120; ++i) fps::agregar_frame(anfitrion->m->tabla.procesos[4242], 1000.0 / 60, std::nullopt, false, false);
        for (int i = 0; i < 5; ++i) fps::agregar_frame(anfitrion->m->tabla.procesos[77], 100.0, std::nullopt, false, false);
        anfitrion->m->tabla.procesos[9];
    }
    auto t = fps::tabla_en_vivo(capturas);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->entradas.size(), 2u);
    auto f = gpu_extra::elegir_fps(*t, std::nullopt, nucleo::reloj::monotono());
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->first, 60.0f, 0.2f);
    EXPECT_NEAR(f->second, 16.7f, 0.1f);

    // The full-screen window's process is the one shown, whatever its rate.
    auto delante = gpu_extra::elegir_fps(*t, 77u, nucleo::reloj::monotono());
    ASSERT_TRUE(delante);
    EXPECT_NEAR(delante->first, 10.0f, 0.1f);

    // A game that stopped presenting a moment ago has no live rate.
    reloj->avanzar(std::chrono::seconds(2));
    EXPECT_FALSE(gpu_extra::elegir_fps(*fps::tabla_en_vivo(capturas), std::nullopt, nucleo::reloj::monotono()));

    capturas.medir({});
    EXPECT_FALSE(fps::tabla_en_vivo(capturas));
}

}  // namespace prueba_medicion
