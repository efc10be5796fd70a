// Disc images read through one stream: plain, raw CD sectors, CSO; the ISO 9660 root lookup and
// the disc probe.
#include "emuvyr/discos.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "apoyo/temporal.hpp"
#include "imagenes.hpp"

namespace prueba_discos {

namespace fs = std::filesystem;
using namespace prueba_emuvyr;
namespace d = emuvyr::discos;

// Overwrites four bytes, lowest first: 0x12345678 becomes 78 56 34 12. v must already reach en +
// 4, as it is not grown here.
void poner32(std::vector<std::uint8_t>& v, std::size_t en, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[en + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
}

struct Registro {
    std::string nombre;
    std::uint32_t sector_raiz;  // which sector of the root directory holds it
};

// A hand-made ISO 9660 image: the descriptor at 16, a root of `sectores_raiz` sectors at 18, and
// for each record one file sector holding "contenido de <name>".
std::vector<std::uint8_t> iso_sintetica(const std::vector<Registro>& registros, std::uint32_t sectores_raiz,
                                        const std::string& sistema = "PLAYSTATION") {
    // Files come right after the root: with one root sector the first is at 19, the number con_cnf
    // relies on. Bytes not written below stay zero, which ends both the directory listing and the
    // file texts.
    const std::uint32_t primero_archivo = 18 + sectores_raiz;
    std::vector<std::uint8_t> v(static_cast<std::size_t>(primero_archivo + registros.size() + 1) * 2048, 0);
    std::uint8_t* pvd = v.data() + 16 * 2048;
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    // Bytes 8 to 39 of the descriptor hold the system identifier, padded with spaces and cut at 32
    // characters. The probe tests vary it to get different answers.
    std::memset(pvd + 8, ' ', 32);
    std::memcpy(pvd + 8, sistema.data(), std::min<std::size_t>(sistema.size(), 32));
    pvd[156] = 34;
    // The root's own directory record sits at byte 156 of the descriptor: its sector number is 2
    // bytes in, at 158, and its length 10 in, at 166. ISO 9660 keeps both numbers in both byte
    // orders; here the big-endian copies stay zero.
    poner32(v, 16 * 2048 + 158, 18);
    poner32(v, 16 * 2048 + 166, sectores_raiz * 2048);
    std::vector<std::size_t> ocupado(sectores_raiz, 0);
    for (std::size_t i = 0; i < registros.size(); ++i) {
        const auto& r = registros[i];
        // A record is 33 fixed bytes plus the name, rounded up to even: "SYSTEM.CNF;1" gives 33 +
        // 12 = 45, so 46.
        const std::size_t largo = (33 + r.nombre.size() + 1) & ~std::size_t{1};
        const std::size_t en = (18 + r.sector_raiz) * 2048 + ocupado[r.sector_raiz];
        // The next record for this root sector starts where this one ends, and a zero length
        // follows the last. The records given for one sector must fit in its 2048 bytes.
        ocupado[r.sector_raiz] += largo;
        v[en] = static_cast<std::uint8_t>(largo);
        poner32(v, en + 2, static_cast<std::uint32_t>(primero_archivo + i));
        v[en + 32] = static_cast<std::uint8_t>(r.nombre.size());
        std::memcpy(v.data() + en + 33, r.nombre.data(), r.nombre.size());
        const std::string contenido = "contenido de " + r.nombre;
        std::memcpy(v.data() + (primero_archivo + i) * 2048, contenido.data(), contenido.size());
    }
    return v;
}

// Runs the lookup in the order it needs: sector format, descriptor, then the name in the root. A
// missing descriptor and a missing file both give nullopt, so a test cannot tell them apart here.
std::optional<std::string> buscar(const std::vector<std::uint8_t>& iso, std::string_view nombre) {
    auto im = d::imagen_plana(d::fuente_de_memoria(iso));
    const auto f = d::formato_sector(*im);
    auto desc = d::leer_descriptor_iso(*im, f);
    if (!desc) return std::nullopt;
    auto s = d::leer_de_raiz(*im, f, *desc, nombre);
    if (!s) return std::nullopt;
    // The text is read up to the first zero byte, so the sector must have a zero after its text,
    // as iso_sintetica leaves it.
    return std::string(reinterpret_cast<const char*>(s->data()));
}

TEST(Raiz, nombres_con_version_y_limite_de_ocho_sectores) {
    struct Caso {
        const char* que;
        std::vector<Registro> registros;
        std::uint32_t sectores;
        std::optional<std::string> esperado;
    };
    // The search ignores case and a ";1" suffix but not an extra letter. sector_raiz counts from
    // 0, so 7 is the eighth sector and is still searched, while 8 is not, though the root claims
    // ten sectors.
    const Caso casos[] = {
        {"with its version suffix", {{"SYSTEM.CNF;1", 0}}, 1, "contenido de SYSTEM.CNF;1"},
        {"without a suffix", {{"SYSTEM.CNF", 0}}, 1, "contenido de SYSTEM.CNF"},
        {"lower case on the disc", {{"system.cnf;1", 0}}, 1, "contenido de system.cnf;1"},
        {"a longer name is another file", {{"SYSTEM.CNFX", 0}}, 1, std::nullopt},
        {"after other records", {{"A.TXT;1", 0}, {"B.TXT;1", 0}, {"SYSTEM.CNF;1", 0}}, 1, "contenido de SYSTEM.CNF;1"},
        {"in the eighth sector", {{"A.TXT;1", 0}, {"SYSTEM.CNF;1", 7}}, 10, "contenido de SYSTEM.CNF;1"},
        {"in the ninth sector", {{"A.TXT;1", 0}, {"SYSTEM.CNF;1", 8}}, 10, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(buscar(iso_sintetica(c.registros, c.sectores), "SYSTEM.CNF"), c.esperado);
    }
}

TEST(Raiz, registros_rotos_terminan_la_busqueda_sin_fallo) {
    auto iso = iso_sintetica({{"A.TXT;1", 0}, {"SYSTEM.CNF;1", 0}}, 1);
    // SYSTEM.CNF is still intact behind this record, but the way to it goes by the length just
    // spoiled, so the search has to end here.
    iso[18 * 2048] = 20;  // shorter than a record can be
    EXPECT_EQ(buscar(iso, "SYSTEM.CNF"), std::nullopt);
    iso = iso_sintetica({{"SYSTEM.CNF;1", 0}}, 1);
    // The record is 46 bytes long, so a name of 200 would run past it into bytes that are not its
    // own.
    iso[18 * 2048 + 32] = 200;  // a name longer than its record
    EXPECT_EQ(buscar(iso, "SYSTEM.CNF"), std::nullopt);
    iso.resize(17 * 2048);  // no descriptor
    EXPECT_EQ(buscar(iso, "SYSTEM.CNF"), std::nullopt);
}

TEST(Sonda, sistemas_por_cabecera_identificador_y_system_cnf) {
    // Replaces the text of the one file, at sector 19. The sector is cleared first so that nothing
    // of the old text is left behind a short cnf, which may have 2048 bytes at most.
    auto con_cnf = [](const std::string& cnf, const std::string& sistema) {
        auto v = iso_sintetica({{"SYSTEM.CNF;1", 0}}, 1, sistema);
        std::memset(v.data() + 19 * 2048, 0, 2048);
        std::memcpy(v.data() + 19 * 2048, cnf.data(), cnf.size());
        return v;
    };
    // 64 bytes cannot hold a sector 16, so a match on these images shows that the four bytes at 28
    // or at 24 are enough without a descriptor.
    std::vector<std::uint8_t> gamecube(64, 0), wii(64, 0);
    const std::uint8_t gc[4] = {0xC2, 0x33, 0x9F, 0x3D}, w[4] = {0x5D, 0x1C, 0x9E, 0xA3};
    std::memcpy(gamecube.data() + 28, gc, 4);
    std::memcpy(wii.data() + 24, w, 4);
    struct Caso {
        const char* que;
        std::vector<std::uint8_t> imagen;
        bool cd;
        std::optional<std::string_view> esperado;
    };
    // In these cases cd tips the answer for a PLAYSTATION disc with no boot line: ps1 when true,
    // ps2 when false. A BOOT line gives ps1 even with cd false. BOOT2 begins with BOOT, so the
    // probe has to tell the two apart.
    const Caso casos[] = {
        {"GameCube magic, no ISO 9660 at all", gamecube, false, "gc_wii"},
        {"Wii magic", wii, true, "gc_wii"},
        {"BOOT2 line", con_cnf("BOOT2 = cdrom0:\\SLUS_203.12;1\r\n", "PLAYSTATION"), true, "ps2"},
        {"boot2 in lower case", con_cnf("boot2 = cdrom0:\\x;1\r\n", "PLAYSTATION"), true, "ps2"},
        {"BOOT line only", con_cnf("BOOT = cdrom:\\SCUS_944.26;1\r\n", "PLAYSTATION"), false, "ps1"},
        {"PSP identifier", iso_sintetica({}, 1, "PSP GAME"), false, "psp"},
        {"bare PLAYSTATION from a cue sheet", iso_sintetica({}, 1, "PLAYSTATION"), true, "ps1"},
        {"bare PLAYSTATION from an image", iso_sintetica({}, 1, "PLAYSTATION"), false, "ps2"},
        {"another system", iso_sintetica({}, 1, "LINUX"), false, std::nullopt},
        {"too short for anything", std::vector<std::uint8_t>(10, 0), false, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto im = d::imagen_plana(d::fuente_de_memoria(c.imagen));
        EXPECT_EQ(d::sistema_de_disco(*im, c.cd), c.esperado);
    }
}

TEST(Sectores, un_bin_en_modo_2_lee_el_descriptor_tras_la_cabecera_de_24) {
    apoyo::CarpetaTemporal t;
    const auto iso = hacer_iso(t / "j.iso", {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_203.12;1\r\n"}}, "PLAYSTATION");
    const auto plano = bytes_de(iso);
    for (int modo : {1, 2}) {
        SCOPED_TRACE(modo);
        const auto bin = hacer_bin(iso, t / ("j" + std::to_string(modo) + ".bin"), modo);
        auto im = d::abrir_imagen(bin);
        ASSERT_TRUE(im);
        const auto f = d::formato_sector(*im);
        // In mode 1 the data starts after 12 bytes of sync and 4 of header, at 16; in mode 2
        // another 8 of subheader move it to 24.
        EXPECT_EQ(f, (d::FormatoSector{2352, modo == 2 ? 24u : 16u}));
        const auto desc = d::leer_descriptor_iso(*im, f);
        ASSERT_TRUE(desc);
        EXPECT_EQ(*desc, std::vector<std::uint8_t>(plano.begin() + 16 * 2048, plano.begin() + 17 * 2048));
        EXPECT_EQ(d::sistema_de_disco(*im, true), std::optional<std::string_view>("ps2"));
        const auto cnf = d::leer_archivo_disco(bin, "SYSTEM.CNF");
        ASSERT_TRUE(cnf);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cnf->data())).substr(0, 5), "BOOT2");
    }
}

// Every sector of a compressed image equals the plain image's.
void mismos_sectores(d::Imagen& im, const std::vector<std::uint8_t>& plano) {
    ASSERT_EQ(im.largo(), plano.size());
    for (std::uint64_t s = 0; s < plano.size() / 2048; ++s) {
        const auto leido = d::leer_en_imagen(im, s * 2048, 2048);
        ASSERT_EQ(leido, std::vector<std::uint8_t>(plano.begin() + static_cast<std::ptrdiff_t>(s * 2048),
                                                   plano.begin() + static_cast<std::ptrdiff_t>((s + 1) * 2048)))
            << "sector " << s;
    }
}

std::string relleno() {
    std::string s;
    for (int i = 0; s.size() < 200'000; ++i) s += "linea " + std::to_string(i * 7919 % 1000) + " de un juego\n";
    return s;
}

TEST(Cso, da_los_mismos_sectores_que_la_imagen_plana) {
    apoyo::CarpetaTemporal t;
    std::string azar(40'000, '\0');
    // Takes bits 13 to 20 of a multiplied index, the same on each run: 0x00 for i = 0, 0xBB for i
    // = 1. The image then has data without repeated words beside relleno's text.
    for (std::size_t i = 0; i < azar.size(); ++i) azar[i] = static_cast<char>((i * 2654435761u) >> 13);
    const auto iso = hacer_iso(t / "j.iso", {{"DATOS.TXT", relleno()}, {"AZAR.BIN", azar}}, "PSP GAME");
    const auto plano = bytes_de(iso);
    // With blocks of 8192 bytes a sector is a quarter of a block, so reads also start inside one;
    // with 2048 a sector is a whole block.
    for (int version : {1, 2})
        for (int bloque : {2048, 8192}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " block " << bloque);
            const auto cso = hacer_cso(iso, t / "j.cso", version, bloque);
            auto im = d::abrir_imagen(cso);
            ASSERT_TRUE(im);
            mismos_sectores(*im, plano);
            EXPECT_EQ(d::sistema_de_disco(*im, false), std::optional<std::string_view>("psp"));
        }
}

TEST(Cso, cabeceras_rechazadas) {
    apoyo::CarpetaTemporal t;
    const auto iso = hacer_iso(t / "j.iso", {{"A.TXT", "a"}});
    const auto bueno = bytes_de(hacer_cso(iso, t / "j.cso"));
    ASSERT_TRUE(d::imagen_cso(d::fuente_de_memoria(bueno)));
    struct Caso {
        const char* que;
        std::size_t en;
        std::vector<std::uint8_t> bytes;  // written at `en`
        std::size_t largo;                // the file cut to this length (0: kept)
    };
    // Header numbers are little-endian: the size in the 8 bytes at 8, the block size in the 4 at
    // 16. So 00 04 is 1024, 00 00 20 is 2 MiB, and 01 00 00 00 10 is one byte above 64 GiB. The
    // index starts at 24, so a file of 30 bytes ends inside its second entry.
    const Caso casos[] = {
        {"another magic", 0, {'C', 'I', 'S', 'X'}, 0},
        {"block size 1024", 16, {0x00, 0x04, 0, 0}, 0},
        {"block size above 1 MiB", 16, {0x00, 0x00, 0x20, 0}, 0},
        {"size 0", 8, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"size above 64 GiB", 8, {1, 0, 0, 0, 0x10, 0, 0, 0}, 0},
        // 64 GiB of 2048-byte blocks needs an index of 128 MiB: refused for the file's length
        // before anything that size is allocated.
        {"an index longer than the file", 8, {0, 0, 0, 0, 0x10, 0, 0, 0}, 0},
        {"the index cut short", 0, {}, 30},
        {"the header cut short", 0, {}, 20},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto v = bueno;
        std::copy(c.bytes.begin(), c.bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(c.en));
        if (c.largo) v.resize(c.largo);
        EXPECT_FALSE(d::imagen_cso(d::fuente_de_memoria(v)));
    }
}

TEST(Cso, un_bloque_lz4_falla_con_sector_y_los_anteriores_se_leen) {
    apoyo::CarpetaTemporal t;
    const auto iso = hacer_iso(t / "j.iso", {{"DATOS.TXT", relleno()}});
    const auto plano = bytes_de(iso);
    // The index starts at byte 24 with 4 bytes per entry, lowest first, so the top bit of entry 20
    // is 0x80 in byte 24 + 80 + 3 = 107.
    auto v = bytes_de(hacer_cso(iso, t / "j.cso", 2));
    // Block 20's entry flagged: for version 2 a flagged block stored shorter than a block is LZ4.
    v[24 + 4 * 20 + 3] |= 0x80;
    auto im = d::imagen_cso(d::fuente_de_memoria(v));
    ASSERT_TRUE(im);
    // Entry 20 is also where block 19 ends. Its offset must be taken without the flag, or sector
    // 19 would fail too.
    for (std::uint64_t s = 0; s < 20; ++s)
        ASSERT_EQ(d::leer_en_imagen(*im, s * 2048, 2048),
                  std::vector<std::uint8_t>(plano.begin() + static_cast<std::ptrdiff_t>(s * 2048),
                                            plano.begin() + static_cast<std::ptrdiff_t>((s + 1) * 2048)));
    // Moving onto the bad block succeeds; the error comes with the read.
    ASSERT_TRUE(im->buscar(d::Desde::inicio, 20 * 2048));
    std::uint8_t b[16];
    auto r = im->leer(b, sizeof b);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sector");
    // The same flag on version 1 means a stored block: it reads, as other bytes.
    v[20] = 1;
    im = d::imagen_cso(d::fuente_de_memoria(v));
    ASSERT_TRUE(im->buscar(d::Desde::inicio, 20 * 2048));
    EXPECT_TRUE(im->leer(b, sizeof b));
}

TEST(Cso, indices_fuera_del_archivo_fallan_con_sector) {
    apoyo::CarpetaTemporal t;
    const auto iso = hacer_iso(t / "j.iso", {{"DATOS.TXT", relleno()}});
    auto v = bytes_de(hacer_cso(iso, t / "j.cso"));
    // Entry 3 made smaller than entry 2: a negative block.
    poner32(v, 24 + 4 * 3, 24);
    auto im = d::imagen_cso(d::fuente_de_memoria(v));
    ASSERT_TRUE(im);
    // Block 2 runs from entry 2 to entry 3, so the changed entry 3 spoils block 2. The image still
    // opened, as the index order comes into play when the block is read.
    ASSERT_TRUE(im->buscar(d::Desde::inicio, 2 * 2048));
    std::uint8_t b[4];
    EXPECT_EQ(im->leer(b, 4).mensaje(), "sector");
    // An entry past the end of the file.
    poner32(v, 24 + 4 * 3, 0x7FFFFFF0);
    im = d::imagen_cso(d::fuente_de_memoria(v));
    // Entry 3 is where block 3 starts. 0x7FFFFFF0 leaves the top bit clear, so it changes the
    // offset without also setting the flag.
    ASSERT_TRUE(im->buscar(d::Desde::inicio, 3 * 2048));
    EXPECT_EQ(im->leer(b, 4).mensaje(), "sector");
}

TEST(Posicion, desbordes_y_lecturas_tras_el_final) {
    apoyo::CarpetaTemporal t;
    const auto iso = hacer_iso(t / "j.iso", {{"A.TXT", "a"}});
    auto im = d::abrir_imagen(hacer_cso(iso, t / "j.cso"));
    ASSERT_TRUE(im);
    ASSERT_TRUE(im->buscar(d::Desde::inicio, 4096));
    // The lowest int64 has no positive counterpart, so code that negated it would overflow. The
    // move would land before 0: it is refused, and the position stays at 4096.
    auto r = im->buscar(d::Desde::actual, std::numeric_limits<std::int64_t>::min());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "posición");
    EXPECT_EQ(im->posicion(), 4096u);
    // A position past the end is allowed. A read there succeeds with 0 bytes, so callers must
    // check the count and not wait for an error.
    ASSERT_TRUE(im->buscar(d::Desde::fin, 10));
    EXPECT_EQ(im->posicion(), im->largo() + 10);
    std::uint8_t b[8];
    auto leidos = im->leer(b, sizeof b);
    ASSERT_TRUE(leidos);
    EXPECT_EQ(*leidos, 0u);
    ASSERT_TRUE(im->buscar(d::Desde::fin, std::numeric_limits<std::int64_t>::max()));
    // The move before this one lands at largo + 2^63 - 1, which fits in 64 unsigned bits. Another
    // would give largo + 2^64 - 2, which would wrap round to a small position.
    r = im->buscar(d::Desde::actual, std::numeric_limits<std::int64_t>::max());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "posición");
    im->rebobinar();
    EXPECT_EQ(im->posicion(), 0u);
}

}  // namespace prueba_discos
