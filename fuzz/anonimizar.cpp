// The fault report's anonymiser: any text, valid UTF-8 or not, gives valid UTF-8.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/supabase/supabase_anonimizar.cpp
#include "objetivo.hpp"
#include "nucleo/utf8.hpp"
#include "supabase/supabase.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto entrada = fuzz::texto(datos, largo);
    auto limpio = supabase::anonimizar(entrada);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(limpio));
    auto corto = nucleo::utf8::primeros(limpio, 300);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(corto));
    FUZZ_EXIGIR(nucleo::utf8::a_u32(corto).size() <= 300);
    return 0;
}
