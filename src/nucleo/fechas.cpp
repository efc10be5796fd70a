/*
 * Turns three written date forms into seconds since 1970-01-01 00:00:00 UTC using integer
 * arithmetic alone, with no system time zone or locale involved. Each parser checks the layout by
 * position, passes the fields to one shared range check and day count, and then removes the zone
 * offset where the form has one. Text that is malformed, out of range or followed by leftovers
 * gives nothing.
 */
#include "nucleo/fechas.hpp"

#include <array>

namespace nucleo::fechas {

namespace {

// Days from 1970-01-01 in the Gregorian calendar, negative before it. Years are grouped in
// 400-year eras of 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
// 2000-03-01 the era is 5 and the day within it 0, giving 5 * 146097 - 719468 = 11017.
std::int64_t dias_civiles(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the previous one and the
    // leap day falls at its end, where it shifts no other month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Exactly `n` decimal digits at `pos`, with no sign or blank; text that ends too soon is a
// failure, so callers need no length check of their own for these fields.
bool digitos(std::string_view s, std::size_t pos, std::size_t n, unsigned& v) {
    if (pos + n > s.size()) return false;
    v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

bool bisiesto(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<std::int64_t> segundos_de(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned se) {
    static constexpr unsigned kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Second 60 is let through for leap seconds and counts as the next minute's first: 23:59:60
    // equals 00:00:00 of the following day.
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    if (d > kDias[mo - 1] + (mo == 2 && bisiesto(y) ? 1u : 0u)) return std::nullopt;
    return dias_civiles(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
}

// "YYYY-MM-DD?HH:MM:SS" with `separador` between date and time; the rest of the text after it.
std::optional<std::int64_t> fecha_hora(std::string_view s, char separador, std::size_t& fin) {
    unsigned y, mo, d, h, mi, se;
    // The length test comes before the separators are indexed, so short text never reads past its
    // end.
    if (!digitos(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digitos(s, 5, 2, mo) || s[7] != '-' ||
        !digitos(s, 8, 2, d) || (s[10] != separador && !(separador == 'T' && s[10] == 't')) || !digitos(s, 11, 2, h) ||
        s[13] != ':' || !digitos(s, 14, 2, mi) || s[16] != ':' || !digitos(s, 17, 2, se))
        return std::nullopt;
    fin = 19;
    return segundos_de(y, mo, d, h, mi, se);
}

}  // namespace

std::optional<std::int64_t> segundos_rfc3339(std::string_view s) {
    std::size_t i = 0;
    auto base = fecha_hora(s, 'T', i);
    if (!base) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t inicio = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // Fraction digits are skipped, not rounded, so 10:00:00.9 counts as 10:00:00; a point with
        // no digit after it is refused.
        if (i == inicio) return std::nullopt;
    }
    if (i >= s.size()) return std::nullopt;
    if (s[i] == 'Z' || s[i] == 'z') return i + 1 == s.size() ? base : std::nullopt;
    if (s[i] != '+' && s[i] != '-') return std::nullopt;
    unsigned oh, om;
    if (s.size() != i + 6 || !digitos(s, i + 1, 2, oh) || s[i + 3] != ':' || !digitos(s, i + 4, 2, om) || oh > 23 ||
        om > 59)
        return std::nullopt;
    std::int64_t desfase = oh * 3600 + om * 60;
    // A positive offset means local time is ahead of UTC, so it is subtracted: 12:00:00+02:00 is
    // 10:00:00 UTC.
    return s[i] == '+' ? *base - desfase : *base + desfase;
}

std::optional<std::int64_t> segundos_fecha_hora(std::string_view s) {
    std::size_t fin = 0;
    auto v = fecha_hora(s, ' ', fin);
    if (!v || fin != s.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> segundos_fecha_http(std::string_view s) {
    static constexpr std::array<std::string_view, 7> kDiasSemana = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 12> kMeses = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto blancos = [&](std::size_t& i) {
        std::size_t inicio = i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        return i > inicio;
    };
    std::size_t i = 0;
    blancos(i);
    // The weekday is optional; when present it must be a real one followed by a comma.
    if (i + 3 < s.size() && s[i + 3] == ',') {
        bool vale = false;
        // Only the name is checked, not whether that weekday fits the date.
        for (auto d : kDiasSemana) vale = vale || s.substr(i, 3) == d;
        if (!vale) return std::nullopt;
        i += 4;
        blancos(i);
    }
    unsigned dia = 0;
    std::size_t inicio = i;
    while (i < s.size() && i - inicio < 2 && s[i] >= '0' && s[i] <= '9') dia = dia * 10 + static_cast<unsigned>(s[i++] - '0');
    // At most two digits are taken, so a third one fails here where a blank is required.
    if (i == inicio || !blancos(i)) return std::nullopt;
    unsigned mes = 0;
    for (std::size_t m = 0; m < kMeses.size(); ++m)
        if (s.substr(i, 3) == kMeses[m]) mes = static_cast<unsigned>(m + 1);
    if (mes == 0) return std::nullopt;
    i += 3;
    if (!blancos(i)) return std::nullopt;
    unsigned anio, h, mi, se = 0;
    if (!digitos(s, i, 4, anio)) return std::nullopt;
    i += 4;
    if (!blancos(i) || !digitos(s, i, 2, h) || i + 2 >= s.size() || s[i + 2] != ':' || !digitos(s, i + 3, 2, mi))
        return std::nullopt;
    i += 5;
    // Seconds may be left out and then stay 0.
    if (i < s.size() && s[i] == ':') {
        if (!digitos(s, i + 1, 2, se)) return std::nullopt;
        i += 3;
    }
    if (!blancos(i)) return std::nullopt;
    auto base = segundos_de(anio, mes, dia, h, mi, se);
    if (!base) return std::nullopt;
    auto zona = s.substr(i);
    while (!zona.empty() && (zona.back() == ' ' || zona.back() == '\t')) zona.remove_suffix(1);
    if (zona == "GMT" || zona == "UT" || zona == "UTC" || zona == "Z") return base;
    unsigned zh, zm;
    // Numeric zones have no colon: +0130 is 5400 seconds. Other zone names, such as EST, are
    // refused.
    if (zona.size() != 5 || (zona[0] != '+' && zona[0] != '-') || !digitos(zona, 1, 2, zh) || !digitos(zona, 3, 2, zm) ||
        zm > 59)
        return std::nullopt;
    std::int64_t desfase = zh * 3600 + zm * 60;
    return zona[0] == '+' ? *base - desfase : *base + desfase;
}

}  // namespace nucleo::fechas
