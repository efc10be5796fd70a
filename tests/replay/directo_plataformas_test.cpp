#include <gtest/gtest.h>

#include "replay/directo_ajustes.hpp"
#include "replay/directo_plataformas.hpp"
#include "replay/directo_preparado.hpp"

namespace {

TEST(DirectoPlataformas, formatos_y_calidades_caen_en_los_de_la_plataforma) {
    struct C {
        const char* id;
        const char* pedido;
        const char* formato;
        const char* calidad;
    };
    for (const C& c : std::vector<C>{{"youtube", "hevc", "hevc", "nativa"},
                                     {"youtube", "H264", "auto", "nativa"},
                                     {"otro", "", "h264", "nativa"},
                                     {"otro", "av1", "av1", "nativa"},
                                     {"twitch", "av1", "h264", "1080"},
                                     {"kick", "auto", "h264", "1080"},
                                     {"Twitch", "h264", "h264", "nativa"}}) {
        SCOPED_TRACE(std::string(c.id) + " " + c.pedido);
        EXPECT_EQ(replay::formato_elegido(c.id, c.pedido), c.formato);
        EXPECT_EQ(replay::calidad_por_defecto(c.id, "4k"), c.calidad);
    }
    EXPECT_EQ(replay::calidad_por_defecto("twitch", "720"), "720");
    EXPECT_FALSE(replay::buscar_plataforma("Twitch"));
}

using D = replay::DestinoAconsejado;

TEST(DirectoPlataformas, el_consejo_reparte_la_subida_y_avisa_si_es_poca) {
    auto r = replay::recomendar(10, std::vector<D>{{"twitch", 1080}, {"youtube", 1080}});
    EXPECT_DOUBLE_EQ(r.usable, 7.0);
    ASSERT_EQ(r.plataformas.size(), 2u);
    EXPECT_EQ(r.plataformas[0].id, "twitch");
    EXPECT_DOUBLE_EQ(r.plataformas[0].mbps, 3.0);
    EXPECT_DOUBLE_EQ(r.plataformas[0].ideal, 6.0);
    EXPECT_DOUBLE_EQ(r.plataformas[1].mbps, 3.0);
    EXPECT_DOUBLE_EQ(r.plataformas[1].ideal, 12.0);
    EXPECT_FALSE(r.poca);

    auto poca = replay::recomendar(2, std::vector<D>{{"twitch", 1080}, {"youtube", 1080}});
    EXPECT_DOUBLE_EQ(poca.plataformas[0].mbps, 1.0);
    EXPECT_DOUBLE_EQ(poca.plataformas[1].mbps, 1.0);
    EXPECT_TRUE(poca.poca);

    // A small demand is met in full; what it leaves goes to the larger one, in half steps.
    auto sobra = replay::recomendar(30, std::vector<D>{{"youtube", 2160}, {"kick", 1080}});
    EXPECT_DOUBLE_EQ(sobra.plataformas[1].mbps, 8.0);
    EXPECT_DOUBLE_EQ(sobra.plataformas[0].ideal, 40.0);
    EXPECT_DOUBLE_EQ(sobra.plataformas[0].mbps, 12.5);  // 21 - 0.32 - 8 = 12.68

    EXPECT_TRUE(replay::recomendar(5, {}).plataformas.empty());
}

TEST(DirectoPlataformas, la_altura_de_salida_fija_lo_que_quiere_youtube) {
    for (auto [alto, ideal] : std::vector<std::pair<std::uint32_t, double>>{
             {720, 6}, {721, 12}, {1080, 12}, {1081, 24}, {1440, 24}, {1441, 40}})
        EXPECT_DOUBLE_EQ(replay::mbps_ideal({"youtube", alto}), ideal) << alto;
    EXPECT_DOUBLE_EQ(replay::mbps_ideal({"otro", 2160}), 6);
}

TEST(DirectoPlataformas, lo_elegido_guarda_cada_plataforma_conocida_una_vez) {
    EXPECT_EQ(replay::plataformas_elegidas({"kick", "Kick", "kick", "otro", ""}),
              (std::vector<std::string>{"kick", "otro"}));
    replay::ajustes::Guardado g;
    g.elegidas = {"tiktok", "x"};
    g.plataforma = "tiktok";
    const auto p = replay::preparar(g);
    EXPECT_EQ(p.plataforma, "tiktok");
    EXPECT_EQ(p.elegidas, (std::vector<std::string>{"tiktok"}));
    ASSERT_EQ(p.destinos.size(), 5u);
    EXPECT_EQ(p.destinos[0].servidor, "rtmps://live.twitch.tv/app");
    EXPECT_EQ(p.destinos[3].servidor, "");
    EXPECT_DOUBLE_EQ(p.destinos[3].mbps, 6);
}

// The set-up from a file without destinations, then what each saved value turns into.
TEST(DirectoPlataformas, sin_destinos_salen_los_cinco_de_serie_y_lo_guardado_se_corrige) {
    const auto p = replay::preparar(replay::ajustes::Guardado{});
    struct Fila {
        const char* id;
        bool con_servidor;
        double mbps, mbps_max;
    };
    const Fila filas[] = {
        {"twitch", true, 6, 8}, {"youtube", true, 12, 51}, {"kick", false, 8, 8}, {"tiktok", false, 6, 10}, {"otro", false, 6, 100}};
    ASSERT_EQ(p.destinos.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& d = p.destinos[i];
        SCOPED_TRACE(filas[i].id);
        EXPECT_EQ(d.id, filas[i].id);
        EXPECT_EQ(d.servidor.empty(), !filas[i].con_servidor);
        EXPECT_EQ(d.servidor, d.servidor_de_serie);
        EXPECT_DOUBLE_EQ(d.mbps, filas[i].mbps);
        EXPECT_DOUBLE_EQ(d.mbps_de_serie, filas[i].mbps);
        EXPECT_DOUBLE_EQ(d.mbps_max, filas[i].mbps_max);
        EXPECT_EQ(d.fps, 60u);
        EXPECT_FALSE(d.tiene_clave || d.de_sesion);
    }
    EXPECT_TRUE(p.destinos[1].servidor.ends_with("/live2"));
    EXPECT_EQ(p.plataforma, "twitch");
    EXPECT_TRUE(p.elegidas.empty());
    EXPECT_DOUBLE_EQ(p.mbps_tope, 100.0);
    EXPECT_TRUE(p.disponible);

    replay::ajustes::Guardado g;
    g.plataforma = "youtube";
    g.elegidas = {"kick", "nada", "twitch"};
    g.destinos["twitch"].fps = 30;
    g.destinos["kick"].fps = 45;
    g.destinos["kick"].mbps = 0;
    const auto q = replay::preparar(g);
    EXPECT_EQ(q.plataforma, "youtube");
    EXPECT_EQ(q.elegidas, (std::vector<std::string>{"kick", "twitch"}));
    EXPECT_EQ(q.destinos[0].fps, 30u);
    EXPECT_EQ(q.destinos[2].fps, 60u);
    EXPECT_DOUBLE_EQ(q.destinos[2].mbps, 8);
    g.plataforma = "YouTube";
    EXPECT_EQ(replay::preparar(g).plataforma, "twitch");
}

}  // namespace
