#include "savevyr/observar/descubiertos.hpp"

#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;

class Descubiertos : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path archivo = datos / o::kArchivoDescubiertos;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        fs::create_directories(datos);
        o::olvidar_descubiertos_para_prueba();
        nucleo::olvidar_sin_leer_para_prueba();
        nucleo::tomar_danados();
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }
    void TearDown() override {
        nucleo::capturar_diag(anterior);
        o::olvidar_descubiertos_para_prueba();
        nucleo::olvidar_sin_leer_para_prueba();
    }
};

// A call through the application's own dispatcher, as the bridge makes it.
puente::Respuesta llamar(apoyo::AplicacionPrueba& a, const std::string& comando, Json argumentos = Json::object()) {
    auto r = std::make_shared<std::optional<puente::Respuesta>>();
    auto m = std::make_shared<std::mutex>();
    puente::Invocacion inv;
    inv.comando = comando;
    inv.argumentos = std::move(argumentos);
    inv.webview = inv.ventana = "main";
    inv.contestar = [r, m](puente::Respuesta x) {
        std::lock_guard g(*m);
        *r = std::move(x);
    };
    a->despachador().despachar(std::move(inv));
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(*m);
        return r->has_value();
    })) << comando << ": no answer";
    std::lock_guard g(*m);
    return r->value_or(puente::Respuesta{});
}

const o::Descubierto kFoo{"C:\\Juegos\\Foo\\foo.exe", "Foo", "", "C:\\Juegos\\Foo", false, "carpeta"};

TEST_F(Descubiertos, lectura_con_claves_que_faltan_y_escritura_en_orden) {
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
    for (const char* texto : {R"({"pendientes":[],"pendientes":[]})", R"({"pendientes":[{"exe":1}]})", "no es json"}) {
        apoyo::escribir(archivo, texto);
        auto g = o::leer_descubiertos(archivo);
        EXPECT_EQ(g, o::Guardado{}) << texto;
        EXPECT_FALSE(fs::exists(archivo)) << texto << ": set aside";
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<std::string>{o::kArchivoDescubiertos}) << texto;
        for (const auto& e : fs::directory_iterator(datos)) fs::remove(e.path());
    }
    EXPECT_EQ(o::leer_descubiertos(archivo), o::Guardado{}) << "a missing file";
}

TEST_F(Descubiertos, la_cache_se_carga_una_vez_y_se_escribe_desde_ella) {
    o::Guardado g;
    g.pendientes.push_back(kFoo);
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    {
        auto c = o::bloquear_descubiertos();
        EXPECT_EQ(*c, g);
        c->descartados.push_back("c:\\x.exe");
        c.guardar();
    }
    apoyo::escribir(archivo, "{}");  // the cache is the truth now
    auto c = o::bloquear_descubiertos();
    EXPECT_EQ(c->descartados, std::vector<std::string>{"c:\\x.exe"});
}

TEST_F(Descubiertos, comando_de_pendientes) {
    o::Guardado g;
    g.pendientes = {kFoo, {"D:\\B\\b.exe", "B", "steam", "D:\\B", false, "steam"}};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    // Through the real start-up: the settings area answers with the watcher's list.
    apoyo::AplicacionPrueba a;
    puente::Respuesta r;
    puente::Invocacion inv;
    inv.comando = "descubiertos_pendientes";
    inv.argumentos = Json::object();
    inv.webview = inv.ventana = "main";
    inv.contestar = [&](puente::Respuesta x) { r = std::move(x); };
    a->despachador().despachar(std::move(inv));
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "[" + o::escribir_descubierto(g.pendientes[0]) + "," + o::escribir_descubierto(g.pendientes[1]) + "]");
}

TEST_F(Descubiertos, responder_que_no_es_un_juego_lo_guarda_una_vez) {
    o::Guardado g;
    g.pendientes = {kFoo, {"D:\\B\\b.exe", "B", "", "D:\\B", false, "carpeta"}};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    for (const char* exe : {"C:\\Juegos\\Foo\\foo.exe", "c:\\JUEGOS\\foo\\FOO.EXE"}) {
        auto r = llamar(a, "descubierto_responder", {{"exe", exe}, {"esJuego", false}, {"nombre", "Foo"}, {"tienda", ""}});
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(r.json, "null");
    }
    auto leido = o::leer_descubiertos(archivo);
    EXPECT_EQ(leido.pendientes.size(), 1u);
    EXPECT_EQ(leido.pendientes[0].nombre, "B");
    EXPECT_EQ(leido.descartados, std::vector<std::string>{"c:\\juegos\\foo\\foo.exe"});
}

TEST_F(Descubiertos, responder_que_es_un_juego_lo_pone_en_la_biblioteca_o_lo_renombra) {
    const fs::path exe = maquina.ruta("C:\\Juegos\\Foo\\foo.exe");
    apoyo::escribir(exe, "MZ");
    const std::string texto = exe.string();
    o::Guardado g;
    g.pendientes = {{texto, "Foo", "", exe.parent_path().string(), false, "carpeta"}};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    auto r = llamar(a, "descubierto_responder", {{"exe", texto}, {"esJuego", true}, {"nombre", "  Foo  "}, {"tienda", "steam"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(o::leer_descubiertos(archivo).pendientes.empty());
    const std::string id = biblioteca::id_sin_launcher(texto);
    {
        auto m = a->biblioteca().mapa().bloquear();
        ASSERT_EQ(m->count(id), 1u);
        EXPECT_EQ(m->at(id).nombre, "Foo");
    }
    auto sueltos = Json::parse(apoyo::leer(datos / biblioteca::kArchivoSueltos));
    EXPECT_EQ(sueltos["juegos"].dump(), "[" + Json({{"id", id}, {"nombre", "Foo"}, {"exe", texto}, {"tienda", "steam"}}).dump() + "]");
}

TEST_F(Descubiertos, responder_por_un_exe_ya_anadido_con_otras_mayusculas_lo_renombra) {
    const fs::path exe = maquina.ruta("C:\\Juegos\\Foo\\foo.exe");
    apoyo::escribir(exe, "MZ");
    const std::string texto = exe.string();
    std::string otro = texto;
    for (auto& ch : otro) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    apoyo::escribir(datos / biblioteca::kArchivoSueltos,
                    Json({{"juegos", Json::array({Json({{"id", "sinlauncher:1"}, {"nombre", "Viejo"}, {"exe", otro}, {"tienda", "gog"}})})}}).dump());
    apoyo::AplicacionPrueba a;
    auto r = llamar(a, "descubierto_responder", {{"exe", texto}, {"esJuego", true}, {"nombre", "Bar"}, {"tienda", ""}});
    ASSERT_TRUE(r.exito) << r.error;
    auto sueltos = Json::parse(apoyo::leer(datos / biblioteca::kArchivoSueltos));
    ASSERT_EQ(sueltos["juegos"].size(), 1u);
    EXPECT_EQ(sueltos["juegos"][0].dump(), Json({{"id", "sinlauncher:1"}, {"nombre", "Bar"}, {"exe", otro}}).dump());
}

TEST_F(Descubiertos, responder_con_el_exe_desaparecido_falla_pero_deja_la_lista) {
    o::Guardado g;
    g.pendientes = {kFoo};
    apoyo::escribir(archivo, o::guardar_descubiertos(g, nucleo::json::Formato::bonito));
    apoyo::AplicacionPrueba a;
    auto r = llamar(a, "descubierto_responder", {{"exe", kFoo.exe}, {"esJuego", true}, {"nombre", "Foo"}, {"tienda", ""}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Ya no está el .exe del juego");
    EXPECT_TRUE(o::leer_descubiertos(archivo).pendientes.empty());
    EXPECT_FALSE(fs::exists(datos / biblioteca::kArchivoSueltos));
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
    EXPECT_EQ(o::filtrar_claves(entrada), (std::vector<std::string>{
                                               "HKCU\\Software\\Studio\\Game",
                                               "HKCU\\Software\\Otro\\X",
                                               "HKCU\\Software\\Studio\\Game",
                                               "HKCU\\Software\\Estudio\\  Juego ",
                                           }));
}

}  // namespace
