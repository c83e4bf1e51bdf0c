// File fingerprints, status texts and the payment address.
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quvexasvc.h"
#include "svctestfiles.h"

namespace {

// Converts the library's GBK text for comparison with the UTF-8 table. Two GBK bytes become at
// most three in UTF-8, so twice the input is room enough. Bytes that are not GBK give a marker
// that matches no table entry.
std::string gbkToUtf8(const char *gbk)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string in(gbk), out(in.size() * 2 + 4, '\0');
    char *src = &in[0], *dst = &out[0];
    size_t srcLeft = in.size(), dstLeft = out.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return "<invalid GBK>";
    // dstLeft counts the unused tail of the buffer, which is cut off here.
    out.resize(out.size() - dstLeft);
    return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TWE=", T and W
// give 1238 with 12 bits, and 1238 >> 4 = 77 is 'M'; E then yields 'a', and the two bits left over
// are dropped. The value may overflow, as it is unsigned and only its low bits are used.
std::string base64Decode(const std::string &text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        size_t index = alphabet.find(c);
        if (index == std::string::npos)
            return "<invalid base64>";
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

// The index is the status code, so the order is part of the test: an entry put in the middle would
// shift every text after it. Entry 20, for example, is the text for a successful login.
const char *const kTexts[75] = {
    "",
    "无效的错误码",
    "协议错误，使用TCP/UDP",
    "空变量",
    "内存不足",
    "无法申请到网络套接字",
    "无效的命令",
    "内存缓冲区错误",
    "网络连接错误",
    "文件打开错误",
    "获取文件状态错误",
    "读取网络数据包错误",
    "生成网络数据包错误",
    "发送网络数据包错误",
    "网络数据包头错误",
    "文件偏移错误",
    "无法获取数据包长度",
    "读取网络数据包头部错误",
    "读取网络数据包体错误",
    "未知的服务类型",
    "登录成功",
    "用户名或密码错误，无法登录",
    "登录服务内部错误",
    "用户不存在",
    "用户尚未激活",
    "登录数据包状态码错误",
    "更新成功",
    "更新错误",
    "更新服务内部错误",
    "更新数据包状态码错误",
    "会话验证成功",
    "会话错误",
    "会话服务内部错误",
    "会话数据包状态码错误",
    "退出成功",
    "退出错误",
    "退出服务内部错误",
    "退出数据包状态码错误",
    "充值成功",
    "充值错误",
    "充值服务内部错误",
    "充值数据包状态码错误",
    "注册成功",
    "用户名已经被占用，请选择一个其他的",
    "注册服务内部错误",
    "注册数据包状态码错误",
    "查询成功",
    "没有查询到该用户信息",
    "查询服务内部错误",
    "查询数据包状态码错误",
    "消费记录查询成功",
    "没有查询到该用户的消费信息",
    "消费记录查询服务内部错误",
    "消费记录查询数据包状态码错误",
    "余额查询成功",
    "没有查询到该用户的余额信息",
    "余额查询服务内部错误",
    "余额查询数据包状态码错误",
    "字幕生成成功",
    "字幕生成错误",
    "字幕服务内部错误",
    "字幕服务初始化失败",
    "读取偏移量错误",
    "推送音频错误",
    "推送文本错误",
    "发送超时",
    "接收超时",
    "网络数据包没有消息体",
    "消息体未知错误",
    "识别引擎处理错误",
    "识别引擎写错误",
    "识别引擎从磁盘获取文件错误",
    "识别引擎处理超时",
    "识别引擎未知错误",
    "您的账户余额不足，请及时充值",
};

} // namespace

TEST(Digest, FileFingerMatchesMd5sumAroundBlockEdges)
{
    // MD5 pads to 64-byte blocks and needs 9 bytes for it: 55 bytes still fit one block, 56 need a
    // second, and 119 and 120 repeat this one block later. The larger sizes lie around powers of
    // two, where reading a file in blocks tends to go wrong.
    const size_t sizes[] = { 0, 1, 55, 56, 63, 64, 65, 119, 120, 4095, 4096, 4097,
                             8191, 8192, 8193, 12288, 65535, 65536, 65537, 100000,
                             131072, 200000 };
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        // The shifted term keeps 256-byte stretches from being equal: byte 0 is 0 and byte 256 is
        // 2. Skipped or swapped blocks therefore change the sum.
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 31 + (i >> 7)) & 0xff);
        const std::string path = tempPath("finger.bin");
        std::ofstream(path, std::ios::binary) << content;
        char *finger = file_finger(path.c_str());
        ASSERT_NE(finger, nullptr);
        EXPECT_EQ(std::string(finger), md5sumOf(path));
        EXPECT_EQ(strlen(finger), 32u);
        // The fingerprint is a heap string that the caller has to free.
        free(finger);
    }
}

TEST(Digest, FileFingerOfMissingFile)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_finger(tempPath("no-such-file").c_str()), nullptr);
    EXPECT_EQ(file_finger(nullptr), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // Only the start is compared, because the rest is the system's own error text.
    EXPECT_EQ(err.rfind("fopen: ", 0), 0u);
}

TEST(Messages, AllTextsInGbk)
{
    for (unsigned code = 0; code < 75; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(gbkToUtf8(subtitle_strerror(code)), kTexts[code]);
    }
    // Codes past the table must give the text of code 1. -2 becomes 4294967294 as unsigned, which
    // would turn into a negative index if the library compared it as signed.
    const unsigned unknown[] = { 75, 1000, static_cast<unsigned>(-2) };
    for (unsigned code : unknown)
        EXPECT_STREQ(subtitle_strerror(code), subtitle_strerror(1));
    EXPECT_STREQ(subtitle_strerror(0), "");
}

TEST(Payment, AddressDecodesBackToTheQuery)
{
    // The first host appears inside the encoded query, the second in the address itself.
    ASSERT_EQ(subtitle_set_payment_hosts("web.example", "pay.example:8080"), 0);
    struct Row {
        const char *session;
        const char *user;
        const char *padding; // what the reversed parameter starts with
    };
    // query lengths 43, 44 and 45 cover every base64 padding
    const Row rows[] = {
        { "s1", "alice12345", "==" },
        { "s12", "alice12345", "=" },
        { "s123", "alice12345", "" },
        { "abcdef0123456789", "\xc4\xe3\xba\xc3", nullptr },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.session);
        char buffer[4096];
        int length = subtitle_alipay(row.session, row.user, buffer);
        std::string address(buffer);
        ASSERT_EQ(length, static_cast<int>(address.size()));
        const std::string prefix = "http://pay.example:8080/alipay/index.php?id=";
        ASSERT_EQ(address.rfind(prefix, 0), 0u);
        std::string parameter = address.substr(prefix.size());
        // The parameter is base64 written backwards, so padding stands in front. A 43-byte query
        // leaves one byte over and gives "==". The row with a null padding checks only that
        // non-ASCII user bytes survive.
        if (row.padding) {
            EXPECT_EQ(parameter.rfind(row.padding, 0), 0u);
            EXPECT_NE(parameter[strlen(row.padding)], '=');
        }
        // Undoes the reversal of the whole parameter. The session is reversed once more inside the
        // query: "s12" appears as sid=21s.
        std::string encoded(parameter.rbegin(), parameter.rend());
        std::string session = row.session;
        std::string reversed(session.rbegin(), session.rend());
        EXPECT_EQ(base64Decode(encoded),
                  std::string("user=") + row.user + "&show_url=web.example&sid=" + reversed);
    }
}

TEST(Payment, OverlongTextsRefused)
{
    char buffer[4096];
    // 1100 characters must be refused and 900 accepted, which brackets the limit on the query
    // length.
    const std::string longUser(1100, 'u');
    EXPECT_EQ(subtitle_alipay("s", longUser.c_str(), buffer), -1);
    const std::string fits(900, 'u');
    EXPECT_GT(subtitle_alipay("s", fits.c_str(), buffer), 0);
    EXPECT_EQ(subtitle_set_payment_hosts(std::string(300, 'h').c_str(), nullptr), -1);
    ASSERT_EQ(subtitle_set_payment_hosts(nullptr, std::string(255, 'h').c_str()), 0);
    // 255-byte host plus a 1023-byte query's base64 still fits the 4096 bytes
    EXPECT_GT(subtitle_alipay("s", std::string(990, 'u').c_str(), buffer), 0);
    // A successful call must leave errnum as it was, and an empty user name is not an error.
    errnum = 42;
    EXPECT_EQ(subtitle_alipay("s", "", buffer) > 0, true);
    EXPECT_EQ(errnum, 42);
}
