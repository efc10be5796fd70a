// The potato interface's frame painted on the processor: the game list of 60 games in four stores,
// at the window's 1180 × 760 points and at twice that scale (a 2× monitor: four times the pixels).
// Rasterising alone (the meshes of one frame, the buffer cleared first) and a whole frame (the
// toolkit's layout, then the rasteriser), beside clearing the buffer alone, the floor of any frame.
// No gate: it prints. The list should stay well under a 60 Hz frame (16.7 ms) at 1×.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pintar_cpu/gui.hpp"
#include "pintar_cpu/pintar.hpp"
#include "potato_ui/interfaz.hpp"
#include "potato_ui/pantallas.hpp"

namespace {

constexpr float kAncho = 1180, kAlto = 760;

struct Cuadro {
    std::shared_ptr<pintar_cpu::Repintado> repintado = std::make_shared<pintar_cpu::Repintado>();
    potato_ui::EstadoCompartido estado;
    potato_ui::Ordenes ordenes{-1};
    std::unique_ptr<pintar_cpu::Gui> gui;
    std::unique_ptr<potato_ui::Lista> lista;
    pintar_cpu::AlmacenTexturas texturas;
    float ppp;

    explicit Cuadro(float escala) : ppp(escala) {
        std::optional<pintar_cpu::Cara> cara;
        if (auto f = potato_ui::buscar_fuente({"sans-serif:lang=en"})) cara = potato_ui::cargar_cara(*f);
        gui = std::make_unique<pintar_cpu::Gui>(std::move(cara), std::nullopt, repintado);
        potato_ui::aplicar_aspecto();
        std::vector<potato_ui::JuegoPotato> juegos;
        const char* tiendas[][3] = {{"steam", "Steam", "#66c0f4"}, {"epic", "Epic Games", "#e8ecf6"}, {"gog", "GOG", "#b06bff"},
                                    {"ea", "EA", "#ff4d5e"}};
        for (int i = 0; i < 60; ++i) {
            const auto* t = tiendas[i % 4];
            juegos.push_back({std::string(t[0]) + ":" + std::to_string(i), "Juego número " + std::to_string(i) + " de la colección", t[0],
                              t[1], t[2], 1'700'000'000u + static_cast<std::uint64_t>(i)});
        }
        estado.c.juegos = std::move(juegos);
        estado.c.listas = 1;
        estado.c.jugando = {"steam:4"};
        lista = std::make_unique<potato_ui::Lista>(estado, ordenes, false, false);
        gui->poner_pantalla(lista.get());
        // The first frames build the atlas and settle the layout.
        for (int i = 0; i < 3; ++i) cuadro();
    }
    pintar_cpu::Salida cuadro() {
        pintar_cpu::Entrada e;
        e.ppp = ppp;
        e.ancho = kAncho;
        e.alto = kAlto;
        auto s = gui->cuadro(e);
        for (const auto& t : s.texturas) texturas.actualizar(t);
        return s;
    }
    int ancho() const { return static_cast<int>(kAncho * ppp); }
    int alto() const { return static_cast<int>(kAlto * ppp); }
};

void rasterizar_todo(const pintar_cpu::Salida& s, std::vector<std::uint32_t>& b, const Cuadro& c) {
    std::fill(b.begin(), b.end(), 0u);
    pintar_cpu::Lienzo l{c.ancho(), c.alto(), b.data()};
    for (const auto& m : s.mallas) pintar_cpu::rasterizar(l, m, c.ppp, c.texturas);
}

void BM_solo_limpiar(benchmark::State& st) {
    Cuadro c(static_cast<float>(st.range(0)));
    std::vector<std::uint32_t> b(static_cast<std::size_t>(c.ancho() * c.alto()));
    for (auto _ : st) {
        std::fill(b.begin(), b.end(), 0u);
        benchmark::DoNotOptimize(b.data());
    }
}

void BM_rasterizar_lista(benchmark::State& st) {
    Cuadro c(static_cast<float>(st.range(0)));
    const auto s = c.cuadro();
    std::vector<std::uint32_t> b(static_cast<std::size_t>(c.ancho() * c.alto()));
    std::size_t triangulos = 0;
    for (const auto& m : s.mallas) triangulos += m.indices.size() / 3;
    for (auto _ : st) {
        rasterizar_todo(s, b, c);
        benchmark::DoNotOptimize(b.data());
    }
    st.counters["triangulos"] = static_cast<double>(triangulos);
    st.counters["pixeles"] = static_cast<double>(b.size());
}

void BM_cuadro_entero(benchmark::State& st) {
    Cuadro c(static_cast<float>(st.range(0)));
    std::vector<std::uint32_t> b(static_cast<std::size_t>(c.ancho() * c.alto()));
    for (auto _ : st) {
        const auto s = c.cuadro();
        rasterizar_todo(s, b, c);
        benchmark::DoNotOptimize(b.data());
    }
}

BENCHMARK(BM_solo_limpiar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rasterizar_lista)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cuadro_entero)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
