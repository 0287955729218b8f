#include "platform/real/posix.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace plat::real {
namespace {

constexpr std::string_view restoreRequest = "restore";
// How long the listener waits for a connected copy to send its request.
constexpr int requestWaitMs = 1000;

// The abstract socket address of a key, one per user so that users do not restore
// each other's windows. Its length goes with it: abstract names are not terminated.
socklen_t socketAddress(const std::string& key, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::string name = key + "." + std::to_string(::getuid());
    const std::size_t room = sizeof(address.sun_path) - 1;
    if (name.size() > room) {
        name.erase(0, name.size() - room);
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

std::string lockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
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

bool LockFileInstance::claim(std::string_view name)
{
    const std::string key = instanceKey(name);
    const std::string path = lockFolder() + "/" + key + ".lock";
    const int lock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        // Without a lock file nothing can tell whether another copy runs; let this one run.
        debug_.setLastError(static_cast<std::uint32_t>(errno));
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
    const socklen_t length = socketAddress(key, address);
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
    const socklen_t length = socketAddress(instanceKey(name), address);
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
        return false;
    }
    bool delivered = ::connect(peer, reinterpret_cast<sockaddr*>(&address), length) == 0
                     && ::send(peer, restoreRequest.data(), restoreRequest.size(), MSG_NOSIGNAL)
                            == static_cast<ssize_t>(restoreRequest.size());
    if (!delivered) {
        debug_.setLastError(static_cast<std::uint32_t>(errno));
    }
    ::close(peer);
    return delivered;
}

} // namespace plat::real
