/*
 * Answers the tax requests of the stations. handle matches a path and method to one operation and
 * turns whatever that operation throws into an answer. The lookups pass a code to the upstream
 * system and reshape its reply. The reporting operations open the company-year database through
 * year, read an invoice into a TaxInvoice and end in report, which records it in LinkNumberTax,
 * sends it and stores the outcome. A later inquire finds the row again by the reference number
 * report stored. Connections are opened on first use and kept between requests.
 */
#include "tools/tax-middleware/TaxService.h"

#include "common/SolarCalendar.h"
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/net/JsonWriter.h"
#include "platform/net/WireValues.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace tavrik::taxmw {

using db::Query;

namespace {

// The count bounds both the distinct references of one inquiry and the invoice numbers of one
// batch; the length bounds fiscal memory ids, reference numbers and the uid of an earlier report.
constexpr int kMaxReferences = 1000;
constexpr int kMaxValueLength = 64;

// A query value by name, read as ASP.NET binds them: the name in any letter case.
QString arg(const QUrlQuery& q, const char* name)
{
    const QString n = QString::fromLatin1(name);
    // Values are percent-decoded here, before a caller splits them, so a comma sent as %2C
    // separates list entries just as a plain one does.
    const auto items = q.queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items)
        if (key.compare(n, Qt::CaseInsensitive) == 0)
            return value;
    // An absent argument reads as an empty string, so callers test for empty and need no separate
    // case for missing. When a name is repeated, its first value wins.
    return {};
}

// An answer the program parses as a refusal.
TaxAnswer refusal(const QString& desc)
{
    // The HTTP status stays 200: the request itself was served, and resultKind 0 carries the
    // refusal. handle keeps 404, 405 and 500 for an unknown path, a wrong method and an unexpected
    // failure.
    return {200, "application/json; charset=utf-8", TaxResult(0, desc)};
}

// An empty list gives "[]", not an empty text, so the stored column holds a JSON array either way.
QByteArray messagesJson(const QList<TaxMessage>& list)
{
    QByteArray out = "[";
    for (const TaxMessage& m : list) {
        // Longer than the opening bracket means that an element is already there, so a comma goes
        // before the next one.
        if (out.size() > 1)
            out += ',';
        out += net::JsonObjectWriter().string("code", m.code).string("message", m.message).text();
    }
    return out + ']';
}

// The result is 16 characters longer than the memory's id: an id of 6 characters gives a uid of
// 22. requireReport takes uids of at most 64 characters, so an id of up to 48 still yields one
// that a later correction can refer to.
QString newUid(const QString& memory)
{
    // The fiscal memory's id and 16 random hexadecimal digits: unique without a counter that
    // two middlewares on one database would have to share.
    return memory + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
}

// A 'Refused' error of ours: the invoice or its reference is not what the request says.
struct Refused
{
    // The text is shown to the caller as it stands. The type does not derive from std::exception,
    // so handle needs a catch of its own for it.
    QString desc;
};

// Invoice and draft numbers start at 1: "0", "-5" and text that is no integer all give nullopt.
// Callers trim first and answer with a message that fits their kind of invoice.
std::optional<qint64> number(const QString& text)
{
    const auto n = net::WireInt64(text);
    if (!n || *n <= 0)
        return std::nullopt;
    return n;
}

} // namespace

// Kind 1 means done and 0 refused; sendSales reads this same object back to count what was sent.
QByteArray TaxResult(int kind, const QString& desc)
{
    return net::JsonObjectWriter().integer("resultKind", kind).string("resultDesc", desc).text();
}

// Nothing is opened here, so a database that is down shows up at the first request and not at
// construction. The upstream is held by reference and must outlive the service.
TaxService::TaxService(db::ConnectionSettings base, TaxUpstream& upstream)
    : m_base(std::move(base)), m_upstream(upstream)
{
}

TaxService::~TaxService() = default;

// Opens the master database on first use and again whenever the kept connection is gone or closed.
// The reference is good until databaseDate drops the connection or a later call replaces it, so
// callers use it at once and do not store it.
db::Connection& TaxService::master()
{
    if (!m_master || !m_master->isOpen()) {
        m_master = std::make_unique<db::Connection>(
            database::Installer(m_base).settingsFor(database::kMasterDb, database::Area::Master));
        m_master->open();
    }
    return *m_master;
}

// Resolves the name of a company year to an open connection and the fiscal memory its company
// reports under. Problems with the request are thrown as Refused, so the operations can use the
// result without checking it. The connection stays owned by m_years; the returned pointer is only
// borrowed.
TaxService::Year TaxService::year(const QString& name)
{
    if (name.isEmpty() || name.size() > 50)
        throw Refused{QStringLiteral("نام پایگاه داده سال مالی معتبر نیست")};
    // Only a database the installation lists is opened: the name chooses among known
    // databases, never a file or schema of the caller's making.
    Query q(master(),
            QStringLiteral("SELECT y.Year_DbNAme, o.TaxSys_ActiveMemID FROM Years y LEFT JOIN "
                           "Co_Options o ON o.Co_Id = y.Co_Id WHERE y.Year_DbNAme = :N"));
    q.bind(QStringLiteral("N"), name);
    if (!q.first())
        throw Refused{QStringLiteral("پایگاه داده سال مالی %1 در این نصب وجود ندارد").arg(name)};
    // From here on the name as the master database spells it is used, both as the key of m_years
    // and for the connection settings, and not the text of the request.
    const QString known = q[u"Year_DbNAme"].toString();
    Year y;
    y.fiscalMemoryId = q[u"TaxSys_ActiveMemID"].toString().trimmed();
    // A new name gets an empty entry here, which the next lines fill. If open throws, the entry
    // holds a connection that is not open, and the next request makes a fresh one.
    std::shared_ptr<db::Connection>& c = m_years[known];
    if (!c || !c->isOpen()) {
        c = std::make_shared<db::Connection>(
            database::Installer(m_base).settingsFor(known, database::Area::CompanyYear));
        c->open();
    }
    y.connection = c.get();
    // The LEFT JOIN keeps a year whose company has no Co_Options row, so a missing memory id
    // arrives here as empty text and gets its own message instead of "no such database".
    if (y.fiscalMemoryId.isEmpty())
        throw Refused{QStringLiteral("شناسه حافظه مالیاتی فعال شرکت تعیین نشده است")};
    return y;
}

// Finds the operation by path, then checks the method and runs it. Every Refused and
// std::exception thrown by an operation ends here as an answer.
TaxAnswer TaxService::handle(const QByteArray& method, const QString& rawPath,
                             const QUrlQuery& query, const QByteArray& body)
{
    Q_UNUSED(body); // arguments travel in the query; the certificate request's body is unused
    QString path = rawPath;
    // All leading slashes go, since the table lists its paths without one:
    // "//api/Tools/GetServerDate" and "api/tools/getserverdate" reach the same route.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    const auto is = [&](const char* p) {
        return path.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    };
    // The table is built anew for each call, because its functions capture this call's query by
    // reference; it must not be made static or outlive the call.
    struct Route
    {
        const char* path;
        QByteArray method;
        std::function<TaxAnswer()> run;
    };
    const QList<Route> routes = {
        {"api/Tools/GetServerDate", "GET", [&] { return serverDate(); }},
        {"api/Tools/GetDBServerDate", "GET", [&] { return databaseDate(); }},
        {"api/Tools/get-Economic-information", "GET", [&] { return economic(query); }},
        {"api/Tools/get-fisical-information", "GET", [&] { return fiscal(query); }},
        {"api/Tools/GetGenerateCSR", "POST",
         [&] {
             // The fiscal memory's key pair and its request are made with the authority's own
             // tools: a private key never passes through this service.
             return refusal(QStringLiteral("ساخت درخواست گواهی در این سرویس انجام نمی شود"));
         }},
        {"api/InQuery/InQueryByRefNum", "GET", [&] { return inquire(query); }},
        {"SendInVoice/SendOneFoInvoiceToServer", "POST",
         [&] { return sendSale(query, arg(query, "NuFo"), arg(query, "InVoiceType")); }},
        {"SendInVoice/SendSomeFoInvoiceToServer", "POST", [&] { return sendSales(query); }},
        {"SendInVoice/SendOneBFoInvoiceToServer", "POST", [&] { return sendReturn(query); }},
        {"SendInVoice/SendOneDeletedFoInvoiceToServer", "POST",
         [&] { return sendCancellation(query); }},
        {"SendInVoice/SendOneEditedFoInvoiceToServer", "POST",
         [&] { return sendCorrection(query); }},
    };
    for (const Route& r : routes) {
        if (!is(r.path))
            continue;
        // The first route with the path decides: a wrong method answers 405 without looking
        // further, so a path can be listed with one method only. The comparison is exact, in upper
        // case.
        if (method != r.method)
            return {405, "application/json; charset=utf-8",
                    TaxResult(0, QStringLiteral("method not allowed"))};
        try {
            return r.run();
        } catch (const Refused& e) {
            // What the request got wrong is told to the caller in full, unlike the failures below.
            return refusal(e.desc);
        } catch (const std::exception& e) {
            // The details go to the service's log, not to the stations.
            qWarning().noquote() << "tax middleware:" << r.path << errorMessage(e);
            return {500, "application/json; charset=utf-8",
                    TaxResult(0, QStringLiteral("خطای داخلی سرویس مالیاتی"))};
        }
    }
    return {404, "application/json; charset=utf-8",
            TaxResult(0, QStringLiteral("unknown operation"))};
}

// The local time of this machine, as a solar date, a space and a 24-hour time, in plain text and
// not JSON.
TaxAnswer TaxService::serverDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {200, "text/plain; charset=utf-8",
            (DateTimeToSolarText(now.date()) + u' ' + now.toString(QStringLiteral("HH:mm:ss")))
                .toUtf8()};
}

TaxAnswer TaxService::databaseDate()
{
    // Catches its own errors instead of leaving them to handle, because a failed connection is a
    // valid result of this operation. Both results have status 200, and the caller tells them
    // apart by the text.
    try {
        const QDateTime now =
            Query::scalar(master(), QStringLiteral("SELECT CURRENT_TIMESTAMP")).toDateTime();
        return {200, "text/plain; charset=utf-8",
                ("Connection To Sql Server is OK " + now.toString(Qt::ISODate)).toUtf8()};
    } catch (const std::exception& e) {
        // A connection that broke may still report itself open, and master would then go on
        // handing it out. Dropping it makes the next request connect afresh.
        m_master.reset();
        qWarning().noquote() << "tax middleware: database" << errorMessage(e);
        return {200, "text/plain; charset=utf-8", "Error In Connecting To Sql Server"};
    }
}

TaxAnswer TaxService::economic(const QUrlQuery& q)
{
    const QString code = arg(q, "economicCode").trimmed();
    if (code.isEmpty() || code.size() > 20)
        return refusal(QStringLiteral("This Fisical ID ") + code + QStringLiteral(" is not valid"));
    std::optional<Taxpayer> t;
    // Only network failures become a refusal here; other exceptions go on to handle and are
    // answered with 500.
    try {
        t = m_upstream.taxpayer(code);
    } catch (const net::NetError& e) {
        return refusal(QStringLiteral("unKown Error: ") + e.message());
    }
    if (!t)
        return refusal(QStringLiteral("This Fisical ID ") + code +
                       QStringLiteral(" is not registered"));
    const QByteArray model = net::JsonObjectWriter()
                                 .string("taxpayerType", t->type)
                                 .string("taxpayerStatus", t->status)
                                 .string("nameTrade", t->tradeName)
                                 .string("postalcodeTaxpayer", t->postalCode)
                                 .string("addressTaxpayer", t->address)
                                 .text();
    // The model is already JSON, so it is inserted raw; written as a string it would arrive quoted
    // and escaped.
    return {200, "application/json; charset=utf-8",
            net::JsonObjectWriter()
                .integer("resultKind", 1)
                .string("resultDesc", QString())
                .raw("model", model)
                .text()};
}

TaxAnswer TaxService::fiscal(const QUrlQuery& q)
{
    const QString id = arg(q, "fisicalID").trimmed();
    if (id.isEmpty() || id.size() > kMaxValueLength)
        return refusal(QStringLiteral("شناسه حافظه مالیاتی خالی است"));
    // On success the description carries the id itself, trimmed, and not a message.
    try {
        return m_upstream.knowsFiscalMemory(id)
                   ? TaxAnswer{200, "application/json; charset=utf-8", TaxResult(1, id)}
                   : refusal(QStringLiteral("This Fisical ID ") + id +
                             QStringLiteral(" is not registered"));
    } catch (const net::NetError& e) {
        return refusal(QStringLiteral("unKown Error: ") + e.message());
    }
}

TaxAnswer TaxService::inquire(const QUrlQuery& q)
{
    const Year y = year(arg(q, "yearDBName"));
    QStringList refs;
    // Blank entries and repeats are dropped before the limits are checked, so they do not count
    // towards the 1000: "A, B,,A" asks for A and B.
    for (const QString& part : arg(q, "refNum").split(u',')) {
        const QString r = part.trimmed();
        if (r.isEmpty() || refs.contains(r))
            continue;
        // One bad entry refuses the whole list, before anything is sent or written.
        if (r.size() > kMaxValueLength || refs.size() >= kMaxReferences)
            return refusal(QStringLiteral("فهرست شماره های ارجاع معتبر نیست"));
        refs.append(r);
    }
    if (refs.isEmpty())
        return refusal(QStringLiteral("شماره ارجاعی برای استعلام داده نشده است"));
    QList<InquiryOutcome> outcomes;
    try {
        // The system is asked before the transaction begins, so no transaction stays open on the
        // year's database during the wait for the network.
        outcomes = m_upstream.inquire(refs);
    } catch (const net::NetError& e) {
        return refusal(QStringLiteral("خطا در ارتباط با سامانه مودیان: ") + e.message());
    }
    // One time for all rows, so that the results of one inquiry share their IQ_Date.
    const QDateTime now = QDateTime::currentDateTime();
    db::Transaction t(*y.connection);
    for (const InquiryOutcome& o : outcomes) {
        // Results are stored only for references that were asked about and with one of the three
        // known statuses; others leave their rows as they were.
        if (!refs.contains(o.referenceNumber) ||
            (o.status != u"SUCCESS" && o.status != u"FAILED" && o.status != u"PENDING"))
            continue;
        // The row is found by the reference number that report stored on acceptance. A reference
        // with no row in this year's database updates nothing and raises no error.
        Query u(*y.connection,
                QStringLiteral("UPDATE LinkNumberTax SET IQ_Status = :S, IQ_Date = :D, "
                               "IQ_ErrorList = :E, IQ_WarList = :W, IQ_Conf_RefId = :C "
                               "WHERE SR_RefNum = :R"));
        u.bind(QStringLiteral("S"), o.status)
            .bind(QStringLiteral("D"), now)
            .bind(QStringLiteral("E"), QString::fromUtf8(messagesJson(o.errors)))
            .bind(QStringLiteral("W"), QString::fromUtf8(messagesJson(o.warnings)))
            .bind(QStringLiteral("C"), o.confirmationReference)
            .bind(QStringLiteral("R"), o.referenceNumber)
            .exec();
    }
    t.commit();
    return {200, "application/json; charset=utf-8",
            TaxResult(1, QStringLiteral("استعلام %1 صورتحساب انجام شد").arg(outcomes.size()))};
}

namespace {

// The invoice's lines with their goods' tax identifiers.
QList<TaxInvoiceLine> invoiceLines(db::Connection& c, const char* table, qint64 number,
                                   const char* numberColumn, const char* amountColumn)
{
    // Table and column names cannot be bound, so they are put into the text; they come from
    // literals in this file, never from a request. The arguments fill %1, %2 and %3 in that order,
    // table, amount, number, which differs from the parameter order. For a sale this reads Sum_FO
    // from D_FO by NuFO. The LEFT JOIN keeps a line whose goods have no KalaId row, with no tax
    // code.
    Query q(c, QStringLiteral("SELECT d.K_Code, k.K_TaxCode, d.%2 AS Amount, d.Sum_Takhfif, "
                              "d.Tax, d.Duty FROM %1 d LEFT JOIN KalaId k ON k.K_Code = d.K_Code "
                              "WHERE d.%3 = :N ORDER BY d.RowId")
                   .arg(QLatin1String(table), QLatin1String(amountColumn),
                        QLatin1String(numberColumn)));
    q.bind(QStringLiteral("N"), number);
    QList<TaxInvoiceLine> lines;
    for (q.exec(); q.next();)
        lines.append({q[u"K_Code"].toString(), q[u"K_TaxCode"].toString(),
                      q[u"Amount"].toCurrency(), q[u"Sum_Takhfif"].toCurrency(),
                      q[u"Tax"].toCurrency(), q[u"Duty"].toCurrency()});
    return lines;
}

// The earlier report a correction, cancellation or return refers to.
void requireReport(db::Connection& c, const QString& uid)
{
    // Throws instead of returning a result, so a caller goes on only when the reference holds;
    // handle makes the refusal.
    if (uid.isEmpty() || uid.size() > kMaxValueLength)
        throw Refused{QStringLiteral("شماره مالیاتی صورتحساب مرجع داده نشده است")};
    // A row in this year's database is enough, whatever its kind or outcome.
    Query q(c, QStringLiteral("SELECT 1 FROM LinkNumberTax WHERE InvoiceUid = :U"));
    q.bind(QStringLiteral("U"), uid);
    if (!q.first())
        throw Refused{QStringLiteral("صورتحساب مرجع با شماره مالیاتی %1 ارسال نشده است").arg(uid)};
}

} // namespace

TaxAnswer TaxService::sendSale(const QUrlQuery& q, const QString& numberText,
                               const QString& kindText)
{
    Q_UNUSED(kindText); // the kind of a first report of a sale: one kind is reported here
    const Year y = year(arg(q, "yearDBName"));
    const auto n = number(numberText.trimmed());
    if (!n)
        return refusal(QStringLiteral("شماره فاکتور معتبر نیست"));
    Query h(*y.connection,
            QStringLiteral("SELECT IdLinkNumber, FO_Date FROM H_FO WHERE NuFO = :N"));
    h.bind(QStringLiteral("N"), *n);
    // An invoice without IdLinkNumber is treated as missing, since its LinkNumberTax row could not
    // be tied to it.
    if (!h.first() || h[u"IdLinkNumber"].isNull())
        return refusal(QStringLiteral("فاکتور فروش شماره %1 وجود ندارد").arg(*n));
    const qint64 link = h[u"IdLinkNumber"].toInt64();
    // One first report for each sale: only kind 'P' counts, so corrections and cancellations do
    // not matter here. A report the system refused keeps its row and counts too; one that failed
    // on the network had its row deleted by report and may be sent again.
    Query seen(*y.connection, QStringLiteral("SELECT COUNT(*) FROM LinkNumberTax WHERE "
                                             "IdLinkNumber = :L AND InVoiceKind = 'P'"));
    seen.bind(QStringLiteral("L"), link);
    seen.first();
    if (seen.at(0).toInt64() > 0)
        return refusal(
            QStringLiteral("فاکتور فروش شماره %1 قبلا به سامانه مودیان ارسال شده است").arg(*n));
    TaxInvoice inv;
    inv.kind = u'P';
    inv.number = QString::number(*n);
    inv.date = h[u"FO_Date"].toDateTime();
    inv.lines = invoiceLines(*y.connection, "D_FO", *n, "NuFO", "Sum_FO");
    return report(y, inv, link);
}

// Reports each invoice through sendSale, one after another. Each is recorded on its own, so those
// already sent stay sent when a later one is refused.
TaxAnswer TaxService::sendSales(const QUrlQuery& q)
{
    // Repeats are kept: the second of two equal numbers is refused by sendSale once the first has
    // its row.
    const QStringList numbers = arg(q, "NuFoList").split(u',', Qt::SkipEmptyParts);
    if (numbers.isEmpty() || numbers.size() > kMaxReferences)
        return refusal(QStringLiteral("فهرست فاکتورها معتبر نیست"));
    int sent = 0;
    QStringList failures;
    for (const QString& n : numbers) {
        // A Refused thrown by year, for instance for an unknown database, is not caught here and
        // ends the whole batch with that one message.
        const TaxAnswer a = sendSale(q, n, arg(q, "InVoiceType"));
        const QJsonObject o = QJsonDocument::fromJson(a.body).object();
        if (o.value(QLatin1String("resultKind")).toInt() == 1)
            ++sent;
        else
            failures << n.trimmed() + QStringLiteral(": ") +
                            o.value(QLatin1String("resultDesc")).toString();
    }
    QString desc = QStringLiteral("%1 از %2 صورتحساب ارسال شد").arg(sent).arg(numbers.size());
    if (!failures.isEmpty())
        desc += u'\n' + failures.join(u'\n');
    // Kind 1 needs every invoice to succeed. With three numbers of which one was sent before, two
    // are sent, the text says 2 of 3 with the reason for the third on its own line, and the kind
    // is 0.
    return {200, "application/json; charset=utf-8", TaxResult(failures.isEmpty() ? 1 : 0, desc)};
}

TaxAnswer TaxService::sendReturn(const QUrlQuery& q)
{
    const Year y = year(arg(q, "yearDBName"));
    const auto n = number(arg(q, "NuBFo").trimmed());
    if (!n)
        return refusal(QStringLiteral("شماره فاکتور برگشتی معتبر نیست"));
    const QString ref = arg(q, "refrenceTaxIDForThisInVoice").trimmed();
    // Checked before the return itself is read, so a wrong reference is reported first when both
    // are wrong.
    requireReport(*y.connection, ref);
    Query h(*y.connection,
            QStringLiteral("SELECT IdLinkNumber, BFO_Date FROM H_BFO WHERE NuBFO = :N"));
    h.bind(QStringLiteral("N"), *n);
    if (!h.first() || h[u"IdLinkNumber"].isNull())
        return refusal(QStringLiteral("فاکتور برگشت از فروش شماره %1 وجود ندارد").arg(*n));
    TaxInvoice inv;
    inv.kind = u'B';
    inv.referenceUid = ref;
    inv.number = QString::number(*n);
    inv.date = h[u"BFO_Date"].toDateTime();
    inv.lines = invoiceLines(*y.connection, "D_BFO", *n, "NuBFO", "Sum_BFO");
    return report(y, inv, h[u"IdLinkNumber"].toInt64());
}

TaxAnswer TaxService::sendCancellation(const QUrlQuery& q)
{
    const Year y = year(arg(q, "yearDBName"));
    const auto draft = number(arg(q, "DraftID_DeletedFo").trimmed());
    if (!draft)
        return refusal(QStringLiteral("شناسه فاکتور ابطال شده معتبر نیست"));
    const QString ref = arg(q, "refrenceTaxIDForThisInVoice").trimmed();
    requireReport(*y.connection, ref);
    // The cancelled invoice is looked up among the drafts by RowId, not by an invoice number, and
    // rows of another D_Kind count as not found.
    Query d(*y.connection, QStringLiteral("SELECT IdLinkNumber FROM H_Draft WHERE RowId = :D AND "
                                          "D_Kind = 6"));
    d.bind(QStringLiteral("D"), *draft);
    if (!d.first() || d.at(0).isNull())
        return refusal(QStringLiteral("فاکتور ابطال شده با شناسه %1 وجود ندارد").arg(*draft));
    TaxInvoice inv;
    inv.kind = u'D';
    inv.referenceUid = ref;
    inv.number = QString::number(*draft);
    // A cancellation is dated at the moment it is reported and carries no lines; its number is the
    // draft's id.
    inv.date = QDateTime::currentDateTime();
    return report(y, inv, d.at(0).toInt64());
}

TaxAnswer TaxService::sendCorrection(const QUrlQuery& q)
{
    const Year y = year(arg(q, "yearDBName"));
    const auto n = number(arg(q, "NuEditedFO").trimmed());
    if (!n)
        return refusal(QStringLiteral("شماره فاکتور معتبر نیست"));
    const QString ref = arg(q, "refrenceTaxIDForThisInVoice").trimmed();
    requireReport(*y.connection, ref);
    // The invoice is read as it stands now under its number, from the same tables as a sale.
    // Earlier corrections are not looked for, so one invoice can be corrected repeatedly.
    Query h(*y.connection,
            QStringLiteral("SELECT IdLinkNumber, FO_Date FROM H_FO WHERE NuFO = :N"));
    h.bind(QStringLiteral("N"), *n);
    if (!h.first() || h[u"IdLinkNumber"].isNull())
        return refusal(QStringLiteral("فاکتور فروش شماره %1 وجود ندارد").arg(*n));
    TaxInvoice inv;
    inv.kind = u'E';
    inv.referenceUid = ref;
    inv.number = QString::number(*n);
    inv.date = h[u"FO_Date"].toDateTime();
    inv.lines = invoiceLines(*y.connection, "D_FO", *n, "NuFO", "Sum_FO");
    return report(y, inv, h[u"IdLinkNumber"].toInt64());
}

TaxAnswer TaxService::report(const Year& y, TaxInvoice inv, qint64 link)
{
    db::Connection& c = *y.connection;
    inv.fiscalMemoryId = y.fiscalMemoryId;
    inv.uid = newUid(y.fiscalMemoryId);
    {
        // The block ends this transaction before the network call, so the row is committed and
        // nothing stays locked by it during the wait.
        db::Transaction t(c);
        Query i(c, QStringLiteral("INSERT INTO LinkNumberTax (IdLinkNumber, InVoiceKind, "
                                  "InVoice_RefUID, InvoiceUid, SendDate) VALUES (:L, :K, :R, "
                                  ":U, :D)"));
        i.bind(QStringLiteral("L"), link)
            .bind(QStringLiteral("K"), QString(inv.kind))
            .bind(QStringLiteral("U"), inv.uid)
            .bind(QStringLiteral("D"), QDateTime::currentDateTime());
        // A first report refers to nothing and stores NULL, not empty text.
        if (inv.referenceUid.isEmpty())
            i.bindNull(QStringLiteral("R"), db::Value::Type::Text);
        else
            i.bind(QStringLiteral("R"), inv.referenceUid);
        i.exec();
        t.commit();
    }
    SendOutcome out;
    try {
        out = m_upstream.send(inv);
    } catch (const net::NetError& e) {
        // Not taken: the row goes, so that the invoice can be reported again.
        Query d(c, QStringLiteral("DELETE FROM LinkNumberTax WHERE InvoiceUid = :U"));
        d.bind(QStringLiteral("U"), inv.uid).exec();
        return refusal(QStringLiteral("خطا در ارتباط با سامانه مودیان: ") + e.message());
    }
    db::Transaction t(c);
    // Acceptance only means that the report was taken: IQ_Status is left for a later inquire,
    // which needs SR_RefNum to find the row.
    if (out.accepted) {
        Query u(c, QStringLiteral("UPDATE LinkNumberTax SET SR_RefNum = :R, SR_Uid = :U, "
                                  "SR_ErCode = '1' WHERE InvoiceUid = :U"));
        u.bind(QStringLiteral("R"), out.referenceNumber).bind(QStringLiteral("U"), inv.uid).exec();
    } else {
        // A refused report gets no reference number to inquire about, so its final state is
        // written at once, in the same columns and JSON form that inquire uses. The row stays as
        // the record of the refusal.
        Query u(c, QStringLiteral("UPDATE LinkNumberTax SET SR_ErCode = :C, SR_ErDetail = :E, "
                                  "IQ_Status = 'FAILED', IQ_Date = :D, IQ_ErrorList = :L, "
                                  "IQ_WarList = '[]' WHERE InvoiceUid = :U"));
        // A refusal without a code is stored as "0", which keeps it apart from the '1' of an
        // accepted report.
        u.bind(QStringLiteral("C"), out.errorCode.isEmpty() ? QStringLiteral("0") : out.errorCode)
            .bind(QStringLiteral("E"), out.errorDetail)
            .bind(QStringLiteral("D"), QDateTime::currentDateTime())
            .bind(QStringLiteral("L"),
                  QString::fromUtf8(messagesJson({{out.errorCode, out.errorDetail}})))
            .bind(QStringLiteral("U"), inv.uid)
            .exec();
    }
    t.commit();
    if (!out.accepted)
        return refusal(out.errorDetail.isEmpty()
                           ? QStringLiteral("سامانه مودیان صورتحساب را نپذیرفت")
                           : out.errorDetail);
    return {200, "application/json; charset=utf-8",
            TaxResult(1, QStringLiteral("صورتحساب با شماره مالیاتی %1 و شماره ارجاع %2 ارسال شد")
                             .arg(inv.uid, out.referenceNumber))};
}

} // namespace tavrik::taxmw
