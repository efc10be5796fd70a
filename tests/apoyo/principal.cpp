// The test programs' entry point. Every test starts in Spanish, the language the code is written
// in, whatever an earlier test in the same process chose: the interface language is one value
// for the whole process, and the application's own start-up sets it from the settings it reads.
#include <gtest/gtest.h>

#include "idioma/idioma.hpp"
#include "plataforma/sistema.hpp"

namespace {

class IdiomaDeOrigen : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { idioma::poner_idioma("es"); }
};

}  // namespace

int main(int argc, char** argv) {
    plataforma::conectar_nucleo();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new IdiomaDeOrigen);
    return RUN_ALL_TESTS();
}
