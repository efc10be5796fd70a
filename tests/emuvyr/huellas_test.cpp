// Serials of disc games and the fingerprints of cartridge ROMs, read from files, zip and 7z
// archives and disc images the tests make.
#include "emuvyr/huellas.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/discos.hpp"
#include "emuvyr/identificadores.hpp"
#include "imagenes.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_huellas_emuvyr {

namespace fs = std::filesystem;
namespace n = emuvyr::nombres;
using prueba_emuvyr::comillas;
using prueba_emuvyr::ejecutar;

// The standard fixes the output of `mt19937` for a given seed, so the same size and seed give the
// same bytes on every run and computer. Each byte is the low part of one generated number.
std::string azar(std::size_t largo, unsigned semilla) {
    std::mt19937 g(semilla);
    std::string s(largo, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    return s;
}

// Every test gets its own machine and writes its ROMs below that root, so files with the same name
// in different tests do not meet.
class Huellas : public ::testing::Test {
protected:
    fs::path archivo(const std::string& nombre, std::string_view datos) {
        const fs::path p = m.raiz() / "roms" / nombre;
        apoyo::escribir(p, datos);
        return p;
    }
    plataforma::prueba::Maquina m;
};

TEST(Crc32, el_de_zip) {
    // This is the published check value of the CRC-32 used by zip, so the results can be compared
    // with those stored in archives and catalogues. Empty input gives 0.
    EXPECT_EQ(n::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(n::crc32(""), 0u);
}

TEST_F(Huellas, sfc_con_cabecera_de_copiadora_da_dos_crc) {
    // The ROM is 1 MiB, a whole number of 1024-byte units, so the 512 extra bytes in front are
    // what shows that there is a copier header.
    const std::string rom = azar(1 << 20, 1);
    const std::string cabecera(512, '\x11');
    const auto h = n::huellas("snes", archivo("Juego.sfc", cabecera + rom));
    ASSERT_TRUE(h);
    // The order matters: first the CRC of the file as it is, then the one without its header. A
    // file with no header has a single CRC, not the same one twice.
    EXPECT_EQ(h->crcs, (std::vector<std::uint32_t>{n::crc32(cabecera + rom), n::crc32(rom)}));
    const auto sin = n::huellas("snes", archivo("Limpio.sfc", rom));
    ASSERT_TRUE(sin);
    EXPECT_EQ(sin->crcs, (std::vector<std::uint32_t>{n::crc32(rom)}));
    // The hash is taken after the header is removed, so both dumps of the same game share it. Its
    // 32 characters are 16 bytes in hexadecimal.
    EXPECT_EQ(h->sha, sin->sha);
    ASSERT_TRUE(h->sha);
    EXPECT_EQ(h->sha->size(), 32u);
}

TEST_F(Huellas, nes_con_y_sin_cabecera_ines) {
    const std::string rom = azar(40960, 2);
    // The header is 16 bytes, the four of the mark and twelve more. The explicit length of 4 makes
    // clear that no terminating zero is included.
    const std::string ines = std::string("NES\x1A", 4) + std::string(12, '\x01');
    const auto con = n::huellas("nes", archivo("a.nes", ines + rom));
    const auto sin = n::huellas("nes", archivo("b.nes", rom));
    ASSERT_TRUE(con && sin);
    EXPECT_EQ(con->crcs.size(), 2u);
    EXPECT_EQ(con->crcs[1], n::crc32(rom));
    EXPECT_EQ(sin->crcs, (std::vector<std::uint32_t>{n::crc32(rom)}));
    EXPECT_EQ(con->sha, sin->sha);
    // The known digest of a fixed text: the first 16 bytes of SHA-256("abc").
    const auto abc = n::huellas_de("gba", "abc");
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->sha, "ba7816bf8f01cfea414140de5dae2223");
    // A copier header alone leaves nothing: one CRC, no hash.
    const auto solo = n::huellas_de("snes", std::string(512, '\x22'));
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->crcs.size(), 1u);
    EXPECT_FALSE(solo->sha);
    // An empty ROM is still a result, not a failure: it has the CRC of nothing but no hash, since
    // there are no contents to identify.
    const auto vacio = n::huellas_de("gb", "");
    ASSERT_TRUE(vacio);
    EXPECT_EQ(vacio->crcs.size(), 1u);
    EXPECT_FALSE(vacio->sha);
}

TEST_F(Huellas, n64_en_sus_tres_ordenes_da_el_mismo_sha) {
    // The size is 4 + 4093 = 4097 bytes, so one byte is left over after both the pairs and the
    // groups of four.
    std::string z64 = "\x80\x37\x12\x40" + azar(4093, 3);  // an odd length: the last bytes stay
    std::string v64 = z64, n64 = z64;
    // The loops build the other two orders by hand. Their conditions stop before the leftover
    // byte: the last pair starts at 4094 and the last group at 4092, so byte 4096 keeps its place,
    // as the code under test must also leave it.
    for (std::size_t i = 0; i + 1 < v64.size(); i += 2) std::swap(v64[i], v64[i + 1]);
    for (std::size_t i = 0; i + 3 < n64.size(); i += 4) {
        std::swap(n64[i], n64[i + 3]);
        std::swap(n64[i + 1], n64[i + 2]);
    }
    const auto hz = n::huellas("n64", archivo("j.z64", z64));
    const auto hv = n::huellas("n64", archivo("j.v64", v64));
    const auto hn = n::huellas("n64", archivo("j.n64", n64));
    ASSERT_TRUE(hz && hv && hn);
    // The z64 order is the reference and needs no conversion, so it has one CRC. The other two
    // have their own CRC first and that of the reordered bytes second, which must equal the one
    // here.
    EXPECT_EQ(hz->crcs.size(), 1u);
    ASSERT_EQ(hv->crcs.size(), 2u);
    EXPECT_EQ(hv->crcs[1], hz->crcs[0]);
    ASSERT_EQ(hn->crcs.size(), 2u);
    EXPECT_EQ(hn->crcs[1], hz->crcs[0]);
    EXPECT_EQ(hv->sha, hz->sha);
    EXPECT_EQ(hn->sha, hz->sha);
}

TEST_F(Huellas, un_archivo_leido_por_bloques_da_lo_mismo_que_sus_bytes) {
    struct Caso {
        const char* sistema;
        const char* nombre;
        std::string datos;
    };
    // With the four bytes of the mark the N64 files have 3,145,735 bytes, which leaves one byte
    // after the pairs and three after the groups of four. Those remainders must survive being read
    // in pieces.
    const std::string grande = azar((3u << 20) + 3, 6);
    // The cases cover each byte order, both kinds of header, a file that is nothing but a header
    // and an empty one. The last two are where a reader that works in pieces can differ from one
    // that has the bytes at once.
    const Caso casos[] = {
        {"n64", "par.v64", "\x37\x80\x40\x12" + grande},
        {"n64", "palabra.n64", "\x40\x12\x37\x80" + grande},
        {"n64", "orden.z64", "\x80\x37\x12\x40" + grande},
        {"snes", "copiadora.sfc", std::string(512, '\x01') + grande.substr(0, 2u << 20)},
        {"nes", "ines.nes", std::string("NES\x1A", 4) + std::string(12, '\0') + grande},
        {"nes", "justo.nes", std::string("NES\x1A", 4) + std::string(12, '\0')},
        {"gb", "vacio.gb", ""},
    };
    // `huellas_de` works on bytes in memory and serves as the reference. Whole results are
    // compared, so the number and order of the CRCs count as well as the hash.
    for (const auto& c : casos) EXPECT_EQ(n::huellas(c.sistema, archivo(c.nombre, c.datos)), n::huellas_de(c.sistema, c.datos)) << c.nombre;
}

TEST_F(Huellas, rom_dentro_de_zip_y_7z) {
    const std::string rom = azar(100000, 4);
    const fs::path dir = m.raiz() / "arch";
    apoyo::escribir(dir / "sub" / "Juego.gba", rom);
    // Archiving the folder also stores an entry for `sub/` itself. It must not count as a file, or
    // this archive would seem to hold two and be refused like the one at the end.
    ASSERT_TRUE(ejecutar("cd " + comillas(dir) + " && zip -q -r juego.zip sub"));  // a folder entry and the ROM
    ASSERT_TRUE(ejecutar("cd " + comillas(dir) + " && 7zz a -bd juego.7z sub/Juego.gba"));
    const auto directo = n::huellas("gba", dir / "sub" / "Juego.gba");
    const auto zip = n::huellas("gba", dir / "juego.zip");
    const auto siete = n::huellas("gba", dir / "juego.7z");
    ASSERT_TRUE(directo && zip && siete);
    // Only the contents count: the archive, its format and the path inside it must not change the
    // result.
    EXPECT_EQ(*zip, *directo);
    EXPECT_EQ(*siete, *directo);
    // The type comes from the last extension, in either case, so a name that merely contains
    // `.zip` is not an archive.
    EXPECT_EQ(n::tipo_archivo("a.ZIP"), "zip");
    EXPECT_EQ(n::tipo_archivo("a.7Z"), "7z");
    EXPECT_FALSE(n::tipo_archivo("a.zip.gba"));
    // Two files: no single ROM.
    apoyo::escribir(dir / "otro.gba", "x");
    ASSERT_TRUE(ejecutar("cd " + comillas(dir) + " && zip -q dos.zip otro.gba sub/Juego.gba"));
    EXPECT_FALSE(n::huellas("gba", dir / "dos.zip"));
}

TEST_F(Huellas, un_zip_con_una_rom_de_70_mb_no_da_nada) {
    const fs::path dir = m.raiz() / "grande";
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "grande.gba", std::ios::binary);
        // Jumping to the last position and writing one byte makes a file of exactly 70,000,000
        // bytes without writing the ones before it.
        f.seekp(70'000'000 - 1);
        f.put('\0');
    }
    ASSERT_TRUE(ejecutar("cd " + comillas(dir) + " && zip -q grande.zip grande.gba"));
    // Zeros compress to a small archive, so the limit has to apply to the size of the ROM inside
    // and not to that of the zip. The unpacked file is refused in the same way.
    EXPECT_FALSE(n::huellas("gba", dir / "grande.zip"));
    EXPECT_FALSE(n::huellas("gba", dir / "grande.gba"));
    fs::remove_all(dir);
}

TEST_F(Huellas, sistemas_sin_serie_o_sin_huellas) {
    const auto rom = archivo("j.nes", azar(1000, 5));
    EXPECT_FALSE(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "nes", rom));
    // The same readable file is used for both lists, so the system alone decides. Those sold on
    // discs or identified by a serial give no fingerprints, even for a file that could be hashed.
    for (const char* s : {"gc_wii", "wiiu", "ps1", "ps2", "psp", "switch"}) EXPECT_FALSE(n::huellas(s, rom)) << s;
    for (const char* s : {"nes", "snes", "n64", "gb", "gbc", "gba", "nds", "3ds", "megadrive", "mastersystem", "gamegear"})
        EXPECT_TRUE(n::huellas(s, rom)) << s;
    // A file that is not there gives an empty result and no exception.
    EXPECT_FALSE(n::huellas("gba", m.raiz() / "no-esta.gba"));
}

// ---- GameCube and Wii headers ----------------------------------------------------------

std::string cabecera_disco(std::string_view id, bool wii) {
    std::string c(32, '\0');
    c.replace(0, id.size(), id);
    if (wii) c.replace(24, 4, "\x5D\x1C\x9E\xA3");
    else c.replace(28, 4, "\xC2\x33\x9F\x3D");
    return c;
}

TEST_F(Huellas, cabeceras_de_gamecube_y_wii_por_contenedor) {
    struct Caso {
        const char* nombre;
        std::string datos;
        std::optional<emuvyr::discos::Cabecera> esperada;
    };
    // The container's first bytes are padded with zeros up to where the disc header should begin.
    // The zeros after it keep the file from ending right at the header.
    auto en = [](std::string inicio, std::size_t desplazamiento, std::string cab) {
        inicio.resize(desplazamiento, '\0');
        return inicio + cab + std::string(64, '\0');
    };
    // The byte after the mark and four zeros decides where a WBFS header is looked for. The cases
    // expect 0x09 to give 512 and 0x0A to give 1024, while 0x14 is also read at 512. `w10mal.wbfs`
    // has the header at 512 but the byte for 1024, so nothing is found.
    std::string wbfs9 = "WBFS" + std::string(4, '\0') + "\x09";
    std::string wbfs20 = "WBFS" + std::string(4, '\0') + "\x14";
    std::string wbfs10 = "WBFS" + std::string(4, '\0') + "\x0A";
    const Caso casos[] = {
        {"plano.iso", en("", 0, cabecera_disco("GALE01", false)), emuvyr::discos::Cabecera{"GALE01", false}},
        {"wii.iso", en("", 0, cabecera_disco("RMCe01", true)), emuvyr::discos::Cabecera{"RMCe01", true}},
        {"w9.wbfs", en(wbfs9, 512, cabecera_disco("RMCE01", true)), emuvyr::discos::Cabecera{"RMCE01", true}},
        {"w20.wbfs", en(wbfs20, 512, cabecera_disco("RMCE01", true)), emuvyr::discos::Cabecera{"RMCE01", true}},
        {"w10.wbfs", en(wbfs10, 1024, cabecera_disco("RMCE01", true)), emuvyr::discos::Cabecera{"RMCE01", true}},
        {"w10mal.wbfs", en(wbfs10, 512, cabecera_disco("RMCE01", true)), std::nullopt},
        {"c.ciso", en("CISO", 32768, cabecera_disco("GALP01", false)), emuvyr::discos::Cabecera{"GALP01", false}},
        {"r.rvz", en("RVZ\x01", 88, cabecera_disco("GALJ01", false)), emuvyr::discos::Cabecera{"GALJ01", false}},
        {"w.wia", en("WIA\x01", 88, cabecera_disco("RMCJ01", true)), emuvyr::discos::Cabecera{"RMCJ01", true}},
        {"espacio.iso", en("", 0, cabecera_disco("GAL E1", false)), std::nullopt},
        {"ascii.iso", en("", 0, cabecera_disco("GAL\xC3\xA9", false)), std::nullopt},
        {"nada.iso", std::string(4096, '\0'), std::nullopt},
        {"corto.iso", "GAL", std::nullopt},
    };
    for (const auto& c : casos) {
        const auto p = archivo(c.nombre, c.datos);
        EXPECT_EQ(emuvyr::discos::leer_cabecera(p), c.esperada) << c.nombre;
        // The serial of this system is the id from the header and nothing else, so both functions
        // must agree, including on the files where there is none.
        EXPECT_EQ(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "gc_wii", p), c.esperada ? std::optional<std::string>(c.esperada->id) : std::nullopt) << c.nombre;
    }
}

// ---- PlayStation, PSP and Wii U serials ---------------------------------------------------

TEST(SerieDeCnf, la_linea_boot) {
    // The serial is four letters and five digits; the dot is dropped wherever it falls, so
    // `SLUS_2031.2` also gives SLUS-20312. Four or six digits, a digit among the letters or a
    // letter among the digits make it fail. The key must be in capitals and followed by an equals
    // sign, but it may be indented, come after other lines, use either slash and lack the `;1`.
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {"BOOT2 = cdrom0:\\SLUS_203.12;1\r\nVER = 1.00\r\n", "SLUS-20312"},
        {"BOOT = cdrom:\\scus_944.55;1\n", "scus-94455"},  // letters as the disc wrote them
        {"boot = cdrom:\\SCUS_944.55;1\n", std::nullopt},
        {"VMODE = NTSC\nBOOT=cdrom:/SLES_123.45\n", "SLES-12345"},
        {"BOOT2 = cdrom0:\\SLUS_2031.2;1", "SLUS-20312"},
        {"BOOT2 = cdrom0:\\SLUS_203.1;1", std::nullopt},
        {"BOOT2 = cdrom0:\\SLUS_203.123;1", std::nullopt},
        {"BOOT2 = cdrom0:\\SLU1_203.12;1", std::nullopt},
        {"BOOT2 cdrom0:\\SLUS_203.12", std::nullopt},
        {"  BOOT2 = cdrom0:\\SLUS_203.12;1", "SLUS-20312"},
        {"BOOT2 = cdrom0:\\SLUS_20a.12;1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [cnf, serie] : casos) EXPECT_EQ(emuvyr::partidas::serie_de_cnf(cnf), serie) << cnf;
}

TEST_F(Huellas, serie_playstation_del_disco_y_por_su_hoja_cue) {
    const fs::path iso = prueba_emuvyr::hacer_iso(m.raiz() / "ps2.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\r\n"}});
    EXPECT_EQ(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "ps2", iso), "SLUS-20312");
    const fs::path iso1 = prueba_emuvyr::hacer_iso(m.raiz() / "ps1.iso", {{"SYSTEM.CNF", "BOOT = cdrom:\\SCES_001.23;1\n"}});
    const fs::path bin = prueba_emuvyr::hacer_bin(iso1, m.raiz() / "Juego.bin", 2);
    const fs::path cue = prueba_emuvyr::hacer_cue(bin, m.raiz() / "Juego.cue");
    // Only the sheet is passed in, so the serial has to be read from the disc image it names.
    EXPECT_EQ(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "ps1", cue), "SCES-00123");
    // A disc that can be read but has no SYSTEM.CNF has no serial.
    EXPECT_FALSE(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "ps1", prueba_emuvyr::hacer_iso(m.raiz() / "sin.iso", {{"OTRO.TXT", "x"}})));
}

TEST_F(Huellas, psp_sin_umd_data_se_recuerda_hasta_que_cambia_el_archivo) {
    const fs::path sin = prueba_emuvyr::hacer_iso(m.raiz() / "sin.iso", {{"OTRO.TXT", "x"}}, "PSP GAME");
    const fs::path con = prueba_emuvyr::hacer_iso(m.raiz() / "con.iso", {{"UMD_DATA.BIN", "ULUS-10041|0001|G"}}, "PSP GAME");
    const fs::path otra = prueba_emuvyr::hacer_iso(m.raiz() / "otra.iso", {{"UMD_DATA.BIN", "ULJM-05000|0001|G"}}, "PSP GAME");
    // The three images the same size, so a copy over the game file keeps its size.
    const auto largo = std::max({fs::file_size(sin), fs::file_size(con), fs::file_size(otra)});
    for (const auto& p : {sin, con, otra}) fs::resize_file(p, largo);
    const fs::path juego = m.raiz() / "Juego.iso";
    const auto hora = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Copying gives the file a new time, so it is set back to the fixed one. Without that, each
    // copy would look like a change and the memory would never be tested.
    auto poner = [&](const fs::path& de) {
        fs::copy_file(de, juego, fs::copy_options::overwrite_existing);
        fs::last_write_time(juego, hora);
    };
    poner(sin);
    EXPECT_FALSE(emuvyr::partidas::serie_psp(apoyo::estado_emuvyr().identificadores, juego));
    poner(con);
    EXPECT_FALSE(emuvyr::partidas::serie_psp(apoyo::estado_emuvyr().identificadores, juego));  // the failure is remembered: same size and time
    // Only the time moves, not the contents, and that is enough to drop the remembered failure and
    // find the serial.
    fs::last_write_time(juego, hora + std::chrono::seconds(2));
    EXPECT_EQ(emuvyr::partidas::serie_psp(apoyo::estado_emuvyr().identificadores, juego), "ULUS10041");
    poner(otra);
    // `poner` has just set the time back to the first one. It must equal the time of the last
    // reading for the old serial to be kept.
    fs::last_write_time(juego, hora + std::chrono::seconds(2));
    EXPECT_EQ(emuvyr::partidas::serie_psp(apoyo::estado_emuvyr().identificadores, juego), "ULUS10041");  // same size and time: kept
    fs::last_write_time(juego, hora + std::chrono::seconds(5));
    // This call goes through the general function with the same store, so it sees the same memory
    // and, with a new time, reads the new disc.
    EXPECT_EQ(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "psp", juego), "ULJM05000");
    // Reading the image directly takes no store, so the answer comes from the file itself.
    EXPECT_EQ(emuvyr::discos::leer_umd_data(con), "ULUS10041");
}

TEST(SerieDeUmd, nueve_letras_y_cifras) {
    auto v = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // The first ten bytes are used and the hyphen is dropped, which leaves nine characters, turned
    // into capitals. What follows does not matter. A space is not dropped like the hyphen, so the
    // last case fails although it has nine letters and digits.
    EXPECT_EQ(emuvyr::discos::serie_de_umd(v("ULUS-10041|0001")), "ULUS10041");
    EXPECT_EQ(emuvyr::discos::serie_de_umd(v("ulus-10041")), "ULUS10041");
    EXPECT_FALSE(emuvyr::discos::serie_de_umd(v("ULUS-1004")));   // 9 bytes
    EXPECT_FALSE(emuvyr::discos::serie_de_umd(v("ULUS-1004|X")));  // 8 characters left
    EXPECT_FALSE(emuvyr::discos::serie_de_umd(v("ULUS 10041")));
}

TEST_F(Huellas, title_id_de_wii_u) {
    // The extension is in capitals, so its case must not matter. The title is not in this file: it
    // comes from `meta/meta.xml`, in the folder beside `code`.
    const fs::path rpx = m.raiz() / "Juego" / "code" / "juego.RPX";
    apoyo::escribir(rpx, "x");
    apoyo::escribir(m.raiz() / "Juego" / "meta" / "meta.xml",
                    "<?xml?><menu><title_id type=\"hexBinary\" length=\"8\"> 00050000101C9500 </title_id></menu>");
    // Attributes on the tag and spaces around the value are accepted, and the id is returned in
    // lower case.
    EXPECT_EQ(n::serie_de_juego(apoyo::estado_emuvyr().identificadores, "wiiu", rpx), "00050000101c9500");
    apoyo::escribir(m.raiz() / "Juego" / "code" / "juego.txt", "x");
    // The same meta.xml is within reach, but this file is not a program, so no id is given.
    EXPECT_FALSE(emuvyr::partidas::leer_title_id(m.raiz() / "Juego" / "code" / "juego.txt"));
    // An id shorter than sixteen digits is refused, and so is a full one whose closing tag is
    // missing.
    EXPECT_FALSE(emuvyr::partidas::title_id_de_meta("<title_id>0005</title_id>"));
    EXPECT_FALSE(emuvyr::partidas::title_id_de_meta("<title_id>00050000101C9500"));
}

TEST(FiltrosPsp, por_serie_y_por_serie_con_guion) {
    // Both calls return a test to apply to names. The first accepts anything that starts with the
    // serial, as save folders do; the second also wants an underscore right after it, so
    // `ULUS10041DATA00` passes only the first.
    const auto a = emuvyr::partidas::filtro_serie("ULUS10041");
    const auto b = emuvyr::partidas::filtro_serie_guion("ULUS10041");
    EXPECT_TRUE(a("ULUS10041DATA00"));
    EXPECT_TRUE(a("ULUS10041_0000.ppst"));
    EXPECT_FALSE(a("ULUS1004"));
    EXPECT_TRUE(b("ULUS10041_0000.ppst"));
    EXPECT_FALSE(b("ULUS10041DATA00"));
}

}  // namespace prueba_huellas_emuvyr
