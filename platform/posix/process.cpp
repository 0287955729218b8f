/*
 * Serves a program's requests about its own process through POSIX calls: its arguments, folders
 * and exit. When a system call fails, errno is stored through debug_ and the caller gets an empty
 * string or false.
 */
#include "platform/real/posix.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace plat::real {

PosixProcess::PosixProcess(int argc, char** argv, Debug& debug)
    : debug_(debug)
{
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        arguments_.emplace_back(argv[i]);
    }
}

std::string PosixProcess::programFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
        return {};
    }
    // readlink writes no terminator, so its return value is the only mark of where the path ends.
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "/opt/zib/run" gives "/opt/zib", while "/run" gives "/", not an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string PosixProcess::workingFolder()
{
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            debug_.setLastError(static_cast<std::uint32_t>(errno));
            return {};
        }
        // ERANGE means only that the buffer was too short: 256, then 512, and so on.
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

bool PosixProcess::changeWorkingFolder(const std::string& folder)
{
    if (::chdir(folder.c_str()) != 0) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
        return false;
    }
    return true;
}

void PosixProcess::exitNow(int code)
{
    // _exit skips the stdio flush that exit would do, so buffered output would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

} // namespace plat::real
