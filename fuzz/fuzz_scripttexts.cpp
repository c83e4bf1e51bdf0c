// Script texts put back into the service's result: the input holds the
// result text, the script as sent and as written, separated by NUL bytes.
#include "fuzzinput.h"
#include "scripttexts.h"
#include "subtitleformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzzinput::bytes(data, size).split('\0');
    SrtEntryList entries;
    parseResultText(parts.value(0), entries, true);
    ScriptTexts script;
    script.sent = parts.value(1).split('\n');
    script.written = parts.value(2).split('\n');
    // Line for line as the job writes them; pad or cut the written side.
    while (script.written.size() < script.sent.size())
        script.written.append(script.sent.at(script.written.size()));
    script.written = script.written.mid(0, script.sent.size());
    const int count = entries.size();
    restoreScriptTexts(entries, script);
    if (entries.size() != count)
        __builtin_trap();
    return 0;
}
