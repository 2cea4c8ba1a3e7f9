#pragma once

// The real message and input dialogs. The application calls installQtDialogs() once at start
// (after QApplication exists); from then on every ShowInfoMessage, ShowQuestionMessage and
// input box of the program is a Qt dialog, and tones play through Qt Multimedia.

#include "common/Dialogs.h"

#include <QFont>

class QWidget;

namespace tavrik::ui {

void installQtDialogs();
void uninstallQtDialogs();

// The dialog font of a window's font.
DialogFont dialogFont(const QFont& font);
QFont toQFont(const DialogFont& font);

} // namespace tavrik::ui
