#pragma once
// How areas meet, as the application object connected them: each area's `conectar` notes every
// capability it receives and who answers it, a built area or the stand-in of an area that is not
// built yet. One record per application object; a test reads it to find every capability
// answered.
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace puente {

// What every object that answers a capability says of itself.
class Proveedor {
public:
    virtual ~Proveedor() = default;
    // The folder of the answering area as the area table names it ("savevyr/bd"); for a stand-in,
    // the folder of the area that is not built yet.
    virtual std::string_view area() const = 0;
    virtual bool sin_construir() const { return false; }
};

// The answer of an area not built yet.
class SinConstruir : public virtual Proveedor {
public:
    explicit SinConstruir(std::string_view area) : area_(area) {}
    std::string_view area() const override { return area_; }
    bool sin_construir() const override { return true; }

private:
    std::string_view area_;
};

// The answer of a built area.
class DeArea : public virtual Proveedor {
public:
    explicit DeArea(std::string_view area) : area_(area) {}
    std::string_view area() const override { return area_; }

private:
    std::string_view area_;
};

struct Conexion {
    std::string area;       // the area that needs the capability
    std::string capacidad;  // the capability's name
    std::string proveedor;  // the answering area's folder, or the missing area's for a stand-in
    bool sin_construir = false;
    bool operator==(const Conexion&) const = default;
};

class Conexiones {
public:
    // Notes one capability handed to `area` and gives it back. A missing capability, or an object
    // that does not say who answers it, is a fault of the wiring itself: std::logic_error, at
    // start-up, so it never ships.
    template <class I>
    const std::shared_ptr<I>& anotar(std::string_view area, std::string_view capacidad, const std::shared_ptr<I>& c) {
        if (!c) throw std::logic_error(std::string(area) + " receives no " + std::string(capacidad));
        const auto* p = dynamic_cast<const Proveedor*>(c.get());
        if (!p) throw std::logic_error(std::string(capacidad) + " of " + std::string(area) + " names no provider");
        anotar(Conexion{std::string(area), std::string(capacidad), std::string(p->area()), p->sin_construir()});
        return c;
    }

    std::vector<Conexion> lista() const;

private:
    void anotar(Conexion c);
    mutable std::mutex m_;
    std::vector<Conexion> lista_;
};

}  // namespace puente
