// The history files: collecting them, merging two machines' files and applying them here.
#include "biblioteca/horas.hpp"
#include "copia_prueba.hpp"
#include "fichas/personajes.hpp"

namespace prueba_copia {
namespace {

class Historial : public BaseCopia {};

// Merges one file given as text. No local value stands for a file this PC does not have, and the
// string "nada" stands for a merge that gives no result, so both outcomes can be compared as Json.
Json fusion(std::string_view nombre, std::optional<std::string_view> local, std::string_view entrante) {
    std::optional<Json> l;
    if (local) l = J(*local);
    auto r = configuracion::fusionar_archivo(nombre, l, J(entrante));
    return r ? *r : Json("nada");
}

// A game's record is merged field by field. The side with more seconds leads, and on a tie the
// local one does, but the latest ultima_vez, the highest sesiones and the larger value for each
// month are kept whichever side leads. With 100 local seconds against 120, the incoming exes w to
// z go first, then a to d fill the list up to eight, and e and f fall out.
TEST_F(Historial, horas_se_juntan_registro_a_registro) {
    struct Caso {
        const char* nombre;
        const char* local;
        const char* entrante;
        const char* esperado;
    };
    const Caso casos[] = {
        {"mismos segundos: gana el local, maximos de lo demas",
         R"({"j":{"segundos":100,"ultima_vez":50,"sesiones":3,"exes":[]}})",
         R"({"j":{"segundos":100,"ultima_vez":70,"sesiones":2}})",
         R"({"j":{"segundos":100,"ultima_vez":70,"sesiones":3,"exes":[]}})"},
        {"mas segundos: gana el entrante, sus exes primero, ocho como mucho",
         R"({"j":{"segundos":100,"ultima_vez":1,"sesiones":1,"exes":["a","b","c","d","e","f"]}})",
         R"({"j":{"segundos":120,"ultima_vez":1,"sesiones":1,"exes":["w","x","y","z"]}})",
         R"({"j":{"segundos":120,"ultima_vez":1,"sesiones":1,"exes":["w","x","y","z","a","b","c","d"]}})"},
        {"meses de ambos, el mayor en el compartido",
         R"({"j":{"segundos":10,"ultima_vez":1,"sesiones":1,"meses":{"2024-01":5,"2024-02":9}}})",
         R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1,"meses":{"2024-02":20,"2024-03":1}}})",
         R"({"j":{"segundos":10,"ultima_vez":1,"sesiones":1,"meses":{"2024-01":5,"2024-02":20,"2024-03":1}}})"},
        {"segundos raros nunca ganan pero lo demas se junta",
         R"({"j":{"segundos":10,"ultima_vez":1,"sesiones":1}})",
         R"({"j":{"segundos":"999","ultima_vez":9,"sesiones":4,"exes":["x"],"meses":{"2024-01":3}}})",
         R"({"j":{"segundos":10,"ultima_vez":9,"sesiones":4,"meses":{"2024-01":3},"exes":["x"]}})"},
        {"negativos y fraccionarios tampoco", R"({"j":{"segundos":10,"ultima_vez":1,"sesiones":1}})",
         R"({"j":{"segundos":-50,"ultima_vez":1,"sesiones":1}})", R"({"j":{"segundos":10,"ultima_vez":1,"sesiones":1}})"},
        {"juego nuevo entra tal cual", R"({})", R"({"k":{"segundos":1,"otro":true}})",
         R"({"k":{"segundos":1,"otro":true}})"},
        {"registro entrante que no es objeto se ignora", R"({"j":{"segundos":1,"ultima_vez":1,"sesiones":1}})",
         R"({"j":5})", R"({"j":{"segundos":1,"ultima_vez":1,"sesiones":1}})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Compact texts are compared, so the order of the keys counts as well as their values. In
        // the case of odd seconds, meses is expected before exes.
        EXPECT_EQ(compacto(fusion("horas.json", c.local, c.entrante)), compacto(J(c.esperado)));
    }
    // A list where horas.json needs an object and a file name that is not part of the history both
    // give no result, even with no local file to protect.
    EXPECT_EQ(fusion("horas.json", std::nullopt, "[1]"), Json("nada"));
    EXPECT_EQ(fusion("otro.json", std::nullopt, "{}"), Json("nada"));
}

// Pins the exact bytes of a saved record. An empty exes is written as an empty list while an empty
// meses is left out, and reading the file back must give no months rather than fail on the absent
// key.
TEST_F(Historial, registro_sin_meses_ni_exes_se_escribe_y_se_lee_igual) {
    const fs::path ruta = datos() / "horas.json";
    horas::Mapa m;
    m["j"] = horas::Registro{5, 6, 7, {}, {}};
    horas::guardar_horas(ruta, m);
    EXPECT_EQ(apoyo::leer(ruta), "{\n  \"j\": {\n    \"segundos\": 5,\n    \"ultima_vez\": 6,\n    \"sesiones\": 7,\n"
                                 "    \"exes\": []\n  }\n}");
    auto leido = horas::leer_horas(ruta);
    ASSERT_EQ(leido.size(), 1u);
    EXPECT_EQ(leido["j"].segundos, 5u);
    EXPECT_TRUE(leido["j"].meses.empty());
}

// Characters match by name, class and server. More seconds replace the entry, but the highest
// counters and the larger hours of a day stay: d1 with 4 and 2 keeps 4, and d2 is added with 3. An
// incoming entry without a server folds into the same character with the most seconds, so 40 goes
// to s2 (30) and not to s1 (10), and takes its server. When s1 and s2 both have 10, the later one,
// s2, receives it.
TEST_F(Historial, personajes) {
    struct Caso {
        const char* nombre;
        const char* local;
        const char* entrante;
        const char* esperado;
    };
    const Caso casos[] = {
        {"mas segundos sustituye, pero los maximos se quedan",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s","segundos":10,"ultima_vez":9,"sesiones":5,"dias":{"d1":4}}]})",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s","segundos":20,"ultima_vez":1,"sesiones":1,"dias":{"d1":2,"d2":3}}]})",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s","segundos":20,"ultima_vez":9,"sesiones":5,"dias":{"d1":4,"d2":3}}]})"},
        {"dos servidores quedan dos; el sin servidor se pliega en el de mas segundos",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s1","segundos":10,"ultima_vez":1,"sesiones":1},
                  {"nombre":"A","clase":"m","servidor":"s2","segundos":30,"ultima_vez":1,"sesiones":1}]})",
         R"({"g":[{"nombre":"A","clase":"m","segundos":40,"ultima_vez":7,"sesiones":2}]})",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s1","segundos":10,"ultima_vez":1,"sesiones":1},
                  {"nombre":"A","clase":"m","segundos":40,"ultima_vez":7,"sesiones":2,"servidor":"s2"}]})"},
        {"empate: gana el que va despues",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s1","segundos":10,"ultima_vez":1,"sesiones":1},
                  {"nombre":"A","clase":"m","servidor":"s2","segundos":10,"ultima_vez":1,"sesiones":1}]})",
         R"({"g":[{"nombre":"A","clase":"m","segundos":1,"ultima_vez":8,"sesiones":1}]})",
         R"({"g":[{"nombre":"A","clase":"m","servidor":"s1","segundos":10,"ultima_vez":1,"sesiones":1},
                  {"nombre":"A","clase":"m","servidor":"s2","segundos":10,"ultima_vez":8,"sesiones":1}]})"},
        {"un juego que es un numero se ignora solo a el", R"({"g":[]})",
         R"({"h":5,"g":[{"nombre":"B","clase":null,"segundos":1,"ultima_vez":1,"sesiones":1}]})",
         R"({"g":[{"nombre":"B","clase":null,"segundos":1,"ultima_vez":1,"sesiones":1}]})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // In the folding case servidor is expected last, because the incoming entry had none and
        // the key is added to it.
        EXPECT_EQ(compacto(fusion("personajes.json", c.local, c.entrante)), compacto(J(c.esperado)));
    }
}

// Builds n entries, newest first, with consecutive dates. With n 60 and desde 1 they run from 60
// down to 1.
Json lista_bench(int n, int desde = 1) {
    Json l = Json::array();
    for (int i = n - 1; i >= 0; --i) l.push_back(Json{{"fecha", desde + i}});
    return l;
}

// Result lists are matched by fecha. Entries that come in are marked as sent, even one that
// arrived with enviada false. Of the two incoming entries with fecha 7 only the first enters,
// while -1 and a missing fecha are dropped. A local entry with an odd fecha stays, because that
// filter applies to what arrives.
TEST_F(Historial, listas_de_resultados) {
    // Same fecha: the local entry stays, without the sent mark; bad fechas are dropped.
    EXPECT_EQ(compacto(fusion("bench.json", R"([{"fecha":5,"p":1},{"fecha":"x"}])",
                              R"([{"fecha":5,"p":2},{"fecha":-1},{"p":3},{"fecha":7},{"fecha":7,"otra":1}])")),
              R"([{"fecha":7,"enviada":true},{"fecha":5,"p":1},{"fecha":"x"}])");
    // This file is ordered the other way round from bench.json: the incoming 3 goes before the
    // local 5, as the oldest entry comes first.
    EXPECT_EQ(compacto(fusion("aimvyr.json", R"([{"fecha":"x"},{"fecha":5}])", R"([{"fecha":3,"enviada":false}])")),
              R"([{"fecha":"x"},{"fecha":3,"enviada":true},{"fecha":5}])");
    // A local list of 60 with nothing new keeps its newest 50.
    Json r = configuracion::unir_resultados("benchlab.json", lista_bench(60), Json::array());
    // Dates 60 to 11 are fifty entries, so the ten oldest, 10 to 1, are the ones cut. The cut
    // happens although the incoming list is empty.
    ASSERT_EQ(r.size(), 50u);
    EXPECT_EQ(r[0]["fecha"], 60);
    EXPECT_EQ(r[49]["fecha"], 11);
    // aimvyr.json keeps the newest 5000, oldest first.
    Json aim = Json::array();
    // The list starts exactly at its limit, so every new entry has to push an old one out.
    for (int i = 1; i <= 5000; ++i) aim.push_back(Json{{"fecha", i}});
    Json mas = J(R"([{"fecha":5001},{"fecha":5002},{"fecha":5003}])");
    Json a = configuracion::unir_resultados("aimvyr.json", aim, mas);
    // 5000 entries and 3 new ones make 5003. The three oldest go, which leaves dates 4 to 5003.
    ASSERT_EQ(a.size(), 5000u);
    EXPECT_EQ(a[0]["fecha"], 4);
    EXPECT_EQ(a[4999]["fecha"], 5003);
}

// Joins two whole histories file by file. A null incoming file leaves the base one as it was, and
// a name outside the history, otro.json, does not get in.
TEST_F(Historial, unir_historiales) {
    Json base = J(R"({"horas.json":{"j":{"segundos":1,"ultima_vez":1,"sesiones":1}},"bench.json":[{"fecha":1}]})");
    Json r = configuracion::unir_historiales(base, J(R"({"horas.json":null,"bench.json":[{"fecha":2}],"otro.json":[]})"));
    EXPECT_EQ(compacto(r), R"({"horas.json":{"j":{"segundos":1,"ultima_vez":1,"sesiones":1}},)"
                           R"("bench.json":[{"fecha":2,"enviada":true},{"fecha":1}]})");
    // A base that is not an object counts as empty, so the result holds only what the incoming
    // side gives. Its horas.json is a list, which cannot be merged, and the key is left out
    // altogether instead of being stored as null.
    Json solo = configuracion::unir_historiales(J("[1]"), J(R"({"bench.json":[{"fecha":2}],"horas.json":[1]})"));
    EXPECT_EQ(compacto(solo), R"({"bench.json":[{"fecha":2,"enviada":true}]})");
}

// Collecting skips a file it cannot parse and still returns the others, so one damaged list does
// not stop the rest of the history from being copied.
TEST_F(Historial, recoger_deja_fuera_lo_ilegible) {
    poner("horas.json", "{}");
    poner("benchlab.json", "[roto");
    Json h = configuracion::historial_local();
    EXPECT_EQ(compacto(h), R"({"archivos":{"horas.json":{}}})");
    EXPECT_TRUE(hay("benchlab.json"));  // nothing set aside by collecting
    // Without a data folder there is no place to collect from. The result is then null, which
    // differs from an object with no files.
    maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, fs::path());
    EXPECT_TRUE(configuracion::historial_local().is_null());
}

// This PC's own history applied back to it changes nothing: every file keeps its bytes.
TEST_F(Historial, aplicar_el_historial_propio_no_escribe_nada) {
    poner("horas.json", R"({"a":{"segundos":5,"ultima_vez":1,"sesiones":1,"exes":[]},"b":{"segundos":9,"ultima_vez":3,"sesiones":2,"exes":["x.exe"],"meses":{"2024-01":9}}})");
    poner("personajes.json", R"({"g":[{"nombre":"A","clase":"m","servidor":"s","segundos":10,"ultima_vez":9,"sesiones":5}]})");
    poner("aimvyr.json", R"([{"fecha":1,"p":1},{"fecha":2}])");
    poner("bench.json", R"([{"fecha":9},{"fecha":3}])");
    poner("benchlab.json", R"([{"fecha":4}])");
    // Taken after every file is in place and before anything is applied, so a later difference can
    // come only from applying.
    const auto antes = foto();
    personajes::Almacen almacen;
    auto estado = std::make_shared<horas::Horas>();
    // The hours state gets both its path and its map from the file, as applying uses it in place
    // of a plain read. An empty map here would not match what is on disk.
    estado->ruta = datos() / "horas.json";
    *estado->mapa.bloquear() = horas::leer_horas(estado->ruta);

    configuracion::aplicar_historial(configuracion::historial_local()["archivos"], estado.get(), &almacen);
    EXPECT_EQ(foto(), antes);
    // Repeated without an hours state, because horas.json then has to be merged with no map in
    // memory, and that way must leave the bytes alone too.
    configuracion::aplicar_historial(configuracion::historial_local()["archivos"], nullptr, &almacen);
    EXPECT_EQ(foto(), antes);
}

// The _borradas files list the dates deleted on this PC. The incoming 2 and 7 are in them and must
// not come back, while 3 and 8 are new and enter marked as sent.
TEST_F(Historial, aplicar_escribe_lo_nuevo_y_respeta_lo_borrado) {
    poner("aimvyr.json", R"([{"fecha":1}])");
    poner("aimvyr_borradas.json", "[2]");
    poner("benchlab.json", "[]");
    poner("benchlab_borradas.json", "[7]");
    poner("horas.json", R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1,"exes":[]}})");
    auto estado = std::make_shared<horas::Horas>();
    estado->ruta = datos() / "horas.json";
    *estado->mapa.bloquear() = horas::leer_horas(estado->ruta);

    configuracion::aplicar_historial(J(R"({"aimvyr.json":[{"fecha":2},{"fecha":3}],"benchlab.json":[{"fecha":7},{"fecha":8}],
        "horas.json":{"j":{"segundos":50,"ultima_vez":1,"sesiones":1},"k":{"segundos":1,"ultima_vez":1,"sesiones":1}}})"),
                                     estado.get(), nullptr);
    EXPECT_EQ(compacto(en_disco("aimvyr.json")), R"([{"fecha":1},{"fecha":3,"enviada":true}])");
    EXPECT_EQ(compacto(en_disco("benchlab.json")), R"([{"fecha":8,"enviada":true}])");
    // The file and the map in memory must both show the merge. If only the file changed, a later
    // save from the map would write the old hours over it. Here j goes from 5 to 50 on disk, and
    // the new k is looked up in memory.
    EXPECT_EQ(en_disco("horas.json")["j"]["segundos"], 50);
    EXPECT_EQ(estado->mapa.bloquear()->at("k").segundos, 1u);
}

// The characters thread keeps hours in memory between its writes: a merge goes into the store
// under its lock, so neither the round's hours nor the merged characters are lost.
TEST_F(Historial, personajes_se_juntan_en_el_almacen) {
    poner("personajes.json", R"({"g":[{"nombre":"A","clase":"m","servidor":"s","segundos":10,"ultima_vez":9,"sesiones":5}]})");
    personajes::Almacen almacen;
    {
        // The block limits how long this lock is held. It has to be released before
        // aplicar_historial, which takes the same lock.
        auto g = almacen.bloquear();
        // Loading comes first, since the next line indexes entry 0 of "g" and that entry exists
        // only once the file has been read.
        personajes::asegurar_cargado(*g);
        g->personajes["g"][0].segundos = 40;  // a round's hours, not written yet
        personajes::Sesion abierta;
        abierta.id = 1;
        abierta.juego = "g";
        // An open session is added as well, to check that the merge writes the sessions file along
        // with the characters.
        g->sesiones->push_back(abierta);
    }
    configuracion::aplicar_historial(
        J(R"({"personajes.json":{"g":[{"nombre":"B","clase":"c","servidor":"s","segundos":7,"ultima_vez":1,"sesiones":1}]}})"),
        nullptr, &almacen);
    // The file must hold A with the 40 seconds from memory, not the 10 it had on disk, and B from
    // the incoming history. A merge made from the file alone would lose 30 seconds.
    const auto en_archivo = personajes::leer_personajes(datos() / "personajes.json");
    ASSERT_EQ(en_archivo.at("g").size(), 2u);
    EXPECT_EQ(en_archivo.at("g")[0].segundos, 40u);
    EXPECT_EQ(en_archivo.at("g")[1].nombre, "B");
    EXPECT_EQ(personajes::leer_sesiones(datos() / "personajes_sesiones.json").size(), 1u);
    // The store is checked apart from the file: had it kept its old content, its next write would
    // drop B.
    auto g = almacen.bloquear();
    personajes::asegurar_cargado(*g);
    EXPECT_EQ(g->personajes.at("g").size(), 2u);
    EXPECT_EQ(g->personajes.at("g")[0].segundos, 40u);
}

// Each incoming file has its own defect. The sesiones value 4294967296 is one more than an
// unsigned 32-bit number holds, the character has no segundos, and bench.json is an object where a
// list is needed. Each must be refused whole, so good local files are not replaced by ones that
// could not be read again.
TEST_F(Historial, lo_que_no_se_puede_leer_de_vuelta_no_cambia_nada) {
    poner("horas.json", R"({"j":{"segundos":5,"ultima_vez":1,"sesiones":1,"exes":[]}})");
    poner("personajes.json", R"({"g":[]})");
    const auto antes = foto();
    personajes::Almacen almacen;
    configuracion::aplicar_historial(J(R"({"horas.json":{"k":{"segundos":1,"ultima_vez":1,"sesiones":4294967296}},
        "personajes.json":{"g":[{"nombre":"A","clase":"m","ultima_vez":1,"sesiones":1}]},"bench.json":{"no":"lista"}})"),
                                     nullptr, &almacen);
    EXPECT_EQ(foto(), antes);
}

// There is nothing to merge with when the local list cannot be parsed, so the new file holds only
// the incoming entry. The old content is kept under another name, as it would otherwise be lost in
// the write.
TEST_F(Historial, un_bench_ilegible_se_aparta_antes_de_escribir_encima) {
    poner("bench.json", "[roto");
    configuracion::aplicar_historial(J(R"({"bench.json":[{"fecha":1}]})"), nullptr, nullptr);
    EXPECT_EQ(compacto(en_disco("bench.json")), R"([{"fecha":1,"enviada":true}])");
    bool apartado = false;
    // The name set aside continues after this prefix with a part the test does not fix, so only
    // the start is compared. A result of 0 from rfind means the name begins with it.
    for (const auto& n : apoyo::entradas(datos())) apartado = apartado || n.rfind("bench.json.dañado-", 0) == 0;
    EXPECT_TRUE(apartado);
}

}  // namespace
}  // namespace prueba_copia
