/*
 * Writes the launcher's binary caches and registry keys into a simulated Windows machine, then
 * checks the games that are read back. The caches are encoded here by hand: an inner message
 * becomes a byte field of the outer one, and the result goes to disk under the launcher's folder.
 * The readers join two sources by product id, ownership data saying what the player has and
 * configuration data giving the name. A state object is passed to each read and carries the cached
 * list from one to the next, so a test that changes files must also change their fingerprint.
 */
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/ubisoft.hpp"

namespace fs = std::filesystem;
using biblioteca::Juego;

namespace {

// A small Protocol Buffers writer for the fixtures.
struct Mensaje {
    // Holds the encoded message so far. An inner message is built on its own and its bytes are
    // then passed to datos, which needs the finished length.
    std::string bytes;
    // Writes seven bits at a time, lowest first, with the high bit set on each byte that has
    // another after it. 300 becomes AC 02: the low seven bits are 2C, marked to AC, and the
    // remaining 2 ends the number. The loop tests at its end so that zero still writes one byte.
    static void varint(std::string& s, std::uint64_t v) {
        do {
            unsigned char b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            s += static_cast<char>(b);
        } while (v);
    }
    // The key is the field number shifted by three, with wire type 0 for a varint in the low bits:
    // field 1 gives 08 and field 7 gives 38.
    Mensaje& numero(std::uint64_t campo, std::uint64_t v) {
        varint(bytes, campo << 3);
        varint(bytes, v);
        return *this;
    }
    // Wire type 2 puts a length before the bytes, so field 3 starts with 1A. Strings and nested
    // messages are encoded alike.
    Mensaje& datos(std::uint64_t campo, std::string_view d) {
        varint(bytes, (campo << 3) | 2);
        varint(bytes, d.size());
        bytes += d;
        return *this;
    }
    // Wire type 1 is eight bytes with no length. The content is filler; a reader has to step over
    // exactly eight bytes to find the next field.
    Mensaje& fijo64(std::uint64_t campo) {
        varint(bytes, (campo << 3) | 1);
        bytes += std::string(8, 'x');
        return *this;
    }
};

// Ownership file: a 264-byte header, then one field 1 per product. The header's last four bytes
// hold the body's size.
std::string propiedad(const std::vector<std::string>& productos) {
    Mensaje m;
    for (const auto& p : productos) m.datos(1, p);
    std::string cabecera(264, '\0');
    const auto n = static_cast<std::uint32_t>(m.bytes.size());
    // Lowest byte first, whatever the byte order of the host: a body of 300 bytes is stored as 2C
    // 01 00 00.
    for (int i = 0; i < 4; ++i) cabecera[260 + static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return cabecera + m.bytes;
}

// Without campo6, field 6 is missing altogether, which is not the same as writing it as zero. The
// tests expect a product without field 7, or with field 6 set to 1, to be left out.
std::string propio(std::uint64_t id, bool con7 = true, std::optional<std::uint64_t> campo6 = {}) {
    Mensaje m;
    m.numero(1, id);
    if (campo6) m.numero(6, *campo6);
    if (con7) m.numero(7, 1);
    return m.bytes;
}

// Takes a list of pairs, not a map, so that one id can appear twice and the order is kept. Unlike
// the ownership file, this one has no header.
std::string configuracion(const std::vector<std::pair<std::uint64_t, std::string>>& productos) {
    Mensaje m;
    for (const auto& [id, ajustes] : productos) m.datos(1, Mensaje{}.numero(1, id).fijo64(2).datos(3, ajustes).bytes);
    return m.bytes;
}

// Indentation carries meaning in this text: extra must bring its own two spaces to sit beside the
// name under root, and the lines of localizaciones need four.
std::string ajustes(std::string nombre, std::string extra = "", std::string localizaciones = "") {
    std::string t = "version: 2.0\nroot:\n  name: " + nombre + "\n" + extra;
    if (!localizaciones.empty()) t += "\nlocalizations:\n  default:\n" + localizaciones;
    return t;
}

struct UbisoftDePrueba {
    prueba::Maquina m;
    // Initialised from m, so it must stay declared after it.
    fs::path local = m.ruta("C:\\Users\\jugador\\AppData\\Local\\Ubisoft Game Launcher");

    void propiedad_en(const fs::path& carpeta, const std::string& archivo, const std::string& bytes) {
        apoyo::escribir(carpeta / "cache" / "ownership" / archivo, bytes);
    }
    void configuraciones_en(const fs::path& carpeta, const std::string& bytes) {
        apoyo::escribir(carpeta / "cache" / "configuration" / "configurations", bytes);
    }
    // The last part of the key is the product id as the launcher stores it; it stays text because
    // the tests also use ids that are not numbers.
    void instalacion(const std::string& sub, const std::string& dir) {
        m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs\\" + sub, "InstallDir", dir);
    }
};

std::vector<std::string> nombres(const std::vector<tiendas::NombreUbisoft>& v) {
    std::vector<std::string> r;
    for (const auto& n : v) r.push_back(std::to_string(n.producto) + "=" + n.nombre);
    return r;
}

}  // namespace

// Four fields go in and two come out, since the 64-bit one and the 32-bit one (2D, field 5 with
// wire type 5) are skipped. That last literal is split because a, b, c and d are hex digits and
// would join the escape.
TEST(Ubisoft, protobuf_campos_y_mensajes_no_validos) {
    auto c = tiendas::campos_protobuf(Mensaje{}.numero(1, 300).fijo64(2).datos(3, "ab").bytes + "\x2d" "abcd");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ((*c)[0].numero, 1u);
    EXPECT_EQ((*c)[0].valor, 300u);
    EXPECT_FALSE((*c)[0].bytes);
    EXPECT_EQ((*c)[1].bytes, "ab");
    EXPECT_TRUE(tiendas::campos_protobuf(""));
    EXPECT_TRUE(tiendas::campos_protobuf("\x09"));  // a fixed field cut short ends the message
    // In order: a key with no value, a varint that never ends, a length of 5 with two bytes left,
    // the two group wire types, and a varint longer than the ten bytes that 64 bits can need.
    for (std::string malo : {std::string("\x08"), std::string("\x08\x80"), std::string("\x1a\x05" "ab"), std::string("\x0b"),
                             std::string("\x0c"), std::string(11, '\x80') + "\x01"})
        EXPECT_FALSE(tiendas::campos_protobuf(malo)) << testing::PrintToString(malo);
}

// The name loses its quotes, trade marks and doubled spaces. If it is a key of the default
// localization, that text replaces it; l10 does not answer for l1, and an empty text leaves the
// key as the name. The add-on marks and the name count at an indentation of exactly two spaces, so
// with three the mark is ignored and the name is not found.
TEST(Ubisoft, nombre_de_los_ajustes) {
    struct Caso {
        std::string texto;
        std::optional<std::string> esperado;
    } casos[] = {
        {ajustes("\"Far  Cry™ 5\""), "Far Cry 5"},
        {ajustes("l1", "", "    l1: \"Assassin's Creed® Origins\"\n    l2: otro\n"), "Assassin's Creed Origins"},
        {ajustes("l1", "", "    l10: largo\n"), "l1"},
        {ajustes("Nombre", "", "    Nombre:   \n"), "Nombre"},
        {ajustes("Extra", "  is_dlc: yes\n"), std::nullopt},
        {ajustes("Extra", "  is_ulc: yes\n"), std::nullopt},
        {ajustes("Extra", "   is_dlc: yes\n"), "Extra"},
        {ajustes("\"\""), std::nullopt},
        {"root:\n   name: tres espacios\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::nombre_de_ajustes(c.texto), c.esperado) << c.texto;
}

TEST(Ubisoft, propios_con_nombre_en_orden_sin_repetir) {
    tiendas::Estado estado;
    UbisoftDePrueba u;
    // Product 2 comes twice and the later name wins. The carriage return after Siete must not
    // reach the name.
    u.configuraciones_en(u.local, configuracion({{1, ajustes("Uno")}, {2, ajustes("Dos")}, {3, ajustes("Extra", "  is_dlc: yes\n")},
                                                 {4, ajustes("Cuatro")}, {5, ajustes("Sin propiedad")}, {6, ajustes("Seis")},
                                                 {7, ajustes("Siete\r")}, {2, ajustes("Dos bis")}}));
    // 3 is an add-on, 4 lacks field 7 and 6 has field 6 set. The empty and the malformed product
    // at the end are skipped without losing the good ones before them.
    u.propiedad_en(u.local, "a", propiedad({propio(2), propio(1), propio(3), propio(4, false), propio(6, true, 1), "", "\x08"}));
    u.propiedad_en(u.local, "b", propiedad({propio(1), propio(7), propio(8)}));
    std::string corto = propiedad({propio(9)});
    // One byte short of a full header.
    u.propiedad_en(u.local, "c", corto.substr(0, 263));
    std::string largo = propiedad({propio(9)});
    // The body has 6 bytes and the header now claims 7, so product 9 must not be taken from it.
    largo[260] = static_cast<char>(largo[260] + 1);
    u.propiedad_en(u.local, "d", largo);

    auto lista = nombres(tiendas::nombres_ubisoft(estado));
    std::sort(lista.begin(), lista.end());  // the two ownership files come in listing order
    EXPECT_EQ(lista, (std::vector<std::string>{"1=Uno", "2=Dos bis", "7=Siete"}));

    auto juegos = tiendas::juego_ubisoft(estado);
    ASSERT_EQ(juegos.size(), 3u);
    for (const auto& j : juegos) {
        EXPECT_EQ(j.id, "ubisoft:" + j.id_tienda);
        EXPECT_FALSE(j.instalado);
        EXPECT_EQ(std::get<biblioteca::Enlace>(j.lanzador).texto, "uplay://launch/" + j.id_tienda + "/0");
    }
}

TEST(Ubisoft, dos_carpetas_la_ultima_gana_y_la_huella_rehace_la_lista) {
    tiendas::Estado estado;
    UbisoftDePrueba u;
    const fs::path otra = u.m.ruta("D:\\Ubisoft\\Launcher");
    // The value ends in two backslashes; both must go for the path to equal otra.
    u.m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher", "InstallDir", "D:\\Ubisoft\\Launcher\\\\");
    EXPECT_EQ(tiendas::carpetas_ubisoft(), (std::vector<fs::path>{u.local, otra}));
    u.configuraciones_en(u.local, configuracion({{1, ajustes("Primero")}}));
    u.configuraciones_en(otra, configuracion({{1, ajustes("Segundo")}}));
    u.propiedad_en(u.local, "a", propiedad({propio(1), propio(2)}));
    // Product 2 is owned but has no configuration yet, so it has no name and is left out.
    EXPECT_EQ(nombres(tiendas::nombres_ubisoft(estado)), (std::vector<std::string>{"1=Segundo"}));

    u.configuraciones_en(otra, configuracion({{1, ajustes("Segundo")}, {2, ajustes("Nuevo")}}));
    // Moves the time well ahead, so the rewrite shows even on a file system with coarse time
    // stamps.
    fs::last_write_time(otra / "cache" / "configuration" / "configurations",
                        fs::last_write_time(otra / "cache" / "configuration" / "configurations") + std::chrono::seconds(3));
    u.propiedad_en(otra, "nuevo", propiedad({}));  // a new file alone changes the fingerprint too
    EXPECT_EQ(nombres(tiendas::nombres_ubisoft(estado)), (std::vector<std::string>{"1=Segundo", "2=Nuevo"}));
}

// An installed game needs an existing folder but no ownership, and its id need not be a number. Of
// the six keys, 6 points to a missing folder and 7 has no InstallDir, which leaves four.
TEST(Ubisoft, instalados_con_nombre_de_la_cache_o_de_su_carpeta) {
    tiendas::Estado estado;
    UbisoftDePrueba u;
    u.configuraciones_en(u.local, configuracion({{4, ajustes("Cuatro")}, {5, ajustes("DLC", "  is_dlc: yes\n")}}));
    u.propiedad_en(u.local, "a", propiedad({propio(4), propio(5)}));
    for (const char* d : {"D:\\Juegos\\Cuatro", "D:\\Juegos\\Letras", "D:\\Juegos\\Menos", "D:\\Juegos\\Cinco"})
        fs::create_directories(u.m.ruta(d));
    u.instalacion("4", "D:\\Juegos\\Cuatro\\");
    u.instalacion("abc", "D:\\Juegos\\Letras");
    u.instalacion("-4", "D:\\Juegos\\Menos");
    u.instalacion("5", "D:\\Juegos\\Cinco");
    u.instalacion("6", "D:\\Juegos\\NoExiste");
    u.m.clave("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs\\7");

    std::map<std::string, Juego> juegos;
    // emplace keeps the first game with an id, so the checks below see the first one returned.
    for (auto& j : tiendas::leer_ubisoft(estado)) juegos.emplace(j.id, j);
    ASSERT_EQ(juegos.size(), 4u);
    EXPECT_EQ(juegos["ubisoft:4"].nombre, "Cuatro");
    EXPECT_EQ(juegos["ubisoft:4"].carpeta, u.m.ruta("D:\\Juegos\\Cuatro").string());
    EXPECT_EQ(juegos["ubisoft:abc"].nombre, "Letras");
    EXPECT_EQ(juegos["ubisoft:-4"].nombre, "Menos");
    EXPECT_EQ(juegos["ubisoft:5"].nombre, "Cinco");  // an add-on has no name in the cache
    EXPECT_TRUE(juegos["ubisoft:4"].instalado);
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos["ubisoft:abc"].lanzador).texto, "uplay://launch/abc/0");
}

// A slash is legal in a registry key name. Left as it is, it would add parts to the link's path,
// and the question mark would start a query.
TEST(Ubisoft, id_de_instalacion_escapado_en_el_enlace) {
    tiendas::Estado estado;
    UbisoftDePrueba u;
    fs::create_directories(u.m.ruta("D:\\J"));
    u.instalacion("1/../../x?y", "D:\\J");
    auto juegos = tiendas::leer_ubisoft(estado);
    ASSERT_EQ(juegos.size(), 1u);
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos[0].lanzador).texto, "uplay://launch/1%2F..%2F..%2Fx%3Fy/0");
}
