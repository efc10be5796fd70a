#pragma once
// What the platform's xcb users read of RandR: its version and the monitors it lists.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "plataforma/linux/xcb.hpp"
#include "plataforma/monitores.hpp"

namespace plataforma::randr {

// RandR's first event code on this connection when the server has RandR 1.5, which brought the
// monitor list; nothing otherwise.
inline std::optional<std::uint8_t> version_monitores(xcb_connection_t* c) {
    const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return std::nullopt;
    xcb_generic_error_t* e = nullptr;
    auto v = xcb::tomar(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), &e), e);
    if (!v || !(v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5))) return std::nullopt;
    return randr->first_event;
}

struct MonitorRandr {
    xcb_atom_t nombre = XCB_NONE;
    Rectangulo area;
    bool primario = false;
    xcb_randr_output_t salida = XCB_NONE;  // its first output; XCB_NONE when it lists none
};

// A server lists a handful of monitors; the bound keeps a hostile answer small.
inline constexpr std::size_t kMaxMonitores = 64;

// The active monitors of the screen whose root is `raiz`, as RandR 1.5 lists them; empty when the
// question failed.
inline std::vector<MonitorRandr> monitores(xcb_connection_t* c, xcb_window_t raiz) {
    std::vector<MonitorRandr> r;
    xcb_generic_error_t* e = nullptr;
    auto lista = xcb::tomar(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, raiz, 1), &e), e);
    if (!lista) return r;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(lista.get()); it.rem > 0 && r.size() < kMaxMonitores;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        MonitorRandr m;
        m.nombre = info.name;
        m.area = {info.x, info.y, info.width, info.height};
        m.primario = info.primary != 0;
        if (xcb_randr_monitor_info_outputs_length(it.data) > 0) m.salida = xcb_randr_monitor_info_outputs(it.data)[0];
        r.push_back(m);
    }
    return r;
}

}  // namespace plataforma::randr
