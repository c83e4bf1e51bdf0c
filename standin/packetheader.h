#pragma once

#include <QByteArray>

#include <cstdint>

// The 24-byte header of every packet: six 32-bit little-endian fields.
struct PacketHeader
{
    static constexpr int Size = 24;
    static constexpr uint32_t Magic = 7099;
    static constexpr uint32_t Version = 1;

    uint32_t magic = Magic;
    uint32_t version = Version;
    uint32_t command = 0;
    int32_t status = 0;
    uint32_t hasBody = 0;
    int32_t bodyLength = 0;

    // Reads the first Size bytes of data; false when there are fewer.
    static bool decode(const QByteArray &data, PacketHeader &header);
    QByteArray encode() const;

    // A reply to a request command: 100 + command, with an optional body.
    static QByteArray reply(uint32_t requestCommand, int32_t status, const QByteArray &body = {});
};
