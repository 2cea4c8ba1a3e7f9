/*
 * Fills a database with the master data that service invoices rely on, and then creates issued
 * invoices on top of it. PrepareServiceData has to run first, because the invoice lines refer to
 * its services and the invoice to one of its accounts. IssueServiceInvoice opens a draft by stored
 * procedure, adds the lines and the optional discount through the documents functions, and issues
 * the draft by a second procedure. Both work on the connection the caller passes in and keep no
 * state of their own.
 */
#pragma once

// A company-year database with what service invoices need: the headings their vouchers post
// to, a person with an account, a group and a unit, a taxed service, a duty-only service and an
// untaxed one; and issued service invoices made through the service layer.

#include "documents/ServiceInvoice.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

namespace tavrik::test {

// The SQL holds Persian text, so it is decoded as UTF-8. Nothing is bound here: use it for fixed
// statements only.
inline void serviceExec(db::Connection& c, const char* sql)
{
    db::Query(c, QString::fromUtf8(sql)).exec();
}

// Call it once per database. Only the AutoCode row, the headings and the unit are guarded by NOT
// EXISTS; a second call would insert the person, the services and the rest again.
inline void PrepareServiceData(db::Connection& y)
{
    // The UPDATE of AutoCode below changes nothing in an empty table, so one row must exist first.
    serviceExec(y, "INSERT INTO AutoCode (Acc_FO) SELECT '6101' WHERE NOT EXISTS (SELECT 1 FROM "
                   "AutoCode)");
    const char* accounts[][2] = {{"1103", "بدهکاران"},
                                 {"11030001", "مشتری خدمات"},
                                 {"3101", "بستانکاران"},
                                 {"31010001", "پیمانکار"},
                                 {"3103", "مالیات"},
                                 {"6103", "تخفیفات فروش"},
                                 {"6105", "درآمد خدمات"},
                                 {"7103", "تخفیفات خرید"},
                                 {"7104", "هزینه ها"},
                                 {"7105", "هزینه خدمات"},
                                 {"31010002", "بازاریاب نمونه"}};
    // :A appears twice in the statement but is bound once by name. Headings already present are
    // left as they are.
    for (const auto& a : accounts)
        db::Query(y,
                  QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                 "Has_Child) SELECT :A, :N, 3, 0 WHERE NOT EXISTS (SELECT 1 FROM "
                                 "Accounting_Code WHERE Acc_Code = :A)"))
            .bind(QStringLiteral("A"), QString::fromUtf8(a[0]))
            .bind(QStringLiteral("N"), QString::fromUtf8(a[1]))
            .exec();
    serviceExec(y, "UPDATE AutoCode SET Acc_FO_S_Kala = '6105', Acc_KH_S_Kala = '7105', Acc_FO_Tax "
                   "= '3103', Acc_KH_Tax = '3103', Acc_FO_Takhfif = '6103', Acc_KH_Tkhafif = "
                   "'7103', Acc_Hazine = '7104', Acc_Bedeh = '1103', Acc_Bestan = '3101'");
    serviceExec(y, "INSERT INTO Guys (Guy_Code, G_Name, Tel, Addr) VALUES ('S1', 'مشتری خدمات', "
                   "'021', 'تهران')");
    serviceExec(y, "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('S1', '11030001')");
    serviceExec(y, "INSERT INTO Unit1 (U_Code1, Name) SELECT 71, 'ساعت' WHERE NOT EXISTS (SELECT "
                   "1 FROM Unit1 WHERE U_Code1 = 71)");
    serviceExec(y, "INSERT INTO Ks_Group (Ks_GCode, Ks_GName, KsG_Name) VALUES ('1', 'خدمات', "
                   "'خدمات')");
    // The rates cover the combinations: 000001 has tax 9 and duty 3, 000002 only duty 5, 000003
    // neither, and 000004 only tax 9.
    serviceExec(y, "INSERT INTO KalaS (KS_Code, KS_Name, Ks_GCode, Ks_UCode, Ks_PrFo, Ks_PrKh, "
                   "Ks_Kind, Ks_HasTax, Ks_TaxRate, Ks_DutyRate) VALUES "
                   "('000001', 'نصب', '1', 71, 100000, 80000, '2', 1, 9, 3), "
                   "('000002', 'حمل', '1', 71, 50000, 40000, '2', 1, 0, 5), "
                   "('000003', 'مشاوره', '1', 71, 70000, 0, '1', 0, 0, 0), "
                   "('000004', 'تعمیر', '1', 71, 0, 60000, '0', 1, 9, 0)");
    // Num 12 occurs under Typ 2 and under Typ 1 with different notes, so a lookup by number alone
    // would be ambiguous.
    serviceExec(y, "INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES "
                   "(5, 2, 1, 'بسته بندی ویژه'), (5, 2, 12, 'ارسال به منزل'), "
                   "(5, 1, 12, 'حمل بار از انبار'), (5, 1, 3, 'بسته بندی خرید')");
}

struct ServiceLineSpec
{
    const char* code;
    // Kept as text and parsed into a Quantity; it must be a valid number, since the parse result
    // is dereferenced without a check.
    const char* qty;
    qint64 price;
    qint64 discount = 0;
};

// Issues a service invoice of kind `k` with `lines` (tax on) through the service layer:
// answers its number.
inline int IssueServiceInvoice(db::Connection& y, documents::EditBillSKind k,
                               const QString& account, std::initializer_list<ServiceLineSpec> lines,
                               qint64 discount = 0)
{
    db::StoredProc t(y, QStringLiteral("New_TmpH_FS"));
    t.param(QStringLiteral("FS_Kind")) = QString::fromLatin1(documents::ServiceKind(k).fsKind);
    t.param(QStringLiteral("Acc_Taraf_FS")) = account;
    t.execProc();
    const int id = t.returnValue();
    // The ASSERT macros return without a value and do not compile in a function that returns int.
    // A failed check is therefore recorded and the function carries on.
    EXPECT_GT(id, 0);
    for (const ServiceLineSpec& l : lines) {
        documents::LineValues v{
            QString::fromLatin1(l.code),  *Quantity::parse(QString::fromLatin1(l.qty)),
            Currency::fromRials(l.price), Currency::fromRials(l.discount),
            QStringLiteral("شرح"),        QString()};
        qint64 row = 0;
        EXPECT_EQ(documents::AddServiceLine(y, id, v, true, row), 1);
    }
    // With a discount of 0 the call is skipped and the draft keeps the one it was created with.
    if (discount)
        documents::SetCopyDiscount(y, id, Currency::fromRials(discount));
    db::StoredProc s(y, QStringLiteral("Sodore_F_S"));
    s.param(QStringLiteral("FS_Id")) = qlonglong(id);
    // The parameter must be marked as output before the procedure runs; the invoice number is read
    // from it afterwards, while the return value only tells success.
    s.param(QStringLiteral("Nu_FS")).setOutput();
    s.execProc();
    EXPECT_GT(s.returnValue(), 0);
    return s.param(QStringLiteral("Nu_FS")).asInteger();
}

} // namespace tavrik::test
