/*
 * Checks how the discovered-games list is read, written back and cached, and which registry keys
 * the learning filter lets through. The list tests share the fixture's file in the data folder:
 * each puts raw text there, reads it through the functions under test and compares whole values.
 * The key test needs no fixture, since it hands a vector and empty rule tables straight to the
 * filter.
 */
#include "savevyr/bd/tablas.hpp"
#include "savevyr/observar/descubiertos.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "descubiertos_apoyo.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;
using descubiertos_apoyo::Descubiertos;
using descubiertos_apoyo::kFoo;

TEST_F(Descubiertos, lectura_con_claves_que_faltan_y_escritura_en_orden) {
    // The entry leaves out tienda and seguro, has nombre ahead of exe, and the object has no
    // descartados. Equality with kFoo shows the gaps filled with "" and false, and both written
    // forms below restore the fixed key order.
    apoyo::escribir(archivo, R"({"pendientes":[{"nombre":"Foo","exe":"C:\\Juegos\\Foo\\foo.exe","carpeta":"C:\\Juegos\\Foo","fuente":"carpeta"}]})");
    auto g = o::leer_descubiertos(archivo);
    ASSERT_EQ(g.pendientes.size(), 1u);
    EXPECT_EQ(g.pendientes[0], kFoo);
    EXPECT_TRUE(g.descartados.empty());
    EXPECT_EQ(o::guardar_descubiertos(g, nucleo::json::Formato::bonito), R"({
  "pendientes": [
    {
      "exe": "C:\\Juegos\\Foo\\foo.exe",
      "nombre": "Foo",
      "tienda": "",
      "carpeta": "C:\\Juegos\\Foo",
      "seguro": false,
      "fuente": "carpeta"
    }
  ],
  "descartados": []
})");
    EXPECT_EQ(o::escribir_descubierto(kFoo),
              R"({"exe":"C:\\Juegos\\Foo\\foo.exe","nombre":"Foo","tienda":"","carpeta":"C:\\Juegos\\Foo","seguro":false,"fuente":"carpeta"})");
}

TEST_F(Descubiertos, un_archivo_danado_se_aparta_y_queda_vacio) {
    // A repeated key, a number where exe takes a string, and text that is not JSON: one bad entry
    // is enough to reject the whole list.
    for (const char* texto : {R"({"pendientes":[],"pendientes":[]})", R"({"pendientes":[{"exe":1}]})", "no es json"}) {
        apoyo::escribir(archivo, texto);
        auto g = o::leer_descubiertos(archivo);
        EXPECT_EQ(g, o::Guardado{}) << texto;
        EXPECT_FALSE(fs::exists(archivo)) << texto << ": set aside";
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{o::kArchivoDescubiertos}) << texto;
        // Removes what setting the file aside left behind, so the next text starts from an empty
        // folder.
        for (const auto& e : fs::directory_iterator(datos)) fs::remove(e.path());
    }
    EXPECT_EQ(o::leer_descubiertos(archivo), o::Guardado{}) << "a missing file";
}

TEST_F(Descubiertos, la_cache_se_carga_una_vez_y_se_escribe_desde_ella) {
    o::Guardado g;
    g.pendientes.push_back(kFoo);
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    o::RegistroDescubiertos registro;
    {
        auto c = o::bloquear_descubiertos(registro);
        EXPECT_EQ(*c, g);
        c->descartados.push_back("c:\\x.exe");
        c.guardar();
    }
    apoyo::escribir(archivo, "{}");  // the cache is the truth now
    // The disk now holds an empty object, so finding c:\x.exe here shows that registro answered
    // without reading the file again.
    auto c = o::bloquear_descubiertos(registro);
    EXPECT_EQ(c->descartados, std::vector<std::string>{"c:\\x.exe"});
}

TEST(FiltrarClaves, claves_aprendibles) {
    const std::vector<std::string> entrada = {
        "HKCU\\Software\\Valve\\Steam",
        "\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001\\Software\\Studio\\Game",
        "\\REGISTRY\\USER\\S-1-5-21-1-2-3-1001_Classes\\Software\\Studio\\Game",
        "\\REGISTRY\\USER\\.DEFAULT\\Software\\Studio\\Game",
        "\\registry\\user\\S-1-5-21-9\\software\\Otro\\X",
        "HKLM\\Software\\Studio\\Game",
        "HKCU\\Software\\Studio\\\\Game",
        "hkcu\\SOFTWARE\\ \\Estudio\\  Juego ",
        "HKCU\\Software\\",
        "HKCU\\Software\\Microsoft\\Windows",
        "HKCU\\Software\\WOW6432Node\\X",
        "HKCU\\Software\\Epic Games\\X",
        "HKCU\\System\\X",
    };
    const savevyr::bd_vornelle::Tablas sin_reglas;
    // Input order is kept and repeats stay: the SID path and the one with a doubled backslash both
    // end as HKCU\Software\Studio\Game. A blank piece is dropped, but the spaces inside "  Juego "
    // survive.
    EXPECT_EQ(o::filtrar_claves(sin_reglas, entrada), (std::vector<std::string>{
                                               "HKCU\\Software\\Studio\\Game",
                                               "HKCU\\Software\\Otro\\X",
                                               "HKCU\\Software\\Studio\\Game",
                                               "HKCU\\Software\\Estudio\\  Juego ",
                                           }));
}

}  // namespace
