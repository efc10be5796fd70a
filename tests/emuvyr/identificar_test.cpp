// Identification of emulated games: the three key forms, the cache file and when an entry is
// computed again, the serial memory it seeds, and the key refined with an official name.
#include "emuvyr/identificar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/identificadores.hpp"
#include "imagenes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_identificar_emuvyr {

namespace fs = std::filesystem;
namespace n = emuvyr::nombres;
using std::optional;
using std::string;

// The first usable form wins in the order serial, hash, title. A serial or hash that is present
// but empty does not fall through to the next form: it gives no key at all, as the fourth and
// fifth cases show. A title with nothing left after normalising ("!!!") gives none either.
TEST(ClaveJuego, tres_formas_por_preferencia) {
    struct Caso {
        optional<string> serie, hash;
        const char* nombre;
        optional<string> clave;
    };
    // Longer than the cap on the title part: of these 150 letters the key keeps 100.
    const string largo(150, 'a');
    const Caso casos[] = {
        {"SLUS-20312", "00ff", "Juego", "ps2:s:SLUS-20312"},
        {std::nullopt, "00ff", "Juego", "ps2:h:00ff"},
        {std::nullopt, std::nullopt, "Star Quest VII", "ps2:n:starquest7"},
        {"", "00ff", "Juego", std::nullopt},
        {std::nullopt, "", "Juego", std::nullopt},
        {std::nullopt, std::nullopt, "!!!", std::nullopt},
        {std::nullopt, std::nullopt, largo.c_str(), "ps2:n:" + string(100, 'a')},
    };
    for (const auto& c : casos) EXPECT_EQ(n::clave_juego("ps2", c.nombre, c.serie, c.hash), c.clave) << c.nombre;
    // 100 characters, not bytes.
    string acentos;
    // This letter takes two bytes in UTF-8, so the title has 120 characters in 240 bytes.
    for (int i = 0; i < 120; ++i) acentos += "\xC3\xA9";
    // 200 bytes are 100 whole characters. A cut at 100 bytes would give 50, and the accents
    // themselves survive normalising.
    EXPECT_EQ(n::clave_juego("nes", acentos, std::nullopt, std::nullopt), "nes:n:" + acentos.substr(0, 200));
}

TEST(LeerClaves, objetos_secuencias_y_archivos_rechazados) {
    // An entry may be an object, where unknown names such as "otra" are ignored, or a sequence
    // read by position: bytes, fecha, clave, serie, v, crc. Fields left off the end take their
    // defaults, so "b" gets v 0.
    auto r = n::leer_claves(R"({"a":{"bytes":1,"fecha":2,"clave":"x:n:y","otra":5},"b":[3,4,null],"c":[5,6,"k","S",1,[7,8]]})");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->at("a"), (n::Guardada{1, 2, "x:n:y", std::nullopt, 0, {}}));
    EXPECT_EQ(r->at("b"), (n::Guardada{3, 4, std::nullopt, std::nullopt, 0, {}}));
    EXPECT_EQ(r->at("c"), (n::Guardada{5, 6, "k", "S", 1, {7, 8}}));
    // One bad entry rejects the whole text: a missing bytes or fecha, a sequence that is too
    // short, a repeated id, a negative size, a root that is not an object, or cut-off JSON.
    for (const char* malo : {R"({"a":{"fecha":2}})", R"({"a":{"bytes":1}})", R"({"a":[1,2]})",
                             R"({"a":{"bytes":1,"fecha":2},"a":{"bytes":1,"fecha":2}})", R"({"a":{"bytes":-1,"fecha":2}})", "[]", "{"})
        EXPECT_FALSE(n::leer_claves(malo)) << malo;
    // Written compactly, crc left out when empty.
    EXPECT_EQ(nucleo::json::escribir(Json(n::Guardada{1, 2, std::nullopt, "S", 1, {}})), R"({"bytes":1,"fecha":2,"clave":null,"serie":"S","v":1})");
}

class Identificar : public ::testing::Test {
protected:
    fs::path datos() const { return *nucleo::carpeta_datos(); }
    fs::path claves() const { return datos() / "emuvyr_claves.json"; }
    fs::path juego(const string& nombre, std::string_view bytes) {
        const fs::path p = m.raiz() / "juegos" / nombre;
        apoyo::escribir(p, bytes);
        // The time depends on when the test runs, so tests that need it read it back through tf
        // instead of assuming a value.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(48));
        return p;
    }
    Json archivo() const { return *nucleo::json::analizar(apoyo::leer(claves())); }
    void poner_claves(const string& texto) { apoyo::escribir(claves(), texto); }
    // Stored entries are built from this same measurement; otherwise they would not match the file
    // and would be computed again.
    emuvyr::partidas::TamanoFecha tf(const fs::path& p) const { return emuvyr::partidas::tamano_y_fecha_propios(p).value(); }
    plataforma::prueba::Maquina m;
};

TEST_F(Identificar, cartucho_por_hash_disco_por_serie_y_otro_por_titulo) {
    const auto nes = juego("Aventura (USA).nes", string(4096, '\x42'));
    // The serial comes from the boot line: SLUS_203.12 loses its dot and turns the underscore into
    // a hyphen, giving SLUS-20312.
    const auto iso = prueba_emuvyr::hacer_iso(m.raiz() / "juegos" / "Carrera.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\n"}});
    const auto nsp = juego("Star Quest VII [v0].nsp", "x");
    // The system is the middle part of the id. The last two items get no answer, one because its
    // id names no system and the other because its file does not exist, so five requests give
    // three results.
    const auto r = n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:nes:000000000001", nes.string()},
                                   {"emuvyr:ps2:000000000002", iso.string()},
                                   {"emuvyr:switch:000000000003", nsp.string()},
                                   {"sin-sistema", nsp.string()},
                                   {"emuvyr:nes:000000000004", (m.raiz() / "no-esta.nes").string()}});
    ASSERT_EQ(r.size(), 3u);
    const auto& h = r.at("emuvyr:nes:000000000001");
    ASSERT_TRUE(h.clave);
    EXPECT_EQ(h.clave->substr(0, 6), "nes:h:");
    // Six characters of prefix and 32 of hash. The hash itself is not pinned.
    EXPECT_EQ(h.clave->size(), 6u + 32u);
    EXPECT_FALSE(h.crc.empty());
    EXPECT_EQ(r.at("emuvyr:ps2:000000000002"), (n::Identidad{{}, "ps2:s:SLUS-20312", "SLUS-20312"}));
    EXPECT_EQ(r.at("emuvyr:switch:000000000003"), (n::Identidad{{}, "switch:n:starquest7", std::nullopt}));
    // Items without an answer are not stored either.
    const Json j = archivo();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j["emuvyr:ps2:000000000002"]["v"], 1);
    EXPECT_EQ(j["emuvyr:ps2:000000000002"]["bytes"], tf(iso).bytes);
    EXPECT_FALSE(j["emuvyr:ps2:000000000002"].contains("crc"));
}

// The stored keys all say "viejo", which no file here would produce, so the answer shows whether
// an entry was reused or computed again.
TEST_F(Identificar, entradas_viejas_se_recalculan_y_las_vigentes_no) {
    const auto a = juego("Alfa.nsp", "aaaa");
    const auto b = juego("Beta.nsp", "bbbb");
    const auto c = juego("Gamma.nes", string(64, 'c'));
    const auto d = juego("Delta.nsp", "dddd");
    // Measures the file at the moment of the call, so the entry for Delta holds the time from
    // before the file is touched. The cache must be written before that change.
    const auto t = [&](const fs::path& p) { return fmt::format("\"bytes\":{},\"fecha\":{}", tf(p).bytes, tf(p).fecha); };
    poner_claves("{\"emuvyr:switch:a\":{" + t(a) + ",\"clave\":\"switch:n:viejo\"}," +   // v missing
                 "\"emuvyr:switch:b\":{" + t(b) + ",\"clave\":\"switch:n:viejo\",\"v\":1}," +  // valid
                 "\"emuvyr:nes:c\":{" + t(c) + ",\"clave\":\"nes:h:viejo\",\"v\":1}," +        // crc missing
                 "\"emuvyr:switch:d\":{" + t(d) + ",\"clave\":\"switch:n:viejo\",\"v\":1}}");
    // Touched: same size, a new time.
    fs::last_write_time(d, fs::last_write_time(d) + std::chrono::seconds(10));
    const auto r = n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:switch:a", a.string()}, {"emuvyr:switch:b", b.string()},
                                   {"emuvyr:nes:c", c.string()}, {"emuvyr:switch:d", d.string()}});
    EXPECT_EQ(r.at("emuvyr:switch:a").clave, "switch:n:alfa");
    EXPECT_EQ(r.at("emuvyr:switch:b").clave, "switch:n:viejo");
    // A cartridge entry needs a crc to be current, even when its size, time and v all match.
    EXPECT_NE(r.at("emuvyr:nes:c").clave, "nes:h:viejo");
    EXPECT_FALSE(r.at("emuvyr:nes:c").crc.empty());
    EXPECT_EQ(r.at("emuvyr:switch:d").clave, "switch:n:delta");
}

// Both sheets name the same .bin, but one stored entry carries the size and time of its sheet and
// the other those of the data. Only the first counts as current; the second is read again from the
// disc.
TEST_F(Identificar, un_cue_se_compara_con_la_hoja_y_no_con_sus_datos) {
    const auto iso = prueba_emuvyr::hacer_iso(m.raiz() / "d.iso", {{"SYSTEM.CNF", "BOOT = cdrom:\\SCES_001.23;1\n"}});
    // The .bin and .cue are written into this folder, and a file stream does not create missing
    // folders.
    fs::create_directories(m.raiz() / "juegos");
    const auto bin = prueba_emuvyr::hacer_bin(iso, m.raiz() / "juegos" / "Disco.bin", 2);
    const auto cue = prueba_emuvyr::hacer_cue(bin, m.raiz() / "juegos" / "Disco.cue");
    const auto otra = prueba_emuvyr::hacer_cue(bin, m.raiz() / "juegos" / "Otra.cue");
    const auto hoja = tf(cue), datos = tf(bin);
    // GUARDADA cannot come from the disc, so finding it in an answer proves that the entry was
    // reused.
    auto entrada = [](emuvyr::partidas::TamanoFecha x) {
        return fmt::format("{{\"bytes\":{},\"fecha\":{},\"clave\":\"ps1:s:GUARDADA\",\"serie\":\"GUARDADA\",\"v\":1}}", x.bytes, x.fecha);
    };
    poner_claves("{\"emuvyr:ps1:hoja\":" + entrada(hoja) + ",\"emuvyr:ps1:datos\":" + entrada(datos) + "}");
    const auto r = n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:ps1:hoja", cue.string()}, {"emuvyr:ps1:datos", otra.string()}});
    EXPECT_EQ(r.at("emuvyr:ps1:hoja").serie, "GUARDADA");
    EXPECT_EQ(r.at("emuvyr:ps1:datos").serie, "SCES-00123");
}

TEST_F(Identificar, la_serie_guardada_siembra_la_memoria_de_series) {
    // A disc without SYSTEM.CNF: only the memory can give it a serial.
    const auto iso = prueba_emuvyr::hacer_iso(m.raiz() / "juegos" / "Mudo.iso", {{"OTRO.TXT", "x"}});
    const auto x = tf(iso);
    poner_claves(fmt::format("{{\"emuvyr:ps2:m\":{{\"bytes\":{},\"fecha\":{},\"clave\":\"ps2:s:SLUS-99999\",\"serie\":\"SLUS-99999\",\"v\":1}}}}",
                             x.bytes, x.fecha));
    // The memory must start without this disc. Asking first also shows that an earlier miss does
    // not block the serial seeded later.
    EXPECT_FALSE(emuvyr::partidas::serie_playstation(apoyo::estado_emuvyr().identificadores, iso));
    (void)n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:ps2:m", iso.string()}});
    EXPECT_EQ(emuvyr::partidas::serie_playstation(apoyo::estado_emuvyr().identificadores, iso), "SLUS-99999");
}

// Reading damaged JSON does not fail the call. The damaged text stays in place until there is
// something to write, and is then kept under another name while a new file takes over.
TEST_F(Identificar, una_lista_vacia_no_escribe_y_un_archivo_danado_se_aparta_al_escribir) {
    poner_claves("{no es json");
    EXPECT_TRUE(n::identificar(apoyo::estado_emuvyr(), {}).empty());
    EXPECT_EQ(apoyo::leer(claves()), "{no es json");
    const auto a = juego("Alfa.nsp", "a");
    (void)n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:switch:a", a.string()}});
    EXPECT_EQ(archivo().size(), 1u);
    bool apartado = false;
    // Only the start of the set-aside name is fixed; what follows the dot is left open.
    for (const auto& e : apoyo::entradas(datos())) apartado |= e.rfind("emuvyr_claves.json.", 0) == 0;
    EXPECT_TRUE(apartado);
}

TEST_F(Identificar, el_nombre_oficial_se_responde_pero_no_se_guarda) {
    const auto a = juego("Mi copia.nsp", "a");
    // The delimiter j is needed because the text holds a parenthesis followed by a quote, after
    // USA, which would end a plain raw string. The entry's fecha is not the file's, yet its name
    // is still used.
    apoyo::escribir(datos() / "emuvyr_nombres.json",
                    R"j({"emuvyr:switch:a":{"bytes":1,"fecha":1,"lista":0,"nombre":"The Official Game (USA)","sistema":"X","por_serie":false,"v":1}})j");
    const auto r = n::identificar(apoyo::estado_emuvyr(), {{"emuvyr:switch:a", a.string()}});
    // The official title goes through the same normalising as a file name: the region in
    // parentheses is dropped and the words are joined.
    EXPECT_EQ(r.at("emuvyr:switch:a").clave, "switch:n:theofficialgame");
    // The cache keeps the key made from the file's own name, so the official name affects the
    // answer alone.
    EXPECT_EQ(archivo()["emuvyr:switch:a"]["clave"], "switch:n:micopia");
}

}  // namespace prueba_identificar_emuvyr
