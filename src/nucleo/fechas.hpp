#pragma once
// Readers of the date forms outside services send: RFC 3339 stamps in JSON answers and the HTTP
// "Date" header. One implementation for every area that reads them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nucleo::fechas {

// Seconds since 1970 UTC of "YYYY-MM-DD HH:MM:SS" read as UTC, and of an RFC 3339 date and time
// with its offset ("2024-03-01T18:30:00+01:00", "...Z", fractions of a second ignored).
std::optional<std::int64_t> segundos_fecha_hora(std::string_view texto);
std::optional<std::int64_t> segundos_rfc3339(std::string_view texto);

// Seconds since 1970 UTC of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", RFC 2822 form with
// "GMT", "UT", "Z" or a numeric zone); nothing when it does not read.
std::optional<std::int64_t> segundos_fecha_http(std::string_view texto);

}  // namespace nucleo::fechas
