// Covers found by name and folder: the title keys and name clean-ups, the recognition of the
// store's search results, the search with its variants, remembered answers, spacing and pause on
// the fake clock, the app id of a game folder, the cover completion with the store's item assets,
// and the shared cover cache that two completions at once never lose entries of.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "emuvyr/nombres.hpp"
#include "fichas/estado.hpp"
#include "fichas/portadas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"

namespace {

namespace fs = std::filesystem;
using portadas::Hallazgo;

// Everything but letters and digits goes, and lower-casing reaches past ASCII: Ñ becomes ñ.
// Symbols alone give an empty key, for which the search makes no request.
TEST(PortadasNombres, claves_y_limpiezas) {
    EXPECT_EQ(portadas::clave("The Witcher 3: Wild Hunt"), "thewitcher3wildhunt");
    EXPECT_EQ(portadas::clave("Ñandú ÁRBOL 2"), "ñandúárbol2");
    EXPECT_EQ(portadas::clave("™ — !!"), "");

    // The title key also drops "&" and "and" and turns roman numerals into digits, on whole words
    // alone: "Band" keeps its "and", and "Vivid", though spelt in roman letters, stays a word
    // while the IX after it becomes 9.
    struct Caso {
        std::string entrada, esperada;
    } titulos[] = {
        {"The Story of Star Quest: A Road to the Sky", "thestoryofstarquestaroadtothesky"},
        {"Star Quest VII", "starquest7"},
        {"star-quest 7", "starquest7"},
        {"Hero & Friend", "herofriend"},
        {"Hero and Friend", "herofriend"},
        {"Vivid IX", "vivid9"},
        {"Band", "band"},
        {"", ""},
    };
    for (const auto& c : titulos) EXPECT_EQ(emuvyr::nombres::clave_titulo(c.entrada), c.esperada) << c.entrada;

    // Edition words come off the end in turn, along with the punctuation left hanging. The word
    // must stand apart, so "Xremastered" is kept, and a title that is just "Remastered" is kept
    // too, since cutting it would leave nothing to search for.
    Caso ediciones[] = {
        {"Game: The Definitive Edition", "Game"},
        {"Alan Wake Remastered", "Alan Wake"},
        {"Xremastered", "Xremastered"},
        {"Remastered", "Remastered"},
        {"Borderlands GOTY Edition", "Borderlands"},
        {"Fallout 3 - Game of the Year Edition", "Fallout 3"},
        {"Skyrim® Legacy (Edition", "Skyrim"},
        {"Half-Life™ 2: ", "Half-Life 2"},
        {"  Doom Deluxe Edition Remastered ", "Doom"},
    };
    for (const auto& c : ediciones) EXPECT_EQ(portadas::quitar_edicion(c.entrada), c.esperada) << c.entrada;

    // Brackets are matched by depth: in "((y) z)" the inner one doesn't end the outer, so the
    // whole group goes and the spaces around it shrink to one. A closing bracket without an
    // opening one stays as text.
    Caso parentesis[] = {
        {"Game (2013) (Beta)", "Game"},
        {"a ) b", "a ) b"},
        {"  x ((y) z)  w ", "x w"},
    };
    for (const auto& c : parentesis) EXPECT_EQ(portadas::sin_parentesis(c.entrada), c.esperada) << c.entrada;
}

// id is a Json value, not an integer, so a row can send ids of the wrong kind, such as 1.5 or the
// string "570".
std::string items(const std::vector<std::pair<std::string, Json>>& lista) {
    Json a = Json::array();
    for (const auto& [nombre, id] : lista) a.push_back({{"name", nombre}, {"id", id}});
    return Json{{"items", a}}.dump();
}

TEST(PortadasBusqueda, pasadas_de_reconocimiento) {
    // The length limit of pass 4 lies between "Ab C", refused, and "Ab Cd", taken. A bad id
    // doesn't end the search: -1 is skipped and 570, next in the list, is taken. JSON without a
    // usable list is "not found", while a body that doesn't parse is "not available".
    struct Caso {
        const char* nombre;
        std::string cuerpo;
        Hallazgo tipo;
        std::uint32_t appid;
    } casos[] = {
        // Pass 1: the same cover key, the first accepted id.
        {"Dota 2", items({{"Dota 2", -1}, {"DOTA 2", 570}}), Hallazgo::encontrado, 570},
        // Pass 2: the same title key ("and", roman numerals).
        {"Might and Magic VII", items({{"Might & Magic 7", 9}}), Hallazgo::encontrado, 9},
        // Pass 3: editions dropped on both sides.
        {"Alan Wake (2010) Remastered", items({{"Alan Wake Remastered", 11}}), Hallazgo::encontrado, 11},
        // Pass 4 on the first result: a numbered sequel and a soundtrack are refused...
        {"Dead Space", items({{"Dead Space 2", 47780}}), Hallazgo::no_encontrado, 0},
        {"Hollow Knight", items({{"Hollow Knight: Soundtrack", 5}}), Hallazgo::no_encontrado, 0},
        {"Hollow Knight", items({{"Hollow Knight SOUNDTRACK", 5}}), Hallazgo::no_encontrado, 0},
        // ...a subtitle or a longer name of the same game is taken.
        {"Hollow Knight", items({{"Hollow Knight: Voidheart", 6}}), Hallazgo::encontrado, 6},
        {"Hollow Knight", items({{"Hollow Knight Voidheart", 6}}), Hallazgo::encontrado, 6},
        // One word or a short name never reaches pass 4.
        {"Portal", items({{"Portal: Prelude", 7}}), Hallazgo::no_encontrado, 0},
        {"Ab C", items({{"Ab C: x", 7}}), Hallazgo::no_encontrado, 0},
        {"Ab Cd", items({{"Ab Cd: x", 7}}), Hallazgo::encontrado, 7},
        // Ids that are not whole numbers fitting 32 bits are passed over.
        {"Dota 2", items({{"Dota 2", 1.5}, {"Dota 2", "570"}, {"Dota 2", 4294967296ull}}), Hallazgo::no_encontrado, 0},
        {"Dota 2", R"({"items":{}})", Hallazgo::no_encontrado, 0},
        {"Dota 2", "[]", Hallazgo::no_encontrado, 0},
        {"Dota 2", "<html>", Hallazgo::no_disponible, 0},
    };
    for (const auto& c : casos) {
        auto b = portadas::leer_busqueda(c.cuerpo, portadas::clave(c.nombre), c.nombre);
        EXPECT_EQ(b.tipo, c.tipo) << c.nombre << " " << c.cuerpo;
        if (c.tipo == Hallazgo::encontrado) EXPECT_EQ(b.appid, c.appid) << c.nombre;
    }
}

TEST(PortadasCarpeta, id_de_archivos_de_steam) {
    // With ini false the whole text must be one number; with ini true an AppId key is sought line
    // by line, in any letter case. A 0 is passed over, so APPID=77 below it is returned.
    // 4294967296 is 2^32, one too many for 32 bits, and is refused, not wrapped to 0.
    struct Caso {
        std::string texto;
        bool ini;
        std::optional<std::uint32_t> id;
    } casos[] = {
        {" 1234 \n", false, 1234u},
        {"+1234", false, 1234u},
        {"0", false, std::nullopt},
        {"12a", false, std::nullopt},
        {"4294967296", false, std::nullopt},
        {"-5", false, std::nullopt},
        {"[Settings]\r\nAppId = 1234 ; comment\r\n", true, 1234u},
        {"# AppId=1\n;AppId=2\nappid=0\nAPPID=77#x\n", true, 77u},
        {"Other=5\nAppIdx=6\n", true, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(portadas::appid_de_texto(c.texto, c.ini), c.id) << c.texto;

    apoyo::CarpetaTemporal t;
    const auto juego = t.ruta() / "Juego" / "bin";
    // Two decoys: a 0 in steam_settings is no valid id, and leeme.ini carries a good AppId line
    // under a name that isn't looked for. Neither may yield an id.
    apoyo::escribir(juego / "steam_settings" / "steam_appid.txt", "0");
    apoyo::escribir(juego / "leeme.ini", "AppId=9");
    EXPECT_FALSE(portadas::appid_de_carpeta(juego));
    // The parent folder's file counts when the game's own gives nothing.
    apoyo::escribir(t.ruta() / "Juego" / "steam_appid.txt", "220\n");
    EXPECT_EQ(portadas::appid_de_carpeta(juego), 220u);
    // In the game's own folder, so its 1234 wins over the parent's 220, which is still there. The
    // name must match whatever its letter case.
    apoyo::escribir(juego / "Steam_Emu.INI", "[x]\nAppId = 1234 ; comment\n");
    EXPECT_EQ(portadas::appid_de_carpeta(juego), 1234u);
}

TEST(PortadasArchivo, lectura) {
    // A valid entry needs fecha; appid and imagenes may be null, and an unknown field such as otra
    // is accepted. imagenes is a pair, so a single image is refused. One bad entry refuses the
    // whole text, and so does a repeated field.
    struct Caso {
        std::string texto;
        bool valido;
    } casos[] = {
        {R"({})", true},
        {R"({"a":{"appid":1,"fecha":5,"imagenes":["p","f"]}})", true},
        {R"({"a":{"fecha":5,"appid":null,"imagenes":null,"otra":3}})", true},
        {R"({"a":{"appid":1}})", false},
        {R"({"a":{"appid":1,"fecha":5,"imagenes":["p"]}})", false},
        {R"({"a":{"appid":"1","fecha":5}})", false},
        {R"({"a":{"appid":1,"fecha":5,"fecha":6}})", false},
        {R"({"a":{"fecha":-1}})", false},
        {R"([])", false},
    };
    for (const auto& c : casos) {
        auto m = portadas::leer_mapa(c.texto);
        EXPECT_EQ(m.ok(), c.valido) << c.texto;
        if (m) EXPECT_EQ(portadas::escribir_mapa(*portadas::leer_mapa(portadas::escribir_mapa(*m))), portadas::escribir_mapa(*m));
    }
}

// Members are built in the order declared and destroyed in reverse, so m is there before estado
// and tienda and outlives them. datos is filled in the constructor body, once m exists.
class PortadasTienda : public testing::Test {
protected:
    prueba::Maquina m;
    fichas::Estado estado;
    apoyo::TiendaSteamFalsa tienda;
    fs::path datos;

    PortadasTienda() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.servidor.base());
        m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", tienda.servidor.base());
        // Past the moment from which negative answers are trusted.
        m.reloj().avanzar(std::chrono::seconds(1'800'000'000 - 1'750'000'000));
        datos = *nucleo::carpeta_datos();
    }

    std::uint64_t ahora() const { return static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()); }
    // Reads the file afresh, so tests see what was saved, not what a Cache holds. It uses EXPECT
    // because gtest's ASSERT macros don't compile in a function that returns a value.
    portadas::Mapa archivo() const {
        auto r = portadas::leer_mapa(apoyo::leer(datos / "portadas.json"));
        EXPECT_TRUE(r) << r.mensaje();
        return r ? *r : portadas::Mapa{};
    }
};

TEST_F(PortadasTienda, variantes_de_la_busqueda) {
    // The first term is the name as given. A variant equal to one already tried isn't sent again,
    // so "Ab", which no rule changes, makes one request.
    struct Caso {
        std::string nombre;
        std::vector<std::string> terminos;
    } casos[] = {
        {"Tom & Jerry", {"Tom & Jerry", "Tom Jerry"}},
        {"Borderlands GOTY Edition", {"Borderlands GOTY Edition", "Borderlands Game of the Year Edition", "Borderlands"}},
        {"Borderlands goty edition", {"Borderlands goty edition", "Borderlands Game of the Year Edition edition", "Borderlands"}},
        {"Alan Wake (2010)", {"Alan Wake (2010)", "Alan Wake"}},
        {"Ab", {"Ab"}},
    };
    for (const auto& c : casos) {
        nucleo::Ambito nueva(nucleo::Contexto::crear());  // a fresh run of the program
        fichas::Estado ejecucion;
        // The two rows with "GOTY Edition" differ in letter case alone and share one key, so an
        // answer stored for the first would leave the second with no request to check.
        fs::remove(datos / "portadas.json");
        tienda.servidor.olvidar_peticiones();
        const auto antes = tienda.terminos().size();
        auto cache = portadas::leer_cache(ejecucion, datos);
        auto b = portadas::buscar_portada(ejecucion, cache, c.nombre);
        EXPECT_EQ(b.tipo, Hallazgo::no_encontrado) << c.nombre;
        auto t = tienda.terminos();
        EXPECT_EQ(std::vector<std::string>(t.begin() + static_cast<long>(antes), t.end()), c.terminos) << c.nombre;
    }
    // Only symbols: nothing to search for.
    auto cache = portadas::leer_cache(estado, datos);
    tienda.servidor.olvidar_peticiones();
    EXPECT_EQ(portadas::buscar_portada(estado, cache, "™ — !!").tipo, Hallazgo::no_encontrado);
    EXPECT_EQ(tienda.servidor.cuantas(), 0u);
}

TEST_F(PortadasTienda, recuerda_respuestas_y_caducan_las_negativas) {
    // Answered for the second variant alone: "Tom & Jerry" finds nothing, "Tom Jerry" returns "Tom
    // and Jerry". Its cover key tomandjerry differs from tomjerry, so the match comes from the
    // title key. The entry is then stored under the key of the name asked for, not that of the
    // result.
    tienda.busqueda("Tom Jerry", {{"Tom and Jerry", 300}});
    auto cache = portadas::leer_cache(estado, datos);
    auto b = portadas::buscar_portada(estado, cache, "Tom & Jerry");
    ASSERT_EQ(b.tipo, Hallazgo::encontrado);
    EXPECT_EQ(b.appid, 300u);
    auto guardado = archivo();
    ASSERT_TRUE(guardado.contains("tomjerry"));
    EXPECT_EQ(guardado["tomjerry"].appid, 300u);
    EXPECT_EQ(guardado["tomjerry"].fecha, ahora());
    // A positive answer never ages.
    m.reloj().avanzar(std::chrono::days(400));
    const auto n = tienda.servidor.cuantas();
    EXPECT_EQ(portadas::buscar_portada(estado, cache, "Tom & Jerry").appid, 300u);
    EXPECT_EQ(tienda.servidor.cuantas(), n);

    struct Caso {
        // Signed, so that a row can date the answer in the future. 604,800 s is 7 × 86,400: at
        // 604,799 the negative answer still holds, at exactly seven days it is searched again, and
        // one dated 50 s ahead holds as well.
        std::int64_t edad;
        bool busca;
    } casos[] = {{604'799, false}, {604'800, true}, {-50, false}};
    for (const auto& c : casos) {
        portadas::Cache cc{datos / "portadas.json", {}};
        cc.mapa["nada"] = portadas::Entrada{std::nullopt, static_cast<std::uint64_t>(static_cast<std::int64_t>(ahora()) - c.edad), {}};
        const auto antes = tienda.servidor.cuantas();
        EXPECT_EQ(portadas::buscar_portada(estado, cc, "Nada").tipo, Hallazgo::no_encontrado);
        EXPECT_EQ(tienda.servidor.cuantas() > antes, c.busca) << c.edad;
    }
    // Stored before the trusted moment: searched again however young.
    portadas::Cache viejo{datos / "portadas.json", {{"nada", portadas::Entrada{std::nullopt, 1'793'649'999, {}}}}};
    const auto antes = tienda.servidor.cuantas();
    portadas::buscar_portada(estado, viejo, "Nada");
    EXPECT_GT(tienda.servidor.cuantas(), antes);
}

TEST_F(PortadasTienda, espaciado_y_pausa_tras_cuatro_fallos) {
    // A name of one plain word has no variants, so each call makes exactly one search and four
    // calls are four failures.
    tienda.busqueda("Uno", apoyo::RespuestaFalsa{503, {}, ""});
    auto cache = portadas::leer_cache(estado, datos);
    const auto dormido = m.reloj().dormido();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(portadas::buscar_portada(estado, cache, "Uno").tipo, Hallazgo::no_disponible);
    // One search per 250 ms: the first went at once, each later one slept the full spacing.
    EXPECT_EQ(m.reloj().dormido() - dormido, std::chrono::milliseconds(750));
    EXPECT_EQ(tienda.terminos().size(), 4u);
    // A 503 says nothing about the game, so it must not be saved as a negative answer, which would
    // hide the cover for seven days.
    EXPECT_FALSE(fs::exists(datos / "portadas.json"));
    // Paused: no request for 600 s, whatever the name.
    tienda.busqueda("Dos", {{"Dos", 2}});
    // An answer for this name is ready on the server, so no_disponible can come from the pause
    // alone.
    EXPECT_EQ(portadas::buscar_portada(estado, cache, "Dos").tipo, Hallazgo::no_disponible);
    m.reloj().avanzar(std::chrono::seconds(599));
    EXPECT_EQ(portadas::buscar_portada(estado, cache, "Dos").tipo, Hallazgo::no_disponible);
    EXPECT_EQ(tienda.terminos().size(), 4u);
    m.reloj().avanzar(std::chrono::seconds(1));
    EXPECT_EQ(portadas::buscar_portada(estado, cache, "Dos").appid, 2u);
}

TEST_F(PortadasTienda, completar_con_activos_de_la_tienda_y_carpetas) {
    tienda.busqueda("Juego Uno", {{"Juego Uno", 100}});
    tienda.busqueda("Juego Dos", {{"Juego Dos", 200}});
    tienda.activos(100, Json{{"library_capsule", "cap.jpg"}, {"library_capsule_2x", "cap2x.jpg"}, {"library_hero", 5}, {"library_hero_2x", "hero2x.jpg"}});
    apoyo::CarpetaTemporal juegos;
    // The name of this game finds nothing in the store, so its id 300 can come from the folder's
    // file alone. Its empty asset object leads to the same CDN names as a failed request.
    apoyo::escribir(juegos.ruta() / "Tres" / "steam_appid.txt", "300");
    tienda.activos(300, Json::object());
    const std::vector<portadas::Pedido> pedidos = {
        {"uno", "Juego Uno", std::nullopt},
        {"dos", "Juego Dos", std::nullopt},
        {"tres", "Sin Nombre Conocido", (juegos.ruta() / "Tres").string()},
        {"cuatro", "Tampoco Conocido", std::nullopt},
    };
    const std::string activos = "https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/";
    const std::string cdn = "https://cdn.akamai.steamstatic.com/steam/apps/";
    tiendas::Estado tiendas;
    auto r = portadas::completar(estado, tiendas, datos, pedidos);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r["uno"], (portadas::Par{activos + "100/cap2x.jpg", activos + "100/hero2x.jpg"}));
    // The asset request for 200 failed: the fixed CDN names, nothing stored.
    EXPECT_EQ(r["dos"], (portadas::Par{cdn + "200/library_600x900.jpg", cdn + "200/library_hero.jpg"}));
    EXPECT_EQ(r["tres"], (portadas::Par{cdn + "300/library_600x900.jpg", cdn + "300/library_hero.jpg"}));
    EXPECT_FALSE(r.contains("cuatro"));
    auto guardado = archivo();
    ASSERT_TRUE(guardado["juegouno"].imagenes);
    EXPECT_FALSE(guardado["juegodos"].imagenes);

    // Again: the stored assets need no request, the failed ones are asked again.
    tienda.servidor.olvidar_peticiones();
    auto r2 = portadas::completar(estado, tiendas, datos, {pedidos[0], pedidos[1]});
    EXPECT_EQ(r2["uno"], r["uno"]);
    std::vector<std::string> caminos;
    for (const auto& p : tienda.servidor.peticiones()) caminos.push_back(p.camino);
    // One request in all: both ids are remembered, so neither name is searched again, and the ids
    // list holds 200 without 100, whose images are stored.
    EXPECT_EQ(caminos, (std::vector<std::string>{"/IStoreBrowseService/GetItems/v1/"}));
    const auto pedida = apoyo::TiendaSteamFalsa::valor(tienda.servidor.peticiones()[0].consulta, "input_json");
    EXPECT_EQ(pedida, R"({"ids":[{"appid":200}],"context":{"language":"english","country_code":"US"},"data_request":{"include_assets":true}})");
}

TEST_F(PortadasTienda, dos_completados_a_la_vez_no_pierden_entradas) {
    std::vector<std::string> nombres;
    for (int i = 0; i < 6; ++i) {
        nombres.push_back("Juego Numero " + std::string(1, static_cast<char>('a' + i)));
        tienda.busqueda(nombres.back(), {{nombres.back(), static_cast<std::uint64_t>(10 + i)}});
    }
    // Each has read the file before the other writes anything.
    auto primera = portadas::leer_cache(estado, datos);
    // Both caches start empty. A save that wrote just its own map would erase the other's entries,
    // so each save has to take in what the file holds by then.
    auto segunda = portadas::leer_cache(estado, datos);
    // The lambda captures by reference, so primera and nombres must outlive the thread. Each cache
    // belongs to one thread, while estado is shared by the two.
    std::jthread a(apoyo::en_este_contexto([&] {
        for (int i = 0; i < 6; i += 2) portadas::buscar_portada(estado, primera, nombres[static_cast<std::size_t>(i)]);
    }));
    std::jthread b(apoyo::en_este_contexto([&] {
        for (int i = 1; i < 6; i += 2) portadas::buscar_portada(estado, segunda, nombres[static_cast<std::size_t>(i)]);
    }));
    // Both must end before the file is read, or saves still to come would be absent from the
    // count.
    a.join();
    b.join();
    auto guardado = archivo();
    EXPECT_EQ(guardado.size(), 6u);
    for (const auto& n : nombres) EXPECT_TRUE(guardado.contains(portadas::clave(n))) << n;
}

}  // namespace
