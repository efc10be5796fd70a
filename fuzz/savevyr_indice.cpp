// The index of a copy ("vornelle.json") and the index of a copy folder ("indice.json"): any text
// is a record or an error, and the signature of what was read is always 64 hex digits.
// fuzz-enlaza: kestrun_savevyr
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "savevyr/copias.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    auto i = nucleo::json::registro_de_texto<savevyr::Indice>(texto);
    if (i) {
        auto firma = savevyr::copias::firmar_partes(std::string(32, 'k'), i->id, i->partes);
        FUZZ_EXIGIR(firma.size() == 64);
        auto otra = nucleo::json::registro_de_texto<savevyr::Indice>(nucleo::json::escribir(Json(*i)));
        FUZZ_EXIGIR(static_cast<bool>(otra));
        FUZZ_EXIGIR(otra->id == i->id && otra->partes.size() == i->partes.size());
    } else {
        FUZZ_EXIGIR(!i.mensaje().empty());
    }
    auto c = nucleo::json::registro_de_texto<savevyr::copias::IndiceCarpeta>(texto);
    if (!c) FUZZ_EXIGIR(!c.mensaje().empty());
    return 0;
}
