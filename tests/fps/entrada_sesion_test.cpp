// A measured session as the community's flat entry.
#include "fps/entrada_sesion.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace prueba_entrada_sesion {

// The starting session for the tests, which take a fresh one and change single fields, so a new
// value here shifts the expectations of several of them. Its 119 seconds fall one short of two
// minutes, which tells cutting from rounding.
fps::Sesion base() {
    fps::Sesion s;
    s.id = "steam:1091500";
    s.nombre = "Cyberpunk 2077";
    s.fecha = 86400 * 365;  // 1971-01-01
    s.segundos = 119;
    s.frames = 7000;
    s.fps_media = 60.5f;
    s.fps_mediana = 60.0f;
    s.fps_1_bajo = 41.2f;
    s.tirones = 3;
    s.gpu = "AMD Radeon RX 7800 XT";
    s.cpu = "AMD Ryzen 7 7800X3D";
    s.sistema = "Linux 6.1";
    s.monitor = "2560x1440@144 LG";
    return s;
}

// The machine's profile, which fills in what the session lacks. Its card name differs from the one
// in base() in capitals, a hyphen and a space, yet it has to count as the same card for its memory
// and power to be used.
hw::Hw perfil() {
    hw::Hw h;
    h.cpu_modelo = "AMD Ryzen 7 7800X3D 8-Core";
    h.gpu_modelo = "amd radeon rx-7800xt";
    h.gpu_vram_gb = 16.0f;
    h.gpu_w = 263;
    h.ram_gb = 32;
    h.ram_mts = 6000;
    h.so = "Debian 12";
    h.sistema = "Linux";
    h.pantalla_hz = 144;
    h.memoria_virtual_gb = 8.0f;
    return h;
}

TEST(EntradaSesion, claves_en_orden_y_cifras) {
    auto e = fps::graficos_de_sesion(base(), perfil(), true);
    EXPECT_EQ(e.id, "steam:1091500");
    EXPECT_EQ(e.fecha, 86400 * 365);
    std::vector<std::string> claves;
    // Collected before the lookups below, because operator[] on a non-const JSON object inserts an
    // absent key as null and would alter the list. The comparison covers order too, and the
    // expected order is not alphabetical.
    for (auto it = e.datos.begin(); it != e.datos.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{
                          "juego", "launcher", "id_tienda", "dia", "minutos", "fps_media", "fps_mediana", "fps_1_bajo",
                          "tirones", "gpu_uso_pct", "cuello", "whea", "ram_max_pct", "virtual_max_pct", "vram_max_gb",
                          "ram_total_gb", "memoria_virtual_gb", "generacion", "en_directo", "motor", "calidad",
                          "calidad_media", "resolucion", "pantalla", "escalado", "escala_render", "limite_fps", "vsync",
                          "trazado_rayos", "monitor", "cpu", "gpu", "vram_gb", "gpu_w", "ram_gb", "ram_mts",
                          "pantalla_hz", "so", "sistema"}));
    EXPECT_EQ(e.datos["launcher"], "steam");
    EXPECT_EQ(e.datos["id_tienda"], "1091500");
    EXPECT_EQ(e.datos["dia"], "1971-01-01");
    // 119 / 60 is 1.98, and the part of a minute is cut off, not rounded up to 2.
    EXPECT_EQ(e.datos["minutos"], 1);
    // The expected value is the float widened to double, about 41.2000008; the literal 41.2 would
    // not compare equal.
    EXPECT_EQ(e.datos["fps_1_bajo"], static_cast<double>(41.2f));
    EXPECT_EQ(e.datos["monitor"], "2560x1440@144 LG");
    EXPECT_EQ(e.datos["cpu"], "AMD Ryzen 7 7800X3D");
    EXPECT_EQ(e.datos["sistema"], "Linux 6.1");
    // The same card written another way: the profile's memory and power apply.
    EXPECT_EQ(e.datos["vram_gb"], 16.0);
    EXPECT_EQ(e.datos["gpu_w"], 263);
    // base() sets no graphics settings, so these keys hold null while still taking their place in
    // the list above.
    for (const char* clave : {"motor", "vsync", "trazado_rayos"}) EXPECT_TRUE(e.datos[clave].is_null()) << clave;
}

// The id is split at its first colon, so "epic:a:b" gives "epic" and "a:b". Without a colon the
// whole text is the store id and the launcher is empty, while the "sinlauncher" prefix empties
// both.
TEST(EntradaSesion, identificadores) {
    struct Caso {
        const char* id;
        const char* launcher;
        const char* id_tienda;
    };
    const Caso casos[] = {
        {"steam:1091500", "steam", "1091500"},
        {"sinlauncher:abc", "", ""},
        {"xyz", "", "xyz"},
        {"epic:a:b", "epic", "a:b"},
    };
    for (const auto& c : casos) {
        auto s = base();
        s.id = c.id;
        auto e = fps::graficos_de_sesion(std::move(s), perfil(), true);
        EXPECT_EQ(e.datos["launcher"], c.launcher) << c.id;
        EXPECT_EQ(e.datos["id_tienda"], c.id_tienda) << c.id;
        // The entry's own id stays whole, even where the split leaves both parts empty.
        EXPECT_EQ(e.id, c.id);
    }
}

// The answer has three states. A non-null setting gives true whatever value it holds, and so does
// detection, even with the unknown flag raised. Failing those, the unknown flag gives null, and
// only without it is the answer false.
TEST(EntradaSesion, generacion_de_fotogramas) {
    struct Caso {
        const char* que;
        bool detectada, desconocida;
        // A null here stands for a session without settings, which is not the same input as an
        // object whose key holds null.
        Json graficos;
        Json esperado;
    };
    const Caso casos[] = {
        {"no settings, no flags", false, false, nullptr, false},
        {"no settings, not ruled out", false, true, nullptr, nullptr},
        {"detected", true, true, nullptr, true},
        {"a setting holding false is a setting", false, false, Json{{"generacion_frames", false}}, true},
        {"a setting holding null is none", false, true, Json{{"generacion_frames", nullptr}}, nullptr},
    };
    for (const auto& c : casos) {
        auto s = base();
        s.generacion_detectada = c.detectada;
        s.generacion_desconocida = c.desconocida;
        s.graficos = c.graficos;
        EXPECT_EQ(fps::graficos_de_sesion(std::move(s), perfil(), true).datos["generacion"], c.esperado) << c.que;
    }
}

TEST(EntradaSesion, graficos_monitor_y_perfil) {
    auto s = base();
    // false and 0 are real settings and must come through as they are; only what the session does
    // not state, such as "calidad", becomes null.
    s.graficos = Json{{"motor", "REDengine"}, {"vsync", false}, {"limite_fps", 0}, {"detalles", Json::object()}};
    s.fecha = 0;
    // JSON has no way to write NaN, so the figure has to reach the entry as null.
    s.fps_media = std::numeric_limits<float>::quiet_NaN();
    auto e = fps::graficos_de_sesion(std::move(s), perfil(), false);
    EXPECT_EQ(e.datos["motor"], "REDengine");
    EXPECT_EQ(e.datos["vsync"], false);
    EXPECT_EQ(e.datos["limite_fps"], 0);
    EXPECT_TRUE(e.datos["calidad"].is_null());
    EXPECT_TRUE(e.datos["monitor"].is_null());  // displays not shared
    EXPECT_EQ(e.datos["dia"], "1970-01-01");
    EXPECT_TRUE(e.datos["fps_media"].is_null());

    // Measured on another card: no memory or power of this one.
    s = base();
    // The session's card is still the one reported; the profile's 16 GB and 263 W are held back
    // because they describe different hardware.
    s.gpu = "NVIDIA GeForce RTX 3070";
    e = fps::graficos_de_sesion(std::move(s), perfil(), true);
    EXPECT_EQ(e.datos["gpu"], "NVIDIA GeForce RTX 3070");
    EXPECT_TRUE(e.datos["vram_gb"].is_null());
    EXPECT_TRUE(e.datos["gpu_w"].is_null());

    // No card in the session: the profile's.
    s = base();
    // With nothing to contradict it, the profile's card name is used exactly as the profile spells
    // it, and its power figure comes along.
    s.gpu.clear();
    e = fps::graficos_de_sesion(std::move(s), perfil(), true);
    EXPECT_EQ(e.datos["gpu"], "amd radeon rx-7800xt");
    EXPECT_EQ(e.datos["gpu_w"], 263);

    // No processor in the profile: its empty name wins over the session's.
    auto sin_cpu = perfil();
    sin_cpu.cpu_modelo.clear();
    sin_cpu.sistema = "Linux";
    s = base();
    // The system follows the opposite rule to the processor: the session's text is preferred, as
    // "Linux 6.1" shows in the first test, and the profile's fills in when it is empty.
    s.sistema.clear();
    e = fps::graficos_de_sesion(std::move(s), sin_cpu, true);
    EXPECT_EQ(e.datos["cpu"], "");
    EXPECT_EQ(e.datos["sistema"], "Linux");
}

}  // namespace prueba_entrada_sesion
