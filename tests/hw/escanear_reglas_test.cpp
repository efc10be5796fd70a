/*
 * Checks the rules that turn one raw hardware query into the profile: cleaned names, brands,
 * sizes, and the choice of main graphics card and display. Most tests pass a few JSON keys through
 * a helper that adds a valid processor, then read the resulting fields; name, date, size and power
 * rules are also called directly. Unusable input is expected to leave a field empty or unset,
 * while a missing processor name leaves no profile at all.
 */
#include <gtest/gtest.h>

#include "hw/escanear.hpp"
#include "nucleo/json.hpp"

namespace {

// A pass with a processor (the scan needs one) plus the given keys.
Json consulta(const char* resto) {
    // The text must be a JSON object, since a key is added to it; a "cpu" key in it would be
    // overwritten.
    Json c = Json::parse(resto);
    c["cpu"] = Json::parse(R"({"nombre": "AMD Ryzen 5 5600X", "marca": "AuthenticAMD", "nucleos": 6, "hilos": 12})");
    return c;
}

// Uses EXPECT because ASSERT needs a void function. The empty Hw fallback lets the caller go on
// after a failure without reading an empty optional.
hw::Hw perfil(const char* resto) {
    auto h = hw::perfil_de_consulta(consulta(resto));
    EXPECT_TRUE(h.has_value());
    return h.value_or(hw::Hw{});
}

// A blank name, a processor that is not an object and a root that is a list must each give no
// profile, not an exception. These bypass the helper, which would supply a processor.
TEST(EscanearReglas, sin_nombre_de_procesador_no_hay_perfil) {
    EXPECT_FALSE(hw::perfil_de_consulta(Json::parse(R"({"cpu": {"nombre": "  "}})")).has_value());
    EXPECT_FALSE(hw::perfil_de_consulta(Json::parse(R"({"cpu": "Ryzen"})")).has_value());
    EXPECT_FALSE(hw::perfil_de_consulta(Json::parse(R"([1, 2])")).has_value());
}

TEST(EscanearReglas, nombre_del_procesador) {
    // Trademark marks go in either case, runs of spaces shrink to one, and the clock and "16-Core
    // Processor" tails are cut. A name made up of such a tail alone ends up empty.
    struct Caso {
        const char* nombre;
        const char* esperado;
    } casos[] = {{"Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz", "Intel Core i7-9700K"},
                 {"AMD Ryzen 9 7950X3D 16-Core Processor", "AMD Ryzen 9 7950X3D"},
                 {"AMD Athlon(tm) II X2 250 Processor", "AMD Athlon II X2 250"},
                 {"  Intel(R)   Xeon(R)  W-2145 ", "Intel Xeon W-2145"},
                 {"12-Core Processor", ""}};
    for (const auto& c : casos) EXPECT_EQ(hw::limpiar_cpu(c.nombre), c.esperado) << c.nombre;
    // The bare processor is enough for a profile, and the vendor string "AuthenticAMD" is
    // shortened to the brand.
    auto h = perfil("{}");
    EXPECT_EQ(h.cpu_marca, "AMD");
    EXPECT_EQ(h.cpu_nucleos, 6u);
    EXPECT_EQ(h.cpu_hilos, 12u);
}

TEST(EscanearReglas, grafica_principal_sin_controlador_y_ensamblador) {
    // The discrete card runs on the basic driver: it is no real adapter, the integrated one is main.
    auto h = perfil(R"({"gpus": [
        {"nombre": "AMD Radeon(TM) Graphics", "vram": 536870912, "pnp": "PCI\\VEN_1002&DEV_164E&SUBSYS_88771043", "basico": false},
        {"nombre": "Microsoft Basic Display Adapter", "vram": 0, "pnp": "PCI\\VEN_10DE&DEV_2684&SUBSYS_16F110DE", "basico": true}]})");
    // The brand comes from VEN_10DE in the device id, as the adapter's name just says Microsoft.
    EXPECT_EQ(h.gpu_sin_controlador, "NVIDIA");
    EXPECT_EQ(h.gpu_modelo, "AMD Radeon(TM) Graphics");
    EXPECT_EQ(h.gpu_marca, "AMD");
    // The last four digits of SUBSYS are the board maker and the first four the board, so 88771043
    // is written as 1043:8877.
    EXPECT_EQ(h.gpu_subsys, "1043:8877");
    EXPECT_EQ(h.gpu_ensamblador, "ASUS");
    // Video memory is given in bytes and divided by 2^30: 536870912 is 0.5 GB.
    EXPECT_FLOAT_EQ(h.gpu_vram_gb, 0.5f);

    // With a discrete card on its driver, nothing is missing its driver.
    h = perfil(R"({"gpus": [
        {"nombre": "NVIDIA GeForce RTX 4090", "vram": 25769803776, "pnp": "PCI\\VEN_10DE&DEV_2684&SUBSYS_16F110DE", "basico": false},
        {"nombre": "Microsoft Basic Display Adapter", "pnp": "PCI\\VEN_8086&DEV_A780&SUBSYS_00000000", "basico": true}]})");
    EXPECT_EQ(h.gpu_sin_controlador, "");
    // Here the subsystem vendor, 10DE, equals the chip vendor, which marks the maker's own board.
    EXPECT_EQ(h.gpu_ensamblador, "NVIDIA Founders Edition");
    EXPECT_EQ(h.gpu_vram_gb, 24.0f);

    // A partner's subsystem id on another maker's chip names no reference board.
    h = perfil(R"({"gpus": [{"nombre": "AMD Radeon RX 9070 XT", "vram": 17179869184, "pnp": "PCI\\VEN_1002&DEV_7550&SUBSYS_E4901DA2"}]})");
    // In E4901DA2, 1DA2 gives the assembler and E490 the product line.
    EXPECT_EQ(h.gpu_ensamblador, "Sapphire");
    EXPECT_EQ(h.gpu_ensamblador_modelo, "Pulse");
    h = perfil(R"({"gpus": [{"nombre": "Intel Arc A770", "vram": 1, "pnp": "PCI\\VEN_8086&DEV_56A0&SUBSYS_000010DE"}]})");
    EXPECT_EQ(h.gpu_ensamblador, "");
    // The raw id is still kept when no assembler can be named from it.
    EXPECT_EQ(h.gpu_subsys, "10DE:0000");
}

TEST(EscanearReglas, rebar_de_la_ventana_de_memoria) {
    // Three outcomes matter: a 16384 MB window means on, 256 means off, and no value means
    // unknown. A negative size, a size given as text or a window of another card must not be read
    // as off. With two windows under the same name, a 0 ahead of 16384 also leaves it unknown.
    struct Caso {
        const char* bars;
        std::optional<bool> esperado;
    } casos[] = {{R"([{"nombre": "NVIDIA GeForce RTX 4070", "mb": 16384}])", true},
                 {R"([{"nombre": "NVIDIA GeForce RTX 4070", "mb": 256}])", false},
                 {R"([{"nombre": "NVIDIA GeForce RTX 4070", "mb": -1}])", std::nullopt},
                 {R"([{"nombre": "NVIDIA GeForce RTX 4070", "mb": "16384"}])", std::nullopt},
                 {R"([{"nombre": "Otra", "mb": 16384}])", std::nullopt},
                 {R"([{"nombre": "NVIDIA GeForce RTX 4070", "mb": 0}, {"nombre": "NVIDIA GeForce RTX 4070", "mb": 16384}])", std::nullopt}};
    for (const auto& c : casos) {
        // The card's name is fixed, so the name in each "bars" entry decides whether the window
        // belongs to it.
        std::string texto = std::string(R"({"gpus": [{"nombre": "NVIDIA GeForce RTX 4070", "vram": 1}], "bars": )") + c.bars + "}";
        EXPECT_EQ(perfil(texto.c_str()).gpu_rebar, c.esperado) << c.bars;
    }
}

TEST(EscanearReglas, memoria) {
    // Both modules report speed 0, so their rated maximum stands in, and the pair counts at 3200,
    // the lower of 3600 and 3200. The part numbers differ in case and a trailing space, which must
    // not make the kit mixed. The latency, 18, is read from "C18" in the part number.
    auto h = perfil(R"({"ram": [
        {"gb": 16, "mts": 0, "max": 3600, "tipo": 26, "marca": "Kingston", "modelo": "KF3600C18D4/16GX"},
        {"gb": 16, "mts": 0, "max": 3200, "tipo": 26, "marca": "Kingston", "modelo": "kf3600c18d4/16gx "}]})");
    EXPECT_EQ(h.ram_gb, 32u);
    EXPECT_EQ(h.ram_mts, 3200u);
    EXPECT_EQ(h.ram_tipo, "DDR4");
    EXPECT_EQ(h.ram_cl, 18u);
    EXPECT_FALSE(h.ram_mezclada);
    EXPECT_EQ(h.ram_marca, "Kingston");
    EXPECT_EQ(h.ram_modelo, "KF3600C18D4/16GX");
    EXPECT_EQ(h.ram_modulos, 2u);

    // One part number gives a latency and the other does not, so none is reported. With no type
    // code, 3200 MT/s leads to DDR4.
    h = perfil(R"({"ram": [{"gb": 8, "mts": 3200, "modelo": "KF3600C18D4/16GX"}, {"gb": 8, "mts": 3200, "modelo": "CMK16GX4M2B3200"}]})");
    EXPECT_EQ(h.ram_cl, std::nullopt);
    EXPECT_TRUE(h.ram_mezclada);
    EXPECT_EQ(h.ram_tipo, "DDR4");

    // With no module list the total comes from kilobytes, 16777216 / 1024 / 1024 = 16, and the
    // details that need modules stay empty.
    h = perfil(R"({"ram_kb": 16777216})");
    EXPECT_EQ(h.ram_gb, 16u);
    EXPECT_EQ(h.ram_modulos, 0u);
    EXPECT_EQ(h.ram_tipo, "");
    EXPECT_EQ(h.ram_cl, std::nullopt);

    // A known type code wins over speed: 34 is DDR5 even at 1 MT/s. With code 0 or none the speed
    // decides, with DDR5 starting at exactly 4800. A code that is not recognised, with no speed
    // either, gives no type.
    struct Caso {
        const char* ram;
        const char* tipo;
    } tipos[] = {{R"([{"tipo": 34, "mts": 1}])", "DDR5"},   {R"([{"tipo": 36}])", "LPDDR5"},
                 {R"([{"tipo": 0, "mts": 2000}])", "DDR3"}, {R"([{"mts": 4800}])", "DDR5"},
                 {R"([{"mts": 4799}])", "DDR4"},           {R"([{"tipo": 2}])", ""}};
    for (const auto& c : tipos) EXPECT_EQ(perfil((std::string(R"({"ram": )") + c.ram + "}").c_str()).ram_tipo, c.tipo) << c.ram;
}

TEST(EscanearReglas, sistema_maquina_y_region) {
    // "so" is preferred over "sistema" when both are present, without its "Microsoft" prefix. The
    // numeric build becomes text.
    auto h = perfil(R"({"so": "Microsoft Windows 11 Pro", "build": 22631, "sistema": "Windows 11 23H2",
        "fabricante": "Valve", "modelo": "Jupiter", "tipo": 1, "pais": "es", "paginacion": 4096, "paginacion_auto": true})");
    EXPECT_EQ(h.so, "Windows 11 Pro");
    EXPECT_EQ(h.so_build, "22631");
    EXPECT_TRUE(h.steam_deck);
    // Type 1 does not make a machine portable in the table below, even with a battery; here being
    // a Steam Deck does.
    EXPECT_TRUE(h.portatil);
    EXPECT_EQ(h.pais, "ES");
    // The page file size arrives in megabytes: 4096 / 1024 = 4.
    EXPECT_EQ(h.memoria_virtual_gb, 4.0f);
    EXPECT_TRUE(h.memoria_virtual_auto);

    // A battery counts when the type is 0, but not against a type of 1 or 3, so a desktop that
    // reports one is not taken for a laptop. The chassis may be a single number or a list where
    // one match is enough; -8 and 8.0 do not match.
    struct Caso {
        const char* claves;
        bool portatil;
    } casos[] = {{R"({"tipo": 2})", true},
                 {R"({"chasis": [3, 10]})", true},
                 {R"({"chasis": 9})", true},
                 {R"({"bateria": 1, "tipo": 0})", true},
                 {R"({"bateria": 1, "tipo": 1})", false},
                 {R"({"bateria": 1, "tipo": 3})", false},
                 {R"({"chasis": [3, -8, 8.0]})", false},
                 {R"({})", false}};
    for (const auto& c : casos) EXPECT_EQ(perfil(c.claves).portatil, c.portatil) << c.claves;
}

TEST(EscanearReglas, placa_y_bios) {
    auto h = perfil(R"({"placa": {"marca": "ASUSTeK COMPUTER INC.", "modelo": "ROG STRIX B650E-F"}, "bios": {"version": "1813", "fecha": "20231020000000.000000+000"}})");
    EXPECT_EQ(h.placa_marca, "ASUS");
    EXPECT_EQ(h.placa_modelo, "ROG STRIX B650E-F");
    EXPECT_EQ(h.bios_version, "1813");
    EXPECT_EQ(h.bios_fecha, "2023-10-20");
    // A filler brand discards the whole board, even though "B450M" looks like a real model. The
    // filler BIOS version is dropped as well.
    h = perfil(R"({"placa": {"marca": "To Be Filled By O.E.M.", "modelo": "B450M"}, "bios": {"version": "Default string"}})");
    EXPECT_EQ(h.placa_marca, "");
    EXPECT_EQ(h.placa_modelo, "");
    EXPECT_EQ(h.bios_version, "");
    h = perfil(R"({"placa": {"marca": "Hewlett-Packard", "modelo": "8A4F"}})");
    EXPECT_EQ(h.placa_marca, "HP");
    // A maker with no short form passes through unchanged.
    h = perfil(R"({"placa": {"marca": "Pegatron", "modelo": "X"}})");
    EXPECT_EQ(h.placa_marca, "Pegatron");

    // Slashed dates are month first, so 5/7/2019 is 7 May and both parts are padded to two digits.
    // A year in front, a two-digit year or seven digits in a row give "" rather than a guessed
    // date.
    struct Caso {
        const char* fecha;
        const char* esperado;
    } fechas[] = {{"20190507", "2019-05-07"}, {"5/7/2019", "2019-05-07"}, {"12/31/2020", "2020-12-31"},
                  {"2019/05/07", ""},          {"5/7/19", ""},           {"", ""}, {"2019050", ""}};
    for (const auto& c : fechas) EXPECT_EQ(hw::fecha_bios(c.fecha), c.esperado) << c.fecha;
}

TEST(EscanearReglas, nombres_y_tipos_de_disco) {
    // A brand missing from the name is worked out from the model prefix, such as CT for Crucial or
    // ST for Seagate. The suffix after the dash is cut for WD and Seagate but kept for SK hynix.
    // Capacities and words such as "SSD" or "ATA Device" go, so "1TB" leaves nothing. Long names
    // stop at 60 characters, and a space at the cut stays.
    struct Caso {
        const char* modelo;
        const char* esperado;
    } casos[] = {{"WDC WD10EZEX-08WN4A0", "WD WD10EZEX"},
                 {"ST2000DM008-2FR102", "Seagate ST2000DM008"},
                 {"Samsung SSD 990 PRO 2TB", "Samsung 990 PRO"},
                 {"CT1000P3SSD8", "Crucial CT1000P3SSD8"},
                 {"KINGSTON SA400S37240G ATA Device", "Kingston SA400S37240G"},
                 {"SA400S37240G", "Kingston SA400S37240G"},
                 {"WD_BLACK SN850X 2000GB", "WD BLACK SN850X"},
                 {"SKHynix_HFM512GDHTNI-87A0B", "SKHynix HFM512GDHTNI-87A0B"},
                 {"HFM512GDHTNI-87A0B", "SK hynix HFM512GDHTNI-87A0B"},
                 {"INTEL", "Intel"},
                 {"1TB", ""},
                 {"Generic Disk Of A Very Long Name That Goes On And On And On Past Sixty", "Generic Disk Of A Very Long Name That Goes On And On And On "}};
    for (const auto& c : casos) EXPECT_EQ(hw::nombre_disco(c.modelo), c.esperado) << c.modelo;

    // The bus is matched in any case, so "nvme" joins "NVMe": two drives, 2000 + 1000 = 3000 GB.
    // The SCM and Unspecified entries enter neither the totals nor the list.
    auto h = perfil(R"({"discos": [
        {"medio": "SSD", "bus": "nvme", "gb": 2000, "modelo": "Samsung SSD 990 PRO 2TB"},
        {"medio": "SSD", "bus": "SATA", "gb": 500, "modelo": "CT500MX500SSD1"},
        {"medio": "HDD", "bus": "SATA", "gb": 2000, "modelo": "ST2000DM008-2FR102"},
        {"medio": "SCM", "bus": "8", "gb": 100, "modelo": "Optane"},
        {"medio": "Unspecified", "bus": "8", "gb": 100, "modelo": "RAID"},
        {"medio": "SSD", "bus": "NVMe", "gb": 1000, "modelo": "WD_BLACK SN850X 1000GB"}]})");
    EXPECT_EQ(h.nvme_n, 2u);
    EXPECT_EQ(h.nvme_gb, 3000u);
    EXPECT_EQ(h.ssd_n, 1u);
    EXPECT_EQ(h.ssd_gb, 500u);
    EXPECT_EQ(h.hdd_n, 1u);
    // ASSERT stops the test here if the list is short, since the next line indexes into it.
    ASSERT_EQ(h.discos.size(), 4u);
    EXPECT_EQ(h.discos[1], (hw::Disco{"SSD", "Crucial CT500MX500SSD1", 500}));
}

TEST(EscanearReglas, pulgadas_ajustadas_a_las_medidas_vendidas) {
    // A size in the model name beats the measurement: "27GL850" measured at 25.6 is still 27. A
    // lone digit, as in "A 9", is not taken as a size. Otherwise the measurement goes to a size on
    // sale, so 23.75 becomes 23.8 and not 24.
    struct Caso {
        const char* modelo;
        double medida;
        double esperado;
    } casos[] = {{"LG 27GL850", 27.3, 27}, {"27GL850", 25.6, 27}, {"", 30.2, 30}, {"Monitor", 23.75, 23.8},
                 {"", 29.1, 29}, {"A 9", 15.5, 15.6}, {"", 13.76, 14}};
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(hw::pulgadas_de(c.modelo, c.medida), c.esperado) << c.modelo << " " << c.medida;
}

TEST(EscanearReglas, pantallas_con_nombre_medida_y_principal) {
    // Entries are separated by commas, "*" marks the main display, and the empty entry between two
    // commas is skipped. The code in the middle of each path links a display to its name and size,
    // in any letter case, whatever the order of the lists.
    auto h = perfil(R"({
        "pantallas": "1920x1080@60|MONITOR\\DEL4321\\{x}\\0000,*2560x1440@+165|MONITOR\\gsm5b7f\\{x}\\0001,,3840x2160@abc",
        "monitores": [{"id": "DISPLAY\\GSM5B7F\\5&1", "fab": "GSM", "modelo": "27GL850"},
                      {"id": "DISPLAY\\DEL4321\\5&2", "fab": "DEL", "modelo": "DELL U2419H"}],
        "tamanos": [{"id": "DISPLAY\\GSM5B7F\\5&1", "ancho": 60, "alto": 34}, {"id": "DISPLAY\\DEL4321\\5&2", "ancho": 0, "alto": 30}]})");
    ASSERT_EQ(h.monitores.size(), 3u);
    EXPECT_EQ(h.monitores[0].modelo, "DELL U2419H");
    EXPECT_FALSE(h.monitores[0].principal);
    // A width of 0 makes the measurement unusable, so the size stays 0 and is left out of the
    // summary.
    EXPECT_EQ(h.monitores[0].pulgadas, 0);
    EXPECT_EQ(h.monitores[1].codigo, "GSM5B7F");
    EXPECT_EQ(h.monitores[1].modelo, "LG 27GL850");
    // A plus sign before the rate is accepted, while "abc" in the third entry gives 0 Hz without
    // losing the display.
    EXPECT_EQ(h.monitores[1].hz, 165u);
    // 60 x 34 cm has a diagonal of about 69 cm, or 27.15 inches, which agrees with the 27 in the
    // model name.
    EXPECT_EQ(h.monitores[1].pulgadas, 27);
    EXPECT_EQ(h.monitores[2].hz, 0u);
    EXPECT_EQ(h.monitores[2].codigo, "");
    EXPECT_EQ(h.pantalla, "2560x1440");
    EXPECT_EQ(h.pantalla_hz, 165u);
    EXPECT_EQ(h.pantalla_modelo, "LG 27GL850");
    EXPECT_EQ(h.pantallas, "1920x1080@60 DELL U2419H, 2560x1440@165 LG 27GL850 27\" (principal), 3840x2160@0");

    // Without a "*", the first display is the main one.
    h = perfil(R"({"pantallas": "1280x800@90|MONITOR\\VLV0001\\x", "monitores": [{"id": "D\\VLV0001\\1", "fab": "VLV", "modelo": ""}],
                   "tamanos": [{"id": "D\\VLV0001\\1", "ancho": 10, "alto": 16}]})");
    ASSERT_EQ(h.monitores.size(), 1u);
    EXPECT_TRUE(h.monitores[0].principal);
    // With an empty model the maker's name stands alone. The 10 x 16 cm panel works out at about
    // 7.43 inches and is shown as 7.5.
    EXPECT_EQ(h.pantalla_modelo, "Valve");
    EXPECT_EQ(h.pantallas, "1280x800@90 Valve 7.5\" (principal)");
}

TEST(EscanearReglas, nombre_del_monitor_por_fabricante) {
    // The brand is not repeated when the model already begins with it. "PNP" adds no brand, while
    // other codes without a known brand, such as "ZZZ", are shown as they are.
    struct Caso {
        const char* fab;
        const char* modelo;
        const char* esperado;
    } casos[] = {{"GSM", "LG ULTRAGEAR", "LG ULTRAGEAR"}, {"GSM", "27GL850", "LG 27GL850"}, {"PNP", "Monitor X", "Monitor X"},
                 {"ZZZ", "", "ZZZ"},                     {"ABCD", "M", "ABCD M"},          {"", "", ""}};
    for (const auto& c : casos) {
        // Doubled braces are literal ones for fmt. The code C1 has to appear in both lists, or the
        // name would not be linked to the display.
        std::string texto = fmt::format(R"({{"pantallas": "*1x1@1|M\\C1\\x", "monitores": [{{"id": "D\\C1\\1", "fab": "{}", "modelo": "{}"}}]}})", c.fab, c.modelo);
        EXPECT_EQ(perfil(texto.c_str()).pantalla_modelo, c.esperado) << c.fab << " " << c.modelo;
    }
}

TEST(EscanearReglas, teclados_y_ratones) {
    // The receiver and the nameless device of an unknown maker are dropped. Entries with the same
    // vendor and product are one device, and the name from MI_00 wins over the one from MI_02 even
    // when it comes later. "aparato" replaces a generic name.
    auto h = perfil(R"({"perifericos": [
        {"clase": "Keyboard", "padre": "USB\\VID_046D&PID_C548&MI_02&COL01\\8&1", "nombre": "USB Receiver", "aparato": ""},
        {"clase": "Mouse", "padre": "HID\\VID_1532&PID_0084&MI_00\\7&2", "nombre": "HID-compliant mouse", "aparato": ""},
        {"clase": "Mouse", "padre": "USB\\VID_046D&PID_C08B&MI_00\\1", "nombre": "G502 HERO.", "aparato": ""},
        {"clase": "Mouse", "padre": "USB\\VID_046D&PID_C08C&MI_00\\1", "nombre": "Logitech G502 HERO", "aparato": ""},
        {"clase": "Keyboard", "padre": "USB\\VID_1B1C&PID_1B2D&MI_02\\1", "nombre": "K70 RGB Keyboard Extra", "aparato": ""},
        {"clase": "Keyboard", "padre": "USB\\VID_1B1C&PID_1B2D&MI_00\\1", "nombre": "K70 RGB", "aparato": ""},
        {"clase": "Keyboard", "padre": "USB\\VID_9999&PID_0001\\1", "nombre": "HID Keyboard Device", "aparato": ""},
        {"clase": "Keyboard", "padre": "USB\\VID_0000&PID_0002&MI_01\\1", "nombre": "HID Keyboard Device", "aparato": "Apex Pro TKL"},
        {"clase": "Keyboard", "padre": "BTHLEDEVICE\\X", "nombre": "Huntsman Mini", "aparato": ""}]})");
    // The two G502 entries have different product ids but the same final name, so they merge. A
    // generic name from a known maker becomes brand plus kind. The list is sorted by name: Razer
    // came first in the input.
    EXPECT_EQ(h.raton, "Logitech G502 HERO + Razer Mouse");
    EXPECT_EQ(h.teclado, "Corsair K70 RGB + Razer Huntsman Mini + SteelSeries Apex Pro TKL");
}

TEST(EscanearReglas, mandos) {
    // Duplicates merge by vendor and product, or by name when there are no ids, as with the two
    // arcade sticks. The Steam Deck's own controls are left out, and so is a generic name from an
    // unknown maker. Ids can come from the parent when the device has none.
    auto h = perfil(R"({"mandos": [
        {"id": "HID\\VID_045E&PID_0B12&IG_00\\1", "padre": "", "nombre": "HID-compliant game controller", "bus": "", "nombre_padre": ""},
        {"id": "HID\\VID_045E&PID_0B12&IG_00\\2", "padre": "", "nombre": "x", "bus": "", "nombre_padre": ""},
        {"id": "HID\\VID_28DE&PID_1205\\1", "padre": "", "nombre": "Steam Deck", "bus": "", "nombre_padre": ""},
        {"id": "HID\\VID_2DC8&PID_6012\\1", "padre": "", "nombre": "HID-compliant game controller", "bus": "USB Gamepad", "nombre_padre": "Generic USB Hub"},
        {"id": "HID\\X", "padre": "USB\\VID_0F0D&PID_00C1\\1", "nombre": "", "bus": "HORIPAD S", "nombre_padre": ""},
        {"id": "HID\\VID_1234&PID_0001\\1", "padre": "", "nombre": "Gamepad", "bus": "", "nombre_padre": ""},
        {"id": "HID\\Y", "padre": "", "nombre": "Arcade Stick", "bus": "", "nombre_padre": ""},
        {"id": "HID\\Z", "padre": "", "nombre": "Arcade Stick", "bus": "", "nombre_padre": ""},
        {"id": "HID\\VID_054C&PID_0CE6\\1", "padre": "", "nombre": "", "bus": "", "nombre_padre": ""}]})");
    // Unlike the mice and keyboards, controllers keep their input order. Known ids give a full
    // name even when the name fields are blank, as for the DualSense; a known maker with nothing
    // but generic names becomes "8BitDo (mando)".
    EXPECT_EQ(h.mandos, "Microsoft Xbox Series X|S + 8BitDo (mando) + HORIPAD S + Arcade Stick + Sony DualSense");
}

TEST(EscanearReglas, cascos_y_red) {
    // One Bluetooth headset appears as two devices, hands-free and stereo. Removing those endings
    // leaves the same name, so it is listed once, with the brand found from the model.
    auto h = perfil(R"({"cascos": [
        {"id": "BTHHFENUM\\X", "nombre": "WH-1000XM4 Hands-Free AG", "bus": "", "padre": "", "nombre_padre": ""},
        {"id": "BTHENUM\\{0000110b-0000}_1", "nombre": "WH-1000XM4 Stereo", "bus": "", "padre": "", "nombre_padre": ""}],
        "red": {"medio": "Native 802.11", "enlace": 867}})");
    EXPECT_EQ(h.cascos, "Sony WH-1000XM4");
    EXPECT_EQ(h.red_tipo, "Wi-Fi");
    EXPECT_EQ(h.red_enlace_mbps, 867u);
    // A medium that is present but not recognised gives "Otra", while a null network gives an
    // empty type, so the two cases stay apart.
    struct Caso {
        const char* red;
        const char* tipo;
    } casos[] = {{R"({"medio": "802.3", "enlace": 1000})", "Ethernet"}, {R"({"medio": "Wireless LAN"})", "Wi-Fi"},
                 {R"({"medio": "Unspecified"})", "Otra"},           {"null", ""}};
    for (const auto& c : casos) EXPECT_EQ(perfil((std::string(R"({"red": )") + c.red + "}").c_str()).red_tipo, c.tipo) << c.red;
}

TEST(EscanearReglas, potencia_de_nvidia_smi) {
    // The first field that rounds to at least 1 wins: 0.49 rounds to 0 and gives way to 250, while
    // 0.5 becomes 1. Text, negatives and the huge 1e99 are passed over, and with nothing left the
    // result is unset, not 0.
    struct Caso {
        const char* salida;
        std::optional<std::uint32_t> esperado;
    } casos[] = {{"450.00, 450.00\n", 450u}, {"[N/A], 450.00\r\n", 450u}, {"0, 0\n", std::nullopt},
                 {"", std::nullopt},         {"320.5, 300\n", 321u},      {"abc\n", std::nullopt},
                 {"-5, 115.4", 115u},        {"1e99", std::nullopt},      {".4", std::nullopt},
                 {"0.49, 250", 250u},        {"0.5", 1u}};
    for (const auto& c : casos) EXPECT_EQ(hw::leer_potencia_nvidia(c.salida), c.esperado) << c.salida;
}

}  // namespace

namespace {

TEST(EscanearReglas, nombres_con_bytes_no_validos_se_sustituyen_al_leerlos) {
    Json c = consulta("{}");
    // The broken bytes are placed straight into the values, without going through JSON text: a
    // lone 0xFF here, and sequences cut short in the board fields.
    c["gpus"] = Json::array({Json{{"nombre", "NVIDIA GeForce \xFF"}, {"vram", 1}}});
    c["placa"] = Json{{"marca", "ASUS\xC3"}, {"modelo", "B650\xE2\x82"}};
    auto h = hw::perfil_de_consulta(c);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->gpu_modelo, "NVIDIA GeForce \xEF\xBF\xBD");
    // Each stray byte gets its own U+FFFD, written EF BF BD in UTF-8, so the two bytes of the cut
    // sequence give two marks.
    EXPECT_EQ(h->placa_modelo, "B650\xEF\xBF\xBD\xEF\xBF\xBD");
    // Writing the profile as text must not fail over a bad name, which depends on the bytes having
    // been replaced on reading.
    EXPECT_NO_THROW((void)hw::texto_hw(*h));
}

}  // namespace
