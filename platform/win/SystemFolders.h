#pragma once

// Where Windows folders and drive paths go on this system.

#include "platform/win/SystemError.h"

#include <QString>

namespace tavrik::win {

// The folder that stands for the Windows folder (the settings file "wini.ini" lives there):
// $TAVRIK_WINDOWS_DIR, else the folder set by setWindowsDir(), else <user config>/tavrik.
// Created when missing; throws SystemError with the system's text when it cannot be.
QString GetWindowsDir();
void setWindowsDir(const QString& folder);

// The folder that stands for the root of Windows drives: $TAVRIK_DRIVES_DIR, else the set one,
// else <user data>/tavrik/drives ("C:\A\b.txt" becomes <drives>/c/A/b.txt).
QString drivesRoot();
void setDrivesRoot(const QString& folder);

// Maps a Windows path to this system: "%WINDIR%\x" and "C:\Windows\x" to GetWindowsDir()/x,
// other drive paths under drivesRoot(), backslashes to '/'. Other paths only change their
// separators.
QString MapWindowsPath(const QString& path);

} // namespace tavrik::win
