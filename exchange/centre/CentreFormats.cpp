/*
 * Joins goods codes, amounts and ids into the separator-delimited texts the centre expects, and
 * interprets its version answer and result codes. Both builders that take goods codes check each
 * one before joining it, so one bad code raises CentreFormatError and the whole call yields
 * nothing. Lists with a limit per request are cut into consecutive slices, keeping the caller's
 * order. The functions keep no state between calls.
 */
#include "exchange/centre/CentreFormats.h"

#include "app/AppGlobals.h"

namespace tavrik::exchange::centre {

namespace {

// One set of separators covers both lists, so a code holding "&" is refused in the line list too,
// although only the stock list ends its rows with it.
void checkCode(const QString& code, const char* what)
{
    for (const QChar c : code) {
        if (c == u',' || c == u'#' || c == u'&' || c.unicode() < 0x20)
            throw CentreFormatError(
                QStringLiteral("the goods code \"%1\" holds a character the centre's %2 uses as "
                               "a separator")
                    .arg(code, QLatin1StringView(what)));
    }
}

} // namespace

QStringList BuildStreamedParams(const QList<StreamedLine>& lines, const MiddleShare& middle,
                                const MiddleShare& fourthShare)
{
    QStringList out;
    // 45 lines give three texts of 20, 20 and 5 lines; the sums restart with each slice, so every
    // text is checked on its own.
    for (qsizetype from = 0; from < lines.size(); from += kStreamedLinesPerRequest) {
        const qsizetype n = std::min<qsizetype>(kStreamedLinesPerRequest, lines.size() - from);
        Currency second, mid, fourth;
        QString body;
        for (qsizetype i = from; i < from + n; ++i) {
            const StreamedLine& l = lines.at(i);
            checkCode(l.code, "line list");
            second += l.second;
            mid += middle(l);
            // fourthShare alters the control sum only; the line itself still carries l.fourth.
            fourth += fourthShare ? fourthShare(l) : l.fourth;
            body += l.code + u',' + l.second.toString() + u',' + l.third.toString() + u',' +
                    l.fourth.toString() + u'#';
        }
        // The loop runs only while lines remain, so body holds at least one line and its closing
        // "#".
        body.chop(1);
        out << QString::number(n) + u',' + second.toString() + u',' + mid.toString() + u',' +
                   fourth.toString() + u'#' + body;
    }
    return out;
}

QString BuildStockList(const QList<std::pair<QString, Quantity>>& stock)
{
    QString out;
    for (const auto& [code, qty] : stock) {
        checkCode(code, "stock list");
        out += code + u'#' + qty.toString() + u'&';
    }
    return out;
}

QStringList BuildExcludeIdBatches(const QList<qint32>& ids)
{
    QStringList out;
    for (qsizetype from = 0; from < ids.size(); from += kExcludeIdsPerRequest) {
        QString batch;
        const qsizetype to = std::min<qsizetype>(ids.size(), from + kExcludeIdsPerRequest);
        for (qsizetype i = from; i < to; ++i)
            batch += QString::number(ids.at(i)) + u',';
        out << batch;
    }
    return out;
}

bool AcceptsServiceVersion(const QString& answer)
{
    // Only the answer is trimmed; AppVersion is compared as it stands, apart from letter case.
    return answer.trimmed().toLower() == app::AppVersion.toLower();
}

QString TmpBillRecordRefusal(int result)
{
    switch (result) {
    case -1:
        return QStringLiteral("انبار مجازی شعبه تعریف نشده است.");
    case -2:
        return QStringLiteral("شاخص رکورد به درستی برای مرکز ارسال نشده است");
    case -4:
        return QStringLiteral("تعداد رکورد ارسال شده به درستی به مرکز نرسیده است");
    case -8:
    case -16:
        return QStringLiteral("سرجمع رکوردهای ارسال شده صحیح نمی باشد");
    default:
        return {};
    }
}

} // namespace tavrik::exchange::centre
