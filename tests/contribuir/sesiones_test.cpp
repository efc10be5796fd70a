// A measured session's summary translated into the record the community receives.
#include "contribuir/sesiones.hpp"

#include <gtest/gtest.h>

namespace {

// A complete session summary, which the tests translate as it is or alter one key at a time. The
// translation takes a game key, a start time and this object, and gives a record with a fixed set
// of members, where whatever can't be read becomes null. Its cpu and ram_gb have no counterpart in
// the record, which shows that unlisted keys are left out.
Json resumen() {
    return *nucleo::json::analizar(R"({
      "juego": "Hollowfield", "launcher": "steam", "id_tienda": "440", "dia": "2025-06-15", "minutos": 42,
      "fps_media": 97.5, "fps_mediana": 99.0, "fps_1_bajo": 61.25, "tirones": 3,
      "whea": {"total": 1, "procesador": 0, "memoria": 1, "pcie": 0, "driver": 0},
      "gpu_uso_pct": 88.0, "cuello": "gpu", "ram_max_pct": 71, "virtual_max_pct": 40, "vram_max_gb": 9.5,
      "generacion": false, "en_directo": null, "motor": "unreal", "calidad": "alta", "calidad_media": 2.5,
      "resolucion": "2560x1440", "pantalla": "completa", "escalado": "fsr", "escala_render": 75,
      "limite_fps": 144, "vsync": false, "trazado_rayos": true, "monitor": "LG 27GP850", "sistema": "Debian 12",
      "cpu": "AMD Ryzen 7 7800X3D", "ram_gb": 32
    })");
}

}  // namespace

TEST(RegistroSesion, traduce_las_claves_en_su_orden_y_nada_mas) {
    const Json r = contribuir::registro_sesion({"steam:440", 1750000000, resumen()});
    // Comparing the written text pins the order of the members and the number forms (88.0 but 71)
    // besides the values. The record's key joins the first two arguments with "@", and whea is
    // copied whole, its inner names untranslated.
    EXPECT_EQ(nucleo::json::escribir(r),
              R"({"key":"steam:440@1750000000","store":"steam","store_id":"440","name":"Hollowfield",)"
              R"("played_on":"2025-06-15","minutes":42,"fps_avg":97.5,"fps_median":99.0,"fps_1low":61.25,)"
              R"("stutters":3,"whea":{"total":1,"procesador":0,"memoria":1,"pcie":0,"driver":0},)"
              R"("gpu_busy_pct":88.0,"bottleneck":"gpu","ram_max_pct":71,"pagefile_max_pct":40,"vram_max_gb":9.5,)"
              R"("frame_generation":false,"streaming":null,"graphics":{"engine":"unreal","quality":"alta",)"
              R"("quality_avg":2.5,"resolution":"2560x1440","display_mode":"completa","upscaler":"fsr",)"
              R"("render_scale":0.75,"fps_limit":144,"vsync":false,"ray_tracing":true},"monitor":"LG 27GP850",)"
              R"("os":"Debian 12"})");
}

TEST(RegistroSesion, la_escala_de_render_solo_de_un_numero) {
    struct Caso {
        Json escala;
        const char* esperado;
    };
    // The percentage is divided by 100 with no limits applied, so 75 gives 0.75 and -50 gives
    // -0.5. The text "75", true and a list holding 75 are not numbers and give null.
    const Caso casos[] = {
        {75, "0.75"}, {Json(-50), "-0.5"}, {100.0, "1.0"}, {"75", "null"}, {nullptr, "null"}, {true, "null"},
        {Json::array({75}), "null"},
    };
    for (const auto& c : casos) {
        Json r = resumen();
        r["escala_render"] = c.escala;
        EXPECT_EQ(nucleo::json::escribir(contribuir::registro_sesion({"x", 1, r})["graphics"]["render_scale"]), c.esperado)
            << c.escala;
    }
    Json sin = resumen();
    sin.erase("escala_render");
    EXPECT_EQ(contribuir::registro_sesion({"x", 1, sin})["graphics"]["render_scale"], nullptr);
}

// Only key survives, since it is built from the other two arguments. The store stays null even
// though the game key has a prefix before the colon, because it is read from the summary.
TEST(RegistroSesion, un_resumen_sin_claves_o_que_no_es_objeto_da_nulos) {
    for (const Json& r : {Json::object(), Json("texto"), Json(nullptr)}) {
        const Json s = contribuir::registro_sesion({"sinlauncher:abc", 0, r});
        EXPECT_EQ(s["key"], "sinlauncher:abc@0");
        // The 21 members, and the 10 inside graphics, are present even with nothing to fill them,
        // so a receiver can count on each key.
        EXPECT_EQ(s.size(), 21u);
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (it.key() == "key") continue;
            if (it.key() == "graphics") {
                EXPECT_EQ(it->size(), 10u);
                for (const auto& g : *it) EXPECT_EQ(g, nullptr);
                continue;
            }
            EXPECT_EQ(*it, nullptr) << it.key();
        }
    }
}
