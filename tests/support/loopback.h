#pragma once

#include <QtGlobal>

// A loopback port of this process that refuses every connection.
quint16 closedPort();
