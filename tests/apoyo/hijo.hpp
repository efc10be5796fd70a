#pragma once
// Children of a test program: servers, window managers, fake games. The program has threads of its
// own (and the sanitizer's), so between fork and exec a child may only make async-signal-safe
// calls: a malloc there can wait forever on a lock another thread held at the fork. Everything a
// child needs (its arguments, its environment) is built here in the parent, and the exec is the
// first thing it does.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "apoyo/rutas.hpp"

extern char** environ;

namespace apoyo {

// This process's environment with `cambios` set over it, as an exec takes it.
class Entorno {
public:
    explicit Entorno(const std::vector<std::pair<std::string, std::string>>& cambios = {}) {
        for (char** e = environ; e && *e; ++e) {
            const char* igual = std::strchr(*e, '=');
            const std::string nombre(*e, igual ? static_cast<std::size_t>(igual - *e) : std::strlen(*e));
            bool cambiado = false;
            for (const auto& [k, v] : cambios) cambiado = cambiado || k == nombre;
            if (!cambiado) textos_.emplace_back(*e);
        }
        for (const auto& [k, v] : cambios) textos_.push_back(k + "=" + v);
        for (auto& t : textos_) punteros_.push_back(t.data());
        punteros_.push_back(nullptr);
    }
    Entorno(const Entorno&) = delete;
    Entorno& operator=(const Entorno&) = delete;
    char** get() { return punteros_.data(); }

private:
    std::vector<std::string> textos_;
    std::vector<char*> punteros_;
};

// An OpenGL stand-in game's variables with the preload that caps its swaps at 250 a second
// (tests/fixtures/limite_fotogramas) loaded after whatever preloads they already name, so the
// capture's own sees every swap first. Built only beside the programs whose tests run such games.
inline void limitar_fotogramas(std::vector<std::pair<std::string, std::string>>& variables) {
    const std::string limite = std::string(apoyo::carpeta_binarios()) + "/libkestrun-limite-fotogramas.so";
    for (auto& [nombre, valor] : variables)
        if (nombre == "LD_PRELOAD") {
            valor += " " + limite;
            return;
        }
    variables.emplace_back("LD_PRELOAD", limite);
}

// Arguments as an exec takes them; the strings stay owned by the caller.
class Argv {
public:
    explicit Argv(const std::vector<std::string>& args) {
        for (const auto& a : args) punteros_.push_back(const_cast<char*>(a.c_str()));
        punteros_.push_back(nullptr);
    }
    char** get() { return punteros_.data(); }

private:
    std::vector<char*> punteros_;
};

// Asks a child to end with `senal`; one that has not ended after `gracia` is killed. A child that
// catches the signal and then hangs (a server stuck on exit, a fork stuck before its exec) must not
// hang the test that owns it.
inline void terminar_hijo(pid_t pid, int senal = SIGTERM, std::chrono::milliseconds gracia = std::chrono::seconds(20),
                          bool grupo = false) {
    if (pid <= 0) return;
    ::kill(grupo ? -pid : pid, senal);
    const auto fin = std::chrono::steady_clock::now() + gracia;
    while (std::chrono::steady_clock::now() < fin) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(grupo ? -pid : pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace apoyo
