#pragma once
// Doubles of the service manager and of the elevated start: what they were asked is recorded,
// what they answer is set by the test.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/servicios.hpp"

namespace plataforma::prueba {

class GestorFalso final : public GestorServicios {
public:
    std::optional<Pid> pid;                    // the unit's main process; nothing: not running
    bool arranca = false;                      // false: the start is refused (no such unit)
    std::function<void()> al_arrancar;         // what a start does (the test starts its server)

    nucleo::Resultado<void> arrancar(const std::string& unidad) override {
        std::function<void()> f;
        {
            std::lock_guard g(m_);
            arranques_.push_back(unidad);
            if (!arranca) return nucleo::fallo("Unit not found");
            f = al_arrancar;
        }
        if (f) f();
        return nucleo::hecho();
    }
    std::optional<Pid> pid_principal(const std::string&) override {
        std::lock_guard g(m_);
        return pid;
    }
    std::vector<std::string> arranques() {
        std::lock_guard g(m_);
        return arranques_;
    }

private:
    std::mutex m_;
    std::vector<std::string> arranques_;
};

class ElevacionFalsa final : public Elevacion {
public:
    // What the consent prompt and the program do; by default the user dismisses the prompt.
    std::function<nucleo::Resultado<int>(const fs::path&, const std::vector<std::string>&)> responder;
    std::vector<std::vector<std::string>> llamadas;  // the program, then its arguments

    nucleo::Resultado<int> ejecutar(const fs::path& programa, const std::vector<std::string>& argumentos) override {
        std::vector<std::string> l{programa.string()};
        l.insert(l.end(), argumentos.begin(), argumentos.end());
        llamadas.push_back(l);
        if (responder) return responder(programa, argumentos);
        return kElevacionCancelada;
    }
};

}  // namespace plataforma::prueba
