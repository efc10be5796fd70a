#pragma once
// The paired devices a test says this machine knows.
#include <mutex>

#include "plataforma/bluetooth.hpp"

namespace plataforma::prueba {

class BluetoothFalso final : public Bluetooth {
public:
    void fijar(std::vector<DispositivoBluetooth> lista) {
        std::lock_guard g(m_);
        lista_ = std::move(lista);
    }
    std::vector<DispositivoBluetooth> dispositivos() override {
        std::lock_guard g(m_);
        return lista_;
    }

private:
    std::mutex m_;
    std::vector<DispositivoBluetooth> lista_;
};

}  // namespace plataforma::prueba
