// The readers of the system's small texts on arbitrary bytes; the first byte picks
// one: the registry file (what parses writes back the same and parses again), the
// XDG "user-dirs.dirs", the mount table, an ISO 9660 volume's descriptors,
// ZIB_DRIVES, and the octal and label escapes of a mount field and a label's name.
// None reads outside its bytes.
#include <platform/drive_list.h>
#include <platform/real/posix.h>
#include <platform/registry.h>
#include <platform/user_folders.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

constexpr std::size_t maxLabelName = 255;   // a file name's longest

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "config_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 6) {
    case 0: {
        plat::MemoryRegistry registry;
        if (registry.parse(text)) {
            const std::string written = registry.text();
            plat::MemoryRegistry again;
            check(again.parse(written), "the written registry does not parse");
            check(again.text() == written, "the registry changed on the way");
        }
        break;
    }
    case 1:
        plat::desktopFromUserDirs(text, "/home/kid");
        plat::userDirFromUserDirs(text, "XDG_DOCUMENTS_DIR", "/home/kid");
        break;
    case 2:
        for (const plat::real::OpticalMount& mount : plat::real::parseOpticalMounts(text)) {
            check(!mount.mountPoint.empty(), "a mount without its folder");
        }
        break;
    case 3:
        plat::real::isoVolumeLabel(std::span<const unsigned char>(data + 1, size - 1));
        break;
    case 4:
        for (const plat::Drive& drive : plat::parseDriveList(text)) {
            check(!drive.root.empty() && drive.root.back() == '/', "a drive root without its separator");
        }
        break;
    default:
        // A field of the mount table; a name in the folder of disc labels.
        plat::real::decodeMountEscapes(text);
        plat::real::decodeLabelEscapes(text.substr(0, maxLabelName));
        break;
    }
    return 0;
}
