/*
 * Answers whether contributing is on from the shared backend state, read at each call.
 */
#include "supabase/adaptadores/adaptadores.hpp"

#include "supabase/supabase.hpp"

namespace supabase::adaptadores {

bool ConsentimientoEnvio::envio_activado() { return supabase::estado_envio(*estado_).activado; }

}  // namespace supabase::adaptadores
