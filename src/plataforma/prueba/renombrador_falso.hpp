#pragma once
// Data-file renames answered by a test's function, so a test can have the disk refuse a write's
// last step or a set-aside.
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "plataforma/archivos.hpp"

namespace plataforma::prueba {

using Renombrar = std::function<std::error_code(const std::filesystem::path& de, const std::filesystem::path& a)>;

class RenombradorDe final : public archivos::Renombrador {
public:
    explicit RenombradorDe(Renombrar f) : f_(std::move(f)) {}
    std::error_code renombrar(const std::filesystem::path& de, const std::filesystem::path& a) override { return f_(de, a); }

private:
    Renombrar f_;
};

// Installs `f` for every later rename; nullptr: back to the host's.
inline void fijar_renombrar(Renombrar f) {
    archivos::fijar_renombrador(f ? std::make_shared<RenombradorDe>(std::move(f)) : nullptr);
}

}  // namespace plataforma::prueba
