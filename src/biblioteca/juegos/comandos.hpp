#pragma once
// The library's commands: the listing and the saved listing, launching, launch options, the games
// without a launcher, the Game Pass list and the facts about the user's Steam games.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "biblioteca/juegos/estado.hpp"
#include "savevyr/bd/steam_reglas.hpp"

namespace puente {
class Despachador;
}

namespace biblioteca {

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

// The blocking work of `listar_juegos`: the update, the library file when there is a data folder,
// then the map. A poisoned map fails with the bridge's lock sentence.
nucleo::Resultado<std::vector<Juego>> listar_juegos(const Vecinos& v);
// The same work as the command does it: the answer's JSON text written straight from the list,
// whose records then move into the map without a copy of the list being kept.
nucleo::Resultado<std::string> respuesta_listar_juegos(const Vecinos& v);


// Hands the list to the requirements worker, or leaves it as the one list waiting for it.
void pedir_requisitos(const Vecinos& v, Lista juegos);

// biblioteca.json written on a thread of the library's own, after the caller's answer. Each
// snapshot of the map bound for the file is numbered under the map's lock (numerar_instantanea);
// its write is skipped once a newer snapshot was numbered, so the file never goes back in time.
std::uint64_t numerar_instantanea(Estado& e);
void guardar_en_segundo_plano(const Vecinos& v, fs::path carpeta, TextosBiblioteca textos, std::uint64_t numero);
// Starts, once, the delayed check that gives graphics settings back.
void revisar_graficos(const Vecinos& v);

// The share of unlocked achievements (0 to 1) of each (library id, Steam app id) pair whose game
// has at least one achievement for the current Steam account; empty without a Steam folder or an
// account.
std::map<std::string, double> proporciones_logros(savevyr::steam_reglas::CacheLogros& cache,
                                                  const std::vector<std::pair<std::string, std::string>>& pares);

}  // namespace biblioteca
