#pragma once
// The disk measurement held back by something the player is doing (a game open, a benchmark
// running), through the real start-up: it says it is waiting, and measures once let go.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

// `retener(true)` holds the measurement back and `retener(false)` lets it go; the library holds
// one game with one file on drive D.
inline void medicion_retenida(AplicacionPrueba& a, plataforma::prueba::Maquina& maquina,
                              const std::function<void(bool)>& retener, const std::string& por_que) {
    using namespace std::chrono_literals;
    const auto juegos = maquina.unidad('D') / "MyGames";
    biblioteca::Juego j;
    j.id = "manual:a";
    j.tienda = biblioteca::Tienda::manual;
    j.id_tienda = "a";
    j.nombre = "A";
    j.carpeta = (juegos / "A").string();
    j.instalado = true;
    escribir(juegos / "A" / "x.bin", std::string(300, 'x'));
    a->biblioteca().reemplazar({j});

    std::mutex mx;
    std::condition_variable cv;
    std::vector<Json> eventos;
    nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
        if (n != "diskvyr") return;
        std::lock_guard g(mx);
        eventos.push_back(c);
        cv.notify_all();
    });
    retener(true);
    auto medida = std::async(std::launch::async, [&] { return a.llamar("diskvyr_medir"); });
    {
        std::unique_lock g(mx);
        ASSERT_TRUE(cv.wait_for(g, 30s, [&] { return !eventos.empty(); }));
        EXPECT_EQ(eventos.front(), (Json{{"hechos", 0}, {"total", 1}, {"esperando", true}})) << por_que;
    }
    EXPECT_EQ(medida.wait_for(0s), std::future_status::timeout);
    retener(false);
    auto r = medida.get();
    ASSERT_TRUE(r.exito) << r.error;
    std::lock_guard g(mx);
    EXPECT_EQ(eventos.back(), (Json{{"hechos", 1}, {"total", 1}, {"fin", true}}));
}

}  // namespace apoyo
