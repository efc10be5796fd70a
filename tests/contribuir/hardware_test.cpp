// The hardware record: what each sharing switch blanks, the shape that travels, the copy that
// tells a changed machine from an unchanged one, and the fingerprint of every record.
#include "contribuir/hardware.hpp"

#include <gtest/gtest.h>

#include <set>

#include "contribuir/metricas.hpp"

namespace {

using contribuir::Metricas;

// A profile as hw.json holds it, every field filled in.
const char* kPerfil = R"({"fecha":1750000000,"cpu_marca":"AMD","cpu_modelo":"AMD Ryzen 7 7800X3D","cpu_nucleos":8,"cpu_hilos":16,"gpu_marca":"AMD","gpu_modelo":"AMD Radeon RX 7800 XT","gpu_vram_gb":16.0,"gpu_w":263,"gpus":"AMD Radeon RX 7800 XT","gpu_rebar":true,"gpu_sin_controlador":"","ram_gb":32,"ram_tipo":"DDR5","ram_mts":6000,"ram_cl":30,"ram_tiempos":"30-38-38-96","ram_marca":"Kingston","ram_modelo":"KF560C30","ram_modulos":2,"ram_mezclada":false,"so":"Linux","so_build":"6.1","sistema":"Debian 12","nvme_n":1,"nvme_gb":1000,"ssd_n":1,"ssd_gb":500,"hdd_n":1,"hdd_gb":2000,"discos":[{"tipo":"NVMe","modelo":"WD Black SN850X","gb":1000}],"steam_deck":false,"portatil":true,"pantalla":"2560x1440","pantalla_hz":165,"pantalla_modelo":"LG 27GP850","pantalla_pulgadas":27.0,"pantalla_panel":"IPS","teclado":"Keychron K2","raton":"Logitech G305","mandos":"DualSense","cascos":"HyperX Cloud II","red_tipo":"ethernet","red_enlace_mbps":1000,"red_bajada_mbps":930.5,"red_subida_mbps":40.25,"red_ping_ms":8.5,"red_fecha":1749990000,"pais":"ES","memoria_virtual_gb":8.5,"memoria_virtual_auto":true,"pantallas":"2560x1440@165, 1920x1080@60","monitores":[{"codigo":"GSM5BBF","modelo":"LG 27GP850","resolucion":"2560x1440","hz":165,"principal":true,"pulgadas":27.0,"panel":"IPS"},{"codigo":"DEL4123","modelo":"DELL P2419H","resolucion":"1920x1080","hz":60,"principal":false,"pulgadas":23.8,"panel":""}],"placa_marca":"ASUS","placa_modelo":"ROG STRIX B650E-F","bios_version":"1809","bios_fecha":"2024-01-01","tienda":false,"gpu_ensamblador":"Sapphire","gpu_ensamblador_modelo":"PULSE","gpu_subsys":"1DA2:E471"})";

// The result of analizar is dereferenced without a check, so kPerfil has to stay valid JSON.
// Parsing again on each call gives the caller a fresh object it can change without touching what
// other tests compare against.
Json perfil() { return *nucleo::json::analizar(kPerfil); }

// reducir_hw works in place on its argument, so this hands it a fresh profile and returns what is
// left of it under the switches in m.
Json reducido(const Metricas& m) {
    Json j = perfil();
    contribuir::reducir_hw(j, m);
    return j;
}

// Taking a pointer to member lets the table of cases below name a switch as data. The other
// switches keep their defaults, which the first test shows to mean that everything is shared.
Metricas sin(bool Metricas::*campo) {
    Metricas m;
    m.*campo = false;
    return m;
}

// A vector, not a set, because the order of the keys is part of what is compared: two objects with
// equal keys in a different order must fail.
std::vector<std::string> claves(const Json& j) {
    std::vector<std::string> r;
    for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
    return r;
}

// The keys whose values differ between two objects with the same keys.
std::set<std::string> cambiadas(const Json& a, const Json& b) {
    std::set<std::string> r;
    // The keys of a drive the loop. A key found in b alone goes unnoticed and one absent from b
    // makes at() throw, hence the demand for equal keys.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!nucleo::json::iguales(it.value(), b.at(it.key()))) r.insert(it.key());
    return r;
}

}  // namespace

TEST(HardwareRecord, con_todo_compartido_el_objeto_es_el_perfil) {
    EXPECT_TRUE(nucleo::json::iguales(reducido(Metricas{}), perfil()));
}

TEST(HardwareRecord, cada_interruptor_apagado_deja_en_blanco_su_grupo) {
    // gpu_sin_controlador, ram_mezclada, steam_deck and tienda are absent from this set: with the
    // hardware switch off they come out just as the profile has them, empty or false, so the
    // comparison sees no change. A new hardware field whose blank differs from its profile value
    // has to be added here.
    const std::set<std::string> equipo = {
        "cpu_marca", "cpu_modelo", "cpu_nucleos", "cpu_hilos", "gpu_marca", "gpu_modelo", "gpu_vram_gb", "gpu_w",
        "gpus", "gpu_rebar", "ram_gb", "ram_tipo", "ram_mts", "ram_cl", "ram_tiempos", "ram_marca", "ram_modelo",
        "ram_modulos", "so", "so_build", "sistema", "nvme_n", "nvme_gb", "ssd_n", "ssd_gb", "hdd_n", "hdd_gb",
        "discos", "portatil", "memoria_virtual_gb", "memoria_virtual_auto", "placa_marca", "placa_modelo",
        "bios_version", "bios_fecha", "gpu_ensamblador", "gpu_ensamblador_modelo", "gpu_subsys"};
    struct Caso {
        bool Metricas::*campo;
        std::set<std::string> blancas;
    };
    // The sets are exact, so blanking a key too many fails just like blanking one too few. The
    // four switches with an empty set must leave the hardware record untouched.
    const Caso casos[] = {
        {&Metricas::hardware, equipo},
        {&Metricas::pantallas,
         {"pantalla", "pantalla_hz", "pantalla_modelo", "pantalla_pulgadas", "pantalla_panel", "pantallas", "monitores"}},
        {&Metricas::perifericos, {"teclado", "raton", "mandos", "cascos"}},
        {&Metricas::red,
         {"red_tipo", "red_enlace_mbps", "red_bajada_mbps", "red_subida_mbps", "red_ping_ms", "red_fecha"}},
        {&Metricas::pais, {"pais"}},
        {&Metricas::rutas, {}},
        {&Metricas::partidas, {}},
        {&Metricas::bench, {}},
        {&Metricas::aimvyr, {}},
    };
    for (const auto& c : casos) {
        const Json j = reducido(sin(c.campo));
        SCOPED_TRACE(nucleo::json::escribir(j));
        // Blanking keeps the key in its place. This also establishes what cambiadas needs before
        // the next line calls it.
        EXPECT_EQ(claves(j), claves(perfil()));
        EXPECT_EQ(cambiadas(perfil(), j), c.blancas);
    }

    // Blank is the field's own zero: integers stay integers and floats floats.
    const Json sin_equipo = reducido(sin(&Metricas::hardware));
    // The written text is compared because it tells 0 from 0.0, a difference that comparing the
    // numbers would hide.
    EXPECT_EQ(nucleo::json::escribir(sin_equipo["cpu_nucleos"]), "0");
    EXPECT_EQ(nucleo::json::escribir(sin_equipo["gpu_vram_gb"]), "0.0");
    // The blank depends on the field and not just on its JSON type: gpu_rebar goes to null while
    // portatil, also a boolean, goes to false.
    EXPECT_EQ(sin_equipo["gpu_w"], nullptr);
    EXPECT_EQ(sin_equipo["gpu_rebar"], nullptr);
    EXPECT_EQ(sin_equipo["cpu_modelo"], "");
    EXPECT_EQ(sin_equipo["discos"], Json::array());
    EXPECT_EQ(sin_equipo["portatil"], false);
    // What the user did not hide travels: the displays, peripherals, network type and link.
    EXPECT_EQ(sin_equipo["monitores"].size(), 2u);
    EXPECT_EQ(sin_equipo["red_tipo"], "ethernet");
    EXPECT_EQ(sin_equipo["pais"], "ES");
    // With the network switch off the speed becomes null but the date becomes the integer 0, the
    // value separar_hw later hands on as its red_fecha.
    const Json sin_red = reducido(sin(&Metricas::red));
    EXPECT_EQ(sin_red["red_bajada_mbps"], nullptr);
    EXPECT_EQ(nucleo::json::escribir(sin_red["red_fecha"]), "0");
    EXPECT_EQ(reducido(sin(&Metricas::pantallas))["monitores"], Json::array());
}

TEST(HardwareRecord, un_perfil_incompleto_da_los_61_campos_en_su_orden) {
    Json j = *nucleo::json::analizar(R"({"pais":"ES","nuevo":1,"cpu_modelo":"X"})");
    contribuir::reducir_hw(j, Metricas{});
    // The input has pais first and an unknown key second, yet the result follows the profile's
    // order. Absent fields are added with their blank, such as null for ram_cl, and unknown keys
    // are dropped.
    EXPECT_EQ(claves(j), claves(perfil()));
    EXPECT_EQ(j["cpu_modelo"], "X");
    EXPECT_EQ(j["ram_cl"], nullptr);
    EXPECT_FALSE(j.contains("nuevo"));
}

TEST(HardwareRecord, el_registro_que_viaja_tiene_46_claves_en_orden) {
    // Of the 61 fields, 46 stay in registro. The two speeds, the ping and their date move to
    // members of their own, and the rest are left out: the profile's fecha, the flat display
    // fields, ram_tiempos, ram_mezclada, gpu_rebar and gpu_sin_controlador.
    auto p = contribuir::separar_hw(reducido(Metricas{}));
    EXPECT_EQ(claves(p.registro),
              (std::vector<std::string>{
                  "cpu_marca", "cpu_modelo", "cpu_nucleos", "cpu_hilos", "gpu_marca", "gpu_modelo", "gpu_vram_gb",
                  "gpu_w", "gpus", "ram_gb", "ram_tipo", "ram_mts", "ram_cl", "ram_marca", "ram_modelo",
                  "ram_modulos", "so", "so_build", "sistema", "nvme_n", "nvme_gb", "ssd_n", "ssd_gb", "hdd_n",
                  "hdd_gb", "discos", "steam_deck", "portatil", "teclado", "raton", "mandos", "cascos", "red_tipo",
                  "red_enlace_mbps", "pais", "memoria_virtual_gb", "memoria_virtual_auto", "monitores",
                  "placa_marca", "placa_modelo", "bios_version", "bios_fecha", "tienda", "gpu_ensamblador",
                  "gpu_ensamblador_modelo", "gpu_subsys"}));
    EXPECT_EQ(p.red_fecha, 1749990000u);
    EXPECT_EQ(nucleo::json::escribir(p.bajada), "930.5");
    EXPECT_EQ(nucleo::json::escribir(p.subida), "40.25");
    EXPECT_EQ(nucleo::json::escribir(p.ping), "8.5");

    // No measurement shared: nothing for the network record.
    auto sin_red = contribuir::separar_hw(reducido(sin(&Metricas::red)));
    EXPECT_EQ(sin_red.red_fecha, 0u);
    EXPECT_EQ(sin_red.bajada, nullptr);
}

TEST(HardwareRecord, la_huella_es_la_del_texto_compacto) {
    const Json registro = contribuir::separar_hw(reducido(Metricas{})).registro;
    // The SHA-256 of the comparable copy's compact text, worked out apart from this code.
    EXPECT_EQ(contribuir::huella_registro(contribuir::hw_comparable(registro)), "14ab69bf1c294e484589490e");

    // The full record, not its comparable copy, is hashed here. A fingerprint is 24 lowercase hex
    // digits, which is 96 bits of a digest.
    const std::string h = contribuir::huella_registro(registro);
    EXPECT_EQ(h.size(), 24u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The walked path and the folder summary are never part of what a record is.
    Json con_ruta = registro;
    con_ruta["_ruta"] = "/home/ana/.local/share/Juego";
    con_ruta["contenido"] = Json{{"files", 3}};
    // Location records carry _ruta when they come out of registros_de_juegos, and their
    // fingerprints are checked against those already sent. If the path entered the hash, the same
    // place would look new after a move on disk.
    EXPECT_EQ(contribuir::huella_registro(con_ruta), h);
    // Key order counts.
    EXPECT_NE(contribuir::huella_registro(*nucleo::json::analizar(R"({"b":1,"a":2})")),
              contribuir::huella_registro(*nucleo::json::analizar(R"({"a":2,"b":1})")));
    // A value that is not an object has no keys to leave out and still has to give a fingerprint
    // of the usual length.
    EXPECT_EQ(contribuir::huella_registro("texto").size(), 24u);
}

TEST(HardwareRecord, la_copia_comparable_ignora_lo_que_cambia_de_un_dia_a_otro) {
    const Json base = contribuir::separar_hw(reducido(Metricas{})).registro;
    auto huella = [](const Json& r) { return contribuir::huella_registro(contribuir::hw_comparable(r)); };
    Json otra = base;
    otra["red_tipo"] = "wifi";
    otra["red_enlace_mbps"] = 300;
    otra["memoria_virtual_gb"] = 32.0;
    otra["memoria_virtual_auto"] = false;
    // Monitor 1 has principal set to false, so its refresh rate may change without making this a
    // different machine. Monitor 0 is the main one, and its change from 165 to 144 below must
    // alter the fingerprint.
    otra["monitores"][1]["hz"] = 75;
    EXPECT_EQ(huella(otra), huella(base));
    otra["monitores"][0]["hz"] = 144;
    EXPECT_NE(huella(otra), huella(base));

    // No main monitor: the copy's list is empty; odd elements are dropped.
    Json sin_principal = base;
    sin_principal["monitores"][0]["principal"] = false;
    EXPECT_EQ(contribuir::hw_comparable(sin_principal)["monitores"], Json::array());
    Json raros = base;
    // Three elements go in: a number, an object whose principal is the string "true", and one
    // whose principal is the boolean true. The last alone survives, so the flag is checked by type
    // and not by how it reads.
    raros["monitores"] = Json::array({1, Json{{"principal", "true"}}, Json{{"principal", true}, {"hz", 60}}});
    EXPECT_EQ(nucleo::json::escribir(contribuir::hw_comparable(raros)["monitores"]), R"([{"principal":true,"hz":60}])");
    // Input that is not an object comes back as it was instead of failing.
    EXPECT_EQ(contribuir::hw_comparable(Json(3)), Json(3));
}
