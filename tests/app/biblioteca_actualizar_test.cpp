// The library update through the real start-up: the listing command on a fixture machine with
// games from several stores, the play time that moves, the hidden games and the saved library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../biblioteca/maquina_tiendas.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "nucleo/json.hpp"

namespace {

using maquina_tiendas::MaquinaConTiendas;

std::vector<std::string> ids_y_nombres(const Json& lista) {
    std::vector<std::string> r;
    for (const auto& j : lista) r.push_back(j.at("id").get<std::string>() + " " + j.at("nombre").get<std::string>());
    return r;
}

TEST(ActualizarBiblioteca, de_punta_a_punta_por_el_despachador) {
    MaquinaConTiendas t;
    apoyo::AplicacionPrueba a;
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE(a->crear_ventana(principal));
    // As the set-up routine does before the first listing.
    *a->horas().mapa.bloquear() = horas::leer_horas(a->horas().ruta);
    auto r = a.llamar("listar_juegos");
    ASSERT_TRUE(r.exito) << r.error;
    const Json lista = nucleo::json::analizar(r.json).valor_o(Json());
    ASSERT_TRUE(lista.is_array());
    EXPECT_EQ(ids_y_nombres(lista).size(), 5u) << r.json;
    std::vector<std::string> ids;
    for (const auto& j : lista) ids.push_back(j.at("id").get<std::string>());
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], "steam:20");      // Alpha Strike
    EXPECT_EQ(ids[1], "epic:Fort");     // Fortaleza
    EXPECT_EQ(ids[2].substr(0, 12), "sinlauncher:");  // Suelto Uno
    EXPECT_EQ(ids[3], "riot:valorant.pbe");            // VALORANT (PBE)
    EXPECT_EQ(ids[4], "steam:10");                     // zeta Quest: lower-cased sort
    EXPECT_EQ(lista[3].at("nombre"), "VALORANT (PBE)");
    EXPECT_FALSE(lista[0].contains("lanzador"));

    // The play time moved to the Steam game and was saved at once.
    EXPECT_EQ(apoyo::leer(t.datos / "horas.json"),
              "{\n  \"otro\": {\n    \"segundos\": 1,\n    \"ultima_vez\": 1,\n    \"sesiones\": 1,\n    \"exes\": []\n  },\n"
              "  \"steam:10\": {\n    \"segundos\": 3600,\n    \"ultima_vez\": 5,\n    \"sesiones\": 2,\n    \"exes\": []\n  }\n}");

    // The hidden game is listed, and being installed, kept for the disk page.
    auto& e = a->estado_biblioteca();
    auto ocultos = *e.ocultos_no_juego.bloquear();
    ASSERT_EQ(ocultos.size(), 1u);
    EXPECT_EQ(ocultos[0].id, "steam:30");
    EXPECT_FALSE(ocultos[0].es_juego);
    ASSERT_EQ(e.ocultos_instalados.bloquear()->size(), 1u);

    // The library file and the map follow the list; the saved listing answers the same.
    auto guardados = a.llamar("listar_juegos_guardados");
    ASSERT_TRUE(guardados.exito);
    EXPECT_EQ(ids_y_nombres(nucleo::json::analizar(guardados.json).valor_o(Json())), ids_y_nombres(lista));
    // The file is written after the answer.
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        auto leidos = biblioteca::leer_biblioteca(t.datos);
        return leidos && leidos->size() == 5u;
    }));
}

}  // namespace
