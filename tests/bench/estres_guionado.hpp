#pragma once
// A stress run (or its loop) on a thread of its own, in the test's context, with scripted GPU
// children on the fake clock: the clock moves a quarter second at a time once the run and every
// living script wait for it and every printed line was read; a pause that ends within a quarter
// ends before the quarter's last millisecond, so its lines are there when the run looks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "nucleo/contexto.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"

namespace estres_guionado {

using Paso = std::function<void(std::chrono::milliseconds)>;

// Runs `f` to its end; `paso` acts before each move with the time passed, which `pasado` keeps.
// Past 30 minutes of the clock the test fails and `cancelar` is set.
template <class F>
auto correr(nucleo::reloj::Falso& reloj, plataforma::prueba::HijosFalsos& hijos, std::atomic<bool>& cancelar, F f,
            const Paso& paso, std::chrono::milliseconds& pasado) {
    using namespace std::chrono_literals;
    auto fin = std::async(std::launch::async, [f = std::move(f), ctx = nucleo::contexto_compartido()]() mutable {
        nucleo::Ambito ambito(ctx);
        return f();
    });
    pasado = 0ms;
    while (fin.wait_for(0ms) != std::future_status::ready) {
        if (pasado > 30min) {
            ADD_FAILURE() << "the run did not end within 30 minutes of the fake clock";
            cancelar.store(true);
            break;
        }
        if (!reloj.aguardar_esperas(1 + hijos.vivos(), 20ms) || !hijos.leidos()) continue;
        if (paso) paso(pasado);
        // Two moves, the last of one millisecond: a script whose pause ends within the quarter
        // prints, and its lines are read, before the run's pass at the quarter's end looks.
        reloj.avanzar(249ms);
        while (fin.wait_for(0ms) != std::future_status::ready &&
               (!reloj.aguardar_esperas(1 + hijos.vivos(), 20ms) || !hijos.leidos())) {
        }
        reloj.avanzar(1ms);
        pasado += 250ms;
    }
    return fin.get();
}

}  // namespace estres_guionado
