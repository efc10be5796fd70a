#pragma once
// Scripted GPU children on the fake clock: the run under test goes on a thread of its own, and
// the clock moves a quarter second at a time once the run and every living script wait for it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "nucleo/reloj.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"

namespace hijo_guionado {

using namespace std::chrono_literals;
namespace pp = plataforma::prueba;

class HijoGuionado : public testing::Test {
protected:
    void SetUp() override { plataforma::fijar_hijos(hijos_); }
    void TearDown() override { plataforma::fijar_hijos(nullptr); }

    // Runs `f` to its end; `paso` is called with the fake time passed before each move of the clock.
    template <class F>
    auto correr(F f, std::function<void(std::chrono::milliseconds)> paso = nullptr) {
        auto fin = std::async(std::launch::async, std::move(f));
        std::chrono::milliseconds pasado{0};
        while (fin.wait_for(0ms) != std::future_status::ready) {
            if (pasado > 30min) {
                ADD_FAILURE() << "the run did not end within 30 minutes of the fake clock";
                break;
            }
            if (!reloj_->aguardar_esperas(1 + hijos_->vivos(), 20ms) || !hijos_->leidos()) continue;
            if (paso) paso(pasado);
            reloj_->avanzar(250ms);
            pasado += 250ms;
        }
        transcurrido_ = pasado;
        return fin.get();
    }

    nucleo::reloj::RelojFalso reloj_;
    std::shared_ptr<pp::HijosFalsos> hijos_ = std::make_shared<pp::HijosFalsos>();
    std::chrono::milliseconds transcurrido_{0};
};

}  // namespace hijo_guionado
