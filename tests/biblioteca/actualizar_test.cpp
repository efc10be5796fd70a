// The library update on a fixture machine: store games from several launchers, games without a
// launcher (one lying inside a store game's folder hands over its play time) and the rules
// database's not-a-game keys. The listing through the real start-up is in tests/app.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "maquina_tiendas.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/escanear.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "biblioteca/juegos/conectar.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "vecindad_falsa.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;
namespace prueba = plataforma::prueba;
using maquina_tiendas::MaquinaConTiendas;

// Both entries carry play time before the update starts, and neither may gain or lose any: the
// file must come back byte for byte, so even a rewrite with the same figures in another layout
// would fail here.
TEST(Actualizar, horas_de_ambos_no_se_mueven) {
    MaquinaConTiendas t;
    const std::string antes =
        R"({"sinlauncher:zeta":{"segundos":3600,"ultima_vez":5,"sesiones":2},"steam:10":{"segundos":7,"ultima_vez":1,"sesiones":1}})";
    apoyo::escribir(t.datos / "horas.json", antes);
    auto h = std::make_shared<horas::Horas>();
    // The map is filled from the very file that ruta names, so memory and disk agree when the
    // update begins.
    h->ruta = t.datos / "horas.json";
    *h->mapa.bloquear() = horas::leer_horas(h->ruta);
    biblioteca::Vecinos v;
    v.biblioteca = std::make_shared<biblioteca::Biblioteca>();
    v.estado = std::make_shared<biblioteca::Estado>();
    v.horas = h;
    biblioteca::prueba::poner(v, std::make_shared<biblioteca::prueba::Vecindad>());
    v.tiendas = std::make_shared<biblioteca::EscanerTiendas>(std::make_shared<tiendas::Estado>());
    auto juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    EXPECT_EQ(apoyo::leer(t.datos / "horas.json"), antes);
    EXPECT_EQ(h->mapa.bloquear()->count("sinlauncher:zeta"), 1u);
}

TEST(Actualizar, clasificados_y_mostrar_y_emulados) {
    MaquinaConTiendas t;
    biblioteca::Vecinos v;
    v.biblioteca = std::make_shared<biblioteca::Biblioteca>();
    v.estado = std::make_shared<biblioteca::Estado>();
    v.horas = std::make_shared<horas::Horas>();
    auto f = std::make_shared<biblioteca::prueba::Vecindad>();
    biblioteca::prueba::poner(v, f);
    v.tiendas = std::make_shared<biblioteca::EscanerTiendas>(std::make_shared<tiendas::Estado>());
    *v.estado->clasificados.bloquear() = clasificados::Guardado{{{"steam:20", clasificados::Marca{}}}, {"steam:30"}};
    // The emulated game comes from the neighbour, not from the scan. f is already inside v at this
    // point, but both share the same object, so filling emulados now still reaches the update
    // below.
    Juego emu;
    emu.id = "emuvyr:a";
    emu.tienda = Tienda::emuvyr;
    emu.nombre = "Aaa";
    f->emulados = {emu};
    auto juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    std::vector<std::string> ids;
    for (const auto& j : juegos) ids.push_back(j.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "steam:20"), 0);  // marked by the user
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "steam:30"), 1);  // shown anyway
    EXPECT_EQ(ids.front(), "emuvyr:a");
    EXPECT_TRUE(v.estado->ocultos_no_juego.bloquear()->empty());  // a user's mark lists nothing

    // The same neighbours are used again with only this flag changed. The emulated game led the
    // first listing and must not lead this one.
    v.en_paquete = true;
    juegos = biblioteca::actualizar_biblioteca(v, t.datos);
    EXPECT_NE(juegos.front().id, "emuvyr:a");
}

// Builds a scan result for the ordering table. Only what the clean-up is tested on can be set; the
// launcher and the other fields keep their defaults.
Juego de(std::string id, Tienda t, std::string nombre, bool instalado, std::optional<std::string> carpeta = {}) {
    Juego j;
    j.id = std::move(id);
    j.tienda = t;
    j.nombre = std::move(nombre);
    j.instalado = instalado;
    j.carpeta = std::move(carpeta);
    return j;
}

// Seven entries go in and four come out. The two epic:a become one, epic:b goes because D:\A and
// d:/a/ are one folder within the same store, and epic:d goes for its name. The rest are sorted by
// name: Cuatro, Tres, Uno, uno, the last two being equal without case and staying in scan order.
TEST(Actualizar, orden_y_duplicados_del_escaneo) {
    std::vector<Juego> v = {
        de("epic:a", Tienda::epic, "Uno", false),
        de("epic:a", Tienda::epic, "Uno", true, "D:\\A"),
        de("epic:b", Tienda::epic, "Dos", true, "d:/a/"),      // same folder as epic:a, other spelling
        de("gog:c", Tienda::gog, "Tres", true, "D:\\A"),       // same folder, another store: kept
        de("epic:d", Tienda::epic, "Uno!", false),             // same name key, not installed: dropped
        de("epic:e", Tienda::epic, "uno", true, "D:\\E"),      // same name key but installed: kept
        de("xbox:f", Tienda::xbox, "Cuatro", true, "X:\\F"),
    };
    biblioteca::ordenar_y_depurar(v);
    std::vector<std::string> ids;
    for (const auto& j : v) ids.push_back(j.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"xbox:f", "gog:c", "epic:a", "epic:e"}));
    // Position 2 is epic:a. Its not-installed entry came first in the scan, yet the result has to
    // be installed.
    EXPECT_TRUE(v[2].instalado);
}

// No store is set up on this machine, and the scan must answer with an empty list.
TEST(Actualizar, sin_tiendas_lista_vacia) {
    prueba::Maquina m;
    tiendas::Estado estado;
    EXPECT_TRUE(biblioteca::escanear_tiendas(estado).empty());
}

}  // namespace
