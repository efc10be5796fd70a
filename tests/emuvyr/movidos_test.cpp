// Emulated games as library games: ids that survive rescans, a lost id file and moves, the id
// file's rules, the launch arguments, names and covers, and the moved-file table, with path texts
// of the Windows form and of this host alike.
#include "emuvyr/movidos.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/huellas.hpp"
#include "emuvyr/identificar.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_movidos_emuvyr {

namespace fs = std::filesystem;
namespace mv = emuvyr::movidos;
using emuvyr::JuegoEncontrado;

// Builds a scan result without touching the disk, so the tests can use drive paths that this host
// lacks. The name is derived from the path with nombre_de, while bytes and fecha are free values
// because a move is recognised by them.
JuegoEncontrado archivo(std::string ruta, std::string sistema, std::uint64_t bytes, std::uint64_t fecha) {
    JuegoEncontrado j;
    j.ruta = std::move(ruta);
    j.nombre = mv::nombre_de(j.ruta);
    j.sistema = std::move(sistema);
    j.bytes = bytes;
    j.fecha = fecha;
    return j;
}

// Only assigns ids. Storing the entries is left to guardar_fichas, which lets a test check the
// assignment and the write rules apart.
std::vector<std::string> ids_de(mv::TablaIds& t, const std::vector<JuegoEncontrado>& a,
                                const std::map<std::string, emuvyr::nombres::Guardada>& claves = {}) {
    return mv::asignar_ids(apoyo::estado_emuvyr().identificadores, t, a, claves);
}

// One scan step as the scan runs it: assign, store, prune and rebuild the moved-file table.
std::vector<std::string> pasar(mv::TablaIds& t, const std::vector<JuegoEncontrado>& a, std::uint64_t ahora,
                               const std::map<std::string, emuvyr::nombres::Guardada>& claves = {}) {
    // The order matters: storing and pruning need the ids just assigned, and the moved-file table
    // must be rebuilt last so that it reflects the entries as this pass left them. A ruta_movida
    // call after pasar therefore sees this pass. The time ahora counts in seconds.
    auto ids = mv::asignar_ids(apoyo::estado_emuvyr().identificadores, t, a, claves);
    mv::guardar_fichas(t, a, ids, ahora);
    mv::podar(t, a, ids, ahora);
    mv::reconstruir_movidos(apoyo::estado_emuvyr(), t);
    return ids;
}

TEST(Movidos, huella_sistema_y_direcciones) {
    // Letter case is folded before hashing, so a path written in another case keeps its id.
    EXPECT_EQ(mv::huella("D:\\Juegos\\X.iso"), mv::huella("d:\\juegos\\x.iso"));
    // The print is the first 12 hex digits of the digest, whatever the length of the path.
    EXPECT_EQ(mv::huella("abc").size(), 12u);
    EXPECT_EQ(mv::huella("abc"), "ba7816bf8f01");  // SHA-256 of "abc"
    EXPECT_EQ(mv::huella("ÁBC"), mv::huella("ábc"));  // full Unicode lower-casing
    EXPECT_TRUE(mv::es_del_sistema("emuvyr:ps2:0123456789ab", "ps2"));
    EXPECT_TRUE(mv::es_del_sistema("emuvyr:ps2", "ps2"));
    // The system must match a whole part between colons. A plain prefix test would let "ps" claim
    // the games of "ps2".
    EXPECT_FALSE(mv::es_del_sistema("emuvyr:ps2:0123456789ab", "ps"));
    EXPECT_FALSE(mv::es_del_sistema("steam:ps2:1", "ps2"));
    EXPECT_EQ(emuvyr::codificar_url("Sony - PlayStation"), "Sony%20-%20PlayStation");
    // The slash becomes %2F because a name is one part of the address, and é becomes its two UTF-8
    // bytes, C3 and A9. The punctuation before it stays as it is.
    EXPECT_EQ(emuvyr::codificar_url("a!'(),-._~Z9/é"), "a!'(),-._~Z9%2F%C3%A9");
    // The colon is replaced by an underscore before encoding, so it does not come out as %3A. The
    // spaces and the slash between the parts show that each part is encoded on its own.
    EXPECT_TRUE(mv::direccion_portada("Namco - Arcade", "Pac-Man: Championship (USA)")
                    .ends_with("Namco%20-%20Arcade/Named_Boxarts/Pac-Man_%20Championship%20(USA).png"));
    // Each of the eleven characters between the letters turns into one underscore, so the length
    // of the name stays the same.
    EXPECT_TRUE(mv::direccion_portada("s", "a&b*c/d:e`f<g>h?i\\j|k\"l").ends_with("/a_b_c_d_e_f_g_h_i_j_k_l.png"));
}

// Paths are handled as text and not through the host's path type, so a Windows path is split
// correctly on any host. Both slashes count as separators, even mixed: "E:/Mezcla\x.gba" splits at
// the last one of either kind.
TEST(Movidos, reglas_de_texto_de_rutas_en_las_dos_formas) {
    struct Caso {
        const char* ruta;
        // Empty when the path has no separator at all. That differs from "/", which is a real
        // folder.
        std::optional<std::string> carpeta;
        const char* nombre;
        const char* normalizada;
    } casos[] = {
        {"D:\\Juegos\\PS2\\Game (USA).iso", "D:\\Juegos\\PS2", "Game (USA).iso", "d:\\juegos\\ps2"},
        {"/srv/Juegos/PS2/Game (USA).iso", "/srv/Juegos/PS2", "Game (USA).iso", "/srv/juegos/ps2"},
        {"E:/Mezcla\\x.gba", "E:/Mezcla", "x.gba", "e:/mezcla"},
        {"/x.gba", "/", "x.gba", ""},
        {"suelto.gba", std::nullopt, "suelto.gba", "suelto.gba"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta);
        EXPECT_EQ(mv::carpeta_de(c.ruta), c.carpeta);
        EXPECT_EQ(mv::nombre_de(c.ruta), c.nombre);
        // A path without a folder is normalised itself, which is why the last row expects
        // "suelto.gba". The root "/" ends up as empty text because its only character is a
        // trailing separator.
        EXPECT_EQ(mv::normalizar_carpeta(c.carpeta.value_or(c.ruta)), c.normalizada);
    }
    // The whole run of trailing separators goes, of both kinds, so one folder written in several
    // ways compares equal.
    EXPECT_EQ(mv::normalizar_carpeta("C:\\Juegos\\\\//"), "c:\\juegos");
}

TEST(Movidos, el_archivo_de_ids_y_sus_reglas) {
    mv::TablaIds t;
    t["emuvyr:gba:000000000001"] = mv::Ficha{"/j/a.gba", 10, 20, 30, {}};
    t["emuvyr:gba:000000000002"] = mv::Ficha{"/j/b.gba", 1, 2, 3, {"/viejo/b.gba"}};
    const std::string texto = mv::escribir_ids(t);
    // The exact text is compared because an unchanged table must give the same bytes again. Fields
    // keep a fixed order, and "antes" is left out when there are no former places.
    EXPECT_EQ(texto,
              R"({"emuvyr:gba:000000000001":{"ruta":"/j/a.gba","bytes":10,"fecha":20,"visto":30},)"
              R"("emuvyr:gba:000000000002":{"ruta":"/j/b.gba","bytes":1,"fecha":2,"visto":3,"antes":["/viejo/b.gba"]}})");
    EXPECT_EQ(*mv::leer_ids(texto), t);

    // Only ruta and bytes are required. The missing fecha and visto read as 0, and the unknown key
    // is skipped without refusing the entry.
    auto minimo = mv::leer_ids(R"({"x":{"bytes":5,"ruta":"r","otra":true}})");
    ASSERT_TRUE(minimo);
    EXPECT_EQ(minimo->at("x"), (mv::Ficha{"r", 5, 0, 0, {}}));
    // A game taken off the list while its file was missing says so; no other entry does.
    mv::TablaIds quitada;
    quitada["emuvyr:nes:000000000003"] = mv::Ficha{"/j/c.nes", 4, 5, 6, {}, true};
    EXPECT_EQ(mv::escribir_ids(quitada), R"({"emuvyr:nes:000000000003":{"ruta":"/j/c.nes","bytes":4,"fecha":5,"visto":6,"quitada":true}})");
    EXPECT_EQ(*mv::leer_ids(mv::escribir_ids(quitada)), quitada);
    // The mark must be a real boolean; a number is refused and not taken as true.
    EXPECT_FALSE(mv::leer_ids(R"({"x":{"ruta":"r","bytes":1,"quitada":1}})"));
    // One bad entry refuses the whole text, so nothing is read by halves. The cases are a missing
    // required field, a wrong type, a repeated key, a root that is not an object, a negative size
    // and an "antes" that is not a list.
    for (const char* malo : {R"({"x":{"ruta":"r"}})", R"({"x":{"bytes":1}})", R"({"x":{"ruta":1,"bytes":1}})",
                             R"({"x":{"ruta":"r","bytes":1},"x":{"ruta":"r","bytes":1}})", R"([])",
                             R"({"x":{"ruta":"r","bytes":-1}})", R"({"x":{"ruta":"r","bytes":1,"antes":"a"}})"})
        EXPECT_FALSE(mv::leer_ids(malo)) << malo;
}

TEST(Movidos, los_ids_no_dependen_de_la_tabla_salvo_en_una_colision) {
    const std::vector<JuegoEncontrado> a = {archivo("D:\\Roms\\A.gba", "gba", 1, 1), archivo("/roms/b.gba", "gba", 2, 2)};
    mv::TablaIds t;
    const auto primeros = ids_de(t, a);
    // The id holds a print of the path as found, and that is why the empty table below leads to
    // the same ids.
    EXPECT_EQ(primeros[0], "emuvyr:gba:" + mv::huella("D:\\Roms\\A.gba"));
    mv::TablaIds vacia;  // emuvyr_ids.json deleted
    EXPECT_EQ(ids_de(vacia, a), primeros);

    // Every path hashes the same until "#n" is added: the first in scan order takes the plain id.
    auto colision = +[](std::string_view texto) -> std::string {
        // Stands in for the real hash. "D:\Roms\A.gba" gives twelve zeros, and the same path with
        // "#1" added gives eleven zeros and a 1, so the result shows which attempt was taken.
        auto p = texto.rfind('#');
        return p == std::string_view::npos ? "000000000000" : "00000000000" + std::string(texto.substr(p + 1));
    };
    mv::TablaIds c;
    // The first file takes the plain id. The second finds it taken, tries its path with "#1" and
    // gets the id ending in 1.
    const auto ids = mv::asignar_ids(apoyo::estado_emuvyr().identificadores, c, a, {}, colision);
    EXPECT_EQ(ids, (std::vector<std::string>{"emuvyr:gba:000000000000", "emuvyr:gba:000000000001"}));
    // An entry under the plain id for another path keeps that id taken.
    mv::TablaIds ocupada{{"emuvyr:gba:000000000000", mv::Ficha{"/otra.gba", 1, 1, 1, {}}}};
    // Here a[1] is alone in the scan, so only the stored entry can be what blocks the plain id.
    // Without that rule two games would share one entry.
    EXPECT_EQ(mv::asignar_ids(apoyo::estado_emuvyr().identificadores, ocupada, {a[1]}, {}, colision), (std::vector<std::string>{"emuvyr:gba:000000000001"}));
    // …unless it is this very path, in any letter case.
    mv::TablaIds propia{{"emuvyr:gba:000000000000", mv::Ficha{"/ROMS/B.GBA", 1, 1, 1, {}}}};
    EXPECT_EQ(mv::asignar_ids(apoyo::estado_emuvyr().identificadores, propia, {a[1]}, {}, colision), (std::vector<std::string>{"emuvyr:gba:000000000000"}));
}

TEST(Movidos, visto_se_reescribe_a_las_24_horas_y_lo_no_visto_se_olvida_al_ano) {
    const std::vector<JuegoEncontrado> a = {archivo("/r/a.gba", "gba", 1, 1)};
    mv::TablaIds t;
    auto ids = ids_de(t, a);
    EXPECT_TRUE(mv::guardar_fichas(t, a, ids, 1000));
    // One second short of a day, nothing changes and the result is false. This is what keeps
    // repeated scans from rewriting the file.
    EXPECT_FALSE(mv::guardar_fichas(t, a, ids, 1000 + 86'399));
    EXPECT_FALSE(mv::guardar_fichas(t, a, ids, 500));  // a visto in the future counts as just now
    // The limit itself counts: at exactly 86,400 seconds visto is renewed.
    EXPECT_TRUE(mv::guardar_fichas(t, a, ids, 1000 + 86'400));
    EXPECT_EQ(t.at(ids[0]).visto, 1000u + 86'400);
    auto tocado = a;
    tocado[0].fecha = 9;
    // A changed file date is stored at once, although visto is only one second old. The daily
    // limit holds back visto alone.
    EXPECT_TRUE(mv::guardar_fichas(t, tocado, ids, 1000 + 86'401));

    // Not seen for a year minus a second stays; a year goes. Claimed entries always stay.
    t["emuvyr:gba:viejo"] = mv::Ficha{"/r/viejo.gba", 1, 1, 100, {}};
    // The entry was last seen at 100. An age of 31,535,999 seconds keeps it, and 31,536,000, which
    // is 365 days, removes it on the next line.
    EXPECT_EQ(mv::podar(t, a, ids, 100 + 31'535'999), 0u);
    EXPECT_EQ(mv::podar(t, a, ids, 100 + 31'536'000), 1u);
    // The entry left belongs to a file of this scan, so it stays although its visto is decades
    // older than the given time.
    EXPECT_EQ(mv::podar(t, a, ids, 1'000'000'000), 0u);
    // An entry whose path a file of this scan holds under another id goes at once.
    t["emuvyr:gb:otro"] = mv::Ficha{"/R/A.GBA", 1, 1, 1'000'000'000, {}};
    // Its visto equals the current time, so age cannot be the reason it goes. The path matches
    // "/r/a.gba" without regard to case, and two entries for one file would be ambiguous.
    EXPECT_EQ(mv::podar(t, a, ids, 1'000'000'000), 1u);
}

TEST(Movidos, el_ejemplo_de_d_a_e_con_ruta_movida) {
    // The moved-file table lives in the shared state and not in t, so it is first rebuilt from an
    // empty table. With nothing in it, no path is redirected.
    mv::reconstruir_movidos(apoyo::estado_emuvyr(), {});
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), "x", "D:\\Juegos\\PS2\\Game (USA).srm"));
    mv::TablaIds t;
    const auto antes = pasar(t, {archivo("D:\\Juegos\\PS2\\Game (USA).iso", "ps2", 700, 5000)}, 1);
    // The old path is absent from this scan, while name, system, size and date agree, so the game
    // keeps its id. The entry gets the new path, and the old one goes into antes.
    const auto despues = pasar(t, {archivo("E:\\PS2\\Game (USA).iso", "ps2", 700, 5000)}, 2);
    ASSERT_EQ(despues, antes);
    const std::string id = antes[0];
    EXPECT_EQ(t.at(id).ruta, "E:\\PS2\\Game (USA).iso");
    EXPECT_EQ(t.at(id).antes, (std::vector<std::string>{"D:\\Juegos\\PS2\\Game (USA).iso"}));
    // The request names a save file, not the game. Its folder and the game's name without
    // extension are matched, then the folder is swapped and the rest of the name kept.
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "D:\\Juegos\\PS2\\Game (USA).srm"), "E:\\PS2\\Game (USA).srm");
    // Matching ignores case, but the answer keeps the file name as it was asked for. Only the
    // folder comes from the table, and ".1.sav" passes as a longer ending.
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "d:\\juegos\\ps2\\GAME (usa).1.sav"), "E:\\PS2\\GAME (usa).1.sav");
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "D:\\Juegos\\PS2\\Other.srm"));
    // The name begins with the game's name but does not go on with a dot, so it belongs to
    // something else. A bare prefix test would redirect the files of another game.
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "D:\\Juegos\\PS2\\Game (USA) (2).srm"));
    // The table is looked up by game id first, so the same path under another id gives nothing.
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), "emuvyr:ps2:otro", "D:\\Juegos\\PS2\\Game (USA).srm"));
    // Without a folder there is nothing to compare with the former places.
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "Game (USA).srm"));
}

// File dates may differ by up to two seconds, or by one hour with the same margin: -3602 + 7200 is
// 3598, two short of 3600. Three or ten seconds are too much unless the content itself proves that
// it is the same game.
TEST(Movidos, desfase_de_una_hora_y_testigo_de_contenido) {
    struct Caso {
        const char* que;
        std::int64_t desfase;
        bool con_testigo;
        bool movido;
    } casos[] = {
        {"same time", 0, false, true},        {"two seconds", 2, false, true},
        {"one hour", 3600, false, true},      {"one hour minus two", -3602 + 7200, false, true},
        {"ten seconds", 10, false, false},    {"ten seconds, content witness", 10, true, true},
        {"three seconds", 3, false, false},
    };
    apoyo::CarpetaTemporal tmp;
    // This file is not created, so the old place really is empty. The new one is written below
    // because its content has to be hashed.
    const fs::path vieja = tmp.ruta() / "a" / "juego.nes";
    const fs::path nueva = tmp.ruta() / "b" / "juego.nes";
    // A 16-byte header, made of the four signature bytes and twelve zeros, followed by 16,384
    // bytes of data.
    std::string rom = "NES\x1a" + std::string(12, '\0') + std::string(16384, 'x');
    apoyo::escribir(nueva, rom);
    const auto h = emuvyr::nombres::huellas("nes", nueva);
    ASSERT_TRUE(h && h->sha);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Each case starts with a fresh table, or the move made by one case would decide the next.
        mv::TablaIds t;
        const auto ids = pasar(t, {archivo(vieja.string(), "nes", rom.size(), 100000)}, 1);
        std::map<std::string, emuvyr::nombres::Guardada> claves;
        // The witness is the content key saved under the old id, with the size and date of the old
        // entry. It is built from the hash of the new file, so the two agree.
        if (c.con_testigo) {
            emuvyr::nombres::Guardada g;
            g.bytes = rom.size();
            g.fecha = 100000;
            g.clave = "nes:h:" + *h->sha;
            claves[ids[0]] = g;
        }
        const auto otra = pasar(t, {archivo(nueva.string(), "nes", rom.size(), 100000 + c.desfase)}, 2, claves);
        EXPECT_EQ(otra[0] == ids[0], c.movido);
    }
    // A witness that disagrees rejects even the same time.
    mv::TablaIds t;
    const auto ids = pasar(t, {archivo(vieja.string(), "nes", rom.size(), 100000)}, 1);
    emuvyr::nombres::Guardada g;
    g.bytes = 1;
    g.clave = "nes:h:" + std::string(32, '0');
    EXPECT_NE(pasar(t, {archivo(nueva.string(), "nes", rom.size(), 100000)}, 2, {{ids[0], g}})[0], ids[0]);
}

TEST(Movidos, lo_que_no_es_una_mudanza) {
    mv::TablaIds t;
    // Each part below uses its own table, so an entry from one cannot serve as the vanished game
    // of another.
    const auto ids = pasar(t, {archivo("/a/Juego.gba", "gba", 5, 50)}, 1);
    // Renamed in place, or moved and renamed: new ids.
    EXPECT_NE(pasar(t, {archivo("/a/Juego nuevo.gba", "gba", 5, 50)}, 2)[0], ids[0]);
    mv::TablaIds t2;
    const auto ids2 = pasar(t2, {archivo("/a/Juego.gba", "gba", 5, 50)}, 1);
    EXPECT_NE(pasar(t2, {archivo("/b/Otro.gba", "gba", 5, 50)}, 2)[0], ids2[0]);
    // Two identical copies of a vanished game: neither takes its id.
    mv::TablaIds t3;
    const auto ids3 = pasar(t3, {archivo("/a/Juego.gba", "gba", 5, 50)}, 1);
    // Both copies fit the vanished entry equally well, and picking one would be a guess, so both
    // get ids of their own.
    const auto dos = pasar(t3, {archivo("/b/Juego.gba", "gba", 5, 50), archivo("/c/Juego.gba", "gba", 5, 50)}, 2);
    EXPECT_NE(dos[0], ids3[0]);
    EXPECT_NE(dos[1], ids3[0]);
    // Another system or another size: not the same game.
    mv::TablaIds t4;
    const auto ids4 = pasar(t4, {archivo("/a/Juego.gba", "gba", 5, 50)}, 1);
    EXPECT_NE(pasar(t4, {archivo("/b/Juego.gba", "gba", 6, 50)}, 2)[0], ids4[0]);
    // A copy while the first file stays (its path is in the scan): the copy is new.
    apoyo::CarpetaTemporal tmp;
    const fs::path a = tmp.ruta() / "a" / "Juego.gba", b = tmp.ruta() / "b" / "Juego.gba";
    // Both files exist on disk with the one byte that the scan entries state, so the first game
    // has not vanished and its id is not free.
    apoyo::escribir(a, "x");
    apoyo::escribir(b, "x");
    mv::TablaIds t5;
    const auto ids5 = pasar(t5, {archivo(a.string(), "gba", 1, 50)}, 1);
    const auto copia = pasar(t5, {archivo(a.string(), "gba", 1, 50), archivo(b.string(), "gba", 1, 50)}, 2);
    EXPECT_EQ(copia[0], ids5[0]);
    EXPECT_NE(copia[1], ids5[0]);
}

TEST(Movidos, de_a_a_b_a_c_seis_mudanzas_y_vuelta_atras) {
    mv::TablaIds t;
    const std::string id = pasar(t, {archivo("/A/g.gba", "gba", 5, 50)}, 1)[0];
    ASSERT_EQ(pasar(t, {archivo("/B/g.gba", "gba", 5, 50)}, 2)[0], id);
    ASSERT_EQ(pasar(t, {archivo("/C/g.gba", "gba", 5, 50)}, 3)[0], id);
    // Each former place leads straight to the current one. From /A the answer is /C, without a
    // stop at /B.
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/A/g.srm"), "/C/g.srm");
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/B/g.state1"), "/C/g.state1");
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/C/g.srm"));  // already where the game is

    for (const char* c : {"/D/g.gba", "/E/g.gba", "/F/g.gba", "/G/g.gba"}) ASSERT_EQ(pasar(t, {archivo(c, "gba", 5, 50)}, 4)[0], id);
    // Six moves: A fell out of the five former places.
    EXPECT_EQ(t.at(id).antes, (std::vector<std::string>{"/F/g.gba", "/E/g.gba", "/D/g.gba", "/C/g.gba", "/B/g.gba"}));
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/A/g.srm"));
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/B/g.srm"), "/G/g.srm");

    // Back to D: D is current again, so nothing redirects away from it.
    ASSERT_EQ(pasar(t, {archivo("/D/g.gba", "gba", 5, 50)}, 5)[0], id);
    // The place left, /G, goes to the front and /D is taken out because it is current again. The
    // list therefore stays at five and /B is still in it.
    EXPECT_EQ(t.at(id).antes, (std::vector<std::string>{"/G/g.gba", "/F/g.gba", "/E/g.gba", "/C/g.gba", "/B/g.gba"}));
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/D/g.srm"));
    EXPECT_EQ(mv::ruta_movida(apoyo::estado_emuvyr(), id, "/G/g.srm"), "/D/g.srm");
}

TEST(Movidos, argumentos_por_modo_y_nucleo) {
    plataforma::prueba::Maquina m;
    // Points the host lookups at the fixture's folders, so emulators or cores installed on the
    // real host cannot change the result.
    emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{m.raiz() / "usr/bin"}, m.raiz() / "usr/lib/libretro", {}});
    const fs::path ra = m.ruta("D:\\RetroArch\\retroarch.exe");
    const JuegoEncontrado snes = archivo(m.ruta("D:\\Roms\\Juego.sfc").string(), "snes", 1, 1);
    emuvyr::EmuladorInstalado e{ra.string(), {"snes"}, std::nullopt, "retroarch", "RetroArch", false};
    emuvyr::Ajustes aj;
    // Without a core the game path is passed alone, with no "-L" left without its value.
    EXPECT_EQ(mv::argumentos(e, snes, aj), (std::vector<std::string>{snes.ruta}));  // no core installed
    // An empty file is enough, since the core is found by its name in the "cores" folder beside
    // the program. No core is set in the settings yet, so this one is picked because it is there.
    apoyo::escribir(ra.parent_path() / "cores/snes9x_libretro.dll", "");
    EXPECT_EQ(mv::argumentos(e, snes, aj),
              (std::vector<std::string>{"-L", (ra.parent_path() / "cores/snes9x_libretro.dll").string(), snes.ruta}));
    // This host's RetroArch: the core is the libretro folder's shared object.
    const fs::path ra_host = m.raiz() / "usr/bin/retroarch";
    apoyo::escribir(m.raiz() / "usr/lib/libretro/bsnes_libretro.so", "");
    emuvyr::EmuladorInstalado h{ra_host.string(), {"snes"}, std::nullopt, "retroarch", "RetroArch", false};
    // The settings name the core without its ending, and the lookup adds "_libretro.so" for a host
    // program where the Windows one used "_libretro.dll".
    aj.nucleos["snes"] = "bsnes";
    EXPECT_EQ(mv::argumentos(h, snes, aj),
              (std::vector<std::string>{"-L", (m.raiz() / "usr/lib/libretro/bsnes_libretro.so").string(), snes.ruta}));

    emuvyr::EmuladorInstalado pcsx2{"/x/pcsx2-qt", {"ps2"}, std::nullopt, "pcsx2", "PCSX2", false};
    // The "--" ends the options, so a game path that begins with a dash is not read as one.
    EXPECT_EQ(mv::argumentos(pcsx2, archivo("/r/a.iso", "ps2", 1, 1), aj), (std::vector<std::string>{"-batch", "--", "/r/a.iso"}));
    emuvyr::EmuladorInstalado mgba{"/x/mgba-qt", {"gba"}, std::nullopt, "mgba", "mGBA", false};
    EXPECT_EQ(mv::argumentos(mgba, archivo("/r/a.gba", "gba", 1, 1), aj), (std::vector<std::string>{"/r/a.gba"}));
    emuvyr::EmuladorInstalado raro{"/x/y", {"gba"}, std::nullopt, "desconocido", "?", false};
    // An emulator id without launch rules still gets the game path as its only argument.
    EXPECT_EQ(mv::argumentos(raro, archivo("/r/a.gba", "gba", 1, 1), aj), (std::vector<std::string>{"/r/a.gba"}));
    // The folders are set without a state argument and would stay set for later tests. The checks
    // above do not end the test early, so this line is reached.
    emuvyr::fijar_carpetas_anfitrion(std::nullopt);
}

// A fixture machine with mGBA installed and a game folder in emuvyr.json.
class Escaneo : public ::testing::Test {
protected:
    // The folders and the emulator must be in place before the first scan. The literal is split
    // after \x7f because E is a hex digit and would otherwise be read as part of the escape.
    void SetUp() override {
        emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{m.raiz() / "usr/bin"}, m.raiz() / "usr/lib/libretro", {}});
        apoyo::escribir(m.raiz() / "usr/bin/mgba-qt", "\x7f" "ELF host program");
        fs::create_directories(juegos);
        app->biblioteca = std::make_shared<biblioteca::Biblioteca>();
    }
    void TearDown() override {
        // A scan can leave a thread that looks up names. It has to finish before the fixture's
        // folders and state go away, so a wait of over 60 seconds fails the test.
        EXPECT_TRUE(emuvyr::nombres::esperar_nombres(apoyo::estado_emuvyr(), std::chrono::seconds(60)));
        emuvyr::fijar_carpetas_anfitrion(std::nullopt);
    }
    // Saves a whole new settings object, so anything other than the folders goes back to its
    // default.
    void carpetas(std::vector<std::string> c) {
        emuvyr::Ajustes a;
        a.carpetas = std::move(c);
        emuvyr::guardar_ajustes(apoyo::estado_emuvyr(), a);
    }
    std::vector<biblioteca::Juego> escanear() { return mv::escanear(app); }
    static std::vector<std::string> ids(const std::vector<biblioteca::Juego>& l) {
        std::vector<std::string> r;
        for (const auto& j : l) r.push_back(j.id);
        return r;
    }
    // Empty when the id file does not exist, so it also serves as a check that a scan wrote it.
    std::optional<fs::file_time_type> fecha_ids() {
        std::error_code ec;
        auto t = fs::last_write_time(datos / "emuvyr_ids.json", ec);
        if (ec) return std::nullopt;
        return t;
    }

    // Members are built in this order and destroyed in reverse. The machine comes first because
    // juegos is made from its root, and app is gone before the machine is.
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path juegos = m.raiz() / "Juegos";
    // Holds the state as a shared pointer. A test that starts a new context must assign it again,
    // or scans would go on with the old state.
    std::shared_ptr<emuvyr::Vecinos> app = [] {
        auto v = std::make_shared<emuvyr::Vecinos>();
        v->estado = apoyo::estado_emuvyr_compartido();
        return v;
    }();
};

TEST_F(Escaneo, sin_carpetas_no_hay_nada_ni_se_escribe) {
    EXPECT_TRUE(escanear().empty());
    // With no folders set there is nothing to store, so not even an empty table is written.
    EXPECT_FALSE(fs::exists(datos / "emuvyr_ids.json"));
    EXPECT_FALSE(mv::ruta_movida(apoyo::estado_emuvyr(), "emuvyr:gba:x", "/a/b.srm"));
}

TEST_F(Escaneo, carpetas_repetidas_o_anidadas_dan_cada_archivo_una_vez) {
    apoyo::escribir(juegos / "Uno.gba", "a");
    apoyo::escribir(juegos / "sub/Dos.gba", "bb");
    apoyo::escribir(juegos / "Tres.iso", "c");  // no installed emulator opens it
    // The same folder is given twice, and one inside it as well. Without the check for repeats
    // Uno.gba would appear twice and Dos.gba three times.
    carpetas({juegos.string(), (juegos / "sub").string(), juegos.string()});
    const auto l = escanear();
    ASSERT_EQ(l.size(), 2u);
    for (const auto& j : l) {
        SCOPED_TRACE(j.id);
        EXPECT_TRUE(j.id.starts_with("emuvyr:gba:"));
        // For these games id_tienda is the full path of the file, so the id can be worked out from
        // it again.
        EXPECT_EQ(j.id, "emuvyr:gba:" + mv::huella(j.id_tienda));
        EXPECT_EQ(j.tienda, biblioteca::Tienda::emuvyr);
        EXPECT_TRUE(j.instalado);
        EXPECT_FALSE(j.portada);
        const auto* e = std::get_if<biblioteca::Ejecutable>(&j.lanzador);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->ruta, m.raiz() / "usr/bin/mgba-qt");
        EXPECT_EQ(e->carpeta, m.raiz() / "usr/bin");
        EXPECT_EQ(e->argumentos, (std::vector<std::string>{j.id_tienda}));
    }
    // The first folder's walk, sorted by title.
    EXPECT_EQ(l[0].nombre, "Dos");
    EXPECT_EQ(l[0].tamano, 2u);
    EXPECT_EQ(l[0].id_tienda, (juegos / "sub/Dos.gba").string());
    const auto tabla = mv::leer_ids(apoyo::leer(datos / "emuvyr_ids.json"));
    ASSERT_TRUE(tabla);
    EXPECT_EQ(tabla->size(), 2u);
}

// A game of several files takes the room of all of them: a sheet and its tracks, a playlist and
// its discs. Names that leave the sheet's folder, and missing files, count nothing.
TEST_F(Escaneo, el_tamano_de_un_juego_de_varios_archivos) {
    // A second emulator is needed because mGBA does not open sheets or playlists, and files that
    // no installed emulator opens are left out.
    apoyo::escribir(m.raiz() / "usr/bin/duckstation-qt", "\x7f" "ELF host program");
    const fs::path ps1 = juegos / "PS1";
    apoyo::escribir(ps1 / "Uno/Uno.cue", "FILE \"Uno (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                                         "FILE \"Uno (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n"
                                         "FILE \"Uno (Track 1).bin\" BINARY\n"  // named twice, counted once
                                         "FILE \"../fuera.bin\" BINARY\nFILE \"falta.bin\" BINARY\n");
    apoyo::escribir(ps1 / "Uno/Uno (Track 1).bin", std::string(1000, 'a'));
    apoyo::escribir(ps1 / "Uno/Uno (Track 2).bin", std::string(300, 'b'));
    apoyo::escribir(ps1 / "fuera.bin", std::string(5000, 'c'));
    // The playlist leads to a sheet, which leads to its own track, so sizes are followed through
    // two levels. The second disc is a single file of 90 bytes.
    apoyo::escribir(ps1 / "Dos/Dos.m3u", "#EXTM3U\nDos (Disc 1).cue\nDos (Disc 2).chd\n");
    apoyo::escribir(ps1 / "Dos/Dos (Disc 1).cue", "FILE \"Dos (Disc 1).bin\" BINARY\n");
    apoyo::escribir(ps1 / "Dos/Dos (Disc 1).bin", std::string(700, 'd'));
    apoyo::escribir(ps1 / "Dos/Dos (Disc 2).chd", std::string(90, 'e'));
    apoyo::escribir(juegos / "Tres.gba", std::string(64, 'f'));
    carpetas({juegos.string()});
    std::map<std::string, std::uint64_t> tamanos;
    // Keyed by file name, so the comparison also proves that the discs of the playlist are not
    // listed as games of their own. A missing size would show as 0.
    for (const auto& j : escanear()) tamanos[fs::path(j.id_tienda).filename().string()] = j.tamano.value_or(0);
    const auto propio = [](const fs::path& p) { return fs::file_size(p); };
    // Uno is its sheet plus 1000 and 300, without the 5000 bytes outside its folder. Dos adds the
    // playlist, the sheet of its first disc, 700 and 90.
    EXPECT_EQ(tamanos, (std::map<std::string, std::uint64_t>{
                           {"Uno.cue", propio(ps1 / "Uno/Uno.cue") + 1000 + 300},
                           {"Dos.m3u", propio(ps1 / "Dos/Dos.m3u") + propio(ps1 / "Dos/Dos (Disc 1).cue") + 700 + 90},
                           {"Tres.gba", 64},
                       }));
    // The id table keeps the game file's own size, which a move is recognised by.
    const auto tabla = mv::tabla_ids(apoyo::estado_emuvyr());
    // If the total were stored here, it would not match the size of the sheet found in a new
    // place, and the move would be missed.
    EXPECT_TRUE(std::any_of(tabla.begin(), tabla.end(), [&](const auto& par) {
        return par.second.ruta == (ps1 / "Uno/Uno.cue").string() && par.second.bytes == propio(ps1 / "Uno/Uno.cue");
    }));
}

TEST_F(Escaneo, un_reescaneo_sin_cambios_no_escribe_y_el_archivo_perdido_da_los_mismos_ids) {
    apoyo::escribir(juegos / "Uno.gba", "a");
    apoyo::escribir(juegos / "Dos.gb", "b");
    carpetas({juegos.string()});
    const auto primero = ids(escanear());
    ASSERT_EQ(primero.size(), 2u);
    const auto t = fecha_ids();
    ASSERT_TRUE(t);
    const std::string antes = apoyo::leer(datos / "emuvyr_ids.json");
    // After 23 hours the text must stay the same, and the hour added below reaches exactly 24, the
    // point where visto is renewed.
    m.reloj().avanzar(std::chrono::hours(23));
    EXPECT_EQ(ids(escanear()), primero);
    EXPECT_EQ(apoyo::leer(datos / "emuvyr_ids.json"), antes);
    m.reloj().avanzar(std::chrono::hours(1));
    EXPECT_EQ(ids(escanear()), primero);
    EXPECT_NE(apoyo::leer(datos / "emuvyr_ids.json"), antes);  // visto refreshed after a day

    // A new run whose id file is gone.
    fs::remove(datos / "emuvyr_ids.json");
    // Deleting the file alone would prove little, since the table could still be in memory. A new
    // context drops that too, so the ids must come from the paths.
    apoyo::contexto_nuevo();
    app->estado = apoyo::estado_emuvyr_compartido();  // the new run's state
    EXPECT_EQ(ids(escanear()), primero);
}

TEST_F(Escaneo, sin_emulador_no_hay_id_y_la_entrada_vieja_espera_un_ano) {
    apoyo::escribir(juegos / "Uno.gba", "a");
    carpetas({juegos.string()});
    const auto id = ids(escanear()).at(0);
    fs::remove(m.raiz() / "usr/bin/mgba-qt");
    // The search for emulators is remembered. Without clearing it, the scan would still find the
    // program just removed.
    emuvyr::vaciar_busqueda(apoyo::estado_emuvyr());
    EXPECT_TRUE(escanear().empty());
    // The scan lists nothing, yet the entry stays, so the game gets its id back if the emulator is
    // installed again within the year.
    ASSERT_TRUE(mv::tabla_ids(apoyo::estado_emuvyr()).count(id));
    // Counted from the first scan: the later ones do not list the game and so do not renew visto.
    // One second short of 365 days keeps the entry, and the next second removes it.
    m.reloj().avanzar(std::chrono::hours(24 * 365) - std::chrono::seconds(1));
    (void)escanear();
    EXPECT_TRUE(mv::tabla_ids(apoyo::estado_emuvyr()).count(id));
    m.reloj().avanzar(std::chrono::seconds(1));
    (void)escanear();
    EXPECT_FALSE(mv::tabla_ids(apoyo::estado_emuvyr()).count(id));
    // The file is written again as an empty table and not deleted, so it still reads as valid.
    EXPECT_EQ(*mv::leer_ids(apoyo::leer(datos / "emuvyr_ids.json")), mv::TablaIds{});
}

TEST_F(Escaneo, un_archivo_de_ids_danado_se_aparta) {
    apoyo::escribir(juegos / "Uno.gba", "a");
    // The entry has no bytes, which makes the whole file unreadable and not just this entry.
    apoyo::escribir(datos / "emuvyr_ids.json", R"({"x":{"ruta":"r"}})");
    carpetas({juegos.string()});
    EXPECT_EQ(escanear().size(), 1u);
    bool apartado = false;
    for (const auto& e : fs::directory_iterator(datos))
        apartado |= e.path().filename().string().starts_with("emuvyr_ids.json.dañado-");
    EXPECT_TRUE(apartado);
    // The new file holds only the game just found; nothing is carried over from the damaged one.
    EXPECT_EQ(mv::leer_ids(apoyo::leer(datos / "emuvyr_ids.json"))->size(), 1u);
}

TEST_F(Escaneo, nombre_y_portada_de_un_hallado_por_serie_aunque_se_toque_el_archivo) {
    const fs::path rom = juegos / "pacman.gba";
    apoyo::escribir(rom, "rom");
    carpetas({juegos.string()});
    const auto id = ids(escanear()).at(0);
    // The first scan may still be looking up names. Waiting keeps that work from writing over the
    // names file prepared below.
    ASSERT_TRUE(emuvyr::nombres::esperar_nombres(apoyo::estado_emuvyr(), std::chrono::seconds(60)));
    // A name found by serial holds after the file was touched.
    emuvyr::nombres::Hallado h;
    h.nombre = "Pac-Man: Championship (USA)";
    h.sistema = "Nintendo - Game Boy Advance";
    h.por_serie = true;
    // The saved size fits neither the 3 bytes of the first content nor the 7 of the second. Only
    // the mark por_serie can therefore keep the name valid.
    h.bytes = 1;
    apoyo::escribir(datos / "emuvyr_nombres.json", nucleo::json::escribir(Json::object({{id, Json(h)}})));
    // The names file was written behind the state's back, so a new context is needed for it to be
    // read from disk.
    apoyo::contexto_nuevo();
    app->estado = apoyo::estado_emuvyr_compartido();  // the new run's state
    apoyo::escribir(rom, "touched");
    const auto l = escanear();
    ASSERT_EQ(l.size(), 1u);
    // The title drops the region in brackets, while the cover address below keeps the full name,
    // with the colon turned into an underscore.
    EXPECT_EQ(l[0].nombre, "Pac-Man: Championship");
    ASSERT_TRUE(l[0].portada);
    EXPECT_TRUE(l[0].portada->ends_with("/Nintendo%20-%20Game%20Boy%20Advance/Named_Boxarts/Pac-Man_%20Championship%20(USA).png"))
        << *l[0].portada;
    EXPECT_FALSE(emuvyr::nombres::hilo_activo(apoyo::estado_emuvyr()));  // nothing left to name
}

}  // namespace prueba_movidos_emuvyr
