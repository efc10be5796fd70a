#pragma once
// The TV's six-digit access code, the form page a TV types it on, and the server's start options
// taken from the TV settings.
#include <optional>
#include <string>
#include <string_view>

#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/servidor.hpp"

namespace tvvyr::web {

// Six decimal digits, leading zeros kept, evenly spread over 000000 to 999999.
std::string nuevo_codigo();

std::string escapar_html(std::string_view s);

// The form page, with a message in red under it when there is one.
std::string pagina_codigo(const std::optional<std::string>& mensaje);

// The start options of the settings; a stored code that is not six characters long is replaced
// by a new one, which is saved.
Opciones opciones_desde_ajustes(Ajustes& a);

}  // namespace tvvyr::web
