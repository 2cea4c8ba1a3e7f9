#pragma once

// The error log: a text file in the user's state folder (<state>/tavrik/<executable>.log, mode
// 0600 in a 0700 folder), only ever appended to. Each entry is one line (holding line breaks only
// when the message does) followed by a line of 83 minus signs.

#include <QString>
#include <exception>

namespace tavrik::app {

// "Occure an error in Form :(Source) On:<now>:<message>"; the message of a DbError, FileError
// or other exception. Never throws: what the file cannot take goes to standard error.
void LogFormError(const QString& Source, const std::exception& E);
void LogFormError(const QString& Source, const QString& Message);
// "Occure an error in :(Source) On:<now>:<Text>".
void LogMessage(const QString& Source, const QString& Text);

// The file written: $XDG_STATE_HOME (else ~/.local/state) /tavrik/<executable>.log, unless
// set (tests).
QString ErrorLogFileName();
void setErrorLogFileName(const QString& path);

// The message text of an exception of ours.
QString ExceptionText(const std::exception& e);

} // namespace tavrik::app
