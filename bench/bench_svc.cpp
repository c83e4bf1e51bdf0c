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

// Writes head and then bodyBytes pseudo-random bytes; ends the program if the file cannot be
// opened. The seed is fixed, so every run of the bench works on the same content.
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
        // The generator's state carries on from block to block, so the file does not repeat one
        // block. Its start must not be 0: shifts and xors would then yield nothing but zeros.
        for (auto &b : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        // The last block is cut to what is left: 230,400,000 bytes take 219 full blocks and one of
        // 761,856.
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

// Builds the 44-byte header of a PCM WAV file, low byte first on any machine because the numbers
// are split by shifts. The RIFF size leaves out the first 8 bytes, hence 36 + dataBytes; 32000 is
// the byte rate, 16000 samples of 2 bytes.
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

// Binding to port 0 lets the system choose a free port, which getsockname then reports. The socket
// already listens on return, so a client may connect before the server thread has reached accept.
// The caller closes it.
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

// TCP may deliver a message in pieces, so this reads on until n bytes are in. False means the peer
// closed or an error came first, and the buffer is then only partly filled.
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

// Discards n bytes. Each read is capped at what is left, so bytes sent after them stay in the
// socket.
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

// Six 32-bit fields, low byte first, make 24 bytes. The length comes last, at offset 20, which is
// also where serveAudioJob reads it from a request. A negative status keeps its bit pattern
// through the cast.
std::string header(uint32_t command, int32_t status, uint32_t hasBody, int32_t length)
{
    std::string h;
    for (uint32_t v : { 7099u, 1u, command, static_cast<uint32_t>(status), hasBody,
                        static_cast<uint32_t>(length) })
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(v >> (8 * i)));
    return h;
}

// send may take fewer bytes than offered, so the loop goes on behind those already taken. On an
// error it gives up without reporting it.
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

// When the receiving side of an upload saw each step, on the bench's clock.
struct UploadTimes {
    double total = 0;     // subtitle_audio's call, start to end
    double toRequest = 0; // start until the request was in (the digest of the audio on the way)
    double streaming = 0; // acknowledgement sent until the last audio byte was in
};

// The receiving side of one recognition job: acknowledges offset 0, takes the
// audio and answers with a one-line result, noting when each step was done.
void serveAudioJob(int listenFd, uint64_t audioBytes, Clock::time_point *requestIn,
                   Clock::time_point *acknowledged, Clock::time_point *audioIn)
{
    int fd = accept(listenFd, nullptr, nullptr);
    char head[24];
    if (!readExact(fd, head, sizeof head)) {
        close(fd);
        return;
    }
    int32_t length;
    memcpy(&length, head + 20, 4);
    // The body has to be read to its end before the audio: drain below only counts bytes and would
    // take the rest of the body for audio.
    std::vector<char> body(static_cast<size_t>(length));
    readExact(fd, body.data(), body.size());
    *requestIn = Clock::now();
    sendAll(fd, header(106, 0, 0, 0));
    *acknowledged = Clock::now();
    drain(fd, audioBytes);
    *audioIn = Clock::now();
    const std::string result = "1\n00:00:00,000 --> 00:00:01,000\nx\n";
    sendAll(fd, header(106, 0, 1, static_cast<int32_t>(result.size())) + result);
    close(fd);
}

// Runs one upload against serveAudioJob on a thread of this process. Both sides read the same
// steady clock, so the receiver's times can be set against the sender's start. They are read only
// after server.join(), when the thread has finished writing them.
UploadTimes timeAudioUpload(const std::string &wav, uint64_t wavBytes, int seconds)
{
    int port = 0;
    int listenFd = listenLoopback(&port);
    Clock::time_point requestIn, acknowledged, audioIn;
    std::thread server(serveAudioJob, listenFd, wavBytes, &requestIn, &acknowledged, &audioIn);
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
    UploadTimes times;
    // The clock stops when the call returns; ending the context and joining the server thread are
    // not counted.
    times.total = secondsSince(start);
    if (rc != 0)
        fprintf(stderr, "subtitle_audio failed: %d\n", errnum);
    subtitle_end(ctx);
    server.join();
    close(listenFd);
    times.toRequest = std::chrono::duration<double>(requestIn - start).count();
    times.streaming = std::chrono::duration<double>(audioIn - acknowledged).count();
    return times;
}

// Sends the same bytes as the upload, without the service's protocol. The receiver answers with
// one byte once it has them all, and the clock stops at that byte; otherwise the time would end
// while data still sat in the socket buffers.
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

// The time includes starting a shell and md5sum itself, which weighs less the larger the file is.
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
    // Options come as pairs of name and value, hence the step of 2. An unknown name is skipped
    // with its value, and a last word without a value is ignored.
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
    // Both medians are in seconds, the unit timeFinger and timeMd5sum return: 1024 MiB in 2 s
    // prints as 512 MiB/s.
    const double fingerMs = spreadOf(finger.project).median;
    const double md5Ms = spreadOf(finger.anchor).median;
    printf("file_finger  %llu MiB: %.3f s (%.0f MiB/s, median)\n", static_cast<unsigned long long>(fingerMiB),
           fingerMs, static_cast<double>(fingerMiB) / fingerMs);
    printf("md5sum       %llu MiB: %.3f s (%.0f MiB/s, median)\n", static_cast<unsigned long long>(fingerMiB), md5Ms,
           static_cast<double>(fingerMiB) / md5Ms);
    const Spread fingerRatio = finger.speedRatio();
    printf("ratio file_finger/md5sum speed: ");
    printSpread(fingerRatio);
    printf(" (target >= 0.90: %s)\n", fingerRatio.median >= 0.90 ? "met" : "MISSED");
    // Removed before the WAV is written, so the disk need not hold both files at once.
    unlink(big.c_str());

    // One second is 16,000 samples of 2 bytes, so 7,200 s make 230,400,000 bytes. With the header
    // the file has 230,400,044, the count both receivers wait for.
    const uint32_t dataBytes = static_cast<uint32_t>(wavSeconds) * 32000u;
    const std::string wav = dir + "/bench_svc_audio.wav";
    writeFile(wav, wavHeader(dataBytes), dataBytes);
    const uint64_t wavBytes = 44ull + dataBytes;
    warmCache(wav);
    // Each round times the four, forwards or backwards. The floor is one run
    // of md5sum followed by a plain copy: the request needs the whole file's
    // MD5 before the audio goes out.
    std::vector<double> upload, toRequest, streamingTime, copy, wavMd5sum, floorTime;
    std::vector<double> copySpeed, toFloor, streaming;
    for (int round = 0; round < runs; ++round) {
        UploadTimes u;
        double c = 0, m = 0, f = 0;
        // Stores each time in this round's own variable, so the order of the runs can change while
        // the ratios below still find their values.
        const auto time = [&](int which) {
            switch (which) {
            case 0: u = timeAudioUpload(wav, wavBytes, wavSeconds); break;
            case 1: c = timePlainCopy(wav, wavBytes); break;
            case 2: m = timeMd5sum(wav); break;
            default: {
                // Timed from outside as one stretch, so setting up and closing the copy's sockets
                // counts too; the results of cases 1 and 2 are not reused.
                auto start = Clock::now();
                timeMd5sum(wav);
                timePlainCopy(wav, wavBytes);
                f = secondsSince(start);
            }
            }
        };
        // Even rounds run 0, 1, 2, 3 and odd ones 3, 2, 1, 0, so a machine that slows down during
        // a round does not burden the same measurement each time.
        for (int k = 0; k < 4; ++k)
            time(round % 2 ? 3 - k : k);
        upload.push_back(u.total);
        toRequest.push_back(u.toRequest);
        streamingTime.push_back(u.streaming);
        copy.push_back(c);
        wavMd5sum.push_back(m);
        floorTime.push_back(f);
        // Ratios are formed within a round, where both sides met similar conditions, so their
        // median can differ from the quotient of the printed medians. The bytes are the same, so
        // copy time over upload time is a speed ratio: 0.2 s against 1 s gives 0.20.
        copySpeed.push_back(c / u.total);
        // Here the upload's time is on top, so lower is better: 1.2 s against a floor of 1 s gives
        // 1.2.
        toFloor.push_back(u.total / f);
        streaming.push_back(c / u.streaming);
    }
    // Decimal megabytes, 230 for the default file, while the file_finger part above counts in MiB.
    const double mb = static_cast<double>(wavBytes) / 1e6;
    const double uploadS = spreadOf(upload).median, copyS = spreadOf(copy).median;
    printf("subtitle_audio %.0f MB: %.3f s (%.0f MB/s); request in after %.3f s (the audio's digest), audio "
           "streamed in %.3f s, as the receiver saw them (medians)\n",
           mb, uploadS, mb / uploadS, spreadOf(toRequest).median, spreadOf(streamingTime).median);
    printf("plain TCP copy %.0f MB: %.3f s (%.0f MB/s)\n", mb, copyS, mb / copyS);
    const Spread copyRatio = spreadOf(copySpeed);
    printf("ratio subtitle_audio/plain copy speed: ");
    printSpread(copyRatio, "", "rounds");
    printf(" (target >= 0.20: %s)\n", copyRatio.median >= 0.20 ? "met" : "MISSED");
    printf("md5sum %.0f MB: %.3f s; md5sum then plain copy, one run: %.3f s (medians)\n", mb,
           spreadOf(wavMd5sum).median, spreadOf(floorTime).median);
    const Spread floorRatio = spreadOf(toFloor);
    printf("ratio subtitle_audio/(md5sum then plain copy) time: ");
    printSpread(floorRatio, "", "rounds");
    printf(" (target <= 1.25: %s)\n", floorRatio.median <= 1.25 ? "met" : "MISSED");
    // The streaming part alone, as the receiver timed it, against the copy.
    printf("ratio streaming only (receiver's time from acknowledgement to last byte)/plain copy speed: ");
    // Printed for information; unlike the other ratios it has no target.
    printSpread(spreadOf(streaming), "", "rounds");
    printf("\n");
    unlink(wav.c_str());
    return 0;
}
