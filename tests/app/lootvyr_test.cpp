// The deals feed's images through the real start-up: a card step run with the application's own
// game-data and store states saves an entry's cover, and the page's "_gratis/<carpeta>/<file>"
// reference is what the application's "imagenes" scheme serves.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/host_imagenes.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "app/aplicacion.hpp"
#include "app/esquemas.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/lootvyr_ficha.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<app::esquemas::RespuestaEsquema> pedir_imagen(apoyo::AplicacionPrueba& a, const std::string& ruta) {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<app::esquemas::RespuestaEsquema> respuesta;
    app::esquemas::Peticion p;
    p.webview = "main";
    p.ruta = ruta;
    a->esquemas().manejador("imagenes")(p, [&](app::esquemas::RespuestaEsquema x) {
        std::lock_guard g(mu);
        respuesta = std::move(x);
        cv.notify_all();
    });
    std::unique_lock l(mu);
    cv.wait_for(l, std::chrono::seconds(120), [&] { return respuesta.has_value(); });
    return respuesta;
}

TEST(LootvyrArranque, la_portada_guardada_se_sirve_por_su_referencia) {
    plataforma::prueba::Maquina m;
    apoyo::TiendaSteamFalsa steam;
    apoyo::HostImagenes host;
    m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", steam.servidor.base());
    m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", steam.servidor.base());
    m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", steam.servidor.base());
    host.poner("/p.png", {200, apoyo_imagenes::png(800, 1200, true), ""});
    apoyo::AplicacionPrueba a;

    lootvyr::Oferta o;
    o.id = "gp:Regalo-1";
    o.nombre = "Regalo";
    o.tienda = "itch.io";
    o.portada = host.url("/p.png");
    const auto gratis = *lootvyr::carpeta_gratis();
    lootvyr::Servicios s{a->fichas(), a->tiendas(), prueba_tls::autoridad().pem};
    EXPECT_TRUE(lootvyr::paso_ficha(o, gratis, s));

    const auto carpeta = lootvyr::carpeta_oferta(o);
    ASSERT_EQ(carpeta, "itch-regalo-1");
    const auto referencia = lootvyr::referencia_imagen(gratis, carpeta, "portada");
    ASSERT_EQ(referencia, "_gratis/itch-regalo-1/portada.png");
    auto r = pedir_imagen(a, "/" + *referencia);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->estado, 200);
    EXPECT_EQ(r->cabecera("Content-Type"), "image/png");
    EXPECT_EQ(r->cuerpo, apoyo::leer(gratis / carpeta / "portada.png"));
    EXPECT_EQ(apoyo_imagenes::medidas(r->cuerpo), (std::pair<std::uint32_t, std::uint32_t>{400, 600}));

    // A folder that is no entry's, or a file that is not one of the two images, is not served.
    for (const char* otra : {"/_gratis/itch-regalo-1/ficha.json", "/_gratis/../gratis/itch-regalo-1/portada.png"})
        EXPECT_EQ(pedir_imagen(a, otra)->estado, 404) << otra;
}

}  // namespace
