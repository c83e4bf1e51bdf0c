// Loopback server for the library tests: accepts connections on 127.0.0.1 with
// an ephemeral port, runs a scripted handler per connection on its own thread
// and records every byte it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svctest {

struct WireHeader {
    uint32_t magic = 0, version = 0, command = 0;
    int32_t status = 0;
    uint32_t hasBody = 0;
    int32_t length = 0;
};

inline void putU32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline uint32_t getU32(const std::string &in, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

inline std::string header(uint32_t command, int32_t status, uint32_t hasBody, int32_t length,
                          uint32_t magic = 7099, uint32_t version = 1)
{
    std::string out;
    putU32(out, magic);
    putU32(out, version);
    putU32(out, command);
    putU32(out, static_cast<uint32_t>(status));
    putU32(out, hasBody);
    putU32(out, static_cast<uint32_t>(length));
    return out;
}

// A reply packet: has_body is 1 exactly when the body is not empty.
inline std::string packet(uint32_t command, int32_t status, const std::string &body = {})
{
    return header(command, status, body.empty() ? 0 : 1, static_cast<int32_t>(body.size()))
        + body;
}

inline WireHeader parseHeader(const std::string &bytes, size_t at = 0)
{
    WireHeader h;
    h.magic = getU32(bytes, at);
    h.version = getU32(bytes, at + 4);
    h.command = getU32(bytes, at + 8);
    h.status = static_cast<int32_t>(getU32(bytes, at + 12));
    h.hasBody = getU32(bytes, at + 16);
    h.length = static_cast<int32_t>(getU32(bytes, at + 20));
    return h;
}

class Connection {
public:
    explicit Connection(int fd) : m_fd(fd) {}

    // Appends exactly n bytes to received(); false when the peer closed first.
    bool readExact(size_t n)
    {
        std::vector<char> buffer(65536);
        while (n > 0) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (poll(&pfd, 1, 20000) <= 0)
                return false;
            ssize_t got = recv(m_fd, buffer.data(), n < buffer.size() ? n : buffer.size(), 0);
            if (got <= 0)
                return false;
            m_received.append(buffer.data(), static_cast<size_t>(got));
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    // Reads one request packet (header and the body its length announces).
    bool readPacket(WireHeader *out = nullptr, std::string *body = nullptr)
    {
        size_t start = m_received.size();
        if (!readExact(24))
            return false;
        WireHeader h = parseHeader(m_received, start);
        if (out)
            *out = h;
        if (h.hasBody && h.length > 0 && !readExact(static_cast<size_t>(h.length)))
            return false;
        if (body)
            *body = m_received.substr(start + 24);
        return true;
    }

    void send(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // Sends one byte per pause, as a slow or hostile peer would; stops when
    // the other side has gone.
    void drip(const std::string &bytes, std::chrono::milliseconds pause)
    {
        for (char byte : bytes) {
            if (::send(m_fd, &byte, 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(pause);
        }
    }

    const std::string &received() const { return m_received; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::string m_received;
};

class ScriptedServer {
public:
    using Handler = std::function<void(Connection &)>;

    explicit ScriptedServer(Handler handler, int connections = 1) : m_handler(std::move(handler))
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        listen(m_listen, 16);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, connections] { serve(connections); });
    }

    ~ScriptedServer() { wait(); }

    int port() const { return m_port; }

    // Joins the server thread; afterwards received() holds what came in.
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0) {
            close(m_listen);
            m_listen = -1;
        }
    }

    std::string received(size_t connection = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return connection < m_received.size() ? m_received[connection] : std::string();
    }

private:
    void serve(int connections)
    {
        for (int i = 0; i < connections; ++i) {
            pollfd pfd{m_listen, POLLIN, 0};
            if (poll(&pfd, 1, 20000) <= 0)
                return;
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            Connection connection(fd);
            m_handler(connection);
            close(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(connection.received());
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
};

// A port on which nothing listens (bound, then closed).
inline int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A server running handler, with port set to its port; without a handler no
// server and a port on which nothing listens.
inline std::unique_ptr<ScriptedServer> serverOrNone(const ScriptedServer::Handler &handler, int &port)
{
    if (!handler) {
        port = closedPort();
        return nullptr;
    }
    auto server = std::make_unique<ScriptedServer>(handler);
    port = server->port();
    return server;
}

} // namespace svctest
