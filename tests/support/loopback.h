#pragma once

#include <QtGlobal>

// A loopback port nothing listens on (it was free a moment ago).
quint16 closedPort();
