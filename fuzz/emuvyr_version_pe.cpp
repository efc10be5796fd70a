// A Windows executable's version resource read from any bytes: texts and a version number, or
// nothing, never a read outside the input.
// fuzz-enlaza: kestrun_emuvyr
#include <string_view>

#include "emuvyr/conocidos.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view b(reinterpret_cast<const char*>(datos), largo);
    for (const auto& t : emuvyr::textos_version_de(b)) FUZZ_EXIGIR(!t.empty() && nucleo::utf8::es_valido(t));
    if (auto v = emuvyr::numero_version_de(b)) FUZZ_EXIGIR(*v != "0.0.0");
    return 0;
}
