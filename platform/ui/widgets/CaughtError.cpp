/*
 * Chooses the text a user reads for a caught exception and, through ReportCaughtError(), also logs
 * the exception and shows that text.
 */
#include "platform/ui/widgets/CaughtError.h"

#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::ui {

QString CaughtErrorText(const std::exception& e, const QString& text,
                        const QList<DuplicateText>& duplicates, const QString& separator)
{
    const auto* db = dynamic_cast<const db::DbError*>(&e);
    if (!db)
        return text + separator + app::ExceptionText(e);
    // The first match wins, and the message is searched for a part: with "IX_A" listed before
    // "IX_A_B", an error naming "IX_A_B" gets the text of "IX_A". Put the longer name first.
    for (const DuplicateText& d : duplicates)
        if (db->isDuplicate(d.constraint) ||
            db->message().contains(d.constraint, Qt::CaseInsensitive))
            return d.text;
    return text + separator + db->nativeCode() + separator + db->message();
}

QString ReportCaughtError(const QString& source, const std::exception& e, const QString& text,
                          const QList<DuplicateText>& duplicates, const QString& separator)
{
    app::LogFormError(source, e);
    const QString shown = CaughtErrorText(e, text, duplicates, separator);
    ShowInfoMessage(shown);
    return shown;
}

} // namespace tavrik::ui
