/*
 * Converts the packet header between struct and bytes through two helpers that place field n at
 * byte offset 4 * n, whatever the byte order of the host.
 */
#include "packetheader.h"

#include <QtEndian>

namespace {

uint32_t readField(const QByteArray &data, int index)
{
    return qFromLittleEndian<uint32_t>(data.constData() + index * 4);
}

void writeField(char *out, int index, uint32_t value)
{
    qToLittleEndian<uint32_t>(value, out + index * 4);
}

} // namespace

// Checks the length alone: magic, command and body length come back as sent, for the caller to
// judge. On false, header is unchanged.
bool PacketHeader::decode(const QByteArray &data, PacketHeader &header)
{
    if (data.size() < Size)
        return false;
    header.magic = readField(data, 0);
    header.version = readField(data, 1);
    header.command = readField(data, 2);
    header.status = int32_t(readField(data, 3));
    header.hasBody = readField(data, 4);
    header.bodyLength = int32_t(readField(data, 5));
    return true;
}

QByteArray PacketHeader::encode() const
{
    QByteArray out(Size, '\0');
    writeField(out.data(), 0, magic);
    writeField(out.data(), 1, version);
    writeField(out.data(), 2, command);
    writeField(out.data(), 3, uint32_t(status));
    writeField(out.data(), 4, hasBody);
    writeField(out.data(), 5, uint32_t(bodyLength));
    return out;
}

QByteArray PacketHeader::reply(uint32_t requestCommand, int32_t status, const QByteArray &body)
{
    PacketHeader header;
    // Command 6, for example, is answered as 106.
    header.command = 100 + requestCommand;
    header.status = status;
    header.hasBody = body.isEmpty() ? 0 : 1;
    header.bodyLength = body.size();
    return header.encode() + body;
}
