// A stand-in uninstaller: loads the clean-up library given first and calls its two
// exports, as an uninstaller does; the rest of the command line is the library's to read.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

using Export = std::int32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zib_remove_host <library> [arguments]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    const auto initialize = reinterpret_cast<Export>(dlsym(library, "UninstInitialize"));
    const auto unInitialize = reinterpret_cast<Export>(dlsym(library, "UninstUnInitialize"));
    if (initialize == nullptr || unInitialize == nullptr) {
        std::fprintf(stderr, "exports missing\n");
        return 4;
    }
    const std::int32_t first = initialize(0, 0, 0);
    const std::int32_t second = unInitialize(0, 0, 0);
    std::printf("%d %d\n", first, second);
    dlclose(library);
    return 0;
}
