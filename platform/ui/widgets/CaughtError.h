#pragma once

// How a window reports an error it caught where it made the call: the error goes to the error
// log under the window's name and a message box shows it. A duplicate key, known by the name of
// its constraint (on the error or in the server's text), is shown as that key's own text;
// anything else as the window's text, then the server's code and message, each on a line.

#include <QList>
#include <QString>
#include <exception>

namespace tavrik::ui {

struct DuplicateText
{
    QString constraint; // the unique index or key, e.g. "IX_Defined_Value"
    QString text;       // what the user reads instead of the server's message
};

// Answers the text shown. `separator` goes between the text, the code and the message.
QString ReportCaughtError(const QString& source, const std::exception& e, const QString& text,
                          const QList<DuplicateText>& duplicates = {},
                          const QString& separator = QStringLiteral("\r\n"));

// The same, shown nowhere: the text a caught error would be shown as.
QString CaughtErrorText(const std::exception& e, const QString& text,
                        const QList<DuplicateText>& duplicates = {},
                        const QString& separator = QStringLiteral("\r\n"));

} // namespace tavrik::ui
