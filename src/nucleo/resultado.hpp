#pragma once
// A value or one sentence for the user. Public functions that can fail for a reason the user
// sees return this; exceptions never cross a module's public functions.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nucleo {

struct Fallo {
    std::string mensaje;
    // A sentence made where the language tables cannot be reached (the core, the platform layer)
    // keeps its Spanish template and values, so the edge that shows it to the user (the
    // dispatcher) can say it in the user's language. Empty for a sentence already final.
    std::string plantilla;
    std::vector<std::pair<std::string, std::string>> valores;
    // Values that are themselves sentences of ours (a reason that came up from below): said in
    // the language of the template they fill whenever it is said, not the one of their making.
    // Each names in `hueco` the placeholder it fills.
    std::vector<Fallo> motivos;
    std::string hueco;
    bool operator==(const Fallo&) const = default;
};

inline Fallo fallo(std::string mensaje) { return Fallo{std::move(mensaje), {}, {}, {}, {}}; }

// A failure whose sentence is `plantilla` with its {name} placeholders filled; the template is a
// key of the translation tables and travels with the Spanish sentence.
Fallo fallo_traducible(std::string plantilla, std::vector<std::pair<std::string, std::string>> valores);
// The same, with placeholders filled by reasons that keep their own template.
Fallo fallo_traducible(std::string plantilla, std::vector<std::pair<std::string, std::string>> valores,
                       std::vector<std::pair<std::string, Fallo>> motivos);

template <class T>
class [[nodiscard]] Resultado {
public:
    Resultado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
    Resultado(Fallo f) : v_(std::in_place_index<1>, std::move(f)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& operator*() & { return std::get<0>(v_); }
    const T& operator*() const& { return std::get<0>(v_); }
    T&& operator*() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }

    const Fallo& error() const { return std::get<1>(v_); }
    const std::string& mensaje() const { return std::get<1>(v_).mensaje; }

    T valor_o(T otro) const& { return ok() ? std::get<0>(v_) : std::move(otro); }

private:
    std::variant<T, Fallo> v_;
};

template <>
class [[nodiscard]] Resultado<void> {
public:
    Resultado() = default;
    Resultado(Fallo f) : error_(std::move(f)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Fallo& error() const { return error_; }
    const std::string& mensaje() const { return error_.mensaje; }

private:
    Fallo error_;
    bool ok_ = true;
};

inline Resultado<void> hecho() { return {}; }

}  // namespace nucleo
