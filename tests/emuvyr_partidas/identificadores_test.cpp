// Game identifiers as the save rules use them: the data file behind playlists and cue sheets,
// PlayStation serials from SYSTEM.CNF, Wii U title ids, and the application's identifier cache.
#include "emuvyr/identificadores.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/imagenes.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_identificadores_partidas {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

TEST(ArchivoDeDatos, listas_y_hojas_cue) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "Juego.m3u", "# lista\n#EXTM3U\n\n  Juego (Disc 1).cue  \r\nJuego (Disc 2).cue\n");
    apoyo::escribir(t / "Juego (Disc 1).cue", "REM x\r\nfile \"Juego (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n");
    apoyo::escribir(t / "Sin.cue", "FILE Juego.bin BINARY\n");
    // The first FILE line has no name after it and is passed over, so the answer comes from the
    // second.
    apoyo::escribir(t / "Vacia.cue", "FILE    \nFILE \"Segundo.bin\" BINARY\n");
    apoyo::escribir(t / "Nada.cue", "REM solo\n");
    apoyo::escribir(t / "Lista.m3u", "# nada\n");
    struct Caso {
        const char* juego;
        const char* datos;
    };
    // Where nothing can be followed, the answer is the path that was asked for, even when the file
    // does not exist.
    const Caso casos[] = {
        {"Juego.m3u", "Juego (Track 1).bin"}, {"Juego (Disc 1).cue", "Juego (Track 1).bin"}, {"Sin.cue", "Juego.bin"},
        {"Vacia.cue", "Segundo.bin"},         {"Nada.cue", "Nada.cue"},                     {"Lista.m3u", "Lista.m3u"},
        {"Rom.nes", "Rom.nes"},               {"Falta.cue", "Falta.cue"},
    };
    // A failure would become an empty path here, which matches no expected value.
    for (const auto& c : casos) EXPECT_EQ(p::archivo_de_datos(t / c.juego).valor_o({}), t / c.datos) << c.juego;
    // Without a closing quote the name runs to the end of the line.
    EXPECT_EQ(p::nombre_en_cue("FILE \"sin cerrar.bin"), "sin cerrar.bin");
    EXPECT_EQ(p::entrada_de_m3u("#a\n\n#b\n"), std::nullopt);
}

TEST(SerieDeSystemCnf, lineas_boot) {
    struct Caso {
        const char* cnf;
        std::optional<std::string> serie;
    };
    // A serial is four letters, an underscore and five digits split by a dot: SLES_512.34 becomes
    // SLES-51234. The ";1" version suffix is optional, and lines before the BOOT line are skipped.
    const Caso casos[] = {
        {"BOOT2 = cdrom0:\\SLES_512.34;1\r\nVER = 1.00\r\n", "SLES-51234"},
        {"BOOT = cdrom:\\SCUS_941.63;1\n", "SCUS-94163"},
        {"BOOT2 = cdrom0:\\SLE_512.34;1\n", std::nullopt},    // three letters
        {"BOOT2 = cdrom0:\\SLES_512.345;1\n", std::nullopt},  // six digits
        {"BOOT2 cdrom0:\\SLES_512.34;1\nBOOT2 = cdrom0:\\SLES_512.34;1\n", std::nullopt},  // only the first counts
        {"VMODE = PAL\nBOOT2 = cdrom0:\\Slus_203.12;1\n", "Slus-20312"},                     // letters kept
        {"BOOT2 = cdrom0:\\SLES_512.34\n", "SLES-51234"},
        {"BOOT2 = ;1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(p::serie_de_cnf(c.cnf), c.serie) << c.cnf;
}

// The id is read from meta/meta.xml, beside the code folder that holds the rpx.
TEST(TitleId, meta_xml) {
    prueba::Maquina m;
    const fs::path rpx = m.raiz() / "Juego" / "code" / "juego.rpx";
    apoyo::escribir(rpx, "x");
    auto con_meta = [&](std::string_view meta) {
        apoyo::escribir(m.raiz() / "Juego" / "meta" / "meta.xml", meta);
        return p::leer_title_id(rpx);
    };
    // The id must be sixteen hexadecimal digits and comes back in lower case; attributes on the
    // tag do not matter.
    EXPECT_EQ(con_meta("<menu><title_id type=\"hexBinary\" length=\"8\">0005000010101C00</title_id></menu>"), "0005000010101c00");
    EXPECT_EQ(con_meta("<title_id>000500001010100</title_id>"), std::nullopt);   // fifteen
    EXPECT_EQ(con_meta("<title_id>000500001010100G</title_id>"), std::nullopt);  // not hexadecimal
    EXPECT_EQ(con_meta("<title_id>0005000010101C00"), std::nullopt);
    EXPECT_EQ(p::leer_title_id(m.raiz() / "Juego" / "code" / "juego.elf"), std::nullopt);
    // A file directly below the root has no game folder two levels up in which to look.
    EXPECT_EQ(p::leer_title_id("/juego.rpx"), std::nullopt);
    EXPECT_EQ(p::texto_entre("a[b]c[d]", "[", "]"), "b");
    // The closing mark is searched for only after the opening one, so a "]" that comes earlier
    // does not count.
    EXPECT_EQ(p::texto_entre("a]b[c", "[", "]"), std::nullopt);
}

// The cache recognises a disc by its path, size and date. The steps below change one of these at a
// time, or only the bytes, to show what causes a new read.
TEST(CacheIdentificadores, un_disco_se_abre_una_vez_por_version_del_archivo) {
    prueba::Maquina m;
    const fs::path a = prueba_emuvyr::hacer_iso(m.raiz() / "a.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\n"}});
    const fs::path b = prueba_emuvyr::hacer_iso(m.raiz() / "b.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_500.00;1\n"}});
    const fs::path sin = prueba_emuvyr::hacer_iso(m.raiz() / "sin.iso", {{"OTRO.TXT", "x"}});
    const auto largo = std::max({fs::file_size(a), fs::file_size(b), fs::file_size(sin)});
    // All three images get the same length, so size cannot give a swap away and the date alone
    // decides.
    for (const auto& x : {a, b, sin}) fs::resize_file(x, largo);
    const fs::path juego = m.raiz() / "Juego.iso";
    const fs::path cue = m.raiz() / "Juego.cue";
    apoyo::escribir(cue, "FILE \"Juego.iso\" BINARY\n");
    const auto hora = fs::file_time_type::clock::now() - std::chrono::hours(24);
    auto poner = [&](const fs::path& de, int segundos) {
        fs::copy_file(de, juego, fs::copy_options::overwrite_existing);
        // Set after the copy, because writing the file changes its date. Calls with the same
        // number of seconds give different images an identical date.
        fs::last_write_time(juego, hora + std::chrono::seconds(segundos));
    };
    // A disc served from the cache answers what was read first, although its bytes changed.
    poner(a, 0);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), "SLUS-20312");
    poner(b, 0);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), "SLUS-20312");
    // Confirms that the second image really is in place and that the previous answer came from the
    // cache.
    EXPECT_EQ(p::serie_de_system_cnf(cue), "SLES-50000");  // the uncached read
    // A new date (the same size) reads it again.
    poner(b, 5);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), "SLES-50000");
    // A disc without a serial is remembered as such until its file changes.
    poner(sin, 10);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), std::nullopt);
    poner(a, 10);
    // The image has a serial now, but it carries the date of the one without, so the remembered
    // absence is returned.
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), std::nullopt);
    poner(a, 11);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), "SLUS-20312");
    // Editing the sheet leaves the entry: its size and date are the data file's.
    apoyo::escribir(cue, "REM otra\nFILE \"Juego.iso\" BINARY\n");
    // The image is swapped but keeps second 11, so although the sheet was rewritten, the serial
    // read at that date is still the answer.
    poner(b, 11);
    EXPECT_EQ(p::serie_playstation(apoyo::estado_emuvyr().identificadores, cue), "SLUS-20312");
}

}  // namespace prueba_identificadores_partidas
