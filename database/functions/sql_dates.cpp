/*
 * Lets SQL convert dates between Gregorian and solar text through the functions PDate and GDate.
 * Each callback answers NULL for a NULL argument, otherwise decodes it as UTF-8, runs sqlPDate or
 * sqlGDate and hands the text back. A null QString means "no date" all along this path, and
 * resultText turns it into SQL NULL, so unreadable input raises no error.
 */
#include "database/functions/SqlDates.h"

#include "common/SolarCalendar.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace tavrik::database {

namespace {

constexpr int kMaxYear = 9999;

// "yyyy-m-d" or "yyyy/m/d" at the start, then nothing or a time after ' ' or 'T'. The
// PostgreSQL function tests the same pattern.
const QRegularExpression& gregorianText()
{
    // \z, unlike $, refuses a trailing newline after the day.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})[-/]([0-9]{1,2})[-/]([0-9]{1,2})(?:[ T].*)?\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

} // namespace

QString sqlPDate(QStringView text)
{
    const QRegularExpressionMatch m = gregorianText().match(text.toString());
    if (!m.hasMatch())
        return {};
    const int y = m.capturedView(1).toInt();
    const int mo = m.capturedView(2).toInt();
    const int d = m.capturedView(3).toInt();
    // The pattern checks digits only: 2023-02-29 matches it but is refused here.
    if (!IsValidCalendarDate(CalendarKind::Gregorian, CalendarWord(y), CalendarWord(mo),
                             CalendarWord(d)))
        return {};
    const QString s = DateTimeToSolarText(QDate(y, mo, d));
    // An empty but non-null string would reach SQL as '' instead of NULL.
    return s.isEmpty() ? QString() : s;
}

QString sqlGDate(QStringView solarText)
{
    CalendarWord y, m, d;
    // SolarToGregorian overwrites y, m and d, so the limit tests the Gregorian year; 1403/01/01
    // gives 2024-03-20 00:00:00.000.
    if (!SplitDateText(solarText, y, m, d) || !SolarToGregorian(y, m, d) || y > kMaxYear)
        return {};
    return QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000");
}

namespace {

QString argumentText(sqlite3_value* v)
{
    // The text call comes first because it may convert the value, which changes the byte count
    // read next.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as u dies on return.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void pdate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, sqlPDate(argumentText(argv[0])));
}

void gdate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, sqlGDate(argumentText(argv[0])));
}

// The SQLite functions of this file, installed on every SQLite connection opened after this
// runs; registerDatabase() calls it.
extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(dates)()
{
    db::addSqliteFunctionInstaller([](sqlite3* h) {
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(h, "PDate", 1, flags, nullptr, pdate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "GDate", 1, flags, nullptr, gdate, nullptr, nullptr, nullptr);
    });
}

} // namespace

} // namespace tavrik::database
