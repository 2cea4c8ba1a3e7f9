#pragma once

#include <QString>

namespace tavrik::win {

// The 8-digit hexadecimal layout name of a language: primary | (sub << 10).
QString LanguageLayoutName(int primary, int sub);
// "00000429": Persian (41, 1).
QString PersianLayoutName();

// Asks for a keyboard layout. The desktop switches layouts on this system, so the request is
// logged and answers whether the layout exists (its XKB symbols are installed: "ir" for
// Persian); an unknown layout name answers false.
bool ActivateKeyboardLayout(const QString& layoutName);
// Asks for the next installed layout (the box's own input language after focus moves in or out).
// The desktop cycles the layouts on this system, so the request is logged; answers true.
bool ActivateNextKeyboardLayout();
// The XKB symbols folder looked in (/usr/share/X11/xkb/symbols unless set, for tests).
QString xkbSymbolsFolder();
void setXkbSymbolsFolder(const QString& folder);

} // namespace tavrik::win
