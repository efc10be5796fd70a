#include "fps/protocolos.hpp"

#include <algorithm>
#include <cstdio>

namespace bateria {

namespace {

// The receivers' checksum: what makes bytes 0..15 and byte 16 add up to 0x55.
std::uint8_t suma_receptor(std::span<const std::uint8_t> b) {
    unsigned s = 0;
    for (std::size_t i = 0; i < 16; ++i) s += b[i];
    return static_cast<std::uint8_t>(0x55u - s);
}

}  // namespace

std::optional<NivelLeido> nivel_sony(MandoSony m, std::span<const std::uint8_t> r) {
    if (r.empty()) return std::nullopt;
    std::optional<std::size_t> indice;
    if (m == MandoSony::dualsense) {
        if (r[0] == 0x01 && r.size() == 64) indice = 53;
        else if (r[0] == 0x31 && r.size() > 77) indice = 54;
    } else {
        if (r[0] == 0x01 && r.size() == 64) indice = 30;
        else if (r[0] == 0x11 && r.size() > 77) indice = 32;
    }
    if (!indice) return std::nullopt;
    const std::uint8_t byte = r[*indice];
    const unsigned paso = byte & 0x0F;
    NivelLeido n;
    if (m == MandoSony::dualsense) {
        const unsigned estado = byte >> 4;
        if (estado == 1) {
            n.cargando = true;
            n.nivel = static_cast<std::uint8_t>(paso < 10 ? paso * 10 + 5 : 100);
        } else if (estado == 2) {
            n.nivel = 100;
        } else {
            n.nivel = static_cast<std::uint8_t>(std::min(paso * 10, 95u) + 5);
        }
    } else if (byte & 0x10) {  // on the cable
        if (paso > 9) n.nivel = 100;
        else {
            n.nivel = static_cast<std::uint8_t>(paso * 10 + 5);
            n.cargando = true;
        }
    } else {
        n.nivel = static_cast<std::uint8_t>(std::min(paso * 10, 95u) + 5);
    }
    return n;
}

std::optional<NivelLeido> nivel_switch_pro(std::span<const std::uint8_t> r) {
    if (r.size() <= 2 || (r[0] != 0x21 && r[0] != 0x30 && r[0] != 0x31)) return std::nullopt;
    NivelLeido n;
    n.nivel = static_cast<std::uint8_t>((r[2] & 0x80) ? 100 : (r[2] >> 5) * 25);
    n.cargando = r[2] & 0x10;
    return n;
}

std::array<std::uint8_t, 17> pedido_receptor() {
    std::array<std::uint8_t, 17> p{};
    p[0] = 0x08;
    p[1] = 0x04;
    p[16] = suma_receptor(p);
    return p;
}

std::optional<NivelLeido> respuesta_receptor(std::span<const std::uint8_t> r) {
    // A level past 100 is not one the receiver sends: the reply is someone else's.
    if (r.size() < 17 || r[0] != 0x08 || r[1] != 0x04 || r[16] != suma_receptor(r) || r[6] > 100) return std::nullopt;
    NivelLeido n;
    n.nivel = r[6];
    n.cargando = r[7] != 0;
    return n;
}

// ---- Razer -------------------------------------------------------------------------------------

std::array<std::uint8_t, kLargoRazer> pedido_razer(std::uint8_t transaccion, std::uint8_t comando) {
    std::array<std::uint8_t, kLargoRazer> p{};
    p[2] = transaccion;
    p[6] = 0x02;
    p[7] = 0x07;
    p[8] = comando;
    std::uint8_t x = 0;
    for (std::size_t i = 3; i <= 88; ++i) x ^= p[i];
    p[89] = x;
    return p;
}

RespuestaRazer respuesta_razer(std::span<const std::uint8_t> r, std::uint8_t comando) {
    char t[32];
    if (r.size() < kLargoRazer) {
        std::snprintf(t, sizeof t, "%zu bytes", r.size());
        return std::string(t);
    }
    if (r[1] == 0x01) return RazerOcupado{};
    if (r[1] == 0x02 && r[7] == 0x07 && r[8] == comando) return r[10];
    std::snprintf(t, sizeof t, "estado %02x", r[1]);
    return std::string(t);
}

std::uint8_t porcentaje_razer(std::uint8_t v) {
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 3'289'700u + 4'177'919u) >> 23);
}

namespace {

std::vector<std::uint8_t> informe64(std::initializer_list<std::uint8_t> inicio) {
    std::vector<std::uint8_t> r(64, 0);
    std::copy(inicio.begin(), inicio.end(), r.begin());
    return r;
}

}  // namespace

std::vector<std::uint8_t> pedido_razer_v3(std::uint8_t comando) {
    auto r = informe64({0x02, 0x00, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x80, comando});
    std::uint8_t x = 0;
    for (std::size_t i = 0; i <= 61; ++i) x ^= r[i];
    r[62] = x;
    return r;
}

std::optional<std::uint8_t> respuesta_razer_v3(std::span<const std::uint8_t> r, std::uint8_t comando) {
    if (r.size() < 15 || r[0] != 0x02 || r[1] != 0x02 || r[2] != 0x60 || r[6] < 5 || r[10] != comando) return std::nullopt;
    const std::uint8_t v = r[13];
    if (v == 0xFF) return std::nullopt;
    if (comando == 0x21 ? v > 100 : v > 1) return std::nullopt;
    return v;
}

std::vector<std::uint8_t> razer_pa_activar() { return informe64({0x02, 0x80, 0x07, 0x00, 0x00, 0x50, 0x41, 0x0E, 0x00, 0x02, 0xE1, 0x01}); }
std::vector<std::uint8_t> razer_pa_desactivar() { return informe64({0x02, 0x80, 0x07, 0x00, 0x00, 0x50, 0x41, 0x0E, 0x00, 0x02, 0xE1, 0x00}); }
std::vector<std::uint8_t> pedido_razer_pa(std::uint8_t comando) {
    return informe64({0x02, 0x80, 0x08, 0x00, 0x00, 0x50, 0x41, 0x08, 0x00, 0x03, comando});
}

std::optional<std::vector<std::uint8_t>> respuesta_razer_pa(std::span<const std::uint8_t> r, std::uint8_t comando) {
    if (r.size() < 16 || r[0] != 0x02 || r[12] != comando || r[13] != 0x01) return std::nullopt;
    const std::size_t n = std::max<std::size_t>(r[14], 1);
    return std::vector<std::uint8_t>(r.begin() + 15, r.begin() + 15 + std::min(n, r.size() - 15));
}

// ---- Logitech HID++ 2.0 -------------------------------------------------------------------------

std::array<std::uint8_t, kLargoLogi> pedido_logi(std::uint8_t dispositivo, std::uint8_t indice, std::uint8_t funcion,
                                                 std::span<const std::uint8_t> parametros) {
    std::array<std::uint8_t, kLargoLogi> p{};
    p[0] = 0x11;
    p[1] = dispositivo;
    p[2] = indice;
    p[3] = static_cast<std::uint8_t>((funcion << 4) | 0x0A);
    std::copy_n(parametros.begin(), std::min<std::size_t>(parametros.size(), 16), p.begin() + 4);
    return p;
}

LogiRespuesta clase_respuesta_logi(std::span<const std::uint8_t> r, std::span<const std::uint8_t, kLargoLogi> p) {
    if (r.size() < 4 || r[1] != p[1] || (r[0] != 0x10 && r[0] != 0x11)) return LogiRespuesta::ajena;
    if (r[2] == 0x8F && r[3] == p[2]) return LogiRespuesta::error;
    if (r[2] == 0xFF && r[3] == p[2] && r.size() > 4 && r[4] == p[3]) return LogiRespuesta::error;
    if (r.size() >= kLargoLogi && r[0] == 0x11 && r[2] == p[2] && r[3] == p[3]) return LogiRespuesta::respuesta;
    return LogiRespuesta::ajena;
}

namespace {

struct Punto {
    int mv;
    int pct;
};

// Between two points of a falling curve, from the lower one; `tabla` runs from high to low.
std::uint8_t interpolar(std::span<const Punto> tabla, int mv) {
    if (mv < tabla.back().mv) return 0;
    for (std::size_t i = 1; i < tabla.size(); ++i) {
        const auto& alto = tabla[i - 1];
        const auto& bajo = tabla[i];
        if (mv >= bajo.mv) return static_cast<std::uint8_t>(bajo.pct + (mv - bajo.mv) * (alto.pct - bajo.pct) / (alto.mv - bajo.mv));
    }
    return 0;
}

constexpr Punto kCurvaLogi[] = {{4186, 100}, {4067, 90}, {3989, 80}, {3922, 70}, {3859, 60}, {3811, 50}, {3778, 40},
                                {3751, 30},  {3717, 20}, {3671, 10}, {3646, 5},  {3579, 2},  {3500, 0}};
constexpr Punto kCurvaFlight[] = {{3975, 100}, {3900, 80}, {3820, 60}, {3760, 40}, {3700, 20}, {3648, 5}, {3500, 0}};

}  // namespace

std::uint8_t logi_voltaje_a_porcentaje(int mv) { return mv > 4185 ? 100 : interpolar(kCurvaLogi, mv); }
std::uint8_t voltaje_cloud_flight(int mv) { return mv >= 3975 ? 100 : interpolar(kCurvaFlight, mv); }

std::optional<LogiNivel> nivel_logi(std::uint16_t rasgo, std::span<const std::uint8_t> b) {
    if (b.size() < 3) return std::nullopt;
    const int mv = (b[0] << 8) | b[1];
    switch (rasgo) {
    case 0x1004: return LogiNivel{std::min<std::uint8_t>(b[0], 100), b[2] == 1 || b[2] == 2};
    case 0x1000: return LogiNivel{std::min<std::uint8_t>(b[0], 100), b[2] == 1 || b[2] == 2 || b[2] == 4};
    case 0x1001:
        if (b[2] & 0x80) return LogiNivel{std::nullopt, true};
        return LogiNivel{logi_voltaje_a_porcentaje(mv), false};
    case 0x1F20:
        if (!(b[2] & 0x01)) return std::nullopt;
        if (b[2] & 0x02) return LogiNivel{std::nullopt, true};
        return LogiNivel{logi_voltaje_a_porcentaje(mv), false};
    default: return std::nullopt;
    }
}

std::optional<std::string> tipo_logi(std::optional<std::uint8_t> t) {
    if (!t) return std::nullopt;
    switch (*t) {
    case 0:
    case 2: return "teclado";
    case 3:
    case 4:
    case 5: return "raton";
    case 8: return "cascos";
    case 11:
    case 12: return "mando";
    default: return std::nullopt;
    }
}

// ---- headsets -----------------------------------------------------------------------------------

std::optional<std::variant<LecturaCasco, CascoApagado>> respuesta_corsair(std::span<const std::uint8_t> r, bool con_micro) {
    if (r.size() <= 4 || r[0] != 0x64) return std::nullopt;
    const std::uint8_t enlace = r[4];
    if (enlace == 0) return CascoApagado{};
    LecturaCasco l;
    if (enlace >= 3 && enlace <= 5) l.cargando = true;
    else l.nivel = std::min<std::uint8_t>(r[2] & 0x7F, 100);
    if (con_micro) l.micro = !(r[2] & 0x80);
    return l;
}

std::vector<std::uint8_t> pedido_corsair_propiedad(std::uint8_t propiedad) {
    std::vector<std::uint8_t> r(65, 0);
    r[1] = 0x02;
    r[2] = 0x09;
    r[3] = 0x02;
    r[4] = propiedad;
    return r;
}

std::optional<std::pair<bool, std::uint16_t>> respuesta_corsair_propiedad(std::span<const std::uint8_t> r) {
    if (r.size() <= 5 || r[0] != 0x02) return std::nullopt;
    return std::pair<bool, std::uint16_t>{r[3] == 0, static_cast<std::uint16_t>(r[4] | (r[5] << 8))};
}

std::optional<NivelLeido> respuesta_arctis(VarianteArctis v, std::span<const std::uint8_t> r) {
    auto n = [](unsigned nivel, bool cargando) {
        return NivelLeido{static_cast<std::uint8_t>(std::min(nivel, 100u)), cargando};
    };
    switch (v) {
    case VarianteArctis::a:
        if (r.size() < 4 || r[2] == 1) return std::nullopt;
        return n(r[3], false);
    case VarianteArctis::b:
        if (r.size() < 16 || r[15] == 1) return std::nullopt;
        return n(r[6] * 100u / 8, r[15] == 2);
    case VarianteArctis::c:
        if (r.size() <= 2) return std::nullopt;
        return n(r[2], false);
    case VarianteArctis::d:
        if (r.size() <= 4) return std::nullopt;
        return n(r[3] < 100 ? 0u : (r[3] - 100u) * 100u / 54u, r[4] == 1);
    case VarianteArctis::e:
        if (r.size() < 4 || r[1] == 1) return std::nullopt;
        return n(r[2] * 25u, r[3] == 1);
    case VarianteArctis::f:
    case VarianteArctis::f25:
        if (r.size() < 4 || r[3] == 0) return std::nullopt;
        return n(v == VarianteArctis::f25 ? r[2] * 25u : r[2], r[3] == 1 || r[3] == 2);
    case VarianteArctis::g:
        if (r.size() < 5 || r[1] == 2) return std::nullopt;
        return n(r[3], r[4] == 1);
    }
    return std::nullopt;
}

}  // namespace bateria
