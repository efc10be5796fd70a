// Following a channel through the real start-up: a pasted YouTube handle is looked up on a
// loopback fake of the site and lands in this application's canales.json; a second application
// with another data folder sees none of it; unfollowing and the notice switch rewrite the list.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_socialvyr_app {

namespace fs = std::filesystem;

constexpr const char* kUc = "UCabcdefghijklmnopqrstuv";

TEST(SocialvyrArranque, seguir_un_canal_queda_en_su_carpeta) {
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp youtube;
    m.entorno().fijar_variable("KESTRUN_SOCIAL_YOUTUBE_URL", youtube.base());
    const std::string pagina = std::string(R"(<meta property="og:title" content="Ana &amp; Cía">{"externalId":")") + kUc + R"("})";
    youtube.responder("GET", "/@Ana", 200, pagina, "text/html");
    youtube.responder("GET", std::string("/channel/") + kUc, 200, pagina, "text/html");
    std::optional<apoyo::AplicacionPrueba> a(std::in_place);
    const fs::path social = *nucleo::carpeta_datos() / "social";

    auto r = a->despachar("socialvyr_anadir", {{"texto", "https://www.youtube.com/@Ana/"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, std::string(R"({"plataforma":"youtube","id":")") + kUc + R"(","nombre":"Ana & Cía","avisos":true,"imagen":null})");
    EXPECT_EQ(apoyo::leer(social / "canales.json"), "[" + r.json + "]");

    // The same channel again, pasted another way, is refused after the lookup; a text that is no
    // channel asks nothing.
    r = a->despachar("socialvyr_anadir", {{"texto", kUc}, {"plataforma", "youtube"}});
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Ya sigues ese canal");
    youtube.olvidar_peticiones();
    r = a->despachar("socialvyr_anadir", {{"texto", "no es un canal"}, {"plataforma", "youtube"}});
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, "No reconozco ese canal. Pega el enlace o elige la plataforma y escribe su nombre");
    // The poll of the channel followed may ask about it meanwhile: none of it names the text.
    for (const auto& p : youtube.peticiones()) EXPECT_EQ(p.objetivo.find("canal"), std::string::npos) << p.objetivo;

    ASSERT_TRUE(a->despachar("socialvyr_avisos", {{"plataforma", "youtube"}, {"id", kUc}, {"si", false}}).exito);
    EXPECT_NE(apoyo::leer(social / "canales.json").find(R"("avisos":false)"), std::string::npos);

    // Another application with its own data folder, while the first one runs.
    apoyo::CarpetaTemporal otra;
    m.entorno().fijar_carpeta(plataforma::Carpeta::appdata, otra.ruta());
    {
        apoyo::AplicacionPrueba b;
        const fs::path social_b = *nucleo::carpeta_datos() / "social";
        ASSERT_NE(social_b, social);
        ASSERT_TRUE(b.despachar("socialvyr_quitar", {{"plataforma", "youtube"}, {"id", kUc}}).exito);
        EXPECT_EQ(apoyo::leer(social_b / "canales.json"), "[]") << "the other application's list holds none of it";
    }
    EXPECT_NE(apoyo::leer(social / "canales.json").find(kUc), std::string::npos) << "nor did it touch the first list";

    ASSERT_TRUE(a->despachar("socialvyr_quitar", {{"plataforma", "youtube"}, {"id", kUc}}).exito);
    EXPECT_EQ(apoyo::leer(social / "canales.json"), "[]");
}

}  // namespace prueba_socialvyr_app
