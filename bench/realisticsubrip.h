#pragma once

// A SubRip file as users bring them: UTF-8, CRLF, Chinese lines of varying
// length, an emoji in about one line of five (four bytes in GB18030 as in
// UTF-8), about one subtitle in eight on two lines. Written as the program's
// SubRip export writes it, so that a faithful read and write gives it back.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace realistic {

// Seconds from one subtitle's start to the next one's.
constexpr double kStep = 0.25;

inline void appendTime(QByteArray &out, int64_t ms)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", (long long)(ms / 3600000),
                                (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    out.append(text, n);
}

// count subtitles; with overlapping set each one ends after the next starts.
inline QByteArray subRip(int count, bool overlapping)
{
    static const char *const phrases[] = {
        "今天我们继续讨论项目的进度", "大家好", "欢迎收看本期节目", "这个问题其实没有那么简单",
        "我觉得可以再试一次", "请把声音调大一点", "下面我们来看第二个例子", "谢谢各位的耐心等待",
        "你说得对", "明天上午十点在会议室见", "这一段需要重新剪辑", "字幕和画面对不上",
        "他刚才说的是什么意思", "我们先休息五分钟", "数据已经整理好了", "没问题",
        "这里的背景音乐太吵了", "最后一个镜头很漂亮", "好的", "路上注意安全",
    };
    static const char *const emoji[] = {"😀", "👍", "🎬", "❤️", "😂", "🙏", "🔥", "✨"};
    static const char *const marks[] = {"，", "。", "！", "？", "……"};
    constexpr int kPhrases = int(sizeof phrases / sizeof *phrases);
    uint32_t x = 2463534242u;
    const auto next = [&x](int below) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return int(x % uint32_t(below));
    };
    const auto appendLine = [&](QByteArray &out) {
        const int parts = 1 + next(3);
        for (int p = 0; p < parts; ++p) {
            out += phrases[next(kPhrases)];
            if (p + 1 < parts || next(2))
                out += marks[next(5)];
        }
        if (next(5) == 0)
            out += emoji[next(8)];
    };
    const int64_t stepMs = int64_t(kStep * 1000);
    QByteArray out;
    out.reserve(int(qMin<int64_t>(int64_t(count) * 110, 0x7ffff000)));
    for (int i = 0; i < count; ++i) {
        out += QByteArray::number(i + 1);
        out += "\r\n";
        const int64_t start = i * stepMs;
        appendTime(out, start);
        out += " --> ";
        appendTime(out, start + (overlapping ? stepMs + 40 : stepMs - 30));
        out += "\r\n";
        appendLine(out);
        out += "\r\n";
        if (next(8) == 0) {
            appendLine(out);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

inline bool writeSubRip(const QString &path, int count, bool overlapping)
{
    const QByteArray bytes = subRip(count, overlapping);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace realistic
