#include "nucleo/sistema.hpp"

#include <mutex>
#include <utility>

namespace nucleo {

namespace {

class SinSistema final : public Sistema {
public:
    std::optional<std::filesystem::path> carpeta_appdata() const override { return std::nullopt; }
    std::optional<LugarLanzamiento> lanzamiento_actual() const override { return std::nullopt; }
    std::error_code renombrar(const std::filesystem::path& de, const std::filesystem::path& a) const override {
        std::error_code ec;
        std::filesystem::rename(de, a, ec);
        return ec;
    }
};

struct Conectado {
    std::mutex m;
    std::shared_ptr<const Sistema> s = std::make_shared<SinSistema>();
};

Conectado& conectado() {
    static Conectado c;
    return c;
}

}  // namespace

std::shared_ptr<const Sistema> sistema() {
    auto& c = conectado();
    std::lock_guard g(c.m);
    return c.s;
}

void fijar_sistema(std::shared_ptr<const Sistema> s) {
    std::shared_ptr<const Sistema> anterior;
    auto& c = conectado();
    {
        std::lock_guard g(c.m);
        anterior = std::exchange(c.s, s ? std::move(s) : std::make_shared<SinSistema>());
    }
    // The old one goes here, outside the lock.
}

}  // namespace nucleo
