/*
 * Builds the advanced sensors' status from a service snapshot, keeps the last one, and installs or
 * removes the service through an elevated shell script. A status request goes through estado,
 * which asks the service and saves the result, or through estado_guardado while the main window is
 * out of sight. Installing and removing both run lanzar_elevado first, then forget the reading
 * held in the shared gpu_extra memory, and then build a new status. The saved status is shared
 * between asynchronous commands, so it is touched under its mutex.
 */
#include "hw/sensores_instalar.hpp"

#include "hw/gpu_extra.hpp"

#include <chrono>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/servicios.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace sensores_instalar {

namespace {

using namespace std::chrono_literals;

// Fans are driven from service version 13 on.
constexpr std::uint32_t kVersionVentiladores = 12;
// With 250 ms of sleep after each failed reading, 20 readings wait about 5 s, plus the time the
// readings themselves take.
constexpr int kLecturasTrasActivar = 20;

}  // namespace

Json a_json(const EstadoSensores& e) {
    Json j = Json::object();
    j["tienda"] = e.tienda;
    j["compatible"] = e.compatible;
    j["activo"] = e.activo;
    j["pawnio"] = e.pawnio;
    j["version"] = e.version ? Json(*e.version) : Json(nullptr);
    j["incluida"] = e.incluida;
    j["actualizar"] = e.actualizar;
    j["bloqueado"] = e.bloqueado ? Json(*e.bloqueado) : Json(nullptr);
    j["cpu"] = e.cpu ? sensores::cpu_a_json(*e.cpu) : Json(nullptr);
    j["ventiladores"] = e.ventiladores;
    return j;
}

// Without a snapshot the defaults stand: not active, no version, no update offered, but still
// compatible. The page can thus tell a silent service from a blocked one, which is active with
// bloqueado set.
EstadoSensores de_datos(const std::optional<sensores::Datos>& d, bool tienda) {
    EstadoSensores e;
    e.tienda = tienda;
    if (!d) return e;
    e.activo = true;
    e.pawnio = d->pawnio;
    e.version = d->version;
    e.bloqueado = d->bloqueado;
    e.cpu = d->cpu;
    // With 17 included, a service at 16 is offered the update, while one at 17 or newer is not.
    e.actualizar = d->version < sensores::kVersionIncluida;
    // An empty blocking text counts as not blocked. Version 13 passes the comparison and 12 does
    // not, and a snapshot without a board record gives no fan control.
    e.ventiladores = (!d->bloqueado || d->bloqueado->empty()) && d->pawnio && d->version > kVersionVentiladores &&
                     d->placa && d->placa->control;
    return e;
}

// The service is asked before the lock is taken, so estado_guardado does not wait on the socket. A
// failed reading is saved as well and replaces an earlier good status.
EstadoSensores estado(Guardado& c, bool tienda) {
    EstadoSensores e = de_datos(sensores::leer(), tienda);
    std::lock_guard g(c.m);
    c.estado = e;
    return e;
}

std::optional<EstadoSensores> estado_guardado(Guardado& c) {
    std::lock_guard g(c.m);
    return c.estado;
}

// The leading 0 makes stat's mode octal: 755 masked with 022 gives 0 and passes, 775 gives 020 and
// ends with 5. The temporary file lies in the target folder so that mv is a rename within one file
// system and the program is replaced whole. The final exec makes the program's exit code the
// script's own, so lanzar_elevado sees codes from both.
const char* guion_elevado() {
    // Root copies the user's image into a folder only root can change, checks the digest of that
    // copy (the bytes it installs and runs) and runs it. Every folder on the way must be root's
    // alone and no link, so nobody else can swap a file between the check and the start.
    return R"guion(set -eu
imagen=$1 huella=$2 modo=$3
carpeta=/usr/local/lib/vornelle-kestrun
umask 022
solo_raiz() { [ -d "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %u -- "$1")" = 0 ] && [ $(( 0$(stat -c %a -- "$1") & 022 )) = 0 ]; }
for c in / /usr /usr/local /usr/local/lib; do solo_raiz "$c" || exit 5; done
if [ ! -e "$carpeta" ] && [ ! -L "$carpeta" ]; then mkdir -m 0755 -- "$carpeta"; fi
solo_raiz "$carpeta" || exit 5
nuevo=$(mktemp -- "$carpeta/.nuevo.XXXXXX")
if ! cat -- "$imagen" > "$nuevo"; then rm -f -- "$nuevo"; rmdir -- "$carpeta" 2>/dev/null || true; exit 2; fi
if [ "$(sha256sum -- "$nuevo" | cut -d ' ' -f 1)" != "$huella" ]; then
  rm -f -- "$nuevo"; rmdir -- "$carpeta" 2>/dev/null || true; exit 3
fi
chmod 0755 -- "$nuevo"
mv -f -- "$nuevo" "$carpeta/vornelle-sensores"
exec "$carpeta/vornelle-sensores" "$modo"
)guion";
}

// With -c, the word after the script becomes $0, hence the "sh"; the image, digest and mode then
// arrive as $1, $2 and $3. Being separate arguments, a path with spaces stays whole.
std::vector<std::string> argumentos_elevados(const Imagen& imagen, const std::string& modo) {
    return {"-c", guion_elevado(), "sh", imagen.ruta.string(), imagen.sha256, modo};
}

nucleo::Resultado<void> lanzar_elevado(Entorno& e, const std::string& modo) {
    if (e.tienda())
        return nucleo::fallo_traducible(
            "En la versión de la Microsoft Store no se pueden instalar los sensores avanzados: usa HWiNFO.", {});
    const Imagen imagen = e.imagen();
    std::error_code err;
    // A SHA-256 in hex has 64 digits. The error_code overload makes an unreadable path count as no
    // file instead of throwing.
    if (imagen.sha256.size() != 64 || !std::filesystem::is_regular_file(imagen.ruta, err))
        return nucleo::fallo_traducible("No se ha podido preparar el instalador de los sensores. Prueba otra vez.", {});
    // The copy the user could change is never the one run as root: the script copies it into a
    // root-only folder and checks it there.
    auto codigo = plataforma::elevacion()->ejecutar("/bin/sh", argumentos_elevados(imagen, modo));
    // An error here means there is no exit code to translate, so it is passed on unchanged.
    if (!codigo) return codigo.error();
    // The Linux installer's own codes, and pkexec's refusal after a wrong password or to a user
    // who may not administer the machine.
    if (plataforma::entorno()->sistema() == "linux") switch (*codigo) {
        case 5:
            return nucleo::fallo_traducible(
                "No se ha podido instalar el servicio de sensores: alguna de las carpetas del sistema donde va "
                "(/usr/local/lib, /etc/systemd/system, /etc/polkit-1/rules.d) no es solo del administrador o no se "
                "puede escribir.",
                {});
        case 6:
            return nucleo::fallo_traducible(
                "El servicio de sensores está copiado, pero systemd no ha podido recargar su configuración. Prueba "
                "otra vez o reinicia el PC.",
                {});
        case 127:
            return nucleo::fallo_traducible(
                "El sistema no ha dado el permiso de administrador: la contraseña no era correcta o tu usuario no "
                "puede instalar programas.",
                {});
        // Codes without a Linux sentence, 0, 2 and 3 among them, go on to the switch below.
        default: break;
        }
    switch (*codigo) {
    case 0: return nucleo::hecho();
    case plataforma::kElevacionCancelada:
        return nucleo::fallo_traducible("Cancelado: sin tu contraseña de administrador no se puede instalar.", {});
    case 2: return nucleo::fallo_traducible("No se ha podido copiar el servicio de sensores a su carpeta. Prueba otra vez.", {});
    case 3:
        return nucleo::fallo_traducible("La copia del servicio de sensores no es la esperada y no se ha instalado. Prueba otra vez.", {});
    case 4: return nucleo::fallo_traducible("No se ha podido instalar PawnIO.", {});
    case 7: return nucleo::fallo_traducible("PawnIO se ha instalado: reinicia el PC para terminar.", {});
    // Takes the codes without a sentence, such as 1 when set -e stops the script because mkdir
    // failed, and shows the number.
    default:
        return nucleo::fallo_traducible("No se ha podido instalar el servicio de sensores ({n}).",
                                        {{"n", std::to_string(*codigo)}});
    }
}

nucleo::Resultado<EstadoSensores> activar(Entorno& e, Guardado& guardado, gpu_extra::Memoria& lecturas) {
    if (auto r = lanzar_elevado(e, "--instalar"); !r) return r.error();
    gpu_extra::olvidar_datos_sensores(lecturas);
    // The service may still be starting.
    for (int i = 0; i < kLecturasTrasActivar; ++i) {
        // This reading just tells that the service answers; estado reads again for the status. If
        // no attempt succeeds the result is still a status, with activo false, and not an error.
        if (sensores::leer()) break;
        nucleo::reloj::dormir(250ms);
    }
    return estado(guardado, e.tienda());
}

nucleo::Resultado<EstadoSensores> quitar(Entorno& e, Guardado& guardado, gpu_extra::Memoria& lecturas) {
    if (auto r = lanzar_elevado(e, "--desinstalar"); !r) return r.error();
    gpu_extra::olvidar_datos_sensores(lecturas);
    return estado(guardado, e.tienda());
}

namespace {

// Adapts the gpu_extra reading to the smaller record the hardware refresh takes. No reading gives
// nothing at all, while a reading without a processor gives a record whose cpu is empty.
class ServicioReal final : public hw::ServicioSensores, public puente::DeArea {
public:
    explicit ServicioReal(std::shared_ptr<gpu_extra::Memoria> lecturas) : DeArea("hw"), lecturas_(std::move(lecturas)) {}
    std::optional<hw::DatosSensores> datos_sensores() override {
        auto d = gpu_extra::datos_sensores(*lecturas_);
        if (!d) return std::nullopt;
        hw::DatosSensores r;
        if (d->cpu) {
            hw::CpuSensores c;
            c.marca = d->cpu->marca;
            // The values are matched by position, and the timings share one type, so a swapped
            // pair would compile and mislabel them.
            if (const auto& m = d->cpu->ram)
                c.ram = hw::RamSensores{m->ddr5, m->mts, m->cl, m->trcd, m->trp, m->tras};
            r.cpu = std::move(c);
        }
        return r;
    }

private:
    std::shared_ptr<gpu_extra::Memoria> lecturas_;
};

}  // namespace

std::shared_ptr<hw::ServicioSensores> servicio_sensores(std::shared_ptr<gpu_extra::Memoria> lecturas) {
    return std::make_shared<ServicioReal>(std::move(lecturas));
}

void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Entorno> e,
              std::shared_ptr<Guardado> guardado, std::shared_ptr<gpu_extra::Memoria> lecturas) {
    c.anotar("hw", "sensores_entorno", e);
    // Hidden or minimised, the application answers other windows from the last status without
    // waking the service.
    d.asincrono("sensores_avanzados", [e, guardado](puente::Llamada&) -> nucleo::Resultado<Json> {
        // With nothing saved yet, even a hidden window falls through and asks the service.
        if (!e->principal_a_la_vista())
            if (auto g = estado_guardado(*guardado)) return a_json(*g);
        return a_json(estado(*guardado, e->tienda()));
    });
    // A failed or cancelled run returns before estado is reached, so the saved status stays as it
    // was; the same holds for removal below.
    d.asincrono("sensores_avanzados_activar", [e, guardado, lecturas](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = activar(*e, *guardado, *lecturas);
        if (!r) return r.error();
        return a_json(*r);
    });
    d.asincrono("sensores_avanzados_quitar", [e, guardado, lecturas](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = quitar(*e, *guardado, *lecturas);
        if (!r) return r.error();
        return a_json(*r);
    });
}

}  // namespace sensores_instalar
