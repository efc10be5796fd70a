// The names databases: the DAT reader and its index, the monthly download from a loopback fake,
// the matching order, the records in emuvyr_nombres.json, the event and the one-at-a-time thread.
#include "emuvyr/bases.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/huellas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_bases_emuvyr {

namespace fs = std::filesystem;
namespace n = emuvyr::nombres;
using std::optional;
using std::string;

// Feeds hand-made DAT text to the parser, then runs the naming pass against a local HTTP server
// and DAT files whose age the test sets. A pass takes game ids with their paths, gets the lists
// for the console named in the id, downloads those that are missing or out of date, and matches
// each game by serial, CRC or title. Results go to emuvyr_nombres.json, which the tests read
// directly or through n::base_nombres. Built indexes stay in the context's state, so a test that
// swaps a list between passes calls reiniciar first.
constexpr const char* kRuta = "/libretro/libretro-database/master/metadat/";

// Puts the header block in front of game blocks made by juego_dat.
string dat(std::string_view base, std::string_view juegos) {
    return fmt::format("clrmamepro (\n\tname \"{}\"\n\tdescription \"{}\"\n)\n\n{}", base, base, juegos);
}

// The extra lines go after the name but inside the block, so a serial or rom among them already
// has a game to belong to.
string juego_dat(std::string_view nombre, std::string_view extra) {
    return fmt::format("game (\n\tname \"{}\"\n\tdescription \"{}\"\n{})\n\n", nombre, nombre, extra);
}

TEST(NormalizarSerie, gamecube_wii_y_los_demas) {
    struct Caso {
        const char* serie;
        bool gc;
        optional<string> esperada;
    };
    // With the flag set, the result is the four-character part after DOL or RVL, wherever that
    // prefix stands; RMC is too short. Without it, separators are dropped, letters become capitals
    // and only the text before a slash counts. AB-1 leaves three characters and is refused, while
    // A-B-C-D leaves four and passes.
    const Caso casos[] = {
        {"DOL-GALE-USA", true, "GALE"}, {" rvl-rmce-usa ", true, "RMCE"}, {"RVL-RMC-USA", true, std::nullopt},
        {"RVL", true, std::nullopt},     {"GALE", true, std::nullopt},    {"X-DOL-GALP-EUR/DOL-GALE", true, "GALP"},
        {"SLUS-20312", false, "SLUS20312"}, {"slus 203.12 / SLUS-2", false, "SLUS20312"}, {"AB-1", false, std::nullopt},
        {"A-B-C-D", false, "ABCD"}, {"", false, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(n::normalizar_serie(c.serie, c.gc), c.esperada) << c.serie;
}

TEST(AnadirDat, series_crc_y_titulos) {
    n::BaseDat b;
    // Mixes valid games with awkward ones: a serial in the header, Windows line ends, a repeated
    // game, and a last block that has a serial but no name.
    const string texto = "clrmamepro (\n\tname \"Sony - PlayStation\"\n\tserial \"SLUS-99999\"\n)\n" +
                         juego_dat("Uno (USA)", "\tserial \"SLUS-00001, SLUS-00002\"\r\n\trom ( name \"a.bin\" size 1 crc 0000ABCD )\n") +
                         juego_dat("Dos (USA)", "\tserial \"SL-1\"\n\tserial \"SLUS-00001\"\n\trom ( name \"b.bin\" crc ZZ12 md5 00 )\n") +
                         juego_dat("Uno (Europe)", "\trom ( name \"c.bin\" size 2 crc +00abcd serial \"SLES-00003\" )\n") +
                         juego_dat("Uno (USA)", "\tserial \"SLUS-00004\"\n\trom ( crc 1FFFFFFFF )\n") +
                         "game (\n\tserial \"SLUS-00005\"\n)\n";
    n::anadir_dat(b, texto, "Sony - PlayStation");
    // Comma-separated serials both count; the first game keeps a serial seen twice.
    ASSERT_TRUE(b.series.contains("SLUS00001"));
    EXPECT_EQ(b.series.at("SLUS00001").juego, "Uno (USA)");
    EXPECT_EQ(b.series.at("SLUS00002").juego, "Uno (USA)");
    EXPECT_EQ(b.series.at("SLES00003").juego, "Uno (Europe)");
    EXPECT_EQ(b.series.at("SLUS00004").juego, "Uno (USA)");
    // A short serial, one before any game, and one before a game's name add nothing.
    EXPECT_EQ(b.series.size(), 4u);
    EXPECT_FALSE(b.series.contains("SLUS99999"));
    // A word after "crc" that is no 32-bit hexadecimal number adds nothing; the first keeps one.
    ASSERT_EQ(b.crcs.size(), 1u);
    // The key is the number, not its text, so 0000ABCD is found as 0xABCD. ZZ12 is not
    // hexadecimal, and 1FFFFFFFF has nine digits and does not fit in 32 bits.
    EXPECT_EQ(b.crcs.at(0xABCD).juego, "Uno (USA)");
    EXPECT_EQ(b.crcs.at(0xABCD).base, "Sony - PlayStation");
    // One title key, each name once, in file order.
    ASSERT_EQ(b.titulos.size(), 2u);
    // The key is the title in small letters without its region, so the USA and Europe entries
    // share it. "Uno (USA)" occurs twice in the text but is listed once.
    const auto& uno = b.titulos.at("uno");
    ASSERT_EQ(uno.size(), 2u);
    EXPECT_EQ(uno[0].juego, "Uno (USA)");
    EXPECT_EQ(uno[1].juego, "Uno (Europe)");
}

TEST(AnadirDat, la_serie_de_gamecube_y_wii) {
    n::BaseDat b;
    n::anadir_dat(b, dat("Nintendo - Wii", juego_dat("Mario Kart Wii (USA)", "\tserial \"RVL-RMCE-USA\"\n")), "Nintendo - Wii");
    // For this base the key is the four-character code, the same form that normalizar_serie gives
    // for GameCube and Wii.
    ASSERT_TRUE(b.series.contains("RMCE"));
    EXPECT_EQ(b.series.at("RMCE"), (n::Entrada{"Mario Kart Wii (USA)", "Nintendo - Wii"}));
}

TEST(Hallado, leer_y_escribir) {
    EXPECT_EQ(nucleo::json::escribir(Json(n::Hallado{1, 2, 3, "N", "S", true, 1})),
              R"({"bytes":1,"fecha":2,"lista":3,"nombre":"N","sistema":"S","por_serie":true,"v":1})");
    auto r = nucleo::json::registro_de_texto<std::map<string, n::Hallado>>(R"({"a":{"bytes":1,"fecha":2,"lista":3,"x":1},"b":[4,5,6]})");
    ASSERT_TRUE(r);
    // An unknown field is ignored, and the fields after lista may be missing: no name, no system,
    // por_serie false and v 0.
    EXPECT_EQ(r->at("a"), (n::Hallado{1, 2, 3, std::nullopt, std::nullopt, false, 0}));
    // The same record given as an array is read by position.
    EXPECT_EQ(r->at("b"), (n::Hallado{4, 5, 6, std::nullopt, std::nullopt, false, 0}));
    // Without lista the record is incomplete, and that makes the whole map unreadable instead of
    // dropping one entry.
    EXPECT_FALSE((nucleo::json::registro_de_texto<std::map<string, n::Hallado>>(R"({"a":{"bytes":1,"fecha":2}})")));
}

// Gives each test a machine, a local server in place of the download address, and a count of the
// names events.
class Nombres : public ::testing::Test {
protected:
    Nombres() {
        // Set before any pass runs, so that downloads go to the local server.
        m.variable("KESTRUN_EMUVYR_BASES", s.base());
        escuchar();
    }
    // A new process as far as the emulator area knows: its indexes are built once per process.
    void reiniciar() {
        // The old subscription is dropped before its context is replaced, and a new one is made in
        // the new context. The event count is not reset, so it runs on across restarts.
        sub.reset();
        apoyo::contexto_nuevo();
        escuchar();
    }
    void escuchar() {
        sub = std::make_unique<nucleo::Suscripcion>([this](const string& nombre, const Json& carga) {
            // Only an event with an empty payload counts, so one that carried data would make the
            // expected totals fail.
            if (nombre == "emuvyr_nombres" && carga.is_null()) ++eventos_;
        });
    }
    fs::path datos() const { return *nucleo::carpeta_datos(); }
    fs::path bd() const { return datos() / "emuvyr_bd"; }
    // A local DAT file `dias` days old by the application's clock.
    void local(const string& archivo, const string& texto, int dias) {
        apoyo::escribir(bd() / archivo, texto);
        edad(archivo, dias);
    }
    void edad(const string& archivo, int dias) {
        // Goes by the application's clock, then converts to the file system's. A negative number
        // of days gives a time in the future.
        fs::last_write_time(bd() / archivo, fs::file_time_type::clock::from_sys(nucleo::reloj::ahora() - std::chrono::hours(24 * dias)));
    }
    // The caller passes the folder and base name with spaces already written as %20, since this is
    // matched against the requested path.
    void servir(const string& carpeta_y_base, string cuerpo, int estado = 200) {
        s.responder("GET", kRuta + carpeta_y_base + ".dat", estado, std::move(cuerpo), "text/plain");
    }
    fs::path juego(const string& nombre, std::string_view bytes) {
        const fs::path p = m.raiz() / "juegos" / nombre;
        apoyo::escribir(p, bytes);
        return p;
    }
    // Call it only after a pass has written the file, as the result is dereferenced directly.
    std::map<string, n::Hallado> archivo() const {
        return *nucleo::json::registro_de_texto<std::map<string, n::Hallado>>(apoyo::leer(datos() / "emuvyr_nombres.json"));
    }
    int eventos() const { return eventos_.load(); }

    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp s;
    // Atomic because a pass started with arrancar_nombres runs on another thread.
    std::atomic<int> eventos_{0};
    // Declared after the counter so that it is destroyed first, and no event can reach a counter
    // that is gone.
    std::unique_ptr<nucleo::Suscripcion> sub;
};

const string kNes = juego_dat("Aventura (USA)", "\trom ( name \"a.nes\" size 4096 crc 00000000 )\n");

TEST_F(Nombres, un_mes_de_vida_y_la_descarga_que_falla_deja_el_archivo_viejo) {
    const string viejo = dat("Nintendo - Nintendo Entertainment System", juego_dat("Aventura (USA)", ""));
    local("nes-0.dat", viejo, 29);
    servir("no-intro/Nintendo%20-%20Nintendo%20Entertainment%20System", "caido", 503);
    const auto a = juego("Aventura (USA).nes", "xyz");
    // Runs the pass on the calling thread, so its results can be checked on the next line without
    // waiting. The bytes "xyz" match no CRC; the name comes from the title in the file name.
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:nes:a", a.string()}});
    // At 29 days the list is still fresh enough, so the server is not asked.
    EXPECT_EQ(s.cuantas(), 0u);
    EXPECT_EQ(n::base_nombres(apoyo::estado_emuvyr(), "emuvyr:nes:a"), "Aventura (USA)");

    // A time in the future is not trusted either.
    edad("nes-0.dat", -2);
    reiniciar();
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:nes:a", a.string()}});
    EXPECT_EQ(s.cuantas(), 1u);

    s.olvidar_peticiones();
    edad("nes-0.dat", 30);
    reiniciar();
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:nes:a", a.string()}});
    // The limit is reached at exactly 30 days. The request fails with 503, and the old list is
    // kept and used.
    EXPECT_EQ(s.cuantas(), 1u);
    EXPECT_EQ(apoyo::leer(bd() / "nes-0.dat"), viejo);
    EXPECT_EQ(archivo().at("emuvyr:nes:a").nombre, "Aventura (USA)");
    // One event for each of the three passes: each named the game, even though the name was the
    // same.
    EXPECT_EQ(eventos(), 3);
}

TEST_F(Nombres, cuerpos_cortos_paginas_y_cuerpos_enormes_no_tocan_el_archivo) {
    const string viejo = dat("Nintendo - Game Boy", juego_dat("Viejo (USA)", ""));
    const auto a = juego("Viejo (USA).gb", "x");
    // Each body fails another check: the first is one letter short of "clrmamepro", the second
    // contains that word but does not begin with it, and the third exceeds 30 MiB because of its
    // opening line.
    const std::pair<const char*, string> cuerpos[] = {
        {"nueve bytes", "clrmamepr"},
        {"html", "<!DOCTYPE html><html>clrmamepro</html>"},
        {"30 MiB y uno", "clrmamepro (\n" + string(30u << 20, ' ')},
    };
    for (const auto& [que, cuerpo] : cuerpos) {
        reiniciar();
        local("gb-0.dat", viejo, 40);
        servir("no-intro/Nintendo%20-%20Game%20Boy", cuerpo);
        s.olvidar_peticiones();
        n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gb:a", a.string()}});
        EXPECT_EQ(s.cuantas(), 1u) << que;
        EXPECT_EQ(apoyo::leer(bd() / "gb-0.dat"), viejo) << que;
        // The old list is alone in the folder, so a refused download leaves no partial file beside
        // it.
        EXPECT_EQ(apoyo::entradas(bd()), (std::vector<string>{"gb-0.dat"})) << que;
        EXPECT_EQ(n::base_nombres(apoyo::estado_emuvyr(), "emuvyr:gb:a"), "Viejo (USA)") << que;
    }
    // A good body replaces the file and the index is built again from it.
    reiniciar();
    local("gb-0.dat", viejo, 40);
    servir("no-intro/Nintendo%20-%20Game%20Boy", dat("Nintendo - Game Boy", juego_dat("Viejo (USA) (Rev 1)", "")));
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gb:a", a.string()}});
    EXPECT_EQ(n::base_nombres(apoyo::estado_emuvyr(), "emuvyr:gb:a"), "Viejo (USA) (Rev 1)");
    // The date of a list is its file's modification time in whole seconds since 1970.
    EXPECT_EQ(n::fecha_lista("gb"), static_cast<std::uint64_t>(fs::file_time_type::clock::to_sys(fs::last_write_time(bd() / "gb-0.dat")).time_since_epoch() / std::chrono::seconds(1)));
}

TEST_F(Nombres, wii_por_serie_cartucho_por_crc_y_el_3ds_se_salta) {
    string cab(0x60, '\0');
    // The image opens with its id. The first four characters, RMCE, are the key under which the
    // serial RVL-RMCE-USA is indexed.
    cab.replace(0, 6, "RMCE01");
    cab.replace(24, 4, "\x5D\x1C\x9E\xA3");
    const auto wii = juego("mk.iso", cab);
    // A 16-byte header and then 4096 bytes of data. The CRC put in the list below is taken from
    // byte 16 on, so the match works only if the header is left out.
    const string rom = string("NES\x1A", 4) + string(12, '\0') + string(4096, '\x07');
    // The file name resembles no title in the list, so only the CRC can name this game.
    const auto nes = juego("cualquiera.nes", rom);
    const auto tres = juego("juego.3ds", "x");
    local("gc_wii-0.dat", dat("Nintendo - GameCube", juego_dat("Other (USA)", "\tserial \"DOL-GALE-USA\"\n")), 1);
    // The number in the name is the position of the source: for gc_wii, 0 is GameCube and 1 is
    // Wii. Both are a day old, so nothing is downloaded.
    local("gc_wii-1.dat", dat("Nintendo - Wii", juego_dat("Mario Kart Wii (USA)", "\tserial \"RVL-RMCE-USA\"\n")), 1);
    local("nes-0.dat",
          dat("Nintendo - Nintendo Entertainment System",
              juego_dat("Por CRC (Japan)", fmt::format("\trom ( name \"x.nes\" size 4112 crc {:08X} )\n", n::crc32(rom.substr(16))))),
          1);
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gc_wii:w", wii.string()}, {"emuvyr:nes:n", nes.string()}, {"emuvyr:3ds:t", tres.string()}});
    const auto h = archivo();
    // The 3DS game leaves no record at all, as fuentes_de has no list for that console.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h.at("emuvyr:gc_wii:w").nombre, "Mario Kart Wii (USA)");
    EXPECT_EQ(h.at("emuvyr:gc_wii:w").sistema, "Nintendo - Wii");
    EXPECT_TRUE(h.at("emuvyr:gc_wii:w").por_serie);
    EXPECT_EQ(h.at("emuvyr:gc_wii:w").v, 1u);
    EXPECT_EQ(h.at("emuvyr:gc_wii:w").bytes, cab.size());
    // The record keeps the date of the list it was matched against.
    EXPECT_EQ(h.at("emuvyr:gc_wii:w").lista, n::fecha_lista("gc_wii"));
    EXPECT_EQ(h.at("emuvyr:nes:n").nombre, "Por CRC (Japan)");
    EXPECT_FALSE(h.at("emuvyr:nes:n").por_serie);
    EXPECT_EQ(s.cuantas(), 0u);
    // Two games were named, but the event comes once for the whole pass.
    EXPECT_EQ(eventos(), 1);
}

TEST_F(Nombres, por_titulo_con_su_region_y_sin_nombre_no_hay_evento) {
    local("snes-0.dat",
          dat("Nintendo - Super Nintendo Entertainment System",
              juego_dat("Puzzle (USA)", "") + juego_dat("Puzzle (Europe)", "") + juego_dat("Rompe (Japan)", "")),
          1);
    const auto p = juego("Puzzle (Germany).sfc", "a");
    const auto r = juego("Rompe (USA).sfc", "b");
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:snes:r", r.string()}});
    EXPECT_EQ(eventos(), 0);
    // The title is listed only for Japan, which is not accepted for a USA file. The failed search
    // is still recorded, with the file's size and date but no name, and causes no event.
    EXPECT_EQ(archivo().at("emuvyr:snes:r"), (n::Hallado{1, archivo().at("emuvyr:snes:r").fecha, n::fecha_lista("snes"), std::nullopt, std::nullopt, false, 1}));
    // A game whose file is gone is still named by the title of its path.
    n::hilo_nombres(apoyo::estado_emuvyr(), {{"emuvyr:snes:p", p.string()}, {"emuvyr:snes:ido", (m.raiz() / "Puzzle (USA).sfc").string()}});
    // Germany has no entry of its own, so the European one is taken over the USA one, though the
    // latter comes first in the list.
    EXPECT_EQ(n::base_nombres(apoyo::estado_emuvyr(), "emuvyr:snes:p"), "Puzzle (Europe)");
    EXPECT_EQ(eventos(), 1);
    // The record from the first pass stays: a pass adds to the file and does not replace it.
    EXPECT_EQ(archivo().size(), 3u);
    // With no file to measure, the size and date are 0, and the title in the path is enough for a
    // name.
    EXPECT_EQ(archivo().at("emuvyr:snes:ido"), (n::Hallado{0, 0, n::fecha_lista("snes"), "Puzzle (USA)", "Nintendo - Super Nintendo Entertainment System", false, 1}));
}

TEST_F(Nombres, sin_red_ni_archivo_cada_base_se_pide_una_vez_por_pasada) {
    servir("no-intro/Nintendo%20-%20Game%20Boy%20Advance", "caido", 503);
    std::vector<n::RefJuego> lista;
    for (int i = 0; i < 5; ++i) lista.push_back({fmt::format("emuvyr:gba:{}", i), juego(fmt::format("J{}.gba", i), "x").string()});
    n::hilo_nombres(apoyo::estado_emuvyr(), lista);
    // Five games share the list, and its failure is remembered for the rest of the pass, so the
    // server is asked once and not five times.
    EXPECT_EQ(s.cuantas(), 1u);
    // Without a list to search, no game gets a record. One with an empty name would say that a
    // search had been made.
    EXPECT_TRUE(archivo().empty());
    // The next pass asks again.
    reiniciar();
    n::hilo_nombres(apoyo::estado_emuvyr(), lista);
    EXPECT_EQ(s.cuantas(), 2u);
}

TEST_F(Nombres, un_segundo_arranque_mientras_corre_no_hace_nada) {
    // The server holds this request for 1.5 seconds, which keeps the first run busy while the
    // second start is tried.
    s.estancar("GET", string(kRuta) + "no-intro/Nintendo%20-%20Game%20Boy%20Color.dat", std::chrono::milliseconds(1500));
    const auto a = juego("A.gbc", "x");
    // An empty list of games starts no thread.
    EXPECT_FALSE(n::arrancar_nombres(apoyo::estado_emuvyr(), {}));
    ASSERT_TRUE(n::arrancar_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gbc:a", a.string()}}));
    EXPECT_TRUE(n::hilo_activo(apoyo::estado_emuvyr()));
    EXPECT_FALSE(n::arrancar_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gbc:a", a.string()}}));
    ASSERT_TRUE(s.esperar_peticiones(1));
    ASSERT_TRUE(n::esperar_nombres(apoyo::estado_emuvyr(), std::chrono::seconds(120)));
    EXPECT_FALSE(n::hilo_activo(apoyo::estado_emuvyr()));
    // Had the refused start run anyway, there could be a second request.
    EXPECT_EQ(s.cuantas(), 1u);
    // Once it ended, a new run starts.
    EXPECT_TRUE(n::arrancar_nombres(apoyo::estado_emuvyr(), {{"emuvyr:gbc:a", a.string()}}));
    ASSERT_TRUE(n::esperar_nombres(apoyo::estado_emuvyr(), std::chrono::seconds(120)));
}

TEST_F(Nombres, un_archivo_de_nombres_danado_se_aparta) {
    apoyo::escribir(datos() / "emuvyr_nombres.json", "{roto");
    // The damaged file counts as holding no names, so the lookup finds nothing instead of failing.
    EXPECT_FALSE(n::base_nombres(apoyo::estado_emuvyr(), "x"));
    bool apartado = false;
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    for (const auto& e : apoyo::entradas(datos())) apartado |= e.rfind("emuvyr_nombres.json.", 0) == 0;
    EXPECT_TRUE(apartado);
}

TEST(DireccionDat, espacios_como_porcentaje_20) {
    EXPECT_EQ(n::FUENTES_DAT.size(), 15u);
    const auto gc = n::fuentes_de("gc_wii");
    // The order matters, because the position of a source also forms the number in its local file
    // name, as in gc_wii-1.dat.
    ASSERT_EQ(gc.size(), 2u);
    EXPECT_EQ(gc[1].base, "Nintendo - Wii");
    // A console without sources gives an empty list, which is why its games are skipped in a pass.
    EXPECT_TRUE(n::fuentes_de("3ds").empty());
    EXPECT_TRUE(n::fuentes_de("wiiu").empty());
    EXPECT_NE(n::direccion_dat(gc[1]).find("/libretro/libretro-database/master/metadat/redump/Nintendo%20-%20Wii.dat"), string::npos);
}

}  // namespace prueba_bases_emuvyr
