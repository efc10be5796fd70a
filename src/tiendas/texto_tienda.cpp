#include "tiendas/texto_tienda.hpp"

#include <chrono>

#include "nucleo/descriptor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"

namespace tiendas {

namespace fs = std::filesystem;

std::optional<std::string> leer_archivo_lanzador(const fs::path& ruta, std::uintmax_t maximo) {
    std::error_code ec;
    auto tamano = fs::file_size(ruta, ec);
    if (!ec && tamano > maximo) return std::nullopt;
    nucleo::Descriptor fd(plataforma::archivos::abrir_lectura(ruta));
    if (!fd.valido()) return std::nullopt;
    auto bytes = nucleo::leer_todo(fd.get());
    if (bytes && bytes->size() > maximo) return std::nullopt;
    return bytes;
}

std::optional<std::int64_t> sello_archivo(const fs::path& ruta) {
    std::error_code ec;
    auto t = fs::last_write_time(ruta, ec);
    if (ec) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::vector<std::string> palabras(std::string_view texto) {
    std::vector<std::string> r;
    std::string actual;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t inicio = i;
        char32_t c = nucleo::utf8::siguiente(texto, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!actual.empty()) r.push_back(std::move(actual));
            actual.clear();
        } else {
            actual.append(texto.substr(inicio, i - inicio));
        }
    }
    if (!actual.empty()) r.push_back(std::move(actual));
    return r;
}

std::string unir_palabras(std::string_view texto) {
    std::string r;
    for (const auto& p : palabras(texto)) {
        if (!r.empty()) r += ' ';
        r += p;
    }
    return r;
}

namespace {


std::int64_t dias_civiles(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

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

// "YYYY-MM-DD?HH:MM:SS" with `separador` between date and time; the rest of the text after it.
std::optional<std::int64_t> fecha_hora(std::string_view s, char separador, std::size_t& fin) {
    unsigned y, mo, d, h, mi, se;
    if (!digitos(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digitos(s, 5, 2, mo) || s[7] != '-' ||
        !digitos(s, 8, 2, d) || (s[10] != separador && !(separador == 'T' && s[10] == 't')) || !digitos(s, 11, 2, h) ||
        s[13] != ':' || !digitos(s, 14, 2, mi) || s[16] != ':' || !digitos(s, 17, 2, se))
        return std::nullopt;
    static constexpr unsigned kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    if (d > kDias[mo - 1] + (mo == 2 && bisiesto(y) ? 1u : 0u)) return std::nullopt;
    fin = 19;
    return dias_civiles(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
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
    return s[i] == '+' ? *base - desfase : *base + desfase;
}

std::optional<std::int64_t> segundos_fecha_hora(std::string_view s) {
    std::size_t fin = 0;
    auto v = fecha_hora(s, ' ', fin);
    if (!v || fin != s.size()) return std::nullopt;
    return v;
}

std::string pieza_enlace(std::string_view id) { return nucleo::http::codificar(id); }

bool id_para_peticion(std::string_view id) {
    if (id.empty()) return false;
    if (id.find_first_of("/?#&\\") != std::string_view::npos) return false;
    return id.find("..") == std::string_view::npos;
}

}  // namespace tiendas
