#pragma once
// An environment answered only from the variables a test gives: nothing of the process leaks in,
// and a variable given as "" stays "". Folders follow the variables as on Windows (APPDATA,
// LOCALAPPDATA, USERPROFILE or else HOME); the account and machine are USERNAME and COMPUTERNAME.
// With no variables at all, no folder resolves.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/entorno.hpp"

namespace plataforma::prueba {

class EntornoDeVariables final : public Entorno {
public:
    explicit EntornoDeVariables(std::map<std::string, std::string> variables = {}) : v_(std::move(variables)) {}

    std::optional<std::string> variable(std::string_view nombre) const override {
        auto it = v_.find(std::string(nombre));
        if (it == v_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<fs::path> carpeta(Carpeta c) const override {
        switch (c) {
            case Carpeta::appdata: return variable("APPDATA");
            case Carpeta::localappdata: return variable("LOCALAPPDATA");
            case Carpeta::perfil: {
                if (auto p = variable("USERPROFILE")) return *p;
                return variable("HOME");
            }
            default: return std::nullopt;
        }
    }
    std::string usuario() const override { return variable("USERNAME").value_or(""); }
    std::string equipo() const override { return variable("COMPUTERNAME").value_or(""); }
    std::map<char, fs::path> unidades() const override { return {}; }
    // The host's system unless a test sets another before the environment is used.
    void fijar_sistema(std::string s) { sistema_ = std::move(s); }
    std::string sistema() const override { return sistema_ ? *sistema_ : Entorno::sistema(); }

private:
    std::map<std::string, std::string> v_;
    std::optional<std::string> sistema_;
};

}  // namespace plataforma::prueba
