#pragma once
// A Google Drive account linked before the application starts, on the cloud fake: the account
// as the link read it (5.4 GB of its 16.1 GB in use, on the service and here alike) and the
// application's folder already on the Drive, whose index knows a second machine of the account,
// SOBREMESA, seen five days before the machine's clock. For the programs that link the cloud area.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "nube/indice.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace apoyo {

inline constexpr const char* kEsteEquipo = "5f0c2a9e41d7b386";
inline constexpr const char* kSobremesa = "a1b2c3d4e5f60718";

inline std::uint64_t segundos_de(plataforma::prueba::Maquina& m) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(m.reloj().ahora().time_since_epoch()).count());
}

inline void enlazar_drive(NubeFalsa& nube, plataforma::prueba::Maquina& m) {
    for (const auto& [k, v] : nube.variables()) m.variable(k, v);
    nube.cuenta("google", "acceso", "renovar");
    nube.cuerpo("GET", "/drive/v3/about",
                Json{{"user", {{"displayName", "Ana Pérez"}, {"emailAddress", "ana@gmail.com"}}},
                     {"storageQuota", {{"usage", "5400000000"}, {"limit", "16106127360"}}}});
    Json token = supabase::Token{supabase::Proveedor::google, "acceso", "renovar", segundos_de(m) + 36000};
    const supabase::Cuenta cuenta{"ana@gmail.com", 5'400'000'000, 16'106'127'360};
    escribir(*nucleo::carpeta_datos() / "nube.json",
             nucleo::json::escribir(Json{{"token", token}, {"cuenta", cuenta}, {"equipo_id", kEsteEquipo}}));
    // The application's folder exists on the Drive before it starts, as on any account already
    // in use: otherwise its first upload and a fixture could each make one of the same name.
    nube::proveedores::Indice indice;
    indice.equipos[kSobremesa] = nube::Equipo{"SOBREMESA", segundos_de(m) - 5 * 86400};
    auto texto = nube::serializar_indice(indice);
    ASSERT_TRUE(texto) << texto.mensaje();
    nube.poner("google", nube::kArchivoIndice, *texto);
}

}  // namespace apoyo
