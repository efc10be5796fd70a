/*
 * Checks how device rows become a list of headphone names: which rows count as audio devices,
 * which name is shown and which names are too generic to show. Each row goes through
 * bateria::listar_perifericos, which looks at the device identifier as well as the name.
 * es_nombre_generico is also tested directly.
 */
#include "hw/bateria.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

namespace {

// Builds a device row; the fields left out are empty strings, not missing keys.
Json fila(const char* id, const char* nombre, const char* bus = "", const char* padre = "", const char* nombre_padre = "") {
    return Json{{"id", id}, {"nombre", nombre}, {"bus", bus}, {"padre", padre}, {"nombre_padre", nombre_padre}};
}

using Nombres = std::vector<std::string>;

// Unwanted words match whole: "Car Kit" is refused but "Cartoon Buds" is kept. Endings such as
// "Stereo" or "Hands-Free" are cut first, so "Mi TV Hands-Free" is judged as a television.
TEST(Perifericos, auriculares_bluetooth) {
    struct Caso {
        const char* nombre;
        Nombres esperado;
    } casos[] = {{"JBL Flip 5 Speaker", {}},     {"Car Kit", {}},      {"Cartoon Buds", {"Cartoon Buds"}},
                 {"Headset", {}},                {"AB", {}},           {"Galaxy Buds2 Pro Stereo", {"Galaxy Buds2 Pro"}},
                 {"Mi TV Hands-Free", {}}};
    for (const auto& c : casos)
        EXPECT_EQ(bateria::listar_perifericos({fila("BTHENUM\\{0000110B-0000-1000-8000-00805F9B34FB}_X", c.nombre)}), c.esperado)
            << c.nombre;
    // The same pair of headphones through its two services is listed once.
    EXPECT_EQ(bateria::listar_perifericos({fila("BTHHFENUM\\{0000111E}_1", "WH-1000XM4 Hands-Free AG"),
                                           fila("BTHENUM\\{0000110B-0000}_1", "WH-1000XM4 Stereo")}),
              Nombres{"WH-1000XM4"});
    // Other Bluetooth services are no audio sink.
    EXPECT_EQ(bateria::listar_perifericos({fila("BTHENUM\\{00001124-0000}_1", "Xbox Wireless Controller")}), Nombres{});
}

// A generic name gives way to the parent's or the bus's, and the maker is put in front when the
// name lacks it: bus name "BlackShark V2 Pro" gives "Razer BlackShark V2 Pro". An identifier that
// is not text yields nothing.
TEST(Perifericos, auriculares_usb) {
    struct Caso {
        Json fila;
        Nombres esperado;
    } casos[] = {
        {fila("USB\\VID_1038&PID_12AD&MI_03\\7&1", "Altavoces", "", "USB\\VID_1038&PID_12AD\\5&1", "Arctis 7 Wireless"),
         {"SteelSeries Arctis 7 Wireless"}},
        // Without the interface marker the parent's name is not used.
        {fila("USB\\VID_1038&PID_12AD\\7&1", "USB Audio Device", "", "USB\\VID_1038&PID_12AD\\5&1", "Arctis 7 Wireless"), {}},
        {fila("USB\\VID_1B1C&PID_0A6B\\1", "Corsair HS80 RGB Wireless Gaming Receiver"), {"Corsair HS80 RGB Wireless Gaming Receiver"}},
        {fila("USB\\VID_046D&PID_0AB5\\1", "Logitech G733 Gaming Headset Microphone"), {}},
        {fila("USB\\VID_9999&PID_0001\\1", "Gaming Headset 7.1"), {}},
        {fila("USB\\VID_1532&PID_0527\\1", "Dispositivo de audio USB", "BlackShark V2 Pro"), {"Razer BlackShark V2 Pro"}},
        {fila("PCI\\VEN_8086", "Razer Barracuda"), {}},
        {fila("", "Razer Barracuda"), {}},
        {Json::parse(R"({"id": 5, "nombre": "Razer Barracuda"})"), {}},
    };
    for (const auto& c : casos) EXPECT_EQ(bateria::listar_perifericos({c.fila}), c.esperado) << c.fila.dump();
    // Duplicates are found without regard to case, and the first spelling stays.
    EXPECT_EQ(bateria::listar_perifericos({fila("USB\\VID_1532&PID_1\\1", "Razer Barracuda"), fila("USB\\VID_1532&PID_2\\1", "RAZER BARRACUDA")}),
              Nombres{"Razer Barracuda"});
    EXPECT_TRUE(bateria::listar_perifericos({}).empty());
}

// Two characters are too few even when they take three bytes, as "Ñu" does in UTF-8. A generic
// word must stand whole: "AMD Radeon" matches, "AMDX" does not.
TEST(Perifericos, nombres_genericos) {
    struct Caso {
        const char* nombre;
        bool generico;
    } casos[] = {{"AB", true},          {"Ñu", true},           {"USB Hub", true},  {"Realtek Audio", true},
                 {"Wireless Headset", true}, {"dongle", true},   {"Ñandú", false},   {"Arctis Nova 7", false},
                 {"AMD Radeon", true},  {"AMDX", false}};
    for (const auto& c : casos) EXPECT_EQ(bateria::es_nombre_generico(c.nombre), c.generico) << c.nombre;
}

}  // namespace
