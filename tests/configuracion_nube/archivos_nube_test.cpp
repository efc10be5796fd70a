// The cloud settings files: their system, their parts, the join, the sections a copy holds, the
// size cap, and configuracion_nube.json when it cannot be taken as it is.
#include <gtest/gtest.h>

#include "maquina_ajustes.hpp"

namespace prueba_ajustes_nube {
namespace {

using configuracion::copia_tiene_apartado;
using configuracion::juntar_partes;
using configuracion::partes_de_nube;
using configuracion::sistema_de_copia;

// A text in sistema wins and is returned as it is, even "mac". Without one, a non-empty text in
// equipo means windows. Everything else gives linux, including a copy that is not an object. So
// sistema 3 with equipo "PC" falls through to the second rule and gives windows, while an equipo
// of 7 or "" reaches the last.
TEST(SistemaDeCopia, sistema_texto_luego_equipo_luego_linux) {
    struct Caso {
        const char* copia;
        const char* esperado;
    } casos[] = {
        {R"({"sistema":"linux","equipo":"PC"})", "linux"},
        {R"({"sistema":"mac"})", "mac"},
        {R"({"equipo":"PC"})", "windows"},
        {R"({"equipo":""})", "linux"},
        {R"({"sistema":3,"equipo":"PC"})", "windows"},
        {R"({"equipo":7})", "linux"},
        {R"([1,2])", "linux"},
        {R"("windows")", "linux"},
    };
    for (const auto& c : casos) EXPECT_EQ(sistema_de_copia(j(c.copia)), c.esperado) << c.copia;
}

TEST(PartesDeNube, de_que_archivo_sale_cada_parte) {
    const Json con_equipo = j(R"({"equipo":"PC","archivos":{"general.json":{"a":1},"hud.json":{"h":1}}})");
    const Json linux = j(R"({"sistema":"linux","equipo":"PC","archivos":{"general.json":{"a":1},"hud.json":{"h":1}}})");
    const Json sin_equipo = j(R"({"sistema":"windows","archivos":{"general.json":{"a":1}}})");
    const Json windows = j(R"({"archivos":{"paneles.json":{"p":2},"general.json":{"no":1}},"con_windows":true})");
    struct Caso {
        const char* que;
        // conf is configuracion.json and win the machine's own file; either can be absent. An
        // expected part with no value means that there must be none, which is not the same as an
        // empty part.
        std::optional<Json> conf, win;
        std::optional<Json> comun, sistema;
    } casos[] = {
        {"equipo sin sistema: la parte de equipo sale de configuracion.json", algo(con_equipo), std::nullopt,
         algo(j(R"({"archivos":{"general.json":{"a":1}}})")), algo(j(R"({"archivos":{"hud.json":{"h":1}}})"))},
        {"sistema linux: sin parte de equipo", algo(linux), std::nullopt, algo(j(R"({"archivos":{"general.json":{"a":1}}})")),
         std::nullopt},
        {"windows sin piezas de equipo: sin parte", algo(sin_equipo), std::nullopt,
         algo(j(R"({"archivos":{"general.json":{"a":1}}})")), std::nullopt},
        {"configuracion-windows.json manda sobre las piezas de configuracion.json", algo(con_equipo), algo(windows),
         algo(j(R"({"archivos":{"general.json":{"a":1}}})")),
         algo(j(R"({"archivos":{"paneles.json":{"p":2}},"con_windows":true})"))},
        {"solo configuracion-windows.json", std::nullopt, algo(windows), std::nullopt,
         algo(j(R"({"archivos":{"paneles.json":{"p":2}},"con_windows":true})"))},
        {"nada", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Asked as a Windows PC. With both files present, paneles.json from the machine file is
        // the result and hud.json from the shared one is ignored: the two sources are not mixed.
        auto p = partes_de_nube(c.conf, c.win, "windows");
        EXPECT_EQ(p.comun.has_value(), c.comun.has_value());
        // Values are read only when both sides have one. A mismatch in presence has already failed
        // in the line above.
        if (p.comun && c.comun) EXPECT_EQ(*p.comun, *c.comun);
        EXPECT_EQ(p.sistema.has_value(), c.sistema.has_value());
        if (p.sistema && c.sistema) EXPECT_EQ(*p.sistema, *c.sistema);
    }
}

// The shared file gives machine pieces only to a PC of its own system. The first copy has an
// equipo and no sistema, so it counts as windows and a Linux PC takes just its common part.
TEST(PartesDeNube, en_linux_la_parte_de_equipo_es_la_de_linux) {
    const Json de_windows = j(R"({"equipo":"PC","archivos":{"general.json":{"a":1},"hud.json":{"h":1}}})");
    const Json de_linux = j(R"({"sistema":"linux","equipo":"TUX","archivos":{"general.json":{"a":1},"hud.json":{"h":2}}})");
    // A Windows PC's machine pieces never become a Linux PC's part.
    auto p = partes_de_nube(algo(de_windows), std::nullopt, "linux");
    EXPECT_EQ(*p.comun, j(R"({"archivos":{"general.json":{"a":1}}})"));
    EXPECT_FALSE(p.sistema);
    // A copy written whole on Linux (no machine file) gives its pieces to a Linux PC, as a
    // Windows copy does to a Windows PC.
    p = partes_de_nube(algo(de_linux), std::nullopt, "linux");
    // Stops here if the part is missing, as the next line dereferences it.
    ASSERT_TRUE(p.sistema);
    EXPECT_EQ(*p.sistema, j(R"({"archivos":{"hud.json":{"h":2}}})"));
    EXPECT_EQ(configuracion::archivo_de_sistema("linux"), "configuracion-linux.json");
    EXPECT_EQ(configuracion::archivo_de_sistema("windows"), "configuracion-windows.json");
}

// The ts_clave key is removed from chat.json on the way in, and tema beside it stays, so one
// secret does not cost the whole file.
TEST(PartesDeNube, ningun_secreto_llega_de_la_nube) {
    auto p = partes_de_nube(j(R"({"archivos":{"chat.json":{"ts_clave":"x","tema":1}}})"), std::nullopt, "linux");
    EXPECT_EQ(*p.comun, j(R"({"archivos":{"chat.json":{"tema":1}}})"));
}

// Objects under the same file name are merged key by key, so al_cerrar from the common part and
// carpeta from the machine part end up in one savevyr.json. If the machine's value is not an
// object it replaces the common one: {"a":1} against 5 gives 5. A null part adds nothing, and an
// archivos of the wrong type is replaced by an empty object.
TEST(JuntarPartes, savevyr_de_ambas_partes_en_uno_y_lo_de_equipo_se_anade) {
    struct Caso {
        const char* que;
        Json comun, sistema, esperado;
    } casos[] = {
        {"claves de ambas partes en un savevyr.json",
         j(R"({"archivos":{"savevyr.json":{"al_cerrar":true},"general.json":{}},"interfaz":{"t":1}})"),
         j(R"({"archivos":{"savevyr.json":{"carpeta":"C:/x"},"hud.json":{"a":1}},"con_windows":false})"),
         j(R"({"archivos":{"savevyr.json":{"al_cerrar":true,"carpeta":"C:/x"},"general.json":{},"hud.json":{"a":1}},"interfaz":{"t":1},"con_windows":false})")},
        {"sin parte común", Json(nullptr), j(R"({"archivos":{"hud.json":1}})"), j(R"({"archivos":{"hud.json":1}})")},
        {"archivos de otro tipo se rehace", j(R"({"archivos":[1]})"), Json(nullptr), j(R"({"archivos":{}})")},
        {"un valor que no es objeto reemplaza",
         j(R"({"archivos":{"savevyr.json":{"a":1}}})"), j(R"({"archivos":{"savevyr.json":5}})"),
         j(R"({"archivos":{"savevyr.json":5}})")},
    };
    for (const auto& c : casos) EXPECT_EQ(juntar_partes(c.comun, c.sistema), c.esperado) << c.que;
}

// Decides whether a copy holds something of a section, here the first in the table. A null
// top-level key counts as absent, but a file that is null inside archivos counts as present. A
// false con_windows is a value too, so it is enough. The first case has hud.json, which is not
// among this section's names, and gives false.
TEST(CopiaTieneApartado, nulos_y_ausentes_frente_a_un_archivo_nulo) {
    const auto& opciones = configuracion::tabla_apartados()[0].nombres;
    struct Caso {
        const char* copia;
        bool esperado;
    } casos[] = {
        {R"({"interfaz":null,"archivos":{"hud.json":{}}})", false},
        {R"({"archivos":{}})", false},
        {R"({"archivos":{"chat.json":null}})", true},
        {R"({"con_windows":false,"archivos":{}})", true},
        {R"({"interfaz":{}})", true},
        {R"([])", false},
    };
    for (const auto& c : casos) EXPECT_EQ(copia_tiene_apartado(j(c.copia), opciones), c.esperado) << c.copia;
}

// A file in no section would count 0 and a file in two would count 2. Either fails, so a new file
// of the copy has to be added to the table exactly once.
TEST(TablaApartados, cada_archivo_de_la_copia_en_un_solo_apartado) {
    for (const auto& archivo : configuracion::archivos_de_la_copia()) {
        int veces = 0;
        for (const auto& a : configuracion::tabla_apartados())
            veces += static_cast<int>(std::count(a.nombres.begin(), a.nombres.end(), archivo));
        EXPECT_EQ(veces, 1) << archivo;
    }
}

// The limit is inclusive: 64 x 1024 x 1024 is 67,108,864 bytes, and a text of that length must
// still parse.
TEST(JsonDeNube, exactamente_64_mib_vale_y_un_byte_mas_esta_danado) {
    const std::uint64_t tope = configuracion::kMaxArchivoNube;
    ASSERT_EQ(tope, 67'108'864u);
    // A 1 followed by spaces is valid JSON of any length, as blanks after the value are allowed.
    // Adding one more space later changes only the size, so the failure that follows comes from
    // the limit and not from the syntax.
    std::string justo(tope, ' ');
    justo[0] = '1';
    auto bien = configuracion::json_de_nube(justo);
    ASSERT_TRUE(bien) << bien.mensaje();
    // Two layers are opened: the result of the read, then the optional that says whether there was
    // a file.
    EXPECT_EQ(**bien, Json(1));
    justo.push_back(' ');
    auto mal = configuracion::json_de_nube(justo);
    ASSERT_FALSE(mal);
    EXPECT_EQ(mal.mensaje(), "La configuración guardada en tu nube está dañada");
    EXPECT_EQ(configuracion::json_de_nube(std::string("{no")).mensaje(), "La configuración guardada en tu nube está dañada");
    // No file is a success with an empty optional. Callers can tell a cloud with nothing saved
    // from one whose file is damaged.
    auto nada = configuracion::json_de_nube(std::nullopt);
    ASSERT_TRUE(nada);
    EXPECT_FALSE(*nada);
}

class EstadoNubeArchivo : public MaquinaAjustes {};

// The file has a base but no pendiente, so it is invalid as a whole: base_comun is dropped instead
// of being used on its own. Before the welcome the fallback is not pending, and afterwards it is,
// as long as a cloud is connected.
TEST_F(EstadoNubeArchivo, sin_pendiente_es_invalido_y_depende_de_la_bienvenida) {
    dato("configuracion_nube.json", Json{{"base_comun", Json::object()}});
    auto e = configuracion::leer_estado_nube(*propio->ajustes, *ajustes, true);
    EXPECT_FALSE(e.pendiente);
    EXPECT_FALSE(e.base_comun);
    bienvenida_hecha();
    // The file is read again as a new process would, now with the welcome done.
    otro_proceso();
    e = configuracion::leer_estado_nube(*propio->ajustes, *ajustes, true);
    EXPECT_TRUE(e.pendiente);
    EXPECT_FALSE(e.base_comun);
    // The same file and welcome with no connection: nothing is pending.
    EXPECT_FALSE(configuracion::leer_estado_nube(*propio->ajustes, *ajustes, false).pendiente);
    // Read, never moved aside.
    EXPECT_TRUE(hay_dato("configuracion_nube.json"));
}

// Downloading and uploading must both fail with the same message when the main slot is unlinked.
TEST_F(EstadoNubeArchivo, bajar_sin_nube_conectada) {
    desvincular(nube::Ranura::principal);
    auto r = configuracion::bajar_json_nube(*propio, "configuracion.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ninguna nube conectada");
    auto s = nube::subir_a_nube_conectada(*propio, "configuracion.json", "{}");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.mensaje(), "No hay ninguna nube conectada");
    // The check for a connection comes before any network use, so the fake cloud must have
    // received no request from either call.
    EXPECT_TRUE(nube.peticiones().empty());
}

}  // namespace
}  // namespace prueba_ajustes_nube
