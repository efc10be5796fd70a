// The test programs' entry point.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nucleo/contexto.hpp"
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
    return RUN_ALL_TESTS();
}
