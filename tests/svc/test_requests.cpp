// Account requests against a scripted loopback server: request bytes, reply
// checks, transport failures and hostile replies.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "quvexasvc.h"
#include "scriptedserver.h"

using namespace svctest;

namespace {

// Passwords are expected on the wire as lowercase hex MD5, never as plain text. These are the sums
// of the empty text, "secret" and "password", the passwords used in the cases below.
const char kMd5Empty[] = "d41d8cd98f00b204e9800998ecf8427e";
const char kMd5Secret[] = "5eb65d433a752f20d1da4eb86c784c8a";
const char kMd5Password[] = "5f933566e6a228758725650790720349";

// The request body as the service reads it: formatted object, depth 0.
std::string body(const std::vector<std::pair<std::string, std::string>> &members)
{
    // Values go in as they are: texts must come through quoted(), numbers are passed bare. The
    // comma depends on the position, as the last member may not have one.
    std::string out = "{\n";
    for (size_t i = 0; i < members.size(); ++i) {
        out += "\t\"" + members[i].first + "\":\t" + members[i].second;
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + "}";
}

// Adds quotes but no escapes, so it suits only text without quotes, backslashes or control
// characters.
std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// Runs one request on a fresh context; the out-parameter text, if any, is
// copied before the context ends.
using Request = std::function<int(ServiceContext *, std::string *)>;

struct Outcome {
    int rc;
    int code;
    std::string out;
    bool outSet;
};

// Starts and ends a context around each request, because a context accepts only one. errnum is
// copied on the thread that made the call and before subtitle_end.
Outcome run(int port, const Request &request, const char *host = "127.0.0.1")
{
    ServiceContext *ctx = subtitle_start(host, port);
    EXPECT_NE(ctx, nullptr);
    // The marker tells a request that never wrote its text from one that reported a null pointer.
    std::string out = "<unset>";
    Outcome o;
    o.rc = request(ctx, &out);
    o.code = errnum;
    o.out = out;
    o.outSet = out != "<unset>";
    subtitle_end(ctx);
    return o;
}

// Server that reads one request and answers with the given bytes.
ScriptedServer::Handler answer(const std::string &reply)
{
    // The reply is captured by copy, as the handler outlives this function. It is sent even if
    // reading the request failed, and the connection closes right after it.
    return [reply](Connection &c) {
        c.readPacket();
        c.send(reply);
    };
}

// Makes a null pointer visible as its own text, so that "no value" and an empty value can be told
// apart.
std::string textOf(const char *p) { return p ? std::string(p) : std::string("<null>"); }

// One account command with everything needed to check both directions: the call, the exact JSON it
// must send and the code for each reply status. A reply carries the command number plus 100.
struct CommandCase {
    const char *name;
    int command;
    Request request;
    std::string expectedBody;
    int codes[7]; // statuses 0, 1, 2, 3, 4, 9, -1
};

// The tables share a pattern: 0 is success, the next statuses have their own codes, and any status
// without one gets the last code of the group. For regist, 3, 4, 9 and -1 give 45; login knows one
// status more and falls back to 25 from 9 on.
std::vector<CommandCase> commandCases()
{
    const std::string tok = "tok123";
    return {
        { "regist", 1,
          [](ServiceContext *c, std::string *) {
              return subtitle_regist(c, "alice", "secret", "a@b.c");
          },
          body({ { "username", quoted("alice") }, { "password", quoted(kMd5Secret) },
                 { "E-mail", quoted("a@b.c") } }),
          { 42, 43, 44, 45, 45, 45, 45 } },
        { "login", 2,
          [](ServiceContext *c, std::string *out) {
              char *s = nullptr;
              // The session is copied before it is freed, and it belongs to the caller. The body
              // texts of query, costlog and balance are copied too, but not freed here.
              int rc = subtitle_login(c, "alice", "", &s);
              *out = textOf(s);
              free(s);
              return rc;
          },
          body({ { "username", quoted("alice") }, { "password", quoted(kMd5Empty) } }),
          { 20, 21, 22, 23, 24, 25, 25 } },
        { "recharge", 3,
          [](ServiceContext *c, std::string *) { return subtitle_recharge(c, "tok123", "25"); },
          body({ { "session", quoted(tok) }, { "money", quoted("25") }, { "duration", "3600" } }),
          { 38, 39, 40, 41, 41, 41, 41 } },
        { "update", 4,
          [](ServiceContext *c, std::string *) {
              // Both the old and the new password must be hashed.
              return subtitle_update(c, "alice", "secret", "password");
          },
          body({ { "username", quoted("alice") }, { "password", quoted(kMd5Secret) },
                 { "new_password", quoted(kMd5Password) } }),
          { 26, 27, 28, 29, 29, 29, 29 } },
        { "session", 5,
          [](ServiceContext *c, std::string *) { return subtitle_session(c, "tok123"); },
          body({ { "session", quoted(tok) } }), { 30, 31, 32, 33, 33, 33, 33 } },
        { "query", 7,
          [](ServiceContext *c, std::string *out) {
              char *b = nullptr;
              int rc = subtitle_query(c, "tok123", 0, 100, &b);
              *out = textOf(b);
              return rc;
          },
          body({ { "session", quoted(tok) }, { "start", "0" }, { "end", "100" } }),
          { 46, 47, 48, 49, 49, 49, 49 } },
        { "logout", 8,
          [](ServiceContext *c, std::string *) { return subtitle_logout(c, "tok123"); },
          body({ { "session", quoted(tok) } }), { 34, 35, 36, 37, 37, 37, 37 } },
        { "costlog", 9,
          [](ServiceContext *c, std::string *out) {
              char *b = nullptr;
              // The negative start must go through unchanged as -5, since the range is sent as
              // signed numbers.
              int rc = subtitle_costlog(c, "tok123", -5, 200, &b);
              *out = textOf(b);
              return rc;
          },
          body({ { "session", quoted(tok) }, { "start", "-5" }, { "end", "200" } }),
          { 50, 51, 52, 53, 53, 53, 53 } },
        { "balance", 10,
          [](ServiceContext *c, std::string *out) {
              char *b = nullptr;
              int rc = subtitle_balance(c, "tok123", &b);
              *out = textOf(b);
              return rc;
          },
          body({ { "session", quoted(tok) } }), { 54, 55, 56, 57, 57, 57, 57 } },
    };
}

} // namespace

TEST(Requests, ExactRequestBytes)
{
    for (const CommandCase &cc : commandCases()) {
        SCOPED_TRACE(cc.name);
        // Every command gets the same body. For login it is no object with a session, and the call
        // must still succeed.
        ScriptedServer server(answer(packet(100 + cc.command, 0, "7200")));
        Outcome o = run(server.port(), cc.request);
        // Joined before the comparison, as the bytes are stored only when the handler is done.
        server.wait();
        // The full packet is compared, so anything sent beyond header and JSON fails the test too.
        std::string expected = header(cc.command, 0, 1, static_cast<int32_t>(cc.expectedBody.size()))
            + cc.expectedBody;
        EXPECT_EQ(server.received(), expected);
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.code, cc.codes[0]);
    }
}

TEST(Requests, StatusToCodeTables)
{
    // Must stay in the order of CommandCase::codes, as both are read with the same index. Nine
    // commands with seven statuses make 63 conversations.
    const int statuses[7] = { 0, 1, 2, 3, 4, 9, -1 };
    for (const CommandCase &cc : commandCases()) {
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(std::string(cc.name) + " status " + std::to_string(statuses[i]));
            ScriptedServer server(answer(packet(100 + cc.command, statuses[i])));
            Outcome o = run(server.port(), cc.request);
            // Any status but 0 makes the call fail, even though the reply itself was well formed.
            EXPECT_EQ(o.rc, statuses[i] == 0 ? 0 : -1);
            EXPECT_EQ(o.code, cc.codes[i]);
        }
    }
}

TEST(Requests, ReplyHeaderChecks)
{
    struct Row {
        const char *name;
        std::string reply;
        int rc;
        int code;
        std::string body;
    };
    // The last two arguments of header() are magic and version. 7099 is 0x1bbb, sent as bb 1b 00
    // 00; the swapped row sends those bytes in reverse. The cap is 4194304 bytes inclusive: that
    // length is accepted, one more is refused. The NUL row splits its literal because "\034" would
    // be read as a single octal character. A body announced but empty, or a length without the
    // body flag, counts as no body and is no error.
    const Row rows[] = {
        { "wrong reply command", packet(103, 0, "100"), -1, 14, "" },
        { "request command echoed", packet(10, 0, "100"), -1, 14, "" },
        { "version ignored", header(110, 0, 1, 3, 7099, 7) + "100", 0, 54, "100" },
        { "magic 0", header(110, 0, 1, 3, 0, 1) + "100", -1, 14, "" },
        { "magic byte-swapped", header(110, 0, 1, 3, 0xbb1b0000u, 1) + "100", -1, 14, "" },
        { "magic off by one", header(110, 0, 1, 3, 7100, 1) + "100", -1, 14, "" },
        { "HTTP answer instead of a packet", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n100", -1,
          14, "" },
        { "has_body 0 with a length", header(110, 0, 0, 5) + "12345", 0, 54, "<null>" },
        { "has_body 1 with length 0", header(110, 0, 1, 0), 0, 54, "<null>" },
        { "body with a NUL is cut there", packet(110, 0, std::string("12\0" "34", 5)), 0, 54, "12" },
        { "negative length", header(110, 0, 1, -4) + "abcd", -1, 11, "" },
        { "huge length", header(110, 0, 1, INT_MAX) + "abcd", -1, 11, "" },
        { "length just over the cap", header(110, 0, 1, 4 * 1024 * 1024 + 1) + "ab", -1, 11, "" },
        // Every announced byte arrives: only the cap refuses it.
        { "whole body just over the cap", packet(110, 0, std::string(4 * 1024 * 1024 + 1, '7')), -1, 11, "" },
        { "60 MB body", header(110, 0, 1, 60 * 1024 * 1024) + std::string(1 << 20, '['), -1, 11, "" },
        { "longest body accepted", packet(110, 0, std::string(4 * 1024 * 1024, '7')), 0, 54,
          std::string(4 * 1024 * 1024, '7') },
        { "short header then close", std::string("\xbb\x1b\0\0\1\0", 6), -1, 11, "" },
        { "body shorter than announced", header(110, 0, 1, 10) + "123", -1, 11, "" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(answer(row.reply));
        // Failing rows expect an empty text, so the pointer is looked at only after a success.
        Outcome o = run(server.port(), [](ServiceContext *c, std::string *out) {
            char *b = nullptr;
            int rc = subtitle_balance(c, "tok", &b);
            *out = rc == 0 ? textOf(b) : "";
            return rc;
        });
        EXPECT_EQ(o.rc, row.rc);
        EXPECT_EQ(o.code, row.code);
        EXPECT_EQ(o.out, row.body);
    }
}

// The receive limit covers the whole reply, not each byte: a peer dripping
// bytes fails the request once the (here shortened) deadline has passed.
TEST(Requests, SlowReplyMeetsOneDeadline)
{
    using std::chrono::milliseconds;
    // The reply is 24 + 9 = 33 bytes. At 150 ms per byte the whole takes about 5 s and the body
    // alone about 1.35 s, both beyond the limit of 400 ms. A timeout restarted for each byte would
    // never fire.
    const std::string reply = packet(110, 0, "123456789");
    const size_t headerSize = 24;
    struct Row {
        const char *name;
        size_t dripFrom; // bytes before this offset go at once
        int rc;
        int code;
    };
    const Row rows[] = {
        { "whole reply dripped", 0, -1, 11 },
        { "header at once, body dripped", headerSize, -1, 11 },
        { "whole reply at once", reply.size(), 0, 54 },
    };
    // Set before the requests start and removed after the loop, because the environment is shared
    // by all tests in the process.
    setenv("QUVEXA_SVC_REPLY_LIMIT_MS", "400", 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // row is captured by reference; the server's destructor joins the thread before the next
        // pass begins. For the last row nothing is left to drip, as the offset is the reply's
        // length.
        ScriptedServer server([&](Connection &c) {
            c.readPacket();
            c.send(reply.substr(0, row.dripFrom));
            // Each byte comes well inside the limit; all of them do not.
            c.drip(reply.substr(row.dripFrom), milliseconds(150));
        });
        Outcome o = run(server.port(), [](ServiceContext *c, std::string *) {
            char *b = nullptr;
            return subtitle_balance(c, "tok", &b);
        });
        EXPECT_EQ(o.rc, row.rc);
        EXPECT_EQ(o.code, row.code);
    }
    unsetenv("QUVEXA_SVC_REPLY_LIMIT_MS");
}

TEST(Requests, LoginSessionFromReplyBody)
{
    // 100000 nested arrays would exhaust the stack of a parser that recurses without a depth
    // limit. The body has to be refused, not crash the test.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Row {
        const char *name;
        std::string body;
        std::string session;
    };
    const Row rows[] = {
        { "plain", "{\"session\":\"abc\"}", "abc" },
        { "trailing bytes ignored", " {\"session\":\"ab\"} trailing!", "ab" },
        { "key case ignored", "{\"SeSSion\":\"x1\"}", "x1" },
        { "first match wins", "{\"a\":1,\"Session\":\"one\",\"session\":\"two\"}", "one" },
        { "no body", "", "<null>" },
        { "not JSON", "session=abc", "<null>" },
        { "no session member", "{\"token\":\"abc\"}", "<null>" },
        { "session not a text", "{\"session\":12}", "<null>" },
        { "escapes", "{\"session\":\"a\\tb\\\"c\\/d\\q\"}", "a\tb\"c/dq" },
        { "two-byte escape", "{\"session\":\"\\u00e9\"}", "\xc3\xa9" },
        { "surrogate pair", "{\"session\":\"\\ud83d\\ude00\"}", "\xf0\x9f\x98\x80" },
        { "lone high surrogate", "{\"session\":\"\\ud83dx\"}", "x" },
        { "bad low surrogate", "{\"session\":\"\\ud83d\\u0041z\"}", "z" },
        { "escaped zero dropped", "{\"session\":\"a\\u0000b\"}", "ab" },
        { "bad hex digit", "{\"session\":\"a\\u00g1b\"}", "ab" },
        { "bad hex digit first", "{\"session\":\"\\uzzzzok\"}", "ok" },
        { "bad digit in the low surrogate", "{\"session\":\"\\ud83d\\ude0gz\"}", "z" },
        { "escape runs past the closing quote",
          "{\"Session\":\"\\u\"" + std::string(4096, 'A') + "\"}", "<null>" },
        { "short escape before the quote", "{\"session\":\"ab\\u12\",\"x\":\"0000\"}", "ab" },
        { "second escape past the quote", "{\"session\":\"\\ud83d\\u\"ABCD\"}", "<null>" },
        { "high surrogate at the quote", "{\"session\":\"a\\ud83d\"}", "a" },
        { "unterminated text", "{\"session\":\"abc", "<null>" },
        { "trailing backslash", "{\"session\":\"abc\\", "<null>" },
        { "short unicode escape", "{\"session\":\"ab\\u12", "<null>" },
        { "short second escape", "{\"session\":\"ab\\ud83d\\u12", "<null>" },
        { "missing colon", "{\"session\" \"abc\"}", "<null>" },
        { "key not a text", "{session:\"abc\"}", "<null>" },
        { "missing comma", "{\"a\":1 \"session\":\"abc\"}", "<null>" },
        { "huge numbers", "{\"a\":1e999999999999,\"b\":-1e400,\"c\":123456789012345678901234567890,"
                          "\"d\":0.0000000000000000000000001e-99999999999,\"session\":\"n\"}", "n" },
        { "deep nesting refused", deep, "<null>" },
        { "nested values", "{\"a\":[1,[2,{}],true,false,null],\"b\":{\"c\":-0.5},\"session\":\"v\"}",
          "v" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(answer(packet(102, 0, row.body)));
        Outcome o = run(server.port(), [](ServiceContext *c, std::string *out) {
            // Starts as null, so free() below is harmless when no session was found.
            char *s = nullptr;
            int rc = subtitle_login(c, "u", "p", &s);
            *out = textOf(s);
            free(s);
            return rc;
        });
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.code, 20);
        EXPECT_EQ(o.out, row.session);
    }
}

TEST(Requests, PrintedTexts)
{
    struct Row {
        const char *name;
        std::string user;
        std::string printed;
    };
    const Row rows[] = {
        { "GBK bytes unchanged", "\xc4\xe3\xba\xc3", "\"\xc4\xe3\xba\xc3\"" },
        { "control bytes escaped", std::string("a\tb\"c\\d\x01\n\r\b\f"),
          "\"a\\tb\\\"c\\\\d\\u0001\\n\\r\\b\\f\"" },
        { "empty", "", "\"\"" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(answer(packet(101, 0)));
        Outcome o = run(server.port(), [&row](ServiceContext *c, std::string *) {
            return subtitle_regist(c, row.user.c_str(), "secret", "e");
        });
        server.wait();
        std::string b = body({ { "username", row.printed }, { "password", quoted(kMd5Secret) },
                               { "E-mail", quoted("e") } });
        // The length in the header counts the escaped text, not the name as passed in.
        EXPECT_EQ(server.received(), header(1, 0, 1, static_cast<int32_t>(b.size())) + b);
        EXPECT_EQ(o.code, 42);
    }
}

TEST(Requests, RechargeDuration)
{
    struct Row {
        const char *amount;
        const char *duration; // nullptr: refused without connecting
    };
    // One unit of money buys 144: 25 gives 3600. Leading blanks and trailing letters are skipped,
    // so " 7x" counts as 7 and gives 1008, yet the money member carries the text as given.
    // 14913080 * 144 = 2147483520 is the largest product that fits an int; one unit more gives
    // 2147483664 and is refused.
    const Row rows[] = {
        { "25", "3600" }, { "10", "1440" }, { "1", "144" }, { "abc", "0" }, { " 7x", "1008" },
        { "-25", "-3600" }, { "596524", "85899456" }, { "14913080", "2147483520" },
        { "14913081", nullptr }, { "99999999999999999999", nullptr },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.amount);
        if (!row.duration) {
            // An attempt to connect to this port would end with code 5, so 39 shows that the
            // amount is refused first.
            Outcome o = run(closedPort(), [&row](ServiceContext *c, std::string *) {
                return subtitle_recharge(c, "s", row.amount);
            });
            EXPECT_EQ(o.rc, -1);
            EXPECT_EQ(o.code, 39);
            continue;
        }
        ScriptedServer server(answer(packet(103, 0)));
        Outcome o = run(server.port(), [&row](ServiceContext *c, std::string *) {
            return subtitle_recharge(c, "s", row.amount);
        });
        server.wait();
        std::string b = body({ { "session", quoted("s") }, { "money", quoted(row.amount) },
                               { "duration", row.duration } });
        // Skips the 24-byte header, which other tests compare.
        EXPECT_EQ(server.received().substr(24), b);
        EXPECT_EQ(o.code, 38);
    }
}

TEST(Requests, ConnectionFailures)
{
    struct Row {
        const char *name;
        std::function<void(Connection &)> handler; // empty: nothing listens
        const char *host;
        int code;
    };
    // Code 5 means that no connection came about, 11 that it did but the reply never arrived.
    // Names under .invalid are reserved and do not resolve.
    const Row rows[] = {
        { "closed port", {}, "127.0.0.1", 5 },
        { "unresolvable name", {}, "no-such-host.invalid", 5 },
        { "accepts and closes", [](Connection &) {}, "127.0.0.1", 11 },
        { "reads and closes", [](Connection &c) { c.readPacket(); }, "127.0.0.1", 11 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int port = 0;
        // Lives until the end of the pass; its destructor then waits for the server thread.
        const std::unique_ptr<ScriptedServer> server = serverOrNone(row.handler, port);
        Outcome o = run(port, [](ServiceContext *c, std::string *out) {
            // An invalid, non-null start value: login has to set the pointer to null itself when
            // it fails, or textOf would read from address 1.
            char *s = reinterpret_cast<char *>(1);
            int rc = subtitle_login(c, "u", "p", &s);
            *out = textOf(s);
            return rc;
        }, row.host);
        EXPECT_EQ(o.rc, -1);
        EXPECT_EQ(o.code, row.code);
        EXPECT_EQ(o.out, "<null>");
    }
}

TEST(Requests, MissingArgumentsSetAFailureCode)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(subtitle_start(nullptr, 30000), nullptr);
    EXPECT_EQ(subtitle_start("127.0.0.1", 0), nullptr);
    // Ending a null context must do nothing, so callers need not check a failed start.
    subtitle_end(nullptr);
    ServiceContext *ctx = subtitle_start("127.0.0.1", 1);
    char *out = nullptr;
    // Each call lacks exactly one thing, be it the context, an input or the place for the output.
    // One context can serve them all because a refused call does not use it up; otherwise code 6
    // would appear instead of 3.
    const std::function<int()> calls[] = {
        [&] { return subtitle_login(ctx, "u", "p", nullptr); },
        [&] { return subtitle_login(nullptr, "u", "p", &out); },
        [&] { return subtitle_regist(ctx, "u", nullptr, "e"); },
        [&] { return subtitle_update(ctx, "u", "p", nullptr); },
        [&] { return subtitle_session(ctx, nullptr); },
        [&] { return subtitle_logout(nullptr, "s"); },
        [&] { return subtitle_recharge(ctx, "s", nullptr); },
        [&] { return subtitle_query(ctx, "s", 0, 1, nullptr); },
        [&] { return subtitle_costlog(ctx, nullptr, 0, 1, &out); },
        [&] { return subtitle_balance(ctx, "s", nullptr); },
    };
    for (const auto &call : calls) {
        errnum = 20; // an earlier success must not show through
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errnum, 3);
    }
    subtitle_end(ctx);
    std::string printed = testing::internal::GetCapturedStdout();
    // Only the first message is checked, not how many there are.
    EXPECT_EQ(printed.find("param error\n"), 0u);
}

TEST(Requests, SecondRequestOnAContextRefused)
{
    ScriptedServer server(answer(packet(108, 0)));
    ServiceContext *ctx = subtitle_start("127.0.0.1", server.port());
    EXPECT_EQ(subtitle_logout(ctx, "s"), 0);
    // The first request has used up the context, although it succeeded. The second must fail with
    // its own code; the server takes just one connection and would not answer it.
    EXPECT_EQ(subtitle_logout(ctx, "s"), -1);
    EXPECT_EQ(errnum, 6);
    subtitle_end(ctx);
}

TEST(Requests, StatusCodePerThread)
{
    // Accepts a single connection, for the login; the other thread aims at a port without a
    // listener, so success and failure happen side by side.
    ScriptedServer server(answer(packet(102, 0, "{\"session\":\"t\"}")));
    int loginCode = -1, failCode = -1;
    std::thread a([&] {
        Outcome o = run(server.port(), [](ServiceContext *c, std::string *) {
            char *s = nullptr;
            int rc = subtitle_login(c, "u", "p", &s);
            free(s);
            return rc;
        });
        // run() has copied errnum on this thread. Reading it from the main thread after the join
        // would give that thread's own value.
        loginCode = o.code;
    });
    std::thread b([&] {
        Outcome o = run(closedPort(), [](ServiceContext *c, std::string *) {
            return subtitle_logout(c, "s");
        });
        failCode = o.code;
    });
    // Both threads write to locals of this test by reference, so they must be finished before the
    // values are read.
    a.join();
    b.join();
    errnum = 0;
    EXPECT_EQ(loginCode, 20);
    EXPECT_EQ(failCode, 5);
    EXPECT_EQ(errnum, 0);
}
