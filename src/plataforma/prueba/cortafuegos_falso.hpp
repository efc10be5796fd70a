/*
 * Two tables drive the answers: interface to zone, and zone to its set of rules. Tests fill them
 * through the non-virtual setters, and the overrides read them, all under one mutex. Only zonas()
 * looks at whether the firewall runs; the rule calls work on the tables either way.
 */
#pragma once
// A firewall for tests: none runs until a test says so; then it keeps rules per zone in memory,
// records every rule added, and refuses when told to.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/cortafuegos.hpp"

namespace plataforma::prueba {

class CortafuegosFalso final : public Cortafuegos {
public:
    void encender(std::string zona_por_defecto = "public") {
        std::lock_guard g(m_);
        corre_ = true;
        defecto_ = std::move(zona_por_defecto);
    }
    void zona_de(std::string interfaz, std::string zona) {
        std::lock_guard g(m_);
        zonas_[std::move(interfaz)] = std::move(zona);
    }
    // Plants a rule as if it had been there beforehand: it skips the refusal check and does not
    // appear in anadidas().
    void poner(const std::string& zona, const std::string& regla) {
        std::lock_guard g(m_);
        reglas_[zona].insert(regla);
    }
    void rechazar(std::optional<std::string> texto) {
        std::lock_guard g(m_);
        rechazo_ = std::move(texto);
    }
    void publica(bool si) {
        std::lock_guard g(m_);
        publica_ = si;
    }
    std::vector<std::pair<std::string, std::string>> anadidas() const {
        std::lock_guard g(m_);
        return anadidas_;
    }

    nucleo::Resultado<std::optional<std::vector<std::string>>> zonas(const std::vector<std::string>& interfaces) override {
        std::lock_guard g(m_);
        // Not running is a successful answer holding an empty optional, distinct from a failure.
        if (!corre_) return std::optional<std::vector<std::string>>{};
        std::vector<std::string> r;
        for (const auto& i : interfaces) {
            auto it = zonas_.find(i);
            // An interface without an assigned zone falls into the default one. With wlan0
            // assigned to "home", asking for eth0, wlan0 and eth1 gives "public", "home": the
            // second "public" is dropped and first-seen order is kept.
            const std::string z = it == zonas_.end() ? defecto_ : it->second;
            if (std::find(r.begin(), r.end(), z) == r.end()) r.push_back(z);
        }
        if (interfaces.empty()) r.push_back(defecto_);
        return std::optional(std::move(r));
    }
    nucleo::Resultado<bool> tiene_regla(const std::string& zona, const std::string& regla) override {
        std::lock_guard g(m_);
        auto it = reglas_.find(zona);
        // Looks up with find, so asking about an unknown zone does not create it.
        return it != reglas_.end() && it->second.count(regla) > 0;
    }
    nucleo::Resultado<void> anadir_regla(const std::string& zona, const std::string& regla) override {
        std::lock_guard g(m_);
        // A refusal returns before either container changes, so refused rules are not in
        // anadidas().
        if (rechazo_) return nucleo::fallo(*rechazo_);
        reglas_[zona].insert(regla);
        // The set keeps a repeated rule once, but this list gains an entry per successful call, so
        // a test can spot duplicate additions.
        anadidas_.emplace_back(zona, regla);
        return nucleo::hecho();
    }
    bool red_publica(const std::vector<std::string>&) override {
        std::lock_guard g(m_);
        return publica_;
    }

private:
    mutable std::mutex m_;
    bool corre_ = false;
    bool publica_ = false;
    std::string defecto_ = "public";
    std::map<std::string, std::string> zonas_;
    std::map<std::string, std::set<std::string>> reglas_;
    std::optional<std::string> rechazo_;
    std::vector<std::pair<std::string, std::string>> anadidas_;
};

}  // namespace plataforma::prueba
