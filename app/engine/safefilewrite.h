#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

enum class InPlaceRewrite { Refused, Allowed };

// Replaces the file at path by bytes, or leaves it as it was. The bytes go to
// a temporary file beside it that takes the file's place only once every byte
// reached the disk. Where the folder takes no temporary file and inPlace is
// Allowed, an existing file is rewritten in place; its old content is kept in
// the private work folder meanwhile and put back when the write fails.
// error (optional) receives the reason of a failure.
bool writeFileSafely(const QString &path, const QByteArray &bytes,
                     InPlaceRewrite inPlace = InPlaceRewrite::Refused, QString *error = nullptr);

// The same for content written a piece at a time: writeContent writes all of
// it to the device and returns false when it cannot (the file then stays as
// it was).
using ContentWriter = std::function<bool(QIODevice &)>;
bool writeFileSafely(const QString &path, const ContentWriter &writeContent,
                     InPlaceRewrite inPlace = InPlaceRewrite::Refused, QString *error = nullptr);
