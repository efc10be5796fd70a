// The alert intake: the user's settings, the name cleaning, repeats, bursts and the queue's bound.
#include "apoyo/grabador.hpp"
#include "replay/alertas.hpp"

#include <gtest/gtest.h>

#include "nucleo/contexto.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"

namespace {

using replay::alertas::Alerta;
namespace al = replay::alertas;

// Every test gets a fresh context through ambito, and the counts below start from an empty queue.
// State left over from another test, such as a remembered id, would change what counts as a
// repeat.
class Intake : public ::testing::Test {
protected:
    nucleo::Ambito ambito{nucleo::Contexto::crear()};

    // Returns a copy, and the lock lasts just for this expression. A test can therefore inspect
    // the result and go on calling encolar without holding the queue.
    std::deque<Alerta> esperando() { return apoyo::grabador().cola_alertas.bloquear()->esperando; }
    // A live stream whose scene set carries these alert settings.
    void en_directo(bool seguidores, bool suscripciones) {
        auto& g = apoyo::grabador();
        replay::directo::Escenas e;
        e.alertas_seguidores = seguidores;
        e.alertas_suscripciones = suscripciones;
        // Nine differs from the six seconds used when no stream is live, so the settings test can
        // tell which source was read.
        e.alertas_segundos = 9;
        *g.escenas_directo.bloquear() = e;
        g.directo_activo = true;
    }
    // The id names the event and usuario the person. They are separate arguments because repeats
    // are caught on both: the same event twice, or the same person under a new event.
    static Alerta seguidor(std::string id, std::string usuario, std::string plataforma = "kick") {
        return Alerta{std::move(id), std::move(plataforma), "alguien", std::move(usuario), 1, al::seguidor};
    }
};

TEST_F(Intake, sin_directo_valen_los_ajustes_de_serie_y_en_directo_los_suyos) {
    auto a = al::ajustes_alertas(apoyo::grabador());
    EXPECT_TRUE(a.seguidores);
    EXPECT_TRUE(a.suscripciones);
    EXPECT_EQ(a.segundos, 6u);
    en_directo(false, true);
    a = al::ajustes_alertas(apoyo::grabador());
    EXPECT_FALSE(a.seguidores);
    EXPECT_EQ(a.segundos, 9u);
}

TEST_F(Intake, con_seguidores_apagados_un_seguidor_se_descarta_antes_de_recordar_nada) {
    en_directo(false, true);
    al::encolar(apoyo::grabador(), seguidor("kick:1", "u1"));
    al::encolar(apoyo::grabador(), Alerta{"kick:2", "kick", "sub", "u2", 1, al::suscripcion});
    ASSERT_EQ(esperando().size(), 1u);
    EXPECT_EQ(esperando()[0].tipo, al::suscripcion);
    // Turned on later, the same follower and the same event get through.
    en_directo(true, false);
    // This is the alert refused above, with the same id and user. Had the refusal been remembered
    // in recientes or seguidores, it would now be dropped as a repeat.
    al::encolar(apoyo::grabador(), seguidor("kick:1", "u1"));
    // A gift obeys the subscriptions switch, which is now off. The queue therefore holds two
    // alerts: the earlier subscription and the follower.
    al::encolar(apoyo::grabador(), Alerta{"kick:3", "kick", "sub", "u3", 1, al::regalo});
    ASSERT_EQ(esperando().size(), 2u);
    EXPECT_EQ(esperando()[1].id, "kick:1");
}

TEST_F(Intake, un_evento_repetido_y_un_seguidor_que_vuelve_salen_una_vez) {
    al::encolar(apoyo::grabador(), seguidor("kick:1", "u1"));
    al::encolar(apoyo::grabador(), seguidor("kick:1", "u1"));
    al::encolar(apoyo::grabador(), seguidor("kick:9", "u1"));  // unfollowed and followed again
    al::encolar(apoyo::grabador(), seguidor("twitch:9", "u1", "twitch"));  // the same id on another platform is someone else
    al::encolar(apoyo::grabador(), Alerta{"kick:2", "kick", "s", "u1", 3, al::renovacion});
    al::encolar(apoyo::grabador(), Alerta{"kick:2", "kick", "s", "u1", 3, al::renovacion});
    al::encolar(apoyo::grabador(), Alerta{"", "kick", "s", "u1", 3, al::renovacion});
    al::encolar(apoyo::grabador(), Alerta{"", "kick", "s", "u1", 3, al::renovacion});
    const auto e = esperando();
    // Five remain: the first follow, the Twitch follow, one kick:2 and both alerts without an id.
    // The second kick:1 and kick:2 fall to their ids, and kick:9 falls to its user.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[1].plataforma, "twitch");
    // The four ids are kick:1, kick:9, twitch:9 and kick:2. kick:9 is among them although its
    // alert was dropped, so an id is remembered even when the follower turns out to be known.
    EXPECT_EQ(apoyo::grabador().cola_alertas.bloquear()->recientes.size(), 4u) << "empty ids are not remembered";
}

TEST_F(Intake, cinco_seguidores_con_tres_alertas_esperando_se_juntan_en_una) {
    for (int i = 0; i < 3; ++i) al::encolar(apoyo::grabador(), Alerta{"twitch:s" + std::to_string(i), "twitch", "s", "", 1, al::suscripcion});
    for (int i = 0; i < 5; ++i) al::encolar(apoyo::grabador(), seguidor("kick:f" + std::to_string(i), "u" + std::to_string(i)));
    auto e = esperando();
    // The first follower joins the three subscriptions as a fourth entry, and the other four are
    // added to it. Its count becomes five and its name is cleared, since it no longer stands for
    // one person.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[3].tipo, al::seguidor);
    EXPECT_EQ(e[3].cantidad, 5u);
    EXPECT_EQ(e[3].nombre, "");
    // A Twitch follow is not merged into Kick's; with two or fewer waiting nothing merges.
    al::encolar(apoyo::grabador(), seguidor("twitch:f", "t1", "twitch"));
    EXPECT_EQ(esperando().size(), 5u);
    al::vaciar_cola(apoyo::grabador());
    al::encolar(apoyo::grabador(), seguidor("kick:g1", "v1"));
    al::encolar(apoyo::grabador(), seguidor("kick:g2", "v2"));
    // When this third follower arrives just two alerts are waiting, so it still gets its own
    // entry.
    al::encolar(apoyo::grabador(), seguidor("kick:g3", "v3"));
    EXPECT_EQ(esperando().size(), 3u);
}

TEST_F(Intake, el_nombre_pierde_los_controles_y_se_queda_en_cuarenta_caracteres) {
    struct Caso {
        std::string nombre, limpio;
    };
    // The limit counts characters, not bytes: ñ plus 39 x is 41 bytes and fits. Controls go before
    // the cut, so three of them in front of 40 z cost nothing. Spaces at the ends go after it: 39
    // b and three spaces cut at 40 leave one trailing space, which is removed.
    const std::vector<Caso> casos = {
        {std::string(60, 'a'), std::string(40, 'a')},
        {"\x01\x02\x1f\x7f", ""},
        {"\xc2\x80\xc2\x9f", ""},
        {"  Ana\x07 María \t", "Ana María"},
        {"ñ" + std::string(45, 'x'), "ñ" + std::string(39, 'x')},
        {std::string(39, 'b') + "   c", std::string(39, 'b')},
        {"\x01\x01\x01" + std::string(40, 'z'), std::string(40, 'z')},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(al::limpiar_nombre(c.nombre), c.limpio);
    }
    al::encolar(apoyo::grabador(), Alerta{"", "kick", "\x01\x02", "", 1, al::suscripcion});
    EXPECT_EQ(esperando().at(0).nombre, "");
}

TEST_F(Intake, la_alerta_101_se_descarta_y_al_mostrar_una_vuelve_a_caber) {
    for (int i = 0; i < 101; ++i) al::encolar(apoyo::grabador(), Alerta{"kick:" + std::to_string(i), "kick", "s", "", 1, al::suscripcion});
    ASSERT_EQ(esperando().size(), 100u);
    // The newest alert is the one refused: kick:0 to kick:99 stay and kick:100 is lost.
    EXPECT_EQ(esperando().back().id, "kick:99");
    apoyo::grabador().cola_alertas.bloquear()->esperando.pop_front();  // the scene layer shows one
    al::encolar(apoyo::grabador(), Alerta{"kick:x", "kick", "s", "", 1, al::suscripcion});
    EXPECT_EQ(esperando().back().id, "kick:x");
}

TEST_F(Intake, se_recuerdan_los_ultimos_500_ids_y_los_seguidores_se_olvidan_pasados_20000) {
    for (int i = 0; i < 501; ++i) al::encolar(apoyo::grabador(), Alerta{"kick:" + std::to_string(i), "kick", "", "", 1, al::renovacion});
    {
        auto c = apoyo::grabador().cola_alertas.bloquear();
        EXPECT_EQ(c->recientes.size(), 500u);
        EXPECT_EQ(c->recientes.front(), "kick:1");
        // The queue filled at 100 while all 501 ids went through the memory. Without this
        // clearing, kick:0 would be refused for lack of room and the test would say nothing about
        // forgetting. The braces release the lock before encolar runs.
        c->esperando.clear();
    }
    al::encolar(apoyo::grabador(), Alerta{"kick:0", "kick", "", "", 1, al::renovacion});
    EXPECT_EQ(esperando().size(), 1u) << "the oldest id was forgotten";

    {
        auto c = apoyo::grabador().cola_alertas.bloquear();
        c->esperando.clear();
        for (int i = 0; i < 20001; ++i) c->seguidores.insert("kick:" + std::to_string(i));
    }
    // User 0 on Kick has the key kick:0, which is already in the set. With 20001 keys the set is
    // emptied first, so the follower counts as new and its key is the single one left.
    al::encolar(apoyo::grabador(), seguidor("", "0"));
    EXPECT_EQ(esperando().size(), 1u) << "past 20000 keys every follower is new again";
    EXPECT_EQ(apoyo::grabador().cola_alertas.bloquear()->seguidores.size(), 1u);
}

TEST_F(Intake, las_alertas_de_prueba_entran_directas_en_ciclo_y_el_directo_nuevo_vacia_la_cola) {
    en_directo(false, false);
    // Both switches are off, yet all four test alerts enter. The kinds repeat after three: a
    // Twitch follower, a Kick subscription, a Twitch gift of five, then a follower again.
    for (int i = 0; i < 4; ++i) al::poner_prueba(apoyo::grabador());
    const auto e = esperando();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ((std::pair{e[0].plataforma, e[0].tipo}), (std::pair{std::string("twitch"), std::uint8_t{al::seguidor}}));
    EXPECT_EQ((std::pair{e[1].plataforma, e[1].tipo}), (std::pair{std::string("kick"), std::uint8_t{al::suscripcion}}));
    EXPECT_EQ((std::pair{e[2].plataforma, e[2].tipo}), (std::pair{std::string("twitch"), std::uint8_t{al::regalo}}));
    EXPECT_EQ(e[2].cantidad, 5u);
    EXPECT_EQ(e[3].tipo, al::seguidor);
    // Without an id, a test alert cannot be taken for a repeat of an earlier one, so the cycle can
    // be run any number of times.
    for (const auto& a : e) EXPECT_EQ(a.id, "");

    al::encolar(apoyo::grabador(), seguidor("kick:1", "u1"));
    al::vaciar_cola(apoyo::grabador());
    auto c = apoyo::grabador().cola_alertas.bloquear();
    EXPECT_TRUE(c->esperando.empty());
    EXPECT_TRUE(c->recientes.empty());
    EXPECT_TRUE(c->seguidores.empty());
}

}  // namespace
