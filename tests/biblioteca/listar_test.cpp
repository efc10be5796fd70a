// The fresh listing: what counts as a changed library (and so starts a contribution pass and the
// requirements fetch), the requirements hand-off folding bursts into one worker and one waiting
// list, and the one delayed graphics check per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/comandos.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "vecindad_falsa.hpp"

namespace {

using biblioteca::Juego;

// Two calls with the same arguments give equal records, which the change tests rely on. Id and
// folder both follow from the store id: "1" gives steam:1 and C:\Juegos\1.
Juego juego_listado(const std::string& id, const std::string& nombre) {
    Juego j;
    j.id = "steam:" + id;
    j.id_tienda = id;
    j.tienda = biblioteca::Tienda::steam;
    j.nombre = nombre;
    j.instalado = true;
    j.carpeta = "C:\\Juegos\\" + id;
    return j;
}

// The references are short names for fields of f, so f must be declared before them. Worker
// threads touch several of these fields too, which is why tests take mu around pedidos,
// nombres_hilos and graficos once a listing has been made.
struct Listado {
    plataforma::prueba::Maquina m;
    std::shared_ptr<biblioteca::Vecinos> v = std::make_shared<biblioteca::Vecinos>();
    std::shared_ptr<biblioteca::prueba::Vecindad> f = std::make_shared<biblioteca::prueba::Vecindad>();
    std::vector<Juego>& escaneo = f->escaneo;
    std::mutex& mu = f->mu;
    std::vector<std::vector<Juego>>& contribuidos = f->contribuidos;
    std::vector<std::vector<std::string>>& pedidos = f->pedidos;
    std::vector<std::string>& nombres_hilos = f->nombres_hilos;
    bool& soltar = f->soltar;
    std::condition_variable& cv = f->cv;
    int& graficos = f->graficos;

    Listado() {
        v->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v->estado = std::make_shared<biblioteca::Estado>();
        v->horas = std::make_shared<horas::Horas>();
        biblioteca::prueba::poner(*v, f);
    }
    // Runs at the end of every test here, so each listing is also checked for the kind of
    // contribution pass it asked for. parar comes first, before the record is read.
    ~Listado() {
        f->parar();
        std::lock_guard g(mu);
        for (bool ahora : f->contribuidos_ahora) EXPECT_FALSE(ahora) << "a listing's pass keeps its waits";
    }
    std::size_t contribuciones() {
        std::lock_guard g(mu);
        return contribuidos.size();
    }
    // The given games become what the next scan finds. A failed listing marks the test as failed
    // and gives an empty list, so tests that expect a refusal call listar_juegos themselves.
    std::vector<Juego> listar(std::vector<Juego> juegos) {
        escaneo = std::move(juegos);
        auto r = biblioteca::listar_juegos(*v);
        EXPECT_TRUE(r) << r.mensaje();
        return r ? *r : std::vector<Juego>{};
    }
    // Polls the in-progress flag, taking its lock afresh on each try so that the worker can get in
    // to clear it.
    void esperar_fin_requisitos() {
        EXPECT_TRUE(apoyo::esperar_hasta([this] { return !*v->estado->requisitos_en_curso.bloquear(); }));
    }
};

TEST(Listar, que_cuenta_como_biblioteca_cambiada) {
    Listado l;
    const std::vector<Juego> base = {juego_listado("1", "Portal"), juego_listado("2", "Doom")};
    // The saved listing filled the map with the same games: the first listing still counts.
    l.v->biblioteca->reemplazar(base);
    l.listar(base);
    EXPECT_EQ(l.contribuciones(), 1u);
    l.esperar_fin_requisitos();

    // Copies base, applies one edit and returns the copy, so each row differs from base only in
    // what its title says.
    auto con = [&](std::function<void(std::vector<Juego>&)> f) {
        auto v = base;
        f(v);
        return v;
    };
    struct Caso {
        const char* que;
        std::vector<Juego> antes, despues;
        bool cambia;
    };
    // Identity, name, folder and installed flag count as a change, and so does the number of
    // games; size, cover, play time and launcher do not. The name is compared exactly, so a change
    // of letter case counts. In "folder appears" the edited list is the earlier one.
    const Caso casos[] = {
        {"size, cover, play time", base,
         con([](auto& v) { v[0].tamano = 5; v[0].portada = "x"; v[1].minutos_tienda = 3; v[1].ultima_vez = 9; }), false},
        {"launcher", base, con([](auto& v) { v[0].lanzador = biblioteca::Enlace{"steam://rungameid/1"}; }), false},
        {"name letter case", base, con([](auto& v) { v[0].nombre = "PORTAL"; }), true},
        {"folder appears", con([](auto& v) { v[1].carpeta.reset(); }), base, true},
        {"installed flag", base, con([](auto& v) { v[1].instalado = false; }), true},
        {"one id for another", base, con([](auto& v) { v[1] = juego_listado("3", "Doom"); }), true},
        {"one game fewer", base, con([](auto& v) { v.pop_back(); }), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        l.listar(c.antes);
        l.esperar_fin_requisitos();
        // Read after the first listing, because going from the previous row's games to this row's
        // starting list may itself count as a change.
        const auto antes = l.contribuciones();
        l.listar(c.despues);
        EXPECT_EQ(l.contribuciones(), antes + (c.cambia ? 1 : 0));
        l.esperar_fin_requisitos();
        // The map holds the new records either way.
        auto g = l.v->biblioteca->mapa().bloquear();
        // g keeps the map locked until the end of the loop body, so no listing can be made from
        // here on in this round. Even a row that counts as unchanged must have stored its new
        // sizes and covers.
        ASSERT_EQ(g->size(), c.despues.size());
        for (const auto& j : c.despues) {
            EXPECT_EQ(g->at(j.id).portada, j.portada);
            EXPECT_EQ(g->at(j.id).tamano, j.tamano);
        }
    }
}

TEST(Listar, tres_listados_seguidos_un_solo_trabajador_y_la_ultima_lista_esperando) {
    Listado l;
    // Holds the first requirements request open, so that the next two listings arrive while the
    // worker is busy.
    l.soltar = false;
    l.listar({juego_listado("1", "Uno")});
    // Without this wait the worker might not have taken steam:1 yet, and a later list could
    // replace it.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(l.mu);
        return l.pedidos.size() == 1;
    }));
    l.listar({juego_listado("2", "Dos")});
    l.listar({juego_listado("3", "Tres")});
    EXPECT_EQ(l.contribuciones(), 3u);
    {
        // The inner scope releases this lock before the worker is let go, since the worker needs
        // it to pick up the waiting list.
        auto pendiente = l.v->estado->requisitos_pendientes.bloquear();
        ASSERT_TRUE(*pendiente);
        ASSERT_EQ((*pendiente)->size(), 1u);
        EXPECT_EQ((**pendiente)[0].id, "steam:3");
    }
    {
        std::lock_guard g(l.mu);
        EXPECT_EQ(std::count(l.nombres_hilos.begin(), l.nombres_hilos.end(), "requisitos"), 1);
        // Set under the mutex and before the notify, so that a worker about to wait cannot miss
        // the change.
        l.soltar = true;
    }
    l.cv.notify_all();
    l.esperar_fin_requisitos();
    std::lock_guard g(l.mu);
    // steam:2 is never asked for: its list was still waiting when the listing with steam:3
    // replaced it. Contribution passes are not folded this way, hence the three counted above.
    EXPECT_EQ(l.pedidos, (std::vector<std::vector<std::string>>{{"steam:1"}, {"steam:3"}}));
    EXPECT_FALSE(*l.v->estado->requisitos_pendientes.bloquear());
}

TEST(Listar, una_pasada_sin_tiendas_acaba_el_trabajador_y_tira_la_lista_pendiente) {
    Listado l;
    l.soltar = false;
    // Makes the pass report that no store is available. The list with steam:2 is then dropped
    // instead of being tried next.
    l.f->sin_tiendas = true;
    l.listar({juego_listado("1", "Uno")});
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(l.mu);
        return l.pedidos.size() == 1;
    }));
    l.listar({juego_listado("2", "Dos")});
    {
        std::lock_guard g(l.mu);
        l.soltar = true;
    }
    l.cv.notify_all();
    l.esperar_fin_requisitos();
    EXPECT_FALSE(*l.v->estado->requisitos_pendientes.bloquear());
    {
        std::lock_guard g(l.mu);
        EXPECT_EQ(l.pedidos, (std::vector<std::vector<std::string>>{{"steam:1"}}));
        l.f->sin_tiendas = false;
    }
    // The next listing starts a new worker.
    l.listar({juego_listado("3", "Tres")});
    l.esperar_fin_requisitos();
    std::lock_guard g(l.mu);
    EXPECT_EQ(l.pedidos, (std::vector<std::vector<std::string>>{{"steam:1"}, {"steam:3"}}));
    // Two threads in all: the first ended with its failed pass, and the later listing had to start
    // another.
    EXPECT_EQ(std::count(l.nombres_hilos.begin(), l.nombres_hilos.end(), "requisitos"), 2);
}

TEST(Listar, revision_de_graficos_una_vez_ocho_segundos_despues) {
    Listado l;
    l.listar({juego_listado("1", "Uno")});
    // The clock may move only once the check is really waiting on it; advancing earlier would
    // leave the eight seconds still to run.
    ASSERT_TRUE(l.m.reloj().aguardar_esperas_de(std::chrono::seconds(8)));
    l.listar({juego_listado("2", "Dos")});
    // 7999 ms leaves the check one millisecond short, and the single step below completes 8000.
    // The second listing came before this, so it also shows that a new listing does not restart
    // the wait.
    l.m.reloj().avanzar(std::chrono::milliseconds(7999));
    {
        std::lock_guard g(l.mu);
        EXPECT_EQ(l.graficos, 0);
    }
    l.m.reloj().avanzar(std::chrono::milliseconds(1));
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard g(l.mu);
        return l.graficos == 1;
    }));
    l.listar({juego_listado("3", "Tres")});
    l.esperar_fin_requisitos();
    std::lock_guard g(l.mu);
    // Three listings were made and one of these threads was started: later listings neither add a
    // check nor repeat one already done.
    EXPECT_EQ(std::count(l.nombres_hilos.begin(), l.nombres_hilos.end(), "graficos_pendientes"), 1);
}

TEST(Listar, cerrojo_envenenado_rechaza_y_deja_el_mapa) {
    Listado l;
    l.v->biblioteca->reemplazar({juego_listado("1", "Uno")});
    // Poisons the map after it was filled, so the listing has old records to lose. It must fail
    // before replacing them and before any contribution pass.
    l.v->biblioteca->mapa().bloquear().envenenar();
    l.escaneo = {juego_listado("2", "Dos")};
    auto r = biblioteca::listar_juegos(*l.v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "poisoned lock: another task failed inside");
    EXPECT_EQ(l.v->biblioteca->mapa().bloquear()->count("steam:1"), 1u);
    EXPECT_EQ(l.contribuciones(), 0u);
}

// biblioteca.json is written after the answer, on a thread of its own: a snapshot's write that
// comes after a newer snapshot's never takes the file back.
TEST(Listar, la_escritura_de_una_biblioteca_vieja_no_pisa_la_nueva) {
    Listado l;
    apoyo::CarpetaTemporal t;
    auto& e = *l.v->estado;
    // Numbers are given in call order, so the second call marks the newer snapshot whatever order
    // the writes come in.
    const auto vieja = biblioteca::numerar_instantanea(e);
    const auto nueva = biblioteca::numerar_instantanea(e);
    biblioteca::guardar_en_segundo_plano(*l.v, t.ruta(), biblioteca::escribir_textos_biblioteca({juego_listado("2", "Nueva")}),
                                         nueva);
    // Called between the two writes so that the newer one is finished before the older one is
    // handed over; otherwise the two threads could run in either order and the test would prove
    // nothing.
    l.f->parar();
    biblioteca::guardar_en_segundo_plano(*l.v, t.ruta(), biblioteca::escribir_textos_biblioteca({juego_listado("1", "Vieja")}),
                                         vieja);
    l.f->parar();
    auto leidos = biblioteca::leer_biblioteca(t.ruta());
    ASSERT_TRUE(leidos);
    ASSERT_EQ(leidos->size(), 1u);
    EXPECT_EQ((*leidos)[0].nombre, "Nueva");
}

}  // namespace
