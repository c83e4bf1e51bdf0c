// Throughput of the service library: file_finger against md5sum, and the
// audio upload of subtitle_audio against a plain TCP copy on loopback.
//
//   bench_svc [--finger-mib N] [--wav-seconds S] [--dir PATH]
//
// Defaults: a 1 GiB file and a 2-hour 16 kHz mono 16-bit WAV (230 MB).
// Every ratio is the median of paired runs, the order of the sides swapped
// every round (pairedruns.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pairedruns.h"
#include "quvexasvc.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeFile(const std::string &path, const std::string &head, uint64_t bodyBytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        exit(1);
    }
    fwrite(head.data(), 1, head.size(), f);
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = 2463534242u;
    while (bodyBytes > 0) {
        for (auto &b : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        size_t n = bodyBytes < block.size() ? static_cast<size_t>(bodyBytes) : block.size();
        fwrite(block.data(), 1, n, f);
        bodyBytes -= n;
    }
    fclose(f);
}

// Reads the whole file once so that every timed run reads from the page cache.
void warmCache(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
}

std::string wavHeader(uint32_t dataBytes)
{
    std::string h;
    auto u32 = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&h](uint16_t v) {
        h.push_back(static_cast<char>(v));
        h.push_back(static_cast<char>(v >> 8));
    };
    h += "RIFF";
    u32(36 + dataBytes);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    h += "data";
    u32(dataBytes);
    return h;
}

int listenLoopback(int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    listen(fd, 4);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

bool readExact(int fd, char *buffer, size_t n)
{
    while (n > 0) {
        ssize_t got = recv(fd, buffer, n, 0);
        if (got <= 0)
            return false;
        buffer += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool drain(int fd, uint64_t n)
{
    std::vector<char> buffer(1 << 20);
    while (n > 0) {
        size_t want = n < buffer.size() ? static_cast<size_t>(n) : buffer.size();
        ssize_t got = recv(fd, buffer.data(), want, 0);
        if (got <= 0)
            return false;
        n -= static_cast<uint64_t>(got);
    }
    return true;
}

std::string header(uint32_t command, int32_t status, uint32_t hasBody, int32_t length)
{
    std::string h;
    for (uint32_t v : { 7099u, 1u, command, static_cast<uint32_t>(status), hasBody,
                        static_cast<uint32_t>(length) })
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(v >> (8 * i)));
    return h;
}

void sendAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The receiving side of one recognition job: acknowledges offset 0, takes the
// audio and answers with a one-line result.
void serveAudioJob(int listenFd, uint64_t audioBytes)
{
    int fd = accept(listenFd, nullptr, nullptr);
    char head[24];
    if (!readExact(fd, head, sizeof head)) {
        close(fd);
        return;
    }
    int32_t length;
    memcpy(&length, head + 20, 4);
    std::vector<char> body(static_cast<size_t>(length));
    readExact(fd, body.data(), body.size());
    sendAll(fd, header(106, 0, 0, 0));
    drain(fd, audioBytes);
    const std::string result = "1\n00:00:00,000 --> 00:00:01,000\nx\n";
    sendAll(fd, header(106, 0, 1, static_cast<int32_t>(result.size())) + result);
    close(fd);
}

double timeAudioUpload(const std::string &wav, uint64_t wavBytes, int seconds)
{
    int port = 0;
    int listenFd = listenLoopback(&port);
    std::thread server(serveAudioJob, listenFd, wavBytes);
    struct Counter {
        long calls = 0;
    } counter;
    ProgressRecord record{ nullptr, &counter };
    AudioJobInfo info{ seconds, "bench.wav", static_cast<int>(wavBytes), "unknown", &record,
                       [](ProgressRecord *r) { static_cast<Counter *>(r->user)->calls++; } };
    auto start = Clock::now();
    ServiceContext *ctx = subtitle_start("127.0.0.1", port);
    char *result = nullptr;
    int rc = subtitle_audio(ctx, "bench", "session", wav.c_str(), nullptr, &info, &result);
    double elapsed = secondsSince(start);
    if (rc != 0)
        fprintf(stderr, "subtitle_audio failed: %d\n", errnum);
    subtitle_end(ctx);
    server.join();
    close(listenFd);
    return elapsed;
}

double timePlainCopy(const std::string &path, uint64_t bytes)
{
    int port = 0;
    int listenFd = listenLoopback(&port);
    std::thread receiver([listenFd, bytes] {
        int fd = accept(listenFd, nullptr, nullptr);
        drain(fd, bytes);
        sendAll(fd, "k");
        close(fd);
    });
    auto start = Clock::now();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    int file = open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(64 * 1024);
    ssize_t n;
    while ((n = read(file, buffer.data(), buffer.size())) > 0) {
        for (ssize_t done = 0; done < n;) {
            ssize_t sent = send(fd, buffer.data() + done, static_cast<size_t>(n - done), 0);
            if (sent <= 0)
                break;
            done += sent;
        }
    }
    close(file);
    char ack;
    recv(fd, &ack, 1, 0);
    double elapsed = secondsSince(start);
    close(fd);
    receiver.join();
    close(listenFd);
    return elapsed;
}

double timeFinger(const std::string &path)
{
    auto start = Clock::now();
    char *finger = file_finger(path.c_str());
    double elapsed = secondsSince(start);
    free(finger);
    return elapsed;
}

double timeMd5sum(const std::string &path)
{
    auto start = Clock::now();
    std::string command = "md5sum '" + path + "' > /dev/null";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "md5sum failed\n");
    return secondsSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    uint64_t fingerMiB = 1024;
    int wavSeconds = 7200;
    const char *tmp = getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    int runs = kPairs;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--finger-mib")
            fingerMiB = strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--wav-seconds")
            wavSeconds = atoi(argv[i + 1]);
        else if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--runs")
            runs = std::max(kPairs, atoi(argv[i + 1]));
    }

    const std::string big = dir + "/bench_svc_finger.bin";
    writeFile(big, {}, fingerMiB << 20);
    warmCache(big);
    const PairedTimes finger = runPairs(runs, [&] { return timeFinger(big); }, [&] { return timeMd5sum(big); });
    const double fingerMs = spreadOf(finger.project).median;
    const double md5Ms = spreadOf(finger.anchor).median;
    printf("file_finger  %llu MiB: %.3f s (%.0f MiB/s, median)\n", static_cast<unsigned long long>(fingerMiB),
           fingerMs, static_cast<double>(fingerMiB) / fingerMs);
    printf("md5sum       %llu MiB: %.3f s (%.0f MiB/s, median)\n", static_cast<unsigned long long>(fingerMiB), md5Ms,
           static_cast<double>(fingerMiB) / md5Ms);
    printf("ratio file_finger/md5sum speed: ");
    printSpread(finger.speedRatio());
    printf(" (target >= 0.90)\n");
    unlink(big.c_str());

    const uint32_t dataBytes = static_cast<uint32_t>(wavSeconds) * 32000u;
    const std::string wav = dir + "/bench_svc_audio.wav";
    writeFile(wav, wavHeader(dataBytes), dataBytes);
    const uint64_t wavBytes = 44ull + dataBytes;
    warmCache(wav);
    // Each round times the four, forwards or backwards.
    std::vector<double> upload, copy, wavMd5sum, wavFinger;
    std::vector<double> copySpeed, toFloor, streaming;
    for (int round = 0; round < runs; ++round) {
        double u = 0, c = 0, m = 0, f = 0;
        const auto time = [&](int which) {
            switch (which) {
            case 0: u = timeAudioUpload(wav, wavBytes, wavSeconds); break;
            case 1: c = timePlainCopy(wav, wavBytes); break;
            case 2: m = timeMd5sum(wav); break;
            default: f = timeFinger(wav); break;
            }
        };
        for (int k = 0; k < 4; ++k)
            time(round % 2 ? 3 - k : k);
        upload.push_back(u);
        copy.push_back(c);
        wavMd5sum.push_back(m);
        wavFinger.push_back(f);
        copySpeed.push_back(c / u);
        toFloor.push_back(u / (m + c));
        streaming.push_back(c / (u - f));
    }
    const double mb = static_cast<double>(wavBytes) / 1e6;
    const double uploadS = spreadOf(upload).median, copyS = spreadOf(copy).median;
    printf("subtitle_audio %.0f MB: %.3f s (%.0f MB/s), of which fingerprint ~%.3f s (medians)\n", mb, uploadS,
           mb / uploadS, spreadOf(wavFinger).median);
    printf("plain TCP copy %.0f MB: %.3f s (%.0f MB/s)\n", mb, copyS, mb / copyS);
    printf("ratio subtitle_audio/plain copy speed: ");
    printSpread(spreadOf(copySpeed), "", "rounds");
    printf(" (target >= 0.20)\n");
    // The request needs the whole file's MD5 before the audio goes out, so the
    // floor is md5sum of the file followed by a plain copy.
    printf("md5sum %.0f MB: %.3f s; floor md5sum + plain copy %.3f s (medians)\n", mb, spreadOf(wavMd5sum).median,
           spreadOf(wavMd5sum).median + copyS);
    printf("ratio subtitle_audio/(md5sum + plain copy) time: ");
    printSpread(spreadOf(toFloor), "", "rounds");
    printf(" (target <= 1.25)\n");
    // The request carries the audio's MD5, so every job digests the file before
    // streaming it; the streaming part alone:
    printf("ratio streaming only (upload minus fingerprint)/plain copy speed: ");
    printSpread(spreadOf(streaming), "", "rounds");
    printf("\n");
    unlink(wav.c_str());
    return 0;
}
