/*
 * Checks that a fault in a task or thread is recorded and reported without taking the process
 * down, and that the two task pools run, drain, stop and resume as promised. Tests launch closures
 * that write to locals captured by reference, then block in esperar_tareas, a gate or a thread's
 * end before reading them; that wait is both the synchronisation and what keeps the locals alive
 * long enough. The fault hook, the fault list and the default runtime outlive a single test, so
 * hooks are put back afterwards and tests that stop the pools do it in a context of their own.
 */
#include "nucleo/tareas.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <stdexcept>

#include "nucleo/cerrojo.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"

using namespace std::chrono_literals;
using nucleo::FalloHilo;

namespace {

// Upper bound for waits that should succeed. A passing test returns as soon as its condition
// holds; a hang becomes a failed check after ten seconds.
constexpr auto kLimite = 10s;

// Collects the faults the hook hears of, and puts the previous hook back at the end.
class Escucha {
public:
    // The hook captures `this`, so the object must stay where it was built. Installing it in the
    // body, not in an initialiser, means the mutex, the condition variable and the vector exist
    // before a fault can arrive.
    Escucha() {
        anterior_ = nucleo::fijar_manejador_fallos([this](const FalloHilo& f) {
            std::lock_guard g(m_);
            oidos_.push_back(f);
            cv_.notify_all();
        });
    }
    // Runs before the members are destroyed, so the hook is replaced while what it points to still
    // exists.
    ~Escucha() { nucleo::fijar_manejador_fallos(anterior_); }

    // Counts faults heard since construction, including those that came before this call. Returns
    // false if fewer than `n` arrive within the limit.
    bool esperar(std::size_t n) {
        std::unique_lock l(m_);
        return cv_.wait_for(l, kLimite, [&] { return oidos_.size() >= n; });
    }
    // Returns a copy taken under the lock, so a test can inspect it while the hook may still be
    // adding entries.
    std::vector<FalloHilo> oidos() {
        std::lock_guard g(m_);
        return oidos_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<FalloHilo> oidos_;
    nucleo::ManejadorFallo anterior_;
};

// A one-shot gate a test opens when it is ready.
class Puerta {
public:
    // The flag changes under the mutex so that a waiter cannot test it, miss the notification and
    // then sleep. The gate stays open: a later wait returns at once.
    void abrir() {
        {
            std::lock_guard g(m_);
            abierta_ = true;
        }
        cv_.notify_all();
    }
    // False means the limit passed with the gate still shut. Tasks that ignore the result
    // therefore go on after ten seconds even if a test gave up before opening it.
    bool esperar() {
        std::unique_lock l(m_);
        return cv_.wait_for(l, kLimite, [&] { return abierta_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool abierta_ = false;
};

// A test that stops the runtime stops one of its own: a context that ends with the test.
struct RuntimePropio {
    // A thread started by the test does not take this context over; it has to install its own
    // Ambito, as the std::async test below does.
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
};

// Calls `f` when destroyed: stands for a task's "dropped" path.
struct AlDestruir {
    // A copy of this object would call `f` once more when destroyed. The tests hold it in a
    // shared_ptr, so copies of a task's closure share one witness and `f` runs when the last of
    // them goes.
    explicit AlDestruir(std::function<void()> f) : f(std::move(f)) {}
    ~AlDestruir() { f(); }
    std::function<void()> f;
};

// Reads the name of the calling thread, so it has to be called from inside the thread under test.
// The zeroed buffer gives an empty string if the call fails.
std::string nombre_sistema() {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return buf;
}

}  // namespace

TEST(Tareas, una_tarea_que_falla_se_registra_y_las_demas_siguen) {
    struct Caso {
        const char* que;
        bool bloqueante;
        std::function<void()> cuerpo;
        const char* mensaje;
    };
    // Both pools, each with a std::exception and with something else thrown. The first kind is
    // reported with its what() text; an int or a string literal carries none that can be read
    // generically, so a fixed text is expected.
    const Caso casos[] = {
        {"trabajo con std::exception", false, [] { throw std::runtime_error("se rompió"); }, "se rompió"},
        {"bloqueante con std::exception", true, [] { throw std::logic_error("mal"); }, "mal"},
        {"trabajo con otra cosa", false, [] { throw 42; }, "excepción desconocida"},
        {"bloqueante con otra cosa", true, [] { throw "texto"; }, "excepción desconocida"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // A fresh listener per case, which is why exactly one fault is expected each time round.
        Escucha escucha;
        std::string nombre = std::string("falla-") + c.que;
        (c.bloqueante ? nucleo::lanzar_bloqueante : nucleo::lanzar)(nombre, c.cuerpo);
        // The faults are read right after this without a further wait, so esperar_tareas must not
        // return true until the hook has run.
        ASSERT_TRUE(nucleo::esperar_tareas(kLimite));

        auto oidos = escucha.oidos();
        ASSERT_EQ(oidos.size(), 1u);
        EXPECT_EQ(oidos[0].hilo, nombre);
        EXPECT_EQ(oidos[0].mensaje, c.mensaje);
        // The list also holds faults from earlier cases and tests, so only its last entry is
        // compared.
        auto registrados = nucleo::fallos_registrados();
        ASSERT_FALSE(registrados.empty());
        EXPECT_EQ(registrados.back().hilo, nombre);

        // The pool that ran the faulting task keeps serving.
        std::atomic<bool> corrio{false};
        (c.bloqueante ? nucleo::lanzar_bloqueante : nucleo::lanzar)("despues", [&] { corrio = true; });
        ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
        EXPECT_TRUE(corrio);
    }
}

TEST(Tareas, la_tarea_ve_su_nombre) {
    // Plain strings, written on pool threads and read here: esperar_tareas has to order those
    // writes before the reads.
    std::string visto_trabajo, visto_bloqueante;
    nucleo::lanzar("tarea-con-nombre", [&] { visto_trabajo = nucleo::nombre_hilo_actual(); });
    nucleo::lanzar_bloqueante("otra-con-nombre", [&] { visto_bloqueante = nucleo::nombre_hilo_actual(); });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_EQ(visto_trabajo, "tarea-con-nombre");
    EXPECT_EQ(visto_bloqueante, "otra-con-nombre");
}

TEST(Tareas, un_cerrojo_de_una_tarea_que_falla_queda_envenenado_y_usable) {
    nucleo::Cerrojo<int> cerrojo(1);
    nucleo::lanzar("a-medias", [&] {
        auto g = cerrojo.bloquear();
        *g = 2;
        // Unwinding destroys the guard, which releases the lock and marks it as poisoned.
        throw std::runtime_error("a medias");
    });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_TRUE(cerrojo.envenenado());
    auto g = cerrojo.intentar();
    ASSERT_TRUE(g.has_value()) << "the lock must have been released";
    // The half-done write is kept, not rolled back: the value is 2, not the initial 1.
    EXPECT_EQ(**g, 2);
}

TEST(Tareas, el_manejador_puede_usar_el_registro_sin_bloquearse) {
    // The hook runs outside the wrapper's lock: calling back into the registry must not hang.
    std::promise<std::vector<FalloHilo>> visto;
    auto anterior = nucleo::fijar_manejador_fallos([&](const FalloHilo&) {
        // Takes the hook out and puts it back from within the hook itself, which would deadlock if
        // the caller still held a non-recursive registration lock.
        auto actual = nucleo::fijar_manejador_fallos(nullptr);
        nucleo::fijar_manejador_fallos(actual);
        // The list is read during the hook, so finding this fault at its end proves that recording
        // comes before notifying.
        visto.set_value(nucleo::fallos_registrados());
    });
    nucleo::lanzar("reentrante", [] { throw std::runtime_error("x"); });
    auto futuro = visto.get_future();
    // A bounded wait turns a deadlock in the hook into a failed check.
    ASSERT_EQ(futuro.wait_for(kLimite), std::future_status::ready);
    auto lista = futuro.get();
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista.back().hilo, "reentrante");
    // The future becomes ready while the hook is still running. Waiting for the task keeps `visto`
    // alive until the hook is done with it.
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    nucleo::fijar_manejador_fallos(anterior);
}

TEST(Tareas, un_manejador_que_falla_no_derriba_nada) {
    auto anterior = nucleo::fijar_manejador_fallos([](const FalloHilo&) { throw std::runtime_error("hook roto"); });
    EXPECT_FALSE(nucleo::ejecutar_protegido("con-hook-roto", [] { throw std::runtime_error("x"); }));
    nucleo::fijar_manejador_fallos(anterior);
    // The body's fault is on record although the hook threw while being told of it.
    EXPECT_EQ(nucleo::fallos_registrados().back().hilo, "con-hook-roto");
}

TEST(Tareas, ejecutar_protegido_dice_si_el_cuerpo_fallo) {
    Escucha escucha;
    EXPECT_TRUE(nucleo::ejecutar_protegido("bien", [] {}));
    EXPECT_FALSE(nucleo::ejecutar_protegido("mal", [] { throw std::runtime_error("no"); }));
    // No wait is needed: ejecutar_protegido returns after the body and the hook have run.
    auto oidos = escucha.oidos();
    ASSERT_EQ(oidos.size(), 1u);
    EXPECT_EQ(oidos[0].hilo, "mal");
}

TEST(Tareas, se_guardan_los_ultimos_cincuenta_fallos) {
    // Sixty faults into a list of fifty push out the first ten, f-0 to f-9, leaving f-10 in front.
    // Filling the whole list also flushes whatever earlier tests left there.
    for (int i = 0; i < 60; ++i)
        (void)nucleo::ejecutar_protegido("f-" + std::to_string(i), [] { throw std::runtime_error("x"); });
    auto lista = nucleo::fallos_registrados();
    ASSERT_EQ(lista.size(), 50u);
    EXPECT_EQ(lista.front().hilo, "f-10");
    EXPECT_EQ(lista.back().hilo, "f-59");
}

TEST(Tareas, esperar_tareas_tiene_limite) {
    Puerta puerta;
    nucleo::lanzar_bloqueante("retenida", [&] { puerta.esperar(); });
    // A timed-out wait cancels nothing: the task is still held, and the second wait sees it finish
    // once the gate opens.
    EXPECT_FALSE(nucleo::esperar_tareas(20ms));
    puerta.abrir();
    EXPECT_TRUE(nucleo::esperar_tareas(kLimite));
}

TEST(Tareas, el_grupo_bloqueante_atiende_varias_esperas_a_la_vez) {
    // Sixteen tasks that each wait for all the others only finish when they run side by side.
    constexpr int n = 16;
    std::mutex m;
    std::condition_variable cv;
    int llegadas = 0;
    std::atomic<int> completas{0};
    for (int i = 0; i < n; ++i) {
        nucleo::lanzar_bloqueante("a-la-vez", [&] {
            std::unique_lock l(m);
            ++llegadas;
            cv.notify_all();
            // Waiting releases the mutex, which lets the next task in to count itself. With fewer
            // than sixteen threads the first waiter to time out is not counted, and `completas`
            // ends below 16.
            if (cv.wait_for(l, kLimite, [&] { return llegadas == n; })) ++completas;
        });
    }
    // Twice the limit, so tasks that time out inside still finish before the locals they refer to
    // are gone.
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite * 2));
    EXPECT_EQ(completas, n);
}

TEST(Tareas, detener_termina_lo_encolado_y_reanudar_vuelve_a_lanzar) {
    RuntimePropio propio;
    std::atomic<int> hechas{0};
    for (int i = 0; i < 200; ++i) {
        nucleo::lanzar("encolada", [&] { ++hechas; });
        nucleo::lanzar_bloqueante("encolada", [&] { ++hechas; });
    }
    // Work a running task launches while the pools drain is part of what it was accepted to do.
    nucleo::lanzar("lanza-mas", [&] { nucleo::lanzar_bloqueante("tardia", [&] { ++hechas; }); });
    EXPECT_TRUE(nucleo::detener_tareas());
    // 200 rounds in two pools make 400, plus the one from "tardia"; "lanza-mas" itself adds
    // nothing.
    EXPECT_EQ(hechas, 401);
    EXPECT_TRUE(nucleo::detener_tareas(0ms));  // nothing left: a second stop is immediate

    nucleo::reanudar_tareas();
    std::atomic<bool> otra{false}, otra_bloqueante{false};
    nucleo::lanzar("tras-reanudar", [&] { otra = true; });
    nucleo::lanzar_bloqueante("tras-reanudar", [&] { otra_bloqueante = true; });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_TRUE(otra);
    EXPECT_TRUE(otra_bloqueante);
}

TEST(Tareas, detenidas_una_tarea_nueva_no_corre_y_sigue_su_camino_de_descarte) {
    RuntimePropio propio;
    ASSERT_TRUE(nucleo::detener_tareas());
    for (bool bloqueante : {false, true}) {
        SCOPED_TRACE(bloqueante ? "bloqueante" : "trabajo");
        std::atomic<bool> corrio{false};
        // A default id matches no running thread, so the comparison below also fails if the task
        // was not dropped at all.
        std::thread::id descartada_en;
        auto testigo = std::make_shared<AlDestruir>([&] { descartada_en = std::this_thread::get_id(); });
        (bloqueante ? nucleo::lanzar_bloqueante : nucleo::lanzar)(
            "rechazada", [&corrio, testigo = std::move(testigo)] { corrio = true; });
        // Dropped at once, on the launching thread: a caller that answers from a destructor
        // has answered before the launch returns.
        EXPECT_EQ(descartada_en, std::this_thread::get_id());
        // A rejected task must not count as pending, or this would run into the limit.
        EXPECT_TRUE(nucleo::esperar_tareas(kLimite));
        EXPECT_FALSE(corrio);
    }
}

TEST(Tareas, detener_espera_a_la_tarea_en_marcha_y_a_lo_que_esta_lanza) {
    RuntimePropio propio;
    Puerta puerta, dentro;
    std::atomic<bool> siguiente{false};
    nucleo::lanzar_bloqueante("en-marcha", [&] {
        dentro.abrir();
        puerta.esperar();
        nucleo::lanzar("continuacion", [&] { siguiente = true; });
    });
    // Makes sure the stop finds the task running, not still in the queue.
    ASSERT_TRUE(dentro.esperar());
    // The capture is evaluated on this thread, where the test's context is current; the new thread
    // then installs it. Otherwise the stop would act on a different runtime.
    auto detenidas = std::async(std::launch::async, [c = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(c);
        return nucleo::detener_tareas(kLimite);
    });
    // May happen before or after the stop begins; the continuation, launched into the other pool,
    // has to run in both orders.
    puerta.abrir();
    ASSERT_EQ(detenidas.wait_for(kLimite * 2), std::future_status::ready);
    EXPECT_TRUE(detenidas.get());
    EXPECT_TRUE(siguiente);
}

TEST(Tareas, detener_tiene_limite_y_lo_pendiente_se_descarta) {
    RuntimePropio propio;
    std::mutex m;
    std::vector<std::string> lineas;
    // The callback refers to `m` and `lineas`, so the previous one is put back before they go out
    // of scope.
    auto anterior = nucleo::capturar_diag([&](const std::string& l) {
        std::lock_guard g(m);
        lineas.push_back(l);
    });
    // Every blocking thread held, and one more task queued behind them.
    constexpr int n = 16;
    Puerta puerta;
    std::mutex m_llegadas;
    std::condition_variable cv_llegadas;
    int llegadas = 0;
    for (int i = 0; i < n; ++i) {
        nucleo::lanzar_bloqueante("retenida-al-cerrar", [&] {
            {
                std::lock_guard g(m_llegadas);
                ++llegadas;
            }
            cv_llegadas.notify_all();
            puerta.esperar();
        });
    }
    {
        std::unique_lock l(m_llegadas);
        // Once all sixteen have arrived no blocking thread is free, so the next task is certain to
        // stay queued.
        ASSERT_TRUE(cv_llegadas.wait_for(l, kLimite, [&] { return llegadas == n; }));
    }
    std::atomic<bool> corrio{false};
    Puerta descartada;
    auto testigo = std::make_shared<AlDestruir>([&] { descartada.abrir(); });
    nucleo::lanzar_bloqueante("en-cola", [&corrio, testigo = std::move(testigo)] { corrio = true; });

    EXPECT_FALSE(nucleo::detener_tareas(50ms));
    {
        std::lock_guard g(m);
        // Stragglers that share a name are grouped into one entry with their count, not listed
        // sixteen times.
        auto linea = std::find_if(lineas.begin(), lineas.end(),
                                  [](const std::string& l) { return l.find("retenida-al-cerrar ×16") != std::string::npos; });
        EXPECT_NE(linea, lineas.end()) << "the stragglers are named";
    }
    nucleo::capturar_diag(anterior);

    puerta.abrir();
    EXPECT_TRUE(descartada.esperar());  // dropped once a thread came free
    EXPECT_FALSE(corrio);
    // The sixteen released tasks still refer to the gate and the counters, so they must end before
    // the test does. This also shows that the discarded task is no longer pending.
    EXPECT_TRUE(nucleo::esperar_tareas(kLimite));

    // Resuming must work after a stop that ran out of time, not just after a full drain.
    nucleo::reanudar_tareas();
    std::atomic<bool> otra{false};
    nucleo::lanzar_bloqueante("tras-el-limite", [&] { otra = true; });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_TRUE(otra);
}

TEST(Tareas, detener_desde_una_tarea_no_hace_nada) {
    // Empty until the task writes it, so a task that did not run is told apart from a stop that
    // returned false.
    std::optional<bool> visto;
    std::atomic<bool> despues{false};
    nucleo::lanzar("se-detiene", [&] {
        // Waiting here would mean the task waiting for itself. The call returns false and leaves
        // the pools accepting work, so this test can use the shared runtime.
        visto = nucleo::detener_tareas();
        nucleo::lanzar("sigue", [&] { despues = true; });
    });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_EQ(visto, false);
    EXPECT_TRUE(despues);
}

TEST(Tareas, la_marca_del_hilo_de_la_interfaz_es_de_su_hilo) {
    EXPECT_FALSE(nucleo::en_hilo_interfaz());
    // Starts as true so that the check fails if the task does not overwrite it.
    std::atomic<bool> en_tarea{true};
    {
        nucleo::MarcaHiloInterfaz marca;
        EXPECT_TRUE(nucleo::en_hilo_interfaz());
        {
            nucleo::MarcaHiloInterfaz otra;  // nested: the outer mark stays
        }
        EXPECT_TRUE(nucleo::en_hilo_interfaz());
        // Launched while this thread carries the mark, to show that the mark does not travel with
        // the task.
        nucleo::lanzar("fuera-de-la-interfaz", [&] { en_tarea = nucleo::en_hilo_interfaz(); });
        ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    }
    EXPECT_FALSE(en_tarea);
    EXPECT_FALSE(nucleo::en_hilo_interfaz());
    nucleo::marcar_hilo_interfaz();
    EXPECT_TRUE(nucleo::en_hilo_interfaz());
    nucleo::desmarcar_hilo_interfaz();
    EXPECT_FALSE(nucleo::en_hilo_interfaz());
}

TEST(Hilo, un_hilo_que_falla_se_registra_y_el_proceso_sigue) {
    Escucha escucha;
    // Holds the body back so that en_marcha() is checked before the throw can end the thread.
    Puerta empezar;
    nucleo::Hilo hilo("hilo-roto", [&](std::stop_token) {
        empezar.esperar();
        throw std::runtime_error("hilo roto");
    });
    EXPECT_TRUE(hilo.en_marcha());
    empezar.abrir();
    // Waits on the hook instead of on esperar_tareas, and before parar(), so the fault is reported
    // without anyone asking the thread to stop.
    ASSERT_TRUE(escucha.esperar(1));
    hilo.parar();
    EXPECT_FALSE(hilo.en_marcha());

    auto oidos = escucha.oidos();
    ASSERT_EQ(oidos.size(), 1u);
    EXPECT_EQ(oidos[0].hilo, "hilo-roto");
    EXPECT_EQ(oidos[0].mensaje, "hilo roto");
    EXPECT_EQ(nucleo::fallos_registrados().back().hilo, "hilo-roto");

    // Still here, and still able to run work.
    std::atomic<bool> corrio{false};
    nucleo::lanzar("tras-el-hilo", [&] { corrio = true; });
    ASSERT_TRUE(nucleo::esperar_tareas(kLimite));
    EXPECT_TRUE(corrio);
}

TEST(Hilo, al_destruirse_para_una_espera_larga) {
    struct Caso {
        const char* que;
        bool reloj_falso;
    };
    for (auto c : {Caso{"reloj real", false}, Caso{"reloj falso", true}}) {
        SCOPED_TRACE(c.que);
        // Declared outside the inner block, so the fake clock is still in place while the thread
        // is being stopped.
        std::optional<nucleo::reloj::RelojFalso> falso;
        if (c.reloj_falso) falso.emplace();
        std::atomic<int> vueltas{0};
        std::atomic<bool> salio_por_parada{false};
        Puerta esperando;
        {
            nucleo::Hilo hilo("periodico", [&](std::stop_token parada) {
                // Opens just before the wait, so the stop request may land before it or in the
                // middle of it; both must end it.
                esperando.abrir();
                while (nucleo::reloj::esperar(parada, std::chrono::hours{1})) ++vueltas;
                salio_por_parada = parada.stop_requested();
            });
            ASSERT_TRUE(esperando.esperar());
        }  // an hour-long wait must not hold up the destructor
        EXPECT_TRUE(salio_por_parada);
        // The wait returns true when its hour is up and false on a stop, so zero rounds means that
        // no hour was seen to pass, on either clock.
        EXPECT_EQ(vueltas, 0);
    }
}

TEST(Hilo, nombre_del_hilo_en_el_sistema_y_en_nucleo) {
    struct Caso {
        std::string nombre;
        std::string en_sistema;  // the kernel keeps 15 bytes, cut on a character boundary
    };
    // The last name has 14 ASCII bytes and then a two-byte ñ. Cutting at 15 would keep half of it,
    // so the system name stops at 14.
    const Caso casos[] = {
        {"corto", "corto"},
        {"exactamente-15b", "exactamente-15b"},
        {"un-nombre-bastante-largo", "un-nombre-basta"},
        {"sincronizador-ñu", "sincronizador-"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string sistema, propio;
        {
            // Destroyed as soon as it is created. The body must still run to its end, and the
            // destructor must join, before the two strings are read.
            nucleo::Hilo hilo(c.nombre, [&](std::stop_token) {
                sistema = nombre_sistema();
                propio = nucleo::nombre_hilo_actual();
            });
        }
        EXPECT_EQ(sistema, c.en_sistema);
        EXPECT_EQ(propio, c.nombre);
    }
}

TEST(Hilo, mover_un_hilo_conserva_su_nombre_y_lo_para_una_vez) {
    std::atomic<int> fines{0};
    nucleo::Hilo destino;
    {
        // The body captures just the counter, not `origen`, so moving the object leaves it no
        // stale reference.
        nucleo::Hilo origen("movido", [&](std::stop_token parada) {
            while (nucleo::reloj::esperar(parada, std::chrono::hours{1})) {
            }
            ++fines;
        });
        destino = std::move(origen);
    }  // the moved-from object has nothing to stop
    // Still zero after `origen` is destroyed: the stop request went along with the thread, and the
    // emptied object did not trigger it.
    EXPECT_EQ(fines, 0);
    EXPECT_EQ(destino.nombre(), "movido");
    EXPECT_TRUE(destino.en_marcha());
    destino.parar();
    // Read without a wait, since parar() returns after the body has ended.
    EXPECT_EQ(fines, 1);
    EXPECT_FALSE(destino.en_marcha());
}
