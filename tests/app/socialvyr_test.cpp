// Following a channel through the real start-up: a pasted YouTube handle is looked up on a
// loopback fake of the site and lands in this application's canales.json; a second application
// with another data folder sees none of it; unfollowing and the notice switch rewrite the list.
// A followed channel going live reaches the desktop's notification server (python3-dbusmock's).
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/notificaciones.hpp"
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

// The channel is not live when it is followed: the poll the follow starts is its first check and
// says nothing. Once it is live, a refresh ten minutes on shows one notice, titled "Socialvyr", on the desktop's
// notification server.
TEST(SocialvyrArranque, un_canal_que_empieza_un_directo_sale_en_el_servidor_de_notificaciones) {
    constexpr const char* kAvisos = "/org/freedesktop/Notifications";
    apoyo::MockDbus avisos("notification_daemon", "org.freedesktop.Notifications");
    ASSERT_TRUE(avisos.listo());
    plataforma::prueba::Maquina m;
    plataforma::fijar_notificaciones(plataforma::notificaciones_dbus(avisos.direccion()));
    struct Soltar {
        ~Soltar() { plataforma::fijar_notificaciones(nullptr); }
    } soltar;

    apoyo::ServidorHttp youtube;
    m.entorno().fijar_variable("KESTRUN_SOCIAL_YOUTUBE_URL", youtube.base());
    const std::string pagina = std::string(R"(<meta property="og:title" content="Ana">{"externalId":")") + kUc + R"("})";
    youtube.responder("GET", "/@Ana", 200, pagina, "text/html");
    const std::string directo = std::string("/channel/") + kUc + "/live";
    youtube.responder("GET", directo, 200, "<html>{}</html>", "text/html");
    youtube.responder("GET", "/feeds/videos.xml", 200, "<feed></feed>", "text/xml");
    apoyo::AplicacionPrueba a;
    const fs::path estado = *nucleo::carpeta_datos() / "social" / "estado.json";

    ASSERT_TRUE(a.despachar("socialvyr_anadir", {{"texto", "https://www.youtube.com/@Ana"}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        auto j = nucleo::json::analizar(apoyo::leer(estado));
        return j && j->contains(std::string("youtube:") + kUc) && (*j)[std::string("youtube:") + kUc].value("mirado", 0) > 0;
    }, std::chrono::seconds(60))) << apoyo::leer(estado);
    EXPECT_EQ(avisos.textos(kAvisos, "Notify"), std::vector<std::vector<std::string>>{}) << "the first check is silent";

    youtube.responder("GET", directo, 200,
                      R"(<link rel="canonical" href="https://www.youtube.com/watch?v=anaVIVO0001"><meta property="og:title" content="Speedrun">{"isLiveNow":true,"isUpcoming":false})",
                      "text/html");
    // Past the least time between two reads of a channel's live page. A refresh asked while the
    // follow's poll is still ending is dropped, as the page's button would be: asked again until
    // one poll has run (bounded).
    m.reloj().avanzar(std::chrono::minutes(10));
    const std::vector<std::string> esperado = {"Vornelle Kestrun", "", "Socialvyr", "Ana está en directo: Speedrun"};
    auto avisado = [&] { return !avisos.textos(kAvisos, "Notify").empty(); };
    for (int i = 0; i < 30 && !avisado(); ++i) {
        ASSERT_TRUE(a.despachar("socialvyr_actualizar", Json::object()).exito);
        apoyo::esperar_hasta(avisado, std::chrono::seconds(2));
    }
    EXPECT_EQ(avisos.textos(kAvisos, "Notify"), std::vector<std::vector<std::string>>{esperado}) << apoyo::leer(estado);
}

}  // namespace prueba_socialvyr_app
