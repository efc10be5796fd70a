#pragma once
// The fixed facts the store searches agree on: the currency a store prices in for a country, the
// locale a store is asked to answer in, and the readers of the stores' dates, product paths and
// prices. All of it is constant.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace shopvyr {

// Which signs a decimal integer text may carry. Every integer a store sends as text is read with
// this one reader: whole text only, no blanks, an overflow is no number.
enum class Signo { ninguno, mas, ambos };

template <class T>
std::optional<T> leer_entero(std::string_view s, Signo signo) {
    static_assert(std::is_integral_v<T>);
    if (!s.empty() && s.front() == '+') {
        if (signo == Signo::ninguno) return std::nullopt;
        s.remove_prefix(1);
        // from_chars reads a "-" of its own: "+-5" is no number.
        if (!s.empty() && s.front() == '-') return std::nullopt;
    } else if (!s.empty() && s.front() == '-' && signo != Signo::ambos) {
        return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    T v{};
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string moneda_de_pais(std::string_view pais);
std::string moneda_gog(std::string_view pais);
// "JPY", "KRW", "CLP", "VND", "ISK" and "IDR" have no minor unit.
bool sin_decimales(std::string_view divisa);
// A whole amount as a store takes it: as it is in a currency without a minor unit, else in
// hundredths; saturates at the 64-bit limits instead of overflowing.
std::int64_t importe_tienda(std::int64_t unidades, std::string_view divisa);

// The store locale of an interface language code; without one, of the current language.
std::string locale_tienda(std::string_view idioma);
std::string locale_tienda();

// 1 to 150 ASCII letters, digits, "-" or "_": safe to put in a store link.
bool ruta_valida(std::string_view ruta);

// A store's date text ("2015-05-19T00:00:00+03:00", "2023.10.05") as Unix seconds of 00:00 UTC of
// that day; a day past the month's end runs on into the next month. Nothing from 2090 on.
std::optional<std::int64_t> fecha_de_texto(std::string_view texto);

// An amount in whole units written for display: "9,99 €", "$9.99", "£9.99", "1234.50 CAD".
std::string texto_precio(double cantidad, std::string_view divisa);

// The region of a language tag ("es-MX" → "MX", "zh-Hans-CN" → "CN"), "US" without one.
std::string pais_de_idioma(std::string_view etiqueta);

}  // namespace shopvyr
