#pragma once
// The rules database as one application holds it in memory: the rule, exclusion and community
// tables, loaded at start-up and after each update, and the lock that lets one check of the
// database run at a time. The application object owns one; tests build their own.
#include <mutex>
#include <vector>

#include "savevyr/bd/comunidad.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tabla.hpp"

namespace savevyr::bd_vornelle {

struct Tablas {
    TablaCompartida<Reglas> reglas;
    TablaCompartida<std::vector<Exclusion>> exclusiones;
    TablaCompartida<std::vector<JuegoComunidad>> comunidad;  // absent until a load opens the file
    std::mutex actualizar;  // every check, from the thread or a command
};

}  // namespace savevyr::bd_vornelle
