// BlueZ's answer listing the devices it manages, as serialised bytes off the bus: any bytes give
// a list, and every device read from them carries a Device ID only when the source is a known one.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/bluetooth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    for (const auto& d : plataforma::dispositivos_bluez(fuzz::texto(datos, largo))) {
        FUZZ_EXIGIR(d.fuente <= 2);
        FUZZ_EXIGIR(d.fuente != 0 || (d.vid == 0 && d.pid == 0));
        for (const auto& u : d.uuids)
            for (char c : u) FUZZ_EXIGIR(!(c >= 'A' && c <= 'Z'));
    }
    return 0;
}
