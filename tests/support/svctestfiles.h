#pragma once

// Files for the service library's tests (plain C++: those programs link no Qt).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A path in the test's temporary folder, unique to this process.
inline std::string tempPath(const std::string &name)
{
    const char *dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + std::to_string(getpid()) + "-" + name;
}

// The file's MD5 in lower-case hex as md5sum prints it; empty when that fails.
inline std::string md5sumOf(const std::string &path)
{
    FILE *pipe = popen(("md5sum '" + path + "'").c_str(), "r");
    char hex[33] = {};
    if (pipe) {
        if (fread(hex, 1, 32, pipe) != 32)
            hex[0] = '\0';
        pclose(pipe);
    }
    return hex;
}
