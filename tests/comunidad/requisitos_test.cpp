// This PC against a game's requirements: the scores, one set's test and the verdict.
#include <gtest/gtest.h>

#include "comunidad/requisitos.hpp"
#include "fichas/modelos/puntuar.hpp"

namespace {

using comunidad::Cumple;
using comunidad::PerfilEquipo;
using requisitos::Req;

// Builds a machine for a test row. RAM and vram are plain floats, while the GPU and CPU scores are
// optional, so {} means the score is unknown. A vram of 0, the default, stands for none reported:
// the table below expects indeciso from it, not no.
PerfilEquipo pc(float ram, std::optional<std::uint32_t> gpu, std::optional<std::uint32_t> cpu, float vram = 0) {
    PerfilEquipo p;
    p.ram_gb = ram;
    p.gpu = gpu;
    p.cpu = cpu;
    p.vram_gb = vram;
    return p;
}

// Builds one set of requirements. Here an empty optional is a part the set does not name, which is
// different from an unknown score in pc: an unnamed part is not tested, an unknown one leaves the
// result open.
Req req(std::optional<float> ram, std::optional<std::uint32_t> gpu, std::optional<std::uint32_t> cpu,
        std::optional<float> vram = std::nullopt) {
    Req r;
    r.ram_gb = ram;
    r.gpu = gpu;
    r.cpu = cpu;
    r.vram_gb = vram;
    return r;
}

TEST(CumpleRequisitos, los_margenes_de_cada_parte) {
    struct Caso {
        const char* que;
        PerfilEquipo pc;
        Req req;
        Cumple esperado;
    };
    // The rows sit on both sides of the margins: RAM passes from 95 % (16 × 0.95 = 15.2), a GPU
    // score from 90 % and a CPU score from 85 %. A part that fails outweighs an unknown one, so 4
    // GB against 8 gives no even with the GPU score missing. Vram decides only when the set names
    // no GPU score.
    const Caso casos[] = {
        {"16 GB against 16 passes", pc(16, {}, {}), req(16, {}, {}), Cumple::si},
        {"15.2 GB is the edge", pc(15.2f, {}, {}), req(16, {}, {}), Cumple::si},
        {"15 GB fails", pc(15, {}, {}), req(16, {}, {}), Cumple::no},
        {"GPU 90 against 100", pc(0, 90, {}), req({}, 100, {}), Cumple::si},
        {"GPU 89 against 100", pc(0, 89, {}), req({}, 100, {}), Cumple::no},
        {"CPU 85 against 100", pc(0, {}, 85), req({}, {}, 100), Cumple::si},
        {"CPU 84 against 100", pc(0, {}, 84), req({}, {}, 100), Cumple::no},
        {"an unknown GPU score leaves it open", pc(16, {}, 100), req(8, 100, 100), Cumple::indeciso},
        {"unless another part fails already", pc(4, {}, 100), req(8, 100, 100), Cumple::no},
        {"a set naming nothing", pc(16, 100, 100), req({}, {}, {}), Cumple::indeciso},
        {"vram stands for the card", pc(0, {}, {}, 8), req({}, {}, {}, 4), Cumple::si},
        {"vram short", pc(0, {}, {}, 2), req({}, {}, {}, 4), Cumple::no},
        {"no vram reported", pc(0, {}, {}, 0), req({}, {}, {}, 4), Cumple::indeciso},
        {"vram is ignored when a card score is named", pc(0, 100, {}, 1), req({}, 100, {}, 8), Cumple::si},
    };
    // The last two arguments stay at 1 throughout, so the rows differ only in machine and set.
    for (const auto& c : casos) EXPECT_EQ(comunidad::cumple_requisitos(c.pc, c.req, 1, 1), c.esperado) << c.que;
}

TEST(VeredictoRequisitos, recomendado_minimo_no_y_sin_datos) {
    comunidad::Entrada e;
    e.minimo = req(8, 500, 500);
    e.recomendado = req(16, 1000, 1000);
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(16, 1000, 1000), e), "recomendado");
    // 8 GB is below the 15.2 that the recommended set needs, so the verdict drops to the minimum,
    // where 8 GB and both scores of 600 pass.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(8, 600, 600), e), "minimo");
    // RAM alone decides this one: 4 GB is under 7.6, while 600 is enough for both minimum scores.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(4, 600, 600), e), "no");
    // A recommended set met wins over a failing minimum.
    e.minimo = req(64, {}, {});
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(16, 1000, 1000), e), "recomendado");

    comunidad::Entrada vacia;
    vacia.minimo = req({}, {}, {});
    // A minimum that is present but names nothing reads the same as an entry with no sets at all.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(16, 1000, 1000), vacia), "sin_datos");
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(16, 1000, 1000), comunidad::Entrada{}), "sin_datos");
}

TEST(VeredictoRequisitos, sin_minimo_el_recomendado_reducido_lo_sustituye) {
    comunidad::Entrada e;
    e.recomendado = req(16, 1000, {});
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(8, 600, {}), e), "minimo");  // 8 ≥ 7.6, 600 ≥ 540
    // Same entry, but 7 GB misses the 7.6 that the reduced set asks for, and one failed part is
    // enough for no.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(7, 600, {}), e), "no");
    // RAM passes the reduced test but the GPU score is unknown, so there is no verdict, neither
    // minimo nor no.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(8, {}, {}), e), "sin_datos");
    // An undecided minimum falls to the reduced test too.
    e.minimo = req({}, 300, {});
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(8, {}, {}), e), "sin_datos");
    // With a score of 600 the stated minimum of 300 passes by itself, so the reduced set is not
    // needed.
    EXPECT_EQ(comunidad::veredicto_requisitos(pc(8, 600, {}), e), "minimo");
}

TEST(PuntuarPieza, un_portatil_vale_cuatro_quintos_salvo_la_serie_t) {
    auto sobremesa = comunidad::puntuar_pieza("NVIDIA GeForce RTX 3060");
    ASSERT_TRUE(sobremesa);
    auto todas = requisitos::puntuar_modelo("NVIDIA GeForce RTX 3060");
    // The rater can give several scores for one name, and the greatest is the one kept. A desktop
    // card keeps it whole.
    EXPECT_EQ(*sobremesa, *std::max_element(todas.begin(), todas.end()));
    for (const char* nombre : {"NVIDIA GeForce RTX 3060 Laptop GPU", "NVIDIA GeForce RTX 3060 Mobile",
                               "NVIDIA GeForce RTX 3060 Max-Q"}) {
        auto p = comunidad::puntuar_pieza(nombre);
        auto sin = requisitos::puntuar_modelo(nombre);
        ASSERT_TRUE(p && !sin.empty()) << nombre;
        // The order of the arithmetic matters with integer scores: multiplying first turns 999
        // into 3996 / 5 = 799, while dividing first would give 199 * 4 = 796.
        EXPECT_EQ(*p, *std::max_element(sin.begin(), sin.end()) * 4 / 5) << nombre;
    }
    // T-series names keep the full score although they say Laptop. The last name has no space
    // before the T, so the exception cannot depend on a separate word.
    for (const char* nombre : {"NVIDIA T1200 Laptop GPU", "Quadro T600 Laptop GPU", "NVIDIAT1000 Laptop GPU"}) {
        auto sin = requisitos::puntuar_modelo(nombre);
        if (sin.empty()) continue;  // a name the rater does not know has no score to keep
        EXPECT_EQ(comunidad::puntuar_pieza(nombre), *std::max_element(sin.begin(), sin.end())) << nombre;
    }
    // The loop above skips names without a rating, so without this check it could skip them all
    // and pass having compared nothing.
    ASSERT_FALSE(requisitos::puntuar_modelo("NVIDIA T1200 Laptop GPU").empty()) << "the T1200 must be rated for the exception to be shown";
    EXPECT_EQ(comunidad::puntuar_pieza("una tostadora"), std::nullopt);
}

TEST(PuntuarCpu, la_mayor_puntuacion_del_nombre) {
    auto todas = requisitos::analizar_cpu("AMD Ryzen 7 5800X");
    // Must stop the test here: max_element of an empty range returns its end, which cannot be
    // dereferenced.
    ASSERT_FALSE(todas.empty());
    EXPECT_EQ(comunidad::puntuar_cpu("AMD Ryzen 7 5800X"), *std::max_element(todas.begin(), todas.end()));
    EXPECT_EQ(comunidad::puntuar_cpu(""), std::nullopt);
}

}  // namespace
