/*
 * Checks the text rules that turn raw device identifiers, names and part numbers into usable
 * values. Each test feeds literals to one function and shares no state with the others. The
 * functions signal "nothing found" in different ways, which callers must tell apart: an empty
 * optional for numbers, an empty string for placeholder text and an empty list for JSON fields.
 */
#include "hw/identificar.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

namespace {

using Ids = std::optional<std::pair<std::uint16_t, std::uint16_t>>;

// Both numbers are required, so "USB\VID_046D" alone gives nothing. Bluetooth identifiers use "&"
// after VID and PID and put extra digits in front: 0002054C must yield 0x054C.
TEST(Identificar, vid_pid_de_usb_bluetooth_y_sin_ids) {
    struct Caso {
        const char* id;
        Ids esperado;
    } casos[] = {
        {"USB\\VID_046D&PID_C548&MI_00\\7&2AB", std::pair<std::uint16_t, std::uint16_t>{0x046D, 0xC548}},
        {"BTHENUM\\{0000110B-0000-1000-8000-00805F9B34FB}_VID&0002054C_PID&0CE6\\8&1", std::pair<std::uint16_t, std::uint16_t>{0x054C, 0x0CE6}},
        {"usb\\vid_1532&pid_0084", std::pair<std::uint16_t, std::uint16_t>{0x1532, 0x0084}},
        {"HID\\ACPI0C50", std::nullopt},
        {"USB\\VID_046D", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(hw::vid_pid(c.id), c.esperado) << c.id;
}

// Short runs are read as they are, so "12" gives 0x0012, while longer ones keep their tail, so
// 0002045E gives 0x045E. No digit after the marker, or no marker, gives an empty optional rather
// than zero.
TEST(Identificar, hex_tras_toma_las_cuatro_ultimas_cifras) {
    EXPECT_EQ(hw::hex_tras("VID_12", "VID_"), std::optional<std::uint16_t>(0x0012));
    EXPECT_EQ(hw::hex_tras("VID_0002045E", "VID_"), std::optional<std::uint16_t>(0x045E));
    EXPECT_EQ(hw::hex_tras("VID_X", "VID_"), std::nullopt);
    EXPECT_EQ(hw::hex_tras("PID_1234", "VID_"), std::nullopt);
}

// A hyphen or space ends a word and case is ignored, so "USB-hub" matches, while "Github" and
// "Hubble" only contain the letters.
TEST(Identificar, concentradores_por_palabra_entera) {
    struct Caso {
        const char* nombre;
        bool esperado;
    } casos[] = {{"Generic USB Hub", true}, {"USB-hub", true}, {"Concentrador raíz USB HUB", true},
                 {"Github Controller", false}, {"Hubble", false}, {"", false}};
    for (const auto& c : casos) EXPECT_EQ(hw::es_concentrador_usb(c.nombre), c.esperado) << c.nombre;
}

// "Buds Stereo Hands-Free" needs two removals: first "Hands-Free", then the "Stereo" left at the
// end. A name that is nothing but a suffix stays, so the result does not become empty.
TEST(Identificar, quitar_sufijos_repite_hasta_que_no_queda_ninguno) {
    struct Caso {
        const char* nombre;
        const char* esperado;
    } casos[] = {{"WH-1000XM4 Hands-Free AG Audio", "WH-1000XM4"}, {"Arctis Nova Pro Game", "Arctis Nova Pro"},
                 {"Buds Stereo Hands-Free", "Buds"},                {"Stereo", "Stereo"},
                 {"  Auriculares Estéreo ", "Auriculares"},       {"Cascos Manos Libres", "Cascos"}};
    for (const auto& c : casos) EXPECT_EQ(hw::quitar_sufijos(c.nombre), c.esperado) << c.nombre;
}

// A maker's name does not save a name made of common words, as "Apple Keyboard" shows; a model
// such as G502 does. An empty name counts as generic.
TEST(Identificar, nombres_genericos) {
    struct Caso {
        const char* nombre;
        bool esperado;
    } casos[] = {{"", true},
                 {"HID Keyboard Device", true},
                 {"Apple Keyboard", true},
                 {"USB Receiver", true},
                 {"2.4G Wireless Optical Mouse", true},
                 {"Teclado estándar", true},
                 {"USB Gaming Mouse...", true},
                 {"Dispositivo de entrada USB", true},
                 {"Logitech G502", false},
                 {"Razer DeathAdder V2", false}};
    for (const auto& c : casos) EXPECT_EQ(hw::nombre_generico(c.nombre), c.esperado) << c.nombre;
}

// Real text is trimmed but keeps its case and punctuation.
TEST(Identificar, texto_util_vacia_los_marcadores_de_firmware) {
    EXPECT_EQ(hw::texto_util("To Be Filled By O.E.M."), "");
    EXPECT_EQ(hw::texto_util(" Default string "), "");
    EXPECT_EQ(hw::texto_util("N/A"), "");
    EXPECT_EQ(hw::texto_util(" ASUSTeK COMPUTER INC. "), "ASUSTeK COMPUTER INC.");
}

// The digit count is exact: g5020 has one too many and g50 one too few, while a space may follow.
// Case counts, so text must be in lower case when the letter is.
TEST(Identificar, letra_y_digitos) {
    EXPECT_TRUE(hw::letra_y_digitos("g502", 'g', 3));
    EXPECT_FALSE(hw::letra_y_digitos("g5020", 'g', 3));
    EXPECT_FALSE(hw::letra_y_digitos("g50", 'g', 3));
    EXPECT_TRUE(hw::letra_y_digitos("g502 hero", 'g', 3));
    EXPECT_FALSE(hw::letra_y_digitos("G502", 'g', 3));
}

TEST(Identificar, con_marca_pone_fabricantes_quita_repetidos_y_guarda_seis) {
    EXPECT_EQ(hw::con_marca("WH-1000XM5 + AirPods Pro"), "Sony WH-1000XM5 + Apple AirPods Pro");
    EXPECT_EQ(hw::con_marca("Bose QuietComfort 45"), "Bose QuietComfort 45");
    // Duplicates are found regardless of case, and the first spelling is the one kept.
    EXPECT_EQ(hw::con_marca("Pixel Buds Pro + pixel buds pro"), "Google Pixel Buds Pro");
    // The seventh name, G7, is cut off.
    EXPECT_EQ(hw::con_marca("A1 + B2 + C3 + D4 + E5 + F6 + G7"), "A1 + B2 + C3 + D4 + E5 + F6");
    // Too short for the family rows, and "wh-" needs a letter or digit after it.
    EXPECT_EQ(hw::con_marca("wh- x + Momen"), "wh- x + Momen");
    EXPECT_EQ(hw::con_marca(""), "");
}

// Capacities are recognised by a number with its unit (1TB, 2000GB, 2.5T), so a lone B or G stays.
// One non-ASCII character discards its whole word, not just the character.
TEST(Identificar, palabras_modelo_deja_fuera_nvme_capacidades_y_no_imprimibles) {
    using V = std::vector<std::string>;
    EXPECT_EQ(hw::palabras_modelo("Samsung SSD 980 PRO 1TB NVMe"), (V{"Samsung", "SSD", "980", "PRO"}));
    EXPECT_EQ(hw::palabras_modelo("WD_BLACK SN850X 2000GB"), (V{"WD_BLACK", "SN850X"}));
    EXPECT_EQ(hw::palabras_modelo("Disco 2.5T B G"), (V{"Disco", "B", "G"}));
    EXPECT_EQ(hw::palabras_modelo("Disco\xC3\xA9 X"), (V{"X"}));
}

// The C needs a digit before it and exactly two after it: 3600C16D gives 16, but C8, C100 and a
// leading C16 give nothing. In the last row 1c08 is passed over and the search goes on to 3600C36.
TEST(Identificar, latencia_cas_del_numero_de_parte) {
    struct Caso {
        const char* parte;
        std::optional<std::uint32_t> esperado;
    } casos[] = {{"F4-3600C16D-32GTZNC", 16}, {"KF436C18BB/16", 18},       {"CMK32GX4M2E3200C16", 16},
                 {"M378A1K43CB2-CTD", std::nullopt}, {"X3200C8", std::nullopt}, {"X3200C100", std::nullopt},
                 {"C16", std::nullopt},       {"x1c08 3600C36", 36}};
    for (const auto& c : casos) EXPECT_EQ(hw::latencia_cl(c.parte), c.esperado) << c.parte;
}

// A single value becomes a list of one, so callers can loop without checking the shape. Null, a
// missing key and a container that is not an object all give an empty list.
TEST(Identificar, lista_de_lee_arrays_valores_sueltos_y_nulos) {
    Json o = Json::parse(R"({"a": [1, 2], "b": "x", "c": null})");
    EXPECT_EQ(hw::lista_de(o, "a").size(), 2u);
    EXPECT_EQ(hw::lista_de(o, "b").size(), 1u);
    EXPECT_TRUE(hw::lista_de(o, "c").empty());
    EXPECT_TRUE(hw::lista_de(o, "falta").empty());
    EXPECT_TRUE(hw::lista_de(Json::array({1}), "a").empty());
}

}  // namespace
