#pragma once

#include <QByteArray>

// UTF-8 straight to and from the local code page (GB18030), without a UTF-16
// copy in between: a long subtitle file is converted in a few milliseconds.
// Both give exactly the bytes of the codec road (QString and localCodec()).
// The bytes are appended to out. They return false where the input holds a
// sequence that road would replace (broken UTF-8, a byte sequence GB18030
// does not map): out is then unspecified and the caller takes the codec road.
bool utf8ToLocalDirect(const char *data, int size, QByteArray &out);
bool localToUtf8Direct(const char *data, int size, QByteArray &out);
