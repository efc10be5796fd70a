// The store game's card against loopback fakes of the Steam store (search, item, requirements), the
// Epic store and the price service, on the fake clock: the app id found by name, what the card
// memory saves on a second opening, the retry after 1.5 s and what a failure leaves unremembered,
// the languages and reviews, the Epic requirements, the verdict and the installed store apps.
#include "shopvyr/ficha.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/servidor_http.hpp"
#include "apoyo/tienda_steam.hpp"
#include "fichas/capacidades.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/lootvyr_rendimiento.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_ficha {

namespace fs = std::filesystem;
using apoyo::RespuestaFalsa;
using apoyo::TiendaSteamFalsa;
using namespace std::chrono_literals;

// Stands in for the machine's hardware reading. The value is public so that a test can change or
// empty it after the card's neighbours already hold the object.
class EquipoDePrueba final : public requisitos::Equipo {
public:
    // The 16 GB of memory decide most verdicts here: requirements of 8 and 32 GB give "minimo",
    // since 16 reaches the first and not the second.
    std::optional<requisitos::Hw> hw = requisitos::Hw{"AMD Ryzen 7 5800X", "NVIDIA GeForce RTX 3060", 16.0f, 12.0f, "1920x1080", 60};
    std::optional<requisitos::Hw> leer_hw() override { return hw; }
};

// For text known to be valid JSON: the parse result is dereferenced without a check.
Json leer(const std::string& t) { return *nucleo::json::analizar(t); }

// Four screenshots (one without a file name, one not in the big size), four languages and a
// review summary.
constexpr const char* kArticulo = R"({"appid":620,"success":1,"visible":true,"name":"Portal 2",
  "screenshots":{"all_ages_screenshots":[{"filename":"steam/apps/620/ss_1.1920x1080.jpg"},{"ordinal":1},
    {"filename":"steam/apps/620/ss_2.png"},{"filename":"steam/apps/620/ss_3.1920x1080.jpg"},
    {"filename":"steam/apps/620/ss_4.1920x1080.jpg"}]},
  "supported_languages":[{"elanguage":0,"supported":true,"full_audio":true,"subtitles":true},
    {"elanguage":5,"supported":true,"full_audio":false,"subtitles":false},
    {"elanguage":"27","supported":true,"full_audio":true},
    {"elanguage":1,"supported":false,"full_audio":true}],
  "reviews":{"summary_filtered":{"review_count":"12345","percent_positive":98,"review_score":9,
    "review_score_label":"Overwhelmingly Positive"}}})";

TEST(ElegirAppid, nombre_reducido_y_luego_clave_de_titulo) {
    // The order of the items matters, because the first acceptable match wins. The soundtrack
    // comes first but its whole name differs, and the second item has the right letters but a
    // negative id, so the third is taken.
    const auto respuesta = leer(R"({"items":[{"name":"Star Quest 7: Soundtrack","id":1},{"name":"STAR-QUEST 7","id":-2},
        {"name":"Star Quest 7","id":3},{"name":"Half Life: Alyx","id":"4"},{"name":"half-life alyx","id":5},
        {"name":"Space Crew","id":6.5},{"name":"Space Crew","id":7}]})");
    const std::pair<const char*, std::optional<std::uint64_t>> casos[] = {
        {"star quest 7", 3},        // the first of the same letters with an id that counts
        {"Star Quest VII", 3},      // only the title key meets the digit
        {"Half-Life Alyx", 4},      // an id written as text counts
        {"Space Crew", 7},          // a fraction is no id
        {"Soundtrack", std::nullopt},
        {"", std::nullopt},
    };
    // The last two names show that part of a title is no match and that an empty name finds
    // nothing.
    for (const auto& [nombre, esperado] : casos) EXPECT_EQ(shopvyr::elegir_appid(respuesta, nombre), esperado) << nombre;
    // A reply with no items, or with items that are not a list, gives no id instead of an error.
    EXPECT_EQ(shopvyr::elegir_appid(leer(R"({"total":0})"), "x"), std::nullopt);
    EXPECT_EQ(shopvyr::elegir_appid(leer(R"({"items":{}})"), "x"), std::nullopt);
}

TEST(MemoriaAcotada, la_entrada_301_echa_a_la_mas_antigua) {
    shopvyr::MemoriasFicha m;
    // Fills the memory exactly to its limit, so nothing has been dropped yet.
    for (std::uint64_t i = 0; i < 300; ++i) m.nombres.guardar("juego " + std::to_string(i), i);
    // Writing an entry again makes it the newest, without dropping another.
    m.nombres.guardar("juego 0", 1000);
    EXPECT_EQ(m.nombres.cuantas(), 300u);
    // The 301st name pushes out "juego 1": "juego 0" was written again and is no longer the
    // oldest.
    m.nombres.guardar("juego 300", 300);
    EXPECT_EQ(m.nombres.cuantas(), 300u);
    EXPECT_FALSE(m.nombres.buscar("juego 1"));
    // The outer optional says whether the name is remembered, the inner one whether an app id was
    // found for it. That is how a search without a result can be remembered too.
    EXPECT_EQ(m.nombres.buscar("juego 0"), std::optional<std::optional<std::uint64_t>>(1000));
    EXPECT_TRUE(m.nombres.buscar("juego 2"));
    EXPECT_TRUE(m.nombres.buscar("juego 300"));
    // The card memory has the same limit: ids 0 to 300 are 301 entries, so 0 is dropped.
    for (std::uint64_t i = 0; i < 301; ++i) m.steam.guardar(i, shopvyr::ParteSteam{});
    EXPECT_EQ(m.steam.cuantas(), 300u);
    EXPECT_FALSE(m.steam.buscar(0));
    EXPECT_TRUE(m.steam.buscar(300));
}

TEST(Miniatura, el_tamano_pequeno_de_cada_captura) {
    // The size is replaced only where a dot stands before it, and at every such place. An address
    // without it comes back unchanged, so the list of thumbnails stays as long as the list of
    // screenshots.
    const std::pair<const char*, const char*> casos[] = {
        {"https://h/a/ss_1.1920x1080.jpg", "https://h/a/ss_1.600x338.jpg"},
        {"https://h/a.1920x1080.b.1920x1080.jpg", "https://h/a.600x338.b.600x338.jpg"},
        {"https://h/a/ss_2.png", "https://h/a/ss_2.png"},
        {"https://h/a/ss_1920x1080.jpg", "https://h/a/ss_1920x1080.jpg"},
    };
    for (const auto& [captura, esperada] : casos) EXPECT_EQ(shopvyr::miniatura(captura), esperada) << captura;
}

// Reads items straight from JSON, with no server: the only outside setting is the base address put
// before each screenshot's file name.
class Articulo : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    Articulo() { m.variable("KESTRUN_ACTIVOS_STEAM_URL", "https://activos.example"); }
    // The language belongs to the whole process and not to the fixture, so a test that changes it
    // would otherwise pass it on to the next.
    ~Articulo() override { idioma::poner_idioma("es"); }
};

TEST_F(Articulo, capturas_idiomas_y_opiniones) {
    idioma::poner_idioma("es");
    const auto p = shopvyr::leer_articulo(leer(kArticulo));
    // The entry without a file name is skipped without using up a place, and the list stops at
    // three, so ss_4 is left out.
    EXPECT_EQ(p.capturas, (std::vector<std::string>{"https://activos.example/store_item_assets/steam/apps/620/ss_1.1920x1080.jpg",
                                                    "https://activos.example/store_item_assets/steam/apps/620/ss_2.png",
                                                    "https://activos.example/store_item_assets/steam/apps/620/ss_3.1920x1080.jpg"}));
    // Four languages are listed but one has "supported" false, so three count.
    EXPECT_EQ(p.idiomas, 3u);
    ASSERT_TRUE(p.idioma);
    // Two entries serve Spanish and their answers are joined: 5 has text without voices, and 27,
    // an id written as text, adds the voices.
    EXPECT_TRUE(p.idioma->texto);
    EXPECT_TRUE(p.idioma->voces);  // Latin American Spanish has its voices
    EXPECT_EQ(p.opinion, "Overwhelmingly Positive");
    EXPECT_EQ(p.opinion_pct, 98);
    EXPECT_EQ(p.opinion_nota, 9);
    // The count arrives as text and is read as a number.
    EXPECT_EQ(p.opiniones, 12345);
}

TEST_F(Articulo, idioma_segun_la_interfaz) {
    struct Caso {
        const char* idioma;
        bool hay;
        bool voces;
    };
    // German is listed but not supported; Catalan has no Steam language at all.
    const Caso casos[] = {{"en", true, true}, {"de", false, false}, {"ca", false, false}};
    for (const auto& c : casos) {
        idioma::poner_idioma(c.idioma);
        const auto p = shopvyr::leer_articulo(leer(kArticulo));
        // No value means that the game does not offer the interface's language, which is different
        // from offering it without voices.
        EXPECT_EQ(p.idioma.has_value(), c.hay) << c.idioma;
        if (p.idioma) EXPECT_EQ(p.idioma->voces, c.voces) << c.idioma;
        // The count covers the supported languages of the game, so changing the interface leaves
        // it at three.
        EXPECT_EQ(p.idiomas, 3u) << c.idioma;
    }
    idioma::poner_idioma("es");
    // With the Latin American entry gone, a supported language still means text, even with
    // "subtitles" false, but without full audio there are no voices.
    auto solo_texto = leer(R"({"supported_languages":[{"elanguage":5,"supported":true,"subtitles":false}]})");
    const auto p = shopvyr::leer_articulo(solo_texto);
    ASSERT_TRUE(p.idioma);
    EXPECT_TRUE(p.idioma->texto);
    EXPECT_FALSE(p.idioma->voces);
}

TEST_F(Articulo, sin_idiomas_ni_opiniones) {
    const auto p = shopvyr::leer_articulo(leer(R"({"appid":1,"reviews":{}})"));
    EXPECT_TRUE(p.capturas.empty());
    EXPECT_FALSE(p.idioma);
    EXPECT_EQ(p.idiomas, 0u);
    // The label and the percentage can be missing and stay empty; the score and the count fall
    // back to zero.
    EXPECT_FALSE(p.opinion);
    EXPECT_FALSE(p.opinion_pct);
    EXPECT_EQ(p.opinion_nota, 0);
    EXPECT_EQ(p.opiniones, 0);
}

// The whole card against the fakes.
class Ficha : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // Waits are added up on this clock, so a test can read how long a retry would have slept.
    nucleo::reloj::RelojFalso reloj;
    TiendaSteamFalsa steam;
    apoyo::ServidorHttp precios;
    apoyo::ServidorHttp epic;
    // Declared before the neighbours because they take a copy of this pointer as they are built.
    // Both then share one object, so emptying the hardware here changes what the card sees.
    std::shared_ptr<EquipoDePrueba> equipo = std::make_shared<EquipoDePrueba>();
    // The memories live as long as the fixture: two cards in one test share them, and the next
    // test starts with empty ones.
    shopvyr::VecinosFicha v{std::make_shared<shopvyr::Estado>("1.0"), equipo, nullptr,
                            std::make_shared<shopvyr::MemoriasFicha>()};

    Ficha() {
        idioma::poner_idioma("es");
        // Both Steam addresses lead to the same fake, so its server counts searches, items and
        // requirements together.
        for (const char* n : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL"}) m.variable(n, steam.servidor.base());
        m.variable("KESTRUN_ACTIVOS_STEAM_URL", "https://activos.example");
        m.variable("KESTRUN_PRECIOS_URL", precios.base());
        m.variable("KESTRUN_TIENDA_EPIC_URL", epic.base());
        v.estado->fijar_pais("ES");
        // By default the price service answers but knows no game, which is not the same as being
        // down.
        precios.responder("GET", "/api/1.0/games", 200, "[]");
        // Whatever is asked of Epic gets a 404 until a test registers the exact path it needs.
        epic.prefijo("GET", "/", [](const apoyo::PeticionRecibida&) { return RespuestaFalsa{404, {}, "{}"}; });
    }
    // Wraps the item as the store service does, inside the list of its reply. The text has to be
    // one complete JSON object.
    void articulo(std::uint32_t appid, const std::string& cuerpo) {
        steam.activos(appid, RespuestaFalsa{200, {{"Content-Type", "application/json"}},
                                            R"({"response":{"store_items":[)" + cuerpo + "]}}"});
    }
    // Sets the two requirement texts, which come from a different Steam request than the item and
    // can fail separately.
    void requisitos(std::uint32_t appid, const char* minimo, const char* recomendado) {
        steam.ficha(appid, {{"pc_requirements", {{"minimum", minimo}, {"recommended", recomendado}}}});
    }
    // Counts the item requests alone, because the same server also receives the searches and the
    // requirements.
    std::size_t items() const {
        std::size_t n = 0;
        for (const auto& p : steam.servidor.peticiones()) n += p.camino == "/IStoreBrowseService/GetItems/v1/";
        return n;
    }
    // Builds a card and returns its written form, so the tests check the JSON itself. Without an
    // app id the card begins with a search by name.
    Json ficha(const std::string& nombre, std::optional<std::uint64_t> appid, bool en_epic = false) {
        return shopvyr::escribir_ficha(shopvyr::ficha(v, nombre, appid, en_epic));
    }
};

TEST_F(Ficha, la_ficha_entera_de_un_juego_de_steam) {
    articulo(620, kArticulo);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    precios.responder("GET", "/api/1.0/games", 200, R"([{"gameID":"612"}])");
    auto j = ficha("Portal 2", 620);
    ASSERT_TRUE(j.contains("estimacion"));
    // Checked for presence only, which a null would pass too, and then removed so that the text
    // below depends on the fakes alone.
    j.erase("estimacion");
    // The member order is the card's, and every member is there.
    EXPECT_EQ(nucleo::json::escribir(j),
              R"({"minimo":{"ram_gb":8.0,"gpu":null,"cpu":null,"vram_gb":null,"gpu_texto":"","cpu_texto":""},)"
              R"("recomendado":{"ram_gb":32.0,"gpu":null,"cpu":null,"vram_gb":null,"gpu_texto":"","cpu_texto":""},)"
              R"("nivel":"minimo",)"
              R"("capturas":["https://activos.example/store_item_assets/steam/apps/620/ss_1.1920x1080.jpg",)"
              R"("https://activos.example/store_item_assets/steam/apps/620/ss_2.png",)"
              R"("https://activos.example/store_item_assets/steam/apps/620/ss_3.1920x1080.jpg"],)"
              R"("miniaturas":["https://activos.example/store_item_assets/steam/apps/620/ss_1.600x338.jpg",)"
              R"("https://activos.example/store_item_assets/steam/apps/620/ss_2.png",)"
              R"("https://activos.example/store_item_assets/steam/apps/620/ss_3.600x338.jpg"],)"
              R"("idioma":{"texto":true,"voces":true},"idiomas":3,"opinion":"Overwhelmingly Positive","opinion_pct":98,)"
              R"("opinion_nota":9,"opiniones":12345,"apps":[],"otras":{"tiendas":[],"minimo_historico":null}})");
    // The Epic store is not asked for a game with Steam requirements.
    EXPECT_EQ(epic.cuantas(), 0u);
}

TEST_F(Ficha, la_segunda_vez_steam_sale_de_la_memoria) {
    articulo(620, kArticulo);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    const auto primera = ficha("Portal 2", 620);
    // Taken after the first card, so the comparison below shows what the second one adds: no
    // request to Steam at all.
    const auto pedidas = steam.servidor.cuantas();
    const auto segunda = ficha("Portal 2", 620);
    EXPECT_EQ(steam.servidor.cuantas(), pedidas);
    EXPECT_EQ(primera, segunda);
    // Nothing failed, so the wait before a retry did not happen.
    EXPECT_EQ(reloj->dormido(), 0ms);
}

TEST_F(Ficha, por_nombre_se_busca_una_vez) {
    // The soundtrack comes first but is not chosen. "PORTAL-2" has other letters than "Portal II",
    // so it is found through the title key, which reads VII as 7 and II as 2.
    steam.busqueda("Portal II", {{"Portal 2: Soundtrack", 1}, {"PORTAL-2", 620}});
    articulo(620, kArticulo);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    auto j = ficha("Portal II", std::nullopt);
    EXPECT_EQ(j["opiniones"], 12345);
    EXPECT_EQ(steam.terminos(), (std::vector<std::string>{"Portal II"}));
    const auto busqueda = steam.servidor.peticiones().front();
    // The search goes out in English although the interface is Spanish, with the country of the
    // state and the space encoded.
    EXPECT_EQ(busqueda.consulta, "term=Portal%20II&l=english&cc=ES");
    // The name memory answers the second card: no search, and the card memory no item.
    ficha("Portal II", std::nullopt);
    EXPECT_EQ(steam.terminos().size(), 1u);
    EXPECT_EQ(items(), 1u);
}

TEST_F(Ficha, una_busqueda_fallida_no_se_recuerda) {
    steam.busqueda("Portal 2", RespuestaFalsa{503, {}, "no"});
    auto j = ficha("Portal 2", std::nullopt);
    // Without an app id there is nothing to ask Steam for, but the card still comes, with empty
    // lists, nulls and a verdict of no data.
    EXPECT_TRUE(j["capturas"].empty());
    EXPECT_TRUE(j["minimo"].is_null());
    EXPECT_EQ(j["nivel"], "sin_datos");
    steam.busqueda("Portal 2", {{"Portal 2", 620}});
    articulo(620, kArticulo);
    ficha("Portal 2", std::nullopt);
    // The second search proves that the failed one was not stored as "not found"; had it been,
    // this would still be one.
    EXPECT_EQ(steam.terminos().size(), 2u);
    // One item request in two cards: the first never got as far as asking.
    EXPECT_EQ(items(), 1u);
    // Found nothing: remembered as such.
    ficha("Otro juego", std::nullopt);
    ficha("Otro juego", std::nullopt);
    // Two cards for the unknown game add one search, from two to three.
    EXPECT_EQ(steam.terminos().size(), 3u);
}

TEST_F(Ficha, el_articulo_se_pide_otra_vez_tras_1_5_s_y_un_fallo_no_se_recuerda) {
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    auto j = ficha("Portal 2", 620);  // no item: the fake answers 500
    // The first request and one retry, after which the card goes on without the item.
    EXPECT_EQ(items(), 2u);
    EXPECT_EQ(reloj->dormido(), 1500ms);
    EXPECT_TRUE(j["capturas"].empty());
    EXPECT_TRUE(j["idioma"].is_null());
    EXPECT_EQ(j["nivel"], "minimo");  // the requirements came
    articulo(620, kArticulo);
    j = ficha("Portal 2", 620);
    // Two from the failed card and one from this. The count would have stayed at two if the
    // failure had been remembered.
    EXPECT_EQ(items(), 3u);
    EXPECT_EQ(j["capturas"].size(), 3u);
}

TEST_F(Ficha, los_requisitos_se_piden_otra_vez_y_sin_ellos_no_se_recuerda) {
    articulo(620, kArticulo);
    // Now the item is fine and the requirements fail, the reverse of the test above.
    steam.poner(620, RespuestaFalsa{500, {}, "no"});
    auto j = ficha("Portal 2", 620);
    // This counter is the fake's own for requirement requests, not the total of its server.
    EXPECT_EQ(steam.cuantas(), 2u);
    EXPECT_EQ(reloj->dormido(), 1500ms);
    EXPECT_TRUE(j["minimo"].is_null());
    EXPECT_TRUE(j["recomendado"].is_null());
    EXPECT_EQ(j["nivel"], "sin_datos");
    // A failure in one half does not take the other with it: the screenshots are in the card.
    EXPECT_EQ(j["capturas"].size(), 3u);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    j = ficha("Portal 2", 620);
    EXPECT_EQ(steam.cuantas(), 3u);
    EXPECT_EQ(j["nivel"], "minimo");
    // The item is asked for again although it had arrived the first time. Steam's part is
    // remembered only when both halves came, so a half card is never served from memory.
    EXPECT_EQ(items(), 2u);
}

TEST_F(Ficha, requisitos_de_epic_solo_sin_los_de_steam) {
    // The path is made from the name, "Space Crew" becoming space-crew, and the requirements are
    // read from the entry for Windows.
    epic.responder("GET", "/api/en-US/content/products/space-crew", 200,
                   R"({"pages":[{"data":{"requirements":{"systems":[{"systemType":"Windows","details":[)"
                   R"({"title":"Memory","minimum":"4 GB","recommended":"64 GB"}]}]}}}]})");
    // With no app id and nothing found by name there are no Steam requirements, the condition for
    // asking Epic.
    auto j = ficha("Space Crew", std::nullopt, true);
    EXPECT_EQ(j["minimo"]["ram_gb"], 4.0);
    EXPECT_EQ(j["recomendado"]["ram_gb"], 64.0);
    EXPECT_EQ(j["nivel"], "minimo");
    // Not sold at Epic: the store is not asked.
    epic.olvidar_peticiones();
    j = ficha("Space Crew", std::nullopt, false);
    EXPECT_EQ(epic.cuantas(), 0u);
    // The requirements of the first card are not carried over: without the Epic flag they are null
    // again.
    EXPECT_TRUE(j["minimo"].is_null());
}

TEST_F(Ficha, sin_equipo_no_hay_veredicto_ni_estimacion) {
    articulo(620, kArticulo);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    // The neighbours share this object, so the card below finds no hardware.
    equipo->hw.reset();
    const auto j = ficha("Portal 2", 620);
    EXPECT_EQ(j["nivel"], "sin_datos");
    EXPECT_TRUE(j["estimacion"].is_null());
    // The requirements do not depend on the machine and are shown even when there is nothing to
    // compare them with.
    EXPECT_FALSE(j["minimo"].is_null());
}

TEST_F(Ficha, la_estimacion_por_los_requisitos) {
    articulo(620, kArticulo);
    // Steam sends the requirements as HTML, and the line breaks separate one part from the next.
    requisitos(620, "Memory: 8 GB<br>Graphics: NVIDIA GeForce GTX 1050<br>Processor: Intel Core i5-4460",
               "Memory: 16 GB<br>Graphics: NVIDIA GeForce GTX 1660<br>Processor: Intel Core i7-8700");
    const auto j = ficha("Portal 2", 620);
    // The machine's 16 GB just meet the recommended 16, so reaching a figure exactly is enough.
    EXPECT_EQ(j["nivel"], "recomendado");
    ASSERT_TRUE(j["estimacion"].is_object()) << j.dump();
    // The source names where the figures come from: here they are worked out from the two sets of
    // requirements.
    EXPECT_EQ(j["estimacion"]["fuente"], "requisitos");
    EXPECT_EQ(j["estimacion"]["resolucion"], "1920x1080");
    // The name-only form asks the same without a key.
    const auto e = lootvyr::estimacion_por_nombre(*equipo, nullptr, "Portal 2", shopvyr::ficha(v, "Portal 2", 620, false).steam.minimo,
                                                  shopvyr::ficha(v, "Portal 2", 620, false).steam.recomendado);
    ASSERT_TRUE(e);
    // Compared in written form, after the same rounding, so both ways to the estimate must agree
    // in every member.
    EXPECT_EQ(comunidad::escribir_estimacion_fps(*e), j["estimacion"]);
}

TEST_F(Ficha, apps_las_de_steam_y_epic_instaladas) {
    const fs::path c = m.unidad('C');
    fs::create_directories(c / "Steam");
    // Steam counts as installed through this registry value, here pointing to a folder that
    // exists.
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", (c / "Steam").string());
    fs::create_directories(c / "ProgramData" / "Battle.net");
    // The Battle.net folder is there and yet adds nothing to the list.
    EXPECT_EQ(ficha("x", std::nullopt)["apps"], Json::array({"steam"}));
    fs::create_directories(c / "ProgramData" / "Epic" / "EpicGamesLauncher");
    // The same name is asked again and Epic now appears, so the installed apps are looked up for
    // each card and not kept in its memory.
    EXPECT_EQ(ficha("x", std::nullopt)["apps"], Json::array({"steam", "epic"}));
}

TEST_F(Ficha, un_servicio_de_precios_caido_deja_la_ficha_entera) {
    // Nothing is expected to listen on this port, so the connection fails instead of getting an
    // error reply.
    m.variable("KESTRUN_PRECIOS_URL", "http://127.0.0.1:1");
    articulo(620, kArticulo);
    requisitos(620, "Memory: 8 GB", "Memory: 32 GB");
    const auto j = ficha("Portal 2", 620);
    // Null says that the prices could not be asked; a service that answers with no shops gives an
    // object with an empty list.
    EXPECT_TRUE(j["otras"].is_null());
    EXPECT_EQ(j["capturas"].size(), 3u);
    EXPECT_EQ(j["nivel"], "minimo");
}

// The estimate's JSON: every optional member written as null, empty lists as lists, the member
// order fixed, figures rounded to whole frames and held to 32 bits.
TEST(EstimacionJson, nulos_y_listas_vacias) {
    // Left at its defaults, so this text shows which members are plain zeros or empty text and
    // which are null.
    comunidad::Estimacion e;
    EXPECT_EQ(nucleo::json::escribir(comunidad::escribir_estimacion_fps(e)),
              R"({"fps":0,"fps_1_bajo":0,"fps_min":0,"fps_max":0,"resolucion":"","calidad":"","fuente":"",)"
              R"("equipos":0,"partidas":0,"misma_gpu":false,"por_calidad":[],"fps_gpu":null,"fps_cpu":null,)"
              R"("limita":"","limita_seguro":false,"gpu_uso_pct":null,"sobrado":false,"pantalla_hz":0,)"
              R"("cpu_puntera":false,"ram_usada_gb":null,"vram_usada_gb":null,"ram_corta":false,"vram_corta":false,)"
              R"("escalado":null,"trazado_rayos":false,"opciones":{"escalado":null,"generacion":[],"tiene_rayos":false,)"
              R"("rayos":null}})");
    // Halves round up, 59.5 to 60, while 70.4 goes down to 70. Out of range values are held at the
    // ends: 1e12 becomes 4294967295 and -3 becomes 0.
    e.fps = 59.5f;
    e.fps_1_bajo = 1e12f;
    e.fps_min = -3;
    e.fps_max = 70.4f;
    e.resolucion = "2560x1440";
    e.calidad = "alto";
    e.fuente = "comunidad";
    e.equipos = 12;
    e.misma_gpu = true;
    // After the name come the overall, GPU and CPU figures. They are rounded separately, so 61.6
    // becomes 62, and the missing one is written as null.
    e.por_calidad = {{"bajo", 120.4f, 130.f, std::nullopt}, {"alto", 60, std::nullopt, 61.6f}};
    e.fps_cpu = 80.5f;
    e.limita = "gpu";
    // Percentages, gigabytes and factors keep their decimal, unlike the frames. They come out as
    // 97.3 and not with the extra digits that a float gains when widened to a double.
    e.gpu_uso_pct = 97.3f;
    e.ram_usada_gb = 10.2f;
    e.escalado = "DLSS Calidad";
    e.opciones.escalado = "DLSS";
    e.opciones.generacion = {{"DLSS", 2, 1.8f}, {"FSR", 3, 2.2f}};
    e.opciones.tiene_rayos = true;
    e.opciones.rayos = 0.7f;
    EXPECT_EQ(nucleo::json::escribir(comunidad::escribir_estimacion_fps(e)),
              R"({"fps":60,"fps_1_bajo":4294967295,"fps_min":0,"fps_max":70,"resolucion":"2560x1440","calidad":"alto",)"
              R"("fuente":"comunidad","equipos":12,"partidas":0,"misma_gpu":true,"por_calidad":[)"
              R"({"calidad":"bajo","fps":120,"gpu":130,"cpu":null},{"calidad":"alto","fps":60,"gpu":null,"cpu":62}],)"
              R"("fps_gpu":null,"fps_cpu":81,"limita":"gpu","limita_seguro":false,"gpu_uso_pct":97.3,"sobrado":false,)"
              R"("pantalla_hz":0,"cpu_puntera":false,"ram_usada_gb":10.2,"vram_usada_gb":null,"ram_corta":false,)"
              R"("vram_corta":false,"escalado":"DLSS Calidad","trazado_rayos":false,"opciones":{"escalado":"DLSS",)"
              R"("generacion":[{"nombre":"DLSS","veces":2,"factor":1.8},{"nombre":"FSR","veces":3,"factor":2.2}],)"
              R"("tiene_rayos":true,"rayos":0.7}})");
}

}  // namespace prueba_ficha
