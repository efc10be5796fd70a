// Game data through the real start-up: the game card (achievements from a Steam folder, the
// card from a fake store on loopback), the covers found for games without one, the image preload
// and the "imagenes" scheme as the application installs it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "app/esquemas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "fichas/fichas.hpp"
#include "fichas/imagenes.hpp"
#include "fichas/portadas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Binary key-values of a stats schema and a user's stats file, as the Steam client keeps them.
std::string c(std::string_view t) { return std::string(t) + '\0'; }
// A text entry is the type byte 1, the key and the value, each of the two closed by its own NUL.
// Keeping the type byte in a literal of its own stops the hex escape from swallowing a key's first
// letters.
std::string kv_txt(std::string_view k, std::string_view v) { return "\x01" + c(k) + c(v); }
// An integer entry is the type byte 2, the key and the four bytes of the value in the machine's
// own order. They are appended with an explicit length because most values hold zero bytes: 4 is
// stored as 04 00 00 00 on a little-endian machine.
std::string i32(std::string_view k, std::int32_t v) {
    std::string s = "\x02" + c(k);
    char b[4];
    std::memcpy(b, &v, 4);
    return s + std::string(b, 4);
}
// A nested object opens with a zero byte and its key and ends with byte 8. The zero is built as a
// one-character string, since a literal holding only a NUL would be taken as empty.
std::string obj(std::string_view k, std::initializer_list<std::string> hijos) {
    std::string s = std::string(1, '\0') + c(k);
    for (const auto& h : hijos) s += h;
    return s + '\x08';
}
// Builds app > stats > "1" > bits, with one numbered entry per achievement holding its English
// name. The bits and the stat close themselves, so the three final bytes close "stats", the app
// and the document.
std::string esquema(const std::string& app, int logros) {
    std::string bits = std::string(1, '\0') + c("bits");
    for (int i = 0; i < logros; ++i)
        bits += obj(std::to_string(i), {obj("display", {obj("name", {kv_txt("english", "Logro " + std::to_string(i))})})});
    bits += '\x08';
    std::string stat = std::string(1, '\0') + c("1") + i32("type", 4) + bits + '\x08';
    return std::string(1, '\0') + c(app) + std::string(1, '\0') + c("stats") + stat + "\x08\x08\x08";
}
// Achievement i is given the time 1,700,000,000 + i, so the highest index is the latest one. The
// "data" value stays 1 however many are achieved, so the count that the card test expects comes
// from the times and not from it.
std::string estadisticas(int conseguidos) {
    std::string t = std::string(1, '\0') + c("AchievementTimes");
    for (int i = 0; i < conseguidos; ++i) t += kv_txt(std::to_string(i), std::to_string(1'700'000'000 + i));
    t += '\x08';
    return std::string(1, '\0') + c("cache") + std::string(1, '\0') + c("1") + i32("data", 1) + t + "\x08\x08\x08";
}

// The id joins the store's name and the store's own id, as in "steam:10", which is what the
// commands take. Without the last argument the game has no cover.
biblioteca::Juego juego(biblioteca::Tienda t, const std::string& id_tienda, std::optional<std::string> portada = {}) {
    biblioteca::Juego j;
    j.tienda = t;
    j.id_tienda = id_tienda;
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + id_tienda;
    j.nombre = "Juego " + id_tienda;
    j.portada = std::move(portada);
    return j;
}

// The constructor points the three service addresses at the loopback store, so each test must
// create its application afterwards, in its own body. Being local there, the application is also
// destroyed before the store and the machine it uses.
class Ficha : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::TiendaSteamFalsa tienda;
    fs::path steam = m.ruta("C:\\Steam");
    Ficha() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base());
        m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", tienda.servidor.base());
        m.entorno().fijar_variable("KESTRUN_IMAGENES_URL", tienda.servidor.base());
    }
    // The active user, 77, has to match the number in the stats file name that logros() writes. A
    // test that doesn't call this has no Steam client in the registry.
    void con_steam() {
        fs::create_directories(steam / "steamapps");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
        m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 77));
    }
    // Keep conseguidos at or below total, or the times would name achievements that the schema
    // lacks.
    void logros(const std::string& app, int total, int conseguidos) {
        apoyo::escribir(steam / "appcache" / "stats" / ("UserGameStatsSchema_" + app + ".bin"), esquema(app, total));
        apoyo::escribir(steam / "appcache" / "stats" / ("UserGameStats_77_" + app + ".bin"), estadisticas(conseguidos));
    }
};

TEST_F(Ficha, ficha_juego_por_el_puente) {
    con_steam();
    logros("10", 4, 3);
    // This app has achievements on disk so that the null expected for gog:1 means they were not
    // used, rather than that there were none to find.
    logros("1245620", 4, 4);
    tienda.ficha(10, apoyo::TiendaSteamFalsa::datos({"Acción"}, "Diez"));
    tienda.ficha(1245620, apoyo::TiendaSteamFalsa::datos({"Rol"}, "Anillo"));
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({
        juego(biblioteca::Tienda::steam, "10"),
        juego(biblioteca::Tienda::gog, "1", "https://cdn.akamai.steamstatic.com/steam/apps/1245620/library_600x900.jpg"),
        juego(biblioteca::Tienda::gog, "2"),
        juego(biblioteca::Tienda::gog, "3", "https://images.gog.com/sin-apps.jpg"),
        juego(biblioteca::Tienda::gog, "4", "https://x/apps/12a/y.jpg"),
        juego(biblioteca::Tienda::gog, "5", "https://x/apps/99999999999/y.jpg"),
    });

    auto r = a.despachar("ficha_juego", {{"id", "steam:10"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto j = *nucleo::json::analizar(r.json);
    // Three times were written, for indexes 0 to 2, so the latest is 1,700,000,000 + 2 and belongs
    // to "Logro 2". Comparing the text also fixes the order of the fields.
    EXPECT_EQ(nucleo::json::escribir(j["logros"]),
              R"({"conseguidos":3,"total":4,"ultimo":"Logro 2","ultimo_fecha":1700000002})");
    EXPECT_EQ(j["tienda"]["descripcion"], "Diez");
    EXPECT_EQ(j["tienda"]["generos"], Json::array({"Acción"}));
    EXPECT_EQ(j.begin().key(), "logros");

    // Another store's game: the card of the app in its cover address, never achievements.
    r = a.despachar("ficha_juego", {{"id", "gog:1"}});
    ASSERT_TRUE(r.exito) << r.error;
    j = *nucleo::json::analizar(r.json);
    EXPECT_TRUE(j["logros"].is_null());
    EXPECT_EQ(j["tienda"]["descripcion"], "Anillo");
    EXPECT_EQ(tienda.consultas().back(), "appids=1245620&l=spanish&cc=ES");

    // No app id (no cover, no "/apps/", not digits, past 32 bits): nothing, and nothing asked.
    const auto antes = tienda.cuantas();
    // For gog:5 the digits are valid but 99999999999 is above 4294967295, the largest 32-bit
    // value. The request count is compared after the loop, so a lookup that was tried and failed
    // would show too.
    for (const char* id : {"gog:2", "gog:3", "gog:4", "gog:5"}) {
        r = a.despachar("ficha_juego", {{"id", id}});
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(r.json, R"({"logros":null,"tienda":null})") << id;
    }
    EXPECT_EQ(tienda.cuantas(), antes);

    r = a.despachar("ficha_juego", {{"id", "nadie"}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "No se encuentra el juego nadie");
    EXPECT_FALSE(a.despachar("ficha_juego", Json::object()).exito);
}

// con_steam() is not called, so the achievements are null while the store's half of the card still
// arrives: one half does not depend on the other.
TEST_F(Ficha, sin_cliente_de_steam_solo_la_ficha) {
    tienda.ficha(10, apoyo::TiendaSteamFalsa::datos({"Acción"}));
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::steam, "10")});
    auto r = a.despachar("ficha_juego", {{"id", "steam:10"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto j = *nucleo::json::analizar(r.json);
    EXPECT_TRUE(j["logros"].is_null());
    EXPECT_EQ(j["tienda"]["generos"], Json::array({"Acción"}));
}

TEST_F(Ficha, completar_portadas_escribe_la_biblioteca) {
    tienda.busqueda("Juego 1", {{"Juego 1", 100}});
    tienda.busqueda("Juego 3", {{"Juego 3", 300}});
    // Only app 100 has asset names. Apps 300 and 400 have none, so their expected addresses use
    // the fixed file names on the other host.
    tienda.activos(100, Json{{"library_capsule", "c.jpg"}, {"library_hero", "h.jpg"}});
    apoyo::CarpetaTemporal carpetas;
    apoyo::escribir(carpetas.ruta() / "J4" / "steam_appid.txt", "400");
    apoyo::AplicacionPrueba a;
    auto suelto = juego(biblioteca::Tienda::sinlauncher, "4");
    suelto.carpeta = (carpetas.ruta() / "J4").string();
    // This game shares the folder with the app id file and has no search answer, so its absence
    // from the result shows that the file was not used for a game from a store.
    auto otro = juego(biblioteca::Tienda::gog, "5");
    otro.carpeta = (carpetas.ruta() / "J4").string();
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::gog, "1"), juego(biblioteca::Tienda::gog, "2", "https://ya/tiene.jpg"),
                                juego(biblioteca::Tienda::gog, "3"), suelto, otro});
    auto r = a.despachar("completar_portadas");
    ASSERT_TRUE(r.exito) << r.error;
    const std::string activos = "https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/";
    const std::string cdn = "https://cdn.akamai.steamstatic.com/steam/apps/";
    auto j = *nucleo::json::analizar(r.json);
    // Five games, less gog:2, which has a cover, and gog:5, for which nothing is found.
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j["gog:1"], (Json{{"portada", activos + "100/c.jpg"}, {"fondo", activos + "100/h.jpg"}}));
    EXPECT_EQ(j["gog:3"]["portada"], cdn + "300/library_600x900.jpg");
    // Only a game without a launcher is looked up by its folder.
    EXPECT_EQ(j["sinlauncher:4"]["fondo"], cdn + "400/library_hero.jpg");
    EXPECT_FALSE(j.contains("gog:5"));
    // The searches asked only for the games without a cover.
    for (const auto& t : tienda.terminos()) EXPECT_NE(t, "Juego 2");

    auto g = a->biblioteca().mapa().bloquear();
    EXPECT_EQ(g->at("gog:1").portada, activos + "100/c.jpg");
    EXPECT_EQ(g->at("gog:2").portada, "https://ya/tiene.jpg");
    EXPECT_FALSE(g->at("gog:5").portada);
    const auto archivo = *nucleo::carpeta_datos() / biblioteca::kArchivoBiblioteca;
    // The file is polled because the test does not count on it being written by the time the
    // command answers.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return apoyo::leer(archivo).find("100/c.jpg") != std::string::npos; }));
}

// The missing file also relies on reemplazar() not saving the library by itself.
TEST_F(Ficha, completar_sin_juegos_que_completar_no_toca_la_biblioteca) {
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::gog, "2", "https://ya/tiene.jpg")});
    auto r = a.despachar("completar_portadas");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "{}");
    EXPECT_FALSE(fs::exists(*nucleo::carpeta_datos() / biblioteca::kArchivoBiblioteca));
    EXPECT_EQ(tienda.servidor.cuantas(), 0u);
}

TEST_F(Ficha, precargar_baja_a_la_cache_y_el_esquema_la_sirve) {
    const std::string camino = "/cdn.akamai.steamstatic.com/steam/apps/7/library_600x900.jpg";
    // The path starts with a slash, so "https:/" completes the address. The same path, with the
    // host as its first segment, serves for the fake store and for the scheme's request.
    const std::string url = "https:/" + camino;
    const auto imagen = apoyo_imagenes::jpeg(60, 90, 80);
    tienda.imagen(camino, imagen);
    apoyo::AplicacionPrueba a;
    auto j = juego(biblioteca::Tienda::gog, "7", url);
    j.fondo = "https://example.com/fuera.jpg";
    a->biblioteca().reemplazar({j});
    auto r = a.despachar("imagenes_precargar");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    const auto archivo = *nucleo::carpeta_datos() / "imagenes" / imagenes::clave(url);
    // The preload is now paused on the fake clock, which moves only when told to, so it is certain
    // to be still running when the second call arrives.
    ASSERT_TRUE(m.reloj().aguardar_esperas_de(std::chrono::milliseconds(40)));
    // Running: a second call starts nothing.
    EXPECT_TRUE(a.despachar("imagenes_precargar").exito);
    m.reloj().avanzar(std::chrono::milliseconds(40));
    // Waiting for this marker rather than for the image keeps the comparison below from reading a
    // file that is still being worked on.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(archivo.parent_path() / ".reducidas1"); }));
    EXPECT_EQ(apoyo::leer(archivo), imagen);
    EXPECT_EQ(tienda.pedidas_imagenes().size(), 1u);

    // The page's request goes through the application's scheme and comes from the cache.
    tienda.imagen(camino, apoyo::RespuestaFalsa{404, {}, ""});
    // The store now answers 404 for this image, so a 200 with the same bytes can only come from
    // the cache. The callback refers to these locals, and the test waits for it before they go out
    // of scope.
    std::mutex mu;
    std::condition_variable cv;
    std::optional<app::esquemas::RespuestaEsquema> respuesta;
    app::esquemas::Peticion p;
    p.webview = "main";
    p.ruta = camino;
    a->esquemas().manejador("imagenes")(p, [&](app::esquemas::RespuestaEsquema x) {
        std::lock_guard g(mu);
        respuesta = std::move(x);
        cv.notify_all();
    });
    // The lock is taken only after the handler returns: a callback run inside that call would
    // otherwise block on it. The predicate covers an answer that came before the wait began.
    std::unique_lock l(mu);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(120), [&] { return respuesta.has_value(); }));
    EXPECT_EQ(respuesta->estado, 200);
    EXPECT_EQ(respuesta->cuerpo, imagen);
    EXPECT_EQ(respuesta->cabecera("Content-Type"), "image/jpeg");
    // Still the single request from the preload: the cached copy was served without asking the
    // store again.
    EXPECT_EQ(tienda.pedidas_imagenes().size(), 1u);
}

}  // namespace
