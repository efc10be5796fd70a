// Which system a game file is for: the table, folder hints, content checks of discs, PBP files
// and archives, and the detection cache.
#include "emuvyr/sistemas.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/nombres.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "imagenes.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_sistemas {

namespace fs = std::filesystem;
using namespace prueba_emuvyr;

// Ids are compared with case, so "PS2" finds nothing while "ps2" does. The empty extension list of
// ps2 means that no file is taken for it by extension alone; the tests below reach it through disc
// content and folders.
TEST(Tabla, busqueda_por_id_exacta) {
    EXPECT_EQ(emuvyr::sistemas().size(), 17u);
    ASSERT_TRUE(emuvyr::sistema_por_id("gc_wii"));
    EXPECT_EQ(emuvyr::sistema_por_id("gc_wii")->nombre, "GameCube / Wii");
    EXPECT_FALSE(emuvyr::sistema_por_id("PS2"));
    EXPECT_FALSE(emuvyr::sistema_por_id(""));
    EXPECT_TRUE(emuvyr::sistema_por_id("ps2")->extensiones.empty());
    EXPECT_EQ(emuvyr::sistema_por_id("ps1")->nucleos.front(), "swanstation");
}

// The smallest PBP these checks need: the signature, a little-endian offset at byte 36 that points
// to 48, and up to 16 bytes of the last section there. 48 + 16 = 64 fills the buffer exactly, so
// the copy is capped at 16.
std::vector<std::uint8_t> pbp(const std::string& psar) {
    std::vector<std::uint8_t> v(64, 0);
    // Copied by length because the signature starts with a zero byte, which would end a C string
    // at once.
    std::memcpy(v.data(), "\0PBP", 4);
    v[36] = 48;
    std::memcpy(v.data() + 48, psar.data(), std::min<std::size_t>(psar.size(), 16));
    return v;
}

class Deteccion : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    // Built from t, so it has to be declared after it: members are initialised in order of
    // declaration.
    fs::path raiz = t / "Juegos";

    Deteccion() { fs::create_directories(raiz); }

    // Returns the full path, so the tables below can create a file and name it in the same row.
    fs::path archivo(const std::string& rel, std::string_view datos = "x") {
        const fs::path p = raiz / rel;
        fs::create_directories(p.parent_path());
        apoyo::escribir(p, datos);
        return p;
    }
    // Overwriting is needed by the cache test, which puts a second disc at the path of the first;
    // without the option copy_file would fail there.
    fs::path copia(const fs::path& de, const std::string& rel) {
        const fs::path p = raiz / rel;
        fs::create_directories(p.parent_path());
        fs::copy_file(de, p, fs::copy_options::overwrite_existing);
        return p;
    }
    // Packs the names in dentro, in that order; one ending in "/" becomes a folder, and each file
    // holds "rom " and its own name, so a reader's output can be predicted. The loose files are
    // kept beside raiz, not under it, in a folder named after the archive.
    fs::path archivo_comprimido(const std::string& rel, const std::vector<std::string>& dentro, bool siete = false) {
        const fs::path p = raiz / rel;
        fs::create_directories(p.parent_path());
        const fs::path origen = t / ("origen_" + p.filename().string());
        fs::create_directories(origen);
        std::string nombres;
        for (const auto& n : dentro) {
            fs::create_directories((origen / n).parent_path());
            if (n.back() == '/') fs::create_directories(origen / n);
            else apoyo::escribir(origen / n, "rom " + n);
            nombres += " " + comillas(n);
        }
        // Neither command is given a full path for the entries: the cd before it makes the stored
        // names relative, as in "dentro/juego.gba". zip runs without recursion, so a folder is
        // stored as an entry of its own.
        const std::string orden = siete ? "7zz a -bd " + comillas(p) + nombres : "zip -q " + comillas(p) + nombres;
        // A failed or absent archiver stops the test here, instead of showing up later as a wrong
        // detection.
        if (!ejecutar("cd " + comillas(origen) + " && " + orden)) throw std::runtime_error("archiver failed");
        return p;
    }
    std::optional<std::string_view> detectar(const fs::path& p) { return emuvyr::detectar_sistema(apoyo::estado_emuvyr(), p, raiz); }
};

// A folder hint can change the answer between gb and gbc, but it does not force a system on any
// extension: a .sms under "Game Gear" stays mastersystem, and a .gb under "Game Boy Advance" stays
// gb.
TEST_F(Deteccion, por_extension_y_carpetas) {
    struct Caso {
        const char* rel;
        std::optional<std::string_view> esperado;
    };
    // Extension case is ignored, and the hint may sit above the file's own folder, as with "Super
    // Nintendo/Europa". A .bin is not detected even under PS1.
    const Caso casos[] = {
        {"GBC/juego.gb", "gbc"},
        {"juego.gb", "gb"},
        {"GB/juego.gbc", "gb"},
        {"Game Gear/juego.sms", "mastersystem"},
        {"Genesis/juego.md", "megadrive"},
        {"Sega Genesis/juego.gg", "gamegear"},
        {"Super Nintendo/Europa/juego.SFC", "snes"},
        {"Game Boy Advance/a/b/juego.gb", "gb"},
        {"GBC/a/b/c/juego.gb", "gb"},  // the hint is four folders up
        {"juego.bin", std::nullopt},
        {"PS1/juego.bin", std::nullopt},
        {"notas.txt", std::nullopt},
        {"sin_extension", std::nullopt},
        {"Wii U/juego.rpx", "wiiu"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(detectar(archivo(c.rel)), c.esperado);
    }
    // The scanned folder's own name is never a hint.
    const fs::path gbc = t / "GBC";
    fs::create_directories(gbc);
    apoyo::escribir(gbc / "juego.gb", "x");
    // The parent is called GBC and would turn .gb into gbc if it counted, but here it is the root
    // of the scan, so the answer stays gb.
    EXPECT_EQ(emuvyr::detectar_sistema(apoyo::estado_emuvyr(), gbc / "juego.gb", gbc), std::optional<std::string_view>("gb"));
    // The folder's hint is remembered between files of one folder, never across roots or folders.
    const auto en_gbc = archivo("GBC/otro.gb");
    const auto en_gb = archivo("GB/otro.gbc");
    EXPECT_EQ(detectar(en_gbc), std::optional<std::string_view>("gbc"));
    // Same file, but now its folder is the root and gives no hint. A hint remembered by folder
    // alone would still answer gbc here, and the next call checks that this answer does not leak
    // back.
    EXPECT_EQ(emuvyr::detectar_sistema(apoyo::estado_emuvyr(), en_gbc, raiz / "GBC"), std::optional<std::string_view>("gb"));
    EXPECT_EQ(detectar(en_gbc), std::optional<std::string_view>("gbc"));
    EXPECT_EQ(detectar(en_gb), std::optional<std::string_view>("gb"));
    // A file in the root, asked right after one in GB, must not inherit that folder's hint.
    EXPECT_EQ(detectar(archivo("otro.gb")), std::optional<std::string_view>("gb"));
}

// Extensions that other files share (Markdown notes, 3D Studio models) make a game only inside a
// folder of the system or with the console's header.
TEST_F(Deteccion, una_extension_de_otros_archivos_pide_carpeta_o_cabecera) {
    // A block of 512 zeros with the mark written over them at the given offset; replacing as many
    // bytes as the mark has keeps the size the same.
    auto con_marca = [](std::size_t donde, std::string_view marca) {
        std::string b(0x200, '\0');
        b.replace(donde, marca.size(), marca);
        return b;
    };
    struct Caso {
        const char* rel;
        std::string datos;
        std::optional<std::string_view> esperado;
    };
    // The Mega Drive mark is accepted at 0x100 and also one byte later. A file of 512 bytes
    // without the mark and one too short to reach it are both refused. Inside a folder of the
    // system one byte of content is enough, because the folder already settles it.
    const Caso casos[] = {
        {"README.md", "# Mis juegos\n\nNotas de la coleccion.\n", std::nullopt},
        {"docs/notas.md", std::string(0x200, '#'), std::nullopt},
        {"Sonic.md", con_marca(0x100, "SEGA MEGA DRIVE (C)SEGA 1991.APR"), "megadrive"},
        {"Streets.md", con_marca(0x101, "SEGA GENESIS"), "megadrive"},
        {"corto.md", "SEGA", std::nullopt},
        {"Mega Drive/sin_cabecera.md", "x", "megadrive"},
        {"modelo.3ds", "\x4d\x4d\x10\x00\x00\x00", std::nullopt},
        {"Zelda.3ds", con_marca(0x100, "NCSD"), "3ds"},
        {"3DS/sin_cabecera.3ds", "x", "3ds"},
        {"juego.gen", "x", "megadrive"},  // only the shared ones ask for more
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(detectar(archivo(c.rel, c.datos)), c.esperado);
    }
    // The header's answer is kept with the file's size and time, like the other content checks.
    const auto cache = emuvyr::cache_deteccion(apoyo::estado_emuvyr());
    // Entries are keyed by the whole path in lower case.
    const auto readme = cache.find(nucleo::texto::minusculas((raiz / "README.md").string()));
    ASSERT_NE(readme, cache.end());
    // The entry exists but holds no system: "not a game" is an answer worth keeping too, or the
    // header would be read again on each scan.
    EXPECT_FALSE(readme->second.dato);
}

// Content comes first, the folder is asked only when content says nothing, and some formats have a
// last default of their own.
TEST_F(Deteccion, discos_por_su_contenido) {
    // PS1 and PS2 discs carry the same system identifier, so the key in SYSTEM.CNF tells them
    // apart: BOOT2 for ps2, BOOT for ps1.
    const auto ps2 = hacer_iso(t / "ps2.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\r\n"}}, "PLAYSTATION");
    const auto ps1 = hacer_iso(t / "ps1.iso", {{"SYSTEM.CNF", "BOOT = cdrom:\\SCUS_944.26;1\r\n"}}, "PLAYSTATION");
    const auto psp = hacer_iso(t / "psp.iso", {{"UMD_DATA.BIN", "ULUS-10041|0000000000000000|0001|G"}}, "PSP GAME");
    const auto otro = hacer_iso(t / "otro.iso", {{"LEEME.TXT", "hola"}}, "LINUX");
    const auto solo_ps = hacer_iso(t / "solo.iso", {{"LEEME.TXT", "hola"}}, "PLAYSTATION");
    std::string gamecube(64, '\0'), wii(64, '\0');
    // The GameCube mark sits at byte 28 and the Wii one at 24, so a 64-byte header is enough and
    // no real disc image is needed.
    std::memcpy(gamecube.data() + 28, "\xC2\x33\x9F\x3D", 4);
    std::memcpy(wii.data() + 24, "\x5D\x1C\x9E\xA3", 4);
    struct Caso {
        const char* que;
        fs::path ruta;
        std::optional<std::string_view> esperado;
    };
    // Rows are built in order and some need earlier ones: the "j.cso" row creates otro.cso, which
    // the "k.cso" row copies, and the "l.cso" row creates the ps2.cso used at the end of the test.
    // Moving them breaks the copies.
    const Caso casos[] = {
        {"BOOT2", copia(ps2, "a.iso"), "ps2"},
        {"BOOT only", copia(ps1, "b.iso"), "ps1"},
        {"PSP GAME", copia(psp, "c.iso"), "psp"},
        {"GameCube header", archivo("d.iso", gamecube), "gc_wii"},
        {"Wii header", archivo("e.iso", wii), "gc_wii"},
        {"content beats the folder", copia(ps1, "PSP/f.iso"), "ps1"},
        {"unknown under PS2", copia(otro, "PS2/g.iso"), "ps2"},
        {"unknown under GameCube", copia(otro, "GameCube/g.iso"), "gc_wii"},
        {"unknown outside hints", copia(otro, "h.iso"), std::nullopt},
        {"bare PLAYSTATION image", copia(solo_ps, "i.iso"), "ps2"},
        {"cso not recognised", copia(hacer_cso(otro, t / "otro.cso"), "j.cso"), "psp"},
        {"cso not recognised under PS2", copia(t / "otro.cso", "PS2/k.cso"), "ps2"},
        {"cso of a PS2 disc", copia(hacer_cso(ps2, t / "ps2.cso"), "l.cso"), "ps2"},
        {"cso not a cso", archivo("m.cso", "no"), "psp"},
        {"chd under PSX is not opened", archivo("PSX/n.chd", "no es una imagen"), "ps1"},
        {"chd that is no image", archivo("o.chd", "no es una imagen"), std::nullopt},
        {"cue naming a missing file", archivo("p.cue", "FILE \"falta.bin\" BINARY\n"), std::nullopt},
        {"cue naming a missing file under PS1", archivo("PS1/p.cue", "FILE \"falta.bin\" BINARY\n"), "ps1"},
        {"cue naming a missing file under PSP", archivo("PSP/p.cue", "FILE \"falta.bin\" BINARY\n"), std::nullopt},
        {"cue naming itself", archivo("q.cue", "FILE \"q.cue\" BINARY\n"), std::nullopt},
    };
    // An unrecognised .iso without a hint has no system, while an unrecognised .cso falls back to
    // psp unless its folder says PS2. A cue sheet whose data is missing can take ps1 from its
    // folder but not psp. A sheet that names itself must end without an answer, not loop.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(detectar(c.ruta), c.esperado);
    }
    // A cue sheet in front of raw sectors: the probe's PlayStation fallback is ps1.
    hacer_bin(ps2, raiz / "r.bin", 2);
    EXPECT_EQ(detectar(hacer_cue(raiz / "r.bin", raiz / "r.cue")), std::optional<std::string_view>("ps2"));
    // The same bare PLAYSTATION image gave ps2 as an .iso; behind a cue sheet it gives ps1, since
    // only the container differs.
    hacer_bin(solo_ps, raiz / "s.bin", 2);
    EXPECT_EQ(detectar(hacer_cue(raiz / "s.bin", raiz / "s.cue")), std::optional<std::string_view>("ps1"));
    // The playlist is followed twice: past the comment and the blank line to s.cue, and from there
    // to s.bin, whose answer it takes.
    apoyo::escribir(raiz / "lista.m3u", "# discos\n\ns.cue\n");
    EXPECT_EQ(detectar(raiz / "lista.m3u"), std::optional<std::string_view>("ps1"));
    // A recognised disc wins over its folder also when compressed: ps2 although it lies under PSX.
    EXPECT_EQ(detectar(copia(t / "ps2.cso", "PSX/t.cso")), std::optional<std::string_view>("ps2"));
}

// A PBP is judged by the start of its last section, an archive by the single file inside it.
TEST_F(Deteccion, pbp_y_archivos_comprimidos) {
    struct Caso {
        const char* que;
        fs::path ruta;
        std::optional<std::string_view> esperado;
    };
    // The two PlayStation marks give ps1 and any other section gives psp, so the third sample only
    // has to differ from both.
    const auto v = pbp("PSISOIMG0000");
    const auto w = pbp("PSTITLEIMG000");
    const auto x = pbp("PSP DATA");
    // The buffers become strings through iterators because they contain zero bytes. Folder hints
    // work only where they suit the format: a broken PBP is psp under PSP and nothing under PS2.
    // For archives the hint applies to the file inside, so a .gb in a zip under GBC is gbc. Folder
    // entries do not count as files, but a second file, even a text note, leaves the archive
    // without a system.
    const Caso casos[] = {
        {"PBP with PSISOIMG", archivo("a.pbp", std::string(v.begin(), v.end())), "ps1"},
        {"PBP with PSTITLEIMG", archivo("b.pbp", std::string(w.begin(), w.end())), "ps1"},
        {"another PBP", archivo("c.pbp", std::string(x.begin(), x.end())), "psp"},
        {"not a PBP", archivo("d.pbp", "hola"), std::nullopt},
        {"not a PBP under PSP", archivo("PSP/d.pbp", "hola"), "psp"},
        {"not a PBP under PS2", archivo("PS2/d.pbp", "hola"), std::nullopt},
        {"zip of one sfc", archivo_comprimido("e.zip", {"juego.sfc"}), "snes"},
        {"zip of two files", archivo_comprimido("f.zip", {"juego.sfc", "leeme.txt"}), std::nullopt},
        {"zip of one 3ds", archivo_comprimido("g.zip", {"juego.3ds"}), std::nullopt},
        {"zip of a folder and one rom", archivo_comprimido("h.zip", {"dentro/", "dentro/juego.gba"}), "gba"},
        {"zip of a gb under GBC", archivo_comprimido("GBC/i.zip", {"juego.gb"}), "gbc"},
        {"zip of a sms under Game Gear", archivo_comprimido("Game Gear/j.zip", {"juego.sms"}), "mastersystem"},
        {"7z of one md", archivo_comprimido("k.7z", {"juego.md"}, true), "megadrive"},
        {"7z of nothing", archivo_comprimido("l.7z", {"vacio/"}, true), std::nullopt},
        {"a zip that is not one", archivo("m.zip", "hola"), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(detectar(c.ruta), c.esperado);
    }
    // The folder entry of h.zip is skipped, and the name keeps its path inside the archive.
    const auto unico = emuvyr::nombres::leer_de_archivo(raiz / "h.zip");
    ASSERT_TRUE(unico);
    EXPECT_EQ(unico->nombre, "dentro/juego.gba");
    // The size is the unpacked one: "rom " and the 16 characters of the name, 20 bytes.
    EXPECT_EQ(unico->bytes, std::string("rom dentro/juego.gba").size());
    EXPECT_FALSE(emuvyr::nombres::leer_de_archivo(archivo("n.rar", "x")));
}

TEST_F(Deteccion, el_archivo_unico_se_lee_con_tope) {
    const auto zip = archivo_comprimido("a.zip", {"dentro/", "dentro/juego.gba"});
    // The content comes back exactly as archivo_comprimido wrote it, so this also shows that the
    // file was read and not the folder entry before it.
    EXPECT_EQ(emuvyr::nombres::leer_unico_de_archivo(zip), std::optional<std::string>("rom dentro/juego.gba"));
    EXPECT_EQ(emuvyr::nombres::leer_unico_de_archivo(archivo_comprimido("b.7z", {"juego.md"}, true)),
              std::optional<std::string>("rom juego.md"));
    // With two files there is no single one to choose, so nothing is returned, not even the first.
    EXPECT_FALSE(emuvyr::nombres::leer_unico_de_archivo(archivo_comprimido("c.zip", {"a.gb", "b.gb"})));
    // One byte past the cap, while the archive's directory says it is small: the stream is cut.
    const fs::path origen = t / "grande";
    fs::create_directories(origen);
    {
        // 64 blocks of 1 MiB and one byte more: 67,108,865 bytes. Zeros compress to a tiny
        // archive, and the inner scope closes the stream so that everything is on disk before zip
        // reads it.
        std::ofstream f(origen / "juego.n64", std::ios::binary);
        const std::string cero(1 << 20, '\0');
        for (int i = 0; i < 64; ++i) f.write(cero.data(), static_cast<std::streamsize>(cero.size()));
        f.put('\0');
    }
    ASSERT_TRUE(ejecutar("cd " + comillas(origen) + " && zip -q " + comillas(raiz / "d.zip") + " juego.n64"));
    // The big source is no longer needed once it is packed.
    fs::remove_all(origen);
    auto v = bytes_de(raiz / "d.zip");
    // The uncompressed size made 1 KiB in the local header (offset 22) and in the central
    // directory's entry (offset 24).
    v[22] = 0;
    v[23] = 4;
    v[24] = 0;
    v[25] = 0;
    // The closing record of a zip takes at least 22 bytes, so the central directory entry must
    // begin before it. The search runs backwards because compressed data earlier in the file could
    // hold the same four bytes by chance. The test in the loop condition comes before the
    // decrement, so i reaches 0 without wrapping.
    for (std::size_t i = v.size() - 22; i-- > 0;)
        if (v[i] == 'P' && v[i + 1] == 'K' && v[i + 2] == 1 && v[i + 3] == 2) {
            v[i + 24] = 0;
            v[i + 25] = 4;
            v[i + 26] = 0;
            v[i + 27] = 0;
            break;
        }
    escribir_bytes(raiz / "d.zip", v);
    ASSERT_TRUE(emuvyr::nombres::leer_de_archivo(raiz / "d.zip"));
    // The directory is still readable and reports the false size, so the refusal below cannot come
    // from a broken archive. It has to come from counting the bytes that are really unpacked.
    EXPECT_EQ(emuvyr::nombres::leer_de_archivo(raiz / "d.zip")->bytes, 1024u);
    EXPECT_FALSE(emuvyr::nombres::leer_unico_de_archivo(raiz / "d.zip"));
}

// A zip whose entry the archive reader can give no name (its local and central names disagree):
// no single file is known, so nothing is read from it nor detected in it.
TEST_F(Deteccion, una_entrada_sin_nombre_no_es_el_archivo_unico) {
    const std::string hex =
        "504b0304140000000800a39d935d00000000020000000000000008000000636172706574612f0300504b030414000000"
        "0800a39d935da80ee5d81600000088130011000000009a9e8d8f6574612f6a7565676f2e676261edc13101000000c2a0"
        "f54f6d0a3fa00000000080b701504b01021403140000002f6a7565676f2e676261edc131010000000008000000000000"
        "0000001000fd4100000000636172706574612f504b01021403140000000800a39d9300000063d8160000008813000011"
        "0000000000000000000000800128000000636172706574612f6a7565676f2e676261504b050600000000020002007500"
        "00006d0000000000";
    std::vector<std::uint8_t> v;
    // Two hexadecimal digits make one byte: "ff" gives 255. The condition i + 1 < size keeps each
    // pair inside the text.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    escribir_bytes(raiz / "o.zip", v);
    EXPECT_FALSE(emuvyr::nombres::leer_de_archivo(raiz / "o.zip"));
    EXPECT_FALSE(emuvyr::nombres::leer_unico_de_archivo(raiz / "o.zip"));
    // Detection has to agree with the two readers above and give no system, without guessing one
    // from a partial name.
    EXPECT_EQ(detectar(raiz / "o.zip"), std::nullopt);
}

// Follows one path through its whole life in the cache: first detection, a changed file, saving,
// reading back, and two entries written by hand.
TEST_F(Deteccion, la_cache_vale_mientras_el_archivo_no_cambia) {
    const auto ps2 = hacer_iso(t / "ps2.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\x;1\r\n"}}, "PLAYSTATION");
    // The 100,000 bytes make this image differ in size from the PS2 one. The change is then
    // noticed even if both copies get the same modification time.
    const auto psp = hacer_iso(t / "psp.iso", {{"A.TXT", std::string(100'000, 'a')}}, "PSP GAME");
    const auto juego = copia(ps2, "juego.iso");
    EXPECT_EQ(detectar(juego), std::optional<std::string_view>("ps2"));
    const auto clave = nucleo::texto::minusculas(juego.string());
    // A copy of the cache as it is now; the calls that follow do not alter it.
    auto cache = emuvyr::cache_deteccion(apoyo::estado_emuvyr());
    // Has to come before the lookups below, since the square brackets would insert an empty entry
    // for a missing key.
    ASSERT_TRUE(cache.count(clave));
    EXPECT_EQ(cache[clave].dato, std::optional<std::string>("ps2"));
    EXPECT_EQ(cache[clave].v, 1u);
    // Another disc with another size: examined again.
    copia(psp, "juego.iso");
    EXPECT_EQ(detectar(juego), std::optional<std::string_view>("psp"));
    // Saved and read back by a new application: the entry still holds while the file is the same.
    emuvyr::movidos::guardar_cache(apoyo::estado_emuvyr());
    const auto texto = apoyo::leer(*emuvyr::ruta_consolas());
    // Fixes the saved form too: the system, then the version, closing the entry. The hand-written
    // entries further down use the same form.
    EXPECT_NE(texto.find("\"dato\":\"psp\",\"v\":1}"), std::string::npos) << texto;
    {
        // Opens a second context on the same data folder, only for this block. Nothing is detected
        // inside it, so the entry can come only from the file.
        nucleo::Ambito otra(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno()));
        emuvyr::movidos::leer_cache(apoyo::estado_emuvyr());
        EXPECT_EQ(emuvyr::cache_deteccion(apoyo::estado_emuvyr()).at(clave).dato, std::optional<std::string>("psp"));
    }
    // An entry of another version is ignored: a file saying gc_wii for this disc changes nothing.
    auto e = emuvyr::cache_deteccion(apoyo::estado_emuvyr()).at(clave);
    // Size and time are the real ones of the disc, which leaves the version as the single reason
    // to ignore the entry. The disc itself could never give gc_wii, so the answer shows whether
    // the cache or the content was used.
    std::string falsa = "{\"" + clave + "\":{\"bytes\":" + std::to_string(e.bytes) + ",\"fecha\":" + std::to_string(e.fecha) +
                        ",\"dato\":\"gc_wii\",\"v\":0}}";
    apoyo::escribir(*emuvyr::ruta_consolas(), falsa);
    // A fresh context is needed, because the earlier one still remembers psp from its own
    // detection and would hide what the file says.
    nucleo::Ambito otra(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno()));
    emuvyr::movidos::leer_cache(apoyo::estado_emuvyr());
    EXPECT_EQ(detectar(juego), std::optional<std::string_view>("psp"));
    // The same entry with v 1 is trusted: the disc is not read again.
    falsa.replace(falsa.find("\"v\":0"), 5, "\"v\":1");
    apoyo::escribir(*emuvyr::ruta_consolas(), falsa);
    // Another new context: the detection just made may have stored a valid entry in the previous
    // one.
    nucleo::Ambito tercera(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno()));
    emuvyr::movidos::leer_cache(apoyo::estado_emuvyr());
    EXPECT_EQ(detectar(juego), std::optional<std::string_view>("gc_wii"));
}

// Follows a sheet or playlist to the file that holds the data; any other file stands for itself.
TEST(ArchivoDeDatos, hojas_y_listas) {
    apoyo::CarpetaTemporal t;
    const fs::path c = t.ruta();
    apoyo::escribir(c / "a.cue", "REM x\r\n  FILE \"Disco uno.bin\" BINARY\r\n");
    apoyo::escribir(c / "b.cue", "file disco.bin BINARY\n");
    apoyo::escribir(c / "c.cue", "TRACK 01\n");
    // Only the first entry counts: with the comment and the blank line skipped it is a.cue, which
    // in turn leads to "Disco uno.bin".
    apoyo::escribir(c / "d.m3u", "#EXTM3U\n\n  a.cue  \r\n b.cue\n");
    // Names itself, so following it without a stop would never end; the playlist's own path is
    // expected back.
    apoyo::escribir(c / "e.m3u", "e.m3u\n");
    apoyo::escribir(c / "f.CUE", "FILE \"f.bin\" BINARY\n");
    apoyo::escribir(c / "Disco uno.bin", std::string(4704, 'x'));
    struct Caso {
        const char* nombre;
        fs::path esperado;
    };
    // The FILE keyword works in any case, indented, and with or without quotes. A sheet with no
    // FILE line or one that does not exist gives its own path. The named file need not exist
    // either: b.cue gives disco.bin, which was never written.
    const Caso casos[] = {
        {"a.cue", c / "Disco uno.bin"}, {"b.cue", c / "disco.bin"}, {"c.cue", c / "c.cue"}, {"d.m3u", c / "Disco uno.bin"},
        {"e.m3u", c / "e.m3u"},         {"f.CUE", c / "f.bin"},     {"x.iso", c / "x.iso"}, {"falta.cue", c / "falta.cue"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        // A failure turns into an empty path, which equals none of the expected ones and so makes
        // the row fail.
        EXPECT_EQ(emuvyr::partidas::archivo_de_datos(c / k.nombre).valor_o({}), k.esperado);
    }
    const auto tf = emuvyr::partidas::tamano_y_fecha(c / "a.cue");
    ASSERT_TRUE(tf);
    // The size is that of the data file, two sectors of 2352 bytes, not that of the short sheet.
    EXPECT_EQ(tf->bytes, 4704u);
    EXPECT_GT(tf->fecha, 1'600'000'000u);
    // Here the missing disco.bin does matter: there is no file to take a size or time from.
    EXPECT_FALSE(emuvyr::partidas::tamano_y_fecha(c / "b.cue"));
}

// A sheet or playlist from a download names its data file: one that reaches outside the sheet's
// folder, by its text or through a link, is refused with the reason, and nothing of it is read.
TEST(ArchivoDeDatos, un_nombre_fuera_de_la_carpeta_de_la_hoja_se_rechaza) {
    apoyo::CarpetaTemporal t;
    const fs::path c = t.ruta() / "roms";
    // Really exists and has the same size as the inner file, so a refusal must come from where it
    // lies and not from its absence.
    apoyo::escribir(t.ruta() / "fuera.bin", std::string(2352, 'f'));
    apoyo::escribir(c / "sub" / "dentro.bin", std::string(2352, 'd'));
    // Three links: one file link that leaves the folder, one that stays inside it, and one to the
    // parent folder, which makes an outside file look like an inner path.
    fs::create_symlink(t.ruta() / "fuera.bin", c / "enlace.bin");
    fs::create_symlink(c / "sub" / "dentro.bin", c / "enlace_dentro.bin");
    fs::create_directory_symlink(t.ruta(), c / "arriba");
    struct Caso {
        const char* hoja;
        const char* texto;
        std::optional<std::string> nombre;  // refused for this name; none: accepted
    };
    // In d.cue the path enters "sub" first and only then climbs out, so looking at how it begins
    // is not enough. The target of h.m3u does not exist and is refused all the same. The i.m3u row
    // needs a.cue, written by the first row. The last three show that sub-folders, inner links and
    // "./" remain allowed.
    const Caso casos[] = {
        {"a.cue", "FILE \"/etc/passwd\" BINARY\n", "/etc/passwd"},
        {"b.cue", "FILE /proc/self/environ BINARY\n", "/proc/self/environ"},
        {"c.cue", "FILE \"../fuera.bin\" BINARY\n", "../fuera.bin"},
        {"d.cue", "FILE \"sub/../../fuera.bin\" BINARY\n", "sub/../../fuera.bin"},
        {"e.cue", "FILE enlace.bin BINARY\n", "enlace.bin"},
        {"f.cue", "FILE \"arriba/fuera.bin\" BINARY\n", "arriba/fuera.bin"},
        {"g.m3u", "/proc/self/environ\n", "/proc/self/environ"},
        {"h.m3u", "../fuera.cue\n", "../fuera.cue"},
        {"i.m3u", "a.cue\n", "/etc/passwd"},
        {"j.cue", "FILE \"sub/dentro.bin\" BINARY\n", std::nullopt},
        {"k.cue", "FILE enlace_dentro.bin BINARY\n", std::nullopt},
        {"l.cue", "FILE \"./sub/dentro.bin\" BINARY\n", std::nullopt},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.hoja);
        apoyo::escribir(c / k.hoja, k.texto);
        const auto r = emuvyr::partidas::archivo_de_datos(c / k.hoja);
        if (!k.nombre) {
            ASSERT_TRUE(r.ok()) << r.mensaje();
            // Both accepted routes must end in dentro.bin, whose size is 2352.
            EXPECT_EQ(emuvyr::partidas::tamano_y_fecha(c / k.hoja)->bytes, 2352u);
            continue;
        }
        ASSERT_FALSE(r.ok()) << r->string();
        // For i.m3u the sheet at fault is the a.cue it leads to, so the message must name that
        // one. In the other rows it is the file that was asked for; g.m3u holds its outside name
        // itself.
        const std::string hoja = std::string(k.hoja).ends_with(".m3u") && *k.nombre == "/etc/passwd" ? "a.cue" : k.hoja;
        EXPECT_EQ(r.mensaje(), "«" + hoja + "» nombra un archivo fuera de su carpeta («" + *k.nombre +
                                   "»): por seguridad no se abre.");
        // Size and time follow the same rule, so not even those are told about an outside file.
        EXPECT_FALSE(emuvyr::partidas::tamano_y_fecha(c / k.hoja));
    }
    // A ROM folder the user keeps behind a link of their own is still the sheet's folder.
    fs::create_directory_symlink(c, t.ruta() / "roms_enlazadas");
    // Reuses the j.cue left by the loop. The expected path still goes through roms_enlazadas:
    // links are resolved to compare places, but the result keeps the route the user gave.
    EXPECT_EQ(emuvyr::partidas::archivo_de_datos(t.ruta() / "roms_enlazadas" / "j.cue").valor_o({}),
              t.ruta() / "roms_enlazadas" / "sub/dentro.bin");
}

}  // namespace prueba_sistemas
