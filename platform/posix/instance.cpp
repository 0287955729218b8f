#include "platform/real/posix.h"

#include "platform/text_encoding.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace plat::real {
namespace {

constexpr std::string_view restoreRequest = "restore";
// How long the listener waits for a connected copy to send its request.
constexpr int requestWaitMs = 1000;

// The abstract socket address of a lock file, one per user and lock, so that
// copies of other users or in other scopes do not restore each other's windows.
// Its length goes with it: abstract names are not terminated.
socklen_t socketAddress(const std::string& lockPath, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : lockPath) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    const std::string name = std::string("zib-") + hex + "." + std::to_string(::getuid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A folder that only this user can write to: owned by the user, a real folder,
// not writable by group or others.
bool ownFolder(const std::string& folder)
{
    struct stat info {};
    return !folder.empty() && folder[0] == '/' && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder (and what is missing above it) for this user alone.
bool makeOwnFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    return ownFolder(folder);
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty() || home[0] != '/') {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
            home = entry->pw_dir;
        }
    }
    return home;
}

void closeQuietly(int fd)
{
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

std::string instanceKey(std::string_view name)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string key = "zib-";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        key += digits[byte >> 4];
        key += digits[byte & 15];
    }
    return key;
}

// The socket of a claimed name and the thread that answers it. A pipe wakes the
// thread when the listener is torn down.
struct LockFileInstance::Listener {
    int socket = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread thread;

    ~Listener()
    {
        if (thread.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &stop, 1);
            thread.join();
        }
        closeQuietly(socket);
        closeQuietly(wakeRead);
        closeQuietly(wakeWrite);
    }

    void serve(const std::function<void()>& onRestore) const
    {
        for (;;) {
            pollfd waits[2] = {{socket, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (waits[1].revents != 0) {
                return;
            }
            if ((waits[0].revents & POLLIN) == 0) {
                continue;
            }
            const int peer = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                continue;
            }
            if (readRequest(peer) && onRestore) {
                onRestore();
            }
            ::close(peer);
        }
    }

    static bool readRequest(int peer)
    {
        std::string request;
        char buffer[16];
        while (request.size() < restoreRequest.size()) {
            pollfd wait = {peer, POLLIN, 0};
            if (::poll(&wait, 1, requestWaitMs) <= 0) {
                return false;
            }
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        return request == restoreRequest;
    }
};

LockFileInstance::LockFileInstance(Debug& debug, std::function<void()> onRestore)
    : debug_(debug)
    , onRestore_(std::move(onRestore))
{
}

LockFileInstance::~LockFileInstance() = default;

std::string instanceLockFolder()
{
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (ownFolder(runtime)) {
        return runtime;
    }
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = homeFolder();
        cache = home.empty() || home[0] != '/' ? std::string() : home + "/.cache";
    }
    if (!cache.empty() && makeOwnFolder(cache + "/zib")) {
        return cache + "/zib";
    }
    const std::string temporary = "/tmp/zib-" + std::to_string(::getuid());
    return makeOwnFolder(temporary) ? temporary : std::string();
}

std::string displaySession()
{
    std::string display = environment("DISPLAY");
    if (display.empty()) {
        display = environment("WAYLAND_DISPLAY");
    } else {
        // ":1" and ":1.0" are one display: the screen number is dropped.
        const std::size_t colon = display.rfind(':');
        const std::size_t dot = colon == std::string::npos ? std::string::npos : display.find('.', colon);
        if (dot != std::string::npos) {
            display.erase(dot);
        }
    }
    std::string session;
    for (const char c : display) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        session += plain ? c : '_';
    }
    return session;
}

std::string instanceLockPath(std::string_view name)
{
    const std::string folder = instanceLockFolder();
    if (folder.empty()) {
        return {};
    }
    const std::string session = displaySession();
    return folder + "/" + instanceKey(name) + (session.empty() ? "" : "@" + session) + ".lock";
}

bool LockFileInstance::claim(std::string_view name)
{
    const std::string path = instanceLockPath(name);
    const int lock = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        // Without a lock file nothing can tell whether another copy runs; let this one run.
        debug_.setLastError(static_cast<std::uint32_t>(path.empty() ? ENOENT : errno));
        return true;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
        ::close(lock);
        return false;
    }
    // The lock descriptor stays open until the process ends, like the claim itself.

    auto listener = std::make_unique<Listener>();
    sockaddr_un address;
    const socklen_t length = socketAddress(path, address);
    int wake[2];
    listener->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->socket < 0 || ::bind(listener->socket, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener->socket, 4) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
        // The claim holds; only restoring this copy's window from another one is lost.
        debug_.setLastError(static_cast<std::uint32_t>(errno));
        return true;
    }
    listener->wakeRead = wake[0];
    listener->wakeWrite = wake[1];
    const Listener* serving = listener.get();
    listener->thread = std::thread([serving, this] { serving->serve(onRestore_); });
    listeners_.push_back(std::move(listener));
    return true;
}

bool LockFileInstance::askToRestore(std::string_view name)
{
    sockaddr_un address;
    const socklen_t length = socketAddress(instanceLockPath(name), address);
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool delivered = peer >= 0 && ::connect(peer, reinterpret_cast<sockaddr*>(&address), length) == 0
                           && ::send(peer, restoreRequest.data(), restoreRequest.size(), MSG_NOSIGNAL)
                                  == static_cast<ssize_t>(restoreRequest.size());
    if (!delivered) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
    }
    if (peer >= 0) {
        ::close(peer);
    }
    // What a user who starts a second copy sees: why no window comes.
    std::string display = environment("DISPLAY");
    if (display.empty()) {
        display = environment("WAYLAND_DISPLAY");
    }
    std::fprintf(stderr, "%s already runs for this user%s%s; %s.\n", cp1251ToUtf8(name).c_str(),
                 display.empty() ? "" : " on display ", display.c_str(),
                 delivered ? "it was asked to show its window" : "it could not be asked to show its window");
    std::fflush(stderr);
    return delivered;
}

} // namespace plat::real
