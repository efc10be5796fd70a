#pragma once
// How far the player got in each Steam game, for the luck box's achievements mode: the share of
// the game's achievements the current Steam account has unlocked, read from the local client's
// files only.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}

namespace app::suerte {

// (game id, Steam app id) pairs → game id → unlocked ÷ total. Games without readable achievement
// data, or without achievements, are left out; no Steam folder or no account gives an empty map.
// Blocking: file reads.
std::map<std::string, double> logros(const std::vector<std::pair<std::string, std::string>>& pares);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca);

}  // namespace app::suerte
