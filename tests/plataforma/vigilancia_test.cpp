/*
 * Runs the inotify watcher on temporary folders while a child shell writes into them, and checks
 * which paths reach the handler. Oidos gathers the paths from the callback, and the tests poll it
 * because events arrive some time after the write. The cases cover folders made later, a dropped
 * watcher, a missing folder and a limit on watches.
 */
#include "plataforma/vigilancia.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a real watcher heard, by path (created or modified).
struct Oidos {
    // Guards rutas, which the callback fills while the test reads it.
    std::mutex m;
    std::set<fs::path> rutas;
    // The handler keeps a pointer to this object, so an Oidos must outlive its watcher; the tests
    // declare it first for that reason. Paths are never removed, so tiene() means heard at some
    // time.
    plataforma::ManejadorCambios manejador() {
        return [this](const plataforma::CambioArchivos& c) {
            if (c.tipo == plataforma::TipoCambio::otro) return;
            std::lock_guard g(m);
            rutas.insert(c.rutas.begin(), c.rutas.end());
        };
    }
    bool tiene(const fs::path& p) {
        std::lock_guard g(m);
        return rutas.count(p) > 0;
    }
};

// A shell command run by a child process, waited for.
void en_hijo(const fs::path& carpeta, const std::string& orden) {
    auto p = plataforma::procesos_del_sistema();
    plataforma::Orden o;
    o.programa = "/bin/sh";
    o.argumentos = {"-c", orden};
    o.carpeta = carpeta;
    auto pid = p->iniciar(o);
    // ASSERT macros return without a value, so this helper has to be void.
    ASSERT_TRUE(pid) << pid.mensaje();
    // Once this returns the writes are done, and only their delivery can be pending.
    auto e = p->esperar(*pid, 10s);
    ASSERT_TRUE(e.termino);
    ASSERT_EQ(e.codigo, 0);
}

TEST(VigilanciaInotify, oye_lo_que_escribe_otro_proceso_y_vigila_las_carpetas_nuevas) {
    apoyo::CarpetaTemporal t;
    fs::create_directories(t / "ya/dentro");
    Oidos oidos;
    auto v = plataforma::vigilancia_inotify()->crear(oidos.manejador());
    ASSERT_TRUE(v) << v.mensaje();
    ASSERT_TRUE((*v)->vigilar(t.ruta()));

    en_hijo(t.ruta(), "echo a > a.txt && echo b >> ya/dentro/b.sav && mkdir -p nueva/honda");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "a.txt"); }));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "ya/dentro/b.sav"); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "nueva"); }));
    // Once the new folder was heard, a later write inside it is heard through its own watch.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "nueva/honda"); }));
    en_hijo(t.ruta(), "echo c > nueva/honda/c.sav");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "nueva/honda/c.sav"); }));

    // A dropped watcher hears nothing more.
    v->reset();
    en_hijo(t.ruta(), "echo d > d.txt");
    EXPECT_FALSE(oidos.tiene(t / "d.txt"));
}

TEST(VigilanciaInotify, una_carpeta_que_no_existe_da_error) {
    apoyo::CarpetaTemporal t;
    Oidos oidos;
    auto v = plataforma::vigilancia_inotify()->crear(oidos.manejador());
    ASSERT_TRUE(v);
    EXPECT_FALSE((*v)->vigilar(t / "no_existe"));
}

TEST(VigilanciaInotify, al_llegar_al_limite_deja_de_vigilar_y_lo_dice_una_vez) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "limite", "3\n");
    // Five folders, arbol to d, against a limit of 3, so at least two go unwatched.
    fs::create_directories(t / "arbol/a/b/c/d");
    std::vector<std::string> lineas;
    std::mutex m;
    auto anterior = nucleo::capturar_diag([&](const std::string& l) {
        std::lock_guard g(m);
        lineas.push_back(l);
    });
    {
        // The block ends the watcher before the diagnostics capture is put back.
        Oidos oidos;
        auto v = plataforma::vigilancia_inotify(t / "limite")->crear(oidos.manejador());
        ASSERT_TRUE(v);
        // Reaching the limit is not a failure: vigilar still succeeds with part of the tree
        // watched.
        EXPECT_TRUE((*v)->vigilar(t / "arbol"));
        en_hijo(t.ruta(), "echo x > arbol/a/x.sav && echo y > arbol/a/b/c/d/y.sav");
        EXPECT_TRUE(apoyo::esperar_hasta([&] { return oidos.tiene(t / "arbol/a/x.sav"); }));
        EXPECT_FALSE(oidos.tiene(t / "arbol/a/b/c/d/y.sav"));
    }
    nucleo::capturar_diag(anterior);
    std::lock_guard g(m);
    // One line in total, though more than one folder was left out.
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("límite de vigilancias de inotify (3)"), std::string::npos) << lineas[0];
}

}  // namespace
