// The store links: the fixed rules that turn a store key and a game's key into a link, the
// launcher link only where that launcher is installed, and the opening itself against the
// machine's recording opener, with a minimised Epic Games Launcher brought back first.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "idioma/idioma.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "shopvyr/enlaces.hpp"
#include "shopvyr/lootvyr_epic.hpp"

namespace prueba_enlaces {

namespace fs = std::filesystem;
using plataforma::prueba::AccionPedida;

// Checks links in two stages: enlace_tienda builds one from store, key and the wish for a
// launcher, and abrir_tienda hands it to the machine's opener, which records what it was asked.
// The fixture gives each store site a made-up address, and a test adds Steam or Epic to the
// machine when it needs the launcher to count as installed. LanzadorEpic adds processes and a
// fixed window list, and reads the outcome from the log of restored windows, the fake clock and
// the recorded actions.
class Enlaces : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    Enlaces() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", "https://steam.example");
        // This address ends in a slash and the others do not; the expected Epic link still has a
        // single slash before p.
        m.entorno().fijar_variable("KESTRUN_GRAPHQL_EPIC_URL", "https://epic.example/");
        m.entorno().fijar_variable("KESTRUN_WEB_GOG_URL", "https://gog.example");
        m.entorno().fijar_variable("KESTRUN_TIENDA_XBOX_URL", "https://xbox.example");
        m.entorno().fijar_variable("KESTRUN_PRECIOS_URL", "https://precios.example");
    }
    // Records the install path in the registry and creates the folder it names.
    void con_steam() {
        fs::create_directories(m.unidad('C') / "Steam");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", (m.unidad('C') / "Steam").string());
    }
    // Epic needs no registry value here: its folder under ProgramData is enough to count as
    // installed.
    void con_epic() { fs::create_directories(m.unidad('C') / "ProgramData" / "Epic" / "EpicGamesLauncher"); }
};

TEST_F(Enlaces, las_reglas_sin_lanzadores) {
    struct Caso {
        const char* tienda;
        std::string ruta;
        bool en_app;
        std::optional<std::string> enlace;
    };
    // Steam keys are digits with an optional plus sign, which stays in the link: 20 digits pass,
    // 21 do not. The other stores take a limited set of characters: a percent sign passes for
    // cheapshark, but a slash, ampersand or equals sign does not, since it would change the shape
    // of the address. Length is capped as well, with 150 passing and 151 failing for gog. Store
    // names must match exactly, case included.
    const Caso casos[] = {
        {"steam", "620", false, "https://steam.example/app/620/"},
        {"steam", "620", true, "https://steam.example/app/620/"},  // Steam not installed: the web page
        {"steam", "+620", false, "https://steam.example/app/+620/"},
        {"steam", "18446744073709551615", false, "https://steam.example/app/18446744073709551615/"},
        {"steam", "123456789012345678901", false, {}},  // 21 digits
        {"steam", "-1", false, {}},
        {"steam", "6 2 0", false, {}},
        {"steam", "+", false, {}},
        {"steam", "", false, {}},
        {"epic", "a-slug_2", true, "https://epic.example/p/a-slug_2"},
        {"gog", "the_witcher_3", false, "https://gog.example/game/the_witcher_3"},
        {"gog", std::string(150, 'a'), false, "https://gog.example/game/" + std::string(150, 'a')},
        {"gog", std::string(151, 'a'), false, {}},
        {"gog", "juégo", false, {}},
        {"gog", "../x", false, {}},
        {"xbox", "9NBLGGH4R315", false, "https://xbox.example/games/store/x/9NBLGGH4R315"},
        {"xbox", "9NBL.GGH", false, {}},
        {"cheapshark", "abc%3D", false, "https://precios.example/redirect?dealID=abc%3D"},
        {"cheapshark", "abc/def", false, {}},
        {"cheapshark", "a&b=c", false, {}},
        {"cheapshark", std::string(201, 'a'), false, {}},
        {"ubisoft", "620", false, {}},
        {"Steam", "620", false, {}},
        {"", "620", false, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(shopvyr::enlace_tienda(c.tienda, c.ruta, c.en_app), c.enlace) << c.tienda << " " << c.ruta << " " << c.en_app;
}

TEST_F(Enlaces, el_lanzador_solo_si_esta_instalado_y_se_pide) {
    con_steam();
    con_epic();
    EXPECT_EQ(shopvyr::enlace_tienda("steam", "620", true), "steam://store/620");
    EXPECT_EQ(shopvyr::enlace_tienda("steam", "+620", true), "steam://store/+620");
    EXPECT_EQ(shopvyr::enlace_tienda("steam", "620", false), "https://steam.example/app/620/");
    EXPECT_EQ(shopvyr::enlace_tienda("epic", "a-slug_2", true), "com.epicgames.launcher://store/p/a-slug_2");
    // Stores without a launcher link answer their web page.
    EXPECT_EQ(shopvyr::enlace_tienda("gog", "x", true), "https://gog.example/game/x");
    // The key is checked for launcher links too, so an installed Steam does not let a bad one
    // through.
    EXPECT_EQ(shopvyr::enlace_tienda("steam", "6 2 0", true), std::nullopt);
}

TEST_F(Enlaces, sin_sitio_configurado_no_hay_enlace) {
    // The price service has no address in this build: a relative "/redirect" would be a file path.
    m.entorno().fijar_variable("KESTRUN_PRECIOS_URL", std::nullopt);
    // The key abc is well formed, so the missing link comes from the missing address alone.
    EXPECT_EQ(shopvyr::enlace_tienda("cheapshark", "abc", false), std::nullopt);
}

TEST_F(Enlaces, abrir_da_el_enlace_al_abridor_o_se_niega) {
    // Steam is not installed in this test, so asking for the launcher gives the web page, as the
    // recorded action below shows.
    ASSERT_TRUE(shopvyr::abrir_tienda("steam", "620", true));
    auto r = shopvyr::abrir_tienda("ubisoft", "620", false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Enlace no permitido");
    idioma::poner_idioma("en");
    r = shopvyr::abrir_tienda("gog", std::string(151, 'a'), false);
    idioma::poner_idioma("es");
    // Read after the language is back to Spanish and still English: the text is fixed when the
    // call fails, not when it is read.
    EXPECT_EQ(r.mensaje(), "Link not allowed");
    // One action after three calls: the two refused links did not reach the opener.
    EXPECT_EQ(m.acciones().pedidas(), (std::vector<AccionPedida>{{"abrir", "https://steam.example/app/620/"}}));
    // The opener's own failure text, as it stands.
    m.acciones().fallar_con("No hay ningún programa para abrir «steam://store/620»");
    r = shopvyr::abrir_tienda("steam", "620", false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ningún programa para abrir «steam://store/620»");
}

// The desktop's windows as a test lists them; restoring one is noted in the shared log.
class VentanasFijas final : public plataforma::ListaVentanas {
public:
    VentanasFijas(std::vector<plataforma::VentanaSuperior> v, std::vector<std::string>& log, std::mutex& mu)
        : v_(std::move(v)), log_(log), mu_(mu) {}
    // Gives the same list at each call; restoring a window does not change its minimised state
    // here.
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return v_; }
    bool restaurar(std::uint32_t id) override {
        std::lock_guard g(mu_);
        log_.push_back("restaurar " + std::to_string(id));
        return true;
    }

private:
    std::vector<plataforma::VentanaSuperior> v_;
    // Log and mutex belong to the fixture, so this object must not be used after the fixture is
    // gone.
    std::vector<std::string>& log_;
    std::mutex& mu_;
};

// Replaces the window list that the whole process shares, so it has to be put back when each test
// ends.
class LanzadorEpic : public Enlaces {
protected:
    std::mutex mu;
    std::vector<std::string> log;
    void ventanas(std::vector<plataforma::VentanaSuperior> v) {
        plataforma::fijar_lista_ventanas(std::make_shared<VentanasFijas>(std::move(v), log, mu));
    }
    void proceso(std::uint32_t pid, fs::path ruta) {
        plataforma::Proceso p;
        p.pid = pid;
        // The name is taken from the path before the path is moved away on the next line.
        p.nombre = ruta.filename().string();
        p.ruta = std::move(ruta);
        m.procesos().agregar(p);
    }
    // A window is either minimised or visible here, not both.
    static plataforma::VentanaSuperior ventana(std::uint32_t id, std::uint32_t pid, bool minimizada) {
        plataforma::VentanaSuperior v;
        v.id = id;
        v.pid = pid;
        v.minimizada = minimizada;
        v.visible = !minimizada;
        return v;
    }
    // Runs before mu and log are destroyed, so the shared list does not keep references to them.
    ~LanzadorEpic() override { plataforma::fijar_lista_ventanas(nullptr); }
};

TEST_F(LanzadorEpic, la_ventana_minimizada_vuelve_y_se_espera_un_segundo) {
    con_epic();
    const auto c = m.unidad('C');
    proceso(10, c / "Program Files (x86)" / "Epic Games" / "Launcher" / "Portal" / "Binaries" / "Win64" / "EpicGamesLauncher.exe");
    proceso(11, c / "Otro" / "NoEpicGamesLauncher.exe");
    proceso(12, c / "Juego" / "juego.exe");
    // Only window 2 qualifies. Window 1 belongs to a game, 3 is not minimised, 4 belongs to a
    // program whose name merely ends in Epic's, 5 has process id 0, and 6 names a process that
    // does not exist.
    ventanas({ventana(1, 12, true), ventana(2, 10, true), ventana(3, 10, false), ventana(4, 11, true), ventana(5, 0, true),
              ventana(6, 99, true)});
    const auto antes = m.reloj().dormido();
    ASSERT_TRUE(shopvyr::abrir_tienda("epic", "a-slug_2", true));
    EXPECT_EQ(log, (std::vector<std::string>{"restaurar 2"}));
    // The pause is measured on the machine's fake clock, so the test takes no real second.
    EXPECT_EQ(m.reloj().dormido() - antes, std::chrono::seconds{1});
    EXPECT_EQ(m.acciones().pedidas(), (std::vector<AccionPedida>{{"abrir", "com.epicgames.launcher://store/p/a-slug_2"}}));
}

TEST_F(LanzadorEpic, sin_lanzador_en_pantalla_no_se_restaura_ni_se_espera) {
    con_epic();
    proceso(12, m.unidad('C') / "juego.exe");
    ventanas({ventana(1, 12, true)});
    const auto antes = m.reloj().dormido();
    // False means that no Epic window was brought back; the link is still opened afterwards,
    // without the pause.
    EXPECT_FALSE(lootvyr::traer_epic());
    ASSERT_TRUE(shopvyr::abrir_tienda("epic", "x", true));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m.reloj().dormido(), antes);
    // A web link of Epic is no launcher link: the windows are not even looked at.
    ventanas({ventana(2, 10, true)});
    proceso(10, m.unidad('C') / "EpicGamesLauncher.exe");
    ASSERT_TRUE(shopvyr::abrir_tienda("epic", "x", false));
    EXPECT_TRUE(log.empty());
    // The same windows do react to a direct call, so the empty log just before was due to the web
    // link and not to the setup.
    EXPECT_TRUE(lootvyr::traer_epic());
    EXPECT_EQ(log, (std::vector<std::string>{"restaurar 2"}));
}

}  // namespace prueba_enlaces
