#pragma once
// Monitors, their work areas (the monitor minus task bars and docks) and the mouse pointer, in
// physical pixels of the virtual screen. On this host: X11 with RandR and _NET_WORKAREA.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

struct Rectangulo {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t ancho = 0;
    std::int32_t alto = 0;

    std::int64_t derecha() const { return std::int64_t{x} + ancho; }
    std::int64_t abajo() const { return std::int64_t{y} + alto; }
    bool operator==(const Rectangulo&) const = default;
};

struct Punto {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Monitor {
    std::string nombre;
    std::string dispositivo;  // the output it is shown on ("DP-1"); empty when unknown
    std::string codigo;       // maker and product code from its EDID ("GSM5BBF"); empty when unknown
    std::uint32_t hz = 0;     // the current mode's refresh rate, rounded; 0 when unknown
    std::int32_t alto_modo = 0;  // the current mode's own height in pixels (as the monitor is turned); 0 when unknown
    Rectangulo area;        // the whole monitor
    Rectangulo zona_util;   // what windows may use
    double escala = 1.0;    // physical pixels per logical pixel
    bool primario = false;
};

class Monitores {
public:
    virtual ~Monitores() = default;
    // Every connected monitor; empty when the display cannot be asked.
    virtual std::vector<Monitor> lista() = 0;
    // The pointer on the virtual screen; nothing when it cannot be read.
    virtual std::optional<Punto> puntero() = 0;
};

std::shared_ptr<Monitores> monitores();
void fijar_monitores(std::shared_ptr<Monitores> m);  // nullptr: back to the host's

// The host's: the X display named by DISPLAY, over one connection kept between questions.
std::shared_ptr<Monitores> monitores_x11();

// The EDID's maker letters and product code, as the device ids of displays spell them
// ("GSM" and 0x5BBF give "GSM5BBF"); nothing for a block too short or without its header.
std::optional<std::string> codigo_edid(std::string_view edid);

// ---- choosing a monitor (pure) -------------------------------------------------------------

// The monitor that holds a point, if any.
std::optional<Monitor> monitor_en(const std::vector<Monitor>& lista, Punto p);
// The primary monitor, else the first one.
std::optional<Monitor> monitor_primario(const std::vector<Monitor>& lista);
// The monitor that shares the largest area with a rectangle; when it touches none, the one whose
// edge is closest to it. Nothing only for an empty list.
std::optional<Monitor> monitor_cercano(const std::vector<Monitor>& lista, const Rectangulo& r);

}  // namespace plataforma
