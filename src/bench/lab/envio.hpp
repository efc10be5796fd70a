#pragma once
// What the contribution envelope carries for benchmarks: the community record of one stored run
// (bench.json) and of one lab result (benchlab.json), the machine's parts both carry, and the
// search for comparable runs the contribution pass weighs a run against. Pure transformations:
// the caller holds the files' locks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/lab/comunidad.hpp"
#include "bench/resultado_lab.hpp"

namespace bench::comunidad {

// A lab record whose compact text is longer than this goes without its core-to-core table, the
// only member that grows with the square of the core count.
inline constexpr std::size_t kMaxRegistroLab = 15360;

// "%Y-%m-%dT%H:%M:%SZ" of seconds since 1970 in UTC; nothing past the calendar's last year.
std::optional<std::string> fecha_utc(std::uint64_t segundos);

// The parts object of both records; `hilos` is the run's own thread count.
Json piezas_envio(const Piezas& p, std::uint64_t hilos);

// The community record of one stored run; nothing without `piezas`, without any of the three
// parts, or with a date outside the calendar. Validity and sent flags are the caller's to check.
std::optional<Json> preparar_envio(const Resultado& r, std::string_view apodo);

// Positions of the stored list still to visit.
struct Cursor {
    std::span<const Resultado> lista;
    std::size_t posicion = 0;
};

// The next valid, not `no_mejora` run of the same machine as `referencia` (both with `piezas`);
// the cursor stays just after it. Nothing once the positions run out.
const Resultado* siguiente_igual(Cursor& cursor, const Resultado& referencia);

}  // namespace bench::comunidad

namespace bench::lab {

// [[unsigned, number], ...] of a stored curve.
Json pares_envio(const std::vector<Par>& pares);

// {id, n, m} of each notice, in order, without the load notice ("carga").
Json avisos_envio(const std::vector<Aviso>& avisos);

// The community record of lista[posicion] with that result's date, so that the caller can mark
// it as sent later; nothing without `piezas`, with a date outside the calendar or past the end.
std::optional<std::pair<std::uint64_t, Json>> preparar_envio(const std::vector<Lab>& lista, std::string_view apodo,
                                                              std::size_t posicion);

}  // namespace bench::lab
