#include <cstdio>

int main() {
    std::puts("usage: tarvok-cli encrypt|decrypt [options] PATH...");
    return 0;
}
