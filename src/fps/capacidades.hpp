#pragma once
// What frame-rate capture needs from other areas, connected by the application object.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>


namespace fps {

// Whether the user is streaming live right now (the recorder's flag).
class Directo {
public:
    virtual ~Directo() = default;
    virtual bool directo_activo() = 0;
};

// The few readings of the live sensor snapshot that the capture's sampler keeps, in °C; each
// absent when the snapshot has none.
struct Temperaturas {
    std::optional<double> cpu;
    std::optional<double> gpu;
    std::optional<double> memoria_max;  // hottest memory module
    std::optional<double> memoria_min;  // coolest memory module
};

class Sensores {
public:
    virtual ~Sensores() = default;
    virtual Temperaturas temperaturas() = 0;
};

// Memory use now; each absent when it cannot be read.
struct UsoMemoria {
    std::optional<double> carga;       // percent of physical memory in use
    std::optional<double> paginacion;  // percent of the page file (swap) in use
    std::optional<double> video_gb;    // dedicated video memory in use on the busiest adapter
};

class Memoria {
public:
    virtual ~Memoria() = default;
    virtual UsoMemoria uso() = 0;
};

// POTATO MODE+ forbids captures.
class ModoReducido {
public:
    virtual ~ModoReducido() = default;
    virtual bool potato_plus() = 0;
};

// A benchmark or stress run is going on.
class PruebaEnCurso {
public:
    virtual ~PruebaEnCurso() = default;
    virtual bool prueba_en_curso() = 0;
};

// The library games running now, as the session watcher last saw them.
class JuegosAbiertos {
public:
    virtual ~JuegosAbiertos() = default;
    virtual std::vector<std::string> juegos_en_marcha() = 0;
};

// The application's named threads, joined when it ends; false when one could not be created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

}  // namespace fps
