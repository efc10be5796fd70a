// The test programs' entry point.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nucleo/contexto.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/sistema.hpp"

#ifdef KESTRUN_PRUEBAS_IDIOMA
#include "idioma/idioma.hpp"
#endif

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

#ifdef KESTRUN_PRUEBAS_IDIOMA
// In programs that link the interface language, every test starts in Spanish, the language the
// code is written in, whatever an earlier test in the same process chose: the interface language
// is one value for the whole process, and the application's own start-up sets it from the
// settings it reads.
class IdiomaDeOrigen : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { idioma::poner_idioma("es"); }
};
#endif

// Work outside any application runs in the process's own context: each test gets a fresh one,
// so no cache, listener, cancel or stopped runtime of one test reaches the next.
class ContextoPropio : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { nucleo::renovar_contexto_del_proceso_para_prueba(); }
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

}  // namespace

int main(int argc, char** argv) {
    plataforma::conectar_nucleo();
    testing::InitGoogleTest(&argc, argv);
    auto& oyentes = testing::UnitTest::GetInstance()->listeners();
    oyentes.Append(new RepartoPropio);
#ifdef KESTRUN_PRUEBAS_IDIOMA
    oyentes.Append(new IdiomaDeOrigen);
#endif
    oyentes.Append(new ContextoPropio);
    oyentes.Append(new SinEnergiaReal);
    return RUN_ALL_TESTS();
}
