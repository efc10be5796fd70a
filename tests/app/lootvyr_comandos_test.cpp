// The deals commands through the real start-up: the feed fetched from a fake backend's public
// row, the page's list, the notice for a new entry, marks, hiding, the seen count, the detail and
// opening an entry in its store.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/dbusmock.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/datos.hpp"
#include "shopvyr/lootvyr.hpp"

namespace {

namespace fs = std::filesystem;

// Formats UTC seconds as the feed writes its dates: 0 gives "1970-01-01T00:00:00Z". gmtime_r keeps
// the local time zone out of it, so the trailing Z is true.
std::string rfc3339(std::int64_t s) {
    std::time_t t = s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// Each test starts with the application already running against the fake backend. A test adds
// entries with oferta() and calls lootvyr_actualizar to bring them in; until then the application
// has not seen them.
class LootvyrComandos : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp backend;
    // Shared with the application, so a test can still read which notices were shown.
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    // The backend's handler reads this array at the moment of each request, so what a test adds
    // later is in the next answer without registering anything again.
    Json ofertas = Json::array();
    // Optional because it must be built after SetUp has set the variables, and destroyed by hand
    // in TearDown.
    std::optional<apoyo::AplicacionPrueba> a;

    // The order matters: language, notifications, backend route and addresses are all in place
    // before a.emplace() starts the application, which would otherwise start without them.
    void SetUp() override {
        idioma::poner_idioma("es");
        plataforma::fijar_notificaciones(avisos);
        // Answers as the public table does, with a list of rows. The date is taken at each
        // request, so a good refresh brings a list that is new at that moment.
        backend.prefijo("GET", "/rest/v1/publico", [this](const apoyo::PeticionRecibida& p) {
            // A request for another key gets an empty list, which is a valid answer with no row.
            if (p.consulta.find("clave=eq.gratis") == std::string::npos) return apoyo::RespuestaFalsa{200, {}, "[]"};
            Json fila = {{"datos", {{"ofertas", ofertas}, {"actualizado", rfc3339(nucleo::reloj::segundos_utc())}}}};
            return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, Json::array({fila}).dump()};
        });
        m.entorno().fijar_variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        m.entorno().fijar_variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
        // Every store the card step could ask answers nothing useful, from this loopback fake.
        for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL", "KESTRUN_IMAGENES_URL",
                              "KESTRUN_TIENDA_EPIC_URL", "KESTRUN_GRAPHQL_EPIC_URL", "KESTRUN_ACTIVOS_STEAM_URL"})
            m.entorno().fijar_variable(v, backend.url("/nada"));
        a.emplace();
    }
    // The application goes first, while the backend and the notifications it may be using still
    // exist.
    void TearDown() override {
        a.reset();
        plataforma::fijar_notificaciones(nullptr);
    }
    // Entries accumulate during a test: the next refresh brings the earlier ones too, so the
    // application has to tell which are new.
    void oferta(const std::string& id, const std::string& nombre, const std::string& tienda, const std::string& enlace) {
        ofertas.push_back({{"id", id}, {"nombre", nombre}, {"tienda", tienda}, {"enlace", enlace}, {"fuente", "GamerPower"}});
    }
    // Runs a command that must succeed and gives back its parsed answer. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value; the message names the command that
    // failed.
    Json llamar(const std::string& c, Json args = Json::object()) {
        auto r = a->despachar(c, std::move(args));
        EXPECT_TRUE(r.exito) << c << ": " << r.json;
        return Json::parse(r.json);
    }
    // The reverse of llamar: the command must be refused, and its sentence is returned for the
    // test to compare.
    std::string error(const std::string& c, Json args) {
        auto r = a->despachar(c, std::move(args));
        EXPECT_FALSE(r.exito) << c << ": " << r.json;
        return r.error;
    }
    fs::path gratis() { return *lootvyr::carpeta_gratis(); }
};

// An entry's folder joins its store and its id without the prefix: "gp:uno" from GOG is "gog-uno",
// and "gp:dos" from itch.io is "itch-dos". The later commands name entries by that folder.
TEST_F(LootvyrComandos, el_feed_la_lista_los_avisos_y_las_marcas) {
    oferta("gp:uno", "Uno", "GOG", "https://gog.example/uno");
    oferta("gp:dos", "Dos", "itch.io", "https://itch.example/dos");
    llamar("lootvyr_actualizar");
    EXPECT_TRUE(avisos->mostradas().empty());  // the first run records the feed silently
    auto lista = llamar("lootvyr_lista");
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0]["carpeta"], "itch-dos");  // by name, neither has an end
    EXPECT_EQ(lista[0]["tienda"], "itch");
    EXPECT_EQ(lista[0]["tienda_nombre"], "itch.io");
    EXPECT_EQ(lista[1]["carpeta"], "gog-uno");
    // The unseen count does not depend on notices: both entries count although the first refresh
    // announced nothing.
    EXPECT_EQ(llamar("lootvyr_nuevos"), 2);
    llamar("lootvyr_visto");
    EXPECT_EQ(llamar("lootvyr_nuevos"), 0);

    // "otra" is not an accepted way of opening, so abrir_en stays empty, while avisos from the
    // same call is stored.
    llamar("lootvyr_cambiar", {{"avisos", true}, {"abrirEn", "otra"}});
    EXPECT_EQ(llamar("lootvyr_ajustes"), Json::parse(R"({"avisos":true,"abrir_en":"","ocultas":[]})"));
    // The feed now carries three entries, and the single notice expected below shows that the two
    // already recorded are not announced again.
    oferta("gp:tres", "Tres", "GOG", "https://gog.example/tres");
    llamar("lootvyr_actualizar");
    ASSERT_EQ(avisos->mostradas().size(), 1u);
    EXPECT_EQ(avisos->mostradas()[0].titulo, "Lootvyr");
    EXPECT_EQ(avisos->mostradas()[0].cuerpo, "Gratis para quedártelo: Tres (GOG)");
    EXPECT_EQ(llamar("lootvyr_nuevos"), 1);

    // Marked obtained: it sorts after the others; hidden: flagged and no longer counted unseen.
    llamar("lootvyr_marcar", {{"carpeta", "gog-uno"}, {"obtenido", true}});
    // The same command that changes the settings hides one entry when given its folder in "juego".
    llamar("lootvyr_cambiar", {{"juego", "gog-tres"}, {"oculto", true}});
    lista = llamar("lootvyr_lista");
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[2]["carpeta"], "gog-uno");
    EXPECT_TRUE(lista[2]["obtenido"].get<bool>());
    // The mark was set by hand, so the entry is obtained without having been detected.
    EXPECT_FALSE(lista[2]["detectado"].get<bool>());
    EXPECT_EQ(lista[1]["carpeta"], "gog-tres");
    EXPECT_TRUE(lista[1]["oculto"].get<bool>());
    // The one unseen entry was gog-tres, so hiding it takes the count from 1 to 0.
    EXPECT_EQ(llamar("lootvyr_nuevos"), 0);
    // Null means the page has nothing to warn about: the last refresh went well and the list is
    // recent.
    EXPECT_EQ(llamar("lootvyr_lista_vieja"), nullptr);

    // A folder that is not in the list is refused instead of being marked.
    EXPECT_EQ(error("lootvyr_marcar", {{"carpeta", "gog-nada"}, {"obtenido", true}}), "Esta oferta ya no está");
}

// A refresh whose answer cannot be had or read is refused with the user's sentence, in the
// language of the moment, and the stored list stays, its date given for the page to show.
TEST_F(LootvyrComandos, un_refresco_fallido_se_dice_y_conserva_la_lista_con_su_fecha) {
    oferta("gp:uno", "Uno", "GOG", "https://gog.example/uno");
    llamar("lootvyr_actualizar");
    EXPECT_EQ(llamar("lootvyr_lista_vieja"), nullptr);
    // The file's exact bytes, compared after each failure: a failed refresh must not rewrite it,
    // not even with the same entries.
    const auto antes = apoyo::leer(gratis() / "lista.json");
    const auto fecha = nucleo::reloj::segundos_utc();
    idioma::poner_idioma("en");
    struct Caso {
        const char* nombre;
        int estado;
        std::string cuerpo;
    };
    // The bodies fail in different ways. The 100,000 nested brackets are balanced, and the
    // 41,943,040 spaces (40u << 20) between brackets make a well-formed empty array, so bad syntax
    // is not what refuses those two. The last one is a proper row without "ofertas".
    const std::vector<Caso> casos = {
        {"error del servidor", 500, "x"},
        {"anidado sin fin", 200, std::string(100000, '[') + std::string(100000, ']')},
        {"JSON cortado", 200, R"([{"datos":{"ofertas":[{"id":"gp:d)"},
        {"40 MB", 200, "[" + std::string(40u << 20, ' ') + "]"},
        {"sin ofertas", 200, R"([{"datos":{"otra":1}}])"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Registering the same route again puts this answer in place of the earlier one. The
        // handler refers to the case inside casos, which lives until the test returns; the handler
        // registered after the loop replaces it before then.
        backend.prefijo("GET", "/rest/v1/publico", [&c](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{c.estado, {}, c.cuerpo}; });
        EXPECT_EQ(error("lootvyr_actualizar", Json::object()),
                  "The list of free games couldn't be refreshed. You're still seeing the last one that came in.");
        EXPECT_EQ(apoyo::leer(gratis() / "lista.json"), antes);
        ASSERT_EQ(llamar("lootvyr_lista").size(), 1u);
        const auto vieja = llamar("lootvyr_lista_vieja");
        ASSERT_TRUE(vieja.is_object()) << vieja;
        // The feed sent its date as text and the command gives it in seconds. Two seconds are
        // allowed between the answer and the reading of the clock above.
        EXPECT_NEAR(vieja["actualizado"].get<std::int64_t>(), fecha, 2);
        // The two flags are separate: the list is seconds old, so it is not old by age, but the
        // last attempt failed.
        EXPECT_FALSE(vieja["vieja"].get<bool>());
        EXPECT_TRUE(vieja["fallida"].get<bool>());
    }
    idioma::poner_idioma("es");
    // With a good answer back in place, one refresh must clear the failure, and the warning goes
    // back to null.
    backend.prefijo("GET", "/rest/v1/publico", [this](const apoyo::PeticionRecibida& p) {
        if (p.consulta.find("clave=eq.gratis") == std::string::npos) return apoyo::RespuestaFalsa{200, {}, "[]"};
        Json fila = {{"datos", {{"ofertas", ofertas}, {"actualizado", rfc3339(nucleo::reloj::segundos_utc())}}}};
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "application/json"}}, Json::array({fila}).dump()};
    });
    llamar("lootvyr_actualizar");
    EXPECT_EQ(llamar("lootvyr_lista_vieja"), nullptr);
}

// As the desktop receives it: the notice of a new entry reaches the session bus's notification
// server, from the application, titled "Lootvyr"; the first refresh and a refresh with nothing new
// send none.
TEST_F(LootvyrComandos, una_oferta_nueva_llega_al_servidor_de_notificaciones) {
    constexpr const char* kAvisos = "/org/freedesktop/Notifications";
    apoyo::MockDbus servidor("notification_daemon", "org.freedesktop.Notifications");
    ASSERT_TRUE(servidor.listo());
    // Replaces the recorder from SetUp with the real D-Bus sender, pointed at the mock's address.
    plataforma::fijar_notificaciones(plataforma::notificaciones_dbus(servidor.direccion()));
    // Notices are on before the first refresh, so the silence checked below comes from the
    // first-run rule and not from the setting.
    llamar("lootvyr_cambiar", {{"avisos", true}});
    oferta("gp:uno", "Uno", "GOG", "https://gog.example/uno");
    llamar("lootvyr_actualizar");
    llamar("lootvyr_actualizar");
    EXPECT_EQ(servidor.textos(kAvisos, "Notify"), std::vector<std::vector<std::string>>{});

    oferta("gp:dos", "Dos", "itch.io", "https://itch.example/dos");
    llamar("lootvyr_actualizar");
    // The text arguments of Notify in order: application name, icon (empty), title and body.
    const std::vector<std::string> esperado = {"Vornelle Kestrun", "", "Lootvyr", "Gratis para quedártelo: Dos (itch.io)"};
    // The call travels over the bus, so it is awaited. The exact comparison that follows also
    // rules out a second notice for the same entry.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !servidor.textos(kAvisos, "Notify").empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(servidor.textos(kAvisos, "Notify"), std::vector<std::vector<std::string>>{esperado});
}

TEST_F(LootvyrComandos, abrir_detalle_y_enlaces_no_permitidos) {
    oferta("gp:web", "Web", "GOG", "https://gog.example/web?x=1");
    // Plain http: the entry comes in with the feed, but opening it is refused below.
    oferta("gp:mala", "Mala", "GOG", "http://gog.example/mala");
    oferta("steam:440", "Cuatro", "Steam", "https://store.example/app/440");
    llamar("lootvyr_actualizar");
    // False says the web link was opened, although the client was asked for. The query "?x=1" must
    // reach the browser unchanged.
    EXPECT_EQ(llamar("lootvyr_abrir", {{"carpeta", "gog-web"}, {"enApp", true}, {"recordar", false}}), false);
    // Steam is not installed here: the web link, not the client's.
    EXPECT_EQ(llamar("lootvyr_abrir", {{"carpeta", "steam-440"}, {"enApp", true}, {"recordar", false}}), false);
    const auto pedidas = m.acciones().pedidas();
    ASSERT_EQ(pedidas.size(), 2u);
    EXPECT_EQ(pedidas[0].objetivo, "https://gog.example/web?x=1");
    EXPECT_EQ(pedidas[1].objetivo, "https://store.example/app/440");

    // The choice to remember is stored before the link is checked, so this refusal still leaves
    // "web" as the preference.
    EXPECT_EQ(error("lootvyr_abrir", {{"carpeta", "gog-mala"}, {"enApp", false}, {"recordar", true}}), "Enlace no permitido");
    EXPECT_EQ(llamar("lootvyr_ajustes")["abrir_en"], "web");  // remembered even so
    EXPECT_EQ(error("lootvyr_abrir", {{"carpeta", "gog-nada"}, {"enApp", false}, {"recordar", false}}), "Esta oferta ya no está");
    idioma::poner_idioma("en");
    EXPECT_EQ(error("lootvyr_abrir", {{"carpeta", "gog-mala"}, {"enApp", false}, {"recordar", false}}), "Link not allowed");
    idioma::poner_idioma("es");
    // None of the three refusals reached the system: the two links opened earlier are still the
    // only ones.
    EXPECT_EQ(m.acciones().pedidas().size(), 2u);
    // When the system itself cannot open the link, its message reaches the page as it is.
    m.acciones().fallar_con("No se pudo abrir");
    EXPECT_EQ(error("lootvyr_abrir", {{"carpeta", "gog-web"}, {"enApp", false}, {"recordar", false}}), "No se pudo abrir");

    // Names with dots or slashes, or an empty one, get null like an entry without a card, so
    // "../gog-web" does not lead to a path outside the folder.
    for (const char* c : {"gog-nada", "../gog-web", "gog.web", "gog/web", ""})
        EXPECT_EQ(llamar("lootvyr_detalle", {{"carpeta", c}}), nullptr) << c;  // the first has no card
    lootvyr::Ficha f;
    f.oferta.id = "gp:web";
    // An empty set of requirements is still present, so minimo comes back as an object, while
    // recomendado, left unset, comes back null.
    f.minimo = requisitos::Req{};
    ASSERT_TRUE(lootvyr::escribir_ficha(gratis() / "gog-web", f));
    auto d = llamar("lootvyr_detalle", {{"carpeta", "gog-web"}});
    EXPECT_TRUE(d["minimo"].is_object());
    EXPECT_TRUE(d["recomendado"].is_null());
    EXPECT_TRUE(d["nivel"].is_string());
    EXPECT_TRUE(d.contains("estimacion"));
}

// How the game runs here: this PC's saved profile against the card's requirements gives the
// verdict and the frame-rate estimate, as the game-data pages draw them.
TEST_F(LootvyrComandos, el_detalle_estima_como_corre_en_este_pc) {
    // The application is already running, so this profile has to be read when the detail is asked
    // for, not at start-up.
    apoyo::escribir(*nucleo::ruta_datos("hw.json"),
                    R"({"cpu_modelo": "AMD Ryzen 7 5800X", "gpu_modelo": "NVIDIA GeForce RTX 3060", "ram_gb": 16,)"
                    R"( "gpu_vram_gb": 12, "pantalla": "1920x1080", "pantalla_hz": 60})");
    oferta("gp:web", "Web", "GOG", "https://gog.example/web");
    llamar("lootvyr_actualizar");
    lootvyr::Ficha f;
    f.oferta.id = "gp:web";
    f.oferta.nombre = "Web";
    f.minimo = requisitos::leer_requisitos_html("Memory: 8 GB<br>Graphics: NVIDIA GeForce GTX 1050<br>Processor: Intel Core i5-4460");
    // The PC's 16 GB equals what is recommended here, and equal is enough: the verdict below is
    // "recomendado".
    f.recomendado = requisitos::leer_requisitos_html("Memory: 16 GB<br>Graphics: NVIDIA GeForce GTX 1660<br>Processor: Intel Core i7-8700");
    ASSERT_TRUE(f.minimo && f.recomendado);
    ASSERT_TRUE(lootvyr::escribir_ficha(gratis() / "gog-web", f));
    const auto d = llamar("lootvyr_detalle", {{"carpeta", "gog-web"}});
    EXPECT_EQ(d["nivel"], "recomendado");
    ASSERT_TRUE(d["estimacion"].is_object()) << d.dump();
    EXPECT_EQ(d["estimacion"]["fuente"], "requisitos");
    // Checks that there is an estimate, not its exact figure.
    EXPECT_GT(d["estimacion"]["fps"].get<int>(), 0);

    // A card without requirements has no estimate to offer either.
    f.minimo.reset();
    f.recomendado.reset();
    // Writing the card again replaces the earlier one, and the next detail reads the new content.
    ASSERT_TRUE(lootvyr::escribir_ficha(gratis() / "gog-web", f));
    EXPECT_TRUE(llamar("lootvyr_detalle", {{"carpeta", "gog-web"}})["estimacion"].is_null());
}

}  // namespace
