/*
 * Checks what the rest of the program sees of the recorder: the order channel between Emisor and
 * Receptor, the copy of the state that copiar_estado takes, the JSON that escribir_estado makes of
 * such a state, and the order that pedir_captura sends. Tests write the shared state through
 * escribir_en_estado and read it back through copiar_estado, which also draws on the progress
 * cell, the store and the microphone flag kept beside it. The JSON tests need no recorder and fill
 * an EstadoGrabador by hand.
 */
#include <gtest/gtest.h>

#include <limits>

#include "apoyo/grabador.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "replay/estado.hpp"

namespace {

// A store whose size the test sets by hand; nullopt plays a size that cannot be read.
class AlmacenFijo final : public replay::MedidaAlmacen {
public:
    std::optional<std::uint64_t> bytes;
    std::optional<std::uint64_t> bytes_muestras() override { return bytes; }
};

// The receiver learns that every sender is gone only once the last copy of the sender is.
TEST(EstadoReplay, el_canal_sigue_abierto_mientras_viva_un_emisor) {
    auto canal = std::make_shared<replay::Canal>();
    replay::Receptor receptor(canal);
    std::optional<replay::Emisor> emisor(canal);
    auto copia = *emisor;
    // A wait that runs out gives neither an order nor cerrado, so silence can be told from the end
    // of the channel.
    auto r = receptor.recibir_durante(std::chrono::milliseconds(1));
    EXPECT_FALSE(r.orden);
    EXPECT_FALSE(r.cerrado);
    emisor.reset();
    EXPECT_FALSE(receptor.recibir_durante(std::chrono::milliseconds(1)).cerrado) << "a copy still lives";
    copia.enviar(replay::orden::Revisar{});
    r = receptor.recibir_durante(std::chrono::milliseconds(1));
    EXPECT_TRUE(r.orden);
    { auto fuera = std::move(copia); }
    // Moving copia into fuera takes its share of the channel along, and fuera dies at its brace:
    // no sender is left although copia is still in scope.
    EXPECT_TRUE(receptor.recibir_durante(std::chrono::milliseconds(1)).cerrado);
}

TEST(EstadoReplay, la_copia_rellena_las_cifras_en_vivo) {
    auto& g = apoyo::grabador();
    // A capture without a buffer shows no "grabando"; the recording is there.
    replay::escribir_en_estado(g, [](replay::EstadoGrabador& e) {
        e.grabacion = replay::EstadoGrabacion{"Juego", "/clips/x.mkv"};
    });
    auto celda = std::make_shared<nucleo::Cerrojo<replay::ProgresoGrabacion>>();
    celda->bloquear()->bytes = 1'500'000;
    celda->bloquear()->segundos = 12.5;
    celda->bloquear()->pausada = true;
    *g.grabacion_actual.bloquear() = celda;
    auto e = replay::copiar_estado(g);
    EXPECT_FALSE(e.grabando);
    ASSERT_TRUE(e.grabacion);
    // Decimal megabytes: 1'500'000 / 1'000'000 = 1.5, where 1024 * 1024 would give about 1.43.
    EXPECT_DOUBLE_EQ(e.grabacion->mb, 1.5);
    EXPECT_DOUBLE_EQ(e.grabacion->segundos, 12.5);
    EXPECT_TRUE(e.grabacion->pausada);

    // A capture with an empty store: 0 MB; with samples, their bytes.
    replay::escribir_en_estado(g, [](replay::EstadoGrabador& e) { e.grabando = replay::EstadoCaptura{}; });
    EXPECT_DOUBLE_EQ(replay::copiar_estado(g).grabando->mb, 0);
    auto almacen = std::make_shared<AlmacenFijo>();
    almacen->bytes = 2'000'000;
    *g.almacen_actual.bloquear() = almacen;
    EXPECT_DOUBLE_EQ(replay::copiar_estado(g).grabando->mb, 2);
    almacen->bytes = std::nullopt;  // its lock poisoned
    // An unreadable size counts as 0; the 2 MB of the copy before are not kept.
    EXPECT_DOUBLE_EQ(replay::copiar_estado(g).grabando->mb, 0);

    g.micro_silenciado = true;
    EXPECT_TRUE(replay::copiar_estado(g).micro_silenciado);
    g.micro_silenciado = false;
    EXPECT_FALSE(replay::copiar_estado(g).micro_silenciado);
}

TEST(EstadoReplay, un_cerrojo_envenenado_da_una_copia_de_serie_y_los_escritores_se_la_saltan) {
    auto& g = apoyo::grabador();
    // Set before the poisoning, so that its absence below shows a default state and not the last
    // good one.
    replay::escribir_en_estado(g, [](replay::EstadoGrabador& e) { e.error = nucleo::fallo("fallo"); });
    g.estado.bloquear().envenenar();
    replay::escribir_en_estado(g, [](replay::EstadoGrabador& e) { e.ultimo_clip = "x"; });
    auto e = replay::copiar_estado(g);
    EXPECT_FALSE(e.error);
    EXPECT_FALSE(e.ultimo_clip);
}

TEST(EstadoReplay, escribir_estado_pone_nulo_donde_no_hay_numero) {
    replay::EstadoGrabador e;
    // JSON cannot express infinity, so segundos must become null while the finite mb beside it
    // stays a number.
    e.grabacion = replay::EstadoGrabacion{"J", "/r", std::numeric_limits<double>::infinity(), 1.5, false};
    Json o = Json::object();
    replay::escribir_estado(o, e);
    EXPECT_TRUE(o["grabacion"]["segundos"].is_null());
    EXPECT_EQ(o["grabacion"]["mb"], Json(1.5));
    EXPECT_EQ(nucleo::json::escribir(o["grabacion"]),
              R"({"nombre":"J","ruta":"/r","segundos":null,"mb":1.5,"pausada":false})");
}

// The recorder's error keeps its template and the reason inside it: each writing of the state says
// it in the language of that moment, the system's own words inside as they came.
TEST(EstadoReplay, el_error_se_dice_en_el_idioma_de_cada_escritura) {
    const std::string antes = idioma::codigo_actual();
    const auto& cat = idioma::catalogo();
    const std::string frase = "La captura de pantalla se ha parado: la vuelvo a encender";
    replay::EstadoGrabador e;
    e.error = nucleo::fallo_traducible("{frase} ({detalle})", {},
                                       {{"frase", nucleo::fallo_traducible(frase, {})}, {"detalle", nucleo::fallo("No such device")}});
    for (const char* codigo : {"en", "de", "ja"}) {
        idioma::poner_idioma(codigo);
        Json o = Json::object();
        replay::escribir_estado(o, e);
        // The expected text translates template and phrase apart and then fills one into the
        // other, so the test holds whatever the catalogue says.
        EXPECT_EQ(o["error"], idioma::rellenar(cat.traducir("{frase} ({detalle})", codigo),
                                               {{"frase", cat.traducir(frase, codigo)}, {"detalle", "No such device"}}))
            << codigo;
    }
    // A failed EXPECT does not leave the loop, so the language is still put back for the tests
    // that follow.
    idioma::poner_idioma(antes);
    Json o = Json::object();
    replay::escribir_estado(o, replay::EstadoGrabador{});
    EXPECT_TRUE(o["error"].is_null());
}

TEST(EstadoReplay, pedir_captura_con_el_mismo_valor_no_envia_nada) {
    auto& g = apoyo::grabador();
    auto canal = std::make_shared<replay::Canal>();
    replay::Receptor receptor(canal);
    *g.emisor.bloquear() = replay::Emisor(canal);
    replay::pedir_captura(g, false);
    EXPECT_FALSE(receptor.intentar_recibir());
    replay::pedir_captura(g, true);
    auto o = receptor.intentar_recibir();
    ASSERT_TRUE(o);
    EXPECT_TRUE(std::holds_alternative<replay::orden::Revisar>(*o));
    EXPECT_GT(g.captura_pedida_ms.load(), 0);
    // The first Revisar has already been taken out, so an empty channel here means the repeated
    // true sent nothing.
    replay::pedir_captura(g, true);
    EXPECT_FALSE(receptor.intentar_recibir());
}

}  // namespace
