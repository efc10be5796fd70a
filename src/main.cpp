#include <cstdio>

int main() {
    std::fprintf(stderr, "[kestrun] the window shell is not part of this build yet\n");
    return 1;
}
