// The host's power seam: capabilities from a fixture /sys tree, actions through the process seam.
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"

namespace {

namespace fs = std::filesystem;

TEST(EnergiaLinux, capacidades_de_sys_power) {
    apoyo::CarpetaTemporal tmp;
    struct Caso {
        const char* estados;  // nullptr: no file
        const char* reanudar;
        bool suspender, hibernar, archivo;
    } casos[] = {
        {"freeze mem disk\n", "8:2\n", true, true, true},
        {"freeze mem disk\n", "0:0\n", true, true, false},
        {"freeze\n", nullptr, false, false, false},
        {"freeze disk\n", "259:3\n", false, true, true},
    };
    for (const auto& c : casos) {
        fs::remove_all(tmp / "sys");
        apoyo::escribir(tmp / "sys/power/state", c.estados);
        if (c.reanudar) apoyo::escribir(tmp / "sys/power/resume", c.reanudar);
        auto r = plataforma::energia_linux(tmp.ruta())->capacidades();
        ASSERT_TRUE(r) << c.estados;
        EXPECT_EQ(r->suspender, c.suspender) << c.estados;
        EXPECT_EQ(r->hibernar, c.hibernar) << c.estados;
        EXPECT_EQ(r->archivo_hibernacion, c.archivo) << c.estados;
    }
    EXPECT_FALSE(plataforma::energia_linux(tmp / "nada")->capacidades());
}

TEST(EnergiaLinux, apagar_y_reiniciar_lanzan_systemctl_sin_esperar) {
    auto procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
    plataforma::fijar_procesos(procesos);
    auto e = plataforma::energia_linux("/no-existe");
    EXPECT_TRUE(e->apagar());
    EXPECT_TRUE(e->reiniciar());
    auto pedidos = procesos->iniciados();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].programa, "systemctl");
    EXPECT_EQ(pedidos[0].argumentos, std::vector<std::string>{"poweroff"});
    EXPECT_TRUE(pedidos[0].separado);
    EXPECT_EQ(pedidos[1].argumentos, std::vector<std::string>{"reboot"});

    procesos->fallar_al_iniciar("No such file or directory");
    auto r = e->suspender();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No such file or directory");
    plataforma::fijar_procesos(nullptr);
}

}  // namespace
