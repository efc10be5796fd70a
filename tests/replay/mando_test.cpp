/*
 * Checks how pad buttons and triggers become one 16-bit mask, and that the Linux reader skips
 * nodes that are not pads. The replay functions read a list of made-up states, which ConMandos
 * installs for its own lifetime and then takes away. The Linux reader is given a temporary folder
 * as its root instead of the real device tree.
 */
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/mandos.hpp"
#include "replay/mando.hpp"

namespace {

class MandosFijos final : public plataforma::Mandos {
public:
    std::vector<plataforma::EstadoMando> lista;
    std::vector<plataforma::EstadoMando> estados() override { return lista; }
};

class ConMandos {
public:
    ConMandos() { plataforma::fijar_mandos(mandos); }
    ~ConMandos() { plataforma::fijar_mandos(nullptr); }
    std::shared_ptr<MandosFijos> mandos = std::make_shared<MandosFijos>();
};

TEST(MandoReplay, la_union_de_los_mandos_con_los_gatillos_como_botones) {
    struct Caso {
        const char* nombre;
        std::vector<plataforma::EstadoMando> mandos;
        std::uint16_t union_;
    };
    // The triggers count as bits 0x0400 and 0x0800 from 128 up, so 127 stays out. In the second
    // case 0x3000 from one pad joins 0x0800 from the other: 0x3800, which is 14336.
    const Caso casos[] = {
        {"ninguno", {}, 0},
        {"A y B en uno, gatillo derecho a fondo en otro", {{0x1000 | 0x2000, 0, 0}, {0, 0, 255}}, 14336},
        {"gatillos justo por debajo y en la mitad", {{0, 127, 128}}, 0x0800},
        {"bits de gatillo sin gatillo no cuentan", {{0x0C00 | 0x0010, 0, 0}}, 0x0010},
        {"solo cuatro mandos", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0x8000, 0, 0}}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ConMandos m;
        m.mandos->lista = c.mandos;
        EXPECT_EQ(replay::botones_de_todos(), c.union_);
    }
}

TEST(MandoReplay, un_indice_sin_mando_no_contesta) {
    ConMandos m;
    m.mandos->lista = {{0x1000, 200, 0}};
    EXPECT_EQ(replay::botones_mando(0), std::uint16_t{0x1000 | 0x0400});
    EXPECT_EQ(replay::botones_mando(1), std::nullopt);
    EXPECT_EQ(replay::botones_mando(4), std::nullopt);
}

TEST(MandoReplay, los_nodos_que_no_son_mandos_se_saltan) {
    apoyo::CarpetaTemporal raiz;
    apoyo::escribir(raiz.ruta() / "dev/input/event0", "no es un dispositivo");
    apoyo::escribir(raiz.ruta() / "dev/input/eventos", "");
    apoyo::escribir(raiz.ruta() / "dev/input/mouse0", "");
    EXPECT_TRUE(plataforma::mandos_linux(raiz.ruta())->estados().empty());
    EXPECT_TRUE(plataforma::mandos_linux(raiz.ruta() / "no-existe")->estados().empty());
}

}  // namespace
