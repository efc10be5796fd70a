// The merges of a settings copy grow in proportion to what they merge: eight times the records
// cost at most sixteen times the processor time of this thread (a search per record would cost about
// sixty-four).
#include <string>

#include "apoyo/crecimiento_lineal.hpp"
#include "copia_prueba.hpp"

namespace prueba_copia {
namespace {


std::string n_(std::size_t i) { return "n" + std::to_string(i); }

Json personaje(const std::string& nombre, const std::string& servidor, std::uint64_t segundos) {
    Json p = Json::object();
    p["nombre"] = nombre;
    p["clase"] = "mago";
    p["servidor"] = servidor;
    p["segundos"] = segundos;
    p["ultima_vez"] = segundos;
    p["sesiones"] = 1;
    p["dias"] = Json::object();
    return p;
}

// Characters of one game on both sides, half of them shared; the local side also holds a
// character without a server for each name, so the second phase folds n characters.
// The local side is already an optional, as the apply step hands it over: the copy made to wrap
// it would be measured too.
struct Entrada {
    std::optional<Json> local;
    Json entrante;
};

TEST(Crecimiento, personajes) {
    auto preparar = [](std::size_t n) {
        Entrada e{std::optional<Json>(std::in_place, Json::object()), Json::object()};
        Json propios = Json::array(), suyos = Json::array();
        for (std::size_t i = 0; i < n; ++i) {
            propios.push_back(personaje(n_(i), "eu", i));
            propios.push_back(personaje(n_(i), "", i + 1));
            suyos.push_back(personaje(n_(i + n / 2), "eu", i + 5));
        }
        (*e.local)["juego"] = std::move(propios);
        e.entrante["juego"] = std::move(suyos);
        return e;
    };
    auto medir = [](const Entrada& e) { (void)configuracion::fusionar_archivo("personajes.json", e.local, e.entrante); };
    EXPECT_LT(apoyo::razon_lineal(250, preparar, medir), apoyo::kRazonOchoVeces);

    // Many games, each with one character.
    auto juegos = [](std::size_t n) {
        Entrada e{std::optional<Json>(std::in_place, Json::object()), Json::object()};
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(*e.local, "l" + std::to_string(i), Json::array({personaje("a", "eu", 1)}));
            nucleo::json::anadir_nueva(e.entrante, "l" + std::to_string(i + n / 2), Json::array({personaje("a", "eu", 2)}));
        }
        return e;
    };
    EXPECT_LT(apoyo::razon_lineal(250, juegos, medir), apoyo::kRazonOchoVeces);
}

TEST(Crecimiento, dias_de_un_personaje) {
    struct Entrada {
        Json destino, otro;
    };
    auto preparar = [](std::size_t n) {
        Entrada e{personaje("a", "eu", 1), personaje("a", "eu", 2)};
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(e.destino["dias"], "d" + std::to_string(i), i);
            nucleo::json::anadir_nueva(e.otro["dias"], "d" + std::to_string(i + n / 2), i);
        }
        return e;
    };
    auto medir = [](const Entrada& e) {
        Json d = e.destino;
        configuracion::fusionar_personaje(d, e.otro);
    };
    EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces);
}

// Results joined by their date: the cut to 50 or 5000 comes after the join, so the join itself
// sees every entry. The list is then sorted by date, which grows a little faster than the rest;
// results as large as real ones (a few dozen numbers each) keep that from deciding the ratio.
TEST(Crecimiento, resultados) {
    struct Entrada {
        Json base, entrante;
    };
    auto resultado = [](std::uint64_t fecha) {
        Json r{{"fecha", fecha}, {"pps", 1}, {"muestras", Json::array()}};
        for (int k = 0; k < 32; ++k) r["muestras"].push_back(k);
        return r;
    };
    auto preparar = [&](std::size_t n) {
        Entrada e{Json::array(), Json::array()};
        for (std::size_t i = 0; i < n; ++i) {
            e.base.push_back(resultado(2 * i));
            e.entrante.push_back(resultado(2 * i + (i % 2)));
        }
        return e;
    };
    for (const char* nombre : {"bench.json", "aimvyr.json"}) {
        auto medir = [&](const Entrada& e) { (void)configuracion::unir_resultados(nombre, e.base, e.entrante); };
        EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces) << nombre;
    }
}

// Play time: many games, and many months in one game.
TEST(Crecimiento, horas) {
    auto registro = [](std::uint64_t segundos) {
        return Json{{"segundos", segundos}, {"ultima_vez", 1}, {"sesiones", 1}, {"exes", Json::array()}};
    };
    auto juegos = [&](std::size_t n) {
        Entrada e{std::optional<Json>(std::in_place, Json::object()), Json::object()};
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(*e.local, "g" + std::to_string(i), registro(1));
            nucleo::json::anadir_nueva(e.entrante, "g" + std::to_string(i + n / 2), registro(2));
        }
        return e;
    };
    auto medir = [](const Entrada& e) { (void)configuracion::fusionar_archivo("horas.json", e.local, e.entrante); };
    EXPECT_LT(apoyo::razon_lineal(500, juegos, medir), apoyo::kRazonOchoVeces);

    auto meses = [&](std::size_t n) {
        Entrada e{std::optional<Json>(std::in_place, Json::object()), Json::object()};
        Json a = registro(1), b = registro(2);
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(a["meses"], "m" + std::to_string(i), i);
            nucleo::json::anadir_nueva(b["meses"], "m" + std::to_string(i + n / 2), i);
        }
        (*e.local)["g"] = std::move(a);
        e.entrante["g"] = std::move(b);
        return e;
    };
    EXPECT_LT(apoyo::razon_lineal(500, meses, medir), apoyo::kRazonOchoVeces);
}

// The games, folders and pending entries of the launcher-less list, all known on this PC (so no
// path is looked at on disk).
TEST(Crecimiento, sin_launcher) {
    struct Entrada {
        Json copia, local;
    };
    auto preparar = [](std::size_t n) {
        Entrada e{Json::object(), Json::object()};
        Json juegos = Json::array(), propios = Json::array(), carpetas = Json::array(), pendientes = Json::array();
        for (std::size_t i = 0; i < n; ++i) {
            juegos.push_back(Json{{"exe", "C:\\J\\" + n_(i) + ".EXE"}, {"nombre", n_(i)}});
            propios.push_back(Json{{"exe", "c:\\j\\" + n_(i) + ".exe"}, {"nombre", "x"}});
            carpetas.push_back("D:\\" + n_(i));
            pendientes.push_back("p" + std::to_string(i));
        }
        e.copia["juegos"] = std::move(juegos);
        e.copia["carpetas"] = carpetas;
        e.local["juegos"] = std::move(propios);
        e.local["carpetas"] = std::move(carpetas);
        e.local["pendientes"] = std::move(pendientes);
        return e;
    };
    auto medir = [](const Entrada& e) {
        Json copia = e.copia;
        configuracion::limpiar_sin_launcher(copia, e.local);
    };
    EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces);
}

// A copy of many files, one of them with many keys to split between the PCs.
TEST(Crecimiento, separar_copia) {
    auto preparar = [](std::size_t n) {
        Json archivos = Json::object();
        for (std::size_t i = 0; i < n; ++i) nucleo::json::anadir_nueva(archivos, "a" + std::to_string(i) + ".json", Json::object());
        Json savevyr = Json::object();
        for (std::size_t i = 0; i < n; ++i) nucleo::json::anadir_nueva(savevyr, "k" + std::to_string(i), i);
        savevyr["carpeta"] = "C:\\Copias";
        archivos["savevyr.json"] = std::move(savevyr);
        return Json{{"archivos", std::move(archivos)}};
    };
    auto medir = [](const Json& copia) { (void)configuracion::separar_copia(copia); };
    EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces);
}

// The cloud file's base brought up to date: every name of both sides, half of them shared, a
// few omitted.
TEST(Crecimiento, base_de_la_nube) {
    struct Entrada {
        std::optional<Json> base;
        Json otra;
        std::vector<std::string> omitir;
    };
    auto preparar = [](std::size_t n) {
        Entrada e{std::optional<Json>(std::in_place, Json::object()), Json::object(), {"a3.json", "a7.json"}};
        Json propios = Json::object(), suyos = Json::object();
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(propios, "a" + std::to_string(i) + ".json", Json{{"v", i}});
            nucleo::json::anadir_nueva(suyos, "a" + std::to_string(i + n / 2) + ".json", Json{{"v", i + 1}});
        }
        (*e.base)["archivos"] = std::move(propios);
        e.otra["archivos"] = std::move(suyos);
        return e;
    };
    auto medir = [](const Entrada& e) { (void)configuracion::actualizar_base(e.base, e.otra, e.omitir); };
    EXPECT_LT(apoyo::razon_lineal(300, preparar, medir, apoyo::kRazonOchoVecesEstricta), apoyo::kRazonOchoVecesEstricta);
}

// The launch settings of a copy: many games, half of them with this PC's options too, and many
// programs with a processor setting.
TEST(Crecimiento, opciones_de_lanzar) {
    struct Entrada {
        Json copia, local;
    };
    auto preparar = [](std::size_t n) {
        Entrada e{Json::object(), Json::object()};
        Json juegos = Json::object(), propios = Json::object(), cpu = Json::object();
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(juegos, "steam:" + std::to_string(i), Json::array({Json{{"texto", "-dx12"}, {"activa", true}}}));
            nucleo::json::anadir_nueva(propios, "steam:" + std::to_string(i + n / 2),
                                       Json::array({Json{{"texto", "-dx12"}, {"activa", true}}}));
            nucleo::json::anadir_nueva(cpu, "juego" + std::to_string(i) + ".exe", Json{{"prioridad", "alta"}, {"de_hilos", 8}});
        }
        e.copia["juegos"] = std::move(juegos);
        e.copia["cpu"] = std::move(cpu);
        e.local["juegos"] = std::move(propios);
        return e;
    };
    auto medir = [](const Entrada& e) {
        Json copia = e.copia;
        configuracion::limpiar_opciones_lanzar(copia, e.local, 8);
    };
    // 8n stays under the cap of games read.
    EXPECT_LT(apoyo::razon_lineal(300, preparar, medir, apoyo::kRazonOchoVecesEstricta), apoyo::kRazonOchoVecesEstricta);
}

// The per-game maps of a copy (marks of classified games, graphics profiles) and the graphics
// settings left pending, joined with this PC's through the whole apply step, files included.
class CrecimientoAplicar : public BaseCopia {};

TEST_F(CrecimientoAplicar, mapas_por_juego_y_graficos_pendientes) {
    auto preparar = [this](std::size_t n) {
        Json marcas = Json::object(), propias = Json::object(), graficos = Json::object();
        for (std::size_t i = 0; i < n; ++i) {
            nucleo::json::anadir_nueva(marcas, "steam:" + std::to_string(i + n / 2), true);
            nucleo::json::anadir_nueva(propias, "steam:" + std::to_string(i), false);
            nucleo::json::anadir_nueva(graficos, "steam:" + std::to_string(i),
                                       Json{{"gpu", "x"}, {"valores", Json{{"calidad", i}}}});
        }
        poner("clasificados.json", compacto(Json{{"marcas", std::move(propias)}}));
        Json copia = Json::object();
        copia["archivos"]["clasificados.json"] = Json{{"marcas", std::move(marcas)}};
        copia["archivos"]["graficos_juegos.json"] = std::move(graficos);
        return copia;
    };
    auto medir = [](const Json& copia) { EXPECT_TRUE(configuracion::aplicar_copia(copia, prueba_copia::servicios_prueba())); };
    EXPECT_LT(apoyo::razon_lineal(500, preparar, medir), apoyo::kRazonOchoVeces);
}

}  // namespace
}  // namespace prueba_copia
