// configuracion_nube.json's reader: the file's cases, and the state a missing or invalid file
// stands for.
#include "configuracion/estado_nube.hpp"

#include <fstream>
#include <functional>

#include "entorno_prueba.hpp"

namespace prueba_configuracion {
namespace {

using EstadoNube = Base;

// Checks two outcomes for every text: a valid file gives its own values, and anything else falls
// back to a state worked out from the welcome flag and the connection. A usable file needs a
// boolean pendiente, given once, and a base that is an object or null. Unknown keys do no harm.
TEST_F(EstadoNube, lectura_del_archivo) {
    struct Caso {
        const char* nombre;
        std::optional<std::string> texto;  // none: no file
        bool valido;
        bool pendiente;
        std::optional<Json> comun;
    };
    const std::vector<Caso> casos = {
        {"completo", R"({"pendiente":false,"base_comun":{"archivos":{}},"base_sistema":null})", true, false,
         Json{{"archivos", Json::object()}}},
        {"sin bases y con claves ajenas", R"({"otra":1,"pendiente":true})", true, true, std::nullopt},
        {"sin pendiente", R"({"base_comun":null})", false, false, std::nullopt},
        {"pendiente de otro tipo", R"({"pendiente":1})", false, false, std::nullopt},
        {"base que no es objeto", R"({"pendiente":false,"base_comun":[1]})", false, false, std::nullopt},
        {"clave repetida", R"({"pendiente":false,"pendiente":true})", false, false, std::nullopt},
        {"JSON roto", R"({"pendiente":)", false, false, std::nullopt},
        {"sin archivo", std::nullopt, false, false, std::nullopt},
    };
    // The four combinations matter for the invalid cases only. A valid file must read the same
    // under all of them.
    for (bool bienvenida : {false, true}) {
        for (bool conectada : {false, true}) {
            for (const auto& c : casos) {
                SCOPED_TRACE(std::string(c.nombre) + (bienvenida ? " bienvenida" : "") + (conectada ? " conectada" : ""));
                apoyo::contexto_nuevo();
                // The folder is emptied first, so a general.json or cloud file from the previous
                // round cannot decide this one.
                fs::remove_all(datos());
                fs::create_directories(datos());
                if (bienvenida) apoyo::escribir(general(), R"({"bienvenida":true})");
                if (c.texto) apoyo::escribir(datos() / "configuracion_nube.json", *c.texto);
                // Fresh memory and settings for each round, because estado_nube.hpp's reader gets
                // both and could otherwise answer from the previous case.
                configuracion::MemoriaNube memoria;
                configuracion::Estado ajustes;
                auto e = configuracion::leer_estado_nube(memoria, ajustes, conectada);
                if (c.valido) {
                    EXPECT_EQ(e.pendiente, c.pendiente);
                    EXPECT_EQ(e.base_comun, c.comun);
                } else {
                    // With the welcome done and a cloud connected, the fallback is pending; if
                    // either is missing, it is not. For example, "sin archivo" gives true in just
                    // one of its four rounds. The bases stay empty, even where the damaged text
                    // contained one.
                    EXPECT_EQ(e.pendiente, bienvenida && conectada);
                    EXPECT_FALSE(e.base_comun);
                    EXPECT_FALSE(e.base_sistema);
                }
                EXPECT_TRUE(nucleo::tomar_danados().empty()) << "an invalid file stays where it is";
                if (c.texto) EXPECT_EQ(apoyo::leer(datos() / "configuracion_nube.json"), *c.texto);
            }
        }
    }
}

// The parsed file is kept between reads, and any change to it by another hand shows at the next
// read: replaced by another file, rewritten in place with the same size, removed, damaged.
TEST_F(EstadoNube, lo_guardado_sigue_al_archivo) {
    // One memory serves the whole test, since what is checked is how it follows the file from read
    // to read.
    configuracion::MemoriaNube memoria;
    fs::create_directories(datos());
    const fs::path ruta = datos() / "configuracion_nube.json";
    apoyo::escribir(ruta, R"({"pendiente":false,"base_comun":{"a":1}})");
    auto primero = configuracion::estado_nube(memoria, *ajustes, true);
    // Nothing touched the file between the two calls, so the second must give a result equal to
    // the first.
    EXPECT_EQ(configuracion::estado_nube(memoria, *ajustes, true), primero);

    struct Paso {
        const char* nombre;
        std::function<void()> cambio;
        bool pendiente;
        std::optional<Json> comun;
    };
    // The steps run in this order on the same path, each starting from what the one before left.
    // The in-place rewrite needs the file that the rename put there, and "vuelve" needs the path
    // emptied by "borrado".
    const std::vector<Paso> pasos = {
        {"otro archivo en su lugar",
         [&] {
             apoyo::escribir(datos() / "otro.json", R"({"pendiente":false,"base_comun":{"a":2}})");
             fs::rename(datos() / "otro.json", ruta);
         },
         false, Json{{"a", 2}}},
        {"reescrito en el sitio con el mismo tamaño",
         [&] {
             // Opening for both input and output keeps the content instead of truncating it. The
             // new text differs from the old by one digit, 2 to 3, so the size gives no hint of
             // the change. The stream closes when the lambda ends, so the bytes are written before
             // the next read.
             std::ofstream f(ruta, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(0);
             f << R"({"pendiente":false,"base_comun":{"a":3}})";
         },
         false, Json{{"a", 3}}},
        {"dañado", [&] { apoyo::escribir(ruta, R"({"pendiente":)"); }, true, std::nullopt},
        {"borrado", [&] { fs::remove(ruta); }, true, std::nullopt},
        {"vuelve", [&] { apoyo::escribir(ruta, R"({"pendiente":false,"base_comun":{"a":4}})"); }, false, Json{{"a", 4}}},
    };
    // With the welcome done and the connection passed as true, a damaged or removed file reads as
    // pending. That makes those two steps differ from the valid ones, which say false.
    apoyo::escribir(general(), R"({"bienvenida":true})");
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.cambio();
        auto e = configuracion::estado_nube(memoria, *ajustes, true);
        EXPECT_EQ(e->pendiente, p.pendiente);
        EXPECT_EQ(e->base_comun, p.comun);
    }
}

}  // namespace
}  // namespace prueba_configuracion
