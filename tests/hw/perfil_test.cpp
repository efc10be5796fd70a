/*
 * Covers the life of a hardware profile: writing it as JSON, reading it back strictly, caching it
 * in a state, changing a monitor's panel and building it from a stored system query. Most tests
 * compare written text, since that is what ends up in hw.json. Those that touch the disk create a
 * test machine first and then ask for the data folder. The last test compares hardware names and
 * session hardware with this machine's.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "apoyo/contexto.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "hw/equipo.hpp"
#include "hw/escanear.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// The result is dereferenced unchecked, so this is for files that must hold valid JSON.
Json leer_json(const fs::path& ruta) { return *nucleo::json::analizar(apoyo::leer(ruta)); }

// A machine that answers a fixed pass at once.
class MaquinaFija final : public hw::Maquina {
public:
    explicit MaquinaFija(Json c, std::optional<std::uint32_t> w = std::nullopt) : c_(std::move(c)), w_(w) {}
    Json consulta_sistema() override { return c_; }
    std::optional<std::uint32_t> potencia_nvidia() override {
        // The count lets a test see whether the scan asked for the power limit at all, which the
        // returned value alone would not show.
        ++preguntas_potencia;
        return w_;
    }
    bool tienda() override { return false; }
    int preguntas_potencia = 0;

private:
    Json c_;
    std::optional<std::uint32_t> w_;
};

// Fields not set here keep their defaults, and tests rely on that: red_subida_mbps stays absent
// and is written as null, and pantalla_panel starts empty although the main monitor has a panel.
hw::Hw ejemplo() {
    hw::Hw h;
    h.fecha = 1750000000;
    h.cpu_marca = "AMD";
    h.cpu_modelo = "AMD Ryzen 7 7800X3D";
    h.gpu_vram_gb = 11.9f;
    h.gpu_w = 200;
    h.gpu_rebar = true;
    h.red_bajada_mbps = 512.3f;
    h.discos = {{"NVMe", "Samsung 990 PRO", 2000}};
    h.monitores = {{"GSM5BBF", "LG ULTRAGEAR", "2560x1440", 165, true, 27, "IPS"},
                   {"DEL41A8", "DELL P2419H", "1920x1080", 60, false, 24, ""}};
    h.pantalla_pulgadas = 27;
    return h;
}

TEST(Perfil, el_registro_vuelve_igual_y_los_flotantes_salen_cortos) {
    hw::Hw h = ejemplo();
    std::string texto = hw::texto_hw(h);
    // The nearest float to 11.9 is about 11.8999996, and a plain widening to double would print
    // those digits. The writer has to give the shortest text that stands for the float.
    EXPECT_NE(texto.find("\"gpu_vram_gb\": 11.9,"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\"red_bajada_mbps\": 512.3,"), std::string::npos);
    EXPECT_NE(texto.find("\"red_subida_mbps\": null,"), std::string::npos);
    auto leido = hw::registro_hw(*nucleo::json::analizar(texto));
    ASSERT_TRUE(leido) << leido.mensaje();
    // Writing, reading and writing again must give the same text, which catches a field that is
    // written but not read.
    EXPECT_EQ(hw::texto_hw(*leido), texto);
    // The keys in their order, all of them.
    Json j = h;
    ASSERT_EQ(j.size(), 61u);
    // "fecha" comes first although "cpu_marca" sorts before it, so this also fails if the JSON
    // type starts sorting its keys.
    EXPECT_EQ(j.begin().key(), "fecha");
    EXPECT_EQ((--j.end()).key(), "gpu_subsys");
}

// JSON has no infinity or NaN, so all three become null. The way back depends on the field: a
// plain float reads null as NaN, an optional one reads it as absent.
TEST(Perfil, un_flotante_infinito_se_escribe_como_null) {
    hw::Hw h;
    h.gpu_vram_gb = std::numeric_limits<float>::infinity();
    h.red_ping_ms = -std::numeric_limits<float>::infinity();
    h.pantalla_pulgadas = std::numeric_limits<double>::quiet_NaN();
    Json j = h;
    EXPECT_TRUE(j["gpu_vram_gb"].is_null());
    EXPECT_TRUE(j["red_ping_ms"].is_null());
    EXPECT_TRUE(j["pantalla_pulgadas"].is_null());
    auto leido = hw::registro_hw(j);
    ASSERT_TRUE(leido);
    EXPECT_TRUE(std::isnan(leido->gpu_vram_gb));
    EXPECT_FALSE(leido->red_ping_ms.has_value());
}

TEST(Perfil, textos_no_validos_se_escriben_sustituidos) {
    hw::Hw h;
    // Neither 0xFF nor 0xFE can occur in UTF-8, and each becomes its own replacement character, EF
    // BF BD, so two bad bytes give two marks.
    h.gpu_modelo = "GeForce \xFF\xFE";
    // 0xC3 opens a two-byte character that never gets its second byte. This text sits inside a
    // list, so the substitution must reach nested fields too.
    h.monitores = {{"A\xC3", "", "", 0, true, 0, ""}};
    std::string texto;
    ASSERT_NO_THROW(texto = hw::texto_hw(h));
    EXPECT_NE(texto.find("GeForce \xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
}

// An empty object or list is a profile with every field at its default, and unknown keys are
// passed over. A known key with a value of the wrong type rejects the whole profile.
TEST(Perfil, el_lector_rechaza_lo_que_no_es_un_perfil) {
    struct Caso {
        const char* texto;
        bool vale;
    } casos[] = {{"{}", true},
                 {R"({"cpu_modelo": "X", "otra": 1})", true},
                 {"[]", true},
                 {"\"hw\"", false},
                 {"null", false},
                 {R"({"cpu_hilos": -1})", false},
                 {R"({"cpu_hilos": 1.5})", false},
                 {R"({"gpu_vram_gb": "1"})", false},
                 {R"({"discos": [{"gb": "x"}]})", false},
                 {R"({"monitores": {}})", false}};
    // These texts are all well-formed JSON, so the parse result can be dereferenced and a refusal
    // comes from registro_hw itself.
    for (const auto& c : casos) EXPECT_EQ(static_cast<bool>(hw::registro_hw(*nucleo::json::analizar(c.texto))), c.vale) << c.texto;
}

TEST(Perfil, tipos_del_lector_estricto) {
    struct Caso {
        std::string texto;
        bool vale;
    };
    // Every field in order, as the array form holds them; one more is one too many.
    Json lista = Json::array();
    // Iterating over a JSON object yields its values without the keys, which makes this the list
    // form of a default profile.
    for (const auto& v : Json(hw::Hw{})) lista.push_back(v);
    ASSERT_EQ(lista.size(), 61u);
    const std::string justo = nucleo::json::escribir(lista);
    lista.push_back(0);
    const std::string largo = nucleo::json::escribir(lista);
    // Whole-number fields refuse 8.0 and 8e0 although their value is whole. The range is the
    // field's own: 4294967295 fits 32 bits and 4294967296 does not, while "fecha" takes the
    // largest 64-bit value. Null is accepted where a field can be absent or is a float, not for
    // texts or lists. A repeated known key is an error, also inside a monitor, and an unknown key
    // may hold nested values.
    const Caso casos[] = {
        {R"({"cpu_nucleos": 8.0})", false},
        {R"({"cpu_nucleos": 8e0})", false},
        {R"({"cpu_nucleos": -1})", false},
        {R"({"cpu_nucleos": "8"})", false},
        {R"({"cpu_nucleos": 4294967295})", true},
        {R"({"cpu_nucleos": 4294967296})", false},
        {R"({"fecha": 18446744073709551615})", true},
        {R"({"gpu_vram_gb": 8})", true},
        {R"({"gpu_w": null})", true},
        {R"({"cpu_marca": null})", false},
        {R"({"monitores": null})", false},
        {R"({"discos": null})", false},
        {R"({"ram_mezclada": 0})", false},
        {R"({"cpu_marca": "A", "cpu_marca": "A"})", false},
        {R"({"monitores": [{"hz": 60, "nuevo": [1, {"x": 2}]}]})", true},
        {R"({"monitores": [{"hz": 60, "hz": 60}]})", false},
        {R"({"discos": [["NVMe", "X", 1000]]})", true},
        {R"({"discos": [["NVMe", "X", 1000, 4]]})", false},
        {R"({"discos": [{"gb": 1}, 3]})", false},
        {R"(["1750000000", "AMD"])", false},
        {"\xEF\xBB\xBF{}", false},
        {"{} x", false},
        {justo, true},
        {largo, false},
    };
    for (const auto& c : casos) {
        auto j = nucleo::json::analizar(c.texto);
        // A refusal may come from the parser, as with a byte order mark or text after the closing
        // brace, or from the profile reader. The && keeps an empty parse result from being
        // dereferenced.
        const bool vale = j && static_cast<bool>(hw::registro_hw(*j));
        EXPECT_EQ(vale, c.vale) << c.texto;
    }
}

// In list form the position names the field, so two values fill "fecha" and "cpu_marca" and the
// rest keep their defaults.
TEST(Perfil, formas_de_objeto_y_de_lista) {
    auto h = hw::registro_hw(*nucleo::json::analizar(R"([1750000000, "AMD"])"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->fecha, 1750000000u);
    EXPECT_EQ(h->cpu_marca, "AMD");
    EXPECT_EQ(h->cpu_modelo, "");
    EXPECT_FALSE(h->gpu_w);
    EXPECT_TRUE(h->monitores.empty());

    // An object may hold monitors in list form, and an integer such as 8 or 27 is accepted for a
    // floating-point field.
    auto m = hw::registro_hw(*nucleo::json::analizar(
        R"({"gpu_vram_gb": 8, "gpu_w": null, "monitores": [["GSM5BBF", "LG", "2560x1440", 165, true, 27, "IPS"]]})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->gpu_vram_gb, 8.0f);
    EXPECT_FALSE(m->gpu_w);
    ASSERT_EQ(m->monitores.size(), 1u);
    EXPECT_EQ(m->monitores[0], (hw::Monitor{"GSM5BBF", "LG", "2560x1440", 165, true, 27.0, "IPS"}));
}

TEST(Perfil, leer_hw_toma_el_archivo_una_vez_y_nada_si_falta_o_esta_danado) {
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    hw::Estado e;
    EXPECT_FALSE(hw::leer_hw(e));

    apoyo::escribir(datos / "hw.json", "{\"cpu_modelo\": \"X\",");
    EXPECT_FALSE(hw::leer_hw(e));
    // The second call shows that a failed read leaves the state usable. The same state picks up
    // the file below once it is whole.
    EXPECT_FALSE(hw::leer_hw(e));

    apoyo::escribir(datos / "hw.json", "{\"cpu_modelo\": \"X\"}  \n");
    // Spaces and a newline after the closing brace are allowed, unlike the stray "x" further down,
    // which makes the file unreadable.
    ASSERT_TRUE(hw::leer_hw(e));
    EXPECT_EQ(hw::leer_hw(e)->cpu_modelo, "X");
    // Once cached, the file is not read again.
    apoyo::escribir(datos / "hw.json", "{\"cpu_modelo\": \"Y\"}");
    EXPECT_EQ(hw::leer_hw(e)->cpu_modelo, "X");

    // Another application's state reads the file afresh.
    hw::Estado otra;
    apoyo::escribir(datos / "hw.json", "{\"cpu_modelo\": \"Y\"} x");
    EXPECT_FALSE(hw::leer_hw(otra));
    // The damaged file leaves the first state's cached profile as it was.
    EXPECT_EQ(hw::leer_hw(e)->cpu_modelo, "X");
}

// The map goes from monitor code to panel and is the sole source: the first monitor loses the
// "IPS" it had in the example because its code is not listed.
TEST(Perfil, aplicar_paneles) {
    hw::Hw h = ejemplo();
    hw::aplicar_paneles(h, {{"DEL41A8", "VA"}});
    EXPECT_EQ(h.monitores[0].panel, "");
    EXPECT_EQ(h.monitores[1].panel, "VA");
    EXPECT_EQ(h.pantalla_panel, "");
    hw::aplicar_paneles(h, {{"GSM5BBF", "OLED"}});
    // pantalla_panel follows the panel of the monitor marked as main. When none is marked, as
    // below, it is emptied and does not keep the last value.
    EXPECT_EQ(h.pantalla_panel, "OLED");
    h.monitores[0].principal = false;
    hw::aplicar_paneles(h, {{"GSM5BBF", "OLED"}});
    EXPECT_EQ(h.pantalla_panel, "");
}

TEST(Perfil, cambiar_panel_guarda_el_mapa_el_perfil_y_aparta_un_mapa_danado) {
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    hw::Estado e;
    {
        // The profile is placed straight in the state, under its lock. No hw.json exists yet, so
        // the one read below was written by cambiar_panel.
        auto g = hw::bloquear_hw(e);
        *g = ejemplo();
    }
    apoyo::escribir(datos / "paneles.json", "{\"AAA1111\": \"TN\", roto");
    Json r = hw::cambiar_panel(e, "GSM5BBF", "QD-OLED");
    EXPECT_EQ(r["pantalla_panel"], "QD-OLED");
    // The new map starts from nothing: no entry is salvaged from the damaged text.
    EXPECT_EQ(apoyo::leer(datos / "paneles.json"), "{\"GSM5BBF\":\"QD-OLED\"}");
    EXPECT_EQ(leer_json(datos / "hw.json")["monitores"][0]["panel"], "QD-OLED");
    // The damaged map with the user's earlier choice is kept beside the new one.
    bool apartado = false;
    // Here e is a file name and hides the state outside the loop. The search takes names that
    // begin with "paneles" other than the live map, so it does not fix how the copy is named.
    for (const auto& e : apoyo::entradas(datos))
        if (e != "paneles.json" && e.rfind("paneles", 0) == 0) {
            apartado = true;
            EXPECT_NE(apoyo::leer(datos / e).find("AAA1111"), std::string::npos);
        }
    EXPECT_TRUE(apartado) << ::testing::PrintToString(apoyo::entradas(datos));

    // An empty panel removes the entry: the map ends as {} and does not keep the code with an
    // empty text.
    r = hw::cambiar_panel(e, "GSM5BBF", "");
    EXPECT_EQ(r["pantalla_panel"], "");
    EXPECT_EQ(r["monitores"][0]["panel"], "");
    EXPECT_EQ(apoyo::leer(datos / "paneles.json"), "{}");
    EXPECT_EQ(leer_json(datos / "hw.json")["pantalla_panel"], "");
}

// The choice is kept for a later scan even with no profile to apply it to. The null reply says
// there was nothing to show, and no hw.json is made up for it.
TEST(Perfil, cambiar_panel_sin_perfil_guarda_el_mapa_y_responde_null) {
    plataforma::prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    hw::Estado e;
    EXPECT_TRUE(hw::cambiar_panel(e, "GSM5BBF", "IPS").is_null());
    EXPECT_EQ(apoyo::leer(datos / "paneles.json"), "{\"GSM5BBF\":\"IPS\"}");
    EXPECT_FALSE(fs::exists(datos / "hw.json"));
}

// The three machines of the fixtures give their hw.json byte for byte.
TEST(Perfil, maquinas_de_ejemplo_dan_su_hw_json) {
    for (const char* nombre : {"escritorio_dos_graficas", "portatil_integrada", "steam_deck"}) {
        plataforma::prueba::Maquina maquina;
        fs::path carpeta = fs::path(apoyo::carpeta_fixtures()) / "hw";
        // The same 200 W answer is offered to all three machines, so a machine that should not ask
        // would show it in the count.
        auto m = std::make_shared<MaquinaFija>(leer_json(carpeta / (std::string(nombre) + ".consulta.json")), 200);
        auto h = hw::escanear(m, std::make_shared<std::atomic<bool>>(false));
        ASSERT_TRUE(h) << nombre;
        EXPECT_EQ(hw::texto_hw(*h), apoyo::leer(carpeta / (std::string(nombre) + ".hw.json"))) << nombre;
        // Only an NVIDIA main adapter asks for its power limit.
        EXPECT_EQ(m->preguntas_potencia, std::string(nombre) == "escritorio_dos_graficas" ? 1 : 0) << nombre;
        apoyo::contexto_nuevo();
    }
}

}  // namespace

// Names match as if case, spaces and punctuation were gone, so "Ryzen 7 7800X3D" equals "Ryzen
// 77800X3D". The letters of "(TM)" still count and need "tm" on the other side, while the single ™
// sign drops out. Lowercasing reaches beyond ASCII, as with É. An extra "Ti" is a different card.
TEST(MismoEquipo, nombres_y_sesiones) {
    EXPECT_TRUE(comunidad::mismo_nombre("AMD Ryzen 7 7800X3D", "amd ryzen 7 7800x3d"));
    EXPECT_TRUE(comunidad::mismo_nombre("AMD Ryzen 7 7800X3D", "AMD Ryzen 77800X3D"));
    EXPECT_TRUE(comunidad::mismo_nombre("Intel(R) Core(TM) i5-12400", "intel r core tm i5 12400"));
    EXPECT_TRUE(comunidad::mismo_nombre("GeForce™ RTX 4070", "geforce rtx 4070"));
    EXPECT_TRUE(comunidad::mismo_nombre("ÉCRAN", "écran"));
    EXPECT_FALSE(comunidad::mismo_nombre("NVIDIA GeForce RTX 4070", "NVIDIA GeForce RTX 4070 Ti"));
    EXPECT_FALSE(comunidad::mismo_nombre("RTX 4070", ""));

    struct Caso {
        const char* sesion_gpu;
        const char* sesion_cpu;
        const char* gpu;
        const char* cpu;
        bool mismo;
    };
    // An empty session field is no evidence against a match, so it agrees with any hardware. When
    // both fields are filled, a different card or a different processor is enough to say no. In
    // the last row the generic name stands on both sides with the same processor, and the answer
    // is still no.
    const Caso casos[] = {
        {"", "", "NVIDIA GeForce RTX 4070", "Intel Core i5-12400", true},
        {"AMD Radeon RX 7800 XT", "AMD Ryzen 7 7800X3D", "amd radeon rx-7800xt", "AMD Ryzen 7 7800X3D", true},
        {"AMD Radeon RX 7800 XT", "AMD Ryzen 7 7800X3D", "NVIDIA GeForce RTX 4070", "AMD Ryzen 7 7800X3D", false},
        {"AMD Radeon RX 7800 XT", "AMD Ryzen 7 7800X3D", "AMD Radeon RX 7800 XT", "Intel Core i5-12400", false},
        {"AMD Radeon RX 7800 XT", "", "AMD RADEON RX 7800 XT", "cualquiera", true},
        // A generic integrated card is named by the processor it came with.
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600H with Radeon Graphics", "AMD Radeon Vega 7",
         "AMD Ryzen 5 5600H with Radeon Graphics", true},
        {"AMD Radeon(TM) Graphics", "AMD Ryzen 5 5600H with Radeon Graphics", "AMD Radeon(TM) Graphics",
         "AMD Ryzen 5 5600H with Radeon Graphics", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(comunidad::mismo_equipo(c.sesion_gpu, c.sesion_cpu, c.gpu, c.cpu), c.mismo) << c.sesion_gpu << " / " << c.gpu;
}
