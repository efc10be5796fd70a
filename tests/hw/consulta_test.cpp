/*
 * Checks how rows of WMI properties, written here as JSON, turn into trimmed text, numbers, disk
 * entries and a Windows name. Values of the wrong kind are expected to give an empty string or
 * zero instead of an error. Disks are read through a cursor that the reading function itself moves
 * along the rows.
 */
#include "hw/consulta.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

namespace {

Json fila(const char* texto) { return Json::parse(texto); }

TEST(ConsultaWmi, textos_y_numeros_de_una_fila) {
    Json f = fila(R"({"Name": "  NVIDIA GeForce RTX 4090 ", "Index": 3, "Neg": -2, "Cap": "17179869184",
                      "Mal": "12x", "Doble": 2.5, "Nulo": null, "Si": true, "Lista": [1]})");
    // Text that is not wholly a number counts as 0, so "12x" keeps its text but loses its value.
    // Null, booleans, lists and absent keys give "" and 0; true is not read as 1.
    struct Caso {
        const char* propiedad;
        const char* texto;
        double numero;
    } casos[] = {
        {"Name", "NVIDIA GeForce RTX 4090", 0}, {"Index", "3", 3},     {"Neg", "-2", -2},  {"Cap", "17179869184", 17179869184.0},
        {"Mal", "12x", 0},                      {"Doble", "2.5", 2.5}, {"Nulo", "", 0},    {"Si", "", 0},
        {"Lista", "", 0},                       {"Falta", "", 0},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(hw::texto_wmi(f, c.propiedad), c.texto) << c.propiedad;
        EXPECT_DOUBLE_EQ(hw::numero_wmi(f, c.propiedad), c.numero) << c.propiedad;
    }
    // Capacity delivered as text gives 16 GiB.
    EXPECT_DOUBLE_EQ(hw::numero_wmi(f, "Cap") / (1ull << 30), 16.0);
}

TEST(ConsultaWmi, texto_de_codigos) {
    // The zeros that pad "Dell" must not reach the text. In "Raros", 55296 is a surrogate and
    // 1114112 lies one past the last Unicode code point, so both are dropped along with the
    // negative, the fraction and the string; 241 and 128512 remain.
    Json f = fila(R"({"Dell": [68, 69, 76, 76, 0, 0, 0], "Raros": [-1, 2.5, 55296, 1114112, 241, 128512, "A"], "Texto": "DELL"})");
    EXPECT_EQ(hw::texto_de_codigos(f, "Dell"), "DELL");
    EXPECT_EQ(hw::texto_de_codigos(f, "Raros"), "ñ😀");
    EXPECT_EQ(hw::texto_de_codigos(f, "Texto"), "");
}

TEST(ConsultaWmi, discos_de_las_filas) {
    // USB (7), SD (12) and the 8 GB disk are skipped. With MediaType 0 the spindle speed decides:
    // 0 means SSD, 7200 means HDD, and 4294967295 or no speed stays "Unspecified".
    std::vector<Json> filas = {
        fila(R"({"DeviceId": "0", "FriendlyName": "USB stick", "BusType": 7, "Size": "64000000000"})"),
        fila(R"({"DeviceId": "1", "FriendlyName": "SD", "BusType": 12, "Size": "128000000000"})"),
        fila(R"({"DeviceId": "2", "FriendlyName": "Small", "BusType": 11, "MediaType": 4, "Size": "8000000000"})"),
        fila(R"({"DeviceId": "3", "FriendlyName": "A", "BusType": 11, "MediaType": 0, "SpindleSpeed": 0, "Size": "500107862016"})"),
        fila(R"({"DeviceId": "4", "FriendlyName": "B", "BusType": 11, "MediaType": 0, "SpindleSpeed": 7200, "Size": "4000787030016"})"),
        fila(R"({"DeviceId": "5", "FriendlyName": "C", "BusType": 11, "MediaType": 0, "SpindleSpeed": 4294967295, "Size": "1000204886016"})"),
        fila(R"({"DeviceId": "6", "FriendlyName": "D", "BusType": 17, "MediaType": 4, "Size": "2000398934016"})"),
        fila(R"({"DeviceId": "7", "FriendlyName": "RAID volume", "BusType": 8, "MediaType": 4, "Size": "1000204886016"})"),
        fila(R"({"DeviceId": "8", "FriendlyName": "RAID other", "BusType": 8, "MediaType": 3, "Size": "1000204886016"})"),
        fila(R"({"DeviceId": "9", "FriendlyName": "E", "BusType": 11, "MediaType": 0, "Size": "1000204886016"})"),
    };
    // Device "7" reports bus 8, and its presence in this set turns that into "NVMe"; device "8" is
    // not listed and keeps the bare number.
    std::set<std::string> nvme = {"7"};
    std::vector<std::string> vistos;
    std::size_t i = 0;
    // The loop has no increment: the call must advance i past skipped rows too, or it would not
    // end.
    while (auto d = hw::disco_de_fila(filas, nvme, i))
        vistos.push_back(nucleo::json::escribir(*d));
    // Comparing written JSON also fixes key order and number format. Sizes are rounded decimal
    // gigabytes: 4000787030016 bytes become 4001.0.
    EXPECT_EQ(vistos, (std::vector<std::string>{
                          R"({"medio":"SSD","bus":"SATA","gb":500.0,"modelo":"A"})",
                          R"({"medio":"HDD","bus":"SATA","gb":4001.0,"modelo":"B"})",
                          R"({"medio":"Unspecified","bus":"SATA","gb":1000.0,"modelo":"C"})",
                          R"({"medio":"SSD","bus":"NVMe","gb":2000.0,"modelo":"D"})",
                          R"({"medio":"SSD","bus":"NVMe","gb":1000.0,"modelo":"RAID volume"})",
                          R"({"medio":"HDD","bus":"8","gb":1000.0,"modelo":"RAID other"})",
                          R"({"medio":"Unspecified","bus":"SATA","gb":1000.0,"modelo":"E"})",
                      }));
    EXPECT_EQ(i, filas.size());
}

TEST(ConsultaWmi, nombre_del_sistema) {
    // Build 22000 is the first Windows 11, so 21999 is still 10, while 9600 gets no number. A
    // blank version must leave no trailing space.
    struct Caso {
        const char* build;
        std::optional<std::string> version;
        const char* esperado;
    } casos[] = {
        {"22631", "23H2", "Windows 11 23H2"}, {"19045", "2009", "Windows 10 2009"}, {"9600", std::nullopt, "Windows"},
        {"22631", std::nullopt, "Windows 11"}, {" +22000 ", " ", "Windows 11"},      {"10240", "", "Windows 10"},
        {"21999", "21H2", "Windows 10 21H2"}, {"abc", "23H2", "Windows 23H2"},      {"", std::nullopt, "Windows"},
    };
    for (const auto& c : casos) EXPECT_EQ(hw::nombre_sistema(c.build, c.version), c.esperado) << c.build;
}

}  // namespace
