// The test programs' entry point. In programs that link the interface language, every test
// starts in Spanish, the language the code is written in, whatever an earlier test in the same
// process chose: the interface language is one value for the whole process, and the
// application's own start-up sets it from the settings it reads. And every test starts with a
// fresh process context (nucleo/contexto.hpp).
#include <gtest/gtest.h>

#include "nucleo/contexto.hpp"
#include "plataforma/sistema.hpp"

#ifdef KESTRUN_PRUEBAS_IDIOMA
#include "idioma/idioma.hpp"
#endif

namespace {

#ifdef KESTRUN_PRUEBAS_IDIOMA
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
#ifdef KESTRUN_PRUEBAS_IDIOMA
    testing::UnitTest::GetInstance()->listeners().Append(new IdiomaDeOrigen);
#endif
    testing::UnitTest::GetInstance()->listeners().Append(new ContextoPropio);
    return RUN_ALL_TESTS();
}
