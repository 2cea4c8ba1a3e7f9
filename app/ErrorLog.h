#pragma once

// The error log: a text file beside the executable, same base name, extension ".log", only
// ever appended to. Each entry is one line (holding line breaks only when the message does)
// followed by a line of 83 minus signs.

#include <QString>
#include <exception>

namespace tavrik::app {

// "Occure an error in Form :(Source) On:<now>:<message>"; the message of a DbError, FileError
// or other exception. Throws FileError when the file cannot be written.
void LogFormError(const QString& Source, const std::exception& E);
void LogFormError(const QString& Source, const QString& Message);
// "Occure an error in :(Source) On:<now>:<Text>".
void LogMessage(const QString& Source, const QString& Text);

// The file written: the executable's path with its extension replaced by ".log", unless set
// (tests).
QString ErrorLogFileName();
void setErrorLogFileName(const QString& path);

// The message text of an exception of ours.
QString ExceptionText(const std::exception& e);

} // namespace tavrik::app
