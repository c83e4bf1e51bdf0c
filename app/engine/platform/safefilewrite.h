#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

enum class InPlaceRewrite { Refused, Allowed };

// Replaces the file at path by bytes, or leaves it as it was. The bytes go to
// a temporary file beside it, "<name>.quvexa-XXXXXX.tmp", that takes the
// file's place only once every byte reached the disk; one that a killed write
// left is removed by the next write of the same file. Where the folder takes
// no temporary file and inPlace is Allowed, an existing file is rewritten in
// place; its old content is kept in the private work folder meanwhile
// ("rewrite-XXXXXX.tmp") and put back when the write fails.
// error (optional) receives the reason of a failure.
bool writeFileSafely(const QString &path, const QByteArray &bytes,
                     InPlaceRewrite inPlace = InPlaceRewrite::Refused, QString *error = nullptr);

// The same for content written a piece at a time: writeContent writes all of
// it to the device and returns false when it cannot (the file then stays as
// it was).
using ContentWriter = std::function<bool(QIODevice &)>;
bool writeFileSafely(const QString &path, const ContentWriter &writeContent,
                     InPlaceRewrite inPlace = InPlaceRewrite::Refused, QString *error = nullptr);

// Puts back the old content of files whose in-place rewrite was killed
// half-way, from the copies in workFolder that no running write holds, and
// removes those copies. How many were handled. Called at start.
int restoreInterruptedRewrites(const QString &workFolder);
// The name of such a copy of old content: it is no cache to clear.
bool isRewriteCopyName(const QString &fileName);
