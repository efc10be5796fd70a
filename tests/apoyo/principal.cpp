// The test programs' entry point. In programs that link the interface language, every test
// starts in Spanish, the language the code is written in, whatever an earlier test in the same
// process chose: the interface language is one value for the whole process, and the
// application's own start-up sets it from the settings it reads.
#include <gtest/gtest.h>

#include "plataforma/sistema.hpp"

#ifdef KESTRUN_PRUEBAS_IDIOMA
#include "idioma/idioma.hpp"

namespace {

class IdiomaDeOrigen : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { idioma::poner_idioma("es"); }
};

}  // namespace
#endif

int main(int argc, char** argv) {
    plataforma::conectar_nucleo();
    testing::InitGoogleTest(&argc, argv);
#ifdef KESTRUN_PRUEBAS_IDIOMA
    testing::UnitTest::GetInstance()->listeners().Append(new IdiomaDeOrigen);
#endif
    return RUN_ALL_TESTS();
}
