/*
 * Checks the Linux hardware inventory from its parsers up to the whole query object. The parsers
 * get hand-made text and binary tables, including cut and malformed ones, and for EDID and SMBIOS
 * the same bytes also go through edid-decode and dmidecode, so that an outside reading confirms
 * the fixtures. The whole query runs over machine trees built in a temporary root, with monitors
 * and Bluetooth replaced through process-wide setters that each test must undo, and the result is
 * compared with stored JSON. The last test queries the real host, where only keys, time and a few
 * values can be checked.
 */
#include "plataforma/inventario.hpp"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include "apoyo/equipos_linux.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;
namespace eq = apoyo::linux_equipo;
using plataforma::ModuloMemoria;

// Runs a Debian tool on a file; its standard output, or nothing when it is not installed.
std::optional<std::string> salida_de(const std::string& orden) {
    // The command goes through the shell, which exits with 127 when it can't find the program.
    // Error output is dropped, so callers see standard output alone.
    std::FILE* f = ::popen((orden + " 2>/dev/null").c_str(), "r");
    if (!f) return std::nullopt;
    std::string r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, f)) r.append(b, n);
    // pclose returns a wait status, not an exit code, so it has to be unpacked first. Any exit
    // code other than 127 still gives the text read, even when the tool reports a failure.
    int estado = ::pclose(f);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) == 127) return std::nullopt;
    return r;
}

// Quotes a path for the shell, so that spaces don't split it into several arguments. The path must
// not contain a single quote itself.
std::string comillas(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Inventario, udev_modulos_de_memoria) {
    // Text in the form of udev's database, where only the E: lines carry properties. Slot 0 is
    // empty, slot 2 has no size, and the line without a key and the slot named X must not become
    // modules.
    auto p = plataforma::propiedades_udev(
        "I:99\nE:MEMORY_DEVICE_0_PRESENT=0\nE:MEMORY_DEVICE_0_SIZE=0\n"
        "E:MEMORY_DEVICE_1_SIZE=17179869184\nE:MEMORY_DEVICE_1_TYPE=DDR5\nE:MEMORY_DEVICE_1_SPEED_MTS=4800\n"
        "E:MEMORY_DEVICE_1_CONFIGURED_SPEED_MTS=6000\nE:MEMORY_DEVICE_1_MANUFACTURER=Kingston\n"
        "E:MEMORY_DEVICE_1_PART_NUMBER=KF560C36-16  \n"
        "E:MEMORY_DEVICE_10_SIZE=8589934592\nE:MEMORY_DEVICE_10_TYPE=Unknown\nE:MEMORY_DEVICE_10_SPEED_MTS=x\n"
        "E:MEMORY_DEVICE_2_PRESENT=1\n"  // present without a size: nothing to count
        "S:otra\nE:=sin clave\nE:MEMORY_DEVICE_X_SIZE=1\n");
    auto m = plataforma::modulos_udev(p);
    // Slots in numeric order, empty ones left out, an unknown type as 0.
    ASSERT_EQ(m.size(), 2u);
    // The order is bytes, configured speed, rated speed, type, maker and part number. So 6000
    // comes before 4800, DDR5 becomes the SMBIOS code 34, and the spaces after the part number are
    // gone.
    EXPECT_EQ(m[0], (ModuloMemoria{17179869184ull, 6000, 4800, 34, "Kingston", "KF560C36-16"}));
    // Slot 10 has a size, which is enough to count. Its speed "x" is no number and its configured
    // speed is absent, so both give 0 and the module is kept.
    EXPECT_EQ(m[1], (ModuloMemoria{8589934592ull, 0, 0, 0, "", ""}));
}

TEST(Inventario, smbios_dispositivos_de_memoria) {
    // A BIOS information structure before, an empty slot, a module, and one in KiB units.
    std::string bios = std::string("\x00\x12\x00\x00\x01\x02\x00\xf0\x03\x0f\x80\x00\x00\x00\x00\x00\x00\x00", 18) +
                       "AMI" + '\0' + "1.0" + '\0' + '\0';
    // Bit 15 of the size field switches its unit from MiB to KiB, so 0x8000 | 512 means 512 KiB,
    // or 512 << 10 bytes.
    std::string kib = eq::smbios_memoria(0x42, 0x8000 | 512, 26, 2666, 0xFFFF, "", "");
    // Structure type 0x7f ends the table. The 4096 MiB module placed after it would make a third
    // result if the parser read on.
    std::string tabla = bios + eq::smbios_memoria(0x40, 0, 2, 0, 0, "", "") +
                        eq::smbios_memoria(0x41, 16384, 34, 5600, 5200, "SK Hynix", "HMCG88AEBSA095N") + kib +
                        std::string("\x7f\x04\x00\x01\0\0", 6) + eq::smbios_memoria(0x50, 4096, 26, 1, 1, "", "");
    auto m = plataforma::modulos_smbios(tabla);
    ASSERT_EQ(m.size(), 2u);  // nothing after the end marker
    EXPECT_EQ(m[0], (ModuloMemoria{16ull << 30, 5200, 5600, 34, "SK Hynix", "HMCG88AEBSA095N"}));
    EXPECT_EQ(m[1].bytes, 512ull << 10);
    EXPECT_EQ(m[1].mts, 0u);  // 0xFFFF without the extended field
    // Cut anywhere, the table gives what it holds whole and nothing more.
    for (std::size_t n = 0; n < tabla.size(); n += 7) EXPECT_LE(plataforma::modulos_smbios(tabla.substr(0, n)).size(), 2u);
}

TEST(Inventario, smbios_un_modulo_cortado_no_cuenta) {
    // A module counts only with its string set whole; with no strings at all, that is two NULs.
    std::string sin_textos = eq::smbios_memoria(0x41, 16384, 34, 5600, 5200, "", "").substr(0, 0x54);
    // Bytes 0x10 and 0x11 are the string numbers of the two locators. The string set was cut off
    // at 0x54, so they must be 0, or they would refer to strings that no longer exist.
    sin_textos[0x10] = sin_textos[0x11] = 0;
    sin_textos += std::string(2, '\0');
    // Each table is cut at every length. The one without strings has 0x54 + 2 = 86 bytes: lengths
    // 0 to 85 must give no module, and only 86 gives one.
    for (const std::string& tabla : {sin_textos, eq::smbios_memoria(0x41, 16384, 34, 5600, 5200, "Kingston", "KF560C36-16")})
        for (std::size_t n = 0; n <= tabla.size(); ++n)
            EXPECT_EQ(plataforma::modulos_smbios(tabla.substr(0, n)).size(), n == tabla.size() ? 1u : 0u) << tabla.size() << " " << n;
    // One NUL and then something else is no empty string set either.
    std::string raro = sin_textos;
    raro.back() = 'x';
    EXPECT_TRUE(plataforma::modulos_smbios(raro).empty());
}

TEST(Inventario, textos_del_sistema) {
    // The second processor has another maker and name, which shows that the first block's values
    // are the ones kept.
    auto info = plataforma::leer_cpuinfo(
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: 13th Gen Intel(R) Core(TM) i7-1360P\n\n"
        "processor\t: 1\nvendor_id\t: Otra\nmodel name\t: Otra\n");
    EXPECT_EQ(info.nombre, "13th Gen Intel(R) Core(TM) i7-1360P");
    EXPECT_EQ(info.marca, "GenuineIntel");

    // The sizes are in KiB and the result in MiB: 2097152 + 1048576 = 3145728, and divided by 1024
    // that is 3072. The zram device is compressed memory and is left out of the sum.
    EXPECT_DOUBLE_EQ(plataforma::leer_swaps("Filename Type Size Used Priority\n/swapfile file 2097152 0 -2\n"
                                            "/dev/zram0 partition 8000000 0 100\n/dev/sda3 partition 1048576 0 -3\n"),
                     3072.0);
    EXPECT_DOUBLE_EQ(plataforma::leer_swaps("Filename Type Size Used Priority\n"), 0.0);

    // Covers each way of writing a value: double quotes, single quotes, none, and escaped quotes
    // inside. The comment line and the line with an empty key add nothing to the map.
    auto os = plataforma::leer_os_release("# c\nNAME=\"Fedora Linux\"\nVERSION_ID=40\nPRETTY_NAME='Fedora Linux 40 (Workstation)'\n"
                                          "X=\"a \\\"b\\\"\"\n=vacio\n");
    EXPECT_EQ(os["NAME"], "Fedora Linux");
    EXPECT_EQ(os["VERSION_ID"], "40");
    EXPECT_EQ(os["PRETTY_NAME"], "Fedora Linux 40 (Workstation)");
    EXPECT_EQ(os["X"], "a \"b\"");
    EXPECT_EQ(os.count(""), 0u);

    // The country is the two-letter part after the last underscore, put in capitals, with encoding
    // and modifier removed: zh_Hans_CN gives CN and pt_br gives BR. A numeric region such as 419,
    // or one with a digit like E1, gives an empty string.
    struct Caso {
        const char* locale;
        const char* pais;
    } casos[] = {{"es_ES.UTF-8", "ES"}, {"de_AT@euro", "AT"}, {"pt_br", "BR"},   {"C", ""},        {"C.UTF-8", ""},
                 {"POSIX", ""},       {"en", ""},            {"es_419.UTF-8", ""}, {"zh_Hans_CN", "CN"}, {"es_E1", ""}};
    for (const auto& c : casos) EXPECT_EQ(plataforma::pais_de_locale(c.locale), c.pais) << c.locale;
}

TEST(Inventario, edid_y_edid_decode_coinciden) {
    std::string e = eq::edid("GSM", 0x5BBF, 60, 34, "LG ULTRAGEAR");
    auto r = plataforma::leer_edid(e);
    ASSERT_TRUE(r);
    // The code is the maker's three letters followed by the product number in hexadecimal.
    EXPECT_EQ(r->codigo, "GSM5BBF");
    EXPECT_EQ(r->fabricante, "GSM");
    EXPECT_EQ(r->nombre, "LG ULTRAGEAR");
    EXPECT_EQ(r->ancho_cm, 60u);
    EXPECT_EQ(r->alto_cm, 34u);
    // An EDID base block is 128 bytes. One byte less is refused, and so are 128 zeros, which have
    // the right length but not the fixed header.
    EXPECT_FALSE(plataforma::leer_edid(e.substr(0, 127)));
    EXPECT_FALSE(plataforma::leer_edid(std::string(128, '\0')));

    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "edid.bin", e);
    auto d = salida_de("edid-decode " + comillas(tmp / "edid.bin"));
    ASSERT_TRUE(d) << "edid-decode is one of the test dependencies";
    EXPECT_NE(d->find("Manufacturer: GSM"), std::string::npos) << *d;
    EXPECT_NE(d->find("Model: 23487"), std::string::npos) << *d;  // 0x5BBF
    EXPECT_NE(d->find("Maximum image size: 60 cm x 34 cm"), std::string::npos) << *d;
    EXPECT_NE(d->find("Display Product Name: 'LG ULTRAGEAR'"), std::string::npos) << *d;
}

TEST(Inventario, smbios_y_dmidecode_coinciden) {
    std::string tabla = eq::smbios_memoria(0x40, 0, 2, 0, 0, "", "") +
                        eq::smbios_memoria(0x41, 16384, 34, 5600, 5200, "SK Hynix", "HMCG88AEBSA095N") +
                        std::string("\x7f\x04\xff\xfe\0\0", 6);
    // dmidecode reads a dump of its own: a 3.x entry point whose table address is 32.
    std::string ep(24, '\0');
    ep.replace(0, 5, "_SM3_");
    // The entry point gives its own length, 0x18 = 24, then version 3.2. The table's size is
    // little-endian from byte 12, and only its low two bytes are filled in, so the table must stay
    // below 65536 bytes.
    ep[6] = 0x18;
    ep[7] = 3;
    ep[8] = 2;
    ep[10] = 1;
    ep[12] = static_cast<char>(tabla.size() & 0xFF);
    ep[13] = static_cast<char>(tabla.size() >> 8);
    ep[16] = 32;
    // All 24 bytes must add up to 0 modulo 256. Byte 5 is still 0 while the sum is taken, so it
    // has to be filled in last. A sum of 700 leaves 188, and the checksum is 68; the outer modulo
    // turns 256 into 0 when nothing is left over.
    unsigned suma = 0;
    for (char c : ep) suma += static_cast<unsigned char>(c);
    ep[5] = static_cast<char>((256 - suma % 256) % 256);
    apoyo::CarpetaTemporal tmp;
    // The 24-byte entry point and 8 bytes of padding put the table at offset 32, the address
    // written in byte 16.
    apoyo::escribir(tmp / "dmi.bin", ep + std::string(8, '\0') + tabla);
    // The full path is given because /usr/sbin is often not in an ordinary user's PATH. Type 17 is
    // the memory device.
    auto d = salida_de("/usr/sbin/dmidecode -t 17 --from-dump " + comillas(tmp / "dmi.bin"));
    ASSERT_TRUE(d) << "dmidecode is one of the test dependencies";

    auto m = plataforma::modulos_smbios(tabla);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(d->find("Size: " + std::to_string(m[0].bytes >> 30) + " GB"), std::string::npos) << *d;
    EXPECT_NE(d->find("Type: DDR5"), std::string::npos) << *d;
    // This text is also the end of the "Configured Memory Speed" line, so the fixture needs two
    // different speeds: with equal ones, that line alone would satisfy both checks.
    EXPECT_NE(d->find("Speed: " + std::to_string(m[0].max) + " MT/s"), std::string::npos) << *d;
    EXPECT_NE(d->find("Configured Memory Speed: " + std::to_string(m[0].mts) + " MT/s"), std::string::npos) << *d;
    EXPECT_NE(d->find("Manufacturer: " + m[0].marca), std::string::npos) << *d;
    EXPECT_NE(d->find("Part Number: " + m[0].modelo), std::string::npos) << *d;
    // dmidecode lists the empty slot, while modulos_smbios leaves it out; this confirms that the
    // fixture's first structure really reads as empty.
    EXPECT_NE(d->find("Size: No Module Installed"), std::string::npos) << *d;
}

TEST(Inventario, usos_de_los_descriptores_hid) {
    using plataforma::UsoHid;
    // Building from a byte list keeps the zero bytes, at which a plain string literal would be cut
    // short.
    auto d = [](std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); };
    // Each expected pair is usage page and usage. In the extended case the four bytes 04 00 01 00
    // hold both, usage 4 in the low half and page 1 in the high half. In the long item, the byte
    // after 0xFE gives the data length, 2, so AA and BB are passed over and reading goes on at 05
    // 01.
    struct Caso {
        const char* que;
        std::string descriptor;
        std::vector<UsoHid> usos;
    } casos[] = {
        {"gamepad", eq::kDescriptorMando, {{0x01, 0x05}}},
        {"keyboard", eq::kDescriptorTeclado, {{0x01, 0x06}}},
        {"maker's page", eq::kDescriptorFabricante, {{0xFF00, 0x01}}},
        // A keyboard with a consumer-control collection beside it; the physical collection inside
        // the first is no device of its own.
        {"two at the top, one nested",
         d({0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0xC0, 0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0}),
         {{0x01, 0x06}, {0x0C, 0x01}}},
        {"joystick by extended usage", d({0x0B, 0x04, 0x00, 0x01, 0x00, 0xA1, 0x01, 0xC0}), {{0x01, 0x04}}},
        // A collection that is not an application one (logical, 2) lists nothing.
        {"logical at the top", d({0x05, 0x01, 0x09, 0x05, 0xA1, 0x02, 0xC0}), {}},
        {"page restored by pop",
         d({0x05, 0x01, 0xA4, 0x05, 0x0C, 0xB4, 0x09, 0x05, 0xA1, 0x01, 0xC0}),
         {{0x01, 0x05}}},
        {"long item skipped", d({0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0}), {{0x01, 0x04}}},
        {"cut inside an item", d({0x05, 0x01, 0x09, 0x05, 0xA1}), {}},
        // Some keyboards put the page after the usage: the page in force at the collection counts.
        {"usage before its page", d({0x09, 0x05, 0x05, 0x01, 0xA1, 0x01, 0xC0}), {{0x01, 0x05}}},
        {"empty", "", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::usos_hid(c.descriptor), c.usos) << c.que;
}

// The three fixture machines give their pass object exactly.
TEST(Inventario, equipos_de_ejemplo_dan_su_consulta) {
    struct Caso {
        const char* nombre;
        eq::Equipo (*construir)(const fs::path&);
    } casos[] = {{"linux_escritorio", eq::escritorio}, {"linux_portatil", eq::portatil}, {"linux_steam_deck", eq::steam_deck}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina maquina;
        apoyo::CarpetaTemporal raiz;
        // The PCI names come from Debian's list, read where the host keeps it.
        fs::create_directories(raiz / "usr/share/hwdata");
        // The root is a temporary folder, so the list has to be linked in at the place where it is
        // looked up below that root.
        fs::create_symlink("/usr/share/hwdata/pci.ids", raiz / "usr/share/hwdata/pci.ids");
        auto e = c.construir(raiz.ruta());
        for (const auto& [k, v] : e.variables) maquina.entorno().fijar_variable(k, v);
        // Locale variables that the fixture doesn't set are emptied, so that the host's own
        // language can't change the country in the result.
        for (const char* k : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (std::none_of(e.variables.begin(), e.variables.end(), [&](const auto& p) { return p.first == k; }))
                maquina.entorno().fijar_variable(k, "");
        auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
        monitores->fijar(e.monitores);
        // The inventory is given only a root, so the doubles reach it through the process-wide
        // setters and must be in place before the query.
        plataforma::fijar_monitores(monitores);
        auto bluetooth = std::make_shared<plataforma::prueba::BluetoothFalso>();
        bluetooth->fijar(e.bluetooth);
        plataforma::fijar_bluetooth(bluetooth);
        Json consulta = plataforma::inventario_linux(raiz.ruta())->consulta_sistema();
        // Taken out straight after the query, since they would otherwise stay in place for later
        // tests in the same process.
        plataforma::fijar_monitores(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        std::string esperado = apoyo::leer(fs::path(apoyo::carpeta_fixtures()) / "hw" / (std::string(c.nombre) + ".consulta.json"));
        // The comparison is on text, so key order and indentation count as well as values. The
        // stored file ends in a newline, which the writer doesn't add.
        EXPECT_EQ(nucleo::json::escribir(consulta, nucleo::json::Formato::bonito) + "\n", esperado);
    }
}

// The record counts the machine's cores: a program started under a processor set (taskset, a
// container's cgroup) still reports every core the PC has.
TEST(Inventario, los_nucleos_son_los_de_la_maquina_y_no_los_del_conjunto_del_proceso) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal raiz;
    auto e = eq::escritorio(raiz.ruta());
    for (const auto& [k, v] : e.variables) maquina.entorno().fijar_variable(k, v);
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    plataforma::fijar_monitores(monitores);
    auto bluetooth = std::make_shared<plataforma::prueba::BluetoothFalso>();
    plataforma::fijar_bluetooth(bluetooth);
    // The lists allow 32, 3 and 1 processors. The counts must stay at 16 cores and 32 threads for
    // all three.
    for (const char* permitidos : {"0-31", "3-5", "7"}) {
        apoyo::escribir(raiz / "proc/self/status",
                        std::string("Name:\tkestrun\nCpus_allowed_list:\t") + permitidos + "\nMems_allowed:\t1\n");
        Json consulta = plataforma::inventario_linux(raiz.ruta())->consulta_sistema();
        EXPECT_EQ(consulta["cpu"]["nucleos"], 16) << permitidos;
        EXPECT_EQ(consulta["cpu"]["hilos"], 32) << permitidos;
    }
    plataforma::fijar_monitores(nullptr);
    plataforma::fijar_bluetooth(nullptr);
}

// The sound cards present in a tree: those with a USB device behind them, composite or not; the
// built-in chip and the cards' other nodes are left out.
TEST(AparatosSonido, tarjetas_usb_de_un_arbol) {
    apoyo::CarpetaTemporal raiz;
    eq::escritorio(raiz.ruta());
    eq::Arbol a(raiz.ruta());
    // This card hangs from a PCI device with no USB device above it, so it must give no row.
    a.sonido("sys/devices/pci0000:00/0000:00:1f.3", "card0");
    std::string dongle = a.usb({"pci0000:00/0000:00:14.0/usb1/1-7", 0x046D, 0x0AF7, "G435 Wireless Gaming Headset", "2042BC", 1});
    a.sonido(a.interfaz(dongle, 0), "card4");
    // A second node of the same card, which must not produce a second row for the dongle.
    a.enlace("sys/class/sound/controlC4", a.interfaz(dongle, 0) + "/sound/card4/controlC4");
    std::vector<std::string> filas;
    for (const auto& f : plataforma::aparatos_sonido_linux(raiz.ruta())->tarjetas_usb()) filas.push_back(nucleo::json::escribir(f));
    // The first card comes from the desktop fixture and is one interface of a composite device:
    // its id carries MI_00 and its parent is the whole device. The dongle has a single interface,
    // so id and parent are the same.
    EXPECT_EQ(filas, (std::vector<std::string>{
                         R"({"id":"USB\\VID_1038&PID_12AD&MI_00\\1-5:1.0","nombre":"SteelSeries Arctis 7","bus":"SteelSeries Arctis 7",)"
                         R"("padre":"USB\\VID_1038&PID_12AD\\1-5","nombre_padre":"SteelSeries Arctis 7"})",
                         R"({"id":"USB\\VID_046D&PID_0AF7\\2042BC","nombre":"G435 Wireless Gaming Headset","bus":"G435 Wireless Gaming Headset",)"
                         R"("padre":"USB\\VID_046D&PID_0AF7\\2042BC","nombre_padre":"G435 Wireless Gaming Headset"})"}));
    apoyo::CarpetaTemporal vacia;
    EXPECT_TRUE(plataforma::aparatos_sonido_linux(vacia.ruta())->tarjetas_usb().empty());
}

TEST(AparatosSonido, fila_de_un_aparato_bluetooth) {
    struct Caso {
        const char* que;
        plataforma::DispositivoBluetooth d;
        // Empty when the device must give no row: without an address, without an audio service, or
        // when it is an input device, even if it also plays sound.
        std::optional<std::string> fila;
    };
    const Caso casos[] = {
        {"music sink, with its Device ID",
         eq::bt("14:3F:A6:01:02:03", "WH-1000XM4", "audio-headset", "bluetooth:v054Cp0D58d0510", {"0000110b", "0000111e"}, true, false),
         R"({"id":"BTHENUM\\{0000110B-0000-1000-8000-00805F9B34FB}_VID&0001054C_PID&0D58\\143FA6010203","nombre":"WH-1000XM4",)"
         R"("bus":"WH-1000XM4","padre":"BTHENUM\\DEV_143FA6010203","nombre_padre":"WH-1000XM4"})"},
        {"calls only, no Device ID", eq::bt("00:1e:7c:12:34:56", "Car Kit", "audio-card", "", {"0000111e"}, true, true),
         R"({"id":"BTHHFENUM\\BTHHFPAUDIO\\001E7C123456","nombre":"Car Kit","bus":"Car Kit","padre":"BTHENUM\\DEV_001E7C123456",)"
         R"("nombre_padre":"Car Kit"})"},
        {"an input device that also plays sound",
         eq::bt("A0:AB:51:5E:6F:70", "DualSense Wireless Controller", "input-gaming", "", {"00001124", "0000110b"}, true, true), std::nullopt},
        {"no audio service", eq::bt("F4:73:35:AA:BB:CC", "Keyboard K380", "input-keyboard", "", {"00001200"}, true, true), std::nullopt},
        {"no address", eq::bt("", "Auriculares", "audio-headset", "", {"0000110b"}, true, true), std::nullopt},
    };
    // Rows are compared as JSON text, so key order matters, and an absent row matches only an
    // expected absence.
    for (const auto& c : casos) {
        auto f = plataforma::fila_sonido_bluetooth(c.d);
        EXPECT_EQ(f ? std::optional(nucleo::json::escribir(*f)) : std::nullopt, c.fila) << c.que;
    }
}

// This machine, whatever it has: the pass ends, well within the scan's bound, with every key.
TEST(Inventario, en_este_equipo) {
    plataforma::prueba::Maquina maquina;
    // A steady clock, so that a change of the system time during the query can't affect the limit.
    auto antes = std::chrono::steady_clock::now();
    Json c = plataforma::inventario_linux()->consulta_sistema();
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(30));
    // Both the set of keys and their order are compared, so a key added to the query, removed or
    // moved has to be changed here too.
    std::vector<std::string> claves;
    for (auto it = c.begin(); it != c.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"cpu", "gpus", "ram", "discos", "bateria", "chasis", "ram_kb", "so", "build",
                                                "sistema", "fabricante", "modelo", "tipo", "placa", "bios", "pantallas", "bars",
                                                "monitores", "tamanos", "pais", "paginacion", "paginacion_auto", "red",
                                                "perifericos", "mandos", "cascos"}));
    EXPECT_FALSE(c["build"].get<std::string>().empty());
    EXPECT_GT(c["ram_kb"].get<std::uint64_t>(), 0u);
}

}  // namespace
