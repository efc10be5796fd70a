#pragma once
// Small readers the graphics readings and the snapshot share.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

#include "plataforma/graficas_sensores.hpp"

namespace gpu_extra::comun {

// A sysfs attribute that must be one whole number.
template <class T>
std::optional<T> numero(const std::filesystem::path& p) {
    auto t = plataforma::graficas_sensores::atributo(p);
    if (!t || t->empty()) return std::nullopt;
    T v{};
    auto [fin, e] = std::from_chars(t->data(), t->data() + t->size(), v);
    if (e != std::errc() || fin != t->data() + t->size()) return std::nullopt;
    return v;
}

// round(v × 10) ÷ 10, rounded in double precision, then made a float and divided.
inline float un_decimal(double v) { return static_cast<float>(std::round(v * 10.0)) / 10.0f; }

}  // namespace gpu_extra::comun
