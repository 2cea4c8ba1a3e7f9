#pragma once

// A company-year database with the demo shop and its tracked goods (a batch goods 7201 with
// two batches, a serial goods 7202 with five serials, both in warehouse 001), a working
// invoice header to hang tracking rows on, and the store of one line of it.

#include "database/demo/GoodsDemo.h"
#include "database/demo/TrackingDemo.h"
#include "documents/Tracking.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

namespace tavrik::test {

class TrackingDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        database::AddDemoShop(year());
        database::AddDemoTrackedGoods(year());
        header = newHeader();
    }

    qint64 newHeader()
    {
        db::Query q(year(), QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code) VALUES "
                                           "('1', '7') RETURNING Id"));
        return q.first() ? q.at(0).toInt64() : 0;
    }

    documents::TrackingLine line(const char* goods, const char* request, qint64 row = 0)
    {
        documents::TrackingLine l;
        l.TmpFactorId = header;
        l.TmpDetailRowID = row;
        l.A_Code = QStringLiteral("001");
        l.K_Code = QString::fromLatin1(goods);
        l.EdRequest = *Quantity::parse(QString::fromLatin1(request));
        return l;
    }
    static documents::TrackingContext kind(documents::SF_kind k, bool editing = false,
                                           int billKind = 0)
    {
        documents::TrackingContext c;
        c.S_F_K = k;
        c.EditedBill.IsEditing = editing;
        c.EditedBill.BillKind = billKind;
        return c;
    }
    void exec(db::Connection& c, const char* sql) { c.execute(QString::fromUtf8(sql)); }
    int count(const QString& sql) { return db::Query::scalar(year(), sql).toInt(); }
    static Quantity qty(const char* t) { return *Quantity::parse(QString::fromLatin1(t)); }

    qint64 header = 0;
};

} // namespace tavrik::test
