// The test programs' entry point.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "apoyo/contexto.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/sistema.hpp"

// The leak check at exit walks every thread's dynamic TLS as the sanitizer recorded it from
// __tls_get_addr; with this system's C library that record can hold a stale block, and the check
// then dies on it after every test passed. The blocks themselves are heap memory the C library
// keeps reachable, so the leak check still sees them without the record.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// The shard a process runs (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) is its own: once the test
// framework has read it, it leaves the environment, so a test that starts this program again to
// run one helper test (a writer killed halfway) gets that test, not a shard of it.
class RepartoPropio : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override {
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

// Each test runs in a fresh context of its own (apoyo/contexto.hpp), so it also starts in Spanish,
// the language the code is written in, whatever an earlier test chose.
class ContextoPropio : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { apoyo::contexto_nuevo(); }
    void OnTestEnd(const testing::TestInfo&) override { apoyo::terminar_contexto(); }
};

// The test machines run as root: a real suspend or power-off would stop the machine under the
// run. Every test starts with this facility in place of the host's, which still answers what the
// PC can do but fails the test that asks it to act; a test of the power actions installs its own
// (a recording double, or logind's mock on a private bus).
class EnergiaVedada final : public plataforma::Energia {
public:
    nucleo::Resultado<plataforma::CapacidadesEnergia> capacidades() override {
        return plataforma::energia_linux()->capacidades();
    }
    nucleo::Resultado<void> suspender() override { return vedada("suspender"); }
    nucleo::Resultado<void> hibernar() override { return vedada("hibernar"); }
    nucleo::Resultado<void> apagar() override { return vedada("apagar"); }
    nucleo::Resultado<void> reiniciar() override { return vedada("reiniciar"); }

private:
    static nucleo::Resultado<void> vedada(const char* accion) {
        ADD_FAILURE() << "the test would " << accion << " this machine: install a power double or logind's mock";
        return nucleo::fallo("no power actions in tests");
    }
};

class SinEnergiaReal : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        plataforma::fijar_energia(std::make_shared<EnergiaVedada>());
    }
};

// A child of "the running program" would be this test program, which would run its tests again:
// every test starts with the application's program of this build, beside the test programs, in
// its place (a test may install another, or scripted children).
class HijosDelPrograma : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::error_code e;
        const auto programa = std::filesystem::read_symlink("/proc/self/exe", e).parent_path() / "kestrun";
        plataforma::fijar_hijos(plataforma::hijos_linux(programa, {"ASAN_OPTIONS=detect_leaks=0"}));
        // Likewise the potato interface: the program's own, never this test program.
        plataforma::fijar_interlocutores(plataforma::interlocutores_linux(programa, {"ASAN_OPTIONS=detect_leaks=0"}));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Tests point the program at their own X server or sound server through the environment.
    // Pango loads fontconfig's configuration once per process on a thread of its own, which reads
    // the environment while a test may be changing it; loaded here, before any thread, it is
    // never loaded again.
    FcInit();
    plataforma::conectar_nucleo();
    testing::InitGoogleTest(&argc, argv);
    auto& oyentes = testing::UnitTest::GetInstance()->listeners();
    oyentes.Append(new RepartoPropio);
    oyentes.Append(new ContextoPropio);
    oyentes.Append(new SinEnergiaReal);
    oyentes.Append(new HijosDelPrograma);
    return RUN_ALL_TESTS();
}
