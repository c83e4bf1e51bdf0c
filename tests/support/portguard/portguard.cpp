// Linked into every test program: a connection to the services' default
// ports (the machine's own, where a real service may run) is refused here,
// and the program then ends with a failure. Tests reach only ports of their
// own (closedPort(), a stand-in's).
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

std::atomic_bool g_reachedDefaultPort{false};

unsigned portOf(const sockaddr *address)
{
    if (!address)
        return 0;
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
    return 0;
}

// Runs as the program exits, after the test's own objects (and the child
// processes they stop) are gone: an abort there would leave children
// holding the test's output open.
struct ExitCheck
{
    ~ExitCheck()
    {
        if (g_reachedDefaultPort)
            ::_exit(1);
    }
} g_exitCheck;

} // namespace

extern "C" int connect(int fd, const sockaddr *address, socklen_t length)
{
    const unsigned port = portOf(address);
    if (port == 9080 || port == 30000) {
        std::fprintf(stderr, "FAIL! a test connected to the default service port %u: give it a port of its own"
                             " (closedPort(), initTestFolders())\n", port);
        g_reachedDefaultPort = true;
        errno = ECONNREFUSED;
        return -1;
    }
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, address, length);
}
