// The sensor service's own program, apart from the application: it runs as root under the
// service manager and carries nothing of the application but the platform layer.
#include "plataforma/servicio_sensores.hpp"

int main(int argc, char** argv) { return plataforma::servicio_sensores::principal(argc, argv); }
