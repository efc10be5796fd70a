// The requirements cache through the real start-up: the library's release dates come from the
// requisitos.json in the data folder when Steam's own app cache has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

biblioteca::Juego juego_de_tienda(biblioteca::Tienda t, const std::string& id_tienda) {
    biblioteca::Juego j;
    j.tienda = t;
    j.id_tienda = id_tienda;
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + id_tienda;
    j.nombre = id_tienda;
    return j;
}

TEST(RequisitosArranque, fechas_salida_lee_las_fechas_del_archivo_de_requisitos) {
    struct Caso {
        const char* nombre;
        std::string archivo;
        Json esperado;
    } casos[] = {
        {"fixture",
         R"({"epic:abc":{"appid":null,"minimo":null,"recomendado":null,"fecha":5,"salida":1699963200,"con_salida":true},)"
         R"("steam:10":{"appid":10,"minimo":{"ram_gb":8.0,"gpu":9700,"cpu":null,"vram_gb":null,"gpu_texto":"GTX 970","cpu_texto":""},)"
         R"("recomendado":null,"fecha":5,"salida":1645704000,"con_salida":true},)"
         R"("gog:7":{"appid":7,"minimo":null,"recomendado":null,"fecha":5},)"
         R"("epic:fuera":{"fecha":5,"salida":43200}})",
         {{"epic:abc", 1699963200}, {"steam:10", 1645704000}}},
        {"damaged", R"({"epic:abc":{"salida":1,"salida":2}})", Json::object()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        plataforma::prueba::Maquina m;
        const fs::path datos = *nucleo::carpeta_datos();
        apoyo::escribir(datos / "requisitos.json", c.archivo);
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        a->biblioteca().reemplazar({juego_de_tienda(biblioteca::Tienda::epic, "abc"), juego_de_tienda(biblioteca::Tienda::steam, "10"),
                                    juego_de_tienda(biblioteca::Tienda::gog, "7")});
        auto r = a.llamar("fechas_salida");
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(*nucleo::json::analizar(r.json), c.esperado);
    }
}

}  // namespace
