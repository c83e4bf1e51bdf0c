#pragma once

// Installs Qt's own Simplified Chinese texts (standard dialogs, buttons,
// media errors) from Qt's translations folder. Call once after the
// application object exists and before any window. Returns how many of the
// catalogues were found and installed.
int installQtTranslations();
