// The Chromecast search's reading of DNS packets: names with pointers and their bounds, the
// records a receiver sends, the broken packets it must survive, and the final list's order.
#include <gtest/gtest.h>

#include "paquete_dns.hpp"
#include "tvvyr/cast/descubrir.hpp"

namespace {

using namespace prueba_dns;
using tvvyr::Equipo;
namespace cast = tvvyr::cast;

constexpr std::uint32_t kOrigen = (192u << 24) | (168u << 16) | (77u << 8) | 9u;  // 192.168.77.9

TEST(CastDescubrir, la_pregunta_es_ptr_del_servicio_con_respuesta_directa) {
    const auto q = cast::consulta();
    Bytes esperado{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    auto n = nombre("_googlecast._tcp.local");
    esperado.insert(esperado.end(), n.begin(), n.end());
    esperado.insert(esperado.end(), {0x00, 0x0C, 0x80, 0x01});
    EXPECT_EQ(Bytes(q.begin(), q.end()), esperado);
}

TEST(CastDescubrir, nombres_con_punteros_y_sus_limites) {
    // "b.c" at 12; "a" + pointer to it at 17; a pointer to itself at 21; a pointer whose second
    // byte is missing at the end.
    Bytes p(12, 0);
    auto bc = nombre("b.c");
    p.insert(p.end(), bc.begin(), bc.end());  // 12..16
    p.insert(p.end(), {1, 'a', 0xC0, 12});    // 17..20
    p.insert(p.end(), {0xC0, 21});            // 21..22
    p.insert(p.end(), {3, 0xFF, 'x', 'y', 0});  // 23..27: invalid UTF-8
    p.insert(p.end(), {5, 'x'});              // 28..29: a label past the end
    struct Caso {
        std::size_t desde;
        std::optional<std::pair<std::string, std::size_t>> esperado;
    } casos[] = {
        {12, {{"b.c", 17}}},
        {17, {{"a.b.c", 21}}},        // resumes after the pointer, not after the name it led to
        {21, std::nullopt},           // a loop ends at the 64th pointer
        {23, {{"\xEF\xBF\xBDxy", 28}}},
        {28, std::nullopt},
        {p.size(), std::nullopt},
    };
    for (const auto& c : casos) {
        auto n = cast::leer_nombre(p, c.desde);
        ASSERT_EQ(n.has_value(), c.esperado.has_value()) << c.desde;
        if (n) {
            EXPECT_EQ(n->texto, c.esperado->first) << c.desde;
            EXPECT_EQ(n->siguiente, c.esperado->second) << c.desde;
        }
    }
    Bytes corto(12, 0);
    corto.push_back(0xC0);  // its second byte is outside the packet
    EXPECT_FALSE(cast::leer_nombre(corto, 12));
    EXPECT_EQ(cast::leer_nombre(Bytes(13, 0), 12)->texto, "");
}

TEST(CastDescubrir, sesenta_y_tres_etiquetas_se_leen_la_sexagesimo_cuarta_no) {
    for (auto [etiquetas, legible] : {std::pair{63, true}, {64, false}, {65, false}}) {
        Bytes p(12, 0);
        for (int i = 0; i < etiquetas; ++i) p.insert(p.end(), {1, 'x'});
        p.push_back(0);
        EXPECT_EQ(cast::leer_nombre(p, 12).has_value(), legible) << etiquetas;
    }
    // A chain of 62 labels and a pointer to one more label: 64 steps in all.
    Bytes p(12, 0);
    p.insert(p.end(), {1, 'z', 0});  // 12
    for (int i = 0; i < 62; ++i) p.insert(p.end(), {1, 'x'});
    p.insert(p.end(), {0xC0, 12});
    EXPECT_FALSE(cast::leer_nombre(p, 15));
}

TEST(CastDescubrir, una_respuesta_completa_da_el_equipo) {
    auto p = respuesta("Chromecast-abc", {"id=abc123", "fn=Sala de estar", "md=Chromecast Ultra", "ve=05"}, 8009, "abc.local",
                       a(192, 168, 77, 20));
    auto v = cast::leer_paquete(p, kOrigen);
    EXPECT_EQ(describir(v), "[abc123|Sala de estar|Chromecast Ultra|192.168.77.20:8009]");
}

TEST(CastDescubrir, reglas_de_cada_registro) {
    const std::string inst = "Tele._googlecast._tcp.local";
    struct Caso {
        const char* que;
        Bytes paquete;
        std::string esperado;
    } casos[] = {
        {"no SRV: 8009 and the sender's address",
         Paquete().registro("_googlecast._tcp.local", 12, nombre(inst)).registro(inst, 16, txt({"fn=Tele"})).registro("x.local", 1, a(10, 0, 0, 1)).bytes(),
         "[Tele|Tele||192.168.77.9:8009]"},
        {"SRV port 0 is 8009", Paquete().registro(inst, 33, srv(0, "t.local")).registro("T.LOCAL", 1, a(10, 0, 0, 2)).bytes(),
         "[Tele|Tele||10.0.0.2:8009]"},
        {"fn of spaces, empty id, keys in capitals",
         Paquete().registro(inst, 16, txt({"FN= \t ", "Id=", "MD=Nest"})).bytes(), "[|Tele|Nest|192.168.77.9:8009]"},
        {"strings without =, empty key, later values win, two TXT records add up",
         Paquete().registro(inst, 16, txt({"fn", "=x", "fn=Uno", "md="})).registro(inst, 16, txt({"fn=Dos", "id=7"})).bytes(),
         "[7|Dos||192.168.77.9:8009]"},
        {"a string past the record's length ends it",
         Paquete().registro(inst, 16, Bytes{6, 'f', 'n', '=', 'U', 'n', 'o', 9, 'm', 'd', '=', 'x'}).bytes(),
         "[Tele|Uno||192.168.77.9:8009]"},
        {"SRV shorter than 7 bytes and A not 4 bytes are ignored",
         Paquete().registro("_googlecast._tcp.local", 12, nombre(inst)).registro(inst, 33, Bytes{0, 0, 0, 0, 0x1F, 0x49}).registro("", 1, Bytes{1, 2, 3}).bytes(),
         "[Tele|Tele||192.168.77.9:8009]"},
        {"the same instance twice, any case, is one device; other services are not ours",
         Paquete().registro("_googlecast._tcp.local", 12, nombre(inst)).registro("_GoogleCast._TCP.local", 12, nombre("TELE._googlecast._tcp.local"))
             .registro("_airplay._tcp.local", 12, nombre("Otro._airplay._tcp.local")).registro("Otro._airplay._tcp.local", 33, srv(7000, "o.local")).bytes(),
         "[Tele|Tele||192.168.77.9:8009]"},
        {"fewer than 12 bytes", Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(describir(cast::leer_paquete(c.paquete, kOrigen)), c.esperado) << c.que;
}

TEST(CastDescubrir, un_paquete_roto_da_lo_que_llevaba_antes_del_fallo) {
    const std::string uno = "Uno._googlecast._tcp.local", dos = "Dos._googlecast._tcp.local";
    // A record whose owner is a pointer loop: the first device stays, the one after is lost.
    Paquete lazo;
    lazo.registro(uno, 16, txt({"fn=Uno"}));
    const auto aqui = lazo.posicion();
    lazo.registro_crudo(Bytes{0xC0, static_cast<std::uint8_t>(aqui)}, 16, txt({"fn=Lazo"}));
    lazo.registro(dos, 16, txt({"fn=Dos"}));
    EXPECT_EQ(describir(cast::leer_paquete(lazo.bytes(), kOrigen)), "[Uno|Uno||192.168.77.9:8009]");

    // Counts that promise more than the packet holds, and data that runs past the end.
    auto truncado = Paquete().registro(uno, 16, txt({"fn=Uno"})).registro(dos, 16, txt({"fn=Dos"})).contar(0, 9).bytes();
    truncado.resize(truncado.size() - 3);
    EXPECT_EQ(describir(cast::leer_paquete(truncado, kOrigen)), "[Uno|Uno||192.168.77.9:8009]");

    // A question that cannot be read throws the whole packet away.
    auto mala = Paquete().pregunta_cruda(Bytes{0xC0, 12}).registro(uno, 16, txt({"fn=Uno"})).bytes();
    EXPECT_EQ(describir(cast::leer_paquete(mala, kOrigen)), "");

    // The query itself, looped back, yields nothing.
    const auto q = cast::consulta();
    EXPECT_TRUE(cast::leer_paquete(Bytes(q.begin(), q.end()), kOrigen).empty());
}

TEST(CastDescubrir, lista_final_sin_repetidos_y_por_nombre) {
    std::vector<Equipo> v{{"b1", "b", "", "10.0.0.1", 8009, ""},  {"a1", "A", "", "10.0.0.2", 8009, ""},
                          {"B1", "otra b", "", "10.0.0.9", 1, ""}, {"c1", "c", "", "10.0.0.3", 8009, ""},
                          {"b2", "B", "", "10.0.0.4", 8009, ""}};
    cast::ordenar_equipos(v);
    EXPECT_EQ(describir(v), "[a1|A||10.0.0.2:8009][b1|b||10.0.0.1:8009][b2|B||10.0.0.4:8009][c1|c||10.0.0.3:8009]");
}

TEST(CastDescubrir, segundos_entre_dos_y_quince) {
    for (auto [pedido, usado] : {std::pair<std::uint64_t, std::uint64_t>{0, 2}, {1, 2}, {2, 2}, {4, 4}, {15, 15}, {100, 15}, {UINT64_MAX, 15}})
        EXPECT_EQ(cast::limitar_segundos(pedido), usado) << pedido;
}

}  // namespace
