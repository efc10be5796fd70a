// fallo_fatal.txt, left in the data folder by the last run's fatal signal: any text becomes one
// fault record whose texts fit the record's bounds and read as UTF-8.
// fuzz-enlaza: kestrun_supabase kestrun_nucleo
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "supabase/informe_fallo.hpp"
#include "supabase/supabase.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const supabase::Fallo f = informe_fallo::fallo_de_informe_fatal(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(f.origen == "motor");
    FUZZ_EXIGIR(nucleo::utf8::caracteres(f.mensaje) <= supabase::kMaxMensaje);
    FUZZ_EXIGIR(nucleo::utf8::caracteres(f.donde) <= supabase::kMaxDonde);
    FUZZ_EXIGIR(nucleo::utf8::caracteres(f.detalle) <= supabase::kMaxDetalle);
    FUZZ_EXIGIR(!f.mensaje.empty() && !f.donde.empty() && !f.fecha.empty());
    return 0;
}
