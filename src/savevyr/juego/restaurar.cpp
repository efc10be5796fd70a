#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/partes.hpp"

namespace savevyr {

namespace {

bool cubierta(const std::vector<Ubicacion>& ubicaciones, std::string_view parte) {
    const std::string p = nucleo::identidad::clave_ruta_minusculas(parte);
    return std::any_of(ubicaciones.begin(), ubicaciones.end(), [&](const Ubicacion& u) {
        const std::string k = nucleo::identidad::clave_ruta_minusculas(u.texto);
        return p == k || (p.size() > k.size() && p.starts_with(k) && p[k.size()] == '\\');
    });
}

fs::path ruta_host(std::string_view texto) {
    auto r = plataforma::archivos::ruta_de_texto(texto);
    return r ? *r : fs::path(std::string(texto));
}

}  // namespace

std::vector<fs::path> sobrantes_tras_restaurar(VecinosJuego& v, const fs::path& restaurada, const fs::path& seguridad,
                                               const seguro::Raices& raices, const std::vector<std::string>& compartidas) {
    Estado& e = *v.estado;
    auto a = archivos_de_copia(e, restaurada);
    auto b = archivos_de_copia(e, seguridad);
    // Without a full list of either copy, a missing file may only be one that was left out.
    if (!a || !b || !a->completa || !b->completa) return {};
    std::vector<fs::path> r;
    for (const auto& p : a->indice.partes) {
        if (!p.es_carpeta || p.registro) continue;
        if (carpeta_compartida(v, compartidas, p.original) || !seguro::comprobar_ruta(p.original)) continue;
        if (!a->indice.firma_valida && !seguro::dentro_de_raices(raices, p.original)) continue;
        const fs::path carpeta = ruta_host(p.original);
        const auto reglas = copias::reglas_carpeta(e, carpeta);
        std::error_code ec;
        // Links to other folders are not entered: what they reach is not this game's folder.
        fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin;
        if (ec) continue;
        for (; it != fin; it.increment(ec)) {
            if (ec) break;
            const auto st = it->symlink_status(ec);
            const std::string nombre = it->path().filename().string();
            if (fs::is_directory(st)) {
                if (copias::excluida_por_reglas(e, reglas, nombre, true)) it.disable_recursion_pending();
                continue;
            }
            if (!fs::is_regular_file(st) || copias::excluida_por_reglas(e, reglas, nombre, false)) continue;
            const std::string clave = clave_archivo(it->path());
            if (a->archivos.count(clave) || !b->archivos.count(clave) || seguro::es_ejecutable(it->path().string()))
                continue;
            r.push_back(it->path());
        }
    }
    return r;
}

Resultado<bool> restaurar_copia(VecinosJuego& v, const biblioteca::Juego& j, std::string_view archivo) {
    Estado& e = *v.estado;
    std::lock_guard g(e.candado_copias());

    if (j.tienda == biblioteca::Tienda::emuvyr && v.emulador_abierto && v.emulador_abierto(j))
        return nucleo::fallo(idioma::traducir("Cierra el emulador antes de restaurar la partida."));

    auto copia = copia_de_juego(carpeta_copias_juego(e, j), archivo);
    if (!copia) return copia.error();
    if (auto d = copias::verificar_copia(e, *copia); !d)
        return nucleo::fallo(idioma::traducir("La copia está dañada y no se puede restaurar ({e}). Prueba con otra.",
                                              {{"e", d.mensaje()}}));
    const seguro::Raices raices = seguro::raices_permitidas(v, j);
    auto partes = partes_de_copia(e, *copia, raices);
    if (!partes) return partes.error();
    for (const auto& p : *partes)
        if (auto c = seguro::lejos_de_copias(e, p.original); !c) return c.error();

    std::vector<Ubicacion> ubicaciones;
    if (v.contexto)
        for (auto& u : bd::ubicaciones_de_juego(*v.contexto, j)) ubicaciones.push_back(std::move(u.lugar));
    for (const auto& p : *partes)
        if (!cubierta(ubicaciones, p.original)) ubicaciones.push_back(Ubicacion::de_texto(p.original));

    const auto compartidas = lugares_compartidos(v, j);
    const bool hay_juegos = v.juegos_en_marcha && !v.juegos_en_marcha().empty();
    if (hay_juegos)
        for (const auto& u : ubicaciones)
            if (!u.es_registro() && carpeta_compartida(v, compartidas, u.texto))
                return nucleo::fallo(idioma::traducir(
                    "Cierra los juegos abiertos antes de restaurar: esta carpeta de partidas la usan también otros juegos."));

    // Everything that can refuse is asked before the slot changes: a refusal leaves the game
    // on the slot it was on.
    auto conservar = archivos_de_copia(e, *copia);
    if (!conservar) return conservar.error();
    auto huecos_ahora = usa_huecos(e, j);
    if (!huecos_ahora) return huecos_ahora.error();

    std::optional<std::uint32_t> volver_a;
    if (*huecos_ahora) {
        const std::uint32_t n = copias::hueco_de_nombre(archivo).value_or(1);
        auto estado = huecos::leer_o_defecto(huecos::carpeta_huecos(e, j));
        if (!estado) return estado.error();
        const bool existe = std::any_of(estado->lista.begin(), estado->lista.end(), [&](const auto& h) { return h.n == n; });
        if (existe && n != estado->activo) {
            if (auto c = huecos::cambiar_hueco(v, j, n, 0); !c) return c.error();
            volver_a = estado->activo;
        }
    }
    // A restore that does not go through leaves the game on the slot it was on.
    auto fallar = [&](std::string texto) -> Resultado<bool> {
        if (volver_a) {
            if (auto c = huecos::cambiar_hueco(v, j, *volver_a, 0); !c) {
                nucleo::diag("savevyr", "restaurar: no se pudo volver al hueco {}: {}", *volver_a, c.mensaje());
                texto = idioma::traducir("{e} Tampoco se pudo volver al hueco {n}: {e2}",
                                         {{"e", texto}, {"n", std::to_string(*volver_a)}, {"e2", c.mensaje()}});
            }
        }
        return nucleo::fallo(std::move(texto));
    };

    auto hueco_copia = usa_huecos(e, j);
    if (!hueco_copia) return fallar(hueco_copia.mensaje());
    std::optional<fs::path> seguridad;
    auto hecha = copias::crear_copia(e, carpeta_copias(e), nombre_carpeta_juego(e, j), j.id, ubicaciones,
                                     MotivoCopia::antes_de_restaurar, *hueco_copia, conservar->archivos);
    if (hecha) {
        const fs::path ruta = carpeta_copias_juego(e, j) / hecha->archivo;
        if (auto d = copias::verificar_copia(e, ruta); !d) {
            std::error_code ec;
            fs::remove(ruta, ec);
            return fallar(idioma::traducir("No se pudo guardar bien lo que hay ahora ({e}): no se restaura nada.",
                                           {{"e", d.mensaje()}}));
        }
        seguridad = ruta;
        if (v.podar_copias) v.podar_copias(j, copia->filename().string());
    } else if (hecha.mensaje() != copias::error_sin_partidas()) {
        return fallar(hecha.mensaje());
    }

    if (auto w = escribir_partes(e, *copia, raices); !w) {
        if (!seguridad) return fallar(idioma::traducir("No se pudo restaurar ({e}).", {{"e", w.mensaje()}}));
        if (escribir_partes(e, *seguridad, raices))
            return fallar(idioma::traducir("No se pudo restaurar ({e}). Se ha dejado tu partida como estaba.",
                                           {{"e", w.mensaje()}}));
        return fallar(idioma::traducir("No se pudo restaurar ({e}). Lo que había está en la copia «Antes de restaurar».",
                                       {{"e", w.mensaje()}}));
    }

    if (seguridad) {
        for (const auto& f : sobrantes_tras_restaurar(v, *copia, *seguridad, raices, compartidas)) {
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
    nucleo::emitir("savevyr", Json{{"id", j.id}, {"nombre", j.nombre}, {"restaurada", true}});
    return seguridad.has_value();
}

}  // namespace savevyr
