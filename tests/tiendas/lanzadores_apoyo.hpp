#pragma once
// Shared pieces of the launcher scanner tests: a main-program finder that stands in for the
// library's, and short ways to look at a found game's launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace lanzadores {

namespace fs = std::filesystem;

// The first ".exe" directly in the folder, by name; the real finder's choices are its own tests'.
inline std::optional<fs::path> primer_exe(const fs::path& carpeta) {
    std::error_code ec;
    std::vector<fs::path> v;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".exe") v.push_back(it->path());
    if (v.empty()) return std::nullopt;
    return *std::min_element(v.begin(), v.end());
}

inline const tiendas::lanzador::BuscarPrograma kBuscar = primer_exe;

// A program file (and its folders).
inline fs::path exe(const fs::path& ruta) {
    apoyo::escribir(ruta, "MZ");
    return ruta;
}

// The games by id; a repeated id is a test failure.
inline std::map<std::string, biblioteca::Juego> por_id(const std::vector<biblioteca::Juego>& v) {
    std::map<std::string, biblioteca::Juego> m;
    for (const auto& j : v) EXPECT_TRUE(m.emplace(j.id, j).second) << "repetido " << j.id;
    return m;
}

inline std::string enlace(const biblioteca::Juego& j) {
    auto* e = std::get_if<biblioteca::Enlace>(&j.lanzador);
    return e ? e->texto : "(no es enlace)";
}

inline biblioteca::Ejecutable ejecutable(const biblioteca::Juego& j) {
    auto* e = std::get_if<biblioteca::Ejecutable>(&j.lanzador);
    return e ? *e : biblioteca::Ejecutable{"(no es ejecutable)", {}, {}};
}

inline std::vector<std::string> ids(const std::vector<biblioteca::Juego>& v) {
    std::vector<std::string> r;
    for (const auto& j : v) r.push_back(j.id);
    return r;
}

inline const biblioteca::Juego& con_id(const std::vector<biblioteca::Juego>& v, const std::string& id) {
    for (const auto& j : v)
        if (j.id == id) return j;
    ADD_FAILURE() << "no está " << id;
    static const biblioteca::Juego vacio;
    return vacio;
}

}  // namespace lanzadores
