#pragma once

// The middleware's operations, each a request of the program's tax client answered with a
// status and a body: JSON {resultKind, resultDesc[, model]} for the operations the program
// parses, text for the dates. The request names the company-year database (`yearDBName`); only
// a database that the installation's master database lists among its years is opened, and every
// value reaches SQL as a bound parameter. Each report is one row of LinkNumberTax, written here
// and nowhere else in the system.

#include "platform/db/Connection.h"
#include "tools/tax-middleware/TaxUpstream.h"

#include <QByteArray>
#include <QHash>
#include <QUrlQuery>
#include <memory>

namespace tavrik::taxmw {

struct TaxAnswer
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
};

class TaxService
{
public:
    // `base` gives the engine and where the installation's databases live.
    TaxService(db::ConnectionSettings base, TaxUpstream& upstream);
    ~TaxService();

    TaxAnswer handle(const QByteArray& method, const QString& path, const QUrlQuery& query,
                     const QByteArray& body);

private:
    struct Year
    {
        db::Connection* connection = nullptr;
        QString fiscalMemoryId;
    };
    Year year(const QString& name);
    db::Connection& master();

    TaxAnswer serverDate();
    TaxAnswer databaseDate();
    TaxAnswer economic(const QUrlQuery& q);
    TaxAnswer fiscal(const QUrlQuery& q);
    TaxAnswer inquire(const QUrlQuery& q);
    TaxAnswer sendSale(const QUrlQuery& q, const QString& number, const QString& kindText);
    TaxAnswer sendSales(const QUrlQuery& q);
    TaxAnswer sendReturn(const QUrlQuery& q);
    TaxAnswer sendCancellation(const QUrlQuery& q);
    TaxAnswer sendCorrection(const QUrlQuery& q);

    // Reports one invoice: the row first (so that a report the system took is never without
    // its record), then the system, then the outcome into the row.
    TaxAnswer report(const Year& y, TaxInvoice invoice, qint64 link);

    db::ConnectionSettings m_base;
    TaxUpstream& m_upstream;
    std::unique_ptr<db::Connection> m_master;
    QHash<QString, std::shared_ptr<db::Connection>> m_years;
};

// {"resultKind":kind,"resultDesc":desc} in that order.
QByteArray TaxResult(int kind, const QString& desc);

} // namespace tavrik::taxmw
