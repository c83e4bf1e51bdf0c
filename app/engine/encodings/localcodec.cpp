#include "localcodec.h"

#include "gb18030tables.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Private number: QTextCodec::codecForMib must not find this codec instead
// of the system's GB18030 (114).
constexpr int kLocalCodecMib = -1140;

// How many bytes the character at p takes, as a GB18030 decoder walks;
// 0 when the text ends inside it. A byte that begins no character counts one.
int characterLength(const uint8_t *p, const uint8_t *end)
{
    if (*p < 0x81 || *p == 0xFF)
        return 1;
    if (end - p < 2)
        return 0;
    if (isGb18030TrailOfTwo(p[1]))
        return 2;
    if (p[1] < 0x30 || p[1] > 0x39)
        return 1;
    if (end - p < 4)
        return end - p == 3 && (p[2] < 0x81 || p[2] == 0xFF) ? 1 : 0;
    return isGb18030FourByteCode(p) ? 4 : 1;
}

// GB18030 as the system's codec reads and writes it, except that a 0x80
// standing alone, which GB18030 leaves unmapped, is read as € as code page
// 936 reads it (a Windows "ANSI" file writes € so).
class LocalCodec final : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("Quvexa-GB18030"); }
    int mibEnum() const override { return kLocalCodecMib; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        return gb18030()->fromUnicode(in, length, state);
    }

private:
    static QTextCodec *gb18030()
    {
        static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
        return codec;
    }
};

// With a state, a character cut by the end of the text waits in the state
// for the next call (up to three bytes in state_data[0]).
QString LocalCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    const bool pending = state && state->remainingChars > 0;
    if (!state && !std::memchr(in, 0x80, size_t(length)))
        return gb18030()->toUnicode(in, length);
    QByteArray bytes;
    if (pending) {
        for (int i = 0; i < state->remainingChars; ++i)
            bytes += char(state->state_data[0] >> (8 * i));
        state->remainingChars = 0;
        state->state_data[0] = 0;
    }
    bytes.append(in, length);
    const auto *begin = reinterpret_cast<const uint8_t *>(bytes.constData());
    const uint8_t *end = begin + bytes.size();
    QString text;
    const uint8_t *run = begin;
    const uint8_t *p = begin;
    while (p < end) {
        const int step = characterLength(p, end);
        if (step == 0) {
            if (!state)
                break;
            for (int i = 0; p + i < end; ++i)
                state->state_data[0] |= uint(p[i]) << (8 * i);
            state->remainingChars = int(end - p);
            end = p;
            break;
        }
        if (*p == 0x80) {
            text += gb18030()->toUnicode(reinterpret_cast<const char *>(run), int(p - run));
            text += QChar(0x20AC);
            run = p + 1;
        }
        p += step;
    }
    text += gb18030()->toUnicode(reinterpret_cast<const char *>(run), int(end - run));
    return text;
}

} // namespace

QTextCodec *localCodec()
{
    // Qt owns every codec made and deletes it at exit.
    static QTextCodec *const codec = new LocalCodec;
    return codec;
}

QByteArray toLocalText(const QString &text)
{
    return localCodec()->fromUnicode(text);
}

QString fromLocalText(const QByteArray &bytes)
{
    return localCodec()->toUnicode(bytes);
}

QTextCodec *serviceCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

QByteArray toServiceText(const QString &text)
{
    return serviceCodec()->fromUnicode(text);
}

QString fromServiceText(const QByteArray &bytes)
{
    return serviceCodec()->toUnicode(bytes);
}

bool codecHolds(QTextCodec *codec, const QString &text)
{
    return codec->toUnicode(codec->fromUnicode(text)) == text;
}

bool heldInTwoByteForms(const QByteArray &local)
{
    const auto *p = reinterpret_cast<const uint8_t *>(local.constData());
    const uint8_t *end = p + local.size();
    while (p < end) {
        const int step = characterLength(p, end);
        if (step == 4)
            return false;
        p += step ? step : end - p;
    }
    return true;
}
