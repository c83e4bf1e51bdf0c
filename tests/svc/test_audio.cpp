// The recognition job conversation against a scripted loopback server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quvexasvc.h"
#include "scriptedserver.h"
#include "svctestfiles.h"

using namespace svctest;

namespace {

std::string writeFile(const std::string &name, const std::string &content)
{
    // The same name gives content back under one path, so tests with several inputs pick different
    // names for files they need at the same time.
    std::string path = tempPath(name);
    // Binary mode keeps the bytes as given, so the sizes and MD5 sums the tests expect match the
    // content. The unnamed stream is destroyed at the end of this statement, which flushes and
    // closes the file before the library opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Fills size bytes with a repeatable sequence. i * 7 alone would repeat every 256 bytes; adding i
// / 251 makes later blocks differ, so data sent from a wrong offset shows up in a comparison. Byte
// 0 is 0, byte 256 is (1792 + 1) & 0xff = 1 and byte 1024 is 4.
std::string pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

// What one call of subtitle_audio left behind, copied out so that it can be checked after the
// context has ended. The result stays empty when the library hands none back, which the failure
// rows depend on.
struct Job {
    int rc = 0;
    int code = 0;
    std::string result;
    std::vector<std::string> texts;
};

// Progress callback of the jobs. It finds its vector through the record's user pointer instead of
// a global, so parallel jobs can share this one function. The text is copied into a std::string
// and no longer depends on the record.
void collect(ProgressRecord *record)
{
    static_cast<std::vector<std::string> *>(record->user)->push_back(record->text);
}

// Runs one job from start to end on the calling thread. info is taken by value, so the progress
// pointers set here never reach the caller's struct, and one info can serve several jobs.
Job runJob(int port, const std::string &audio, const char *script, AudioJobInfo info,
           bool withProgress = true)
{
    Job job;
    // The record points into job, and info points to the record; both are locals that must stay
    // alive until subtitle_audio returns.
    ProgressRecord record{ nullptr, &job.texts };
    if (withProgress) {
        info.progress = &record;
        info.callback = collect;
    }
    ServiceContext *ctx = subtitle_start("127.0.0.1", port);
    char *result = nullptr;
    job.rc = subtitle_audio(ctx, "alice", "tok", audio.c_str(), script, &info, &result);
    // errnum is read straight after the call, on the same thread and before subtitle_end, so that
    // ending the context cannot affect the value under test.
    job.code = errnum;
    if (result)
        job.result = result;
    subtitle_end(ctx);
    return job;
}

const std::string kResult = "1\n00:00:01,000 --> 00:00:02,500\nhello\n";

// Reads the request, acknowledges with the offset, takes the streamed bytes,
// then sends the given packets.
ScriptedServer::Handler conversation(int offset, size_t streamed, std::vector<std::string> after)
{
    // Captures by copy: the handler runs on the server thread after conversation() has returned,
    // when references to its parameters would dangle.
    return [=](Connection &c) {
        if (!c.readPacket())
            return;
        // The acknowledgement carries the resume offset in the length field. has_body is 0, so no
        // body follows even though the field is not zero.
        c.send(header(106, 0, 0, offset));
        // Waits for exactly the announced stream before answering; with streamed 0 it goes on at
        // once. If the client sends too little, the handler gives up and the connection closes
        // without a result.
        if (!c.readExact(streamed))
            return;
        for (const std::string &bytes : after)
            c.send(bytes);
    };
}

// Builds the request JSON by hand, so member order, tabs and line breaks are pinned along with the
// values. Nothing is escaped here: a caller passes text in the form it has on the wire.
std::string expectedBody(const std::string &audioName, int audioSize, const std::string &audioMd5,
                         const std::string &type, int size, const std::string &sourceFinger,
                         const std::string &textName, const std::string &textMd5, int textSize,
                         const std::string &duration, int h, int m, int s)
{
    auto str = [](const std::string &k, const std::string &v) {
        return "\t\"" + k + "\":\t\"" + v + "\",\n";
    };
    auto num = [](const std::string &k, int v) {
        return "\t\"" + k + "\":\t" + std::to_string(v) + ",\n";
    };
    // The last member is written out because num() would add a comma, which may not stand before
    // the closing brace.
    return "{\n" + str("username", "alice") + str("session", "tok") + str("filename", audioName)
        + num("audio_size", audioSize) + str("fingerprint", audioMd5) + str("type", type)
        + num("size", size) + str("source_finger", sourceFinger) + str("textname", textName)
        + str("text_finger", textMd5) + num("text_size", textSize) + str("duration", duration)
        + num("hours", h) + num("minutes", m) + "\t\"seconds\":\t" + std::to_string(s) + "\n}";
}

} // namespace

TEST(Audio, ConversationAtResumeOffsets)
{
    const std::string audioBytes = pattern(3000);
    const std::string scriptBytes = "line one\nline two\n";
    const std::string audio = writeFile("job.wav", audioBytes);
    const std::string script = writeFile("job.txt", scriptBytes);
    struct Row {
        int offset;
        bool withScript;
        std::vector<std::string> texts;
    };
    // What follows the upload texts in each row. The service's "40,10" and "123,456" come back
    // with ",3" appended. The progress packet between them has an empty body and leaves no text.
    // "1,1,4" comes last, with the result.
    const std::vector<std::string> tail = { "40,10,3", "123,456,3", "1,1,4" };
    auto with = [&](std::vector<std::string> v) {
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    // An upload text holds the total, the bytes sent so far and the stage, 1 for audio and 2 for
    // script. The total counts only what is left after the offset: from 1000, 2000 bytes remain,
    // reported at 1024 and at 2000. An offset of 3000 leaves nothing, so no audio text appears.
    const Row rows[] = {
        { 0, false, with({ "3000, 1024,1", "3000, 2048,1", "3000, 3000,1" }) },
        { 1000, false, with({ "2000, 1024,1", "2000, 2000,1" }) },
        { 3000, false, with({}) },
        { 0, true, with({ "3000, 1024,1", "3000, 2048,1", "3000, 3000,1", "18, 18,2" }) },
        { 2999, true, with({ "1, 1,1", "18, 18,2" }) },
        { 3000, true, with({ "18, 18,2" }) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("offset " + std::to_string(row.offset) + (row.withScript ? " script" : ""));
        // The offset shortens the audio only; the script is sent whole. Offset 2999 with the
        // 18-byte script makes 1 + 18 = 19 bytes.
        size_t streamed = 3000 - row.offset + (row.withScript ? scriptBytes.size() : 0);
        // Status -1 marks a packet as progress and status 0 as the final result.
        ScriptedServer server(conversation(row.offset, streamed,
            { packet(106, -1, "40,10"), header(106, -1, 1, 0), packet(106, -1, "123,456"),
              packet(106, 0, kResult) }));
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, expected as "1:2:5" without leading
        // zeros and again as three numbers.
        AudioJobInfo info{ 3725, "dir\\movie.mp4", 123456, "abcdef", nullptr, nullptr };
        Job job = runJob(server.port(), audio, row.withScript ? script.c_str() : nullptr, info);
        // The server stores the received bytes after its handler has returned. Without this join,
        // received() could still give an empty string.
        server.wait();
        EXPECT_EQ(job.rc, 0);
        EXPECT_EQ(job.code, 58);
        EXPECT_EQ(job.result, kResult);
        EXPECT_EQ(job.texts, row.texts);

        const std::string got = server.received();
        // Asserted, not just expected, because parseHeader reads 24 bytes without checking the
        // length.
        ASSERT_GE(got.size(), 24u);
        WireHeader h = parseHeader(got);
        const std::string audioName = audio.substr(audio.rfind('/') + 1);
        const std::string scriptName = script.substr(script.rfind('/') + 1);
        // The single backslash of the source name must be doubled by JSON escaping, hence four in
        // the literal. Without a script its name and fingerprint are empty texts and its size is
        // 0, but the members are still there.
        std::string b = row.withScript
            ? expectedBody(audioName, 3000, md5sumOf(audio), "dir\\\\movie.mp4", 123456, "abcdef",
                           scriptName, md5sumOf(script), 18, "1:2:5", 1, 2, 5)
            : expectedBody(audioName, 3000, md5sumOf(audio), "dir\\\\movie.mp4", 123456, "abcdef",
                           "", "", 0, "1:2:5", 1, 2, 5);
        EXPECT_EQ(h.command, 6u);
        EXPECT_EQ(got.substr(0, 24), header(6, 0, 1, static_cast<int32_t>(b.size())));
        EXPECT_EQ(got.substr(24, b.size()), b);
        // After the JSON come the raw file bytes without any framing: the audio from the offset
        // on, then directly the script.
        std::string stream = got.substr(24 + b.size());
        EXPECT_EQ(stream, audioBytes.substr(row.offset) + (row.withScript ? scriptBytes : ""));
    }
}

TEST(Audio, LongAudioReportsEveryKilobyte)
{
    // Several read blocks, a resume offset off the kilobyte grid and a short
    // last chunk: every text and every byte must still come out in order.
    const size_t size = (3 << 20) + 777;
    const int offset = 5000;
    const std::string audioBytes = pattern(size);
    const std::string audio = writeFile("long.wav", audioBytes);
    // 3146505 - 5000 = 3141505 bytes are streamed: 3067 full kilobytes and a last chunk of 897
    // bytes.
    const size_t streamed = size - offset;
    ScriptedServer server(conversation(offset, streamed, { packet(106, 0, kResult) }));
    AudioJobInfo info{ 3725, "t", 1, "f", nullptr, nullptr };
    Job job = runJob(server.port(), audio, nullptr, info);
    server.wait();
    EXPECT_EQ(job.rc, 0);
    std::vector<std::string> expected;
    const std::string prefix = std::to_string(streamed) + ", ";
    // The bound is strict because the final total is added separately below; a length that is a
    // multiple of 1024 would otherwise be listed twice.
    for (size_t sent = 1024; sent < streamed; sent += 1024)
        expected.push_back(prefix + std::to_string(sent) + ",1");
    expected.push_back(prefix + std::to_string(streamed) + ",1");
    expected.push_back("1,1,4");
    EXPECT_EQ(job.texts, expected);
    const std::string got = server.received();
    ASSERT_GE(got.size(), streamed);
    // Compared as a bool so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(got.substr(got.size() - streamed) == audioBytes.substr(offset));
}

TEST(Audio, UnknownTypeAndNoProgress)
{
    const std::string audio = writeFile("plain.wav", pattern(10));
    ScriptedServer server(conversation(0, 10, { packet(106, -1, "5,1"), packet(106, 0, "r") }));
    // The null type and source fingerprint must be sent as "unknown". 59 seconds check that zero
    // hours and minutes are still written, as "0:0:59".
    AudioJobInfo info{ 59, nullptr, 0, nullptr, nullptr, nullptr };
    // Without a callback the progress packet must still be read and skipped, or the result behind
    // it would not be reached.
    Job job = runJob(server.port(), audio, nullptr, info, false);
    server.wait();
    EXPECT_EQ(job.rc, 0);
    EXPECT_TRUE(job.texts.empty());
    const std::string got = server.received();
    EXPECT_NE(got.find("\t\"type\":\t\"unknown\",\n"), std::string::npos);
    EXPECT_NE(got.find("\t\"source_finger\":\t\"unknown\",\n"), std::string::npos);
    EXPECT_NE(got.find("\t\"duration\":\t\"0:0:59\",\n"), std::string::npos);
}

TEST(Audio, OverlongServiceProgressText)
{
    const std::string audio = writeFile("long.wav", pattern(10));
    const std::string progress = std::string(10000, '7') + ",1";
    // The offset equals the file size, so no upload text is expected: one text from the service
    // and the closing one make two. The 10002 characters must arrive uncut, with ",3" behind them.
    ScriptedServer server(conversation(10, 0, { packet(106, -1, progress), packet(106, 0, "r") }));
    AudioJobInfo info{ 1, "t", 1, "f", nullptr, nullptr };
    Job job = runJob(server.port(), audio, nullptr, info);
    EXPECT_EQ(job.rc, 0);
    ASSERT_EQ(job.texts.size(), 2u);
    EXPECT_EQ(job.texts[0], progress + ",3");
}

TEST(Audio, Failures)
{
    const std::string audio = writeFile("fail.wav", pattern(3000));
    const std::string empty = writeFile("empty.wav", "");
    const std::string emptyScript = writeFile("empty.txt", "");
    // Large enough that the client should still be sending when the server closes. A short file
    // could fit into the socket buffers, and the failure would then appear only at the next read,
    // as 11 instead of 63.
    const std::string bigAudio = writeFile("big.wav", pattern(8 << 20));
    struct Row {
        const char *name;
        ScriptedServer::Handler handler; // empty: no server needed
        std::string audio;
        const char *script;
        int code;
    };
    // Sends one acknowledgement and returns, which closes the connection without reading any
    // audio.
    auto ackThen = [](std::string ack) {
        return [ack](Connection &c) {
            c.readPacket();
            c.send(ack);
        };
    };
    const std::string missing = tempPath("missing.wav");
    // The last argument of header() is the magic where one is given. An offset of 3001 is refused
    // while 3000, the file size, is a valid resume point in the test above. Rows with {} as
    // handler have no listener, so their code 10 must come from the file checks and not from a
    // conversation.
    const Row rows[] = {
        { "balance not enough", ackThen(header(106, 300, 0, 0)), audio, nullptr, 74 },
        { "other ack status", ackThen(header(106, 5, 0, 0)), audio, nullptr, 13 },
        { "ack with wrong command", ackThen(header(107, 0, 0, 0)), audio, nullptr, 14 },
        { "ack with wrong magic", ackThen(header(106, 0, 0, 0, 7098)), audio, nullptr, 14 },
        { "progress with wrong magic",
          conversation(0, 3000, { header(106, -1, 1, 3, 0) + "3,1", packet(106, 0, "r") }), audio,
          nullptr, 14 },
        { "result with wrong magic", conversation(0, 3000, { header(106, 0, 1, 1, 1) + "r" }), audio,
          nullptr, 14 },
        { "negative offset", ackThen(header(106, 0, 0, -1)), audio, nullptr, 62 },
        { "offset past the end", ackThen(header(106, 0, 0, 3001)), audio, nullptr, 62 },
        { "no ack", [](Connection &c) { c.readPacket(); }, audio, nullptr, 11 },
        { "progress without body flag", conversation(0, 3000, { header(106, -1, 0, 5) }), audio,
          nullptr, 67 },
        { "progress with unknown flag", conversation(0, 3000, { header(106, -1, 2, 0) }), audio,
          nullptr, 68 },
        { "result with empty body", conversation(0, 3000, { header(106, 0, 1, 0) }), audio,
          nullptr, 16 },
        { "result without body flag", conversation(0, 3000, { header(106, 0, 0, 5) + "abcde" }),
          audio, nullptr, 16 },
        { "engine -2", conversation(0, 3000, { packet(106, -2) }), audio, nullptr, 69 },
        { "engine -3", conversation(0, 3000, { packet(106, -3) }), audio, nullptr, 70 },
        { "engine -4", conversation(0, 3000, { packet(106, -4) }), audio, nullptr, 71 },
        { "engine -5", conversation(0, 3000, { packet(106, -5) }), audio, nullptr, 72 },
        { "engine other", conversation(0, 3000, { packet(106, 1) }), audio, nullptr, 73 },
        { "huge result length", conversation(0, 3000, { header(106, 0, 1, 0x7fffffff) }), audio,
          nullptr, 11 },
        { "closed while waiting", conversation(0, 3000, {}), audio, nullptr, 11 },
        { "closed while streaming",
          [](Connection &c) {
              c.readPacket();
              c.send(header(106, 0, 0, 0));
          },
          bigAudio, nullptr, 63 },
        { "missing audio file", [](Connection &) {}, missing, nullptr, 9 },
        { "empty audio file", {}, empty, nullptr, 10 },
        { "empty script", {}, audio, emptyScript.c_str(), 10 },
        { "missing script", {}, audio, "/nonexistent/script.txt", 10 },
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int port = 0;
        const std::unique_ptr<ScriptedServer> server = serverOrNone(row.handler, port);
        // Starts from the success code, so a failure that forgets to set errnum is noticed.
        errnum = 58;
        AudioJobInfo info{ 1, "t", 1, "f", nullptr, nullptr };
        Job job = runJob(port, row.audio, row.script, info);
        EXPECT_EQ(job.rc, -1);
        EXPECT_EQ(job.code, row.code);
        EXPECT_EQ(job.result, "");
    }
    std::string out = testing::internal::GetCapturedStdout();
    // The text is dropped, but the call is needed to end the capture and give stderr back.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("audio file too little\n"), std::string::npos);
    EXPECT_NE(out.find("text file too little\n"), std::string::npos);
}

// Progress that stops advancing fails the job once the (here shortened)
// stall limit has passed; progress that keeps advancing does not.
TEST(Audio, StalledProgressFails)
{
    using std::chrono::milliseconds;
    const std::string audio = writeFile("stall.wav", pattern(10));
    struct Row {
        const char *name;
        std::vector<std::string> bodies; // one progress packet every 100 ms
        int rc;
        int code;
    };
    auto repeated = [](const std::string &body, int count) {
        return std::vector<std::string>(static_cast<size_t>(count), body);
    };
    // Twelve packets at 100 ms take about 1.2 s, more than twice the limit of 500 ms. The job can
    // succeed only if each step forward restarts the clock.
    std::vector<std::string> advancing;
    for (int i = 1; i <= 12; ++i)
        advancing.push_back("12," + std::to_string(i));
    // Alternates "3,1" and "3,2". Every second packet is higher than the one before it, yet a
    // position reached earlier must not count as an advance.
    std::vector<std::string> backAndForth;
    for (int i = 0; i < 12; ++i)
        backAndForth.push_back(i % 2 ? "3,2" : "3,1");
    std::vector<std::string> unreadable = repeated("working", 12);
    // The short repeat lasts about 300 ms, so its result arrives before the limit although the
    // position never moves.
    const Row rows[] = {
        { "same progress forever", repeated("3,1", 12), -1, 11 },
        { "progress going back and forth", backAndForth, -1, 11 },
        { "bodies without a position", unreadable, -1, 11 },
        { "advancing progress", advancing, 0, 58 },
        { "short repeat within the limit", repeated("3,3", 3), 0, 58 },
    };
    setenv("QUVEXA_SVC_PROGRESS_LIMIT_MS", "500", 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Capturing row by reference works because the server is destroyed, and its thread joined,
        // at the end of each pass.
        ScriptedServer server([&](Connection &c) {
            if (!c.readPacket())
                return;
            // Offset 10 is the whole file, so the job goes directly to waiting for progress.
            c.send(header(106, 0, 0, 10));
            for (const std::string &body : row.bodies) {
                c.send(packet(106, -1, body));
                std::this_thread::sleep_for(milliseconds(100));
            }
            c.send(packet(106, 0, "done"));
        });
        AudioJobInfo info{ 1, "t", 1, "f", nullptr, nullptr };
        Job job = runJob(server.port(), audio, nullptr, info);
        EXPECT_EQ(job.rc, row.rc);
        EXPECT_EQ(job.code, row.code);
    }
    // The variable belongs to the process and would shorten the limit for later tests.
    unsetenv("QUVEXA_SVC_PROGRESS_LIMIT_MS");
}

TEST(Audio, ConcurrentJobsKeepTheirOwnProgress)
{
    const std::string a = writeFile("a.wav", pattern(2048));
    const std::string b = writeFile("b.wav", pattern(5000));
    // The two servers send different progress and results, so a text that lands in the wrong job
    // changes one of the lists.
    ScriptedServer serverA(conversation(0, 2048, { packet(106, -1, "1,2"), packet(106, 0, "A") }));
    ScriptedServer serverB(conversation(0, 5000, { packet(106, -1, "3,4"), packet(106, 0, "B") }));
    Job jobA, jobB;
    AudioJobInfo info{ 1, "t", 1, "f", nullptr, nullptr };
    std::thread ta([&] { jobA = runJob(serverA.port(), a, nullptr, info); });
    std::thread tb([&] { jobB = runJob(serverB.port(), b, nullptr, info); });
    // Both joins must come before the checks, since the threads write jobA and jobB without a
    // lock.
    ta.join();
    tb.join();
    EXPECT_EQ(jobA.result, "A");
    EXPECT_EQ(jobB.result, "B");
    EXPECT_EQ(jobA.texts,
              (std::vector<std::string>{ "2048, 1024,1", "2048, 2048,1", "1,2,3", "1,1,4" }));
    // 5000 bytes give five upload texts, at 1024, 2048, 3072, 4096 and 5000; the service text and
    // the closing one make seven. The assertion protects the indexing below.
    ASSERT_EQ(jobB.texts.size(), 7u);
    EXPECT_EQ(jobB.texts[4], "5000, 5000,1");
    EXPECT_EQ(jobB.texts[5], "3,4,3");
}

TEST(Audio, MissingArguments)
{
    testing::internal::CaptureStdout();
    ServiceContext *ctx = subtitle_start("127.0.0.1", 1);
    AudioJobInfo info{ 1, nullptr, 0, nullptr, nullptr, nullptr };
    char *result = nullptr;
    // Reset before each call, so that the 3 of one call cannot pass for the 3 of the next.
    errnum = 58;
    EXPECT_EQ(subtitle_audio(ctx, "u", "s", "a.wav", nullptr, nullptr, &result), -1);
    EXPECT_EQ(errnum, 3);
    errnum = 58;
    EXPECT_EQ(subtitle_audio(ctx, "u", nullptr, "a.wav", nullptr, &info, &result), -1);
    EXPECT_EQ(errnum, 3);
    errnum = 58;
    EXPECT_EQ(subtitle_audio(ctx, "u", "s", "a.wav", nullptr, &info, nullptr), -1);
    EXPECT_EQ(errnum, 3);
    subtitle_end(ctx);
    // Exactly one line per refused call, and none from starting or ending the context.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "param error\nparam error\nparam error\n");
}
