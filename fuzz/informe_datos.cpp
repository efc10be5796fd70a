// informe.json: any text is the report record or refused as a whole; a record written out reads
// back the same, and every play it keeps has all four keys.
// fuzz-enlaza: kestrun_supabase_informe_datos kestrun_nucleo
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "supabase/informe/datos/datos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto d = nucleo::json::registro_de_texto<informe::Datos>(fuzz::texto(datos, largo));
    if (!d) return 0;
    const std::string escrito = informe::serializar_datos(*d);
    auto otra = nucleo::json::registro_de_texto<informe::Datos>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(informe::serializar_datos(*otra) == escrito);
    FUZZ_EXIGIR(otra->jugadas.size() == d->jugadas.size());
    return 0;
}
