// The battery bytes of Sony and Nintendo controllers' reports and the mouse receivers' exchange.
#include "fps/protocolos.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bateria::MandoSony;
using bateria::NivelLeido;
using B = std::vector<std::uint8_t>;

B informe(std::uint8_t id, std::size_t largo, std::size_t indice, std::uint8_t byte) {
    B r(largo, 0);
    r[0] = id;
    if (indice < largo) r[indice] = byte;
    return r;
}

TEST(Protocolos, sony) {
    struct Caso {
        const char* que;
        MandoSony m;
        B r;
        std::optional<NivelLeido> esperado;
    };
    const Caso casos[] = {
        {"DualSense USB discharging step 7", MandoSony::dualsense, informe(0x01, 64, 53, 0x07), NivelLeido{75, false}},
        {"DualSense USB charging step 4", MandoSony::dualsense, informe(0x01, 64, 53, 0x14), NivelLeido{45, true}},
        {"DualSense charging step 10", MandoSony::dualsense, informe(0x01, 64, 53, 0x1A), NivelLeido{100, true}},
        {"DualSense full", MandoSony::dualsense, informe(0x01, 64, 53, 0x23), NivelLeido{100, false}},
        {"DualSense discharging step 10 stops at 100", MandoSony::dualsense, informe(0x01, 64, 53, 0x0F), NivelLeido{100, false}},
        {"DualSense Bluetooth full mode", MandoSony::dualsense, informe(0x31, 78, 54, 0x05), NivelLeido{55, false}},
        {"DualSense Bluetooth basic mode", MandoSony::dualsense, informe(0x01, 10, 53, 0x05), std::nullopt},
        {"DualSense Bluetooth report too short", MandoSony::dualsense, informe(0x31, 77, 54, 0x05), std::nullopt},
        {"DualShock 4 on cable charging", MandoSony::dualshock4, informe(0x01, 64, 30, 0x16), NivelLeido{65, true}},
        {"DualShock 4 on cable full", MandoSony::dualshock4, informe(0x01, 64, 30, 0x1B), NivelLeido{100, false}},
        {"DualShock 4 wireless", MandoSony::dualshock4, informe(0x11, 80, 32, 0x03), NivelLeido{35, false}},
        {"DualShock 4 wireless step 10", MandoSony::dualshock4, informe(0x11, 80, 32, 0x0A), NivelLeido{100, false}},
        {"DualShock 4 USB report of 63 bytes", MandoSony::dualshock4, informe(0x01, 63, 30, 0x03), std::nullopt},
        {"empty", MandoSony::dualshock4, B{}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::nivel_sony(c.m, c.r), c.esperado) << c.que;
}

TEST(Protocolos, switch_pro) {
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00, 0x90}), (NivelLeido{100, true}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00, 0x60}), (NivelLeido{75, false}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x21, 0x00, 0x20}), (NivelLeido{25, false}));
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x3F, 0x00, 0x60}), std::nullopt);  // the basic mode's report
    EXPECT_EQ(bateria::nivel_switch_pro(B{0x30, 0x00}), std::nullopt);
}

TEST(Protocolos, receptor_de_raton) {
    auto p = bateria::pedido_receptor();
    EXPECT_EQ(B(p.begin(), p.end()), (B{0x08, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x49}));
    B r = {0x08, 0x04, 0, 0, 0, 0, 77, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r[16] = static_cast<std::uint8_t>(0x55 - (0x08 + 0x04 + 77 + 1));
    EXPECT_EQ(bateria::respuesta_receptor(r), (NivelLeido{77, true}));
    B mal = r;
    mal[16] ^= 1;
    EXPECT_EQ(bateria::respuesta_receptor(mal), std::nullopt);
    B otro = r;
    otro[1] = 0x05;
    EXPECT_EQ(bateria::respuesta_receptor(otro), std::nullopt);
    EXPECT_EQ(bateria::respuesta_receptor(B(r.begin(), r.begin() + 16)), std::nullopt);
    B mucho = {0x08, 0x04, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA};  // longer replies are fine
    mucho[16] = static_cast<std::uint8_t>(0x55 - (0x08 + 0x04 + 100));
    EXPECT_EQ(bateria::respuesta_receptor(mucho), (NivelLeido{100, false}));
    B pasado = {0x08, 0x04, 0, 0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    pasado[16] = static_cast<std::uint8_t>(0x55 - (0x08 + 0x04 + 101));
    EXPECT_EQ(bateria::respuesta_receptor(pasado), std::nullopt);
}

TEST(Protocolos, razer_clasico) {
    auto p = bateria::pedido_razer(0x1F, 0x80);
    B esperado(91, 0);
    esperado[2] = 0x1F;
    esperado[6] = 0x02;
    esperado[7] = 0x07;
    esperado[8] = 0x80;
    esperado[89] = 0x02 ^ 0x07 ^ 0x80;  // transaction id and status stay out of the checksum
    EXPECT_EQ(B(p.begin(), p.end()), esperado);

    auto respuesta = [](std::uint8_t estado, std::uint8_t clase, std::uint8_t cmd, std::uint8_t valor, std::size_t largo = 91) {
        B r(largo, 0);
        r[1] = estado;
        if (largo > 10) {
            r[7] = clase;
            r[8] = cmd;
            r[10] = valor;
        }
        return r;
    };
    using R = bateria::RespuestaRazer;
    struct Caso {
        const char* que;
        B r;
        R esperado;
    };
    const Caso casos[] = {
        {"done", respuesta(0x02, 0x07, 0x80, 200), R{std::uint8_t{200}}},
        {"busy", respuesta(0x01, 0x07, 0x80, 200), R{bateria::RazerOcupado{}}},
        {"failure status", respuesta(0x03, 0x07, 0x80, 200), R{std::string("estado 03")}},
        {"answer to another command", respuesta(0x02, 0x07, 0x84, 1), R{std::string("estado 02")}},
        {"short reply", respuesta(0x02, 0x07, 0x80, 1, 20), R{std::string("20 bytes")}},
    };
    for (const auto& c : casos) {
        auto r = bateria::respuesta_razer(c.r, 0x80);
        EXPECT_EQ(r.index(), c.esperado.index()) << c.que;
        EXPECT_TRUE(r == c.esperado) << c.que;
    }
    for (auto [valor, pct] : {std::pair{255, 100}, {128, 50}, {0, 0}, {1, 0}, {2, 1}, {254, 100}})
        EXPECT_EQ(bateria::porcentaje_razer(static_cast<std::uint8_t>(valor)), pct) << valor;
}

TEST(Protocolos, razer_cascos_v3_y_pa) {
    auto v3 = bateria::pedido_razer_v3(0x21);
    ASSERT_EQ(v3.size(), 64u);
    EXPECT_EQ((B{v3[0], v3[2], v3[6], v3[9], v3[10]}), (B{0x02, 0x60, 0x04, 0x80, 0x21}));
    EXPECT_EQ(v3[62], 0x02 ^ 0x60 ^ 0x04 ^ 0x80 ^ 0x21);
    auto v3r = [](std::uint8_t cmd, std::uint8_t valor, std::uint8_t b6 = 5) {
        B r(20, 0);
        r[0] = 0x02, r[1] = 0x02, r[2] = 0x60, r[6] = b6, r[10] = cmd, r[13] = valor;
        return r;
    };
    struct Caso {
        const char* que;
        std::uint8_t cmd;
        B r;
        std::optional<std::uint8_t> esperado;
    };
    const Caso casos[] = {
        {"level 100", 0x21, v3r(0x21, 0x64), 100},
        {"level 101 is not a percent", 0x21, v3r(0x21, 0x65), std::nullopt},
        {"no value", 0x21, v3r(0x21, 0xFF), std::nullopt},
        {"byte 6 below 5", 0x21, v3r(0x21, 50, 4), std::nullopt},
        {"answer to the other question", 0x21, v3r(0x2A, 1), std::nullopt},
        {"charging", 0x2A, v3r(0x2A, 1), 1},
        {"charging must be 0 or 1", 0x2A, v3r(0x2A, 2), std::nullopt},
        {"too short", 0x21, B(14, 0x02), std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::respuesta_razer_v3(c.r, c.cmd), c.esperado) << c.que;

    auto primeros = [](const B& r, std::size_t n) { return B(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n)); };
    EXPECT_EQ(primeros(bateria::razer_pa_activar(), 12), (B{0x02, 0x80, 0x07, 0x00, 0x00, 0x50, 0x41, 0x0E, 0x00, 0x02, 0xE1, 0x01}));
    EXPECT_EQ(primeros(bateria::razer_pa_desactivar(), 12), (B{0x02, 0x80, 0x07, 0x00, 0x00, 0x50, 0x41, 0x0E, 0x00, 0x02, 0xE1, 0x00}));
    EXPECT_EQ(primeros(bateria::pedido_razer_pa(0x2A), 11), (B{0x02, 0x80, 0x08, 0x00, 0x00, 0x50, 0x41, 0x08, 0x00, 0x03, 0x2A}));
    EXPECT_EQ(bateria::pedido_razer_pa(0x2A).size(), 64u);
    B pa(16, 0);
    pa[0] = 0x02, pa[12] = 0x21, pa[13] = 0x01, pa[14] = 0, pa[15] = 77;
    EXPECT_EQ(bateria::respuesta_razer_pa(pa, 0x21), (B{77}));  // a count of 0 means one byte
    pa[13] = 0x02;
    EXPECT_EQ(bateria::respuesta_razer_pa(pa, 0x21), std::nullopt);
    pa[13] = 0x01, pa[14] = 9;  // more bytes announced than came
    EXPECT_EQ(bateria::respuesta_razer_pa(pa, 0x21), (B{77}));
}

TEST(Protocolos, logitech_voltaje_y_estados) {
    struct Caso {
        int mv;
        int pct;
    };
    for (auto c : {Caso{3900, 66}, {4186, 100}, {5000, 100}, {4185, 99}, {3499, 0}, {3500, 0}, {3579, 2}, {3811, 50}, {0, 0}})
        EXPECT_EQ(bateria::logi_voltaje_a_porcentaje(c.mv), c.pct) << c.mv;
    for (auto c : {Caso{3860, 70}, {3975, 100}, {3500, 0}, {3400, 0}, {3648, 5}})
        EXPECT_EQ(bateria::voltaje_cloud_flight(c.mv), c.pct) << c.mv;

    using N = bateria::LogiNivel;
    struct Estado {
        const char* que;
        std::uint16_t rasgo;
        B resultado;
        std::optional<N> esperado;
    };
    const Estado estados[] = {
        {"unified, discharging", 0x1004, {55, 0, 0}, N{55, false}},
        {"unified, charging", 0x1004, {55, 0, 1}, N{55, true}},
        {"unified, full is not charging", 0x1004, {100, 0, 3}, N{100, false}},
        {"unified, past 100", 0x1004, {180, 0, 0}, N{100, false}},
        {"level status 4 charges", 0x1000, {40, 0, 4}, N{40, true}},
        {"level status 3 does not", 0x1000, {40, 0, 3}, N{40, false}},
        {"voltage 3900 mV", 0x1001, {0x0F, 0x3C, 0x00}, N{66, false}},
        {"voltage while charging", 0x1001, {0x0F, 0x3C, 0x80}, N{std::nullopt, true}},
        {"ADC without a measurement", 0x1F20, {0x0F, 0x3C, 0x00}, std::nullopt},
        {"ADC measured", 0x1F20, {0x0F, 0x3C, 0x01}, N{66, false}},
        {"ADC charging", 0x1F20, {0x0F, 0x3C, 0x03}, N{std::nullopt, true}},
    };
    for (const auto& e : estados) EXPECT_EQ(bateria::nivel_logi(e.rasgo, e.resultado), e.esperado) << e.que;
    EXPECT_EQ(bateria::tipo_logi(3), "raton");
    EXPECT_EQ(bateria::tipo_logi(2), "teclado");
    EXPECT_EQ(bateria::tipo_logi(8), "cascos");
    EXPECT_EQ(bateria::tipo_logi(12), "mando");
    EXPECT_EQ(bateria::tipo_logi(7), std::nullopt);
}

TEST(Protocolos, logitech_respuestas) {
    const std::uint8_t param[] = {0x10, 0x04};
    auto p = bateria::pedido_logi(0x01, 0x00, 0, param);
    EXPECT_EQ(B(p.begin(), p.begin() + 6), (B{0x11, 0x01, 0x00, 0x0A, 0x10, 0x04}));
    auto rep = [](std::initializer_list<std::uint8_t> inicio, std::size_t largo = 20) {
        B r(largo, 0);
        std::copy(inicio.begin(), inicio.end(), r.begin());
        return r;
    };
    using L = bateria::LogiRespuesta;
    struct Caso {
        const char* que;
        B r;
        L esperado;
    };
    const Caso casos[] = {
        {"reply", rep({0x11, 0x01, 0x00, 0x0A, 0x03}), L::respuesta},
        {"reply too short", rep({0x11, 0x01, 0x00, 0x0A, 0x03}, 7), L::ajena},
        {"short report id cannot carry a reply", rep({0x10, 0x01, 0x00, 0x0A}), L::ajena},
        {"another device", rep({0x11, 0x02, 0x00, 0x0A}), L::ajena},
        {"HID++ 1.0 error", rep({0x10, 0x01, 0x8F, 0x00, 0x0A}, 7), L::error},
        {"HID++ 2.0 error", rep({0x11, 0x01, 0xFF, 0x00, 0x0A, 0x05}), L::error},
        {"2.0 error for another request", rep({0x11, 0x01, 0xFF, 0x00, 0x1A, 0x05}), L::ajena},
        {"another function", rep({0x11, 0x01, 0x00, 0x1A}), L::ajena},
        {"keyboard report", rep({0x01, 0x01, 0x00, 0x0A}), L::ajena},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::clase_respuesta_logi(c.r, p), c.esperado) << c.que;
}

TEST(Protocolos, cascos) {
    using bateria::LecturaCasco;
    auto legado = [](std::uint8_t b2, std::uint8_t enlace) { return B{0x64, 0x00, b2, 0x00, enlace}; };
    struct Caso {
        const char* que;
        B r;
        bool micro;
        std::optional<LecturaCasco> esperado;  // none: off
    };
    const Caso casos[] = {
        {"60 %", legado(0x3C, 1), false, LecturaCasco{60, false, std::nullopt}},
        {"VOID with its microphone switched off", legado(0xBC, 1), true, LecturaCasco{60, false, false}},
        {"VOID with its microphone on", legado(0x3C, 2), true, LecturaCasco{60, false, true}},
        {"level above 100", legado(0x7F, 1), false, LecturaCasco{100, false, std::nullopt}},
        {"charging", legado(0x3C, 4), false, LecturaCasco{std::nullopt, true, std::nullopt}},
        {"off", legado(0x3C, 0), false, std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = bateria::respuesta_corsair(c.r, c.micro);
        ASSERT_TRUE(r) << c.que;
        if (c.esperado) EXPECT_EQ(std::get<LecturaCasco>(*r), *c.esperado) << c.que;
        else EXPECT_TRUE(std::holds_alternative<bateria::CascoApagado>(*r)) << c.que;
    }
    EXPECT_EQ(bateria::respuesta_corsair(B{0x64, 0, 0x3C, 0}, false), std::nullopt);
    EXPECT_EQ(bateria::respuesta_corsair(B{0x65, 0, 0x3C, 0, 1}, false), std::nullopt);

    auto prop = bateria::pedido_corsair_propiedad(0x0F);
    EXPECT_EQ(prop.size(), 65u);
    EXPECT_EQ(B(prop.begin(), prop.begin() + 6), (B{0x00, 0x02, 0x09, 0x02, 0x0F, 0x00}));
    EXPECT_EQ(bateria::respuesta_corsair_propiedad(B{0x02, 0, 0, 0, 0xC7, 0x01}), (std::pair<bool, std::uint16_t>{true, 455}));
    EXPECT_EQ(bateria::respuesta_corsair_propiedad(B{0x02, 0, 0, 1, 0xC7, 0x01})->first, false);
    EXPECT_EQ(bateria::respuesta_corsair_propiedad(B{0x03, 0, 0, 0, 0xC7, 0x01}), std::nullopt);

    using V = bateria::VarianteArctis;
    auto con = [](std::size_t largo, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        B r(largo, 0);
        for (auto [i, v] : bytes) r[i] = v;
        return r;
    };
    struct Arctis {
        const char* que;
        V v;
        B r;
        std::optional<NivelLeido> esperado;
    };
    const Arctis arctis[] = {
        {"Arctis 9 at 154", V::d, con(5, {{3, 154}}), NivelLeido{100, false}},
        {"Arctis 9 at 127", V::d, con(5, {{3, 127}, {4, 1}}), NivelLeido{50, true}},
        {"Arctis 9 at 90", V::d, con(5, {{3, 90}}), NivelLeido{0, false}},
        {"Nova Pro at 4 of 8", V::b, con(16, {{6, 4}}), NivelLeido{50, false}},
        {"Nova Pro at 8 of 8, charging", V::b, con(16, {{6, 8}, {15, 2}}), NivelLeido{100, true}},
        {"Nova Pro offline", V::b, con(16, {{6, 8}, {15, 1}}), std::nullopt},
        {"Nova 7 in quarters", V::f25, con(4, {{2, 3}, {3, 3}}), NivelLeido{75, false}},
        {"Nova 7 in percent", V::f, con(4, {{2, 3}, {3, 1}}), NivelLeido{3, true}},
        {"Nova 7 asleep", V::f, con(4, {{2, 3}}), std::nullopt},
        {"Arctis 1", V::a, con(4, {{3, 80}}), NivelLeido{80, false}},
        {"Arctis 1 offline", V::a, con(4, {{2, 1}, {3, 80}}), std::nullopt},
        {"Arctis 7", V::c, con(3, {{2, 42}}), NivelLeido{42, false}},
        {"Arctis 7+", V::e, con(4, {{2, 2}, {3, 1}}), NivelLeido{50, true}},
        {"Nova 5", V::g, con(5, {{3, 64}}), NivelLeido{64, false}},
        {"Nova 5 offline", V::g, con(5, {{1, 2}, {3, 64}}), std::nullopt},
        {"short", V::d, con(4, {}), std::nullopt},
    };
    for (const auto& a : arctis) EXPECT_EQ(bateria::respuesta_arctis(a.v, a.r), a.esperado) << a.que;
}

}  // namespace
