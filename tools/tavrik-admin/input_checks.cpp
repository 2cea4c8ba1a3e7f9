/*
 * Turns typed text into checked values before the commands use it, and looks up how much text a
 * column can hold. Bad input is answered with an empty optional, false or an argument position
 * rather than an exception, so the caller words the refusal. The functions share no state and can
 * be called in any order; only TextColumnWidth touches a database.
 */
#include "tools/tavrik-admin/input_checks.h"

#include "common/Clock.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tavrik::admin {

std::optional<QDate> ParseAdminDate(const QString& text)
{
    // Must come before the patterns, because their \d matches ASCII digits only.
    const QString t = NormalizeNumberText(text);
    if (t == u"today")
        return Clock::today();
    static const QRegularExpression gregorian(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression solar(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    if (const auto m = gregorian.match(t); m.hasMatch()) {
        // The pattern checks only the shape, so 2025-02-30 gets this far and is refused by
        // isValid.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // The separator picks the calendar: slashes mean solar. Month and day may have one digit here,
    // so 1404/3/1 is read while 2025-3-1 is not.
    if (const auto m = solar.match(t); m.hasMatch()) {
        const auto y = CalendarWord(m.captured(1).toInt());
        const auto mo = CalendarWord(m.captured(2).toInt());
        const auto d = CalendarWord(m.captured(3).toInt());
        if (!IsValidCalendarDate(CalendarKind::Solar, y, mo, d))
            return std::nullopt;
        const QDate g = SolarToDateTime(y, mo, d);
        return g.isValid() ? std::optional<QDate>(g) : std::nullopt;
    }
    return std::nullopt;
}

bool IsPlainDatabaseName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

std::optional<int> TextColumnWidth(db::Connection& c, const QString& table, const QString& column)
{
    if (c.isSQLite()) {
        db::Query q(c, QStringLiteral("SELECT type FROM pragma_table_info(:T) WHERE lower(name) = "
                                      "lower(:C)"));
        q.bind(QStringLiteral("T"), table).bind(QStringLiteral("C"), column);
        if (!q.first())
            return std::nullopt;
        // SQLite keeps the declared type as text, so the width is cut out of it: VARCHAR(50) gives
        // 50, and TEXT gives nothing.
        static const QRegularExpression width(QStringLiteral("CHAR\\s*\\((\\d+)\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto m = width.match(q.at(0).toString());
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    }
    db::Query q(c, QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND lower(table_name) = "
                                  "lower(:T) AND lower(column_name) = lower(:C)"));
    q.bind(QStringLiteral("T"), table).bind(QStringLiteral("C"), column);
    if (!q.first() || q.at(0).isNull())
        return std::nullopt;
    return q.at(0).toInt();
}

int FirstNonUtf8Argument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Storing the result in a QString is what runs the decoder; hasError means nothing before
        // that. Being stateless, it also counts a sequence cut off at the end as an error.
        const QString decoded = utf8(QByteArrayView(argv[i]));
        (void)decoded;
        if (utf8.hasError())
            return i;
    }
    return 0;
}

} // namespace tavrik::admin
