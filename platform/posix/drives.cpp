#include "platform/real/posix.h"

#include "platform/drive_list.h"
#include "platform/text_encoding.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace plat::real {
namespace {

constexpr std::size_t sectorSize = 2048;
constexpr std::size_t descriptorSectors = 16;   // sectors 16..31 hold the descriptors we read
constexpr std::size_t labelOffset = 40;
constexpr std::size_t labelSize = 32;

// The fields of a line, into one vector kept for every line of a table.
void splitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > at) {
            fields.push_back(line.substr(at, stop - at));
        }
        at = stop + 1;
    }
}

bool parseDevice(std::string_view field, unsigned& major, unsigned& minor)
{
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == field.size()) {
        return false;
    }
    unsigned* part = &major;
    *part = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (i == colon) {
            part = &minor;
            *part = 0;
        } else if (field[i] >= '0' && field[i] <= '9') {
            *part = *part * 10 + static_cast<unsigned>(field[i] - '0');
        } else {
            return false;
        }
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string trimBlanks(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Joliet marks its supplementary descriptor with one of three UCS-2 escape sequences.
bool isJoliet(std::span<const unsigned char> descriptor)
{
    return descriptor[88] == '%' && descriptor[89] == '/'
           && (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E');
}

std::string jolietLabel(std::span<const unsigned char> field)
{
    std::string utf8;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        const unsigned c = (static_cast<unsigned>(field[i]) << 8) | field[i + 1];
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return trimBlanks(utf8ToCp1251(utf8));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::string decodeMountEscapes(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i > 3) {
            const char a = field[i + 1];
            const char b = field[i + 2];
            const char c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string decodeLabelEscapes(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && name.size() - i > 3 && name[i + 1] == 'x') {
            const int high = hexDigit(name[i + 2]);
            const int low = hexDigit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>((high << 4) | low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::vector<OpticalMount> parseOpticalMounts(std::string_view mountInfo)
{
    std::vector<OpticalMount> mounts;
    std::set<std::pair<unsigned, unsigned>> devices;
    std::vector<std::string_view> fields;
    while (!mountInfo.empty()) {
        const std::size_t end = mountInfo.find('\n');
        const std::string_view line = mountInfo.substr(0, end);
        mountInfo = end == std::string_view::npos ? std::string_view{} : mountInfo.substr(end + 1);

        // ID, parent ID, major:minor, root, mount point, options, optional fields, "-",
        // file system type, source, super options.
        splitFields(line, fields);
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") {
            ++separator;
        }
        if (separator + 2 >= fields.size()) {
            continue;
        }
        OpticalMount mount;
        mount.fileSystem = std::string(fields[separator + 1]);
        if (mount.fileSystem != "iso9660" && mount.fileSystem != "udf") {
            continue;
        }
        if (!parseDevice(fields[2], mount.major, mount.minor) || fields[3] != "/") {
            continue;
        }
        if (!devices.insert({mount.major, mount.minor}).second) {
            continue;
        }
        mount.mountPoint = decodeMountEscapes(fields[4]);
        mount.source = decodeMountEscapes(fields[separator + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::string isoVolumeLabel(std::span<const unsigned char> descriptors)
{
    std::string primary;
    for (std::size_t at = 0; at + sectorSize <= descriptors.size(); at += sectorSize) {
        const std::span<const unsigned char> descriptor = descriptors.subspan(at, sectorSize);
        if (descriptor[1] != 'C' || descriptor[2] != 'D' || descriptor[3] != '0' || descriptor[4] != '0'
            || descriptor[5] != '1') {
            break;
        }
        const unsigned char type = descriptor[0];
        const std::span<const unsigned char> field = descriptor.subspan(labelOffset, labelSize);
        if (type == 255) {
            break;
        }
        if (type == 2 && isJoliet(descriptor)) {
            return jolietLabel(field);
        }
        if (type == 1 && primary.empty()) {
            primary = trimBlanks(std::string(field.begin(), field.end()));
        }
    }
    return primary;
}

MountedDrives::MountedDrives(std::string mountInfoPath, std::string labelFolder)
    : mountInfoPath_(std::move(mountInfoPath))
    , labelFolder_(std::move(labelFolder))
{
}

// udev names a link in the label folder after each labelled device; the one that leads
// to the mounted device gives the label. A device that is not listed is read directly.
std::string MountedDrives::label(const OpticalMount& mount) const
{
    struct stat source{};
    const bool sourceKnown = ::stat(mount.source.c_str(), &source) == 0;
    const dev_t device = makedev(mount.major, mount.minor);
    if (DIR* folder = ::opendir(labelFolder_.c_str())) {
        std::string found;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat target{};
            if (::stat((labelFolder_ + "/" + name).c_str(), &target) != 0) {
                continue;
            }
            if ((S_ISBLK(target.st_mode) && target.st_rdev == device) || (sourceKnown && sameFile(target, source))) {
                found = utf8ToCp1251(decodeLabelEscapes(name));
                break;
            }
        }
        ::closedir(folder);
        if (!found.empty()) {
            return found;
        }
    }
    if (mount.fileSystem != "iso9660" || !sourceKnown) {
        return {};
    }
    const int fd = ::open(mount.source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::vector<unsigned char> descriptors(descriptorSectors * sectorSize);
    const ssize_t got = ::pread(fd, descriptors.data(), descriptors.size(), static_cast<off_t>(16 * sectorSize));
    ::close(fd);
    if (got <= 0) {
        return {};
    }
    descriptors.resize(static_cast<std::size_t>(got));
    return isoVolumeLabel(descriptors);
}

std::vector<Drive> MountedDrives::opticalDrives()
{
    std::vector<Drive> drives;
    std::ifstream file(mountInfoPath_);
    std::ostringstream text;
    text << file.rdbuf();
    char letter = 'D';
    for (const OpticalMount& mount : parseOpticalMounts(text.str())) {
        if (letter > 'Z') {
            break;
        }
        Drive drive;
        drive.letter = letter++;
        drive.label = label(mount);
        drive.root = mount.mountPoint;
        if (drive.root.empty() || drive.root.back() != '/') {
            drive.root += '/';
        }
        drives.push_back(std::move(drive));
    }
    if (const char* list = std::getenv("ZIB_DRIVES"); list != nullptr && letter <= 'Z') {
        for (Drive& drive : parseDriveList(list, letter)) {
            drives.push_back(std::move(drive));
        }
    }
    return drives;
}

} // namespace plat::real
