// Steam id files of a game folder (steam_appid.txt, steam*.ini): any bytes give no id or a
// non-zero id written with ASCII digits in the text.
// fuzz-enlaza: kestrun_fichas
#include "fichas/portadas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    for (bool ini : {false, true}) {
        auto id = portadas::appid_de_texto(t, ini);
        if (!id) continue;
        FUZZ_EXIGIR(*id != 0);
        FUZZ_EXIGIR(t.find(std::to_string(*id)) != std::string_view::npos);
    }
    return 0;
}
