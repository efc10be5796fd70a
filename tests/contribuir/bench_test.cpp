// Which benchmark results go to the community: a run only when it improves on this computer's
// later runs, a lab result only as the best of its group and better than what was sent, and the
// nickname when it changed.
#include "contribuir/bench.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using contribuir::LabBench;
using contribuir::ResultadoBench;

// A valid unsent run of machine `equipo` with the four scores of test version 1 (0: absent).
ResultadoBench run(std::uint64_t fecha, double cpu, double ram, double gpu, double total, std::size_t equipo = 0) {
    ResultadoBench r;
    r.fecha = fecha;
    r.valida = true;
    r.equipo = equipo;
    const double v[] = {cpu, ram, gpu, total};
    // A score of 0 clears the first member, which marks that part as absent instead of present
    // with a value of zero. The 1 is the test version, and scores of different versions are not
    // compared.
    for (std::size_t i = 0; i < 4; ++i) r.puntos[i] = {v[i] != 0, 1, v[i]};
    r.registro = Json{{"fecha", fecha}};
    return r;
}

// By default all results fall in group 0 and so compete with each other; pass another group to
// keep them apart.
LabBench lab(std::uint64_t fecha, std::uint32_t total, std::size_t grupo = 0) {
    LabBench l;
    l.fecha = fecha;
    l.os = "windows";
    l.valida = true;
    l.grupo = grupo;
    l.total = total;
    l.registro = Json{{"fecha", fecha}};
    return l;
}

std::vector<bool> no_mejora(const std::vector<ResultadoBench>& l) {
    std::vector<bool> r;
    for (const auto& x : l) r.push_back(x.no_mejora);
    return r;
}

class BenchFijo final : public contribuir::ResultadosBench {
public:
    std::vector<ResultadoBench> lista;
    std::vector<LabBench> labs_;
    // Each call adds one entry, so a test can tell no write at all from a write with an empty map.
    std::vector<std::map<std::uint64_t, bool>> escritos, escritos_labs;
    std::vector<std::uint64_t> enviados, enviados_labs;
    std::string apodo;

    // Keeps the nickname it was asked with, so a test can check that the selection passes it on.
    std::vector<ResultadoBench> resultados(std::string_view a) override {
        apodo = a;
        return lista;
    }
    void fijar_no_mejora(const std::map<std::uint64_t, bool>& n) override { escritos.push_back(n); }
    std::vector<LabBench> labs(std::string_view a) override {
        apodo = a;
        return labs_;
    }
    void fijar_no_mejora_labs(const std::map<std::uint64_t, bool>& n) override { escritos_labs.push_back(n); }
    // Replaces what was there, even with empty lists, so any call leaves a trace in both fields.
    void marcar_enviados(const std::vector<std::uint64_t>& r, const std::vector<std::uint64_t>& l) override {
        enviados = r;
        enviados_labs = l;
    }
};

std::vector<std::uint64_t> fechas(const contribuir::Elegidos& e) {
    std::vector<std::uint64_t> r;
    for (const auto& [f, registro] : e) {
        // The date paired with each record must be the one inside it, or marking by date would hit
        // another result.
        EXPECT_EQ(registro["fecha"], f);
        r.push_back(f);
    }
    return r;
}

}  // namespace

TEST(EleccionBench, no_mejora_de_los_resultados_de_la_comunidad) {
    struct Caso {
        const char* nombre;
        std::vector<ResultadoBench> lista;
        std::vector<bool> esperado;
    };
    auto con = [](ResultadoBench r, auto cambio) {
        cambio(r);
        return r;
    };
    // One part above every later rival is enough: memory at 300 against 200 saves a run that loses
    // the rest. Equal scores do not improve. A part that no later run has also counts as an
    // improvement, as with the total missing from run 2, but a run with no parts improves nothing.
    // Rivals must be valid, of the same machine and the same test version. A sent run keeps its
    // flag as it is, and counts as a rival only while that flag is false.
    const Caso casos[] = {
        {"uno solo mejora", {run(1, 100, 100, 100, 100)}, {false}},
        {"el posterior gana en todo", {run(1, 100, 100, 100, 100), run(2, 200, 200, 200, 200)}, {true, false}},
        {"mejor en memoria solo", {run(1, 100, 300, 100, 100), run(2, 200, 200, 200, 200)}, {false, false}},
        {"igualar no es mejorar", {run(1, 200, 200, 200, 200), run(2, 200, 200, 200, 200)}, {true, false}},
        {"otra máquina no cuenta", {run(1, 100, 100, 100, 100), run(2, 200, 200, 200, 200, 1)}, {false, false}},
        {"una parte que los demás no tienen", {run(1, 100, 100, 100, 100), run(2, 200, 200, 200, 0)}, {false, false}},
        {"sin partes presentes", {run(1, 0, 0, 0, 0)}, {true}},
        {"otra versión de la prueba",
         {run(1, 100, 100, 100, 100), con(run(2, 200, 200, 200, 200), [](auto& r) { for (auto& p : r.puntos) p.clave = 2; })},
         {false, false}},
        {"uno posterior inválido no cuenta",
         {run(1, 100, 100, 100, 100), con(run(2, 200, 200, 200, 200), [](auto& r) { r.valida = false; })}, {false, false}},
        // The newest is looked at first: one beaten there does not count against the older ones.
        {"uno posterior superado no cuenta",
         {run(1, 150, 150, 150, 150), run(2, 160, 160, 160, 160), run(3, 300, 300, 300, 300)}, {true, true, false}},
        {"un enviado cuenta y conserva su marca",
         {run(1, 100, 100, 100, 100), con(run(2, 200, 200, 200, 200), [](auto& r) { r.enviada = true; r.no_mejora = false; })},
         {true, false}},
        {"un enviado marcado se queda marcado y no cuenta",
         {run(1, 100, 100, 100, 100), con(run(2, 200, 200, 200, 200), [](auto& r) { r.enviada = true; r.no_mejora = true; })},
         {false, true}},
        {"la marca de antes se borra y se vuelve a calcular",
         {con(run(1, 300, 300, 300, 300), [](auto& r) { r.no_mejora = true; }), run(2, 200, 200, 200, 200)}, {false, false}},
        {"sin piezas no se examina",
         {con(run(1, 100, 100, 100, 100), [](auto& r) { r.equipo.reset(); }), run(2, 200, 200, 200, 200)}, {false, false}},
    };
    // Copied because the recalculation changes the list in place and the cases are const.
    for (auto c : casos) {
        SCOPED_TRACE(c.nombre);
        contribuir::recalcular_no_mejora(c.lista);
        EXPECT_EQ(no_mejora(c.lista), c.esperado);
    }
}

TEST(EleccionBench, diez_ahora_y_el_resto_en_la_siguiente_pasada) {
    BenchFijo b;
    // Each run has its own machine, so none beats another and only the limit of ten holds any
    // back.
    for (std::uint64_t f = 1; f <= 12; ++f) b.lista.push_back(run(f, 100, 100, 100, 100, f));  // twelve machines
    EXPECT_EQ(fechas(contribuir::elegir_resultados(b, "Zorbu")),
              (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(b.apodo, "Zorbu");
    EXPECT_TRUE(b.escritos.empty());  // no flag changed: bench.json is not written
    // Sent runs take up no place in the limit, so the next pass reaches 11 and 12.
    for (std::size_t i = 0; i < 10; ++i) b.lista[i].enviada = true;
    EXPECT_EQ(fechas(contribuir::elegir_resultados(b, "Zorbu")), (std::vector<std::uint64_t>{11, 12}));
}

TEST(EleccionBench, se_escriben_solo_las_marcas_que_cambian_y_sin_registro_no_se_envia) {
    BenchFijo b;
    // Run 2 beats run 1 on machine 0. Run 3 is alone on machine 1, so only its missing record
    // keeps it out.
    b.lista = {run(1, 100, 100, 100, 100), run(2, 200, 200, 200, 200), run(3, 50, 50, 50, 50, 1)};
    b.lista[2].registro.reset();  // its record cannot be made: skipped, not counted
    b.lista[1].valida = true;
    EXPECT_EQ(fechas(contribuir::elegir_resultados(b, "")), (std::vector<std::uint64_t>{2}));
    ASSERT_EQ(b.escritos.size(), 1u);
    // Only run 1 goes from false to true. Runs 2 and 3 keep their false and are left out of the
    // map.
    EXPECT_EQ(b.escritos[0], (std::map<std::uint64_t, bool>{{1, true}}));
}

// The answer goes by position in the list and names only the unsent candidates. A result missing
// from it, such as one already sent, has no flag to rewrite.
TEST(EleccionBench, laboratorio) {
    struct Caso {
        const char* nombre;
        std::vector<LabBench> lista;
        std::vector<std::pair<std::size_t, bool>> no_mejora;  // position → no_mejora
    };
    auto con = [](LabBench l, auto cambio) {
        cambio(l);
        return l;
    };
    auto enviado = [](LabBench l) {
        l.enviada = true;
        return l;
    };
    // Each group has at most one winner: of 5000, 6000 and 5500 only the 6000 stays unflagged, and
    // in a tie the first does. The winner must also be strictly above the best sent result of its
    // group, so against a sent 5000 another 5000 fails and 5001 passes. With 7000 and 5000 both
    // sent, 6000 fails because the higher one is the reference.
    const Caso casos[] = {
        {"uno solo", {lab(1, 5000)}, {{0, false}}},
        {"empate: el primero", {lab(1, 5000), lab(2, 5000)}, {{0, false}, {1, true}}},
        {"el mejor del grupo", {lab(1, 5000), lab(2, 6000), lab(3, 5500)}, {{0, true}, {1, false}, {2, true}}},
        {"grupos aparte", {lab(1, 5000), lab(2, 6000, 1)}, {{0, false}, {1, false}}},
        {"igual al enviado no vale", {enviado(lab(1, 5000)), lab(2, 5000)}, {{1, true}}},
        {"mejor que el enviado", {enviado(lab(1, 5000)), lab(2, 5001)}, {{1, false}}},
        {"el mejor enviado es el que cuenta", {enviado(lab(1, 7000)), enviado(lab(2, 5000)), lab(3, 6000)}, {{2, true}}},
        {"un enviado de otro grupo no cuenta", {enviado(lab(1, 9000, 1)), lab(2, 5000)}, {{1, false}}},
        // Results made on Linux are never candidates nor references, and keep their flags.
        {"linux fuera", {con(lab(1, 9000), [](auto& l) { l.os = "linux"; }), lab(2, 5000)}, {{1, false}}},
        {"linux enviado no cuenta", {enviado(con(lab(1, 9000), [](auto& l) { l.os = "linux"; })), lab(2, 5000)}, {{1, false}}},
        {"sin total, sin piezas o inválido fuera",
         {con(lab(1, 9000), [](auto& l) { l.total.reset(); }), con(lab(2, 9000), [](auto& l) { l.grupo.reset(); }),
          con(lab(3, 9000), [](auto& l) { l.valida = false; }), lab(4, 10)},
         {{3, false}}},
    };
    // Nothing is copied here, unlike with the runs: the lab choice returns its flags and leaves
    // the list alone.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(contribuir::elegir_labs_de(c.lista), c.no_mejora);
    }
}

TEST(EleccionBench, los_labs_se_escriben_siempre_y_se_eligen_sin_limite) {
    BenchFijo b;
    for (std::uint64_t f = 1; f <= 12; ++f) b.labs_.push_back(lab(f, 1000, f));
    // Alone in group 0, so it would be a thirteenth choice if its system did not rule it out.
    LabBench linux = lab(13, 9000);
    linux.os = "linux";
    b.labs_.push_back(linux);
    // All twelve come back in one pass, where runs would stop at ten.
    EXPECT_EQ(fechas(contribuir::elegir_labs(b, contribuir::Ajustes{"Zorbu", std::nullopt})).size(), 12u);
    EXPECT_EQ(b.apodo, "Zorbu");
    ASSERT_EQ(b.escritos_labs.size(), 1u);
    EXPECT_EQ(b.escritos_labs[0].size(), 12u);
    EXPECT_FALSE(b.escritos_labs[0].contains(13));  // the Linux result keeps its flags
    b.labs_.clear();
    EXPECT_TRUE(contribuir::elegir_labs(b, {}).empty());
    // Even an empty list is written, whereas the runs are written only when some flag changes.
    EXPECT_EQ(b.escritos_labs.size(), 2u);  // written also when nothing changed
}

TEST(EleccionBench, apodo_pendiente) {
    prueba::Maquina maquina;
    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    EXPECT_EQ(contribuir::apodo_pendiente(), std::nullopt);  // no file: nothing, whatever else holds one
    struct Caso {
        const char* archivo;
        std::optional<std::string> pendiente;
    };
    // The nickname is compared exactly, so "zorbu" and "Zorbu" count as different and it is sent
    // again. Clearing it is a change too: the answer is then an empty string, which is not the
    // same as nullopt, nothing to send.
    const Caso casos[] = {
        {R"({"apodo":"Zorbu"})", "Zorbu"},
        {R"({"apodo":"Zorbu","enviado":"zorbu"})", "Zorbu"},
        {R"({"apodo":"Zorbu","enviado":"Zorbu"})", std::nullopt},
        {R"({"apodo":"","enviado":"Zorbu"})", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.archivo);
        apoyo::escribir(datos / "bench_ajustes.json", c.archivo);
        EXPECT_EQ(contribuir::apodo_pendiente(), c.pendiente);
    }
}

TEST(EleccionBench, marcar_enviados_tras_el_envio) {
    prueba::Maquina maquina;
    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    apoyo::escribir(datos / "bench_ajustes.json", R"({"apodo":"Zorbu"})");
    BenchFijo b;
    // Passing the nickname that went out stores it as "enviado" beside "apodo". From then on the
    // two match and nothing is pending.
    contribuir::marcar_bench_enviados(b, {3, 4}, {9}, std::string("Zorbu"));
    EXPECT_EQ(b.enviados, (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(b.enviados_labs, (std::vector<std::uint64_t>{9}));
    EXPECT_EQ(contribuir::leer_ajustes_comunidad(), (contribuir::Ajustes{"Zorbu", "Zorbu"}));
    EXPECT_EQ(contribuir::apodo_pendiente(), std::nullopt);
    // 77 is a marker: a call to marcar_enviados would replace it with an empty list, so finding it
    // afterwards proves there was no call.
    b.enviados = {77};
    contribuir::marcar_bench_enviados(b, {}, {}, std::nullopt);
    EXPECT_EQ(b.enviados, (std::vector<std::uint64_t>{77}));  // nothing sent: nothing asked
}
