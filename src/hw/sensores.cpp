#include "hw/sensores.hpp"

#include <cmath>

#include "nucleo/json.hpp"

namespace sensores {

void from_json(const Json& j, Limite& l) { nucleo::json::Lector{j}("valor", l.valor)("limite", l.limite).fin(); }

void from_json(const Json& j, Ram& r) {
    nucleo::json::Lector{j}("ddr5", r.ddr5)("mts", r.mts)("cl", r.cl)("trcd", r.trcd)("trp", r.trp)("tras", r.tras)(
        "trc", r.trc)("trrds", r.trrds)("trrdl", r.trrdl)("tfaw", r.tfaw)("twtrs", r.twtrs)("twtrl", r.twtrl)(
        "twr", r.twr)("trfc", r.trfc)("cwl", r.cwl)("trtp", r.trtp)("gdm", r.gdm)("cmd2t", r.cmd2t)
        .fin();
}

void from_json(const Json& j, Nucleo& n) {
    nucleo::json::Lector{j}("vatios", n.vatios)("mhz", n.mhz)("mhz_efectivos", n.mhz_efectivos).fin();
}

void from_json(const Json& j, Cpu& c) {
    nucleo::json::Lector{j}("marca", c.marca)("temp", c.temp)("temps", c.temps)("vatios", c.vatios)(
        "nucleos", c.nucleos)("ram", c.ram)("vcore", c.vcore)("vid", c.vid)("amperios", c.amperios)(
        "vrm_temp", c.vrm_temp)("soc_v", c.soc_v)("misc_v", c.misc_v)("vddp", c.vddp)("vddg_iod", c.vddg_iod)(
        "vddg_ccd", c.vddg_ccd)("fclk", c.fclk)("uclk", c.uclk)("mclk", c.mclk)("ppt", c.ppt)("tdc", c.tdc)(
        "edc", c.edc)("pl1", c.pl1)("pl2", c.pl2)("tjmax", c.tjmax)
        .fin();
}

void from_json(const Json& j, Lectura& l) { nucleo::json::Lector{j}("nombre", l.nombre)("valor", l.valor).fin(); }

void from_json(const Json& j, Placa& p) {
    nucleo::json::Lector{j}("chip", p.chip)("temps", p.temps)("voltajes", p.voltajes)("ventiladores", p.ventiladores)(
        "control", p.control)
        .fin();
}

void from_json(const Json& j, Datos& d) {
    nucleo::json::Lector{j}("version", d.version)("pawnio", d.pawnio)("bloqueado", d.bloqueado)("cpu", d.cpu)(
        "ram_temps", d.ram_temps)("placa", d.placa)("diagnostico", d.diagnostico)
        .fin();
}

void from_json(const Json& j, Ventiladores& v) {
    nucleo::json::Lector{j}("ok", v.ok)("error", v.error)("porcentaje", v.porcentaje)("canales", v.canales).fin();
}

void from_json(const Json& j, Red& r) {
    nucleo::json::Lector{j}("ok", r.ok)("error", r.error)("recibido", r.recibido).fin();
}

void from_json(const Json& j, Escrituras& e) {
    nucleo::json::Lector{j}("ok", e.ok)("error", e.error)("carpetas", e.carpetas)("archivos", e.archivos)(
        "claves", e.claves)
        .fin();
}

nucleo::Resultado<Datos> leer_datos(std::string_view r) { return nucleo::json::registro_de_texto<Datos>(r); }
nucleo::Resultado<Ventiladores> leer_ventiladores(std::string_view r) {
    return nucleo::json::registro_de_texto<Ventiladores>(r);
}
nucleo::Resultado<Red> leer_red(std::string_view r) { return nucleo::json::registro_de_texto<Red>(r); }
nucleo::Resultado<Escrituras> leer_escrituras(std::string_view r) {
    return nucleo::json::registro_de_texto<Escrituras>(r);
}

namespace {

Json numero(float v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
Json numero(const std::optional<float>& v) { return v ? numero(*v) : Json(nullptr); }
Json limite(const std::optional<Limite>& l) {
    if (!l) return nullptr;
    return Json{{"valor", numero(l->valor)}, {"limite", numero(l->limite)}};
}

}  // namespace

Json cpu_a_json(const Cpu& c) {
    Json j = Json::object();
    j["marca"] = c.marca;
    j["temp"] = numero(c.temp);
    Json temps = Json::array();
    for (float t : c.temps) temps.push_back(numero(t));
    j["temps"] = std::move(temps);
    j["vatios"] = numero(c.vatios);
    Json nucleos = Json::array();
    for (const auto& n : c.nucleos) {
        Json x = Json::object();
        x["vatios"] = numero(n.vatios);
        x["mhz"] = n.mhz ? Json(*n.mhz) : Json(nullptr);
        x["mhz_efectivos"] = n.mhz_efectivos ? Json(*n.mhz_efectivos) : Json(nullptr);
        nucleos.push_back(std::move(x));
    }
    j["nucleos"] = std::move(nucleos);
    if (c.ram) {
        const Ram& r = *c.ram;
        Json x = Json::object();
        x["ddr5"] = r.ddr5;
        x["mts"] = r.mts;
        x["cl"] = r.cl;
        x["trcd"] = r.trcd;
        x["trp"] = r.trp;
        x["tras"] = r.tras;
        x["trc"] = r.trc;
        x["trrds"] = r.trrds;
        x["trrdl"] = r.trrdl;
        x["tfaw"] = r.tfaw;
        x["twtrs"] = r.twtrs;
        x["twtrl"] = r.twtrl;
        x["twr"] = r.twr;
        x["trfc"] = r.trfc;
        x["cwl"] = r.cwl;
        x["trtp"] = r.trtp;
        x["gdm"] = r.gdm;
        x["cmd2t"] = r.cmd2t;
        j["ram"] = std::move(x);
    } else {
        j["ram"] = nullptr;
    }
    j["vcore"] = numero(c.vcore);
    j["vid"] = numero(c.vid);
    j["amperios"] = numero(c.amperios);
    j["vrm_temp"] = numero(c.vrm_temp);
    j["soc_v"] = numero(c.soc_v);
    j["misc_v"] = numero(c.misc_v);
    j["vddp"] = numero(c.vddp);
    j["vddg_iod"] = numero(c.vddg_iod);
    j["vddg_ccd"] = numero(c.vddg_ccd);
    j["fclk"] = numero(c.fclk);
    j["uclk"] = numero(c.uclk);
    j["mclk"] = numero(c.mclk);
    j["ppt"] = limite(c.ppt);
    j["tdc"] = limite(c.tdc);
    j["edc"] = limite(c.edc);
    j["pl1"] = numero(c.pl1);
    j["pl2"] = numero(c.pl2);
    j["tjmax"] = numero(c.tjmax);
    return j;
}

}  // namespace sensores
