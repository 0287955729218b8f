#include "uninstall/zib_remove.h"

#include "platform/real/library.h"
#include "platform/services.h"

#include <cstdint>
#include <optional>

namespace {

// The uninstaller knows nothing of the platform: the library brings its own for the
// length of a call, unless the program that loaded it installed one.
template <typename Work>
int withPlatform(Work work)
{
    std::optional<plat::real::LibraryBackend> own;
    if (!plat::installed()) {
        own.emplace();
    }
    return work();
}

} // namespace

extern "C" {

// The owner window and the other two arguments are not used.
__attribute__((visibility("default"))) std::int32_t UninstInitialize(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return withPlatform(ZibRemove::uninstInitialize);
}

__attribute__((visibility("default"))) std::int32_t UninstUnInitialize(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return withPlatform(ZibRemove::uninstUnInitialize);
}

}
