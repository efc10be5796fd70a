// The capture's sampler on the fake clock: which ticks read what, the plausible temperatures,
// and its end when the capture stops.
#include "fps/muestreo.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "nucleo/reloj.hpp"

namespace prueba_muestreo {

using namespace std::chrono_literals;

class MemoriaGuion : public fps::Memoria {
public:
    std::vector<fps::UsoMemoria> usos;
    std::atomic<int> llamadas{0};
    fps::UsoMemoria uso() override {
        const auto i = static_cast<std::size_t>(llamadas++);
        return i < usos.size() ? usos[i] : fps::UsoMemoria{};
    }
};

class SensoresGuion : public fps::Sensores {
public:
    std::vector<fps::Temperaturas> lecturas;
    std::atomic<int> llamadas{0};
    fps::Temperaturas temperaturas() override {
        const auto i = static_cast<std::size_t>(llamadas++);
        return i < lecturas.size() ? lecturas[i] : fps::Temperaturas{};
    }
};

TEST(Muestreo, lee_en_sus_tics_y_guarda_los_maximos_creibles) {
    nucleo::reloj::RelojFalso reloj;
    MemoriaGuion memoria;
    memoria.usos = {{40.0, 10.0, 2.345}, {55.0, 5.0, 1.0}};
    SensoresGuion sensores;
    sensores.lecturas = {
        {50.0, std::nullopt, 45.0, 40.0},
        {130.0, 90.0, 126.0, 4.0},  // out of range: none taken
        {4.9, 70.0, std::nullopt, 35.0},
        {70.0, 125.0, 50.0, 5.0},
        {60.0, 10.0, 30.0, 38.0},
    };
    std::atomic<bool> en_marcha{true};
    fps::RegistroMuestras registro;
    std::jthread hilo([&] { fps::muestrear_memoria(en_marcha, registro, memoria, sensores); });
    struct Esperado {
        int tic, memoria, sensores;
    };
    const Esperado pasos[] = {{19, 0, 0}, {20, 1, 1}, {34, 1, 1}, {35, 1, 2}, {50, 1, 3}, {65, 1, 4}, {79, 1, 4}, {80, 2, 5}};
    int tic = 0;
    for (const auto& p : pasos) {
        while (tic < p.tic) {
            ASSERT_TRUE(reloj->aguardar_esperas_de(1000ms));
            reloj->avanzar(1000ms);
            ++tic;
        }
        ASSERT_TRUE(reloj->aguardar_esperas_de(1000ms));  // the tick's reads are done
        EXPECT_EQ(memoria.llamadas.load(), p.memoria) << p.tic;
        EXPECT_EQ(sensores.llamadas.load(), p.sensores) << p.tic;
    }
    en_marcha = false;
    reloj->avanzar(1000ms);
    hilo.join();
    std::lock_guard b(registro.cerrojo);
    EXPECT_EQ(registro.m.memoria_max, 55.0);
    EXPECT_EQ(registro.m.paginacion_max, 10.0);
    EXPECT_EQ(registro.m.video_gb_max, 2.3);
    EXPECT_EQ(registro.m.cpu_temp_max, 70.0);
    EXPECT_EQ(registro.m.gpu_temp_max, 125.0);
    EXPECT_EQ(registro.m.memoria_temp_max, 50.0);
    EXPECT_EQ(registro.m.memoria_temp_min, 5.0);
}

TEST(Muestreo, una_captura_corta_no_lee_nada) {
    nucleo::reloj::RelojFalso reloj;
    MemoriaGuion memoria;
    SensoresGuion sensores;
    std::atomic<bool> en_marcha{true};
    fps::RegistroMuestras registro;
    std::jthread hilo([&] { fps::muestrear_memoria(en_marcha, registro, memoria, sensores); });
    for (int i = 0; i < 19; ++i) {
        ASSERT_TRUE(reloj->aguardar_esperas_de(1000ms));
        reloj->avanzar(1000ms);
    }
    ASSERT_TRUE(reloj->aguardar_esperas_de(1000ms));
    en_marcha = false;
    reloj->avanzar(1000ms);  // the 20th tick finds the capture over
    hilo.join();
    EXPECT_EQ(memoria.llamadas.load(), 0);
    EXPECT_EQ(sensores.llamadas.load(), 0);
    std::lock_guard b(registro.cerrojo);
    EXPECT_EQ(registro.m, fps::Muestras{});
}

}  // namespace prueba_muestreo
