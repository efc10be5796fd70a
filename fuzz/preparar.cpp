// The set-up every target runs before its first input, the same in the libFuzzer programs and in
// the replay program: the platform's answers connected, as every program of the application has
// them (the data folder, the environment), so a target never depends on who started it.
#include "objetivo.hpp"
#include "plataforma/sistema.hpp"

namespace fuzz {

void preparar() {
    static const bool hecho = [] {
        plataforma::conectar_nucleo();
        return true;
    }();
    (void)hecho;
}

}  // namespace fuzz

// libFuzzer calls it once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::preparar();
    return 0;
}
