// tvvyr.json: its exact text, the object and array forms, and the damaged file set aside.
#include <gtest/gtest.h>

#include <fstream>

#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/ajustes.hpp"

namespace {

namespace fs = std::filesystem;

// Checks how tvvyr.json is written and read back, through the settings functions and the raw file
// on disk. Each test writes raw text or stores a settings value, then compares the result with the
// exact bytes, with an equal value or with the number of files set aside. Readable text must leave
// that number at zero; damaged text must yield the defaults and add one file. Every path comes
// from the data folder found once the fake machine exists.
class AjustesTv : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    // Members are built in declaration order, so `maquina` has to stay above this line and
    // `archivo` below it.
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / "tvvyr.json";

    void escribir(const std::string& texto) {
        fs::create_directories(datos);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it.
        std::ofstream(archivo, std::ios::binary) << texto;
    }
    std::string leer_archivo() {
        std::ifstream f(archivo, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    int apartados() {
        int n = 0;
        // Iterating a folder that doesn't exist would throw; no folder counts as zero set aside.
        if (fs::exists(datos))
            for (auto& e : fs::directory_iterator(datos)) n += e.path().filename().string().starts_with("tvvyr.json.dañado-");
        return n;
    }
};

}  // namespace

TEST_F(AjustesTv, texto_exacto_por_defecto_y_completo) {
    EXPECT_EQ(tvvyr::escribir_ajustes({}),
              R"({"tv":null,"a_la_primera":false,"calidad_web":"","sonido_web":"","codigo_web":"","monitor_web":"",)"
              R"("cast":null,"aviso_version":"","abierto_en_publicas":false})");
    tvvyr::Ajustes a;
    a.tv = tvvyr::Pantalla{"dev1", "Salón (2)"};
    a.codigo_web = "012345";
    // The last field is empty and has no key in the expected text, unlike the empty top-level
    // strings, which are written as "".
    a.cast = tvvyr::Equipo{"abc", "Cocina", "Chromecast", "192.168.1.40", 8009, ""};
    tvvyr::guardar_ajustes(a);
    EXPECT_EQ(leer_archivo(),
              R"x({"tv":{"id":"dev1","nombre":"Salón (2)"},"a_la_primera":false,"calidad_web":"","sonido_web":"",)x"
              R"("codigo_web":"012345","monitor_web":"","cast":{"id":"abc","nombre":"Cocina","modelo":"Chromecast",)"
              R"("ip":"192.168.1.40","puerto":8009},"aviso_version":"","abierto_en_publicas":false})");
    EXPECT_EQ(tvvyr::leer_ajustes(), a);
}

TEST_F(AjustesTv, formas_que_se_leen) {
    struct Caso {
        const char* texto;
        tvvyr::Ajustes esperado;
    };
    tvvyr::Ajustes con_tv;
    con_tv.tv = tvvyr::Pantalla{"x", "TV"};
    con_tv.a_la_primera = true;
    tvvyr::Ajustes en_lista;
    en_lista.tv = tvvyr::Pantalla{"id", "Nombre"};
    en_lista.calidad_web = "alta";
    // In `cast` an id alone is enough: the missing strings stay empty and the port 0.
    en_lista.cast = tvvyr::Equipo{"c", "", "", "", 0, ""};
    tvvyr::Ajustes cast_lista;
    cast_lista.cast = tvvyr::Equipo{"c", "n", "m", "1.2.3.4", 0, ""};
    // List elements go by position, in the order the keys are written. A short list is accepted:
    // seven of the nine values here, the rest keeping their defaults.
    const Caso casos[] = {
        {"{}", {}},
        {"[]", {}},
        {" \n{\"nuevo\":1}\r\n ", {}},
        {R"({"tv":{"id":"x","nombre":"TV","otro":2},"a_la_primera":true})", con_tv},
        {R"([["id","Nombre"],false,"alta","","","",{"id":"c"}])", en_lista},
        {R"({"cast":["c","n","m","1.2.3.4"],"tv":null})", cast_lista},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        escribir(c.texto);
        EXPECT_EQ(tvvyr::leer_ajustes(), c.esperado);
        EXPECT_EQ(apartados(), 0);
    }
    // An unknown key is dropped at the next store.
    escribir(R"({"nuevo":1,"monitor_web":"juego"})");
    tvvyr::guardar_ajustes(tvvyr::leer_ajustes());
    EXPECT_EQ(leer_archivo().find("nuevo"), std::string::npos);
    EXPECT_NE(leer_archivo().find(R"("monitor_web":"juego")"), std::string::npos);
}

TEST_F(AjustesTv, un_archivo_danado_se_aparta_y_da_los_valores_por_defecto) {
    // Near misses of the readable forms: `tv` without its name, a repeated key at either level,
    // text after the closing brace, port 70000 (above 65535), a tenth list element.
    const char* danados[] = {
        R"({"tv":{"id":"x"}})",
        R"({"a_la_primera":true,"a_la_primera":false})",
        R"({"calidad_web":"alta"} x)",
        R"({"calidad_web":3})",
        R"({"cast":{"puerto":70000}})",
        R"({"cast":{"id":"a","id":"b"}})",
        R"({"cast":[1]})",
        R"([null,false,"","","","",null,"",false,1])",
        R"({"tv":["solo"]})",
        "",
        "  ",
        "\"texto\"",
    };
    int n = 0;
    for (const char* texto : danados) {
        SCOPED_TRACE(texto);
        escribir(texto);
        EXPECT_EQ(tvvyr::leer_ajustes(), tvvyr::Ajustes{});
        EXPECT_FALSE(fs::exists(archivo)) << "moved aside, not overwritten";
        // The count grows by one per case, so earlier set-aside files must survive later ones.
        EXPECT_EQ(apartados(), ++n);
        // Each set-aside name is free: the next one waits for a new second.
        maquina.reloj().avanzar(std::chrono::seconds(1));
    }
    EXPECT_FALSE(nucleo::tomar_danados().empty());
}

TEST_F(AjustesTv, sin_archivo_los_valores_por_defecto_sin_apartar_nada) {
    // A missing file differs from an empty one, which counts as damaged; reading doesn't create it
    // either.
    EXPECT_EQ(tvvyr::leer_ajustes(), tvvyr::Ajustes{});
    EXPECT_EQ(apartados(), 0);
    EXPECT_FALSE(fs::exists(archivo));
}
