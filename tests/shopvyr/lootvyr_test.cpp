// The deals feed on disk: the names an entry goes by, the readers and their defaults, the lists
// derived from the feed, the marks and their cap, the library detection, the store links, the
// installed store applications from a fixture registry, and two changers of the marks at once.
#include "shopvyr/lootvyr.hpp"

#include <ctime>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_lootvyr {

namespace fs = std::filesystem;
using lootvyr::Oferta;

// Builds the smallest offer the tests need. The link and the cover keep their defaults, and an
// empty `fin` means the offer gives no end date. The store is passed apart from the id because the
// code under test takes the folder and mark prefixes from the store name, not from what stands
// before the colon.
Oferta oferta(std::string id, std::string nombre, std::string tienda = "Steam", std::optional<std::string> fin = {}) {
    Oferta o;
    o.id = std::move(id);
    o.nombre = std::move(nombre);
    o.tienda = std::move(tienda);
    o.fin = std::move(fin);
    o.fuente = "GamerPower";
    return o;
}

// Writes UTC seconds in the form the feed uses for its dates, so 0 becomes 1970-01-01T00:00:00Z.
// Fractions are not written, which lets tests set limits exactly one second apart.
std::string rfc3339(std::int64_t s) {
    std::time_t t = s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// The folder is a short store prefix, a hyphen and a slug of what follows the first colon,
// lowercased, with other characters turned into hyphens. So "Some_Game" gives "some-game". In the
// last check 79 letters and a hyphen fill the 80 characters, the "b" is cut off, and the hyphen
// left at the end is then removed, leaving 79 letters.
TEST(NombresOferta, carpeta_de_la_tienda_y_el_id) {
    const struct {
        const char* id;
        const char* tienda;
        const char* carpeta;
    } casos[] = {
        {"steam:123", "Steam", "steam-123"},
        {"epic:Some_Game", "Epic Games", "epic-some-game"},
        {"sinprefijo", "GOG", "gog-sinprefijo"},          // no colon: the whole id
        {"gp:--Á b--", "itch.io", "itch-b"},              // non-ASCII bytes and the hyphens around go
        {"steam:1", "steam", "otra-1"},                   // the store name is matched exactly
        {"x:a:b", "Amazon Prime Gaming", "amazon-a-b"},   // only the first colon splits
        {"x:", "EA", "ea-"},
    };
    for (const auto& c : casos) EXPECT_EQ(lootvyr::carpeta_oferta(oferta(c.id, "n", c.tienda)), c.carpeta) << c.id;
    // At most 80 characters of slug, cut before the trailing hyphens are removed.
    EXPECT_EQ(lootvyr::carpeta_oferta(oferta("u:" + std::string(79, 'a') + "-b", "n", "Ubisoft")),
              "ubisoft-" + std::string(79, 'a'));
}

// A folder name from the page must start with a known store prefix and carry a slug with no
// doubled or trailing hyphen. "ea-" still passes, because an id with nothing after its colon
// produces exactly that name. The length limit covers the whole name: "steam-" and 94 letters make
// 100 characters and pass, 101 do not.
TEST(NombresOferta, carpetas_que_manda_la_pagina) {
    const std::pair<std::string, bool> casos[] = {
        {"steam-123", true},    {"epic-some-game", true}, {"otra-x", true},   {"ea-", true},
        {"steam--1", false},    {"steam-1-", false},      {"nada-1", false},  {"steam", false},
        {"Steam-1", false},     {"steam-../x", false},    {"steam-1/2", false}, {"", false},
        {"steam-" + std::string(94, 'a'), true}, {"steam-" + std::string(95, 'a'), false},
    };
    for (const auto& [c, valida] : casos) EXPECT_EQ(lootvyr::carpeta_valida(c), valida) << c;
}

// A mark's key joins the store prefix and the reduced name: lowercase, with spaces and punctuation
// dropped but accented letters kept. The id takes no part, so two entries for one game in one
// store share their mark even when their ids differ.
TEST(NombresOferta, claves_de_marca_y_alternativa_epic) {
    EXPECT_EQ(lootvyr::clave_marca(oferta("epic:x", "Some Game: Deluxe", "Epic Games")), "epic:somegamedeluxe");
    EXPECT_EQ(lootvyr::clave_marca(oferta("x", "Ñandú 2 — Édition", "Otra tienda")), "otra:ñandú2édition");
    // An Epic id may end in a hyphen and six characters that are not part of the name. They are
    // dropped only when at least one is a digit: "some-game-1a2b3c" loses "-1a2b3c" and reduces to
    // "somegame". Without the digit rule a real last word of six letters would be lost.
    const std::pair<const char*, std::optional<std::string>> alternativas[] = {
        {"epic:some-game-1a2b3c", "somegame"},
        {"epic:some-game-abcdef", "somegameabcdef"},  // no decimal digit in the suffix
        {"epic:some-game-123456", "somegame"},
        {"epic:some-game-1a2b3", "somegame1a2b3"},    // five characters only
        {"epic:some-game1a2b3c", "somegame1a2b3c"},   // no hyphen before them
        {"epic:-1a2b3c", std::nullopt},               // nothing left
        {"steam:440", std::nullopt},
    };
    for (const auto& [id, alt] : alternativas) EXPECT_EQ(lootvyr::alternativa_epic(id), alt) << id;
    // The search text drops the same suffix but keeps the words apart with spaces, where the
    // alternative above joins them. An id made only of hyphens leaves no word to search for.
    EXPECT_EQ(lootvyr::busqueda_epic("epic:some-game-1a2b3c"), "some game");
    EXPECT_EQ(lootvyr::busqueda_epic("epic:---"), std::nullopt);
}

// All that follows "steam:" must be digits, after at most one plus sign; a space, a minus or a
// trailing letter gives no number. The largest 64-bit value is accepted and the next one refused,
// so an oversized id cannot wrap round into another game's number.
TEST(NombresOferta, app_id_de_un_id_steam) {
    const std::pair<const char*, std::optional<std::uint64_t>> casos[] = {
        {"steam:440", 440}, {"steam:+440", 440}, {"steam:", std::nullopt}, {"steam:+", std::nullopt},
        {"steam:44a", std::nullopt}, {"steam:-4", std::nullopt}, {"steam:18446744073709551615", UINT64_MAX},
        {"steam:18446744073709551616", std::nullopt}, {"epic:440", std::nullopt}, {"steam: 440", std::nullopt},
    };
    for (const auto& [id, appid] : casos) EXPECT_EQ(lootvyr::appid_de_id(id), appid) << id;
}

// Gives each test its own fixture machine and deals folder, so files written by one test do not
// reach the next. Tests write the JSON files by hand and then call the readers or changers on the
// same folder.
class Feed : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // Must stay below `m`: members are built in declaration order, and the folder has to be asked
    // for once the fixture machine is in place.
    fs::path gratis = *lootvyr::carpeta_gratis();

    void SetUp() override { fs::create_directories(gratis); }
    // Goes through the program's own clock instead of the system's. The limits tested below are
    // exact to the second, so they hold only if the test and the code it calls see the same
    // instant.
    std::int64_t ahora() const { return nucleo::reloj::segundos_utc(); }
    // Writes the feed file. The key "otro" is there to show that unknown keys do no harm, and
    // leaving out the second argument leaves out the update time, which is a case of its own.
    void lista(const Json& ofertas, std::optional<std::int64_t> actualizado = {}) {
        Json d = {{"ofertas", ofertas}, {"otro", 1}};
        if (actualizado) d["actualizado"] = rfc3339(*actualizado);
        apoyo::escribir(gratis / "lista.json", d.dump());
    }
    // Keeps the order of the list, so a comparison of ids checks the order of the result as well
    // as its contents.
    static std::vector<std::string> ids(const std::vector<Oferta>& v) {
        std::vector<std::string> r;
        for (const auto& o : v) r.push_back(o.id);
        return r;
    }
};

// An entry may be an object or an array read by position: id, name, store, link, end, cover and
// source. Entries with a blank id or name are dropped, and one bad entry does not cost the others.
TEST_F(Feed, lectura_de_la_lista) {
    lista(Json::array({
        {{"id", "steam:1"}, {"nombre", "Uno"}, {"tienda", "Steam"}, {"extra", true}},
        Json::array({"epic:dos", "Dos", "Epic Games", "https://e", nullptr, "https://p", "GamerPower"}),
        {{"id", "steam:1"}, {"nombre", "Otro uno"}, {"tienda", "Steam"}},  // same folder: the first wins
        {{"id", "  "}, {"nombre", "Sin id"}},
        {{"id", "x:3"}, {"nombre", " "}},
        {{"id", "x:4"}, {"nombre", 4}},                                      // does not convert: skipped alone
        "texto",
        {{"id", "gog:5"}, {"nombre", "Cinco"}, {"tienda", "GOG"}},
    }));
    auto v = lootvyr::leer_lista(gratis);
    EXPECT_EQ(ids(v), (std::vector<std::string>{"steam:1", "epic:dos", "gog:5"}));
    EXPECT_EQ(v[0].nombre, "Uno");
    EXPECT_EQ(v[1].portada, "https://p");
    // The null in the fifth place of the array reads as no end date.
    EXPECT_EQ(v[1].fin, std::nullopt);

    // When the file as a whole has the wrong shape, the reader answers with an empty list and
    // reports no failure. This covers a wrong type under "ofertas", a missing key, a root that is
    // not an object, and text that is not JSON.
    for (const char* malo : {R"({"ofertas":{}})", R"({"otra":[]})", "[]", "no es json"}) {
        apoyo::escribir(gratis / "lista.json", malo);
        EXPECT_TRUE(lootvyr::leer_lista(gratis).empty()) << malo;
    }
}

TEST_F(Feed, vigentes_y_lista_vieja_a_los_dos_dias) {
    // Read once and reused, so all the dates below are measured from the same second.
    const auto t = ahora();
    // An offer ending exactly now is already over, while one with no end date or an unreadable one
    // counts as current as long as the list itself is fresh.
    Json ofertas = Json::array({
        {{"id", "steam:1"}, {"nombre", "Sin fin"}},
        {{"id", "steam:2"}, {"nombre", "Futuro"}, {"fin", rfc3339(t + 60)}},
        {{"id", "steam:3"}, {"nombre", "Acaba ahora"}, {"fin", rfc3339(t)}},
        {{"id", "steam:4"}, {"nombre", "Fin ilegible"}, {"fin", "mañana"}},
    });
    // 172800 seconds are two days of 86400. A list exactly that old is still fresh; the limit
    // itself is not counted as stale.
    lista(ofertas, t - 172800);
    EXPECT_FALSE(lootvyr::lista_vieja(gratis).vieja);
    EXPECT_EQ(lootvyr::lista_vieja(gratis).actualizado, t - 172800);
    EXPECT_EQ(ids(lootvyr::leer_lista_vigente(gratis)), (std::vector<std::string>{"steam:1", "steam:2", "steam:4"}));

    // One second more makes the list stale, and the rule for offers turns round: only those with a
    // readable end still to come remain. The entries with no end or an unreadable one go, since an
    // old list can no longer vouch for them.
    lista(ofertas, t - 172801);
    EXPECT_TRUE(lootvyr::lista_vieja(gratis).vieja);
    EXPECT_EQ(ids(lootvyr::leer_lista_vigente(gratis)), (std::vector<std::string>{"steam:2"}));

    // A missing or unreadable update time is not stale; one in the future neither.
    lista(ofertas);
    EXPECT_FALSE(lootvyr::lista_vieja(gratis).vieja);
    lista(ofertas, t + 1'000'000);
    EXPECT_FALSE(lootvyr::lista_vieja(gratis).vieja);
}

// The lists narrow step by step. The visible offers leave out the stores hidden in the settings,
// the shown ones also leave out offers hidden one by one, and the unseen count takes the shown
// ones that are not in vistas.json.
TEST_F(Feed, visibles_mostradas_y_sin_ver) {
    lista(Json::array({
        {{"id", "steam:1"}, {"nombre", "A"}, {"tienda", "Steam"}},
        {{"id", "epic:b"}, {"nombre", "B"}, {"tienda", "Epic Games"}},
        {{"id", "gog:c"}, {"nombre", "C"}, {"tienda", "GOG"}},
        {{"id", "x:d"}, {"nombre", "D"}, {"tienda", "Rara"}},
    }));
    // Hidden stores are named by their prefix, "epic", and not by the store name the feed carries,
    // "Epic Games".
    apoyo::escribir(gratis / "ajustes.json", R"({"ocultas":["epic"]})");
    apoyo::escribir(gratis / "ocultos.json", R"(["gog:c"])");
    apoyo::escribir(gratis / "vistas.json", R"(["steam:1","epic:b"])");
    EXPECT_EQ(ids(lootvyr::ofertas_visibles(gratis)), (std::vector<std::string>{"steam:1", "gog:c", "x:d"}));
    EXPECT_EQ(ids(lootvyr::ofertas_mostradas(gratis)), (std::vector<std::string>{"steam:1", "x:d"}));
    // Only "x:d" counts. "gog:c" has not been seen either, but it is hidden, and a hidden offer
    // must not keep the count above zero.
    EXPECT_EQ(lootvyr::contar_sin_ver(gratis), 1);
}

// A missing file and missing keys both fall back to the defaults. A file that cannot be read as
// settings also gives the defaults, but it is moved aside first so that the next write does not
// destroy it.
TEST_F(Feed, ajustes_por_defecto_y_danados_apartados) {
    EXPECT_EQ(lootvyr::leer_ajustes(gratis), lootvyr::Ajustes{});
    apoyo::escribir(gratis / "ajustes.json", R"({"avisos":true})");
    EXPECT_EQ(lootvyr::leer_ajustes(gratis), (lootvyr::Ajustes{true, "", {}}));
    EXPECT_EQ(lootvyr::escribir_ajustes({true, "app", {"epic", "gog"}}),
              R"({"avisos":true,"abrir_en":"app","ocultas":["epic","gog"]})");

    // One wrong value spoils the whole file: a text under "avisos" or a number among the hidden
    // stores is treated like broken JSON, with no attempt to keep the good fields.
    for (const char* malo : {"{", R"({"avisos":"si"})", R"({"ocultas":[1]})", "[]"}) {
        // Empties the list of damaged files before each round, so the check below sees only the
        // name this round adds.
        nucleo::tomar_danados();
        apoyo::escribir(gratis / "ajustes.json", malo);
        EXPECT_EQ(lootvyr::leer_ajustes(gratis), lootvyr::Ajustes{}) << malo;
        EXPECT_FALSE(fs::exists(gratis / "ajustes.json")) << malo;
        EXPECT_EQ(nucleo::tomar_danados(), (std::vector<std::string>{"ajustes.json"})) << malo;
        // Removes the copy set aside in this round, whose name is the original one with a suffix,
        // so that it does not remain for the next case.
        for (const auto& e : fs::directory_iterator(gratis))
            if (e.path().filename().string().starts_with("ajustes.json.")) fs::remove(e.path());
    }
}

// The file holds one good mark and one that is not a boolean. The good one is not rescued: the
// change starts from an empty set and the new file holds only what the change added, while the old
// contents survive in the copy.
TEST_F(Feed, marcas_danadas_se_apartan_y_no_se_pierden) {
    const std::string danado = R"({"steam:uno":true,"steam:dos":"si"})";
    apoyo::escribir(gratis / "marcas.json", danado);
    ASSERT_TRUE(lootvyr::cambiar_marcas(gratis, [](lootvyr::Marcas& m) { m["epic:tres"] = false; }));
    EXPECT_EQ(apoyo::leer(gratis / "marcas.json"), R"({"epic:tres":false})");
    // The user's old marks are kept beside it, byte for byte.
    int apartados = 0;
    for (const auto& e : fs::directory_iterator(gratis))
        if (e.path().filename().string().starts_with("marcas.json.")) {
            ++apartados;
            EXPECT_EQ(apoyo::leer(e.path()), danado);
        }
    // Exactly one copy. Zero would mean the old marks were overwritten, and two that a single
    // change set the file aside twice.
    EXPECT_EQ(apartados, 1);
}

// The folder is removed first, because a change may be the first thing ever written there. Each
// change reads the file, applies the function and writes the result, so the second hidden id lands
// after the first.
TEST_F(Feed, los_cambios_crean_la_carpeta_y_escriben_compacto) {
    fs::remove_all(gratis);
    ASSERT_TRUE(lootvyr::cambiar_ajustes(gratis, [](lootvyr::Ajustes& a) { a.ocultas.push_back("gog"); }));
    ASSERT_TRUE(lootvyr::cambiar_ocultos(gratis, [](std::vector<std::string>& v) { v.push_back("steam:1"); }));
    ASSERT_TRUE(lootvyr::cambiar_ocultos(gratis, [](std::vector<std::string>& v) { v.push_back("epic:x"); }));
    // All the settings are written, also those the change did not touch, here with their default
    // values.
    EXPECT_EQ(apoyo::leer(gratis / "ajustes.json"), R"({"avisos":false,"abrir_en":"","ocultas":["gog"]})");
    EXPECT_EQ(apoyo::leer(gratis / "ocultos.json"), R"(["steam:1","epic:x"])");
    EXPECT_EQ(lootvyr::leer_ocultos(gratis), (std::vector<std::string>{"steam:1", "epic:x"}));
}

// The two flags say whether the user has the offer and whether the library detection found it. A
// mark is kept unless both are true; "steam:b" is stored as false because the user contradicts the
// detection.
TEST(Marcas, poner_marca_y_su_tope) {
    lootvyr::Marcas m;
    lootvyr::poner_marca(m, "steam:a", true, false);
    lootvyr::poner_marca(m, "steam:b", false, true);
    EXPECT_EQ(m, (lootvyr::Marcas{{"steam:a", true}, {"steam:b", false}}));
    // Obtained and already detected: the detection says it; the key goes.
    lootvyr::poner_marca(m, "steam:b", true, true);
    EXPECT_EQ(m, (lootvyr::Marcas{{"steam:a", true}}));

    // At 2000 marks a new key is silently refused, and none of the old ones is pushed out to make
    // room.
    lootvyr::Marcas lleno;
    for (int i = 0; i < 2000; ++i) lleno["k" + std::to_string(i)] = true;
    lootvyr::poner_marca(lleno, "nueva", true, false);
    EXPECT_EQ(lleno.size(), 2000u);
    EXPECT_FALSE(lleno.contains("nueva"));
    // The cap limits only new keys. A key already in the map can still change its value when the
    // map is full, otherwise the user could not correct a mark.
    lootvyr::poner_marca(lleno, "k5", false, false);
    EXPECT_FALSE(lleno.at("k5"));
    lootvyr::poner_marca(lleno, "k6", true, true);
    lootvyr::poner_marca(lleno, "nueva", true, false);  // 1999 now: room again
    EXPECT_TRUE(lleno.at("nueva"));
}

// If the detection read the file before the user's change was written, its own write would drop
// the user's mark. The latch and the promise force that overlap, so the test does not depend on
// lucky timing.
TEST_F(Feed, marcar_y_detectar_a_la_vez_no_pierde_marcas) {
    // The user's "not obtained" mark and the detection pass change the file together: the second
    // changer reads only after the first one wrote.
    std::latch dentro(1);
    std::promise<void> soltar;
    auto usuario = std::async(std::launch::async, [&] {
        return lootvyr::cambiar_marcas(gratis, [&](lootvyr::Marcas& m) {
            lootvyr::poner_marca(m, "epic:juego", false, false);
            dentro.count_down();
            // Keeps the first change open, with its mark set but not yet written, until the main
            // thread lets it go.
            soltar.get_future().wait();
        });
    });
    // Without this wait the detection could take the lock first, and the overlap under test would
    // never happen.
    dentro.wait();
    // Atomic because the detection's thread writes it while this one reads it.
    std::atomic<bool> detecto{false};
    auto deteccion = std::async(std::launch::async, [&] {
        return lootvyr::cambiar_marcas(gratis, [&](lootvyr::Marcas& m) {
            detecto = true;
            // The mark can be here only if this change read the file after the first one had
            // written it.
            EXPECT_EQ(m.count("epic:juego"), 1u);
            lootvyr::poner_marca(m, "steam:otro", true, false);
        });
    });
    // The detection waits on the lock while the user's change is open.
    EXPECT_EQ(deteccion.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(detecto.load());
    // Has to come before the two `get` calls, which would otherwise wait on each other's thread
    // for good.
    soltar.set_value();
    EXPECT_TRUE(usuario.get());
    EXPECT_TRUE(deteccion.get());
    EXPECT_EQ(lootvyr::leer_marcas(gratis), (lootvyr::Marcas{{"epic:juego", false}, {"steam:otro", true}}));
}

// The folder of the card does not exist yet, so writing has to create it. The card mixes filled
// and empty requirement fields, and the comparison after reading shows that an absent value comes
// back absent.
TEST_F(Feed, ficha_ida_y_vuelta_y_ilegible_sin_apartar) {
    lootvyr::Ficha f;
    f.oferta = oferta("steam:440", "Juego");
    f.appid = 440;
    f.generos = {"Acción"};
    f.minimo = requisitos::Req{8.0f, 100, std::nullopt, std::nullopt, "GTX", ""};
    f.completa = true;
    ASSERT_TRUE(lootvyr::escribir_ficha(gratis / "steam-440", f));
    EXPECT_EQ(lootvyr::leer_ficha(gratis / "steam-440"), f);
    auto texto = apoyo::leer(gratis / "steam-440" / "ficha.json");
    // The keys keep a fixed order, and an offer without an end date writes null instead of leaving
    // the key out.
    EXPECT_TRUE(texto.starts_with(R"({"oferta":{"id":"steam:440","nombre":"Juego","tienda":"Steam","enlace":"","fin":null,)"))
        << texto;
    // Checks for compact output by looking for a space anywhere, which works only while none of
    // the card's texts contains one.
    EXPECT_EQ(texto.find(' '), std::string::npos);

    // A broken card reads as no card and stays where it is, unlike the settings and the marks,
    // which are moved aside.
    apoyo::escribir(gratis / "steam-440" / "ficha.json", "{roto");
    EXPECT_EQ(lootvyr::leer_ficha(gratis / "steam-440"), std::nullopt);
    EXPECT_TRUE(fs::exists(gratis / "steam-440" / "ficha.json"));
}

// The reference is built from whichever file is on disk, extension included. When two formats of
// the same image exist the JPEG is preferred to the WebP, and a missing image or a folder name
// that climbs out gives none.
TEST_F(Feed, referencia_de_las_imagenes_guardadas) {
    apoyo::escribir(gratis / "epic-x" / "portada.png", "p");
    apoyo::escribir(gratis / "epic-x" / "fondo.webp", "f");
    apoyo::escribir(gratis / "epic-x" / "fondo.jpg", "f");
    EXPECT_EQ(lootvyr::referencia_imagen(gratis, "epic-x", "portada"), "_gratis/epic-x/portada.png");
    EXPECT_EQ(lootvyr::referencia_imagen(gratis, "epic-x", "fondo"), "_gratis/epic-x/fondo.jpg");
    EXPECT_EQ(lootvyr::referencia_imagen(gratis, "epic-y", "fondo"), std::nullopt);
    EXPECT_EQ(lootvyr::referencia_imagen(gratis, "../epic-x", "portada"), std::nullopt);
}

biblioteca::Juego juego(biblioteca::Tienda t, std::string id_tienda, std::string nombre) {
    biblioteca::Juego j;
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.nombre = std::move(nombre);
    return j;
}

// An offer is compared only with games of its own store: first by Steam number, then by reduced
// name, then by the alternative taken from an Epic id. The card's number is used only when the id
// has none, so "steam:441" does not fall back to 440. A name like "!!!" reduces to nothing and
// must not match.
TEST(Biblioteca, deteccion_por_id_nombre_y_alternativa) {
    using biblioteca::Tienda;
    const std::vector<biblioteca::Juego> juegos = {
        juego(Tienda::steam, "440", "Team Fortress 2"),
        juego(Tienda::epic, "abc", "Some Game"),
        juego(Tienda::gog, "1", "Pato: Edición"),
    };
    const struct {
        Oferta o;
        std::optional<std::uint64_t> appid;
        bool detectado;
    } casos[] = {
        {oferta("steam:440", "Otro nombre"), {}, true},
        {oferta("steam:+440", "Otro nombre"), {}, true},
        {oferta("gp:1", "Otro nombre"), 440, true},            // the card's app id
        {oferta("steam:441", "Otro nombre"), 440, false},      // the id's number wins over the card's
        {oferta("x", "TEAM fortress-2"), {}, true},            // reduced name
        {oferta("epic:some-game-1a2b3c", "Regalo", "Epic Games"), {}, true},
        {oferta("epic:other", "Some Game", "Epic Games"), {}, true},
        {oferta("epic:some-game", "Regalo", "Steam"), {}, false},  // not the game's store
        {oferta("gog:x", "pato edición", "GOG"), {}, true},
        {oferta("x", "Team Fortress 2", "Rara"), {}, false},   // "otra" is never detected
        {oferta("x", "!!!", "Steam"), {}, false},
    };
    for (const auto& c : casos) EXPECT_EQ(lootvyr::ya_en_biblioteca(c.o, c.appid, juegos), c.detectado) << c.o.id << " " << c.o.nombre;
}

// The link for the store's program is rebuilt from a slug or a number taken out of the offer, and
// the offer's own link is never passed on. Anything that does not fit gives no link at all.
TEST(EnlacesApp, solo_cifras_o_slugs) {
    auto con = [](std::string id, std::string tienda, std::string enlace) {
        auto o = oferta(std::move(id), "n", std::move(tienda));
        o.enlace = std::move(enlace);
        return lootvyr::abrir_en_tienda(o);
    };
    using E = lootvyr::EnlaceApp;
    // The slug is what follows "/p/", up to the query; the language part before it is optional, as
    // the next case shows.
    EXPECT_EQ(con("epic:x", "Epic Games", "https://store.epicgames.com/es-ES/p/some-game_1?x=1"),
              (E{"epic", "com.epicgames.launcher://store/p/some-game_1"}));
    EXPECT_EQ(con("epic:x", "Epic Games", "https://store.epicgames.com/p/juego"), (E{"epic", "com.epicgames.launcher://store/p/juego"}));
    // A character outside the slug's set refuses the link instead of cutting it there. The two
    // cases after it show that the scheme must be https and the host must be the store's.
    EXPECT_EQ(con("epic:x", "Epic Games", "https://store.epicgames.com/es-ES/p/\";calc"), std::nullopt);
    EXPECT_EQ(con("epic:x", "Epic Games", "http://store.epicgames.com/p/juego"), std::nullopt);
    EXPECT_EQ(con("epic:x", "Epic Games", "https://evil.example/p/juego"), std::nullopt);
    // Here the leading digits are enough, so "440abc" gives 440, while `appid_de_id` refuses such
    // an id.
    EXPECT_EQ(con("steam:440abc", "Steam", ""), (E{"steam", "steam://store/440"}));
    // The id is not a Steam one, so the number comes from the "/app/" part of the web link.
    EXPECT_EQ(con("gp:1", "Steam", "https://store.steampowered.com/app/620/Portal_2/"), (E{"steam", "steam://store/620"}));
    EXPECT_EQ(con("gp:1", "Steam", "https://store.steampowered.com/app/x620"), std::nullopt);
    // The store decides which program is opened; a Steam id listed under another store does not
    // lead to Steam.
    EXPECT_EQ(con("steam:440", "GOG", ""), std::nullopt);
}

// The two helpers create a folder or a file and hand back its path, so a registry value can be
// written together with the thing it points to. Detection needs both: a value whose path is
// missing does not count.
class Lanzadores : public testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path carpeta(const fs::path& p) {
        fs::create_directories(p);
        return p;
    }
    fs::path archivo(const fs::path& p) {
        apoyo::escribir(p, "x");
        return p;
    }
    fs::path c() const { return m.unidad('C'); }
};

TEST_F(Lanzadores, ninguno_en_una_maquina_vacia) { EXPECT_TRUE(lootvyr::lanzadores_instalados().empty()); }

TEST_F(Lanzadores, cada_senal_en_su_orden) {
    // Every sign present, written in an order unlike the answer's.
    carpeta(c() / "ProgramData" / "Epic" / "EpicGamesLauncher");
    carpeta(c() / "ProgramData" / "Battle.net");
    carpeta(m.carpeta(plataforma::Carpeta::localappdata) / "Amazon Games" / "App");
    m.registro("HKLM\\SOFTWARE\\Rockstar Games\\Launcher", "InstallFolder", carpeta(c() / "Rockstar").string());
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\GalaxyClient\\paths", "client", carpeta(c() / "GOG").string());
    // The registry value is quoted and has blanks after it; both must be taken off before the path
    // is looked up.
    m.registro("HKLM\\SOFTWARE\\Ubisoft\\Launcher", "InstallDir", "\"" + carpeta(c() / "Ubi").string() + "\"  ");
    // A blank first value does not end the search: the next value of the same key, written just
    // below, is what makes "ea" appear.
    m.registro("HKLM\\SOFTWARE\\Electronic Arts\\EA Desktop", "ClientPath", "  ");
    m.registro("HKLM\\SOFTWARE\\Electronic Arts\\EA Desktop", "DesktopAppPath", archivo(c() / "EA" / "EADesktop.exe").string());
    m.registro("HKCU\\Software\\Cognosphere\\HYP\\1_0", "InstallPath", carpeta(c() / "HoYo").string());
    archivo(c() / "ProgramData" / "Wargaming.net" / "GameCenter" / "wgc.exe");
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", carpeta(c() / "Steam").string());
    EXPECT_EQ(lootvyr::lanzadores_instalados(),
              (std::vector<std::string>{"steam", "epic", "gog", "ubisoft", "ea", "battlenet", "amazon", "rockstar",
                                        "hoyoplay", "wargaming"}));
}

// Only one program may be reported here, so a check that became too lenient for any of the others
// would add its name to the list.
TEST_F(Lanzadores, senales_que_no_valen) {
    // Battle.net by its program alone; a GOG path that is gone; an empty EA key; HoYoPlay naming a
    // file; Wargaming's folder without its program.
    archivo(c() / "Program Files (x86)" / "Battle.net" / "Battle.net.exe");
    m.registro("HKLM\\SOFTWARE\\GOG.com\\GalaxyClient\\paths", "client", (c() / "Borrado").string());
    m.registro("HKLM\\SOFTWARE\\Electronic Arts\\EA Desktop", "ClientPath", "");
    m.registro("HKCU\\Software\\Cognosphere\\HYP\\1_0", "InstallPath", archivo(c() / "HoYo.exe").string());
    carpeta(c() / "ProgramData" / "Wargaming.net" / "GameCenter");
    EXPECT_EQ(lootvyr::lanzadores_instalados(), (std::vector<std::string>{"battlenet"}));
    // Takes the key without its root, and a value that exists but points to a deleted folder
    // counts as absent.
    EXPECT_FALSE(lootvyr::ruta_registro_existe("SOFTWARE\\GOG.com\\GalaxyClient\\paths", {"client"}));
}

}  // namespace prueba_lootvyr
