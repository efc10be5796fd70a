/*
 * Checks how Epic games are read from the launcher's manifests and its base64 catalogue, and how
 * cloud save folders become path templates. Installed games come from the manifests and borrow
 * images from the catalogue, while owned games come from the catalogue alone. The parsed catalogue
 * and the service addresses hang on a tiendas::Estado, so each fixture sets the addresses before
 * anything is read. The GOG part looks folders up through a local HTTP server: a first lookup
 * returns nothing and starts a background task, and the answer is there once esperar_tareas
 * returns.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <map>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "lanzadores_apoyo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/epic.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/estado.hpp"

namespace fs = std::filesystem;
namespace ec = tiendas::epic_catalogo;
using biblioteca::Juego;

namespace {

std::string base64(std::string_view datos) {
    std::string r(sodium_base64_ENCODED_LEN(datos.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the closing zero that sodium writes, so three input bytes ask for
    // five characters and the string must shrink to four. Left in, the zero would become part of
    // the catalogue file.
    r.resize(r.size() - 1);
    return r;
}

// Gives a catalogue entry that passes every filter, so a test changes only what it is about. The
// second image sits on another server on purpose, to show that its address is left alone.
Json item(std::string app, std::string titulo, Json extra = Json::object()) {
    Json j = {{"namespace", "ns-" + app},
              {"id", "art-" + app},
              {"title", titulo},
              {"categories", Json::array({Json{{"path", "games"}}})},
              {"releaseInfo", Json::array({Json{{"appId", app}, {"platform", Json::array({"Windows"})}}})},
              {"keyImages", Json::array({Json{{"type", "DieselGameBoxTall"}, {"url", "https://img.prueba/alto/" + app + ".jpg"}},
                                         Json{{"type", "DieselGameBox"}, {"url", "https://otro.prueba/" + app + ".jpg"}}})}};
    // Keys in extra replace the whole value and are not merged: passing releaseInfo discards the
    // default app id and platform together.
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

std::string manifiesto(Json j) { return nucleo::json::escribir(j); }

using lanzadores::enlace;

// The machine has to be the first member, because both paths below are computed from it during
// initialisation. The catalogue file does not exist until catalogo() is called, and some tests
// depend on that.
struct EpicDePrueba {
    prueba::Maquina m;
    tiendas::Estado estado;
    fs::path manifiestos = m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests");
    fs::path catcache = m.ruta("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Catalog\\catcache.bin");

    EpicDePrueba() {
        // The second address is the cloud service; a loopback one keeps these tests from reaching
        // a real server.
        ec::fijar_direcciones(estado, {"https://img.prueba/", "http://127.0.0.1:1"});
        fs::create_directories(manifiestos);
    }

    void item_instalado(const std::string& archivo, Json j) { apoyo::escribir(manifiestos / archivo, manifiesto(std::move(j))); }
    void catalogo(const Json& items) { apoyo::escribir(catcache, base64(nucleo::json::escribir(items))); }
};

// Minimal manifest that counts as an installed game. Extra keys override the defaults, which is
// how one case ends up with an empty AppName.
Json base(std::string app, Json extra = Json::object()) {
    Json j = {{"AppName", app}, {"DisplayName", "Juego " + app}, {"CatalogNamespace", "ns"}, {"CatalogItemId", "it"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

using lanzadores::por_id;

}  // namespace

TEST(Epic, manifiestos_se_filtran_como_el_lanzador_los_marca) {
    EpicDePrueba e;
    // Each manifest varies one or two details. B and C fail on the file extension, whose case
    // matters; D is marked incomplete; F belongs to another main game; H lists categories without
    // games; L has no app name. G, with an empty main game and an empty category list, is left out
    // too.
    e.item_instalado("a.item", base("A", {{"InstallLocation", "D:\\Juegos\\A"}, {"InstallSize", 1234}, {"AppCategories", Json::array({"games", "applications"})}}));
    e.item_instalado("b.ITEM", base("B"));
    e.item_instalado("c.item.bak", base("C"));
    e.item_instalado("d.item", base("D", {{"bIsIncompleteInstall", true}}));
    // Only a real boolean marks an install as incomplete, so the text "true" does not exclude this
    // game, and naming itself as main game is no obstacle.
    e.item_instalado("e.item", base("E", {{"bIsIncompleteInstall", "true"}, {"MainGameAppName", "E"}}));
    e.item_instalado("f.item", base("F", {{"MainGameAppName", "Otro"}}));
    e.item_instalado("g.item", base("G", {{"MainGameAppName", ""}, {"AppCategories", Json::array()}}));
    e.item_instalado("h.item", base("H", {{"AppCategories", Json::array({"addons"})}}));
    // Zero, negative and fractional sizes cost the game its size but not its place in the list,
    // and an empty location leaves the folder unset.
    e.item_instalado("i.item", base("I", {{"InstallSize", 0}, {"InstallLocation", ""}}));
    e.item_instalado("j.item", base("J", {{"InstallSize", -5}}));
    e.item_instalado("k.item", base("K", {{"InstallSize", 2.5}}));
    e.item_instalado("l.item", base("L", {{"InstallSize", "99"}, {"AppName", ""}}));
    e.item_instalado("m.item", Json{{"DisplayName", 3}, {"AppName", "M"}});

    // A directory listing has no promised order, so the games are looked up by id instead of by
    // position.
    auto juegos = por_id(tiendas::epic::leer_instalados(e.estado));
    std::vector<std::string> ids;
    for (const auto& [id, j] : juegos) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"epic:A", "epic:E", "epic:I", "epic:J", "epic:K", "epic:M"}));

    const Juego& a = juegos["epic:A"];
    EXPECT_EQ(a.tienda, biblioteca::Tienda::epic);
    EXPECT_EQ(a.id_tienda, "A");
    EXPECT_EQ(a.nombre, "Juego A");
    EXPECT_EQ(a.carpeta, e.m.ruta("D:\\Juegos\\A").string());  // a folder that does not exist is still reported
    EXPECT_EQ(a.tamano, 1234u);
    EXPECT_TRUE(a.instalado);
    EXPECT_EQ(enlace(a), "com.epicgames.launcher://apps/ns%3Ait%3AA?action=launch&silent=true");
    EXPECT_FALSE(a.portada);  // no catalogue file
    EXPECT_FALSE(juegos["epic:I"].carpeta);
    for (const char* id : {"epic:I", "epic:J", "epic:K"}) EXPECT_FALSE(juegos[id].tamano) << id;
    EXPECT_EQ(juegos["epic:M"].nombre, "");
    // M has no namespace or item id. Both parts stay empty but keep their separators, hence two
    // escaped colons before the app name.
    EXPECT_EQ(enlace(juegos["epic:M"]), "com.epicgames.launcher://apps/%3A%3AM?action=launch&silent=true");
    EXPECT_TRUE(tiendas::epic::leer_propios(e.estado).empty());
}

TEST(Epic, manifiesto_hostil_se_omite_con_un_diagnostico) {
    EpicDePrueba e;
    std::vector<std::string> lineas;
    // The call hands back the previous receiver, which must be restored before the first ASSERT:
    // that macro can leave the function early, and the lambda refers to a local vector.
    auto previa = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    e.item_instalado("bien.item", base("Bien"));
    apoyo::escribir(e.manifiestos / "cortado.item", manifiesto(base("Cortado")).substr(0, 20));
    // The byte FF never occurs in valid UTF-8, so the parser has to refuse the file.
    apoyo::escribir(e.manifiestos / "bytes.item", "{\"AppName\": \"X\xFF\"}");
    apoyo::escribir(e.manifiestos / "lista.item", "[1,2]");
    // Brackets nested this deep would exhaust the stack of a recursive parser without a depth
    // limit.
    apoyo::escribir(e.manifiestos / "hondo.item", std::string(100000, '[') + std::string(100000, ']'));
    // An AppName that is not text counts as absent, so this file gives no game, yet it is not
    // reported as damaged.
    apoyo::escribir(e.manifiestos / "tipos.item", R"({"AppName": ["x"], "DisplayName": {"a": 1}})");
    // Bigger than any manifest: never read whole.
    apoyo::escribir(e.manifiestos / "enorme.item", "{\"AppName\": \"Enorme\", \"x\": \"" + std::string(17u << 20, 'a') + "\"}");
    fs::create_directories(e.manifiestos / "carpeta.item");

    auto juegos = tiendas::epic::leer_instalados(e.estado);
    nucleo::capturar_diag(previa);
    ASSERT_EQ(juegos.size(), 1u);
    EXPECT_EQ(juegos[0].id, "epic:Bien");
    for (const char* nombre : {"cortado.item", "bytes.item", "lista.item", "hondo.item", "enorme.item", "carpeta.item"}) {
        bool visto = false;
        for (const auto& l : lineas) visto = visto || l.find(nombre) != std::string::npos;
        EXPECT_TRUE(visto) << nombre;
    }
    for (const auto& l : lineas) EXPECT_EQ(l.find("tipos.item"), std::string::npos) << "wrong types only mean missing keys";
}

TEST(Epic, catalogo_da_imagenes_a_los_instalados_y_lista_los_propios) {
    EpicDePrueba e;
    e.item_instalado("a.item", base("A"));
    e.item_instalado("b.item", base("B"));  // same namespace as an entry, other app: no images
    // The installed A says namespace ns and this entry says ns-A, so the images are matched by app
    // name. The title also has spaces to collapse and a question mark to drop.
    e.catalogo(Json::array({item("A", "Juego   A?"), item("Z", "Zeta", {{"namespace", "ns-A"}})}));

    auto inst = por_id(tiendas::epic::leer_instalados(e.estado));
    EXPECT_EQ(inst["epic:A"].portada, "https://img.prueba/alto/A.jpg?h=480&quality=high&resize=1&w=360");
    EXPECT_EQ(inst["epic:A"].fondo, "https://otro.prueba/A.jpg");  // another server: unchanged
    EXPECT_FALSE(inst["epic:B"].portada);
    EXPECT_FALSE(inst["epic:B"].fondo);

    auto propios = tiendas::epic::leer_propios(e.estado);
    ASSERT_EQ(propios.size(), 2u);
    EXPECT_EQ(propios[0].id, "epic:A");  // installed and owned: both records, the scan keeps the installed one
    EXPECT_EQ(propios[0].nombre, "Juego A");
    EXPECT_FALSE(propios[0].instalado);
    // An owned game uses the catalogue's namespace and item id, not those of the manifest, and
    // asks the launcher to install instead of launch.
    EXPECT_EQ(enlace(propios[0]), "com.epicgames.launcher://apps/ns-A%3Aart-A%3AA?action=install");
    EXPECT_EQ(propios[1].id, "epic:Z");
}

TEST(EpicCatalogo, base64_estricto_con_saltos_de_linea) {
    const std::string json = nucleo::json::escribir(Json::array({item("A", "Uno")}));
    const std::string b = base64(json);
    std::string partido;
    // Cutting into lines of 76 characters imitates wrapped base64, which must decode to the same
    // single entry.
    for (std::size_t i = 0; i < b.size(); i += 76) partido += b.substr(i, 76) + "\r\n";
    EXPECT_EQ(ec::leer_catalogo(b, {}).size(), 1u);
    EXPECT_EQ(ec::leer_catalogo(partido, {}).size(), 1u);
    EXPECT_EQ(ec::leer_catalogo(" \t" + partido + "\f", {}).size(), 1u);
    EXPECT_TRUE(ec::leer_catalogo(b.substr(0, b.size() - 1), {}).empty());  // fill missing
    // A foreign character voids the whole text; it is not skipped as whitespace is. The next case
    // decodes well but holds an object, and only a list is a catalogue.
    EXPECT_TRUE(ec::leer_catalogo(b.substr(0, 8) + "!" + b.substr(8), {}).empty());
    EXPECT_TRUE(ec::leer_catalogo(base64("{\"no\": \"lista\"}"), {}).empty());
    EXPECT_TRUE(ec::leer_catalogo("", {}).empty());
}

TEST(EpicCatalogo, articulos_que_se_toman_y_que_no) {
    const ec::Direcciones d{"https://img.prueba/", ""};
    Json items = Json::array({
        item("A", "Con addons", {{"categories", Json::array({Json{{"path", "games"}}, Json{{"path", "addons"}}})}}),
        item("B", "Principal vacío", {{"mainGameItem", Json{{"id", ""}}}}),
        item("C", "Complemento", {{"mainGameItem", Json{{"id", "x"}}}}),
        item("A", "Repetido"),
        item("D", "Mac", {{"releaseInfo", Json::array({Json{{"appId", "D"}, {"platform", Json::array({"Mac"})}}})}}),
        item("E", "Sin release", {{"releaseInfo", Json::array()}}),
        item("F", "? ? ?"),
        item("G", "Nube", {{"customAttributes", Json{{"CloudSaveFolder", Json{{"value", "{AppData}/G"}}}}}}),
        item("H", "Nube en blanco", {{"customAttributes", Json{{"CloudSaveFolder", Json{{"value", "   "}}}}}}),
        item("I", "Juegos", {{"categories", Json::array({Json{{"path", "games/edition"}}})}}),
        Json("no es objeto"),
    });
    auto cat = ec::leer_catalogo(base64(nucleo::json::escribir(items)), d);
    std::vector<std::string> apps;
    for (const auto& e : cat) apps.push_back(e.id_app);
    EXPECT_EQ(apps, (std::vector<std::string>{"A", "B", "G", "H"}));
    // Two entries share app A and the first one wins, so the title is not Repetido.
    EXPECT_EQ(cat[0].titulo, "Con addons");
    EXPECT_EQ(cat[2].carpeta_nube, "{AppData}/G");
    EXPECT_FALSE(cat[3].carpeta_nube);
}

TEST(EpicCatalogo, lista_de_biblioteca_json) {
    const ec::Direcciones d{"https://img.prueba/", ""};
    // Text fields are trimmed, and only a true boolean marks an add-on, so app b with the text
    // "true" stays. The second a1 and the entry without an app name are dropped.
    auto cat = ec::leer_biblioteca_json(R"({"library": [
        {"app_name": " a1 ", "title": " Uno ", "namespace": " n ", "art_square": "https://img.prueba/s.png", "art_cover": "http://x/c.png", "save_folder": " {InstallDir}/s "},
        {"app_name": "dlc", "title": "DLC", "install": {"is_dlc": true}},
        {"app_name": "a1", "title": "Otra vez"},
        {"app_name": "", "title": "Sin app"},
        {"app_name": "b", "title": "Dos", "install": {"is_dlc": "true"}}
    ]})",
                                        d);
    ASSERT_EQ(cat.size(), 2u);
    EXPECT_EQ(cat[0].id_app, "a1");
    EXPECT_EQ(cat[0].espacio, "n");
    EXPECT_EQ(cat[0].id_articulo, "");
    EXPECT_EQ(cat[0].portada, "https://img.prueba/s.png?h=480&quality=high&resize=1&w=360");
    // The cover address is plain http, which is refused, so the field stays unset.
    EXPECT_FALSE(cat[0].fondo);
    EXPECT_EQ(cat[0].carpeta_nube, "{InstallDir}/s");
    EXPECT_EQ(cat[1].id_app, "b");
}

TEST(EpicCatalogo, reglas_de_texto) {
    struct Caso {
        std::string entrada, esperado;
    } titulos[] = {
        {"Game?", "Game"}, {"What?!", "What?!"}, {"Huh??", "Huh??"}, {"  Dos   espacios \t aquí ", "Dos espacios aquí"},
        {"? ?? ?", "??"}, {"?", ""}, {"¿Qué? Sí", "¿Qué Sí"},
    };
    for (const auto& c : titulos) EXPECT_EQ(ec::titulo_limpio(c.entrada), c.esperado) << c.entrada;

    const ec::Direcciones d{"https://img.prueba/", ""};
    // Size parameters are added only below the configured image server and only if the address has
    // no query yet. Without the slash after the host, the third address does not match that
    // prefix.
    EXPECT_EQ(ec::url_imagen(d, "https://img.prueba/x.jpg", 1, 2), "https://img.prueba/x.jpg?h=2&quality=high&resize=1&w=1");
    EXPECT_EQ(ec::url_imagen(d, "https://img.prueba/x.jpg?a=1", 1, 2), "https://img.prueba/x.jpg?a=1");
    EXPECT_EQ(ec::url_imagen(d, "https://img.prueba", 1, 2), "https://img.prueba");

    EXPECT_EQ(ec::campo_https(Json{{"u", " https://a "}}, "u"), "https://a");
    // Only the scheme is checked, so an address with nothing after it passes.
    EXPECT_EQ(ec::campo_https(Json{{"u", "https://"}}, "u"), "https://");
    EXPECT_FALSE(ec::campo_https(Json{{"u", "http://sitio"}}, "u"));
    EXPECT_FALSE(ec::campo_https(Json{{"u", 5}}, "u"));
}

// Epic's placeholders match in any letter case, {EpicId} becomes a wildcard, and backslashes turn
// into slashes with a trailing one removed. Unknown placeholders, absolute paths and parent steps
// give no template.
TEST(EpicCatalogo, carpetas_de_nube_a_plantillas) {
    struct Caso {
        std::string entrada;
        std::optional<std::string> esperado;
    } epic[] = {
        {"{AppData}/MyGame/Saves", "<winLocalAppData>/MyGame/Saves"},
        {"{InstallDir}", std::nullopt},
        {"{UserDir}\\My Games\\X\\", "<winDocuments>/My Games/X"},
        {"{USERPROFILE}/{EpicId}/s", "<home>/*/s"},
        {"{UserSavedGames}/G", "<home>/Saved Games/G"},
        {"{SteamId}/x", std::nullopt},
        {"C:/Games/x", std::nullopt},
        {"{AppData}/../../Windows", std::nullopt},
        {"{appdata}{appdata}/x", "<winLocalAppData><winLocalAppData>/x"},
    };
    for (const auto& c : epic) EXPECT_EQ(ec::carpeta_nube_a_plantilla(c.entrada), c.esperado) << c.entrada;

    // GOG's placeholders are stricter: case matters, a wildcard in the input is refused, and a
    // trailing slash is kept.
    Caso gog[] = {
        {"<?INSTALL?>/saves", "<base>/saves"},
        {"<?install?>/saves", std::nullopt},
        {"<?APPLICATION_DATA_LOCAL_LOW?>/Studio/Game", "<home>/AppData/LocalLow/Studio/Game"},
        {"<?APPLICATION_DATA_LOCAL?>\\G\\", "<winLocalAppData>/G/"},
        {"C:/Games/x", std::nullopt},
        {"<base>/../x", std::nullopt},
        {"<?DOCUMENTS?>/*", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : gog) EXPECT_EQ(ec::normalizar_plantilla(c.entrada), c.esperado) << c.entrada;
    // Locations that give no template are skipped and the others keep their order.
    EXPECT_EQ(ec::plantillas_validas({"<?INSTALL?>/a", "x", "<?SAVED_GAMES?>/b"}),
              (std::vector<std::string>{"<base>/a", "<home>/Saved Games/b"}));

    EXPECT_TRUE(ec::segmento_valido("12345"));
    // A segment must remain one literal piece of a path, so separators, colons, wildcards,
    // brackets, double dots and the empty text are all refused.
    for (const char* t : {"", "a..b", "a:b", "a/b", "a\\b", "a*", "a?", "[a]"}) EXPECT_FALSE(ec::segmento_valido(t)) << t;

    const std::vector<std::string> carpetas = {"C:\\Games\\X"};
    // Letter case and slash direction are ignored, but the match must end at a separator, so
    // C:\Games\XY is not inside C:\Games\X. The folder itself also counts as outside; only what
    // lies below it is inside.
    EXPECT_FALSE(ec::fuera_de_carpetas(carpetas, "c:/games/x/saves"));
    EXPECT_TRUE(ec::fuera_de_carpetas(carpetas, "C:\\Games\\XY"));
    EXPECT_TRUE(ec::fuera_de_carpetas(carpetas, "c:/games/x"));
    EXPECT_TRUE(ec::fuera_de_carpetas({}, "c:/x"));
    EXPECT_TRUE(ec::fuera_de_carpetas({"C:\\Games\\X\\"}, "c:/games/x/saves"));
}

TEST(EpicCatalogo, cache_se_relee_solo_cuando_cambia_el_archivo) {
    EpicDePrueba e;
    EXPECT_EQ(ec::catalogo(e.estado), nullptr);  // no file: nothing, nothing cached
    e.catalogo(Json::array({item("A", "Uno")}));
    auto primera = ec::catalogo(e.estado);
    ASSERT_TRUE(primera);
    EXPECT_EQ(ec::catalogo(e.estado), primera);  // same file time: the same parsed list
    const auto hora = fs::last_write_time(e.catcache);
    apoyo::escribir(e.catcache, "roto");
    // Putting the old time back over changed content shows that the file time alone decides
    // whether the cache is used.
    fs::last_write_time(e.catcache, hora);
    EXPECT_EQ(ec::catalogo(e.estado), primera);
    // Whole seconds make the change visible even where file times are coarse.
    fs::last_write_time(e.catcache, hora + std::chrono::seconds(5));
    auto rota = ec::catalogo(e.estado);
    ASSERT_TRUE(rota);
    EXPECT_TRUE(rota->empty());  // a broken file is an empty catalogue, kept until it changes
    EXPECT_EQ(ec::catalogo(e.estado), rota);
}

namespace {

struct NubeDePrueba {
    prueba::Maquina m;
    apoyo::ServidorHttp s;
    // Shared ownership, because lookups start background tasks that use this state.
    std::shared_ptr<tiendas::Estado> estado = std::make_shared<tiendas::Estado>();
    NubeDePrueba() { ec::fijar_direcciones(*estado, {"https://img.prueba/", s.base()}); }
    // Runs before the members are destroyed, so no task is left using the server or the machine,
    // even when an ASSERT ended the test early.
    ~NubeDePrueba() { EXPECT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120))); }
    fs::path archivo() const { return *ec::ruta_gog_nube(); }
};

}  // namespace

TEST(NubeGog, busqueda_trae_una_vez_y_guarda_en_el_archivo) {
    NubeDePrueba n;
    n.s.ruta("GET", "/components/galaxy_client/clients/c1", [](const apoyo::PeticionRecibida& p) {
        EXPECT_EQ(p.consulta, "component_version=2.0.45");
        return apoyo::RespuestaFalsa{200, {}, R"({"content": {"Windows": {"cloudStorage": {"locations": [
            {"name": "s", "location": "<?INSTALL?>/saves"}, {"location": "C:/fuera"}, {"location": 3}]}}}})"};
    });
    EXPECT_TRUE(ec::buscar_nube_gog(n.estado, "c1").empty());  // first time: fetched in the background
    (void)ec::buscar_nube_gog(n.estado, "c1");  // pending or already stored: never a second fetch
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(n.s.cuantas(), 1u);  // the second lookup while it was pending started no other fetch
    // Lookups return usable templates, while the file keeps the service's strings as they came:
    // C:/fuera is stored but not returned, and the number 3 is not stored at all.
    EXPECT_EQ(ec::buscar_nube_gog(n.estado, "c1"), (std::vector<std::string>{"<base>/saves"}));
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(n.archivo()))->dump(), R"({"c1":["<?INSTALL?>/saves","C:/fuera"]})");
    EXPECT_EQ(n.s.cuantas(), 1u);
}

TEST(NubeGog, respuestas_malas_no_guardan_y_no_se_repiten_en_la_misma_ejecucion) {
    NubeDePrueba n;
    n.s.responder("GET", "/components/galaxy_client/clients/e500", 500, "{}");
    n.s.responder("GET", "/components/galaxy_client/clients/nojson", 200, "<html>");
    n.s.responder("GET", "/components/galaxy_client/clients/vacio", 200, R"({"content": {"Windows": {"cloudStorage": {"locations": [{"x": 1}]}}}})");
    for (const char* c : {"e500", "nojson", "vacio"}) ec::buscar_nube_gog(n.estado, c);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    // A failed status or a body that is not JSON stores nothing. A well-formed answer without
    // usable locations is stored as an empty list, which records that this client has none.
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(n.archivo()))->dump(), R"({"vacio":[]})");
    for (const char* c : {"e500", "nojson", "vacio"}) ec::buscar_nube_gog(n.estado, c);
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    // Asked once each in this run, whatever the answer: a service that fails is not asked by every
    // later lookup; the stored empty list is the answer from now on.
    EXPECT_EQ(n.s.cuantas(), 3u);
}

TEST(NubeGog, ids_que_cambiarian_la_peticion_nunca_se_piden) {
    NubeDePrueba n;
    for (const char* c : {"../x", "a/b", "a?b", "a#b", "a&b", "..", "", "a\\b"}) EXPECT_TRUE(ec::buscar_nube_gog(n.estado, c).empty()) << c;
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(n.s.cuantas(), 0u);
    // Answering every id under this path lets the request arrive whatever its escaping, so the
    // exact path can be checked afterwards.
    n.s.prefijo("GET", "/components/galaxy_client/clients/", [](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200, {}, "{}"};
    });
    ec::buscar_nube_gog(n.estado, "a b%");
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    ASSERT_EQ(n.s.cuantas(), 1u);
    EXPECT_EQ(n.s.peticiones()[0].camino, "/components/galaxy_client/clients/a%20b%25");
}

TEST(NubeGog, archivo_danado_se_aparta_y_se_reemplaza_con_lo_nuevo) {
    NubeDePrueba n;
    // This is valid JSON, but a value that is not a list makes the whole file count as damaged,
    // and the old key is absent from the new one.
    apoyo::escribir(n.archivo(), R"({"viejo": "no es lista"})");
    n.s.responder("GET", "/components/galaxy_client/clients/nuevo", 200,
                  R"({"content": {"Windows": {"cloudStorage": {"locations": [{"location": "<?DOCUMENTS?>/x"}]}}}})");
    EXPECT_TRUE(ec::buscar_nube_gog(n.estado, "nuevo").empty());
    ASSERT_TRUE(nucleo::esperar_tareas(std::chrono::seconds(120)));
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(n.archivo()))->dump(), R"({"nuevo":["<?DOCUMENTS?>/x"]})");
    bool apartado = false;
    // The final dot in the prefix keeps the live file from matching, so only a renamed copy sets
    // the flag.
    for (const auto& e : apoyo::entradas(n.archivo().parent_path())) apartado = apartado || e.starts_with("gog_nube.json.");
    EXPECT_TRUE(apartado);  // the damaged file is kept aside, not lost
}
