// The hall's rows as the published database may hold them: a column of any text, blob or real
// becomes one JSON value, and a row one object with a member per column, in order.
// fuzz-enlaza: kestrun_bench_lab
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "bench/lab/hall.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view texto = fuzz::texto(datos, largo);
    const Json valor = bench::comunidad::texto_de_columna(texto);
    if (valor.is_string()) FUZZ_EXIGIR(valor.get<std::string>() == nucleo::utf8::con_sustitucion(texto));
    else FUZZ_EXIGIR((valor.is_array() || valor.is_object()) && !texto.empty() && (texto[0] == '[' || texto[0] == '{'));

    sqlite3* bd = nullptr;
    if (sqlite3_open(":memory:", &bd) != SQLITE_OK) {
        sqlite3_close(bd);
        return 0;
    }
    double real = 0;
    if (largo >= sizeof real) std::memcpy(&real, datos, sizeof real);
    sqlite3_exec(bd, "CREATE TABLE bench_runs(position, t, b, r, n)", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(bd, "INSERT INTO bench_runs VALUES(1, ?1, ?2, ?3, NULL)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
    sqlite3_bind_double(s, 3, real);
    sqlite3_step(s);
    sqlite3_finalize(s);

    const Json filas = bench::comunidad::leer_filas(bd, bench::comunidad::Lista::bench);
    FUZZ_EXIGIR(filas.is_array() && filas.size() == 1);
    const Json& fila = filas[0];
    FUZZ_EXIGIR(fila.is_object() && fila.size() == 5);
    FUZZ_EXIGIR(fila.begin().key() == "position");
    FUZZ_EXIGIR(nucleo::json::iguales(fila["t"], valor));
    FUZZ_EXIGIR(fila["b"].is_null() && fila["n"].is_null());
    FUZZ_EXIGIR(fila["r"].is_null() || fila["r"].is_number_float());
    // What the page receives is always writable and reads back the same.
    auto otra = nucleo::json::analizar(nucleo::json::escribir(filas));
    FUZZ_EXIGIR(otra && nucleo::json::iguales(*otra, filas));
    sqlite3_close(bd);
    return 0;
}
