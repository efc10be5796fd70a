#pragma once
// What the sources of the backend client share among themselves.
#include <string>
#include <string_view>

#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"

namespace supabase::interno {

// One POST of a JSON body to the base address plus `recurso`, with the publishable key; a
// transport failure becomes "red: ...".
Resultado<nucleo::http::Respuesta> publicar(std::string_view recurso, const Json& cuerpo, bool minimo);

// "limite" when the body speaks of the rate limit, else "respuesta {status}: {first 200}".
std::string texto_rechazo(int estado, std::string_view cuerpo);

}  // namespace supabase::interno
