// The contribution envelope: its fixed members, the game entries gathered from the pass's lists,
// and the hashes that stand for the installation and the machine.
#include "contribuir/sobre.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

using contribuir::armar_sobre;
using contribuir::PartesSobre;

// Parses the literals the tests feed to the envelope; they must be valid JSON, because the result
// is dereferenced unchecked. Its counterpart compacto writes a value back as text, so that
// comparisons cover the order of members as well as their values.
Json js(const char* texto) { return *nucleo::json::analizar(texto); }
std::string compacto(const Json& v) { return nucleo::json::escribir(v); }

// The id and the date are fixed, which lets a whole envelope be compared as text. Tests change
// single fields of the returned copy.
PartesSobre partes(std::string version = "26.11.3") {
    PartesSobre p;
    p.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    p.creado = "2026-12-20T07:00:00Z";
    p.instalacion = "i";
    p.maquina = "m";
    p.version = std::move(version);
    return p;
}

// Passes on just the three lists that game entries are gathered from and leaves the four lists
// that are copied empty.
Json sobre_de(const std::vector<Json>& ubicaciones, const std::vector<Json>& informes, const std::vector<Json>& juegos,
              PartesSobre p = partes()) {
    return armar_sobre(p, ubicaciones, informes, juegos, {}, {}, {}, {});
}

}  // namespace

// Nothing is omitted for lack of data: hardware and network become null and the lists are written
// empty.
TEST(Sobre, vacio_lleva_todas_las_claves_en_orden) {
    prueba::Maquina maquina;
    const Json s = sobre_de({}, {}, {});
    EXPECT_EQ(compacto(s),
              R"({"format":"vornelle.contribution","v":2,"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
              R"("created_at":"2026-12-20T07:00:00Z","installation":"i","machine":"m",)"
              R"("app":{"version":"26.11.3","channel":"stable","os":"linux"},"hardware":null,"network":null,)"
              R"("games":[],"sessions":[],"benchmarks":[],"benchlabs":[],"aimvyr":[]})");
}

// The channel is beta when the version contains "beta" in lower case, with or without separators
// around it; "BETA" is therefore stable.
TEST(Sobre, canal_beta_donde_sea_que_aparezca) {
    for (auto [version, canal] : std::initializer_list<std::pair<const char*, const char*>>{
             {"26.11.3-beta.8", "beta"}, {"1.0beta", "beta"}, {"1.beta.2", "beta"}, {"26.11.3", "stable"},
             {"BETA", "stable"}, {"", "stable"}}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(contribuir::canal_version(version), canal);
    }
}

// Records belong to the same entry when name, store and id are all identical, case included, so
// "Faro" and "faro" stay apart. Entries appear in the order they are first met, going through
// games, locations, reports and then marks. That puts Solo after the three games although it is
// the first location.
TEST(Sobre, entradas_de_juego_juntan_por_nombre_tienda_e_id_exactos) {
    prueba::Maquina maquina;
    // The second record for Faro 10 replaces the first instead of completing it: install_dir
    // becomes "<base>/b", and main_exe goes back to null because the second record lacks it. The
    // empty console is left out, and so is the unknown key otra.
    const std::vector<Json> juegos = {
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"10","install_dir":"<base>","main_exe":"a.exe","otra":1})"),
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"10","install_dir":"<base>/b","exes":["b.exe"],"console":""})"),
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"11"})"),
        js(R"({"juego":"faro","launcher":"steam","id_tienda":"10","console":"ps2","serial":"SLUS-1"})"),
    };
    // tipo chooses the list: partida goes to save_paths, config to config_paths, registro to
    // registry_keys and quitada to removed_paths. Solo has no game record, so its entry lacks
    // install_dir, main_exe and exes altogether instead of holding nulls.
    const std::vector<Json> ubicaciones = {
        js(R"({"juego":"Solo","launcher":"gog","id_tienda":"7","tipo":"partida","plantilla":"<home>/s","origen":"observada","contenido":{"n":1}})"),
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"10","tipo":"config","plantilla":"<base>/c.ini","origen":"observada"})"),
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"10","tipo":"registro","plantilla":"HKCU\\X","origen":"motor"})"),
        js(R"({"juego":"Faro","launcher":"steam","id_tienda":"10","tipo":"quitada","clase":"partida","plantilla":"<base>/q","origen":"usuario"})"),
    };
    // sin_ubicacion becomes no_save_path, while the unknown state of the second report adds
    // nothing.
    const std::vector<Json> informes = {
        js(R"({"juego":"Nuevo","launcher":"epic","id_tienda":"e","estado":"sin_ubicacion"})"),
        js(R"({"juego":"Nuevo","launcher":"epic","id_tienda":"e","estado":"otro"})"),
    };
    PartesSobre p = partes();
    // The first mark joins the entry that the reports opened for Nuevo; the second opens one of
    // its own, since no other list mentions Nada.
    p.marcas = {js(R"({"juego":"Nuevo","launcher":"epic","id_tienda":"e","estado":"marcado_juego"})"),
                js(R"({"juego":"Nada","launcher":"epic","id_tienda":"n","estado":"marcado_no_juego"})")};
    const Json s = sobre_de(ubicaciones, informes, juegos, p);
    EXPECT_EQ(compacto(s["games"]),
              R"([{"name":"Faro","store":"steam","store_id":"10","save_paths":[],"reports":[],)"
              R"("install_dir":"<base>/b","main_exe":null,"exes":["b.exe"],)"
              R"("config_paths":[{"template":"<base>/c.ini","origin":"candidate"}],)"
              R"("registry_keys":[{"key":"HKCU\\X","origin":"process"}],)"
              R"("removed_paths":[{"kind":"partida","template":"<base>/q","how":"usuario"}]},)"
              R"({"name":"Faro","store":"steam","store_id":"11","save_paths":[],"reports":[],"install_dir":null,"main_exe":null,"exes":null},)"
              R"({"name":"faro","store":"steam","store_id":"10","save_paths":[],"reports":[],"install_dir":null,"main_exe":null,"exes":null,)"
              R"("console":"ps2","serial":"SLUS-1"},)"
              R"({"name":"Solo","store":"gog","store_id":"7","save_paths":[{"template":"<home>/s","origin":"observed","contents":{"n":1}}],"reports":[]},)"
              R"({"name":"Nuevo","store":"epic","store_id":"e","save_paths":[],"reports":["no_save_path","marked_game"]},)"
              R"({"name":"Nada","store":"epic","store_id":"n","save_paths":[],"reports":["marked_not_game"]}])");
}

// Saves keep four origins: engine, process, manual and observed. Configuration files keep only
// engine and process, and whatever is left becomes candidate.
TEST(Sobre, origenes_segun_el_tipo_de_ubicacion) {
    struct Caso {
        const char* origen;
        const char* guardado;
        const char* config;
    };
    for (const Caso& c : {Caso{"motor", "engine", "engine"}, Caso{"proceso", "process", "process"},
                          Caso{"manual", "manual", "candidate"}, Caso{"observada", "observed", "candidate"},
                          Caso{"tienda", "candidate", "candidate"}, Caso{"", "candidate", "candidate"}}) {
        SCOPED_TRACE(c.origen);
        // Both locations lack a store and an id, so they fall into one entry and can be read from
        // the same games[0].
        Json guardado = Json{{"juego", "A"}, {"tipo", "partida"}, {"plantilla", "p"}, {"origen", c.origen}};
        Json config = Json{{"juego", "A"}, {"tipo", "config"}, {"plantilla", "p"}, {"origen", c.origen}};
        const Json s = sobre_de({guardado, config}, {}, {});
        EXPECT_EQ(s["games"][0]["save_paths"][0]["origin"], c.guardado);
        EXPECT_EQ(s["games"][0]["config_paths"][0]["origin"], c.config);
    }
}

// The number, the text and the list have no fields to read, so all three share the same blank
// identity and end in one entry. A location without tipo is taken as a save and a report without a
// state as no_save_path, unlike an unknown state, which is dropped.
TEST(Sobre, elementos_que_no_son_objetos_cuentan_como_textos_vacios) {
    prueba::Maquina maquina;
    const Json s = sobre_de({Json(3)}, {Json("x")}, {Json::array()});
    EXPECT_EQ(compacto(s["games"]),
              R"([{"name":"","store":"","store_id":"","save_paths":[{"template":"","origin":"candidate"}],)"
              R"("reports":["no_save_path"],"install_dir":null,"main_exe":null,"exes":null}])");
}

TEST(Sobre, listas_copiadas_en_orden) {
    prueba::Maquina maquina;
    PartesSobre p = partes();
    p.hardware = js(R"({"cpu":"x"})");
    p.red = js(R"({"bajada":1})");
    // The elements are plain numbers and texts, so they are copied without being examined. Each
    // list has different contents, so two swapped arguments would show.
    const Json s = armar_sobre(p, {}, {}, {}, {Json(1), Json(2)}, {Json("b")}, {Json("l")}, {Json("a1"), Json("a2")});
    EXPECT_EQ(compacto(s["hardware"]), R"({"cpu":"x"})");
    EXPECT_EQ(compacto(s["network"]), R"({"bajada":1})");
    EXPECT_EQ(compacto(s["sessions"]), "[1,2]");
    EXPECT_EQ(compacto(s["benchmarks"]), R"(["b"])");
    EXPECT_EQ(compacto(s["benchlabs"]), R"(["l"])");
    EXPECT_EQ(compacto(s["aimvyr"]), R"(["a1","a2"])");
}

// The installation identifier is the fixes board's credential and machine-id a host secret: the
// envelope carries keyed hashes, stable per installation and per machine, never the texts.
TEST(Sobre, identificadores_con_huella_con_clave) {
    prueba::Maquina maquina;
    const std::string id = "00112233445566778899aabbccddeeff";
    const std::string h = contribuir::instalacion_enviada(id);
    // 64 characters are the 32 bytes of a SHA-256 result in hexadecimal.
    EXPECT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find(id), std::string::npos);
    EXPECT_EQ(h, contribuir::instalacion_enviada(id));
    // The two identifiers differ in one character near the end, which is enough to change the
    // hash.
    EXPECT_NE(h, contribuir::instalacion_enviada("00112233445566778899aabbccddeefe"));

    maquina.entorno().fijar_id_maquina("0123456789abcdef0123456789abcdef");
    const std::string m = contribuir::maquina_enviada();
    EXPECT_EQ(m.size(), 64u);
    // Looks for the first half of the identifier only, so a partial copy would be noticed too.
    EXPECT_EQ(m.find("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(m, contribuir::maquina_enviada());
    // The same text as installation and as machine gives two different hashes.
    EXPECT_NE(contribuir::instalacion_enviada("0123456789abcdef0123456789abcdef"), m);
    maquina.entorno().fijar_id_maquina("fedcba9876543210fedcba9876543210");
    EXPECT_NE(contribuir::maquina_enviada(), m);
    maquina.entorno().fijar_id_maquina(std::nullopt);
    // A host without a machine identifier sends an empty text. A hash of nothing would be the same
    // on all such hosts and make them look like one.
    EXPECT_EQ(contribuir::maquina_enviada(), "");
}

// Pins the exact result, so a change to the key, the label or the line break shows here before it
// gives known installations a new identity. The label inside the message is also what can keep an
// installation and a machine with the same text apart.
TEST(Sobre, huella_es_hmac_sha256_de_la_clave_de_la_aplicacion) {
    // Computed apart: HMAC-SHA-256, key "vornelle-kestrun/contribuciones/2", message "instalacion\nabc".
    EXPECT_EQ(contribuir::instalacion_enviada("abc"), "ef353191f15089d681bab41963e3be148cf74a009016a7b12226eee5cc978edf");
}
