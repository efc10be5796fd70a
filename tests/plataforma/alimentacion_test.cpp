// The power supplies of fixture sysfs trees: a laptop on battery with peripherals, a desktop with
// a wireless mouse only.
#include "plataforma/alimentacion.hpp"

#include <gtest/gtest.h>
#include "apoyo/rutas.hpp"

namespace {

using plataforma::FuenteAlimentacion;

std::filesystem::path arbol(const char* nombre) { return std::filesystem::path(apoyo::carpeta_fixtures()) / "power_supply" / nombre; }

TEST(Alimentacion, lee_cada_fuente_del_arbol_en_orden_de_nombre) {
    auto lista = plataforma::alimentacion_linux(arbol("portatil"))->fuentes();
    ASSERT_EQ(lista.size(), 7u);
    std::vector<std::string> nombres;
    for (auto& f : lista) nombres.push_back(f.nombre);
    // The order is by byte value: capitals come before small letters, and "hid-" before "hidpp"
    // because the dash sorts below p. The indexes used below depend on it.
    EXPECT_EQ(nombres, (std::vector<std::string>{"AC", "BAT0", "hid-e8:47:3a:10:20:30-battery", "hidpp_battery_0",
                                                 "nintendo_switch_controller_battery_98:b6:e9:01:02:03",
                                                 "ps-controller-battery-a0:b1:c2:d3:e4:f5", "ucsi-source-psy-USBC000:001"}));
    const auto& bat = lista[1];
    EXPECT_EQ(bat.tipo, "Battery");
    EXPECT_EQ(bat.ambito, "");  // laptop batteries usually say no scope: they are the system's
    EXPECT_EQ(bat.estado, "Discharging");
    EXPECT_EQ(bat.capacidad, 71);
    EXPECT_EQ(bat.presente, true);
    // Energy and power stay in the kernel's millionths: 36.29 Wh left, drawn at 8.316 W.
    EXPECT_EQ(bat.energia_ahora, 36290000);
    EXPECT_EQ(bat.potencia_ahora, 8316000);
    EXPECT_EQ(bat.fabricante, "SMP");
    EXPECT_EQ(lista[0].en_linea, false);
    const auto& raton = lista[3];
    EXPECT_EQ(raton.ambito, "Device");
    EXPECT_EQ(raton.modelo, "G305 Lightspeed Wireless Gaming Mouse");
    EXPECT_EQ(raton.capacidad, 90);
    const auto& pro = lista[4];
    // This pad gives its level only as a word, so the percentage must stay empty and not become 0.
    EXPECT_FALSE(pro.capacidad.has_value());
    EXPECT_EQ(pro.nivel_texto, "High");
}

TEST(Alimentacion, sin_carpeta_no_hay_fuentes) {
    // A missing folder is an empty list, not an error.
    EXPECT_TRUE(plataforma::alimentacion_linux("/nonexistent/kestrun")->fuentes().empty());
    EXPECT_EQ(plataforma::alimentacion_linux(arbol("sobremesa"))->fuentes().size(), 1u);
}

TEST(Alimentacion, uevent_raro) {
    struct Caso {
        const char* texto;
        FuenteAlimentacion esperado;
    };
    // Whole structures are compared, so a field not set here must keep its default; a bad line
    // that leaks into another field fails the case. "dir" is the fallback name handed to
    // leer_uevent.
    FuenteAlimentacion solo_nombre;
    solo_nombre.nombre = "dir";
    FuenteAlimentacion con_nombre = solo_nombre;
    con_nombre.nombre = "BAT9";
    FuenteAlimentacion doce = solo_nombre;
    doce.capacidad = 12;
    FuenteAlimentacion recortado = solo_nombre;
    recortado.modelo = "Wireless Controller";
    recortado.capacidad = 100;
    // Both -5 and 5000 are dropped as percentages, leaving none. A carriage return is trimmed like
    // a blank, the last line may lack its newline, and a line without the full prefix or without
    // an equals sign is ignored.
    const Caso casos[] = {
        {"", solo_nombre},
        {"POWER_SUPPLY_NAME=BAT9\n", con_nombre},
        {"POWER_SUPPLY_NAME=\n", solo_nombre},                       // an empty name keeps the folder's
        {"POWER_SUPPLY_CAPACITY=abc\nPOWER_SUPPLY_ONLINE=\n", solo_nombre},  // numbers that are none
        {"POWER_SUPPLY_CAPACITY=-5\nPOWER_SUPPLY_CAPACITY=5000\n", solo_nombre},
        {"POWER_SUPPLY_CAPACITY=12 \n", doce},                        // trailing blank trimmed, then read
        {"POWER_SUPPLY_MODEL_NAME=  Wireless Controller\r\nPOWER_SUPPLY_CAPACITY=100", recortado},
        {"SUPPLY_CAPACITY=5\nPOWER_SUPPLY_CAPACITY\n", solo_nombre},
    };
    for (const auto& c : casos) {
        auto f = plataforma::leer_uevent(c.texto, "dir");
        EXPECT_EQ(f, c.esperado) << c.texto;
    }
    // Invalid UTF-8 in a model name is replaced, so it can be written as JSON.
    auto f = plataforma::leer_uevent("POWER_SUPPLY_MODEL_NAME=Pad\xff\n", "x");
    // The byte FF cannot occur in UTF-8; it becomes U+FFFD, whose three bytes are EF BF BD, and
    // the text before it is kept.
    EXPECT_EQ(f.modelo, "Pad\xef\xbf\xbd");
}

}  // namespace
