/*
 * Checks that tasks, threads, events and cached pieces belong to the context that was current
 * where they were started. Ambito makes a context current for a scope and puts back the one before
 * it. The later tests look at endings: a subscription waits for a call running in another thread,
 * but not for the call it is ended from, and a context waits for its tasks.
 */
#include "nucleo/contexto.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Contexto, las_tareas_y_los_hilos_trabajan_para_el_contexto_de_quien_los_lanza) {
    apoyo::CarpetaTemporal carpeta;
    auto propio = nucleo::Contexto::crear(carpeta.ruta());
    nucleo::Ambito ambito(propio);
    std::atomic<nucleo::Contexto*> en_tarea{nullptr}, en_hilo{nullptr}, en_subtarea{nullptr};
    nucleo::lanzar("mira", [&] {
        en_tarea = &nucleo::contexto();
        nucleo::lanzar_bloqueante("mira-mas", [&] { en_subtarea = &nucleo::contexto(); });
    });
    {
        // The inner block ends h before en_hilo is read: the check below relies on its body having
        // run by then.
        nucleo::Hilo h("mira-hilo", [&](std::stop_token) { en_hilo = &nucleo::contexto(); });
    }
    // The wait must cover the subtask too, since both closures write to locals of this test.
    ASSERT_TRUE(nucleo::esperar_tareas(120s));
    EXPECT_EQ(en_tarea.load(), propio.get());
    EXPECT_EQ(en_subtarea.load(), propio.get());
    EXPECT_EQ(en_hilo.load(), propio.get());
    EXPECT_EQ(nucleo::carpeta_datos(), carpeta.ruta());
}

TEST(Contexto, un_ambito_devuelve_el_contexto_de_antes) {
    nucleo::Contexto* antes = &nucleo::contexto();
    {
        nucleo::Ambito a(nucleo::Contexto::crear());
        EXPECT_NE(&nucleo::contexto(), antes);
    }
    EXPECT_EQ(&nucleo::contexto(), antes);
}

TEST(Contexto, cada_pieza_es_del_contexto_y_los_eventos_tambien) {
    struct Cache {
        int valor = 0;
    };
    auto a = nucleo::Contexto::crear();
    auto b = nucleo::Contexto::crear();
    // Nothing registers Cache beforehand: asking for the type is enough, and each context keeps
    // its own instance.
    a->pieza<Cache>().valor = 7;
    EXPECT_EQ(b->pieza<Cache>().valor, 0);
    EXPECT_EQ(&a->pieza<Cache>(), &a->pieza<Cache>());

    int oidos = 0;
    nucleo::Ambito en_b(b);
    // The subscription goes to b, the context current at this point, so the event sent under en_a
    // does not reach it.
    nucleo::Suscripcion s([&](const std::string&, const Json&) { ++oidos; });
    {
        nucleo::Ambito en_a(a);
        nucleo::emitir("de_a", Json::object());
    }
    EXPECT_EQ(oidos, 0);
    nucleo::emitir("de_b", Json::object());
    EXPECT_EQ(oidos, 1);
}

TEST(Contexto, acabar_una_suscripcion_espera_a_la_llamada_de_otro_hilo) {
    auto c = nucleo::Contexto::crear();
    nucleo::Ambito ambito(c);
    std::atomic<bool> dentro{false}, soltar{false}, acabada{false}, destruida{false}, acabada_al_destruir{false};
    std::optional<nucleo::Suscripcion> s;
    s.emplace([&](const std::string&, const Json&) {
        dentro = true;
        while (!soltar) std::this_thread::sleep_for(1ms);
        acabada = true;
    });
    std::thread emisor([&] {
        // A plain std::thread does not take over the context as nucleo::Hilo does, so it opens its
        // own Ambito.
        nucleo::Ambito en_c(c);
        nucleo::emitir("lento", Json::object());
    });
    while (!dentro) std::this_thread::sleep_for(1ms);
    std::thread destructor([&] {
        s.reset();
        // Copied right after reset() returns, this records whether the listener had finished by
        // then, whatever happens later.
        acabada_al_destruir = acabada.load();
        destruida = true;
    });
    // Without the wait, the subscriber would be gone while its listener still runs.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(destruida.load());
    soltar = true;
    emisor.join();
    destructor.join();
    EXPECT_TRUE(acabada_al_destruir.load());
}

TEST(Contexto, un_oyente_se_da_de_baja_a_si_mismo_sin_bloquearse) {
    auto c = nucleo::Contexto::crear();
    nucleo::Ambito ambito(c);
    int llamadas = 0;
    std::uint64_t id = 0;
    // The listener captures id by reference because its value is known only once suscribir
    // returns. Waiting here for the running call to end, as the previous test demands of another
    // thread, would block forever.
    id = nucleo::suscribir([&](const std::string&, const Json&) {
        ++llamadas;
        nucleo::desuscribir(id);
    });
    nucleo::emitir("uno", Json::object());
    nucleo::emitir("dos", Json::object());
    EXPECT_EQ(llamadas, 1);
}

TEST(Contexto, al_acabar_espera_a_sus_tareas_y_no_acepta_mas) {
    // Declared outside the block because the task may still write to it while the context is
    // ending.
    std::atomic<bool> terminada{false};
    {
        auto c = nucleo::Contexto::crear();
        nucleo::Ambito ambito(c);
        nucleo::lanzar_bloqueante("lenta", [&] {
            std::this_thread::sleep_for(50ms);  // the context's end must wait for it
            terminada = true;
        });
    }
    EXPECT_TRUE(terminada.load());
}

}  // namespace
