/*
 * Controls and reads the desktop's media player over D-Bus, through the MPRIS interface. Each
 * public operation opens its own connection, lets elegir pick a player, makes its calls and closes
 * the connection, so no player is remembered and two calls in a row may reach different ones.
 * Having no bus or no player is an ordinary result, false or an empty reading, and not an error.
 * Calls are synchronous and block the calling thread.
 */
#include "plataforma/medios.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

constexpr const char* kPrefijo = "org.mpris.MediaPlayer2.";
constexpr const char* kObjeto = "/org/mpris/MediaPlayer2";
constexpr const char* kReproductor = "org.mpris.MediaPlayer2.Player";

// Owns one reference to a GVariant, or null after a failed call. Keep it where it is created: a
// copy would release the same reference twice.
struct Variante {
    GVariant* v = nullptr;
    ~Variante() {
        if (v) g_variant_unref(v);
    }
};

class MediosMpris final : public Medios {
public:
    MediosMpris(std::string bus, std::chrono::milliseconds limite) : bus_(std::move(bus)), limite_(limite) {}

    nucleo::Resultado<bool> alternar() override {
        Conexion c(bus_);
        if (!c.c) return false;  // no session bus: nothing plays that we could reach
        auto nombre = elegir(c.c);
        if (!nombre) return false;
        Variante r{llamar(c.c, *nombre, "PlayPause", nullptr, nullptr)};
        // True means that the player answered the call, not that its state was seen to change.
        return r.v != nullptr;
    }

    nucleo::Resultado<std::optional<Reproduccion>> leer() override {
        Conexion c(bus_);
        if (!c.c) return std::optional<Reproduccion>{};
        auto nombre = elegir(c.c);
        if (!nombre) return std::optional<Reproduccion>{};
        Reproduccion r;
        // The properties are asked one by one, so a track change between calls can mix two tracks.
        // A missing or wrongly typed one leaves its field at the default.
        Variante estado{propiedad(c.c, *nombre, "PlaybackStatus")};
        r.reproduciendo = estado.v && g_variant_is_of_type(estado.v, G_VARIANT_TYPE_STRING) &&
                          std::string_view(g_variant_get_string(estado.v, nullptr)) == "Playing";
        Variante pos{propiedad(c.c, *nombre, "Position")};
        if (pos.v && g_variant_is_of_type(pos.v, G_VARIANT_TYPE_INT64))
            r.posicion = std::max<double>(0, static_cast<double>(g_variant_get_int64(pos.v)) / 1e6);
        Variante meta{propiedad(c.c, *nombre, "Metadata")};
        if (meta.v && g_variant_is_of_type(meta.v, G_VARIANT_TYPE_VARDICT)) {
            Variante t{g_variant_lookup_value(meta.v, "xesam:title", G_VARIANT_TYPE_STRING)};
            if (t.v) r.titulo = g_variant_get_string(t.v, nullptr);
            Variante a{g_variant_lookup_value(meta.v, "xesam:artist", G_VARIANT_TYPE_STRING_ARRAY)};
            if (a.v && g_variant_n_children(a.v) > 0) {
                const gchar* primero = nullptr;
                // The "&s" format lends a pointer into the array and must not be freed; the text
                // is taken while a still holds the array. Just the first artist is used.
                g_variant_get_child(a.v, 0, "&s", &primero);
                if (primero) r.artista = primero;
            }
            Variante l{g_variant_lookup_value(meta.v, "mpris:length", G_VARIANT_TYPE_INT64)};
            if (l.v) r.duracion = std::max<double>(0, static_cast<double>(g_variant_get_int64(l.v)) / 1e6);
        }
        // A player may report a position past the end; with the length known, it is cut to it.
        if (r.duracion > 0) r.posicion = std::min(r.posicion, r.duracion);
        return std::optional<Reproduccion>(std::move(r));
    }

    nucleo::Resultado<bool> saltar(std::chrono::microseconds paso) override {
        Conexion c(bus_);
        if (!c.c) return false;
        auto nombre = elegir(c.c);
        if (!nombre) return false;
        Variante puede{propiedad(c.c, *nombre, "CanSeek")};
        // A player that does not answer CanSeek is treated as one that cannot seek.
        if (!puede.v || !g_variant_is_of_type(puede.v, G_VARIANT_TYPE_BOOLEAN) || !g_variant_get_boolean(puede.v))
            return false;
        // With the track's id, length and position the jump is an absolute one kept inside the
        // track (a relative seek past the end would skip to the next one); else a relative seek.
        Variante pos{propiedad(c.c, *nombre, "Position")};
        Variante meta{propiedad(c.c, *nombre, "Metadata")};
        std::optional<std::string> pista;
        std::int64_t largo = 0;
        if (meta.v && g_variant_is_of_type(meta.v, G_VARIANT_TYPE_VARDICT)) {
            // Asking for the object path type matters twice: an id sent as a plain string gives
            // null and leads to the relative seek, and the "o" format below aborts on an invalid
            // path.
            Variante id{g_variant_lookup_value(meta.v, "mpris:trackid", G_VARIANT_TYPE_OBJECT_PATH)};
            if (id.v) pista = g_variant_get_string(id.v, nullptr);
            // Looked up without a type because the length is accepted signed or unsigned; an
            // unsigned one too large for int64 is capped.
            Variante l{g_variant_lookup_value(meta.v, "mpris:length", nullptr)};
            if (l.v && g_variant_is_of_type(l.v, G_VARIANT_TYPE_INT64)) largo = g_variant_get_int64(l.v);
            else if (l.v && g_variant_is_of_type(l.v, G_VARIANT_TYPE_UINT64))
                largo = static_cast<std::int64_t>(std::min<guint64>(g_variant_get_uint64(l.v), INT64_MAX));
        }
        if (pista && largo > 0 && pos.v && g_variant_is_of_type(pos.v, G_VARIANT_TYPE_INT64)) {
            const std::int64_t ahora = std::clamp<std::int64_t>(g_variant_get_int64(pos.v), 0, largo);
            // At 170 s of a 180 s track, a step of 30 s lands on 180 s; at 5 s, a step of -10 s
            // lands on 0.
            const std::int64_t destino = std::clamp<std::int64_t>(ahora + paso.count(), 0, largo);
            Variante r{llamar(c.c, *nombre, "SetPosition", g_variant_new("(ox)", pista->c_str(), destino), nullptr)};
            return r.v != nullptr;
        }
        Variante r{llamar(c.c, *nombre, "Seek", g_variant_new("(x)", static_cast<gint64>(paso.count())), nullptr)};
        return r.v != nullptr;
    }

private:
    // Ties the connection to one operation: the destructor closes it on every return path. A null
    // c means that connecting failed, and the error text is dropped.
    struct Conexion {
        GDBusConnection* c = nullptr;
        explicit Conexion(const std::string& bus) {
            std::string error;
            c = dbus::conectar(G_BUS_TYPE_SESSION, bus, error);
        }
        ~Conexion() {
            if (!c) return;
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
    };

    // GDBus reads -1 as its own default timeout, so limits of zero or less become 1 ms. The limit
    // applies to each call: leer with two idle players makes six, so 500 ms each can add up to 3
    // s.
    int ms() const { return static_cast<int>(std::clamp<std::int64_t>(limite_.count(), 1, INT32_MAX)); }

    // Returns a reference the caller must release, or null on an error or timeout. A freshly built
    // args is floating, and the call takes it over.
    GVariant* llamar(GDBusConnection* c, const std::string& nombre, const char* metodo, GVariant* args,
                     const GVariantType* tipo) {
        return g_dbus_connection_call_sync(c, nombre.c_str(), kObjeto, kReproductor, metodo, args, tipo,
                                           G_DBUS_CALL_FLAGS_NONE, ms(), nullptr, nullptr);
    }

    // The property's value, unboxed; null when the player did not answer it.
    GVariant* propiedad(GDBusConnection* c, const std::string& nombre, const char* clave) {
        Variante r{g_dbus_connection_call_sync(c, nombre.c_str(), kObjeto, "org.freedesktop.DBus.Properties", "Get",
                                               g_variant_new("(ss)", kReproductor, clave), G_VARIANT_TYPE("(v)"),
                                               G_DBUS_CALL_FLAGS_NONE, ms(), nullptr, nullptr)};
        if (!r.v) return nullptr;
        GVariant* v = nullptr;
        // Takes a new reference to the inner value, so it outlives the reply that r releases; the
        // caller must release it.
        g_variant_get(r.v, "(v)", &v);
        return v;
    }

    // The player in use: the first that plays, else the first that offers itself.
    std::optional<std::string> elegir(GDBusConnection* c) {
        Variante r{g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                               "ListNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, ms(),
                                               nullptr, nullptr)};
        if (!r.v) return std::nullopt;
        std::vector<std::string> nombres;
        GVariantIter* it = nullptr;
        g_variant_get(r.v, "(as)", &it);
        const gchar* n = nullptr;
        // The names are lent by the reply and copied into nombres while r still holds it.
        while (g_variant_iter_next(it, "&s", &n))
            if (std::string_view(n).starts_with(kPrefijo)) nombres.emplace_back(n);
        g_variant_iter_free(it);
        // The bus gives no useful order, so sorting keeps the choice stable. With players a and b,
        // b is chosen if it alone plays, and a if neither does.
        std::sort(nombres.begin(), nombres.end());
        for (const auto& nombre : nombres) {
            Variante estado{propiedad(c, nombre, "PlaybackStatus")};
            if (estado.v && g_variant_is_of_type(estado.v, G_VARIANT_TYPE_STRING) &&
                std::string_view(g_variant_get_string(estado.v, nullptr)) == "Playing")
                return nombre;
        }
        if (nombres.empty()) return std::nullopt;
        return nombres.front();
    }

    std::string bus_;
    std::chrono::milliseconds limite_;
};

// constinit has the holder ready before any dynamic initialisation, so start-up order among files
// does not matter to it.
constinit Instancia<Medios> instancia_medios([] { return medios_mpris(); });

}  // namespace

std::shared_ptr<Medios> medios_mpris(std::string bus, std::chrono::milliseconds limite) {
    return std::make_shared<MediosMpris>(std::move(bus), limite);
}

std::shared_ptr<Medios> medios() { return instancia_medios.obtener(); }

void fijar_medios(std::shared_ptr<Medios> m) { instancia_medios.fijar(std::move(m)); }

}  // namespace plataforma
