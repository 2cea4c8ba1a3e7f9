#pragma once

// A company-year database with the demo shop and two goods in warehouse 001 (W1 controls its
// stock and has 12 pieces a carton, W2 does not), and warehouse documents written on it as the
// posting writes them.

#include "database/demo/GoodsDemo.h"
#include "database/procedures/posting_ghabz.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

namespace tavrik::test {

inline Quantity q(const char* t)
{
    return *Quantity::parse(QString::fromLatin1(t));
}

class WarehouseDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        database::AddDemoShop(year());
        // W1 controls its stock, W2 does not; W1 has 12 pieces a carton.
        year().execute(QStringLiteral(
            "INSERT INTO KalaId (K_Code, K_Name1, Active, CtrMojodi, K_ProviderKind, K_NuInBox) "
            "VALUES ('W1', 'کالای یک', 1, 1, 'I', 12), ('W2', 'کالای دو', 1, 0, 'I', 0)"));
        year().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                                      "('001', 'W1', 0), ('001', 'W2', 0)"));
    }

    // A document of `kind` (GH_Kind) with its stock posted as a hand-entered one would be.
    int document(database::GhabzType t, int kind,
                 std::initializer_list<std::pair<const char*, const char*>> lines)
    {
        db::Transaction tr(year());
        database::GhabzHeader h;
        h.type = t;
        h.kind = kind;
        h.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
        h.partyAcc = QStringLiteral("1101");
        QList<database::GhabzLine> ls;
        for (const auto& [code, qty] : lines) {
            database::GhabzLine l;
            l.A_Code = QStringLiteral("001");
            l.K_Code = QString::fromLatin1(code);
            l.qty = q(qty);
            ls << l;
        }
        h = database::WriteGhabz(year(), h, ls);
        database::PostStockMovements(year(), h.date, database::GhabzMovements(h, ls));
        tr.commit();
        return h.number;
    }

    Quantity stock(const char* code)
    {
        return db::Query::scalar(year(),
                                 QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = "
                                                "'001' AND K_Code = :K"),
                                 {{QStringLiteral("K"), db::Value(QString::fromLatin1(code))}})
            .toQuantity();
    }
    int scalar(const QString& sql) { return db::Query::scalar(year(), sql).toInt(); }
};

} // namespace tavrik::test
