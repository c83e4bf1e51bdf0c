#pragma once

#include <QString>

struct ServiceContext;

// subtitle_start with the service host and port settings.
ServiceContext *openServiceSession();

// The library's text of a status code, as Unicode.
QString serviceErrorText(int code);
