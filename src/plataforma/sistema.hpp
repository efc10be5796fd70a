#pragma once
// The core (nucleo) calls nothing of the platform layer: what it needs to know of the machine
// (the data folder's parent, where a fault was thrown) it asks through nucleo::Sistema. This
// connects the platform's answers to it; every program calls it first thing. The answers follow
// the facilities' current instances, so a test that replaces the environment moves the data
// folder with it.
namespace plataforma {

void conectar_nucleo();

}  // namespace plataforma
