#pragma once

class QCoreApplication;

namespace sarkova {

// Qt's own texts (the print, page-setup, file and message dialogs, the
// standard buttons) in Turkish, whatever language the desktop is set to: our
// users are Turkish pharmacists, and a print dialog in English on a Turkish
// workstation is a dialog they cannot read. The translation is Qt's own
// qtbase_tr.qm from Qt's translations folder (Debian: qt6-translations-l10n).
// Returns false when it is missing; the program then goes on with Qt's
// English texts.
bool installQtTurkish(QCoreApplication& app);

} // namespace sarkova
