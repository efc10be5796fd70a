// The phone's play/pause and jumps against a media player on a private session bus.
#include <gtest/gtest.h>

#include "apoyo/dbusmock.hpp"
#include "apoyo/rutas.hpp"
#include "plataforma/medios.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kObjeto = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

// Whether a player took the order; a failure of the bus itself fails the test.
bool tomado(const nucleo::Resultado<bool>& r) {
    // EXPECT records the failure and goes on, so a broken bus still yields false here instead of
    // reading a missing value.
    EXPECT_TRUE(r) << r.mensaje();
    return r && *r;
}

std::string plantilla(const char* nombre) { return apoyo::carpeta_fixtures() + "/movil/" + nombre; }

class Reproductor : public ::testing::Test {
protected:
    // Declared before the bus, whose constructor takes its c_str(): members are built in
    // declaration order.
    std::string ruta = plantilla("reproductor_mpris.py");
    apoyo::MockDbus bus{ruta.c_str(), "org.mpris.MediaPlayer2.prueba"};

    // The reply is a tuple around a variant; "(v)" hands out a new reference that outlives the
    // reply, and the caller must unref it. Null when the call fails.
    GVariant* leer(const char* clave) {
        GVariant* r = bus.llamar(kObjeto, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kPlayer, clave));
        if (!r) return nullptr;
        GVariant* v = nullptr;
        g_variant_get(r, "(v)", &v);
        g_variant_unref(r);
        return v;
    }
    std::string estado() {
        GVariant* v = leer("PlaybackStatus");
        // The string belongs to the variant, so it is copied before the unref.
        std::string s = v ? g_variant_get_string(v, nullptr) : "";
        if (v) g_variant_unref(v);
        return s;
    }
    // Microseconds, as on the bus; -1 stands for a failed read and matches none of the expected
    // positions.
    std::int64_t posicion() {
        GVariant* v = leer("Position");
        const auto p = v ? g_variant_get_int64(v) : -1;
        if (v) g_variant_unref(v);
        return p;
    }
    void poner_posicion(std::int64_t us) {
        ASSERT_TRUE(bus.ordenar(kObjeto, "org.freedesktop.DBus.Properties", "Set",
                                g_variant_new("(ssv)", kPlayer, "Position", g_variant_new_int64(us))));
    }
};

// The first toggle must land on Paused, so the template has to start out playing.
TEST_F(Reproductor, play_pausa_alterna_el_reproductor_que_suena) {
    ASSERT_TRUE(bus.listo());
    auto m = plataforma::medios_mpris(bus.direccion());
    ASSERT_TRUE(tomado(m->alternar()));
    EXPECT_EQ(estado(), "Paused");
    ASSERT_TRUE(tomado(m->alternar()));
    EXPECT_EQ(estado(), "Playing");
}

// 10 s jumps stay inside the track: from 4 s back to 0, from 55 s forward to the end (60 s).
TEST_F(Reproductor, los_saltos_se_quedan_dentro_de_la_pista) {
    ASSERT_TRUE(bus.listo());
    auto m = plataforma::medios_mpris(bus.direccion());
    struct Caso {
        std::int64_t antes;
        std::chrono::microseconds paso;
        std::int64_t despues;
    };
    // The position is set anew for each case, so none depends on the jump before it. From
    // 4'000'000 a jump of -10 s would give -6'000'000 and must stop at 0.
    for (const Caso c : {Caso{4'000'000, -10s, 0}, Caso{55'000'000, 10s, 60'000'000}, Caso{20'000'000, 10s, 30'000'000},
                         Caso{20'000'000, -10s, 10'000'000}}) {
        poner_posicion(c.antes);
        ASSERT_TRUE(tomado(m->saltar(c.paso))) << c.antes;
        EXPECT_EQ(posicion(), c.despues) << c.antes;
    }
    EXPECT_TRUE(bus.textos(kObjeto, "Seek").empty()) << "with the track known, no relative seek";
}

TEST_F(Reproductor, la_lectura_dice_que_suena_por_donde_va_y_cuanto_dura) {
    ASSERT_TRUE(bus.listo());
    auto r = plataforma::medios_mpris(bus.direccion())->leer();
    // Two checks in one: r says the bus worked, *r that there was a player to read.
    ASSERT_TRUE(r && *r) << r.mensaje();
    EXPECT_EQ((*r)->titulo, "Canción de prueba");
    EXPECT_EQ((*r)->artista, "Grupo");
    // The reading is in seconds, unlike the bus property, which counts microseconds.
    EXPECT_DOUBLE_EQ((*r)->posicion, 4.0);
    EXPECT_DOUBLE_EQ((*r)->duracion, 60.0);
    EXPECT_TRUE((*r)->reproduciendo);
}

TEST(Medios, sin_reproductores_nada_lo_toma) {
    apoyo::BusPrivado b;
    ASSERT_FALSE(b.direccion().empty()) << "dbus-daemon did not start";
    auto m = plataforma::medios_mpris(b.direccion());
    EXPECT_FALSE(tomado(m->alternar()));
    EXPECT_FALSE(tomado(m->saltar(10s)));
    auto r = m->leer();
    // Having no player is a successful, empty reading and not an error.
    EXPECT_TRUE(r && !*r);
    m.reset();
}

// A player that never answers ends the call at its limit; nobody took the order.
TEST(Medios, un_reproductor_colgado_acaba_en_su_limite) {
    const auto ruta = plantilla("reproductor_colgado.py");
    apoyo::MockDbus bus(ruta.c_str(), "org.mpris.MediaPlayer2.colgado");
    ASSERT_TRUE(bus.listo());
    // The short limit keeps the test quick. A timeout must come back as false and not as an error,
    // which tomado would count as a failure.
    auto m = plataforma::medios_mpris(bus.direccion(), 200ms);
    EXPECT_FALSE(tomado(m->alternar()));
    EXPECT_FALSE(tomado(m->saltar(10s))) << "it cannot seek";
}

}  // namespace
