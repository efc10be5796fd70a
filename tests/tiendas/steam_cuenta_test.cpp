/*
 * Checks which Steam library entries are reported as doubtful, meaning that nothing shows the
 * account owns them, and how the list of owned apps is asked for and cached. Each test builds an
 * Escenario, sets the fake service's reply and sometimes a cache file, then calls dudosos() and
 * looks at the ids, the flags, the number of requests and the file left on disk. The fake clock is
 * shared by the code under test and the expected texts, so ages of the cache are set by writing an
 * older date or by moving that clock. The reply and the cache have to be in place before dudosos()
 * is called.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/steam_cuenta.hpp"

namespace fs = std::filesystem;
namespace ts = tiendas::steam;
using biblioteca::Juego;

namespace {

constexpr std::uint32_t kCuenta = 12345;
// The 64-bit Steam id of kCuenta: 76561197960265728 + 12345 = 76561197960278073. Both constants
// must change together, and so must the userdata folder name in Escenario.
constexpr const char* kSteamId = "76561197960278073";

// The "steam:" prefix on the id is what the expected lists compare against, while id_tienda holds
// the bare app id.
Juego steam_juego(const std::string& appid, bool instalado) {
    Juego j;
    j.id = "steam:" + appid;
    j.tienda = biblioteca::Tienda::steam;
    j.id_tienda = appid;
    j.nombre = "Juego " + appid;
    j.instalado = instalado;
    return j;
}

// The service's endpoint as the settings give it, counting how often it is asked.
class DireccionFija final : public ts::ServidorContribuciones {
public:
    std::optional<std::string> url;
    // Lets a test tell "the address was not even looked up" from "it was looked up and there was
    // none", which the server's request count cannot show.
    int preguntas = 0;
    std::optional<std::string> servidor_contribuciones() override {
        ++preguntas;
        return url;
    }
};

// A machine with Steam signed in as kCuenta, a library of Steam entries, and a fake service.
struct Escenario {
    prueba::Maquina m;
    apoyo::ServidorHttp servidor;
    biblioteca::Biblioteca biblio;
    tiendas::Estado estado;
    fs::path datos;
    ts::FuentesDudosos fuentes;
    std::shared_ptr<DireccionFija> direccion = std::make_shared<DireccionFija>();

    Escenario() {
        auto steam = m.ruta("C:\\Steam");
        fs::create_directories(steam);
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
        m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", kCuenta));
        // App 30 has 12 of playtime and counts as played. App 40 is listed with 0, which must
        // count the same as app 50, which is not listed at all.
        apoyo::escribir(steam / "userdata" / "12345" / "config" / "localconfig.vdf",
                        "\"UserLocalConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"apps\" {"
                        " \"30\" { \"Playtime\" \"12\" } \"40\" { \"Playtime\" \"0\" } } } } } }");
        datos = m.raiz() / "datos";
        fs::create_directories(datos);
        // 10 installed, 20 owned, 30 played, 40 and 50 neither; 60 belongs to another store.
        Juego otra = steam_juego("60", false);
        otra.tienda = biblioteca::Tienda::epic;
        otra.id = "epic:60";
        biblio.reemplazar({steam_juego("10", true), steam_juego("20", false), steam_juego("30", false),
                           steam_juego("40", false), steam_juego("50", false), otra});
        fuentes.envio_activado = true;
        direccion->url = servidor.url("/servicio");
        // The pointer is shared with the test, so a change to direccion->url after construction
        // still takes effect.
        fuentes.servidor = direccion;
    }

    void responder(std::string cuerpo, int estado = 200) { servidor.responder("GET", "/servicio", estado, std::move(cuerpo)); }
    void cache(const std::string& texto) { apoyo::escribir(datos / "steam_propios.json", texto); }
    std::string cache() const { return apoyo::leer(datos / "steam_propios.json"); }
    std::uint64_t ahora() const { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    // Expected files are compared byte for byte with this text, so its key order and lack of
    // spaces must match what the code under test writes. `apps` is pasted in as ready JSON, such
    // as "[20,70]".
    std::string cache_de(std::uint32_t cuenta, std::uint64_t fecha, const std::string& apps, const std::string& error) {
        return fmt::format(R"({{"cuenta":{},"fecha":{},"apps":{},"error":"{}"}})", cuenta, fecha, apps, error);
    }

    ts::Dudosos dudosos() {
        auto d = ts::juegos_dudosos(estado, biblio, datos, fuentes);
        // Sorted here so that the tests can compare whole lists without depending on the order in
        // which the ids are returned.
        std::sort(d.ids.begin(), d.ids.end());
        return d;
    }
};

using Ids = std::vector<std::string>;

}  // namespace

// The ages sit on both sides of the two limits: a good list lasts a day and a failure six hours. A
// list from another account is not used however recent it is, so the last case asks again at age
// 0.
TEST(SteamCuenta, la_cache_se_reutiliza_segun_su_edad_su_error_y_su_cuenta) {
    struct Caso {
        const char* motivo;
        std::uint32_t cuenta;
        std::uint64_t horas;
        const char* error;
        bool pide;
    } casos[] = {
        {"bien hace 23 h", kCuenta, 23, "", false},
        {"bien hace 25 h", kCuenta, 25, "", true},
        {"error hace 5 h", kCuenta, 5, "sin servidor", false},
        {"error hace 7 h", kCuenta, 7, "sin servidor", true},
        {"otra cuenta, reciente", 999, 0, "", true},
    };
    for (const auto& c : casos) {
        // A new scenario for each case keeps the request count starting at zero.
        Escenario e;
        e.responder(R"({"ok":true,"apps":[20]})");
        e.cache(e.cache_de(c.cuenta, e.ahora() - c.horas * 3600, "[20]", c.error));
        e.dudosos();
        EXPECT_EQ(e.servidor.cuantas(), c.pide ? 1u : 0u) << c.motivo;
    }
}

TEST(SteamCuenta, pide_con_el_steam_id_de_la_cuenta_y_guarda_la_respuesta) {
    Escenario e;
    // App 70 is in the reply but not in the library. It must still be saved, because the cache
    // keeps the service's list and not its overlap with the library.
    e.responder(R"({"ok":true,"apps":[20, 70]})");
    auto d = e.dudosos();
    ASSERT_EQ(e.servidor.cuantas(), 1u);
    auto p = e.servidor.peticiones()[0];
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.consulta, std::string("accion=steam_propios&steamid=") + kSteamId);
    // Installed (10), owned (20) and played (30) entries are never doubtful; other stores neither.
    EXPECT_EQ(d.ids, (Ids{"steam:40", "steam:50"}));
    EXPECT_TRUE(d.con_steam);
    EXPECT_FALSE(d.privado);
    EXPECT_EQ(e.cache(), e.cache_de(kCuenta, e.ahora(), "[20,70]", ""));
}

TEST(SteamCuenta, perfil_privado_se_guarda_vacio_y_lista_todo_lo_no_jugado) {
    Escenario e;
    // The old list is past its day, so a request is made. The "privado" reply then replaces it
    // with an empty one, and app 20, owned according to the old list, becomes doubtful again.
    e.cache(e.cache_de(kCuenta, e.ahora() - 30 * 3600, "[20]", ""));
    e.responder(R"({"ok": false, "error": "privado"})");
    auto d = e.dudosos();
    EXPECT_EQ(e.cache(), e.cache_de(kCuenta, e.ahora(), "[]", "privado"));
    EXPECT_TRUE(d.privado);
    EXPECT_FALSE(d.con_steam);
    EXPECT_EQ(d.ids, (Ids{"steam:20", "steam:40", "steam:50"}));
}

// An empty list is reported as private even though the reply says ok, yet it is kept as a success:
// no new request at 23 h, one at 25 h. The six-hour limit for failures does not apply to it.
TEST(SteamCuenta, lista_vacia_cuenta_como_privada_y_vale_un_dia) {
    Escenario e;
    e.responder(R"({"ok":true,"apps":[]})");
    auto d = e.dudosos();
    EXPECT_FALSE(d.con_steam);
    EXPECT_TRUE(d.privado);
    e.m.reloj().avanzar(std::chrono::hours(23));
    e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 1u);
    e.m.reloj().avanzar(std::chrono::hours(2));
    e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 2u);
}

TEST(SteamCuenta, apps_de_respuesta_solo_enteros_no_negativos) {
    // Strings, null, negatives and fractions are left out. Integers above 32 bits are kept modulo
    // 2^32, so 4294967296 becomes 0 and 4294967297 becomes 1.
    auto j = nucleo::json::analizar(R"([10, "x", -5, 20, 1.5, null, 4294967296, 4294967297])");
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(ts::apps_de_respuesta(*j), (std::vector<std::uint32_t>{10, 20, 0, 1}));
    EXPECT_TRUE(ts::apps_de_respuesta(Json::object()).empty());
}

TEST(SteamCuenta, fallo_tras_un_exito_conserva_la_lista_sin_escribir_y_vuelve_a_pedir) {
    Escenario e;
    const std::string previa = e.cache_de(kCuenta, e.ahora() - 30 * 3600, "[20]", "");
    e.cache(previa);
    e.servidor.ruta("GET", "/servicio", [](const apoyo::PeticionRecibida&) {
        apoyo::RespuestaFalsa r;
        // The connection is cut without a reply. The file must stay as it was, old date included,
        // and since that date is still past the limit the next call asks again.
        r.cortar = true;
        return r;
    });
    auto d = e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 1u);
    EXPECT_EQ(e.cache(), previa);
    EXPECT_TRUE(d.con_steam);
    EXPECT_EQ(d.ids, (Ids{"steam:40", "steam:50"}));
    e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 2u);
}

// Here there is no earlier list to keep, so each failure is saved with an empty list and its text.
// The "ok" value must be a real boolean: the string "true" is a failure whose error text is used.
TEST(SteamCuenta, textos_de_fallo_que_se_guardan) {
    struct Caso {
        const char* motivo;
        int estado;
        std::string cuerpo;
        std::string error;  // "*" : any non-empty text
    } casos[] = {
        {"estado HTTP", 500, "{}", "estado HTTP 500"},
        {"no es JSON", 200, "<html>", "*"},
        {"no es objeto", 200, "[1]", "error"},
        {"sin ok ni error", 200, R"({"ok":false})", "error"},
        {"error no textual", 200, R"({"ok":false,"error":3})", "error"},
        {"ok no booleano", 200, R"({"ok":"true","error":"raro"})", "raro"},
    };
    for (const auto& c : casos) {
        Escenario e;
        e.responder(c.cuerpo, c.estado);
        auto d = e.dudosos();
        auto guardado = nucleo::json::registro_de_texto<ts::Cache>(e.cache());
        ASSERT_TRUE(guardado.ok()) << c.motivo;
        if (c.error == "*") EXPECT_FALSE(guardado->error.empty()) << c.motivo;
        else EXPECT_EQ(guardado->error, c.error) << c.motivo;
        EXPECT_TRUE(guardado->apps.empty());
        // A failed request says nothing about the profile, so it must not be shown as a private
        // one.
        EXPECT_FALSE(d.privado) << c.motivo;
        EXPECT_FALSE(d.con_steam) << c.motivo;
    }
}

TEST(SteamCuenta, sin_servidor_no_pide_y_lo_recuerda_seis_horas) {
    Escenario e;
    e.direccion->url.reset();
    e.dudosos();
    EXPECT_EQ(e.cache(), e.cache_de(kCuenta, e.ahora(), "[]", "sin servidor"));
    // Reset so that the counts below cover just the later calls: none after 5 h, because the saved
    // failure answers first, and one after 7 h.
    e.direccion->preguntas = 0;
    e.m.reloj().avanzar(std::chrono::hours(5));
    e.dudosos();
    EXPECT_EQ(e.direccion->preguntas, 0);
    e.m.reloj().avanzar(std::chrono::hours(2));
    e.dudosos();
    EXPECT_EQ(e.direccion->preguntas, 1);
}

// With sending off, nothing is asked and nothing is written, not even a failure. The doubtful list
// is still worked out from what is installed and played.
TEST(SteamCuenta, con_el_envio_desactivado_el_steam_id_no_sale_del_equipo) {
    Escenario e;
    e.fuentes.envio_activado = false;
    e.responder(R"({"ok":true,"apps":[20]})");
    auto d = e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 0u);
    EXPECT_FALSE(fs::exists(e.datos / "steam_propios.json"));
    EXPECT_FALSE(d.privado);
    EXPECT_EQ(d.ids, (Ids{"steam:20", "steam:40", "steam:50"}));

    // An old list of this account is still used.
    e.cache(e.cache_de(kCuenta, e.ahora() - 100 * 3600, "[20]", ""));
    d = e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 0u);
    EXPECT_TRUE(d.con_steam);
    EXPECT_EQ(d.ids, (Ids{"steam:40", "steam:50"}));
}

TEST(SteamCuenta, sin_steam_o_sin_cuenta_no_lee_ni_escribe_nada) {
    Escenario e;
    e.responder(R"({"ok":true,"apps":[20]})");
    // Both signs of the account are removed: the active user becomes 0 and the userdata folder
    // that names 12345 is deleted. The result is then empty although the library still has
    // unplayed entries.
    e.m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 0));
    fs::remove_all(e.m.ruta("C:\\Steam") / "userdata");
    auto d = e.dudosos();
    EXPECT_TRUE(d.ids.empty());
    EXPECT_FALSE(d.con_steam);
    EXPECT_FALSE(d.privado);
    EXPECT_EQ(e.servidor.cuantas(), 0u);
    EXPECT_FALSE(fs::exists(e.datos / "steam_propios.json"));
}

TEST(SteamCuenta, cache_ilegible_cuenta_como_ausente_y_se_aparta_antes_de_escribir) {
    // Truncated text, an array in place of an object, a negative account and a text among the app
    // ids: one wrong value spoils the whole file, which is then treated as absent.
    for (const char* malo : {"{roto", "[12345, 0, [], \"\"]", R"({"cuenta":-1})", R"({"cuenta":12345,"apps":["x"]})"}) {
        Escenario e;
        e.cache(malo);
        e.responder(R"({"ok":true,"apps":[20]})");
        e.dudosos();
        EXPECT_EQ(e.servidor.cuantas(), 1u) << malo;
        auto hay = apoyo::entradas(e.datos);
        // Two files are expected: the new cache and the old one under another name with its bytes
        // unchanged. The index 1 below relies on the entries coming in name order.
        ASSERT_EQ(hay.size(), 2u) << malo;
        EXPECT_EQ(hay[1].rfind("steam_propios.json.sinleer-", 0), 0u) << hay[1];
        EXPECT_EQ(apoyo::leer(e.datos / hay[1]), malo);
    }
    // Unknown keys and any key order are fine.
    Escenario e;
    e.cache(fmt::format(R"({{"error":"","otra":1,"apps":[20],"fecha":{},"cuenta":12345}})", e.ahora()));
    e.dudosos();
    EXPECT_EQ(e.servidor.cuantas(), 0u);
}
