// A game's copies listed from its folder, and the small routines of the copy folders of single
// files that the emulator areas keep.
#include <algorithm>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/copias.hpp"

namespace savevyr::copias {

namespace arch = plataforma::archivos;

std::optional<std::uint32_t> hueco_de_nombre(std::string_view nombre) {
    constexpr std::string_view marca = " [Hueco ";
    auto i = nombre.find(marca);
    if (i == std::string_view::npos) return std::nullopt;
    auto desde = i + marca.size();
    auto fin = nombre.find(']', desde);
    if (fin == std::string_view::npos) return std::nullopt;
    auto num = nombre.substr(desde, fin - desde);
    if (num.empty() || num.front() == '+') return std::nullopt;
    return nucleo::texto::leer_u32(num);
}

std::optional<Copia> leer_nombre_copia(const arch::Entrada& ent) {
    if (ent.tipo != arch::Tipo::archivo || !ent.nombre.ends_with(".zip") || ent.escrito_ns < 0) return std::nullopt;
    Copia c;
    c.archivo = nucleo::utf8::con_sustitucion(ent.nombre);
    c.fecha = static_cast<std::uint64_t>(ent.escrito_ns / 1'000'000'000);
    c.tamano = ent.tamano;
    const std::string& n = ent.nombre;
    if (n.find(" antes de restaurar") != std::string::npos) c.motivo = MotivoCopia::antes_de_restaurar;
    else if (n.find(" al cerrar") != std::string::npos) c.motivo = MotivoCopia::al_cerrar;
    else if (n.find(" tras un cierre inesperado") != std::string::npos) c.motivo = MotivoCopia::cierre_inesperado;
    else if (n.find(" durante la partida") != std::string::npos) c.motivo = MotivoCopia::durante_la_partida;
    else c.motivo = MotivoCopia::manual;
    c.hueco = hueco_de_nombre(n);
    return c;
}

std::vector<Copia> listar_copias(const fs::path& raiz, std::string_view nombre_juego) {
    auto carpeta = arch::buscar_sin_mayusculas(unir_nombre_limpio(raiz, nombre_juego));
    auto lista = arch::listar(carpeta);
    if (!lista) return {};
    std::vector<Copia> v;
    v.reserve(lista->size());
    for (const auto& ent : *lista)
        if (auto c = leer_nombre_copia(ent)) v.push_back(std::move(*c));
    std::stable_sort(v.begin(), v.end(), [](const Copia& a, const Copia& b) {
        auto fa = std::string_view(a.archivo).substr(0, 19), fb = std::string_view(b.archivo).substr(0, 19);
        if (fa != fb) return fa > fb;
        if (a.fecha != b.fecha) return a.fecha > b.fecha;
        return a.archivo > b.archivo;
    });
    return v;
}

// ---- copy folders of single files ---------------------------------------------------------------

void from_json(const Json& j, EntradaIndice& e) {
    if (!j.is_array()) throw nucleo::json::ErrorJson("an entry must be an array of four values");
    nucleo::json::exigir_claves(j, {"original", "tamano", "escrito_ns", "copia"});
    nucleo::json::Lector{j}("original", e.original)("tamano", e.tamano)("escrito_ns", e.escrito_ns)("copia", e.copia).fin();
}

void from_json(const Json& j, IndiceCarpeta& i) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("indice.json must hold an object");
    nucleo::json::exigir_claves(j, {"archivos"});
    nucleo::json::Lector{j}("archivos", i.archivos);
}

IndiceCarpeta leer_indice(const fs::path& carpeta) {
    return nucleo::cargar_registro<IndiceCarpeta>(carpeta / "indice.json", IndiceCarpeta{}, nucleo::SiDanado::apartar).valor;
}

void escribir_fechas_rutas(std::uint64_t fecha, const std::vector<std::string>& rutas, std::string& salida) {
    Json j = Json::object();
    j["fecha"] = fecha;
    j["rutas"] = rutas;
    salida += nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

Resultado<void> copiar_archivo_atomico(const fs::path& origen, const fs::path& destino,
                                       std::optional<std::int64_t> escrito_ns) {
    fs::path tmp = destino;
    tmp += ".vornelle";
    auto fallar = [&](std::string texto) -> Resultado<void> {
        std::error_code ec;
        fs::remove(tmp, ec);
        return nucleo::fallo(std::move(texto));
    };
    std::error_code ec;
    fs::copy_file(origen, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) return fallar(ec.message());
    if (escrito_ns)
        if (auto r = arch::fijar_escritura(tmp, *escrito_ns); !r) return fallar(r.mensaje());
    if (auto r = arch::sincronizar_archivo(tmp); !r) return fallar(r.mensaje());
    if (auto r = arch::renombrar(tmp, destino); !r) return fallar(r.mensaje());
    arch::sincronizar_carpeta(destino.parent_path());
    return nucleo::hecho();
}

}  // namespace savevyr::copias
