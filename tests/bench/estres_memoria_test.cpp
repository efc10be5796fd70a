// The memory stress: its pattern list and shares, each pattern over real memory, the stop, the
// halving rule and the bound by the memory available.
#include "bench/estres_memoria.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/bench_forzado.hpp"
#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/equipo_falso.hpp"

namespace {

using namespace bench::estres;
using namespace std::chrono_literals;

constexpr std::uint64_t kMib = 1 << 20;

// Installs a fake machine for each test. Tests change equipo->libre afterwards and the code under
// test sees it, because both hold the same object.
class EstresMemoria : public ::testing::Test {
protected:
    void SetUp() override { plataforma::fijar_equipo(equipo); }
    void TearDown() override {
        plataforma::fijar_equipo(nullptr);
        // Disarms any bit flip that was requested but not used, so it cannot be counted as an
        // error in a later test.
        apoyo::bench_forzado::estropear_memoria(0);
    }
    std::shared_ptr<plataforma::prueba::EquipoFalso> equipo = std::make_shared<plataforma::prueba::EquipoFalso>();
};

// Names that are unknown or differ in case are dropped, and if none remain the eight defaults are
// used. Valid names come back without duplicates and in the list's own order, not the order asked.
// desvanecimiento is outside the defaults and runs only on request.
TEST(PatronesMemoria, lista_y_reparto) {
    const std::vector<std::string> ocho = {"fijos", "bit", "direccion", "azar", "inversiones", "copia", "saltos", "martilleo"};
    struct Caso {
        std::vector<std::string> pedidos;
        std::vector<std::string> lista;
    } casos[] = {
        {{}, ocho},
        {{"Fijos", "nada"}, ocho},
        {{"copia", "fijos", "copia"}, {"fijos", "copia"}},
        {{"desvanecimiento"}, {"desvanecimiento"}},
    };
    for (const auto& c : casos) EXPECT_EQ(lista_de_patrones(c.pedidos), c.lista) << c.pedidos.size();

    struct Reparto {
        std::uint64_t mib;
        std::size_t hilos;
        std::uint64_t cada_mib;
    } repartos[] = {{64, 8, 16}, {1000, 3, 333}, {10, 1, 16}, {256, 0, 256}};
    // A MiB holds 131072 words of 8 bytes. Each thread gets the whole-number quotient but at least
    // 16 MiB: 64 over 8 is 8 and rises to 16, 1000 over 3 is 333. Zero threads divide as one.
    for (const auto& r : repartos) EXPECT_EQ(palabras_por_hilo(r.mib, r.hilos), r.cada_mib * 131072) << r.mib << "/" << r.hilos;
}

// The turn number picks the pattern from the list, so m running from 0 to the list size covers
// each of them once.
TEST_F(EstresMemoria, cada_patron_sin_errores_y_el_bit_cambiado_se_cuenta_en_su_turno) {
    nucleo::reloj::RelojFalso reloj;  // the retention waits pass on the fake clock
    std::vector<std::string> todos(std::begin(kPatrones), std::end(kPatrones));
    // Two blocks and a bit, so passes cross block edges and the last block is short.
    std::vector<std::uint64_t> mem(2 * kPalabrasBloque + 4099);
    std::atomic<bool> parar{false};
    for (std::uint64_t m = 0; m < todos.size(); ++m) {
        ContadoresMemoria c;
        ASSERT_TRUE(turno(mem, todos, m, 0, parar, c)) << todos[m];
        EXPECT_EQ(c.errores.load(), 0u) << todos[m];
        EXPECT_GE(c.bloques.load(), 2u) << todos[m];

        // Arms a single bit flip after the clean turn has passed. The next turn must find exactly
        // that one and use it up, or the clean turn of the following pattern would report an
        // error.
        apoyo::bench_forzado::estropear_memoria(1);
        ContadoresMemoria mal;
        ASSERT_TRUE(turno(mem, todos, m, 0, parar, mal)) << todos[m];
        EXPECT_EQ(mal.errores.load(), 1u) << todos[m];
    }
}

// The word written is 1 shifted by the turn modulo 64: turn 64 writes 1 again, as turn 0 does, and
// turn 5 writes 32.
TEST_F(EstresMemoria, bit_en_el_turno_64_escribe_lo_del_turno_0) {
    std::vector<std::uint64_t> a(100), b(100);
    std::atomic<bool> parar{false};
    ContadoresMemoria c;
    turno(a, {"bit"}, 0, 0, parar, c);
    turno(b, {"bit"}, 64, 0, parar, c);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[7], 1u);
    turno(b, {"bit"}, 5, 0, parar, c);
    EXPECT_EQ(b[7], 32u);
}

// Compares the last size without hammering with the first one that allows it. Both must leave the
// same written word behind and count one block.
TEST_F(EstresMemoria, martilleo_bajo_4097_palabras_solo_escribe_y_verifica) {
    std::atomic<bool> parar{false};
    for (std::size_t w : {4096u, 4097u}) {
        std::vector<std::uint64_t> mem(w);
        ContadoresMemoria c;
        const auto antes = std::chrono::steady_clock::now();
        EXPECT_TRUE(turno(mem, {"martilleo"}, 0, 0, parar, c));
        // The low bit of this hash decides which of the two alternating words the turn writes, so
        // the expected value is computed the same way here.
        const auto s = bench::splitmix64(0 ^ 0xE57E5000ull);
        EXPECT_EQ(mem[0], s & 1 ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull);
        EXPECT_EQ(c.bloques.load(), 1u);
        // The time is bounded only for 4096 words, since the larger size may spend longer on
        // hammering.
        if (w == 4096) EXPECT_LT(std::chrono::steady_clock::now() - antes, 2s) << "no hammering";
    }
}

TEST_F(EstresMemoria, parar_durante_la_espera_de_retencion) {
    nucleo::reloj::RelojFalso reloj;
    std::atomic<bool> parar{false};
    ContadoresMemoria c;
    std::atomic<bool> fin{false};
    std::thread t([&] {
        hilo_memoria(c, parar, {"desvanecimiento"}, 16 * kPalabrasBloque, 0);
        fin = true;
    });
    // A second slept on the fake clock shows that the worker is inside the retention wait, so the
    // stop lands there and not in a memory pass.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->dormido() >= 1s; })) << "in a retention wait";
    parar = true;
    // Read after the stop is set, so the difference below covers only the sleep that followed it.
    // The wait must therefore look at the flag at least every 200 ms.
    const auto al_parar = reloj->dormido();
    t.join();
    EXPECT_LE(reloj->dormido() - al_parar, 200ms) << "seen within one step";
    EXPECT_EQ(c.mib.load(), 16u);
}

// A request fits when it leaves a margin of 256 MiB free. Otherwise it is halved and tried again
// until it fits or an attempt below 32 MiB fails.
TEST_F(EstresMemoria, la_memoria_disponible_acota_la_peticion) {
    struct Caso {
        std::optional<std::uint64_t> libre;
        std::uint64_t pedida_mib;
        std::uint64_t probada_mib;
    } casos[] = {
        {(256 + 40) * kMib, 64, 32},    // 40 MiB to spare: 64 halves to 32
        {(256 + 20) * kMib, 64, 16},    // 32 MiB failed is not below 32: one more halving
        {(256 + 10) * kMib, 64, 0},     // 16 MiB fails below 32: the worker ends
        {100 * kMib, 16, 0},            // less than the margin
        {std::nullopt, 16, 16},         // unknown: the request as it is
        {std::uint64_t{8} << 30, 48, 48},
    };
    for (const auto& c : casos) {
        equipo->libre = c.libre;
        ContadoresMemoria k;
        // With the stop already set the worker sizes its memory and leaves without testing a
        // block, so mib shows the outcome of the halving alone.
        std::atomic<bool> parar{true};
        hilo_memoria(k, parar, {"fijos"}, c.pedida_mib * kPalabrasBloque, 0);
        EXPECT_EQ(k.mib.load(), c.probada_mib) << c.pedida_mib << " MiB asked";
        EXPECT_EQ(k.bloques.load(), 0u);
    }
}

TEST_F(EstresMemoria, memoria_reparte_y_para) {
    nucleo::reloj::RelojFalso reloj;
    AjustesMemoria a;
    a.mib = 64;
    a.hilos = 2;
    a.patrones = {"azar", "copia"};
    std::atomic<bool> parar{false};
    ContadoresMemoria c;
    // memoria returns only after the stop, so it needs its own thread.
    std::thread t([&] { memoria(a, parar, c); });
    // The result is kept and checked after the join, because destroying a thread that is still
    // joinable ends the process.
    const bool vio = apoyo::esperar_hasta([&] { return c.bloques.load() >= 200; });
    parar = true;
    t.join();
    EXPECT_TRUE(vio);
    // The counter adds up both workers, 32 MiB each.
    EXPECT_EQ(c.mib.load(), 64u);
    EXPECT_EQ(c.errores.load(), 0u);
}

}  // namespace
