/*
 * Builds the hardware profile of this PC from one JSON object that a slow system query returns.
 * `escanear` runs the query on a worker with a time limit, receives the object through a shared
 * `Canal`, and hands it to `perfil_de_consulta`. That function passes one `Hw` through a series of
 * section readers, each filling its own fields. Some order matters: the graphics step reads the
 * processor name already stored, and the one-line display summary needs the monitor list. Missing
 * data mostly leaves a field empty or zero; a missing processor name is what makes the profile
 * fail.
 */
#include "hw/escanear.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>

#include <fmt/core.h>

#include "fichas/modelos/marcas.hpp"
#include "hw/bateria.hpp"
#include "hw/graficas.hpp"
#include "hw/identificar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace hw {

namespace {

// ---- reading the pass --------------------------------------------------------------------

const Json* valor(const Json& o, std::string_view clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

// A missing key and a value that is not text both come back empty, so callers have one case to
// test.
std::string texto(const Json& o, std::string_view clave) {
    const Json* v = valor(o, clave);
    if (!v || !v->is_string()) return {};
    // Device and firmware names may carry any bytes: made valid here, every rule sees text.
    return recortado(nucleo::utf8::con_sustitucion(v->get_ref<const std::string&>()));
}

// Unlike a plain zero, the empty optional lets callers tell "not reported" from a real 0. A number
// stored as text counts as not reported here.
std::optional<double> numero(const Json& o, std::string_view clave) {
    const Json* v = valor(o, clave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// The range is checked before the cast, because converting a double that does not fit is
// undefined. Missing, NaN and negative values become 0, and 15.9 becomes 15.
std::uint32_t acotar(std::optional<double> v) {
    if (!v || std::isnan(*v) || *v <= 0) return 0;
    if (*v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(*v);
}

std::uint32_t u32(const Json& o, std::string_view clave) { return acotar(numero(o, clave)); }

// The fallback is a static object, so the returned reference stays valid after the call. Lookups
// in a missing section then simply find nothing. A found section lives only as long as `o`.
const Json& objeto(const Json& o, std::string_view clave) {
    static const Json vacio = Json::object();
    const Json* v = valor(o, clave);
    return v && v->is_object() ? *v : vacio;
}

// `t` must not be empty, or the search would match at the same place forever. The scan resumes at
// the cut and does not look back, so removing "ab" from "aabb" leaves "ab".
void quitar_todos(std::string& s, std::string_view t) {
    for (auto p = s.find(t); p != std::string::npos; p = s.find(t, p)) s.erase(p, t.size());
}

// Collapses runs of white space to one blank and drops it at both ends. Characters are decoded
// just to recognise Unicode blanks; the original bytes between `antes` and `i` are what gets
// copied.
std::string unir_blancos(std::string_view s) {
    std::string r, actual;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t antes = i;
        char32_t c = nucleo::utf8::siguiente(s, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!actual.empty()) r += (r.empty() ? "" : " ") + actual;
            actual.clear();
        } else {
            actual.append(s.substr(antes, i - antes));
        }
    }
    if (!actual.empty()) r += (r.empty() ? "" : " ") + actual;
    return r;
}

double redondear(double v) { return std::round(v); }  // half away from zero

bool en_tabla(const std::vector<std::string>& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }

// ---- processor, graphics, memory, system ---------------------------------------------------

void procesador(const Json& c, Hw& h) {
    const Json& cpu = objeto(c, "cpu");
    // Stored before the graphics step runs, which uses this cleaned name to make a generic
    // integrated card specific.
    h.cpu_modelo = limpiar_cpu(texto(cpu, "nombre"));
    std::string marca = texto(cpu, "marca");
    // The two vendor strings that processors report are shortened; another vendor's text is kept
    // as it came.
    if (marca == "GenuineIntel") marca = "Intel";
    else if (marca == "AuthenticAMD") marca = "AMD";
    h.cpu_marca = marca;
    h.cpu_nucleos = u32(cpu, "nucleos");
    h.cpu_hilos = u32(cpu, "hilos");
}

struct Ensamblador {
    std::uint16_t id;
    std::string_view nombre;
};
// Keyed by the PCI subsystem vendor, which names the maker of the board and not of the chip. The
// array size is written out, so it must change along with the entries: a size too large would
// leave blank entries at the end.
constexpr std::array<Ensamblador, 26> kEnsambladores = {{
    {0x1025, "Acer"},      {0x1028, "Dell"},        {0x103C, "HP"},          {0x1043, "ASUS"},
    {0x10B0, "Gainward"},  {0x1414, "Microsoft"},   {0x144D, "Samsung"},     {0x1458, "Gigabyte"},
    {0x1462, "MSI"},       {0x148C, "PowerColor"},  {0x152D, "Quanta"},      {0x1558, "Clevo"},
    {0x1565, "Biostar"},   {0x1569, "Palit"},       {0x1682, "XFX"},         {0x174B, "PC Partner"},
    {0x17AA, "Lenovo"},    {0x1849, "ASRock"},      {0x196E, "PNY"},         {0x19DA, "Zotac"},
    {0x1A58, "Razer"},     {0x1B4C, "Galax/KFA2"},  {0x1D05, "Tongfang"},    {0x1DA2, "Sapphire"},
    {0x3842, "EVGA"},      {0x7377, "Colorful"},
}};

std::string ensamblador(const IdsPci& ids) {
    // When the board's vendor id belongs to a chip maker, the board counts as that maker's own
    // model only if the chip is theirs too. On a mismatch the name is empty and the table is not
    // consulted.
    switch (ids.subsys_ven) {
        case 0x1002: return ids.ven == 0x1002 ? "AMD (referencia)" : "";
        case 0x10DE: return ids.ven == 0x10DE ? "NVIDIA Founders Edition" : "";
        case 0x8086: return ids.ven == 0x8086 ? "Intel (Limited Edition)" : "";
        default: break;
    }
    for (const auto& e : kEnsambladores)
        if (e.id == ids.subsys_ven) return std::string(e.nombre);
    return {};
}

void graficas(const Json& c, Hw& h) {
    auto gpus = lista_de(c, "gpus");
    // Maps each reported card name to its device id, needed again at the end for the main card.
    // With two cards of the same name the later row wins.
    std::map<std::string, std::string> pnp_de;
    for (const auto& g : gpus) pnp_de[texto(g, "nombre")] = texto(g, "pnp");

    // A named card that is not basic, virtual or integrated shows that a discrete card is already
    // working, so the search for one without its driver is skipped.
    bool hay_discreta = std::any_of(gpus.begin(), gpus.end(), [](const Json& g) {
        std::string n = texto(g, "nombre");
        return !n.empty() && !grafica_basica(g) && !grafica_virtual(n) && !es_integrada(n);
    });
    if (!hay_discreta) {
        for (const auto& g : gpus) {
            if (!grafica_basica(g)) continue;
            // A card running as a basic adapter has no useful name, but its PCI id still gives the
            // chip vendor. The first row with one of these three vendors decides; other rows are
            // passed over.
            auto ids = ids_pci(texto(g, "pnp"));
            if (!ids) continue;
            if (ids->ven == 0x1002) h.gpu_sin_controlador = "AMD";
            else if (ids->ven == 0x8086) h.gpu_sin_controlador = "Intel";
            else if (ids->ven == 0x10DE) h.gpu_sin_controlador = "NVIDIA";
            else continue;
            break;
        }
    }

    auto reales = graficas_reales(gpus);
    ordenar_graficas(reales);
    // Leaving here keeps `gpu_sin_controlador`, which is set above precisely for a PC where no
    // real card may be listed.
    if (reales.empty()) return;
    const auto& principal = reales.front();
    h.gpu_marca = graficos_editar::marca_gpu(principal.nombre);
    h.gpu_modelo = grafica_integrada_de_cpu(principal.nombre, h.cpu_modelo);
    std::vector<std::string> nombres;
    for (const auto& g : reales) nombres.push_back(grafica_integrada_de_cpu(g.nombre, h.cpu_modelo));
    h.gpus = unir(nombres, " + ");
    // Rounded to one decimal: 7.96 becomes 79.6, then 80, then 8.0.
    h.gpu_vram_gb = static_cast<float>(redondear(static_cast<double>(principal.vram_gib) * 10) / 10);

    // The lookup uses the name as reported, not `gpu_modelo`, because the map was keyed before any
    // renaming. Without a match or a readable id, the board fields stay unset.
    auto it = pnp_de.find(principal.nombre);
    if (it == pnp_de.end()) return;
    auto ids = ids_pci(it->second);
    if (!ids) return;
    // Both halves are padded to four hexadecimal digits, as in "1DA2:E490".
    h.gpu_subsys = fmt::format("{:04X}:{:04X}", ids->subsys_ven, ids->subsys_dev);
    h.gpu_ensamblador = ensamblador(*ids);
    // All four ids must match, since the subsystem device number has a meaning only within its
    // vendor and chip.
    if (ids->ven == 0x1002 && ids->dev == 0x7550 && ids->subsys_ven == 0x1DA2 && ids->subsys_dev == 0xE490)
        h.gpu_ensamblador_modelo = "Pulse";
}

// Decides the resizable BAR field from the size of the card's memory window: 256 MB gives false,
// 16384 MB gives true. The first row with the main card's name settles it, and a missing or zero
// size leaves the field untouched, so "unknown" is not recorded as "off".
void rebar(const Json& c, Hw& h, const std::string& principal) {
    if (principal.empty()) return;
    for (const auto& b : lista_de(c, "bars")) {
        if (texto(b, "nombre") != principal) continue;
        auto mb = numero(b, "mb");
        if (mb && *mb > 0) h.gpu_rebar = *mb >= 1024;
        return;
    }
}

void memoria(const Json& c, Hw& h) {
    auto modulos = lista_de(c, "ram");
    h.ram_modulos = acotar(static_cast<double>(modulos.size()));
    double suma = 0;
    // The sum is kept as a double and clamped afterwards, so adding many modules cannot wrap
    // around.
    for (const auto& m : modulos) suma += u32(m, "gb");
    h.ram_gb = acotar(suma);
    // When the modules give no size, the total in KB is used instead, scaled by 2^-20 to GB. The
    // rounding makes up for memory the total leaves out: 16703488 KB is about 15.93 and is stored
    // as 16.
    if (h.ram_gb == 0) {
        auto kb = numero(c, "ram_kb");
        h.ram_gb = kb ? acotar(redondear(*kb * std::ldexp(1.0, -20))) : 0;
    }
    // Finds the lowest speed among the modules, with 0 standing for "none yet". A module without a
    // current speed offers its maximum: 3200 together with 2666 gives 2666.
    std::uint32_t mts = 0;
    for (const auto& m : modulos) {
        std::uint32_t v = u32(m, "mts");
        if (v == 0) v = u32(m, "max");
        if (v != 0 && (mts == 0 || v < mts)) mts = v;
    }
    h.ram_mts = mts;
    // The type is taken from the first module; the others are not compared.
    std::optional<double> tipo = modulos.empty() ? std::nullopt : numero(modulos.front(), "tipo");
    switch (tipo ? acotar(tipo) : 0) {
        case 24: h.ram_tipo = "DDR3"; break;
        case 26: h.ram_tipo = "DDR4"; break;
        case 29: h.ram_tipo = "LPDDR3"; break;
        case 30: h.ram_tipo = "LPDDR4"; break;
        case 34: h.ram_tipo = "DDR5"; break;
        case 35: case 36: h.ram_tipo = "LPDDR5"; break;
        default:
            // With no listed type code the speed gives an estimate: 1600 is read as DDR3, 3200 as
            // DDR4 and 4800 as DDR5. With no speed either, the type is left empty.
            if (mts == 0) h.ram_tipo.clear();
            else if (mts < 2133) h.ram_tipo = "DDR3";
            else if (mts < 4800) h.ram_tipo = "DDR4";
            else h.ram_tipo = "DDR5";
    }
    if (!modulos.empty()) {
        h.ram_marca = texto(modulos.front(), "marca");
        h.ram_modelo = texto(modulos.front(), "modelo");
    }
    // Part numbers are compared in upper case, so two spellings of one part do not count as a mix.
    // A module with no part number adds an empty entry and therefore differs from a named one.
    std::set<std::string> partes;
    for (const auto& m : modulos) partes.insert(mayusculas_ascii(texto(m, "modelo")));
    h.ram_mezclada = partes.size() > 1;
    std::optional<std::uint32_t> cl;
    if (!partes.empty()) {
        // Starts at 0 so that the comparison below has a value to read. Parts of latency 30 and 36
        // give 36, the slower one, and a single part whose latency can't be told makes the whole
        // result unknown.
        cl = 0;
        for (const auto& p : partes) {
            auto v = latencia_cl(p);
            if (!v) {
                cl.reset();
                break;
            }
            cl = std::max(*cl, *v);
        }
    }
    h.ram_cl = cl;
}

void sistema(const Json& c, Hw& h) {
    std::string so = texto(c, "so");
    // Turns "Microsoft Windows 11 Pro" into "Windows 11 Pro".
    quitar_todos(so, "Microsoft ");
    h.so = so;
    const Json* build = valor(c, "build");
    // The build may arrive as text or as a number; 22631 stored as a number is written out as the
    // same digits.
    if (build && build->is_string()) h.so_build = recortado(build->get_ref<const std::string&>());
    else if (build) h.so_build = nucleo::json::escribir(*build);
    h.sistema = texto(c, "sistema");
}

void tipo_de_maquina(const Json& c, Hw& h) {
    std::string fabricante = nucleo::texto::minusculas(texto(c, "fabricante"));
    std::string modelo = nucleo::texto::minusculas(texto(c, "modelo"));
    // Must be known before the portable test below, which treats this device as portable whatever
    // the chassis says.
    h.steam_deck = contiene(fabricante, "valve") && (contiene(modelo, "jupiter") || contiene(modelo, "galileo"));
    std::uint32_t t = u32(c, "tipo");
    bool chasis_portatil = false;
    for (const auto& v : lista_de(c, "chasis")) {
        // Only non-negative integers are read, because a negative one would wrap when taken as
        // unsigned.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0)) continue;
        auto n = v.get<std::uint64_t>();
        if (n == 8 || n == 9 || n == 10 || n == 14 || n == 30 || n == 31 || n == 32) chasis_portatil = true;
    }
    auto baterias = numero(c, "bateria");
    // Type 2, the handheld or one portable chassis code is enough alone, even against another
    // type. A battery is weaker evidence and is ignored when the type is 1 or 3.
    h.portatil = t == 2 || h.steam_deck || chasis_portatil || (baterias && *baterias > 0 && t != 1 && t != 3);
}

void region_y_paginacion(const Json& c, Hw& h) {
    h.pais = mayusculas_ascii(texto(c, "pais"));
    auto pag = numero(c, "paginacion");
    // Converts MB to GB with one decimal: 2432 / 1024 is 2.375, which becomes 23.75, 24 and then
    // 2.4. A missing value gives 0.
    h.memoria_virtual_gb = pag ? static_cast<float>(redondear(*pag / 1024 * 10) / 10) : 0.0f;
    const Json* automatica = valor(c, "paginacion_auto");
    // True requires an actual JSON `true`; a missing key or another kind of value reads as false.
    h.memoria_virtual_auto = automatica && automatica->is_boolean() && automatica->get<bool>();
}

struct Prefijo {
    std::string_view prefijo;
    std::string_view marca;
};
// Prefixes are compared with the lower-cased maker text, so they must be written in lower case
// here. The first match wins, which puts a longer prefix with a different brand ahead of a shorter
// one.
constexpr std::array<Prefijo, 31> kPlacas = {{
    {"asustek", "ASUS"},   {"asus", "ASUS"},         {"micro-star", "MSI"},      {"msi", "MSI"},
    {"gigabyte", "Gigabyte"}, {"asrock", "ASRock"}, {"biostar", "Biostar"},     {"evga", "EVGA"},
    {"nzxt", "NZXT"},      {"supermicro", "Supermicro"}, {"colorful", "Colorful"}, {"maxsun", "Maxsun"},
    {"dell", "Dell"},      {"hewlett", "HP"},        {"hp", "HP"},               {"lenovo", "Lenovo"},
    {"acer", "Acer"},      {"intel", "Intel"},       {"valve", "Valve"},         {"razer", "Razer"},
    {"microsoft", "Microsoft"}, {"samsung", "Samsung"}, {"huawei", "Huawei"},    {"xiaomi", "Xiaomi"},
    {"tongfang", "Tongfang"}, {"clevo", "Clevo"},    {"medion", "Medion"},       {"framework", "Framework"},
    {"apple", "Apple"},    {"toshiba", "Toshiba"},   {"fujitsu", "Fujitsu"},
}};

void placa_y_bios(const Json& c, Hw& h) {
    const Json& placa = objeto(c, "placa");
    std::string marca = texto_util(texto(placa, "marca"));
    std::string l = nucleo::texto::minusculas(marca);
    for (const auto& p : kPlacas)
        if (empieza(l, p.prefijo)) {
            // A maker that matches no prefix keeps its own text.
            marca = std::string(p.marca);
            break;
        }
    h.placa_marca = marca;
    // Without a usable maker the model is dropped too, so a model is not stored with no brand
    // beside it.
    h.placa_modelo = marca.empty() ? std::string() : texto_util(texto(placa, "modelo"));
    const Json& bios = objeto(c, "bios");
    h.bios_version = texto_util(texto(bios, "version"));
    h.bios_fecha = fecha_bios(texto(bios, "fecha"));
}

// ---- drives and displays ------------------------------------------------------------------

void discos(const Json& c, Hw& h) {
    for (const auto& d : lista_de(c, "discos")) {
        std::string tipo;
        // The bus is tested before the medium, because an NVMe drive also reports "SSD" as its
        // medium and would otherwise be counted there. A drive of no recognised kind is left out
        // of the totals and of the list.
        if (nucleo::texto::iguales_sin_mayusculas_ascii(texto(d, "bus"), "NVMe")) tipo = "NVMe";
        else if (nucleo::texto::iguales_sin_mayusculas_ascii(texto(d, "medio"), "SSD")) tipo = "SSD";
        else if (nucleo::texto::iguales_sin_mayusculas_ascii(texto(d, "medio"), "HDD")) tipo = "HDD";
        else continue;
        std::uint32_t gb = u32(d, "gb");
        // Adds one drive to a count and its size to a total. The sum is made in 64 bits and capped
        // at 4294967295, so it can't wrap back to a small number.
        auto sumar = [gb](std::uint32_t& n, std::uint32_t& total) {
            n += 1;
            total = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{total} + gb, 4294967295u));
        };
        if (tipo == "NVMe") sumar(h.nvme_n, h.nvme_gb);
        else if (tipo == "SSD") sumar(h.ssd_n, h.ssd_gb);
        else sumar(h.hdd_n, h.hdd_gb);
        h.discos.push_back(Disco{tipo, nombre_disco(texto(d, "modelo")), gb});
    }
}

struct CodigoFabricante {
    std::string_view codigo;
    std::string_view marca;
};
// Three-letter maker codes that monitors carry in their identification data. Several codes may
// lead to one brand, as "GSM" and "LGD" do.
constexpr std::array<CodigoFabricante, 31> kMonitores = {{
    {"PHL", "Philips"}, {"GSM", "LG"},    {"LGD", "LG"},      {"SAM", "Samsung"}, {"SEC", "Samsung"},
    {"DEL", "Dell"},    {"AUS", "ASUS"},  {"ACI", "ASUS"},    {"BNQ", "BenQ"},    {"MSI", "MSI"},
    {"GBT", "Gigabyte"}, {"HWP", "HP"},   {"HPN", "HP"},      {"LEN", "Lenovo"},  {"ACR", "Acer"},
    {"VSC", "ViewSonic"}, {"AOC", "AOC"}, {"SNY", "Sony"},    {"IVM", "iiyama"},  {"HKC", "HKC"},
    {"KOE", "KOORUI"},  {"XMI", "Xiaomi"}, {"AUO", "AU Optronics"}, {"AOU", "AU Optronics"},
    {"BOE", "BOE"},     {"CMN", "Innolux"}, {"SHP", "Sharp"}, {"VLV", "Valve"},   {"NEC", "NEC"},
    {"EIZ", "EIZO"},    {"ENC", "EIZO"},
}};

// Takes the second part of a device path: "DISPLAY\gsm5b09\x" gives "GSM5B09". This code is the
// key that joins names, sizes and active screens in `pantallas`, so the upper-casing has to be the
// same for the three. A path with one part gives an empty code.
std::string codigo_de(std::string_view id) {
    auto piezas = partir(id, "\\");
    return piezas.size() > 1 ? mayusculas_ascii(piezas[1]) : std::string();
}

std::string nombre_monitor(const std::string& fab, const std::string& modelo) {
    std::string marca;
    if (fab.size() == 3) {
        // An unlisted three-letter code is shown as it is, while "PNP" is cleared as it names no
        // maker. Text of another length is taken to be a maker's name already.
        marca = fab;
        for (const auto& m : kMonitores)
            if (m.codigo == fab) marca = std::string(m.marca);
        if (fab == "PNP") marca.clear();
    } else {
        marca = fab;
    }
    if (modelo.empty()) return marca;
    if (marca.empty()) return modelo;
    // Avoids repeating the brand: "GSM" with "LG ULTRA" stays "LG ULTRA", while "GSM" with "27A"
    // becomes "LG 27A".
    if (empieza(nucleo::texto::minusculas(modelo), nucleo::texto::minusculas(marca))) return modelo;
    return marca + " " + modelo;
}

std::string pulgadas_texto(double p) {
    return fmt::format("{}", p);
}

void pantallas(const Json& c, Hw& h) {
    // Names and sizes are collected first, so the loop over active screens can look them up by
    // code. Two monitors of the same model share one code and hence one name and size.
    std::map<std::string, std::string> nombres;
    for (const auto& m : lista_de(c, "monitores"))
        nombres[codigo_de(texto(m, "id"))] = nombre_monitor(texto(m, "fab"), texto(m, "modelo"));
    std::map<std::string, double> medidas;
    for (const auto& t : lista_de(c, "tamanos")) {
        auto ancho = numero(t, "ancho"), alto = numero(t, "alto");
        // The sides are in centimetres and the diagonal becomes inches: 60 by 34 gives 68.96 cm,
        // or 27.15 inches. Zero sides are skipped, leaving the size unset.
        if (ancho && alto && *ancho > 0 && *alto > 0)
            medidas[codigo_de(texto(t, "id"))] = std::sqrt(*ancho * *ancho + *alto * *alto) / 2.54;
    }
    // Each entry reads like "*2560x1440@144|DISPLAY\GSM5B09\x", where the star marks the main
    // screen, the rate follows "@" and the device path follows the bar. Star, rate and path may
    // each be missing.
    for (const auto& entrada : partir(texto(c, "pantallas"), ",")) {
        if (entrada.empty()) continue;
        Monitor m;
        std::string_view e = entrada;
        m.principal = !e.empty() && e[0] == '*';
        while (!e.empty() && e[0] == '*') e.remove_prefix(1);
        std::string_view modo = e, id;
        // The path is split off before the rate is looked for, so an "@" inside the path is not
        // mistaken for the one before the rate.
        if (auto barra = e.find('|'); barra != std::string_view::npos) {
            modo = e.substr(0, barra);
            id = e.substr(barra + 1);
        }
        if (auto arroba = modo.find('@'); arroba != std::string_view::npos) {
            m.resolucion = std::string(modo.substr(0, arroba));
            // A rate that does not read as a whole number becomes 0.
            m.hz = nucleo::texto::leer_u32(modo.substr(arroba + 1)).value_or(0);
        } else {
            m.resolucion = std::string(modo);
        }
        m.codigo = codigo_de(id);
        if (auto n = nombres.find(m.codigo); n != nombres.end()) m.modelo = n->second;
        // The model name must be set by now, because `pulgadas_de` may take the size from the
        // digits in it.
        if (auto t = medidas.find(m.codigo); t != medidas.end()) m.pulgadas = pulgadas_de(m.modelo, t->second);
        h.monitores.push_back(std::move(m));
    }
    if (h.monitores.empty()) return;
    // If no entry carried a star, the first one becomes the main screen, so the summary fields
    // below have a source.
    if (std::none_of(h.monitores.begin(), h.monitores.end(), [](const Monitor& m) { return m.principal; }))
        h.monitores.front().principal = true;
    // If several entries are marked, the first supplies the summary fields.
    for (const auto& m : h.monitores)
        if (m.principal) {
            h.pantalla = m.resolucion;
            h.pantalla_hz = m.hz;
            h.pantalla_modelo = m.modelo;
            h.pantalla_pulgadas = m.pulgadas;
            break;
        }
}

// Reads the finished monitor list, so it must run after `pantallas`. One entry looks like
// `3840x2160@60 LG ULTRA 31.5" (principal)`; an unknown name or size is left out, but a rate of 0
// is still printed.
void linea_pantallas(Hw& h) {
    std::vector<std::string> partes;
    for (const auto& m : h.monitores) {
        std::string p = fmt::format("{}@{}", m.resolucion, m.hz);
        if (!m.modelo.empty()) p += " " + m.modelo;
        if (m.pulgadas > 0) p += " " + pulgadas_texto(m.pulgadas) + "\"";
        if (m.principal) p += " (principal)";
        partes.push_back(std::move(p));
    }
    h.pantallas = unir(partes, ", ");
}

// ---- peripherals and network ---------------------------------------------------------------

struct Marca {
    std::uint16_t vid;
    std::string_view nombre;
};
constexpr std::array<Marca, 23> kMarcasEntrada = {{
    {0x03F0, "HP"},        {0x0458, "Genius"},    {0x045E, "Microsoft"},     {0x046D, "Logitech"},
    {0x0738, "Mad Catz"},  {0x0951, "HyperX"},    {0x0B05, "ASUS"},          {0x0DB0, "MSI"},
    {0x1462, "MSI"},       {0x1038, "SteelSeries"}, {0x145F, "Trust"},       {0x1532, "Razer"},
    {0x17EF, "Lenovo"},    {0x1B1C, "Corsair"},   {0x1E7D, "ROCCAT"},        {0x1EA7, "Sharkoon"},
    {0x2516, "Cooler Master"}, {0x2717, "Xiaomi"}, {0x31E3, "Wooting"},      {0x3233, "Ducky"},
    {0x3367, "Endgame Gear"}, {0x3434, "Keychron"}, {0x413C, "Dell"},
}};
// Kept apart from the keyboard and mouse table because a vendor may need another name here: 0x045E
// is "Microsoft Xbox" for a controller and "Microsoft" for a mouse.
constexpr std::array<Marca, 16> kMarcasMandos = {{
    {0x045E, "Microsoft Xbox"}, {0x046D, "Logitech"}, {0x054C, "Sony"},   {0x057E, "Nintendo"},
    {0x0738, "Mad Catz"},       {0x0E6F, "PDP"},      {0x0F0D, "Hori"},   {0x11C0, "Betop"},
    {0x146B, "Nacon"},          {0x3285, "Nacon"},    {0x1532, "Razer"},  {0x20D6, "PowerA"},
    {0x24C6, "PowerA"},         {0x28DE, "Valve"},    {0x2DC8, "8BitDo"}, {0x3537, "GameSir"},
}};

// A template, so that tables of different lengths share one lookup. The vendor id alone decides.
// The returned view points into a constant table and outlives the call.
template <std::size_t N>
std::string_view marca_de(const std::array<Marca, N>& tabla, std::optional<std::pair<std::uint16_t, std::uint16_t>> ids) {
    if (!ids) return {};
    for (const auto& m : tabla)
        if (m.vid == ids->first) return m.nombre;
    return {};
}

bool letra_y_dos(std::string_view w, char letra) { return letra_y_digitos(w, letra, 2); }

// Adds a brand when the name begins with a known product line and not with its maker. The tests
// run in order and the first hit wins: "K380" is caught by the three-digit test, "K70" falls
// through to the two-digit one. A name that starts with its brand matches none of them and is
// returned unchanged.
std::string con_marca_de_linea(const std::string& nombre) {
    std::string l = nucleo::texto::minusculas(nombre);
    auto palabras = partir(l, " ");
    std::string w = palabras.empty() ? std::string() : palabras.front();
    auto empieza_alguno = [&](std::initializer_list<std::string_view> ps) {
        return std::any_of(ps.begin(), ps.end(), [&](std::string_view p) { return empieza(l, p); });
    };
    std::string_view marca;
    if (letra_y_digitos(w, 'g', 3) || letra_y_digitos(w, 'k', 3) || letra_y_digitos(w, 'm', 3) || w == "mx" ||
        empieza_alguno({"g pro", "pro x", "lift ", "pop keys", "pop mouse"}))
        marca = "Logitech";
    else if (empieza_alguno({"deathadder", "viper", "basilisk", "naga", "blackwidow", "huntsman", "cynosa", "ornata",
                             "orochi", "cobra"}))
        marca = "Razer";
    else if (empieza_alguno({"rival", "apex", "aerox", "sensei"}))
        marca = "SteelSeries";
    else if (letra_y_dos(w, 'k') ||
             empieza_alguno({"harpoon", "scimitar", "dark core", "ironclaw", "m65", "sabre", "katar"}))
        marca = "Corsair";
    else if (empieza_alguno({"pulsefire", "alloy"}))
        marca = "HyperX";
    return marca.empty() ? nombre : std::string(marca) + " " + nombre;
}

void teclados_y_ratones(const Json& c, Hw& h) {
    struct Grupo {
        std::string clase, nombre;
        bool generico = false;
        std::uint32_t interfaz = 0;
    };
    // One physical device can show up as several interfaces and collections, so the rows are
    // gathered under a key for the device and one best row is kept per key.
    std::map<std::string, Grupo> grupos;
    for (const auto& p : lista_de(c, "perifericos")) {
        std::string nombre = texto(p, "nombre");
        std::string aparato = texto(p, "aparato");
        // A generic name is replaced by the device's own text when there is one; that text is then
        // tested for being generic as well.
        if (nombre_generico(nombre) && !aparato.empty()) nombre = aparato;
        bool generico = nombre_generico(nombre);
        std::string padre = texto(p, "padre");
        auto piezas = partir(padre, "\\");
        std::string segunda = piezas.size() > 1 ? piezas[1] : std::string();
        std::uint32_t interfaz = 0;
        std::vector<std::string> clave;
        bool interfaz_vista = false;
        // Splits the middle of the parent path. "VID_046D&PID_C539&MI_01&COL02" gives the key
        // "VID_046D&PID_C539" and interface 1, so rows that differ only in interface or collection
        // meet in one group.
        for (const auto& t : partir(segunda, "&")) {
            if (empieza(t, "MI_")) {
                if (!interfaz_vista) {
                    interfaz_vista = true;
                    unsigned v = 0;
                    auto [fin, err] = std::from_chars(t.data() + 3, t.data() + t.size(), v, 16);
                    // The digits after "MI_" are hexadecimal and must all be valid; otherwise the
                    // interface counts as 0.
                    interfaz = err == std::errc() && fin == t.data() + t.size() ? v : 0;
                }
                continue;
            }
            if (empieza(t, "COL")) continue;
            clave.push_back(t);
        }
        std::string k = unir(clave, "&");
        // Without a middle part the whole parent path serves as the key.
        if (k.empty()) k = padre;
        Grupo g{texto(p, "clase"), nombre, generico, interfaz};
        auto it = grupos.find(k);
        if (it == grupos.end()) {
            // A specific name beats a generic one; between equals the lower interface number wins,
            // and on a tie the earlier row stays. Two devices with the same vendor and product
            // therefore become one entry.
            grupos.emplace(k, std::move(g));
        } else if ((!g.generico && it->second.generico) ||
                   (g.generico == it->second.generico && g.interfaz < it->second.interfaz)) {
            it->second = std::move(g);
        }
    }
    std::vector<std::string> teclados, ratones;
    for (auto& [k, g] : grupos) {
        std::string nombre = g.nombre;
        bool es_raton = nucleo::texto::iguales_sin_mayusculas_ascii(g.clase, "Mouse");
        if (g.generico) {
            std::string l = nucleo::texto::minusculas(nombre);
            // The brand is read back from the group key, which is why the key keeps the vendor and
            // product parts.
            auto marca = marca_de(kMarcasEntrada, vid_pid(k));
            // A nameless device is worth listing only if its vendor is known. A wireless receiver
            // is dropped as well, since its name does not say what is connected to it.
            if (contiene(l, "receiver") || contiene(l, "receptor") || marca.empty()) continue;
            if (es_raton) nombre = std::string(marca) + " Mouse";
            else if (nucleo::texto::iguales_sin_mayusculas_ascii(g.clase, "Keyboard")) nombre = std::string(marca) + " Keyboard";
            else continue;
        }
        nombre = recortado(nombre);
        while (!nombre.empty() && nombre.back() == '.') nombre.pop_back();
        // Trimmed a second time because removing the dots can expose a blank: "Mouse ." becomes
        // "Mouse " and then "Mouse".
        nombre = recortado(nombre);
        nombre = con_marca_de_linea(nombre);
        std::string l = nucleo::texto::minusculas(nombre);
        // A word in the name outranks the device class, so a mouse that also registers as a
        // keyboard lands among the mice. With no such word the class decides, and whatever is not
        // a mouse goes to the keyboards.
        auto& lista = (contiene(l, "mouse") || contiene(l, "ratón"))        ? ratones
                      : (contiene(l, "keyboard") || contiene(l, "teclado")) ? teclados
                      : es_raton                                            ? ratones
                                                                            : teclados;
        if (!en_tabla(lista, nombre)) lista.push_back(nombre);
    }
    // The groups come out ordered by device id; sorting by name makes the stored text independent
    // of those ids.
    std::sort(teclados.begin(), teclados.end());
    std::sort(ratones.begin(), ratones.end());
    h.teclado = unir(teclados, " + ");
    h.raton = unir(ratones, " + ");
}

// Names a controller only from an exact vendor and product pair. An unlisted product gives
// nothing, even for a listed vendor, and the caller falls back to the reported texts.
std::optional<std::string> mando_conocido(std::uint16_t v, std::uint16_t p) {
    auto es = [p](std::initializer_list<std::uint16_t> l) { return std::find(l.begin(), l.end(), p) != l.end(); };
    if (v == 0x045E) {
        if (es({0x028E, 0x028F, 0x0291, 0x0719})) return "Microsoft Xbox 360";
        if (es({0x02D1, 0x02DD, 0x02E0, 0x02EA, 0x02FD, 0x0B02})) return "Microsoft Xbox One";
        if (es({0x02E3, 0x0B00, 0x0B05, 0x0B22})) return "Microsoft Xbox Elite";
        if (es({0x0B12, 0x0B13, 0x0B20, 0x0B21})) return "Microsoft Xbox Series X|S";
    } else if (v == 0x054C) {
        if (p == 0x0268) return "Sony DualShock 3";
        if (es({0x05C4, 0x09CC, 0x0BA0})) return "Sony DualShock 4";
        if (p == 0x0CE6) return "Sony DualSense";
        if (p == 0x0DF2) return "Sony DualSense Edge";
    } else if (v == 0x057E) {
        if (es({0x2006, 0x2007})) return "Nintendo Joy-Con";
        if (p == 0x2009) return "Nintendo Switch Pro";
    } else if (v == 0x28DE) {
        if (es({0x1102, 0x1142})) return "Valve Steam Controller";
    }
    return std::nullopt;
}

void mandos(const Json& c, Hw& h) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> vistos;
    std::vector<std::string> nombres;
    static const std::array<std::string_view, 8> kGenericos = {
        "wireless controller", "controller", "gamepad", "usb gamepad", "game controller", "usb joystick", "joystick",
        "twin usb joystick"};
    for (const auto& m : lista_de(c, "mandos")) {
        // The device's own id is preferred, and the parent's is tried when it holds no vendor and
        // product.
        auto ids = vid_pid(texto(m, "id"));
        if (!ids) ids = vid_pid(texto(m, "padre"));
        // This exact pair is left out before the tables could name it as a controller from its
        // vendor id.
        if (ids && ids->first == 0x28DE && ids->second == 0x1205) continue;
        if (ids) {
            // Rows with the same ids are taken as one controller, so two units of the same model
            // are listed once. Rows without ids pass on and are compared by name at the end.
            if (std::find(vistos.begin(), vistos.end(), *ids) != vistos.end()) continue;
            vistos.push_back(*ids);
        }
        std::string nombre;
        if (auto conocido = ids ? mando_conocido(ids->first, ids->second) : std::nullopt) {
            nombre = *conocido;
        } else {
            auto marca = marca_de(kMarcasMandos, ids);
            // The texts are tried in this order and the first that is not generic is used. Those
            // describing a driver, a hub or just "controller" are rejected, since they would hide
            // the brand fallback below.
            for (const auto& clave : {"bus", "nombre_padre", "nombre"}) {
                std::string cand = texto(m, clave);
                if (cand.empty()) continue;
                std::string l = nucleo::texto::minusculas(cand);
                if (contiene(l, "hid") || contiene(l, "compatible") || contiene(l, "controlador de juego") ||
                    contiene(l, "xinput") || es_concentrador_usb(cand) ||
                    std::find(kGenericos.begin(), kGenericos.end(), l) != kGenericos.end())
                    continue;
                nombre = cand;
                break;
            }
            if (!nombre.empty()) {
                if (!marca.empty()) {
                    // The brand's first word is enough to see that the name already has it: for
                    // "Logitech", "Dual Pad" becomes "Logitech Dual Pad", and "Logitech Dual Pad"
                    // is left alone.
                    std::string primera = nucleo::texto::minusculas(partir(marca, " ").front());
                    if (!contiene(nucleo::texto::minusculas(nombre), primera)) nombre = std::string(marca) + " " + nombre;
                }
            } else if (!marca.empty()) {
                // With no usable text the brand alone still identifies something; with neither,
                // the row is dropped.
                nombre = std::string(marca) + " (mando)";
            } else {
                continue;
            }
        }
        if (!en_tabla(nombres, nombre)) nombres.push_back(nombre);
    }
    h.mandos = unir(nombres, " + ");
}

void cascos(const Json& c, Hw& h) {
    // `con_marca` receives the joined text of the whole list, not one name at a time.
    h.cascos = con_marca(unir(bateria::listar_perifericos(lista_de(c, "cascos")), " + "));
}

void red(const Json& c, Hw& h) {
    const Json* r = valor(c, "red");
    // Without a network section both fields keep their initial values, which differs from "Otra",
    // the answer for a section whose medium is not recognised.
    if (!r || !r->is_object()) return;
    std::string medio = nucleo::texto::minusculas(texto(*r, "medio"));
    if (contiene(medio, "802.11") || contiene(medio, "wireless")) h.red_tipo = "Wi-Fi";
    else if (contiene(medio, "802.3")) h.red_tipo = "Ethernet";
    else h.red_tipo = "Otra";
    h.red_enlace_mbps = u32(*r, "enlace");
}

// ---- the overdue pass ----------------------------------------------------------------------

// Shared with the worker: a pass that hangs past the application's end still has its flag.
struct Canal {
    std::mutex m;
    // Guarded by `m`. It is empty until the query has finished, and it stays empty if the query
    // throws.
    std::optional<Json> objeto;
    std::stop_source aviso;  // wakes the waiting scan
};

}  // namespace

std::string limpiar_cpu(std::string_view nombre) {
    std::string s(nombre);
    // Marks are removed before the cut at " @ ": "Foo(R) Bar(TM) 900 CPU @ 3.60GHz" becomes "Foo
    // Bar 900 @ 3.60GHz" and then "Foo Bar 900".
    for (std::string_view t : {"(R)", "(TM)", "(tm)", " CPU"}) quitar_todos(s, t);
    if (auto p = s.find(" @ "); p != std::string::npos) s.resize(p);
    // Cuts back to the blank before the core count, so "Foo 7 8-Core Processor" gives "Foo 7".
    // This has to come before " Processor" is removed, or the text searched for here would be gone
    // and "8-Core" would remain.
    if (auto p = s.find("-Core Processor"); p != std::string::npos) {
        auto blanco = s.rfind(' ', p);
        s.resize(blanco == std::string::npos ? 0 : blanco);
    }
    quitar_todos(s, " Processor");
    return unir_blancos(s);
}

std::string nombre_disco(std::string_view modelo) {
    std::string s(modelo);
    std::replace(s.begin(), s.end(), '_', ' ');
    for (std::string_view suf : {" ATA Device", " SCSI Disk Device", " USB Device"})
        if (auto p = s.find(suf); p != std::string::npos) s.resize(p);
    auto palabras = palabras_modelo(s);
    if (palabras.empty()) return {};
    // "SSD" is removed as noise only from names of more than two words; in a shorter one it may be
    // half of what is known.
    if (palabras.size() > 2)
        palabras.erase(std::remove_if(palabras.begin(), palabras.end(),
                                      [](const std::string& w) { return nucleo::texto::iguales_sin_mayusculas_ascii(w, "SSD"); }),
                       palabras.end());
    auto digito_tras = [](const std::string& u, std::size_t n) { return u.size() > n && u[n] >= '0' && u[n] <= '9'; };
    for (auto& w : palabras) {
        std::string u = mayusculas_ascii(w);
        // For these two prefixes followed by a digit, the part after the hyphen is dropped:
        // "ST2000AB001-2XY102" becomes "ST2000AB001".
        if ((empieza(u, "WD") || empieza(u, "ST")) && digito_tras(u, 2))
            if (auto g = w.find('-'); g != std::string::npos) w.resize(g);
    }
    std::string marca;
    // Checked again because removing "SSD" may have emptied the list.
    if (!palabras.empty()) {
        std::string u = mayusculas_ascii(palabras.front());
        static const std::array<std::pair<std::string_view, std::string_view>, 8> enteras = {{
            {"INTEL", "Intel"}, {"KIOXIA", "Kioxia"}, {"MICRON", "Micron"}, {"SAMSUNG", "Samsung"},
            {"TOSHIBA", "Toshiba"}, {"CRUCIAL", "Crucial"}, {"SEAGATE", "Seagate"}, {"KINGSTON", "Kingston"}}};
        // Tells the two ways of finding a brand apart. A first word that is the brand itself is
        // removed, then put back in its normal spelling. A brand deduced from a prefix leaves the
        // word in place, since it is the model number: "ST2000AB001" becomes "Seagate
        // ST2000AB001".
        bool quitar = false;
        if (u == "WD" || u == "WDC") {
            marca = "WD";
            quitar = true;
        } else {
            for (const auto& [k, v] : enteras)
                if (u == k) {
                    marca = std::string(v);
                    quitar = true;
                }
        }
        if (!quitar) {
            if (empieza(u, "WD")) marca = "WD";
            else if (empieza(u, "ST") && digito_tras(u, 2)) marca = "Seagate";
            else if (empieza(u, "CT") && digito_tras(u, 2)) marca = "Crucial";
            else if (empieza(u, "MZ")) marca = "Samsung";
            else if (empieza(u, "HFM") || empieza(u, "HFS")) marca = "SK hynix";
            else if (empieza(u, "SA400") || empieza(u, "SNV") || empieza(u, "SKC")) marca = "Kingston";
        } else {
            palabras.erase(palabras.begin());
        }
    }
    std::string modelo_txt = unir(palabras, " ");
    std::string r = marca.empty() ? modelo_txt : modelo_txt.empty() ? marca : marca + " " + modelo_txt;
    return nucleo::utf8::primeros(r, 60);
}

// Reconciles the measured diagonal `m` with the size that many model names contain. Each run of
// digits is tried first, then the table of common sizes, and last the measurement itself.
double pulgadas_de(std::string_view modelo, double m) {
    std::size_t i = 0;
    while (i < modelo.size()) {
        if (modelo[i] < '0' || modelo[i] > '9') {
            ++i;
            continue;
        }
        std::size_t fin = i;
        while (fin < modelo.size() && modelo[fin] >= '0' && modelo[fin] <= '9') ++fin;
        if (fin - i >= 2) {
            // Just the first two digits of a run count, so "2785" reads as 27. The model's number
            // is used when it differs from the measurement by 0.75 to 2 inches: 27 with 25.9
            // measured returns 27. A closer number is left to the table, so 32 with 31.5 measured
            // gives 31.5 and not 32.
            double n = (modelo[i] - '0') * 10 + (modelo[i + 1] - '0');
            double d = std::fabs(n - m);
            if (n >= 15 && n <= 65 && d >= 0.75 && d <= 2) return n;
        }
        i = fin;
    }
    static const std::array<double, 30> estandar = {10.1, 11.6, 13.3, 14, 15.6, 16, 17.3, 18.5, 19.5, 21.5,
                                                    22,   23.8, 24,   24.5, 25, 27, 28,   31.5, 32,   34,
                                                    38,   40,   42,   43,   45, 48, 49,   55,   65,   77};
    double mejor = estandar[0];
    // The strict comparison keeps the smaller size on a tie, as the table is in ascending order.
    for (double e : estandar)
        if (std::fabs(e - m) < std::fabs(mejor - m)) mejor = e;
    if (std::fabs(mejor - m) <= 0.8) return mejor;
    // No common size lies within 0.8 inches, so the measurement is rounded to the nearest half:
    // 36.3 becomes 36.5.
    return std::round(m * 2) / 2;
}

std::string fecha_bios(std::string_view f) {
    auto digitos = [](std::string_view s) { return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    // Eight leading digits are read as year, month and day, and anything after them is ignored:
    // "20230415000000" gives "2023-04-15".
    if (f.size() >= 8 && digitos(f.substr(0, 8)))
        return fmt::format("{}-{}-{}", f.substr(0, 4), f.substr(4, 2), f.substr(6, 2));
    auto piezas = partir(f, "/");
    // The slashed form has the month first: "4/5/2023" gives "2023-04-05". The length checks also
    // protect `relleno`, where 2 minus a longer size would wrap to a huge count. Whether the date
    // exists is not checked.
    if (piezas.size() == 3 && piezas[0].size() <= 2 && piezas[1].size() <= 2 && piezas[2].size() == 4) {
        auto relleno = [](const std::string& s) { return std::string(2 - s.size(), '0') + s; };
        return piezas[2] + "-" + relleno(piezas[0]) + "-" + relleno(piezas[1]);
    }
    return {};
}

std::optional<std::uint32_t> leer_potencia_nvidia(std::string_view salida) {
    if (salida.size() >= 2 && salida.substr(salida.size() - 2) == "\r\n") salida.remove_suffix(2);
    else if (!salida.empty() && salida.back() == '\n') salida.remove_suffix(1);
    // Returns the first piece that is wholly a positive, finite number: "[N/A], 320.00" gives 320.
    // A line break left inside a piece makes that piece fail to parse, and it is passed over.
    for (const auto& pieza : partir(salida, ",")) {
        std::string t = recortado(pieza);
        if (t.empty()) continue;
        char* fin = nullptr;
        double v = std::strtod(t.c_str(), &fin);
        if (fin != t.c_str() + t.size() || !std::isfinite(v) || v <= 0) continue;
        double r = std::round(v);
        // Under half a watt rounds to 0, which reads as no limit at all.
        if (r < 1 || r > 4294967295.0) continue;
        return static_cast<std::uint32_t>(r);
    }
    return std::nullopt;
}

std::optional<Hw> perfil_de_consulta(const Json& c) {
    // The processor name is the one thing a profile can't do without; an empty result here becomes
    // an error message in `escanear`.
    if (texto(objeto(c, "cpu"), "nombre").empty()) return std::nullopt;
    Hw h;
    procesador(c, h);
    graficas(c, h);
    std::string principal;
    {
        // The main card is worked out again under its reported name, because `gpu_modelo` may have
        // been rewritten and the rows in `bars` are matched by the reported one.
        auto reales = graficas_reales(lista_de(c, "gpus"));
        ordenar_graficas(reales);
        if (!reales.empty()) principal = reales.front().nombre;
    }
    rebar(c, h, principal);
    memoria(c, h);
    sistema(c, h);
    discos(c, h);
    tipo_de_maquina(c, h);
    pantallas(c, h);
    region_y_paginacion(c, h);
    red(c, h);
    placa_y_bios(c, h);
    teclados_y_ratones(c, h);
    mandos(c, h);
    cascos(c, h);
    linea_pantallas(h);
    return h;
}

// `bandera` must be the same flag for successive scans: while it is up, an earlier query is still
// running late and a new scan is refused at once instead of adding another blocked worker.
nucleo::Resultado<Hw> escanear(const std::shared_ptr<Maquina>& maquina, const std::shared_ptr<std::atomic<bool>>& bandera) {
    std::atomic<bool>& atrasada = *bandera;
    if (atrasada.load())
        return nucleo::fallo(idioma::traducir(
            "El sistema sigue sin contestar qué componentes tiene este PC desde la última vez: vuelve a probar dentro de un rato."));

    auto canal = std::make_shared<Canal>();
    auto parada = canal->aviso.get_token();
    // The worker holds its own shared pointers because it may still be running after this function
    // has returned; it must not refer to anything on this stack.
    nucleo::lanzar_bloqueante("hw_consulta", [canal, maquina, bandera] {
        // The destructor does the signalling, so it also happens when the query throws. Being
        // declared first it is destroyed last, after the object is stored and the lock released,
        // so a woken scan finds the result in place.
        struct AlTerminar {
            std::shared_ptr<Canal> canal;
            std::shared_ptr<std::atomic<bool>> atrasada;
            ~AlTerminar() {
                atrasada->exchange(false);
                canal->aviso.request_stop();
            }
        } al_terminar{canal, bandera};
        // The query runs without the lock; holding it would block the scan's last look until the
        // query ended, defeating the time limit.
        Json objeto = maquina->consulta_sistema();
        std::lock_guard g(canal->m);
        canal->objeto = std::move(objeto);
    });

    auto mirar = [&]() -> std::optional<Json> {
        std::lock_guard g(canal->m);
        // Takes the object out and leaves the channel empty, all under the lock.
        return std::exchange(canal->objeto, std::nullopt);
    };
    std::optional<Json> c;
    if (nucleo::reloj::esperar(parada, kEsperaConsulta)) {
        // The time ran out: the flag goes up before the last look, so a worker ending now either
        // clears it after this or leaves its object to be found here.
        atrasada.exchange(true);
        c = mirar();
        if (!c)
            return nucleo::fallo(idioma::traducir(
                "El sistema tarda demasiado en decir qué componentes tiene este PC: vuelve a probar dentro de un rato."));
        // The object arrived in the gap between the timeout and the look, so the scan goes on and
        // the flag comes down for the next one.
        atrasada.exchange(false);
    } else {
        c = mirar();
        if (!c)  // the pass faulted
            return nucleo::fallo(idioma::traducir("El sistema no ha podido decir qué componentes tiene este PC: vuelve a probar."));
    }

    auto h = perfil_de_consulta(*c);
    if (!h)
        return nucleo::fallo(idioma::traducir(
            "El sistema no dice qué procesador tiene este PC, así que no se pueden mostrar tus componentes."));
    // A clock set before 1970 gives a negative time, which is raised to 0 because the cast would
    // turn it into a huge value.
    h->fecha = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    // Asked only when the main card is of this brand, and after the profile is built, since
    // `gpu_marca` comes from it.
    if (h->gpu_marca == "NVIDIA") h->gpu_w = maquina->potencia_nvidia();
    h->tienda = maquina->tienda();
    return std::move(*h);
}

}  // namespace hw
