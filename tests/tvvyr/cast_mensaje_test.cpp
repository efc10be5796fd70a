// The Cast V2 record: its exact bytes, what a receiver's records decode to, the records dropped
// whole, and frames cut and joined by the reads.
#include <gtest/gtest.h>

#include "tvvyr/cast/mensaje.hpp"

namespace {

namespace cast = tvvyr::cast;
using Bytes = std::vector<std::uint8_t>;

// Returns one field alone, key and length included, so records can be put together piece by piece.
// The key is the number shifted left three bits plus wire type 2: field 4 starts with 0x22 and
// field 6 with 0x32.
Bytes campo(std::uint32_t n, std::string_view v) {
    Bytes b;
    cast::escribir_campo(n, v, b);
    return b;
}

Bytes unir(std::initializer_list<Bytes> partes) {
    Bytes b;
    for (const auto& p : partes) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Adds the four-byte big-endian length in front of a record. The length leaves out its own four
// bytes, so a 300-byte record starts 00 00 01 2C.
Bytes con_largo(const Bytes& m) {
    const auto n = static_cast<std::uint32_t>(m.size());
    return unir({Bytes{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(n)},
                 m});
}

// A record in the receiver-to-PC direction, with source and destination swapped from what `trama`
// writes. The raw pairs are varint fields: 0x08 is field 1 and 0x28 is field 5, both with value 0.
Bytes de_receptor(std::string_view espacio, std::string_view carga) {
    return unir({Bytes{0x08, 0x00}, campo(2, "receiver-0"), campo(3, "sender-0"), campo(4, espacio), Bytes{0x28, 0x00}, campo(6, carga)});
}

TEST(CastMensaje, connect_a_receiver_0_byte_a_byte) {
    Json carga = Json::object();
    carga["type"] = "CONNECT";
    const auto t = cast::trama("receiver-0", cast::kEspacioConexion, carga);
    const std::string ns = cast::kEspacioConexion;
    const std::string json = R"({"type":"CONNECT"})";
    // Built by hand rather than with `campo`, so an error in the field writer cannot appear on
    // both sides of the comparison. 0x12 is the key of field 2 and 0x08 the length of "sender-0".
    Bytes m{0x08, 0x00, 0x12, 0x08};
    m.insert(m.end(), {'s', 'e', 'n', 'd', 'e', 'r', '-', '0', 0x1A, 10});
    for (char c : std::string("receiver-0")) m.push_back(static_cast<std::uint8_t>(c));
    m.push_back(0x22);
    // One byte is a whole varint length only below 128, so this expectation needs a namespace
    // shorter than that.
    m.push_back(static_cast<std::uint8_t>(ns.size()));
    m.insert(m.end(), ns.begin(), ns.end());
    m.insert(m.end(), {0x28, 0x00, 0x32, static_cast<std::uint8_t>(json.size())});
    m.insert(m.end(), json.begin(), json.end());
    EXPECT_EQ(t, con_largo(m));

    // `decodificar` takes the bare record, so the four length bytes are skipped first.
    auto vuelta = cast::decodificar(std::span(t).subspan(4));
    ASSERT_TRUE(vuelta);
    EXPECT_EQ(vuelta->origen, "sender-0");
    EXPECT_EQ(vuelta->destino, "receiver-0");
    EXPECT_EQ(vuelta->espacio, ns);
    EXPECT_EQ(vuelta->carga, carga);
}

TEST(CastMensaje, varint_de_varios_bytes) {
    // Seven bits go in each byte, lowest first, with the top bit set while more follow. 300 is 2 *
    // 128 + 44, so 44 | 0x80 gives 0xAC and then 0x02. UINT64_MAX fills nine bytes with 63 bits
    // and leaves one bit for the tenth.
    for (auto [valor, esperado] : {std::pair<std::uint64_t, Bytes>{0, {0}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
                                   {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}}) {
        Bytes b;
        cast::escribir_varint(valor, b);
        EXPECT_EQ(b, esperado) << valor;
    }
    // A 200-byte payload needs a two-byte length.
    const auto largo = campo(6, std::string(200, 'x'));
    EXPECT_EQ(Bytes(largo.begin(), largo.begin() + 3), (Bytes{0x32, 0xC8, 0x01}));
}

TEST(CastMensaje, campos_que_se_saltan_y_registros_que_se_tiran) {
    const std::string ns = cast::kEspacioLatido;
    // `espacio` and `carga` are compared only when `leido` is true. A null `carga` covers both an
    // absent payload and one that cannot be parsed, so neither makes the record unreadable.
    struct Caso {
        const char* que;
        Bytes bytes;
        bool leido;
        std::string espacio;
        Json carga;
    } casos[] = {
        {"unknown fields of every kept wire type are skipped",
         unir({Bytes{0x38, 0x96, 0x01}, Bytes{0x41, 1, 2, 3, 4, 5, 6, 7, 8}, Bytes{0x4D, 1, 2, 3, 4}, campo(9, "x"), campo(4, ns),
               campo(6, R"({"type":"PING"})")}),
         true, ns, Json{{"type", "PING"}}},
        {"a later field replaces the earlier", unir({campo(4, "a"), campo(4, ns)}), true, ns, nullptr},
        {"payload that is not JSON is null", unir({campo(4, ns), campo(6, "{no")}), true, ns, nullptr},
        {"empty record", {}, true, "", nullptr},
        {"invalid UTF-8 is replaced", campo(4, "a\xFF"), true, "a\xEF\xBF\xBD", nullptr},
        {"group (wire type 3)", unir({campo(4, ns), Bytes{0x5B}}), false, "", nullptr},
        {"wire type 4", Bytes{0x0C}, false, "", nullptr},
        {"wire type 6", Bytes{0x0E}, false, "", nullptr},
        {"wire type 7", Bytes{0x0F}, false, "", nullptr},
        {"key varint of 11 bytes", Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, false, "", nullptr},
        {"field past the end", Bytes{0x22, 0x05, 'a'}, false, "", nullptr},
        {"length of 2^64 - 1", Bytes{0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, "", nullptr},
        {"fixed64 cut short", Bytes{0x41, 1, 2}, false, "", nullptr},
    };
    for (const auto& c : casos) {
        auto m = cast::decodificar(c.bytes);
        // Must be an ASSERT: past it, `m` is known to match `leido`, and a wrongly dropped record
        // cannot pass through the `continue` below.
        ASSERT_EQ(m.has_value(), c.leido) << c.que;
        if (!m) continue;
        EXPECT_EQ(m->espacio, c.espacio) << c.que;
        EXPECT_EQ(m->carga, c.carga) << c.que;
    }
}

TEST(CastMensaje, tramas_juntas_partidas_y_malas) {
    const auto a = con_largo(de_receptor(cast::kEspacioLatido, R"({"type":"PING"})"));
    // The length prefix is right and only the record inside is bad (0x5B opens a group), so the
    // reader still knows where the next frame starts.
    const auto malo = con_largo(unir({campo(4, "x"), Bytes{0x5B}}));
    const auto b = con_largo(de_receptor(cast::kEspacioReceptor, R"({"type":"RECEIVER_STATUS"})"));
    const auto todo = unir({a, malo, b});

    // Everything in one read: the bad record between is dropped, both others come in order.
    cast::Tramas juntas;
    juntas.agregar(todo);
    std::vector<cast::Mensaje> m;
    ASSERT_TRUE(juntas.extraer(m));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].carga["type"], "PING");
    EXPECT_EQ(m[1].carga["type"], "RECEIVER_STATUS");
    EXPECT_EQ(juntas.pendientes(), 0u);

    // Byte by byte: each message appears exactly when its last byte has arrived.
    cast::Tramas partidas;
    std::vector<std::size_t> al_llegar;
    // `i + 1` is the number of bytes fed so far. The bad frame adds no entry, which leaves two:
    // the end of `a` and the end of the whole stream.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        partidas.agregar(std::span(todo).subspan(i, 1));
        std::vector<cast::Mensaje> r;
        // An incomplete frame is not an error: `extraer` returns true and gives nothing until the
        // rest arrives.
        ASSERT_TRUE(partidas.extraer(r));
        for (std::size_t k = 0; k < r.size(); ++k) al_llegar.push_back(i + 1);
    }
    EXPECT_EQ(al_llegar, (std::vector<std::size_t>{a.size(), todo.size()}));
}

TEST(CastMensaje, un_mebibyte_se_espera_uno_mas_corta_la_conexion) {
    cast::Tramas justo;
    // The prefix 00 10 00 00 announces 1,048,576 bytes, exactly the limit, and only one byte of
    // the body follows. The five pending bytes are the prefix and that one.
    justo.agregar(Bytes{0x00, 0x10, 0x00, 0x00, 0x08});
    std::vector<cast::Mensaje> m;
    EXPECT_TRUE(justo.extraer(m));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(justo.pendientes(), 5u);  // awaited, not thrown away

    cast::Tramas demasiado;
    const auto bueno = con_largo(de_receptor(cast::kEspacioLatido, R"({"type":"PING"})"));
    // One byte over the limit, between two good frames. The second good one must not come out:
    // after the refusal the buffer is emptied and reading does not resume further on.
    demasiado.agregar(unir({bueno, Bytes{0x00, 0x10, 0x00, 0x01, 0x08}, bueno}));
    EXPECT_FALSE(demasiado.extraer(m));
    EXPECT_EQ(m.size(), 1u);  // what came before it was still read
    EXPECT_EQ(demasiado.pendientes(), 0u);
}

}  // namespace
