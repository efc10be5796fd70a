// A game's graphics values and presets between two PCs of one cloud account, through the real
// start-up and the bridge: A's thread records its values and pushes them; B brings the graphics
// section, gets A's presets, and B's thread puts A's values into B's game once it is closed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A data file as JSON; {} when it is missing.
Json json_de_datos(const fs::path& ruta) {
    // An absent file reads as an empty object, so callers can ask contains() at once, even before
    // the thread has written anything.
    if (!fs::exists(ruta)) return Json::object();
    auto j = nucleo::json::analizar(apoyo::leer(ruta));
    // Text that does not parse comes back as a JSON string holding the raw content, so an
    // expectation that prints the value shows what was on disk.
    return j ? *j : Json("unreadable: " + apoyo::leer(ruta));
}

// The section line both PCs' files begin with. It is kept apart from the values so the last test
// can build the exact file it expects.
constexpr const char* kCabecera = "[/Script/Engine.GameUserSettings]\n";

// One simulated PC: machine, installed game, settings file and data folder. Build it before
// AplicacionPrueba, because the start-up has to find these files in place.
struct Pc {
    apoyo::MaquinaGraficos m;
    fs::path carpeta, ini;

    Pc(apoyo::NubeFalsa& nube, const std::string& ajustes, bool ya_elegido, const std::optional<std::string>& perfiles) {
        // The fake cloud's variables enter the machine's environment here, before an application
        // exists that could read them.
        for (const auto& [k, v] : nube.variables()) m.maquina.entorno().fijar_variable(k, v);
        carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
        apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
        ini = m.gameusersettings(m.local() / "Cumbre", kCabecera + ajustes);
        const auto datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        // Seconds, not milliseconds: the token's last field is set 36000 seconds, ten hours, after
        // now.
        const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        Json token = supabase::Token{supabase::Proveedor::onedrive, "acceso", "renovar", ahora + 36000};
        apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                                 R"(,"equipo_id":"0123456789abcdef"})");
        apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
        // With this file the PC has already made its cloud choice. Without it, B still has to
        // choose, which the first test does through configuracion_elegir.
        if (ya_elegido)
            apoyo::escribir(datos / "configuracion_nube.json", R"({"pendiente":false,"base_comun":null,"base_sistema":null})");
        // With nullopt no presets file is written, so a preset seen later on that PC came from the
        // cloud.
        if (perfiles) apoyo::escribir(datos / "graficos_perfiles.json", *perfiles);
    }

    // The library entry for the installed game. Both PCs use the id steam:10, the key under which
    // values, presets and pending entries are stored, so A's data finds B's game.
    biblioteca::Juego juego() const {
        biblioteca::Juego j;
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = "10";
        j.id = "steam:10";
        j.nombre = "Cumbre";
        j.carpeta = carpeta.string();
        j.instalado = true;
        return j;
    }

    // Advances the fake clock until `hecho` holds (the thread's passes wait on it).
    template <class F>
    bool esperar(F hecho, std::chrono::seconds paso = 20s) {
        // The limit is 60 seconds of real time, independent of the fake clock moved below. The
        // condition is tested first, so one that already holds advances nothing.
        const auto fin = std::chrono::steady_clock::now() + 60s;
        while (!hecho()) {
            if (std::chrono::steady_clock::now() > fin) return false;
            // Each turn moves fake time by `paso` and then sleeps 30 ms of real time, so the
            // application's thread can run. Ten turns of 20 s make 200 simulated seconds in about
            // 0.3 s.
            m.maquina.reloj().avanzar(paso);
            std::this_thread::sleep_for(30ms);
        }
        return true;
    }
};

TEST(GraficosEntrePCs, preset_y_valores_viajan) {
    apoyo::NubeFalsa nube;
    nube.cuenta("onedrive", "acceso", "renovar");
    // Both values differ between the PCs while header and key order match, so B's file can end up
    // byte for byte equal to A's.
    const std::string valores_a = "sg.ShadowQuality=3\nsg.TextureQuality=2\n";
    const std::string valores_b = "sg.ShadowQuality=0\nsg.TextureQuality=1\n";
    std::string bytes_a;
    {
        // A lives in its own scope: its application and machine are destroyed before B's are
        // built, and the fake cloud outlives them both.
        Pc a_pc(nube, valores_a, true,
                R"({"activo":true,"juegos":{"steam:10":{"perfiles":[{"nombre":"Alto","fecha":1750000000,"valores":{"sg.ShadowQuality":"3"}}]}}})");
        bytes_a = apoyo::leer(a_pc.ini);
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        a->biblioteca().reemplazar({a_pc.juego()});
        ASSERT_TRUE(a_pc.esperar([&] {
            auto t = nube.contenido("onedrive", "configuracion-linux.json");
            if (!t) return false;
            auto j = nucleo::json::analizar(*t);
            if (!j) return false;
            Json copia = *j;
            // The non-const operator[] creates missing keys as null, and contains() on null is
            // false. An upload without the graphics file therefore counts as not there yet and the
            // wait goes on.
            return copia["archivos"]["graficos_juegos.json"].contains("steam:10");
        })) << "A's values never reached the cloud";
        Json juegos_a = json_de_datos(*nucleo::carpeta_datos() / "graficos_juegos.json");
        EXPECT_EQ(juegos_a["steam:10"]["valores"]["sg.ShadowQuality"], "3") << juegos_a.dump();
        EXPECT_EQ(apoyo::leer(a_pc.ini), bytes_a) << "recording never writes into the game";
    }
    {
        Pc b_pc(nube, valores_b, false, std::nullopt);
        const std::string bytes_b = apoyo::leer(b_pc.ini);
        // If both files started equal, the later comparison with bytes_a would prove nothing.
        ASSERT_NE(bytes_b, bytes_a);
        apoyo::AplicacionPrueba b;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*b, {"kestrun"}).ok());
        b->biblioteca().reemplazar({b_pc.juego()});

        // The game runs while the section arrives: nothing goes into its file yet.
        b_pc.m.maquina.proceso(4242, "Cumbre.exe", (b_pc.carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe").string());
        // The answer comes back with the game's file untouched; the values sit in
        // graficos_pendientes.json until the game closes.
        auto elegido = b.llamar("configuracion_elegir", {{"opcion", "traer"}, {"apartados", Json::array({"graficos"})}});
        ASSERT_TRUE(elegido.exito) << elegido.error;
        const auto datos = *nucleo::carpeta_datos();
        EXPECT_EQ(apoyo::leer(b_pc.ini), bytes_b);
        Json pendientes = json_de_datos(datos / "graficos_pendientes.json");
        ASSERT_TRUE(pendientes.contains("steam:10")) << pendientes.dump();
        // "visto" holds B's own value, 0, and not the 3 that came from A.
        EXPECT_EQ(pendientes["steam:10"]["visto"]["sg.ShadowQuality"], "0") << pendientes.dump();

        auto perfiles = b.llamar("graficos_perfiles", {{"id", "steam:10"}});
        ASSERT_TRUE(perfiles.exito) << perfiles.error;
        EXPECT_EQ(Json::parse(perfiles.json)["perfiles"][0]["nombre"], "Alto") << perfiles.json;

        // Passes while it still runs leave the file alone.
        b_pc.m.maquina.reloj().avanzar(20s);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(apoyo::leer(b_pc.ini), bytes_b);

        b_pc.m.maquina.procesos().finalizar(4242);
        // The game's file and the pending entry are waited for separately, since the thread may
        // have written one and not yet cleared the other.
        ASSERT_TRUE(b_pc.esperar([&] { return apoyo::leer(b_pc.ini) == bytes_a; }, 120s))
            << apoyo::leer(b_pc.ini);
        ASSERT_TRUE(b_pc.esperar([&] {
            return !json_de_datos(datos / "graficos_pendientes.json").contains("steam:10");
        }));
        Json juegos_b = json_de_datos(datos / "graficos_juegos.json");
        EXPECT_EQ(juegos_b["steam:10"]["valores"]["sg.ShadowQuality"], "3") << juegos_b.dump();
    }
}

// A value that cannot go in (the game's file is read-only) waits for a later pass; once the file
// can be written, it goes in.
TEST(GraficosEntrePCs, un_archivo_de_solo_lectura_deja_la_entrada_pendiente) {
    apoyo::NubeFalsa nube;
    Pc pc(nube, "sg.ShadowQuality=0\n", true, std::nullopt);
    const auto datos = *nucleo::carpeta_datos();
    const auto traido = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    // The pending entry is written by hand before the start-up, so this test needs no second PC.
    apoyo::escribir(datos / "graficos_pendientes.json",
                    nucleo::json::escribir(Json{{"steam:10", {{"gpu", "RTX 4070"}, {"valores", {{"sg.ShadowQuality", "3"}}}, {"traido", traido}}}}));
    const std::string antes = apoyo::leer(pc.ini);
    // Write permission goes after the file has been created and its text kept in `antes`.
    fs::permissions(pc.ini, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    a->biblioteca().reemplazar({pc.juego()});
    // The start-up's first pass and one more.
    pc.m.maquina.reloj().avanzar(20s);
    // Something that must not happen cannot be waited for with esperar, so the test gives the
    // thread fixed pauses after each advance.
    std::this_thread::sleep_for(300ms);
    pc.m.maquina.reloj().avanzar(120s);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(apoyo::leer(pc.ini), antes);
    EXPECT_TRUE(json_de_datos(datos / "graficos_pendientes.json").contains("steam:10"));
    const std::string juegos = fs::exists(datos / "graficos_juegos.json") ? apoyo::leer(datos / "graficos_juegos.json") : "{}";
    // A value that did not go in must not be recorded as the game's either.
    EXPECT_FALSE(Json::parse(juegos).contains("steam:10")) << juegos;

    fs::permissions(pc.ini, fs::perms::owner_write, fs::perm_options::add);
    // The whole file is compared: 0 has become 3 and the header is intact.
    ASSERT_TRUE(pc.esperar([&] { return apoyo::leer(pc.ini) == kCabecera + std::string("sg.ShadowQuality=3\n"); }, 120s))
        << apoyo::leer(pc.ini);
}

}  // namespace
