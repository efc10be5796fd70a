// The RTMP wire layer (AMF0, chunking both ways) and one connection attempt against a scripted
// server on loopback.
#include "replay/directo/rtmp.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "rtmp_falso.hpp"

namespace {

using namespace replay::directo;

// The values step by 31 modulo 256. As 31 is odd, any 256 consecutive bytes are all different, so
// a byte lost or repeated inside a chunk shifts the rest and the comparison fails.
std::vector<std::uint8_t> serie(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + 1);
    return v;
}

// 10,000 bytes split as 4096 + 4096 + 1808, so the output is a 12-byte full header, the payload
// and two one-byte headers in between.
TEST(Trocear, un_mensaje_de_10000_bytes_en_trozos_de_4096) {
    const auto datos = serie(10'000);
    const auto t = trocear(6, 9, 1, 1000, datos, 4096);
    ASSERT_EQ(t.size(), 12u + 10'000 + 2);
    // A first byte of 6 is header format 0 in the top two bits and chunk stream 6 in the rest. The
    // eleven bytes after it are big-endian time 1000 (0x0003E8), length 10,000 (0x002710), type 9
    // and stream id 1, the only little-endian field.
    EXPECT_EQ(t[0], 6);
    EXPECT_EQ((std::vector<std::uint8_t>(t.begin() + 1, t.begin() + 12)),
              (std::vector<std::uint8_t>{0x00, 0x03, 0xE8, 0x00, 0x27, 0x10, 9, 1, 0, 0, 0}));
    // 0xC6 is format 3 (0xC0) with chunk stream 6: a continuation that repeats no field.
    EXPECT_EQ(t[12 + 4096], 0xC6);
    EXPECT_EQ(t[12 + 4096 + 1 + 4096], 0xC6);
    EXPECT_TRUE(std::equal(datos.begin(), datos.begin() + 4096, t.begin() + 12));
    // The last piece starts at payload byte 8192, which lands two bytes further on in the output
    // because two continuation headers precede it.
    EXPECT_TRUE(std::equal(datos.begin() + 8192, datos.end(), t.begin() + 12 + 4096 * 2 + 2));
}

// The header's time field has 24 bits, and its top value 0xFFFFFF is the mark for a 32-bit time
// that follows. So 16,777,214 still fits, while 16,777,215 already has to use the long form
// although it would fit in the bits.
TEST(Trocear, tiempo_extendido_en_cada_trozo) {
    struct Caso {
        std::uint32_t tiempo;
        bool extendido;
    };
    for (const auto c : {Caso{16'777'214, false}, Caso{16'777'215, true}, Caso{4'000'000'000u, true}}) {
        SCOPED_TRACE(c.tiempo);
        const auto t = trocear(4, 8, 1, c.tiempo, serie(300), 128);
        const std::size_t extra = c.extendido ? 4 : 0;
        // 300 bytes in chunks of 128 make 128 + 128 + 44, hence two continuations. Short form: 12
        // + 300 + 2 = 314. Extended: 16 + 300 + 2 * 5 = 326, as the four time bytes are repeated
        // after each continuation header.
        ASSERT_EQ(t.size(), 12 + extra + 300 + 2 * (1 + extra));
        const std::uint32_t campo = (t[1] << 16) | (t[2] << 8) | t[3];
        EXPECT_EQ(campo, c.extendido ? 0xFFFFFFu : c.tiempo);
        if (!c.extendido) continue;
        // The top byte is widened before its shift so that a value such as 0xEE, the first byte of
        // 4,000,000,000, does not go through a signed int's sign bit.
        auto leer32 = [&](std::size_t i) { return (std::uint32_t{t[i]} << 24) | (t[i + 1] << 16) | (t[i + 2] << 8) | t[i + 3]; };
        EXPECT_EQ(leer32(12), c.tiempo);
        // The first continuation comes after 12 header bytes, 4 of extended time and 128 of
        // payload.
        const std::size_t sep1 = 16 + 128;
        EXPECT_EQ(t[sep1], 0xC4);
        EXPECT_EQ(leer32(sep1 + 1), c.tiempo);
        // Five bytes to skip here: the continuation's one-byte header and its four bytes of time.
        const std::size_t sep2 = sep1 + 5 + 128;
        EXPECT_EQ(t[sep2], 0xC4);
        EXPECT_EQ(leer32(sep2 + 1), c.tiempo);
        // And it reads back whole with its time.
        LectorRtmp l;
        // The reader takes what it consumes out of the buffer, so it works on a copy. The buffer
        // ending empty shows that the repeated times were not mistaken for payload.
        std::vector<std::uint8_t> b = t;
        auto m = l.siguiente(b);
        ASSERT_TRUE(m && *m);
        EXPECT_EQ((*m)->tiempo, c.tiempo);
        EXPECT_EQ((*m)->datos, serie(300));
        EXPECT_TRUE(b.empty());
    }
}

// Joins byte runs in the order given, so that a test can lay out a wire stream one chunk per
// braces.
std::vector<std::uint8_t> unir(std::initializer_list<std::vector<std::uint8_t>> partes) {
    std::vector<std::uint8_t> r;
    for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST(LectorRtmp, reensambla_con_cabeceras_cortas_y_tamano_de_trozo) {
    LectorRtmp l;
    // Set Chunk Size 0 counts as 1: each later payload byte is its own chunk.
    auto b = unir({trocear(2, 1, 0, 0, std::vector<std::uint8_t>{0, 0, 0, 0}, 128),
                   {0x05, 0, 0, 10, 0, 0, 3, 20, 1, 0, 0, 0, 'a'}, {0xC5, 'b'}, {0xC5, 'c'},
                   // format 2: the same length and type, time delta 5
                   {0x85, 0, 0, 5, 'd'}, {0xC5, 'e'}, {0xC5, 'f'},
                   // format 3 at a message's start: the delta again
                   {0xC5, 'g'}, {0xC5, 'h'}});
    // Texts and times are gathered apart and compared at the end, which checks the number and the
    // order of the messages too.
    std::vector<std::string> textos;
    std::vector<std::uint32_t> tiempos;
    // The result has two levels: a failed outer value is a broken stream, while an empty inner one
    // only means that more bytes are needed. The loop ends on the second and fails the test on the
    // first.
    while (true) {
        auto m = l.siguiente(b);
        ASSERT_TRUE(m);
        if (!*m) break;
        textos.emplace_back((*m)->datos.begin(), (*m)->datos.end());
        tiempos.push_back((*m)->tiempo);
    }
    EXPECT_EQ(l.tam_chunk(), 1u);
    EXPECT_EQ(textos, (std::vector<std::string>{"abc", "def"}));
    // Format 0 carries an absolute time, 10. The format 2 header of the second message carries a
    // difference, so it is 10 + 5 = 15.
    EXPECT_EQ(tiempos, (std::vector<std::uint32_t>{10, 15}));
    // The third message is incomplete: its bytes wait.
    EXPECT_TRUE(b.empty());
    // The "g" and "h" chunks were taken from the buffer and live inside the reader, so the new
    // buffer holds just the missing third byte.
    b = {0xC5, 'i'};
    auto m = l.siguiente(b);
    ASSERT_TRUE(m && *m);
    EXPECT_EQ(std::string((*m)->datos.begin(), (*m)->datos.end()), "ghi");
    // A format 3 header that opens a message applies the last delta once more: 15 + 5 = 20. The
    // continuation chunks inside a message must not add it.
    EXPECT_EQ((*m)->tiempo, 20u);
}

TEST(LectorRtmp, ids_largos_y_trozos_partidos_esperan) {
    LectorRtmp l;
    // A low six-bit id of 0 announces the two-byte form, where the id is the next byte plus 64: 10
    // + 64 = 74. The whole message is 2 + 11 + 2 = 15 bytes in a single chunk.
    const auto entero = unir({{0x00, 10}, {0, 0, 1, 0, 0, 2, 18, 1, 0, 0, 0, 'o', 'k'}});  // chunk stream 74
    // Tries every proper prefix, from 0 to 14 bytes, each cut falling in the id, the header or the
    // payload.
    for (std::size_t corte = 0; corte < entero.size(); ++corte) {
        std::vector<std::uint8_t> b(entero.begin(), entero.begin() + static_cast<std::ptrdiff_t>(corte));
        auto m = l.siguiente(b);
        ASSERT_TRUE(m);
        EXPECT_FALSE(*m) << corte;
        // A chunk that is not whole must stay in the buffer untouched, or the caller would append
        // the next read behind a hole.
        EXPECT_EQ(b.size(), corte);
    }
    std::vector<std::uint8_t> b = entero;
    auto m = l.siguiente(b);
    ASSERT_TRUE(m && *m);
    EXPECT_EQ((*m)->tipo, 18);
    EXPECT_EQ((*m)->tiempo, 1u);
}

TEST(LectorRtmp, mas_de_64_mensajes_a_medias_corta) {
    // The first 128-byte piece of a 200-byte message on chunk stream `id` (two-byte form).
    auto primer_trozo = [](std::uint32_t id) {
        // Needs ids from 64 to 319 to fit the second byte: id 200 is written as 136. The length
        // says 200 and 128 bytes follow, so 72 stay owed and the message stays open.
        std::vector<std::uint8_t> t{0x00, static_cast<std::uint8_t>(id - 64), 0, 0, 0, 0, 0, 200, 9, 1, 0, 0, 0};
        const auto d = serie(128);
        t.insert(t.end(), d.begin(), d.end());
        return t;
    };
    LectorRtmp l;
    std::vector<std::uint8_t> b;
    // Ids 64 to 127 open exactly 64 messages, none finished. That many is still accepted, and all
    // their bytes are taken out of the buffer.
    for (std::uint32_t id = 64; id < 64 + 64; ++id) {
        const auto t = primer_trozo(id);
        b.insert(b.end(), t.begin(), t.end());
    }
    auto m = l.siguiente(b);
    ASSERT_TRUE(m);
    EXPECT_FALSE(*m);
    EXPECT_TRUE(b.empty());
    // The 65th open message, on an id not used so far, is the one that ends the connection.
    b = primer_trozo(200);
    m = l.siguiente(b);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.mensaje(), "Se ha cortado");
}

// Encodes one value of each kind the commands use and reads them back, then goes through single
// encodings by whether they decode at all.
TEST(Amf, ida_y_vuelta_y_lo_que_no_se_decodifica) {
    const std::vector<ValorAmf> v{
        ValorAmf::de_texto("connect"), ValorAmf::de_numero(1.5), ValorAmf{}, ValorAmf::de_booleano(true),
        ValorAmf::de_objeto({{"a", ValorAmf::de_lista({ValorAmf::de_texto("x"), ValorAmf::de_numero(2)})}})};
    const auto bytes = comando_amf(v);
    const auto d = decodificar_amf(bytes);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 5u);
    EXPECT_EQ((*d)[0].texto, "connect");
    EXPECT_EQ((*d)[1].numero, 1.5);
    EXPECT_EQ((*d)[2].tipo, ValorAmf::Tipo::nulo);
    EXPECT_TRUE((*d)[3].booleano);
    ASSERT_EQ((*d)[4].objeto.size(), 1u);
    // Goes down through the object's property to the list's second element, so nesting of two
    // containers survives the trip.
    EXPECT_EQ((*d)[4].objeto[0].valor.lista[1].numero, 2);

    struct Caso {
        const char* que;
        std::vector<std::uint8_t> bytes;
        bool decodifica;
    };
    std::vector<std::uint8_t> hondo;
    // Marker 0x0A with a count of 1 opens a strict array whose only element is the next one. A
    // hundred of them around a null nest too deeply for a decoder that bounds its recursion; the
    // ten below are accepted.
    for (int i = 0; i < 100; ++i) hondo.insert(hondo.end(), {0x0A, 0, 0, 0, 1});
    hondo.push_back(0x05);
    std::vector<std::uint8_t> llano;
    for (int i = 0; i < 10; ++i) llano.insert(llano.end(), {0x0A, 0, 0, 0, 1});
    llano.push_back(0x05);
    const Caso casos[] = {
        {"undefined", {0x06}, true},
        {"long string", {0x0C, 0, 0, 0, 2, 'h', 'i'}, true},
        {"ecma array", {0x08, 0, 0, 0, 9, 0, 1, 'k', 0x05, 0, 0, 9}, true},
        {"date", {0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"reference", {0x07, 0, 1}, false},
        {"object end out of place", {0x09}, false},
        {"string cut short", {0x02, 0, 5, 'a'}, false},
        {"object without end", {0x03, 0, 1, 'k', 0x05}, false},
        {"nested too deep", hondo, false},
        {"nested a little", llano, true},
    };
    // Checks only whether decoding succeeds; the case's name is printed on a mismatch.
    for (const auto& c : casos) EXPECT_EQ(decodificar_amf(c.bytes).has_value(), c.decodifica) << c.que;
    // A strict array keeps its first 1000 values.
    std::vector<std::uint8_t> larga{0x0A, 0, 0, 0x04, 0xB0};
    // The header announces 0x04B0 = 1200 elements and all of them are there. Reading succeeds with
    // the list shortened, so a long array is not by itself an error.
    for (int i = 0; i < 1200; ++i) larga.push_back(0x05);
    const auto l = decodificar_amf(larga);
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)[0].lista.size(), 1000u);
}

// A server's answer costs far more decoded than on the wire (an empty property is three bytes):
// the properties of an object and the values of a message are bounded, so 16 MiB of them is
// refused rather than grown into gigabytes.
TEST(Amf, las_bombas_de_propiedades_y_valores_se_rechazan) {
    // The string "_result" and an object whose properties each take three bytes: a two-byte key
    // length of 0 and a null. The end is an empty key followed by marker 9.
    auto objeto = [](std::size_t propiedades) {
        std::vector<std::uint8_t> d{0x02, 0, 7, '_', 'r', 'e', 's', 'u', 'l', 't', 0x03};
        for (std::size_t i = 0; i < propiedades; ++i) d.insert(d.end(), {0, 0, 0x05});
        d.insert(d.end(), {0, 0, 9});
        return d;
    };
    // Each byte is a whole top-level null, so n bytes decode to n values.
    auto nulos = [](std::size_t n) { return std::vector<std::uint8_t>(n, 0x05); };
    // Marker, four-byte big-endian count and that many nulls: n + 5 bytes in all.
    auto lista = [](std::uint32_t n) {
        std::vector<std::uint8_t> d{0x0A, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                    static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        d.insert(d.end(), n, 0x05);
        return d;
    };
    struct Caso {
        const char* que;
        std::vector<std::uint8_t> bytes;
        bool decodifica;
    };
    // The property limit is pinned on both sides, 1024 in and 1025 out. The array of a million is
    // refused outright, unlike the one of 1200 in the test above, which is shortened.
    const Caso casos[] = {
        {"an answer's object", objeto(40), true},
        {"1024 properties", objeto(1024), true},
        {"1025 properties", objeto(1025), false},
        {"a million empty properties", objeto(1'000'000), false},
        {"16000 values", nulos(16000), true},
        {"a million values", nulos(1'000'000), false},
        {"a strict array of a million", lista(1'000'000), false},
    };
    for (const auto& c : casos) EXPECT_EQ(decodificar_amf(c.bytes).has_value(), c.decodifica) << c.que;
}

// Messages in assembly on many chunk streams are bounded as a whole, not only one by one.
TEST(LectorRtmp, lo_que_se_monta_en_todos_los_flujos_a_la_vez_tiene_tope) {
    // 8 MiB, half of the largest length that the 24-bit field can announce, so one chunk fills
    // half of a message.
    constexpr std::uint32_t kTrozo = 8u << 20;
    LectorRtmp l;
    std::vector<std::uint8_t> b{0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0};
    // Appends the new size big-endian as the four-byte payload of a Set Chunk Size message.
    // Without it the reader would go on cutting at 128 bytes.
    for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(kTrozo >> (8 * k)));
    auto m = l.siguiente(b);
    ASSERT_TRUE(m);
    ASSERT_EQ(l.tam_chunk(), kTrozo);
    // The first half of a 16 MiB message on each of chunk streams 3, 4, 5, ...
    auto mitad = [&](std::uint8_t id) {
        // The length 0xFFFFFF is 16,777,215; after 8,388,608 bytes the message still lacks
        // 8,388,607, so it remains in assembly.
        std::vector<std::uint8_t> t{id, 0, 0, 0, 0xFF, 0xFF, 0xFF, 18, 1, 0, 0, 0};
        t.resize(t.size() + kTrozo, 0x05);
        return t;
    };
    // Streams 3 to 6 hold 4 * 8 = 32 MiB between them and are still accepted.
    for (std::uint8_t id = 3; id < 7; ++id) {
        b = mitad(id);
        m = l.siguiente(b);
        ASSERT_TRUE(m) << int(id);
        EXPECT_FALSE(*m);
        EXPECT_TRUE(b.empty());
    }
    // The fifth half would bring the total to 40 MiB. Just five messages are open, well below the
    // limit of 64, so it is the sum of bytes that is refused here.
    b = mitad(7);
    m = l.siguiente(b);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.mensaje(), "Se ha cortado");
}

// ---- one connection attempt ---------------------------------------------------------------------

struct Intento {
    explicit Intento(prueba_rtmp::Guion g = {}) : servidor(std::move(g)) {}
    prueba_rtmp::ServidorRtmpFalso servidor;
    plataforma::prueba::NombresLocales nombres;
    // Built on each call because the port is the one the scripted server got when it was
    // constructed.
    DestinoRtmp destino() const {
        return DestinoRtmp{"rtmp://rtmp.test:" + std::to_string(servidor.puerto()) + "/app", "rtmp.test", "app",
                           servidor.puerto(), false};
    }
};

// Takes message type 20, the AMF0 command, and its first value as the name. One that does not
// decode becomes "?" instead of vanishing, so the order compared by a test still shows it.
std::vector<std::string> nombres_de_comandos(const prueba_rtmp::Sesion& s) {
    std::vector<std::string> r;
    for (const auto& m : s.mensajes) {
        if (m.tipo != 20) continue;
        const auto v = prueba_rtmp::valores(m);
        r.push_back(v.empty() ? "?" : v[0].texto);
    }
    return r;
}

// Returns the first command with that name, or an empty vector if there is none; check the size
// before indexing.
std::vector<ValorAmf> comando(const prueba_rtmp::Sesion& s, const std::string& nombre) {
    for (const auto& m : s.mensajes) {
        auto v = prueba_rtmp::valores(m);
        if (m.tipo == 20 && !v.empty() && v[0].texto == nombre) return v;
    }
    return {};
}

TEST(ConexionRtmp, secuencia_completa_con_un_servidor_que_acepta) {
    prueba_rtmp::Guion g;
    // Differs from the script's default of 1, so the assertions below prove that the id comes from
    // the createStream answer.
    g.id_flujo = 7;
    // A ping request right after S2, in the same segment.
    g.tras_s2 = trocear(2, 4, 0, 0, std::vector<std::uint8_t>{0, 6, 0xDE, 0xAD, 0xBE, 0xEF}, 128);
    Intento i(g);
    ConexionRtmp c;
    // The result is the failure, if any: empty means that the connection is publishing and `c` has
    // been filled in.
    const auto f = conectar_rtmp(i.destino(), "clave-secreta", false, c);
    ASSERT_FALSE(f) << f->texto;
    EXPECT_EQ(c.id_flujo, 7u);
    EXPECT_EQ(c.tam_salida, 4096u);
    // The server records on its own thread, so the attempt can return before the pong has been
    // noted there. The session is copied only after that.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return i.servidor.sesiones().size() == 1 && i.servidor.sesiones()[0].pong; }));
    const auto s = i.servidor.sesiones()[0];
    // C1: time 0, four zero bytes, then the generator's bytes; C2 copies S1.
    EXPECT_EQ((std::vector<std::uint8_t>(s.c1.begin(), s.c1.begin() + 8)), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(s.c2, s.s1);
    // Set Chunk Size 4096 comes first, right after C2.
    ASSERT_GE(s.crudo.size(), 16u);
    // A 12-byte header on chunk stream 2, type 1, length 4, then 0x00001000 = 4096.
    EXPECT_EQ((std::vector<std::uint8_t>(s.crudo.begin(), s.crudo.begin() + 16)),
              (std::vector<std::uint8_t>{0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0x10, 0}));
    EXPECT_EQ(nombres_de_comandos(s),
              (std::vector<std::string>{"connect", "releaseStream", "FCPublish", "createStream", "publish"}));
    const auto conectar = comando(s, "connect");
    ASSERT_EQ(conectar.size(), 3u);
    // Four properties when the extended formats flag is false; a fifth appears when it is true.
    ASSERT_EQ(conectar[2].objeto.size(), 4u);
    EXPECT_EQ(conectar[2].objeto[0].clave, "app");
    EXPECT_EQ(conectar[2].objeto[0].valor.texto, "app");
    EXPECT_EQ(conectar[2].objeto[1].valor.texto, "nonprivate");
    EXPECT_EQ(conectar[2].objeto[2].valor.texto, "FMLE/3.0 (compatible; Vornelle Kestrun)");
    EXPECT_EQ(conectar[2].objeto[3].valor.texto, i.destino().direccion);
    const auto& publicar = s.mensajes.back();
    EXPECT_EQ(publicar.id_mensaje, 7u);
    const auto p = prueba_rtmp::valores(publicar);
    ASSERT_EQ(p.size(), 5u);
    // The publish is the fifth command sent, and its transaction number is 5.
    EXPECT_EQ(p[1].numero, 5);
    EXPECT_EQ(p[3].texto, "clave-secreta");
    EXPECT_EQ(p[4].texto, "live");
    // The ping's answer carries the same value.
    const auto pong = std::find_if(s.mensajes.begin(), s.mensajes.end(), [](const MensajeRtmp& m) { return m.tipo == 4; });
    ASSERT_NE(pong, s.mensajes.end());
    // Event 6 is a ping request and 7 its response; the four bytes after it must come back
    // unchanged.
    EXPECT_EQ(pong->datos, (std::vector<std::uint8_t>{0, 7, 0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(ConexionRtmp, c1_sale_del_xorshift_sembrado_con_la_hora) {
    // Has to exist before the attempt, as the generator takes its seed from the clock.
    nucleo::reloj::RelojFalso reloj;  // 1,750,000,000 s: a known seed
    Intento i;
    ConexionRtmp c;
    ASSERT_FALSE(conectar_rtmp(i.destino(), "k", false, c));
    const std::uint64_t ms = 1'750'000'000'000ULL;
    // The low 32 bits of the time are 1,948,310,528; setting the last bit gives 1,948,310,529. The
    // bit matters because a xorshift started at zero never leaves zero.
    auto x = static_cast<std::uint32_t>(ms) | 1u;
    const auto c1 = i.servidor.sesiones()[0].c1;
    ASSERT_EQ(c1.size(), 1536u);
    // Skips the time and the four zero bytes. Each further byte is the low byte of the state after
    // a full step, so the 1536 bytes take 1528 steps.
    for (std::size_t k = 8; k < c1.size(); ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ASSERT_EQ(c1[k], static_cast<std::uint8_t>(x)) << k;
    }
}

// With the flag set, the connect object gains a list of formats, and its order is part of what is
// checked.
TEST(ConexionRtmp, lista_de_formatos_cuando_no_es_h264) {
    Intento i;
    ConexionRtmp c;
    ASSERT_FALSE(conectar_rtmp(i.destino(), "k", true, c));
    const auto v = comando(i.servidor.sesiones()[0], "connect");
    ASSERT_EQ(v[2].objeto.size(), 5u);
    EXPECT_EQ(v[2].objeto[4].clave, "fourCcList");
    ASSERT_EQ(v[2].objeto[4].valor.lista.size(), 3u);
    EXPECT_EQ(v[2].objeto[4].valor.lista[0].texto, "av01");
    EXPECT_EQ(v[2].objeto[4].valor.lista[1].texto, "hvc1");
    EXPECT_EQ(v[2].objeto[4].valor.lista[2].texto, "avc1");
}

// `rechazo` depends on how far the attempt got: a failure in the handshake or in connect leaves it
// false, one answering the publish sets it. The two cases in which the server just closes have the
// same text and differ in this alone.
TEST(ConexionRtmp, respuestas_del_servidor) {
    struct Caso {
        const char* que;
        prueba_rtmp::Guion guion;
        std::optional<std::string> error;
        bool rechazo;
        std::uint32_t id_flujo;
    };
    // Starts from the default script and lets the callback change one field, so each case departs
    // from an accepting server in a single point.
    auto guion = [](auto f) {
        prueba_rtmp::Guion g;
        f(g);
        return g;
    };
    const Caso casos[] = {
        {"S0 = 6", guion([](auto& g) { g.s0 = 6; }), "RTMP 6", false, 0},
        {"connect con _error", guion([](auto& g) { g.error_connect = "NetConnection.Connect.Rejected"; }),
         "NetConnection.Connect.Rejected", false, 0},
        {"createStream sin numero", guion([](auto& g) { g.numero_en_create = false; }), std::nullopt, false, 1},
        {"BadName", guion([](auto& g) { g.estado_publicar = "NetStream.Publish.BadName"; }), "NetStream.Publish.BadName", true, 0},
        {"la clave en el codigo", guion([](auto& g) { g.estado_publicar = "NetStream.Publish.Denied k-123"; }),
         "NetStream.Publish.Denied ***", true, 0},
        {"cierra sin saludo", guion([](auto& g) { g.cerrar_sin_saludo = true; }), "el servidor ha cerrado la conexión", false, 0},
        {"cuelga al publicar", guion([](auto& g) { g.colgar_al_publicar = true; }), "el servidor ha cerrado la conexión", true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Intento i(c.guion);
        ConexionRtmp x;
        // The key is the same text that one of the scripted codes contains; the failure must show
        // it as "***".
        const auto f = conectar_rtmp(i.destino(), "k-123", false, x);
        if (!c.error) {
            ASSERT_FALSE(f) << f->texto;
            // A createStream answer without a number is not an error: the stream id falls back to
            // 1.
            EXPECT_EQ(x.id_flujo, c.id_flujo);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->texto, *c.error);
        EXPECT_EQ(f->rechazo, c.rechazo);
    }
}

TEST(ConexionRtmp, sin_estado_tras_publish_cuenta_como_empezado_a_los_10_segundos) {
    nucleo::reloj::RelojFalso reloj;
    prueba_rtmp::Guion g;
    // No value here means that the server receives the publish and never answers it.
    g.estado_publicar.reset();
    Intento i(g);
    std::atomic<bool> listo{false};
    std::thread avanza([&] {
        apoyo::esperar_hasta([&] {
            const auto s = i.servidor.sesiones();
            // The publish is recognised by its five values. `listo` also ends the wait, in case
            // the attempt finishes before reaching the publish.
            return listo.load() || (!s.empty() && !s[0].mensajes.empty() && prueba_rtmp::valores(s[0].mensajes.back()).size() == 5);
        });
        // The server sees the publish before the client starts its wait: a step taken before the
        // wait's deadline is set does not reach it, so the clock steps again until the wait ends.
        while (!listo.load()) {
            // One millisecond past the ten seconds, so a single step is enough once the deadline
            // has been set.
            reloj->avanzar(std::chrono::milliseconds(10'001));
            apoyo::esperar_hasta([&] { return listo.load(); }, std::chrono::seconds(2));
        }
    });
    ConexionRtmp c;
    const auto f = conectar_rtmp(i.destino(), "k", false, c);
    // Must be set before the join, since the helper thread loops until it sees it.
    listo = true;
    avanza.join();
    EXPECT_FALSE(f) << f->texto;
}

TEST(ConexionRtmp, sin_direccion) {
    struct SinNombres final : plataforma::red::Nombres {
        plataforma::red::Resolucion buscar(const std::string&, std::uint16_t) override { return {}; }
    };
    // Replaces the resolver for the whole process with one that finds no address, so the attempt
    // fails before any socket is connected.
    plataforma::red::fijar_nombres(std::make_shared<SinNombres>());
    ConexionRtmp c;
    const auto f = conectar_rtmp(DestinoRtmp{"rtmp://x.test/app", "x.test", "app", 1935, false}, "k", false, c);
    // Put back before the assertions: a failing ASSERT leaves the test at once and the tests after
    // it would inherit the empty resolver.
    plataforma::red::fijar_nombres(nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->texto, "no se encuentra el servidor");
    EXPECT_FALSE(f->rechazo);
}

}  // namespace
