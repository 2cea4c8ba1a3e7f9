// The aggregate barcode of a sales return: one scanned code names a goods by its user code
// and, by the layout of its kind (Options_BAB_Aggregate), a serial number or an expiry date of
// it; the goods becomes a line of the working invoice with the serial or expiry attached.
//
// RETURN_VALUE: 1 added (the line's RowID in Id_NIR); -1 the line cannot be written (no such
// header, no quantity); -2 the kind has no usable layout; -3 the code's length is not the
// layout's; -4 no goods has the user code; -5 the goods is not offered in the warehouse; -6 the
// serial is unknown for the goods there; -7 the expiry is unknown for it; -8 the serial is on
// this invoice already.
#include "common/Money.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::Quantity;
using tavrik::Rounding;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// One kind's layout: SP is a start counted from 1, Len a length in characters, and a Len of 0
// means the code has no such part.
struct Layout
{
    // The procedure fills these by position from its SELECT list, so the order here and there must
    // stay the same.
    int barLen = 0, userSP = 0, userLen = 0, serialSP = 0, serialLen = 0, expSP = 0, expLen = 0;

    // Every part lies inside the code and the goods part is there.
    bool usable() const
    {
        // A length of 0 passes as an absent part, whatever its start. Otherwise the part ends at
        // sp - 1 + len: with barLen 20, start 8 and length 13 end at 20 and pass, while start 9
        // ends at 21 and fails.
        const auto inside = [&](int sp, int len) {
            return len == 0 || (sp >= 1 && len > 0 && sp - 1 + len <= barLen);
        };
        return barLen > 0 && userLen > 0 && inside(userSP, userLen) &&
               inside(serialSP, serialLen) && inside(expSP, expLen);
    }
};

// Cuts one part; mid counts from 0, so start 8 and length 13 take indexes 7 to 19. Padding blanks
// are trimmed off, so a part of blanks alone comes back empty, and the procedure refuses an empty
// part that the layout calls for.
QString part(const QString& code, int sp, int len)
{
    return len > 0 ? code.mid(sp - 1, len).trimmed() : QString();
}

} // namespace

// The lookups and checks come before the first INSERT, and when several refusals would apply the
// caller gets the code of the earliest check. A layout may carry both a serial and an expiry; then
// both are checked and both are attached to the one line by its RowID.
REGISTER_PROCEDURE(
    N_TmpBill_Record_BAB,
    {{"Tmp_Id", In, Int64},
     {"A_Code", In, Text},
     {"BAB_Kind", In, Text},
     {"BAB_Code", In, Text},
     {"K_Desc", In, Text},
     {"K_Height", In, Qty},
     {"K_Width", In, Qty},
     {"K_Weight", In, Qty},
     {"K_Num", In, Qty},
     {"K_Qty", In, Qty},
     {"K_Qty2", In, Qty},
     {"Takhfif", In, Money},
     {"K_Profit", In, Money},
     {"Hazineh", In, Money},
     {"Price", In, Money},
     {"K_Tax", In, Money},
     {"K_Kind", In, Text},
     {"KAward_PId", In, Int64},
     {"Id_NIR", InOut, Int64}},
    [](ProcContext& c) {
        // Id_NIR also comes in with a value, so it is cleared before any check; otherwise a
        // refused call could leave the caller's old RowID looking like a new line.
        c.out(QStringLiteral("Id_NIR"), Value(qlonglong(0)));
        tavrik::db::Connection& db = c.connection();
        const qint64 header = c.in("Tmp_Id").toInt64();
        const QString A_Code = c.in("A_Code").toString();
        const QString code = c.in("BAB_Code").toString().trimmed();
        if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = :Id"),
                          {{QStringLiteral("Id"), qlonglong(header)}})
                .toInt() == 0) {
            c.refuse(-1);
            return;
        }
        Layout l;
        {
            Query q(db, QStringLiteral("SELECT BarLen, UserCodeSP, UserCodeLen, SerialSP, "
                                       "SerialLen, ExpSP, ExpLen FROM Options_BAB_Aggregate "
                                       "WHERE BAB_Kind = :Kind"));
            q.bind(QStringLiteral("Kind"), c.in("BAB_Kind").toString().trimmed());
            if (!q.first()) {
                c.refuse(-2);
                return;
            }
            l = {q.at(0).toInt(), q.at(1).toInt(), q.at(2).toInt(), q.at(3).toInt(),
                 q.at(4).toInt(), q.at(5).toInt(), q.at(6).toInt()};
        }
        // This must pass before part() cuts anything: mid does not fail on a range outside the
        // text, it just returns a shorter or empty one.
        if (!l.usable()) {
            c.refuse(-2);
            return;
        }
        if (code.size() != l.barLen) {
            c.refuse(-3);
            return;
        }
        const QString userCode = part(code, l.userSP, l.userLen);
        QString K_Code;
        bool active = false;
        Quantity nuInBox;
        tavrik::Currency listPrice;
        {
            Query q(db, QStringLiteral("SELECT K_Code, Active, COALESCE(K_NuInBox, 0), "
                                       "COALESCE(K_PrRe, 0) FROM KalaId WHERE K_CodeUser = :U"));
            q.bind(QStringLiteral("U"), userCode);
            // The empty test stands first so that a blank part cannot match a goods whose own user
            // code is empty.
            if (userCode.isEmpty() || !q.first()) {
                c.refuse(-4);
                return;
            }
            K_Code = q.at(0).toString();
            active = q.at(1).toInt() == 1;
            nuInBox = q.at(2).toQuantity();
            listPrice = q.at(3).toCurrency();
        }
        // The presence of an Inventory row is enough and its quantity is not read, so goods that
        // are sold out can still come back.
        const bool offered =
            active && Query::scalar(db,
                                    QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE A_Code "
                                                   "= :A AND K_Code = :K"),
                                    {{QStringLiteral("A"), A_Code}, {QStringLiteral("K"), K_Code}})
                              .toInt() > 0;
        if (!offered) {
            c.refuse(-5);
            return;
        }
        const QString serial = part(code, l.serialSP, l.serialLen);
        if (l.serialLen > 0) {
            const auto count = [&](const char* sql,
                                   std::initializer_list<std::pair<QString, Value>> binds) {
                Query q(db, QString::fromLatin1(sql));
                for (const auto& [name, value] : binds)
                    q.bind(name, value);
                return q.first() ? q.at(0).toInt() : 0;
            };
            // A blank serial is refused without a query. The lookup is by warehouse and goods, so
            // a serial known only in another warehouse gets -6 as well.
            if (serial.isEmpty() ||
                count("SELECT COUNT(*) FROM S_Inventory WHERE A_Code = :A AND K_Code = :K AND "
                      "SerialNu = :S",
                      {{QStringLiteral("A"), A_Code},
                       {QStringLiteral("K"), K_Code},
                       {QStringLiteral("S"), serial}}) == 0) {
                c.refuse(-6);
                return;
            }
            // The search is limited to this header and this goods: the same serial text on another
            // goods is no repeat.
            if (count("SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = :H AND K_Code = :K "
                      "AND Val = :S",
                      {{QStringLiteral("H"), qlonglong(header)},
                       {QStringLiteral("K"), K_Code},
                       {QStringLiteral("S"), serial}}) > 0) {
                c.refuse(-8);
                return;
            }
        }
        QString expiry;
        if (l.expLen > 0) {
            const QString typed = part(code, l.expSP, l.expLen);
            // The scanned text may be the expiry date without its slashes or a batch number. If
            // several rows fit, the one with the lowest RowId is taken.
            Query q(db, QStringLiteral("SELECT Exp_ShDate FROM Exp_Inventory WHERE A_Code = :A "
                                       "AND K_Code = :K AND (REPLACE(Exp_ShDate, '/', '') = :E "
                                       "OR BatchNo = :E) ORDER BY RowId LIMIT 1"));
            q.bind(QStringLiteral("A"), A_Code)
                .bind(QStringLiteral("K"), K_Code)
                .bind(QStringLiteral("E"), typed);
            if (typed.isEmpty() || !q.first()) {
                c.refuse(-7);
                return;
            }
            // The stored date is kept, not the scanned text, so a scan by batch number also ends
            // up as a date in Tmp_Exp.
            expiry = q.at(0).toString();
        }
        // A serial is one piece.
        const Quantity qty = l.serialLen > 0 ? Quantity::fromWhole(1) : c.in("K_Qty").toQuantity();
        if (!(qty > Quantity())) {
            c.refuse(-1);
            return;
        }
        // A price of zero or less gives way to the goods' list price: Price 0 with K_PrRe 1500
        // makes a line at 1500.
        tavrik::Currency price = c.in("Price").toCurrency();
        if (!(price > tavrik::Currency()))
            price = listPrice;
        // Boxes are rounded up to hundredths: 5 pieces at 12 to a box give 500 / 12 = 41.67,
        // raised to 42 and stored as 0.42. The scales of qty and nuInBox cancel in the division,
        // so scale / 100 puts the result back on scale. A box size of 0 skips the division and
        // leaves boxes at its initial value.
        Quantity boxes;
        if (!nuInBox.isZero())
            boxes = Quantity::fromScaled(
                std::int64_t(tavrik::divideRounded(__int128(qty.scaled()) * 100,
                                                   __int128(nuInBox.scaled()), Rounding::Upward)) *
                (Quantity::scale / 100));
        QString kind = c.in("K_Kind").toString().trimmed();
        if (kind.isEmpty())
            kind = QStringLiteral("F");
        // Both are held as fields so that a null description or award is written as null, not as
        // empty text or 0.
        const Field desc = c.in("K_Desc");
        const Field award = c.in("KAward_PId");
        Query ins(db, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                     "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, Hazineh, "
                                     "K_Kind, KAward_PID) VALUES (:Id, :A, :K, :D, :P, :Q1, :Q2, "
                                     ":T, :Tax, 0, :Pr, :H, :Kind, :Award) RETURNING RowID"));
        ins.bind(QStringLiteral("Id"), qlonglong(header))
            .bind(QStringLiteral("A"), A_Code)
            .bind(QStringLiteral("K"), K_Code)
            .bind(QStringLiteral("D"),
                  desc.isNull() ? Value::null(Value::Type::Text) : Value(desc.toString()))
            .bind(QStringLiteral("P"), price)
            .bind(QStringLiteral("Q1"), qty)
            .bind(QStringLiteral("Q2"), boxes)
            .bind(QStringLiteral("T"), c.in("Takhfif").toCurrency())
            .bind(QStringLiteral("Tax"), c.in("K_Tax").toCurrency())
            .bind(QStringLiteral("Pr"), c.in("K_Profit").toCurrency())
            .bind(QStringLiteral("H"), c.in("Hazineh").toCurrency())
            .bind(QStringLiteral("Kind"), kind.left(1))
            .bind(QStringLiteral("Award"), award.isNull() ? Value::null(Value::Type::Integer)
                                                          : Value(qlonglong(award.toInt64())));
        if (!ins.first()) {
            c.refuse(-1);
            return;
        }
        const qint64 row = ins.at(0).toInt64();
        // The RowID is read first; then the statement, stepped only to its first row, is closed
        // before more inserts run on the same connection.
        ins.close();
        // A table name cannot be a bound parameter, so it goes into the text through arg; pass
        // only literals, as both calls do. Tmp_Serial and Tmp_Exp must keep the same columns for
        // this to serve both.
        const auto attach = [&](const char* table, const QString& val, Quantity q) {
            Query t(db, QStringLiteral("INSERT INTO %1 (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                       "K_Code, Val, Qty) VALUES (:H, :R, :A, :K, :V, :Q)")
                            .arg(QString::fromLatin1(table)));
            t.bind(QStringLiteral("H"), qlonglong(header))
                .bind(QStringLiteral("R"), qlonglong(row))
                .bind(QStringLiteral("A"), A_Code)
                .bind(QStringLiteral("K"), K_Code)
                .bind(QStringLiteral("V"), val)
                .bind(QStringLiteral("Q"), q)
                .exec();
        };
        if (l.serialLen > 0)
            attach("Tmp_Serial", serial, qty);
        if (l.expLen > 0)
            attach("Tmp_Exp", expiry, qty);
        c.out(QStringLiteral("Id_NIR"), Value(qlonglong(row)));
        c.setReturn(1);
    });
