#pragma once
// The machine's time zone for one test (a POSIX rule such as "CET-1" needs no zone database),
// put back when the object goes.
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

namespace apoyo {

class ZonaHoraria {
public:
    explicit ZonaHoraria(const char* zona) {
        if (const char* a = ::getenv("TZ")) anterior_ = a;
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    ~ZonaHoraria() {
        if (anterior_) ::setenv("TZ", anterior_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ZonaHoraria(const ZonaHoraria&) = delete;
    ZonaHoraria& operator=(const ZonaHoraria&) = delete;

private:
    std::optional<std::string> anterior_;
};

}  // namespace apoyo
