#pragma once
// A value or one sentence for the user. Public functions that can fail for a reason the user
// sees return this; exceptions never cross a module's public functions.
#include <string>
#include <utility>
#include <variant>

namespace nucleo {

struct Fallo {
    std::string mensaje;
};

inline Fallo fallo(std::string mensaje) { return Fallo{std::move(mensaje)}; }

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
