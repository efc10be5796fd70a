/*
 * Turns the sensor service's text replies into typed records, and writes the processor record and
 * the memory timings back to JSON. One table per record ties its members to their keys; the
 * from_json and to_json functions hand that table to the shared reader or writer, and records held
 * inside others go through their own from_json. The leer_ functions take a whole reply and answer
 * the record or a failure. A member added to a record also needs an entry in its table, or it is
 * neither read nor written.
 */
#include "hw/sensores.hpp"

#include <array>
#include <cmath>

#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"

namespace sensores {

// Declared before the tables that read these records inside others.
void from_json(const Json& j, Limite& l);
void from_json(const Json& j, Nucleo& n);
void from_json(const Json& j, Cpu& c);
void from_json(const Json& j, Lectura& l);
void from_json(const Json& j, Placa& p);

namespace {

using nucleo::json::campo;
using nucleo::json::campo_leido;

// JSON has no NaN or infinity, so a reading of that kind goes out as null, while 41.5 goes out as
// the number.
Json numero(float v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
// An absent reading and a non-finite one both end as null, so the JSON does not tell them apart.
Json numero_opcional(const std::optional<float>& v) { return v ? numero(*v) : Json(nullptr); }
// Starts as an array so that an empty list gives [] and not null, and keeps positions: 40, NaN, 50
// gives [40, null, 50].
Json numeros(const std::vector<float>& v) {
    Json a = Json::array();
    for (float x : v) a.push_back(numero(x));
    return a;
}

// The function beside a member turns it into JSON when the table is written out. The same table
// serves reading and writing, so changing a key here changes both at once.
constexpr std::array kCamposLimite{
    campo<&Limite::valor, &numero>("valor"),
    campo<&Limite::limite, &numero>("limite"),
};

constexpr std::array kCamposRam{
    campo<&Ram::ddr5>("ddr5"),   campo<&Ram::mts>("mts"),     campo<&Ram::cl>("cl"),
    campo<&Ram::trcd>("trcd"),   campo<&Ram::trp>("trp"),     campo<&Ram::tras>("tras"),
    campo<&Ram::trc>("trc"),     campo<&Ram::trrds>("trrds"), campo<&Ram::trrdl>("trrdl"),
    campo<&Ram::tfaw>("tfaw"),   campo<&Ram::twtrs>("twtrs"), campo<&Ram::twtrl>("twtrl"),
    campo<&Ram::twr>("twr"),     campo<&Ram::trfc>("trfc"),   campo<&Ram::cwl>("cwl"),
    campo<&Ram::trtp>("trtp"),   campo<&Ram::gdm>("gdm"),     campo<&Ram::cmd2t>("cmd2t"),
};

constexpr std::array kCamposNucleo{
    campo<&Nucleo::vatios, &numero_opcional>("vatios"),
    campo<&Nucleo::mhz>("mhz"),
    campo<&Nucleo::mhz_efectivos>("mhz_efectivos"),
};

// An absent limit becomes null, so ppt, tdc and edc keep their keys in the output.
Json limite(const std::optional<Limite>& l) {
    if (!l) return nullptr;
    Json j;
    nucleo::json::escribir_campos(j, *l, kCamposLimite);
    return j;
}
// One object per core in the vector's order. Nucleo holds no number of its own, so the position is
// what tells the cores apart.
Json nucleos(const std::vector<Nucleo>& v) {
    Json a = Json::array();
    for (const auto& n : v) {
        Json x;
        nucleo::json::escribir_campos(x, n, kCamposNucleo);
        a.push_back(std::move(x));
    }
    return a;
}

// The order of these entries sets the order in which cpu_a_json writes the keys; from_json for Cpu
// reads with the same table.
constexpr std::array kCamposCpu{
    campo<&Cpu::marca>("marca"),
    campo<&Cpu::temp, &numero_opcional>("temp"),
    campo<&Cpu::temps, &numeros>("temps"),
    campo<&Cpu::vatios, &numero_opcional>("vatios"),
    campo<&Cpu::nucleos, &nucleos>("nucleos"),
    campo<&Cpu::ram>("ram"),
    campo<&Cpu::vcore, &numero_opcional>("vcore"),
    campo<&Cpu::vid, &numero_opcional>("vid"),
    campo<&Cpu::amperios, &numero_opcional>("amperios"),
    campo<&Cpu::vrm_temp, &numero_opcional>("vrm_temp"),
    campo<&Cpu::soc_v, &numero_opcional>("soc_v"),
    campo<&Cpu::misc_v, &numero_opcional>("misc_v"),
    campo<&Cpu::vddp, &numero_opcional>("vddp"),
    campo<&Cpu::vddg_iod, &numero_opcional>("vddg_iod"),
    campo<&Cpu::vddg_ccd, &numero_opcional>("vddg_ccd"),
    campo<&Cpu::fclk, &numero_opcional>("fclk"),
    campo<&Cpu::uclk, &numero_opcional>("uclk"),
    campo<&Cpu::mclk, &numero_opcional>("mclk"),
    campo<&Cpu::ppt, &limite>("ppt"),
    campo<&Cpu::tdc, &limite>("tdc"),
    campo<&Cpu::edc, &limite>("edc"),
    campo<&Cpu::pl1, &numero_opcional>("pl1"),
    campo<&Cpu::pl2, &numero_opcional>("pl2"),
    campo<&Cpu::tjmax, &numero_opcional>("tjmax"),
};

// The service's answers are only ever read.
constexpr std::array kCamposLectura{
    campo_leido<&Lectura::nombre>("nombre"),
    campo_leido<&Lectura::valor>("valor"),
};

constexpr std::array kCamposPlaca{
    campo_leido<&Placa::chip>("chip"),
    campo_leido<&Placa::temps>("temps"),
    campo_leido<&Placa::voltajes>("voltajes"),
    campo_leido<&Placa::ventiladores>("ventiladores"),
    campo_leido<&Placa::control>("control"),
};

constexpr std::array kCamposDatos{
    campo_leido<&Datos::version>("version"),
    campo_leido<&Datos::pawnio>("pawnio"),
    campo_leido<&Datos::bloqueado>("bloqueado"),
    campo_leido<&Datos::cpu>("cpu"),
    campo_leido<&Datos::ram_temps>("ram_temps"),
    campo_leido<&Datos::placa>("placa"),
    campo_leido<&Datos::diagnostico>("diagnostico"),
};

constexpr std::array kCamposVentiladores{
    campo_leido<&Ventiladores::ok>("ok"),
    campo_leido<&Ventiladores::error>("error"),
    campo_leido<&Ventiladores::porcentaje>("porcentaje"),
    campo_leido<&Ventiladores::canales>("canales"),
};

constexpr std::array kCamposRed{
    campo_leido<&Red::ok>("ok"),
    campo_leido<&Red::error>("error"),
    campo_leido<&Red::recibido>("recibido"),
};

constexpr std::array kCamposEscrituras{
    campo_leido<&Escrituras::ok>("ok"),
    campo_leido<&Escrituras::error>("error"),
    campo_leido<&Escrituras::carpetas>("carpetas"),
    campo_leido<&Escrituras::archivos>("archivos"),
    campo_leido<&Escrituras::claves>("claves"),
};

}  // namespace

// These stay outside the unnamed namespace, beside the records, so that argument-dependent lookup
// finds them when a record turns up inside a vector or an optional.
void from_json(const Json& j, Limite& l) { nucleo::json::leer_campos(j, l, kCamposLimite); }
void to_json(Json& j, const Ram& r) { nucleo::json::escribir_campos(j, r, kCamposRam); }
void from_json(const Json& j, Ram& r) { nucleo::json::leer_campos(j, r, kCamposRam); }
void from_json(const Json& j, Nucleo& n) { nucleo::json::leer_campos(j, n, kCamposNucleo); }
void from_json(const Json& j, Cpu& c) { nucleo::json::leer_campos(j, c, kCamposCpu); }
void from_json(const Json& j, Lectura& l) { nucleo::json::leer_campos(j, l, kCamposLectura); }
void from_json(const Json& j, Placa& p) { nucleo::json::leer_campos(j, p, kCamposPlaca); }
void from_json(const Json& j, Datos& d) { nucleo::json::leer_campos(j, d, kCamposDatos); }
void from_json(const Json& j, Ventiladores& v) { nucleo::json::leer_campos(j, v, kCamposVentiladores); }
void from_json(const Json& j, Red& r) { nucleo::json::leer_campos(j, r, kCamposRed); }
void from_json(const Json& j, Escrituras& e) { nucleo::json::leer_campos(j, e, kCamposEscrituras); }

// Plain functions of one shape, so the client can pass their addresses to its tipada template,
// which drops the error and keeps the record.
nucleo::Resultado<Datos> leer_datos(std::string_view r) { return nucleo::json::registro_de_texto<Datos>(r); }
nucleo::Resultado<Ventiladores> leer_ventiladores(std::string_view r) {
    return nucleo::json::registro_de_texto<Ventiladores>(r);
}
nucleo::Resultado<Red> leer_red(std::string_view r) { return nucleo::json::registro_de_texto<Red>(r); }
nucleo::Resultado<Escrituras> leer_escrituras(std::string_view r) {
    return nucleo::json::registro_de_texto<Escrituras>(r);
}

Json cpu_a_json(const Cpu& c) {
    Json j;
    nucleo::json::escribir_campos(j, c, kCamposCpu);
    return j;
}

}  // namespace sensores
