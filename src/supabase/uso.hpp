#pragma once
// The daily usage record: which installation runs which version on which day. Sent at most
// once per day and version, only while the user allows sending.
#include <memory>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace nucleo {
class Hilo;
}
namespace supabase {
struct Estado;
}

namespace uso {

// uso.json: the day and version of the last record the backend accepted.
struct Enviado {
    std::string dia;  // local "%Y-%m-%d"
    std::string version;
};
void to_json(Json& j, const Enviado& e);
void from_json(const Json& j, Enviado& e);

// Whether the backend's remote configuration allows sending through `canal` (true unless it
// says false).
bool envios_permitidos(supabase::Estado& e, std::string_view canal);

// One pass: sends today's record for `version` unless it was already accepted.
void pasada(supabase::Estado& e, const std::string& version);

// The usage thread: 20 s after start, then every hour.
nucleo::Hilo arrancar(std::shared_ptr<supabase::Estado> e);

}  // namespace uso
