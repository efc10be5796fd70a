/*
 * Reports the system's batteries and chargers from the `uevent` text that each one has under
 * sys/class/power_supply. A listing walks that folder, reads each file up to a size limit, has the
 * text parsed into a record and sorts the records by name. The parser touches no files, so it
 * works on text from anywhere, and the root folder is a parameter, so another tree can stand in
 * for the real one. Numbers keep the kernel's own units.
 */
#include "plataforma/alimentacion.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "nucleo/utf8.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

namespace fs = std::filesystem;

// A uevent file is a few hundred bytes; anything longer is not one.
constexpr std::size_t kMaximoUevent = 16 * 1024;

// The whole text must be one number that fits 64 bits: "85" gives 85, while "85%", "+85" and an
// empty text give nothing.
std::optional<std::int64_t> entero(std::string_view t) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || p != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

std::string limpio(std::string_view t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    return nucleo::utf8::con_sustitucion(t);
}

std::optional<std::string> leer_pequeno(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // One byte more than the limit is asked for, so that a file exactly at it (16384 bytes) passes
    // and a longer one shows itself by filling the extra byte.
    std::string t(kMaximoUevent + 1, '\0');
    f.read(t.data(), static_cast<std::streamsize>(t.size()));
    t.resize(static_cast<std::size_t>(f.gcount()));
    if (t.size() > kMaximoUevent) return std::nullopt;
    return t;
}

class AlimentacionLinux final : public Alimentacion {
public:
    explicit AlimentacionLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    std::vector<FuenteAlimentacion> fuentes() override {
        std::vector<FuenteAlimentacion> r;
        std::error_code ec;
        // A missing folder sets `ec`, the loop does not run and the list is empty. An error while
        // advancing ends the walk and keeps what was read so far.
        fs::directory_iterator it(raiz_ / "sys/class/power_supply", ec), fin;
        for (; !ec && it != fin; it.increment(ec)) {
            auto texto = leer_pequeno(it->path() / "uevent");
            if (!texto) continue;
            r.push_back(leer_uevent(*texto, it->path().filename().string()));
        }
        // The order of a directory walk is unspecified; sorting makes it repeatable. It comes last
        // because the text can replace the name taken from the folder.
        std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
        return r;
    }

private:
    fs::path raiz_;
};

constinit Instancia<Alimentacion> instancia_alimentacion([] { return alimentacion_linux(); });

}  // namespace

// The folder's name serves until a non-empty NAME line replaces it. As an example,
// "POWER_SUPPLY_CAPACITY=85" loses its prefix, splits into CAPACITY and "85", and sets `capacidad`
// to 85. Lines without the prefix or an equals sign, and unknown keys, are skipped.
FuenteAlimentacion leer_uevent(std::string_view texto, std::string_view nombre) {
    FuenteAlimentacion f;
    f.nombre = limpio(nombre);
    while (!texto.empty()) {
        auto fin = texto.find('\n');
        std::string_view linea = texto.substr(0, fin);
        // A last line without a newline takes all the remaining text, which is what ends the loop.
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        constexpr std::string_view kPrefijo = "POWER_SUPPLY_";
        if (linea.substr(0, kPrefijo.size()) != kPrefijo) continue;
        linea.remove_prefix(kPrefijo.size());
        auto igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        std::string_view clave = linea.substr(0, igual);
        std::string valor = limpio(linea.substr(igual + 1));
        auto numero = [&] { return entero(valor); };
        if (clave == "NAME") {
            if (!valor.empty()) f.nombre = valor;
        } else if (clave == "TYPE") {
            f.tipo = valor;
        } else if (clave == "SCOPE") {
            f.ambito = valor;
        } else if (clave == "STATUS") {
            f.estado = valor;
        } else if (clave == "CAPACITY_LEVEL") {
            f.nivel_texto = valor;
        } else if (clave == "MODEL_NAME") {
            f.modelo = valor;
        } else if (clave == "MANUFACTURER") {
            f.fabricante = valor;
        } else if (clave == "CAPACITY") {
            // The range check also keeps the cast to int from changing the value. A number outside
            // it leaves the field as it was.
            if (auto n = numero(); n && *n >= 0 && *n <= 1000) f.capacidad = static_cast<int>(*n);
        } else if (clave == "ONLINE") {
            if (auto n = numero()) f.en_linea = *n != 0;
        } else if (clave == "PRESENT") {
            if (auto n = numero()) f.presente = *n != 0;
        } else if (clave == "TIME_TO_EMPTY_NOW") {
            // Here and in the fields below an unreadable number clears the field, where the flags
            // above keep their earlier value. Negative numbers are kept.
            f.segundos_para_vaciar = numero();
        } else if (clave == "ENERGY_NOW") {
            f.energia_ahora = numero();
        } else if (clave == "POWER_NOW") {
            f.potencia_ahora = numero();
        } else if (clave == "CHARGE_NOW") {
            f.carga_ahora = numero();
        } else if (clave == "CURRENT_NOW") {
            f.corriente_ahora = numero();
        }
    }
    return f;
}

std::shared_ptr<Alimentacion> alimentacion_linux(fs::path raiz) { return std::make_shared<AlimentacionLinux>(std::move(raiz)); }

std::shared_ptr<Alimentacion> alimentacion() { return instancia_alimentacion.obtener(); }

void fijar_alimentacion(std::shared_ptr<Alimentacion> a) { instancia_alimentacion.fijar(std::move(a)); }

}  // namespace plataforma
