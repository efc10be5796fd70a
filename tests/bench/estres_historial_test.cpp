#include "bench/estres_historial.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "apoyo/temporal.hpp"
#include "bench/estres_csv.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"
#include "plataforma/registro_eventos.hpp"

// A named namespace: the area's tests are compiled together, and these using-directives
// would reach the others.
namespace prueba_estres_historial {

namespace fs = std::filesystem;
namespace json = nucleo::json;
using namespace bench;
using namespace bench::estres;
using namespace std::chrono_literals;

// The smallest finished result: `fecha` is what the history finds an entry by, and `fin` is
// "completa" so that a later change to "cuelgue" can be seen.
Estres resultado(std::uint64_t fecha, std::string etiqueta = "") {
    Estres e;
    e.fecha = fecha;
    e.etiqueta = std::move(etiqueta);
    e.fin = "completa";
    e.os = "linux";
    return e;
}

// The other fields of the sample keep their defaults.
Punto punto(std::uint64_t s, float ct) {
    Punto p;
    p.s = s;
    p.ct = ct;
    return p;
}

// Keeps the list's order, so comparing against it checks positions as well as which results are
// there.
std::vector<std::uint64_t> fechas(const std::vector<Estres>& lista) {
    std::vector<std::uint64_t> r;
    for (const auto& e : lista) r.push_back(e.fecha);
    return r;
}

// The system log's counts by event: processor 19, memory 47, PCIe 17, driver resets 4101.
class RegistroWhea final : public plataforma::RegistroEventos {
public:
    std::vector<std::string> consultar(std::string_view, std::string_view, std::size_t) override { return {}; }
    // Matches the event id as a substring of the query and records the query first, whatever the
    // answer. A query with none of the four ids gets 3, the total the hang test expects: 2
    // processor + 1 memory + 0 PCIe, with the driver reset counted apart.
    std::optional<std::uint64_t> contar(std::string_view, std::string_view q) override {
        consultas.emplace_back(q);
        if (q.find("EventID=19") != std::string_view::npos) return 2;
        if (q.find("EventID=47") != std::string_view::npos) return 1;
        if (q.find("EventID=17") != std::string_view::npos) return 0;
        if (q.find("EventID=4101") != std::string_view::npos) return 1;
        return 3;
    }
    // Queries in the order they came; empty proves that the log was not asked for a count.
    std::vector<std::string> consultas;
};

// Answers with a preset reply and keeps what it was asked, so a test can check the suggested name
// and filter, and also that no dialog was opened.
class DialogoFijo final : public DialogoGuardar {
public:
    nucleo::Resultado<std::optional<std::string>> guardar_como(const std::string& titulo, const std::string& nombre,
                                                              const std::string& filtro,
                                                              const std::string& extension) override {
        pedidos.push_back({titulo, nombre, filtro, extension});
        return respuesta;
    }
    // Has three states: a success holding nothing (closed without a choice, the default here), a
    // success holding a path, and a failure.
    nucleo::Resultado<std::optional<std::string>> respuesta = std::optional<std::string>{};
    std::vector<std::vector<std::string>> pedidos;
};

// The members are built in the order they are declared, so the machine exists before the data
// folder is looked up, and it is destroyed after the rest.
class EstresHistorial : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "estres.json";
    fs::path en_curso = datos / "estres_en_curso.json";
    std::shared_ptr<RegistroWhea> registro = std::make_shared<RegistroWhea>();
    // Handed to historial() to say whether a stress test is running; while true, the in-progress
    // file belongs to that test.
    std::atomic<bool> corriendo{false};

    void SetUp() override {
        fs::create_directories(datos);
        // Taking the names of damaged files also empties that list, so names noted by an earlier
        // test do not show up in this one.
        nucleo::tomar_danados();
        plataforma::fijar_registro_eventos(registro);
    }
    void TearDown() override {
        plataforma::fijar_registro_eventos(nullptr);
        // The rename hook set by negar_apartar captures the fixture, so it must be gone before the
        // fixture is destroyed.
        plataforma::prueba::fijar_renombrar(nullptr);
    }
    void poner(const std::vector<Estres>& lista) { guardar_historial(lista); }
    // The dot after "json" in the prefix leaves out the live file itself. Directory order is
    // unspecified, so callers check that there is one entry before they use the first.
    std::vector<fs::path> apartados() {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(datos))
            if (e.path().filename().string().starts_with("estres.json.")) r.push_back(e.path());
        return r;
    }
    // Writes a CSV where the history would look for it; the `fecha` inside makes the text differ
    // between results.
    fs::path csv(std::uint64_t fecha) {
        auto r = *ruta_csv(fecha);
        apoyo::escribir(r, "segundo\n" + std::to_string(fecha) + "\n");
        return r;
    }
    // Every set-aside is refused; the writer's own last step still works.
    void negar_apartar() {
        // The destination alone decides: a rename onto estres.json is the last step of a write and
        // is let through, while one to any other name fails with permission denied.
        plataforma::prueba::fijar_renombrar([&](const fs::path&, const fs::path& a) -> std::error_code {
            if (a == archivo) return {};
            return std::make_error_code(std::errc::permission_denied);
        });
    }
};

TEST_F(EstresHistorial, sin_archivo_lista_vacia_y_nada_creado) {
    EXPECT_TRUE(leer_historial().empty());
    EXPECT_FALSE(fs::exists(archivo));
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

TEST_F(EstresHistorial, archivo_danado_apartado_y_anotado) {
    // One way of being damaged per text: a root that is no list, no content, blanks alone, an
    // element that is no record, a repeated key, text after the list, a wrong type deep in a
    // curve, a list left open, and a byte order mark before a valid list.
    for (const char* texto : {"{}", "", " \n\t ", "[1]", "[{\"fecha\": 1, \"fecha\": 2}]", "[{\"fecha\": 1}] x",
                              "[{\"curva\": [{\"ct\": \"71\"}]}]", "[{}", "\xEF\xBB\xBF[]"}) {
        apoyo::escribir(archivo, texto);
        EXPECT_TRUE(leer_historial().empty()) << texto;
        EXPECT_FALSE(fs::exists(archivo)) << texto;
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{"estres.json"}) << texto;
        const auto a = apartados();
        ASSERT_EQ(a.size(), 1u) << texto;
        EXPECT_EQ(apoyo::leer(a[0]), texto) << "kept as it was";
        EXPECT_TRUE(a[0].filename().string().starts_with("estres.json.dañado-")) << a[0];
        // Removed so that the next text again finds exactly one set-aside copy.
        fs::remove(a[0]);
    }
    // After a damaged file, the next save starts a new history with the new result alone.
    apoyo::escribir(archivo, "{}");
    guardar_resultado(resultado(9));
    EXPECT_EQ(fechas(leer_historial()), std::vector<std::uint64_t>{9});
    EXPECT_EQ(apartados().size(), 1u);
}

TEST_F(EstresHistorial, registros_de_otras_versiones_se_leen) {
    // An unknown key with nested content is skipped, and missing fields keep their defaults, so
    // neither makes the file damaged.
    apoyo::escribir(archivo, R"([{"fecha": 2, "fin": "completa", "novedad": [1, {"a": null}]},
                                 {"fecha": 1, "segundos": 60}])");
    const auto lista = leer_historial();
    ASSERT_EQ(fechas(lista), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_TRUE(lista[0].curva.empty());
    EXPECT_TRUE(lista[0].sensores.empty());
    EXPECT_FALSE(lista[0].opciones);
    EXPECT_EQ(lista[1].segundos, 60u);
    EXPECT_TRUE(apartados().empty());
}

TEST_F(EstresHistorial, guardado_con_dos_espacios_y_leido_igual) {
    auto a = resultado(2, "Torre");
    a.cpu_temp_max = std::numeric_limits<float>::quiet_NaN();
    a.curva.push_back(punto(5, 71.0f));
    poner({a, resultado(1)});
    const std::string t = apoyo::leer(archivo);
    EXPECT_TRUE(t.starts_with("[\n  {\n    \"fecha\": 2,\n    \"kestrun\": \"\",")) << t.substr(0, 60);
    EXPECT_NE(t.find("\n    \"cpu_temp_max\": null,\n"), std::string::npos);
    const auto leida = leer_historial();
    ASSERT_EQ(leida.size(), 2u);
    EXPECT_FALSE(leida[0].cpu_temp_max) << "NaN is written as null and reads back absent";
    // Compared as written text: the original holds NaN and the one read back holds nothing, yet
    // both are written as null.
    EXPECT_EQ(escribir_lista(leida), escribir_lista({a, resultado(1)}));
}

TEST_F(EstresHistorial, misma_fecha_reemplazada_al_frente) {
    poner({resultado(3), resultado(2, "vieja"), resultado(1)});
    auto nueva = resultado(2, "nueva");
    guardar_resultado(nueva);
    const auto lista = leer_historial();
    // The replaced entry moves to the front and does not keep its place: 3, 2, 1 becomes 2, 3, 1.
    EXPECT_EQ(fechas(lista), (std::vector<std::uint64_t>{2, 3, 1}));
    EXPECT_EQ(lista[0].etiqueta, "nueva");
}

TEST_F(EstresHistorial, se_guardan_50_y_se_borra_el_csv_del_que_sale) {
    std::vector<Estres> lista;
    // Makes 49 results, newest first, so the first save below reaches 50 and the second pushes one
    // out. The counter is unsigned, so the loop has to stop at 0 and not below it.
    for (std::uint64_t f = 49; f >= 1; --f) lista.push_back(resultado(f));
    poner(lista);
    const fs::path primero = csv(1);
    guardar_resultado(resultado(100));
    EXPECT_EQ(leer_historial().size(), 50u) << "exactly 50 after the save: all kept";
    EXPECT_TRUE(fs::exists(primero));

    const fs::path segundo = csv(2);
    guardar_resultado(resultado(101));
    // 51 results are cut to 50 from the back: 101, 100 and 49 down to 2 remain, and 1 leaves
    // together with its CSV.
    const auto tras = leer_historial();
    ASSERT_EQ(tras.size(), 50u);
    EXPECT_EQ(tras.front().fecha, 101u);
    EXPECT_EQ(tras.back().fecha, 2u);
    EXPECT_FALSE(fs::exists(primero)) << "the dropped result's CSV goes with it";
    EXPECT_TRUE(fs::exists(segundo));
}

// The history's length and a test's longest duration at one sample a second bound what a file
// gives: one past them is read up to them, not set aside, and never grown further.
TEST_F(EstresHistorial, un_archivo_mas_largo_de_lo_que_se_guarda_se_lee_hasta_su_tope) {
    Estres largo = resultado(500);
    // The points are numbered from 0, so a last kept point of kMaxCurva - 1 shows that the start
    // of the curve is kept and the 30 extra points at its end are dropped.
    for (std::uint64_t s = 0; s < kMaxCurva + 30; ++s) largo.curva.push_back(punto(s, 50));
    std::string texto = "[" + escribir_resultado(largo);
    // Adds 499 down to 421, which makes 80 results with the first. The 50 read are 500 down to
    // 451.
    for (std::uint64_t f = 499; f > 420; --f) texto += "," + escribir_resultado(resultado(f));
    apoyo::escribir(archivo, texto + "]");
    const auto lista = leer_historial();
    ASSERT_EQ(lista.size(), kMaxHistorial);
    EXPECT_EQ(lista.front().fecha, 500u);
    EXPECT_EQ(lista.back().fecha, 451u);
    ASSERT_EQ(lista.front().curva.size(), kMaxCurva);
    EXPECT_EQ(lista.front().curva.back().s, kMaxCurva - 1);
    EXPECT_TRUE(apartados().empty());
    EXPECT_TRUE(nucleo::tomar_danados().empty());

    // The running test's record, and a record written as the array of its fields, alike.
    const auto r = leer_resultado_de_texto(escribir_resultado(largo));
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(r->curva.size(), kMaxCurva);
    Json campos = Json::array();
    const Json objeto = largo;
    // Puts the record's values into an array in the order the object lists them, because the array
    // form has no keys and a value is known by its position alone.
    for (const auto& [k, v] : objeto.items()) campos.push_back(v);
    const auto a = leer_resultado_de_texto(json::escribir(campos));
    ASSERT_TRUE(a.ok()) << a.mensaje();
    EXPECT_EQ(a->curva.size(), kMaxCurva);

    // Saving on top of the over-long file writes it back at its bound, not at 81 entries.
    guardar_resultado(resultado(600));
    const auto j = json::analizar(apoyo::leer(archivo));
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j->size(), kMaxHistorial);
}

TEST_F(EstresHistorial, ilegible_se_lee_cuatro_veces_y_se_aparta_antes_de_escribir) {
    // A folder where the file should be cannot be read as one.
    fs::create_directories(archivo);
    const auto antes = m.reloj().dormido();
    EXPECT_TRUE(leer_historial().empty());
    EXPECT_EQ(m.reloj().dormido() - antes, 450ms) << "three more reads, 150 ms apart";
    // The file is remembered as unread, not treated as empty, so the next save moves it away
    // before writing and its content is not lost.
    EXPECT_TRUE(nucleo::esta_sin_leer(archivo));
    EXPECT_TRUE(fs::is_directory(archivo)) << "left in place";
    guardar_resultado(resultado(5));
    EXPECT_EQ(fechas(leer_historial()), std::vector<std::uint64_t>{5});
    const auto a = apartados();
    ASSERT_EQ(a.size(), 1u);
    // The name says "sinleer" and not "dañado": the content was not judged bad, it could not be
    // read.
    EXPECT_TRUE(a[0].filename().string().starts_with("estres.json.sinleer-")) << a[0];
}

TEST_F(EstresHistorial, danado_que_no_se_puede_apartar_sobrevive_a_la_siguiente_escritura) {
    // The repeated key in the first entry condemns the whole file, so the sound entry 7 is not
    // found either while the file stays in place.
    const std::string roto = R"([{"fecha": 1, "fecha": 2}, {"fecha": 7, "etiqueta": "mía"}])";
    apoyo::escribir(archivo, roto);
    negar_apartar();
    EXPECT_TRUE(leer_historial().empty());
    guardar_resultado(resultado(9));
    // Deleting and labelling rewrite the file just as saving does, so both must hold back too
    // while it cannot be set aside.
    EXPECT_TRUE(borrar(1).empty());
    EXPECT_TRUE(etiquetar(7, "x").empty());
    EXPECT_EQ(apoyo::leer(archivo), roto) << "no write went over it";
    // A damaged file is noted when it has been set aside, and here that move was refused.
    EXPECT_TRUE(nucleo::tomar_danados().empty());

    // Once the disk lets it move, the next write sets it aside first.
    plataforma::prueba::fijar_renombrar(nullptr);
    guardar_resultado(resultado(9));
    EXPECT_EQ(fechas(leer_historial()), std::vector<std::uint64_t>{9});
    const auto a = apartados();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(apoyo::leer(a[0]), roto);
}

TEST_F(EstresHistorial, borrar) {
    poner({resultado(3), resultado(2), resultado(1)});
    const fs::path c2 = csv(2);
    const fs::path c3 = csv(3);
    EXPECT_EQ(fechas(borrar(2)), (std::vector<std::uint64_t>{3, 1}));
    EXPECT_EQ(fechas(leer_historial()), (std::vector<std::uint64_t>{3, 1}));
    // Deleting a result takes its own CSV along and leaves that of its neighbour.
    EXPECT_FALSE(fs::exists(c2));
    EXPECT_TRUE(fs::exists(c3));

    // A `fecha` not in the list: the list as it was, the file written again, its CSV deleted all the same.
    apoyo::escribir(archivo, escribir_lista(leer_historial()));
    const fs::path c9 = csv(9);
    EXPECT_EQ(fechas(borrar(9)), (std::vector<std::uint64_t>{3, 1}));
    EXPECT_TRUE(apoyo::leer(archivo).starts_with("[\n  {")) << "rewritten in the history's form";
    EXPECT_FALSE(fs::exists(c9));
}

TEST_F(EstresHistorial, etiquetas) {
    // Labels are trimmed at both ends, including a multi-byte space, and cut to 40 characters, not
    // bytes: "ñandú " is 6 characters in 8 bytes, so 34 of the x's still fit after it.
    struct Caso {
        std::string dada;
        std::string guardada;
    } casos[] = {
        {"  Mi PC  ", "Mi PC"},
        {std::string(60, 'a'), std::string(40, 'a')},
        {"ñandú " + std::string(38, 'x') + "yz", "ñandú " + std::string(34, 'x')},
        {"   ", ""},
        {"\xE3\x80\x80" "OC estable\t\n", "OC estable"},
        {"", ""},
    };
    for (const auto& c : casos) {
        // Stored afresh for each case, so a label left by the case before cannot make this one
        // pass.
        poner({resultado(2, "antes"), resultado(1, "otra")});
        const auto lista = etiquetar(2, c.dada);
        EXPECT_EQ(lista[0].etiqueta, c.guardada) << c.dada;
        EXPECT_EQ(leer_historial()[0].etiqueta, c.guardada) << c.dada;
        EXPECT_EQ(lista[1].etiqueta, "otra");
    }
    // Of two entries with one `fecha` (a hand-edited file), the first takes the label.
    apoyo::escribir(archivo, R"([{"fecha": 4, "etiqueta": "a"}, {"fecha": 4, "etiqueta": "b"}])");
    const auto lista = etiquetar(4, "nueva");
    EXPECT_EQ(lista[0].etiqueta, "nueva");
    EXPECT_EQ(lista[1].etiqueta, "b");
    // No entry matches: the list as it was, written back.
    EXPECT_EQ(fechas(etiquetar(99, "x")), (std::vector<std::uint64_t>{4, 4}));
}

TEST_F(EstresHistorial, prueba_que_no_acabo_entra_como_cuelgue_una_vez) {
    poner({resultado(100)});
    // Started 600 s ago, which the event log query below depends on.
    auto colgada = resultado(nucleo::reloj::segundos_utc() - 600, "noche");
    colgada.fin = "cuelgue";
    colgada.segundos = 590;
    colgada.curva = {punto(10, 80.0f), punto(20, 81.0f)};
    // Present but with no counts filled in, so the numbers checked below must come from the
    // scripted log.
    colgada.whea = whea::Whea{};
    apoyo::escribir(en_curso, escribir_resultado(colgada) + "\n");

    // With no test running, the in-progress file can only be from one that was cut off: it is put
    // at the front of the history, its log events are counted, and the file is deleted.
    const auto lista = historial(corriendo);
    ASSERT_EQ(lista.size(), 2u);
    const Estres& e = lista[0];
    EXPECT_EQ(e.fecha, colgada.fecha);
    EXPECT_EQ(e.fin, "cuelgue");
    EXPECT_EQ(e.etiqueta, "noche");
    EXPECT_EQ(e.curva.size(), 2u) << "the curve up to its last write is kept";
    ASSERT_TRUE(e.whea);
    EXPECT_EQ(e.whea->total, 3u);
    EXPECT_EQ(e.whea->procesador, 2u);
    EXPECT_EQ(e.whea->memoria, 1u);
    EXPECT_EQ(e.whea->pcie, 0u);
    EXPECT_EQ(e.whea->driver, 1u);
    // Counted from the test's start (600 s ago, plus the reader's 5 s before it).
    ASSERT_FALSE(registro->consultas.empty());
    // In milliseconds: (600 + 5) * 1000.
    EXPECT_NE(registro->consultas[0].find("<= 605000"), std::string::npos) << registro->consultas[0];
    EXPECT_FALSE(fs::exists(en_curso));

    // The file is gone by now, so a second call finds nothing to add.
    const auto otra = historial(corriendo);
    EXPECT_EQ(fechas(otra), fechas(lista)) << "taken in once";
}

TEST_F(EstresHistorial, prueba_en_marcha_no_se_toca) {
    poner({resultado(100)});
    const std::string texto = escribir_resultado(resultado(200));
    apoyo::escribir(en_curso, texto);
    corriendo = true;
    EXPECT_EQ(fechas(historial(corriendo)), std::vector<std::uint64_t>{100});
    EXPECT_EQ(apoyo::leer(en_curso), texto);
    // Events are counted when a cut-off test is taken in, so a running one must not cause a query.
    EXPECT_TRUE(registro->consultas.empty());
}

TEST_F(EstresHistorial, en_curso_roto_se_borra_sin_rastro) {
    poner({resultado(100)});
    std::string cuarenta = "[1";  // an array of 40 values is no record
    for (int i = 0; i < 39; ++i) cuarenta += ", 2";
    // Cut short, empty, followed by a second object, and a `fecha` of the wrong type; the array
    // with too many values comes last.
    const std::vector<std::string> rotos = {"{\"fecha\": 5", "", "{\"fecha\": 5} {}", "{\"fecha\": \"5\"}",
                                            cuarenta + "]"};
    for (const auto& roto : rotos) {
        apoyo::escribir(en_curso, roto);
        EXPECT_EQ(fechas(historial(corriendo)), std::vector<std::uint64_t>{100}) << roto;
        EXPECT_FALSE(fs::exists(en_curso)) << roto;
    }
    // Unlike a damaged history, a broken in-progress file is dropped without being set aside or
    // reported.
    EXPECT_TRUE(nucleo::tomar_danados().empty());
    for (const auto& e : fs::directory_iterator(datos))
        EXPECT_FALSE(e.path().filename().string().starts_with("estres_en_curso")) << e.path();
}

TEST_F(EstresHistorial, en_curso_que_no_se_puede_guardar_espera_a_la_siguiente_vez) {
    const std::string roto = "[{\"fecha\": 1, \"fecha\": 2}]";
    apoyo::escribir(archivo, roto);
    apoyo::escribir(en_curso, escribir_resultado(resultado(300)));
    // The history is damaged and cannot be moved, so nothing may be written over it and the
    // cut-off test has nowhere to go yet. Deleting its file now would lose it.
    negar_apartar();
    EXPECT_TRUE(historial(corriendo).empty());
    EXPECT_TRUE(fs::exists(en_curso)) << "not stored, so not deleted";
    EXPECT_EQ(apoyo::leer(archivo), roto);

    plataforma::prueba::fijar_renombrar(nullptr);
    const auto lista = historial(corriendo);
    ASSERT_EQ(fechas(lista), std::vector<std::uint64_t>{300});
    // The record was written with "completa", so it is the taking in that marks it as a hang.
    EXPECT_EQ(lista[0].fin, "cuelgue");
    EXPECT_FALSE(fs::exists(en_curso));
}

TEST_F(EstresHistorial, csv_existente_tal_cual_aunque_no_este_en_el_historial) {
    const std::string propio = "segundo,lo_que_sea\n1,2\n";
    // The columns are not those of a generated CSV and the history has no entry 42, so the text
    // can only come from the file.
    apoyo::escribir(*ruta_csv(42), propio);
    auto t = texto_csv(42);
    ASSERT_TRUE(t) << t.mensaje();
    EXPECT_EQ(*t, propio);
}

TEST_F(EstresHistorial, csv_reconstruido_del_historial) {
    auto r = resultado(77);
    Punto p;
    p.s = 3;
    p.ct = 71.26f;
    p.e = 1;
    r.curva = {p};
    // The three numbers are last, minimum and maximum, while the CSV puts minimum and maximum
    // before the last: 70.0, 40.0, 71.26 becomes 40.0, 71.3, 70.0. Temperatures get one decimal
    // and volts three, and the number before the unit replaces {n} in the name.
    r.sensores = {Fila{"CPU", "Temperatura núcleo {n}", 3, "°C", 70.0f, 40.0f, 71.26f},
                  Fila{"CPU", "Voltaje", std::nullopt, "V", 1.2f, 0.9f, 1.35f}};
    // Placed second, so the entry must be found by its `fecha` and not by its position.
    poner({resultado(78), r});
    auto t = texto_csv(77);
    ASSERT_TRUE(t) << t.mensaje();
    EXPECT_EQ(*t, std::string(kCabeceraCsv) +
                      "3,71.3,,,,,,,,,,,,1\n"
                      "\npieza,sensor,unidad,minimo,maximo,ultimo\n"
                      "CPU,Temperatura núcleo 3,°C,40.0,71.3,70.0\n"
                      "CPU,Voltaje,V,0.900,1.350,1.200\n");
    // A file that is not text is rebuilt too.
    apoyo::escribir(*ruta_csv(77), "\xFF\xFE roto");
    EXPECT_EQ(*texto_csv(77), *t);

    // With neither a file nor a history entry there is nothing to build from, and the caller gets
    // a message.
    auto nada = texto_csv(5);
    ASSERT_FALSE(nada);
    EXPECT_EQ(nada.mensaje(), "No hay datos de esa prueba");
}

TEST_F(EstresHistorial, exportar_csv_al_sitio_elegido) {
    poner({resultado(77)});
    DialogoFijo dialogo;
    // Closed without a choice: null, and nothing written.
    auto r = exportar_csv(dialogo, 77);
    ASSERT_TRUE(r) << r.mensaje();
    // Two layers: the call succeeded, but the path inside is absent.
    EXPECT_FALSE(*r);
    ASSERT_EQ(dialogo.pedidos.size(), 1u);
    EXPECT_EQ(dialogo.pedidos[0], (std::vector<std::string>{"Guardar el CSV", "estres-77.csv", "CSV", "csv"}));

    const fs::path destino = m.ruta("C:\\Users\\jugador\\Documents\\prueba.csv");
    dialogo.respuesta = std::optional<std::string>(destino.string());
    r = exportar_csv(dialogo, 77);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(*r, destino.string());
    // A result with no curve and no sensors gives the header alone, without the sensor table's
    // heading.
    EXPECT_EQ(apoyo::leer(destino), kCabeceraCsv);

    // The dialog's own refusal, and a place that cannot be written, reach the caller.
    dialogo.respuesta = nucleo::fallo("la elección no es una ruta");
    EXPECT_EQ(exportar_csv(dialogo, 77).mensaje(), "la elección no es una ruta");
    apoyo::escribir(m.raiz() / "archivo", "x");
    // The parent of this path is a regular file, so the destination cannot be created.
    dialogo.respuesta = std::optional<std::string>((m.raiz() / "archivo" / "dentro.csv").string());
    EXPECT_FALSE(exportar_csv(dialogo, 77));

    // No data: refused before any dialog opens.
    const auto pedidos = dialogo.pedidos.size();
    EXPECT_EQ(exportar_csv(dialogo, 5).mensaje(), "No hay datos de esa prueba");
    // The dialog keeps each request, so an unchanged count proves that the data was looked for
    // first.
    EXPECT_EQ(dialogo.pedidos.size(), pedidos);
}

}  // namespace prueba_estres_historial
