// Issued goods invoices: the whole stored shape of the four kinds (the headers H_FO, H_KH,
// H_BFO, H_BKH and their lines D_FO, D_KH, D_BFO, D_BKH, which the centre's documents, the
// counter's returns and the invoice editor all write and read), the dispatch notes of a line
// under editing (TmpGhabzErsal), the working copy of an issued invoice (Create_View_FO,
// Create_View_KH, Create_View_BFO, Create_View_BKH) and the distribution discount of a copy
// (CalcCapillaryDiscount).
#include "platform/db/Query.h"
#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"

#include <limits>

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// The columns every header of the four kinds carries, by the kind's own names.
void billHeaderColumns(tavrik::db::Connection& c, const char* table, const char* kindWord,
                       const char* ghabzColumn, const char* partyColumn)
{
    const QString k = QString::fromLatin1(kindWord);
    QList<std::pair<QString, QString>> cols = {
        {k + QStringLiteral("_Date"), QStringLiteral("@DATETIME")},
        {k + QStringLiteral("_Desc"), QStringLiteral("VARCHAR(500)")},
        {k + QStringLiteral("_PrintNU"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QString::fromLatin1(ghabzColumn), QStringLiteral("INTEGER")},
        {QString::fromLatin1(partyColumn), QStringLiteral("VARCHAR(20)")},
        {QStringLiteral("SumPrice"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("SumTakhfif"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("UnTakhfif"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("Tot_Ka"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("Tot_Af"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("Sum_Tax"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("Sum_Profit"), QStringLiteral("@MONEY NOT NULL DEFAULT 0")},
        {QStringLiteral("Note"), QStringLiteral("VARCHAR(250)")},
        {QStringLiteral("S_A_Num"), QStringLiteral("INTEGER")},
        {QStringLiteral("ExC_Code"), QStringLiteral("VARCHAR(5)")},
        {QStringLiteral("IdLinkNumber"), QStringLiteral("INTEGER")},
        {QStringLiteral("Nu_Money"), QStringLiteral("INTEGER")},
    };
    QList<std::pair<const char*, const char*>> raw;
    // addColumnsIfMissing takes C strings; keep the texts alive for the call.
    QList<QByteArray> keep;
    for (const auto& [n, t] : cols) {
        keep << n.toLatin1() << t.toLatin1();
    }
    for (qsizetype i = 0; i < keep.size(); i += 2)
        raw.append(
            std::pair<const char*, const char*>(keep[i].constData(), keep[i + 1].constData()));
    addColumnsIfMissing(c, QString::fromLatin1(table), raw);
}

// The columns every goods line of the four kinds carries (the price and sum columns by kind).
void billLineColumns(tavrik::db::Connection& c, const char* table, const char* price,
                     const char* sum)
{
    addColumnsIfMissing(c, QString::fromLatin1(table),
                        {{"A_Code", "VARCHAR(5)"},
                         {"K_Kind", "VARCHAR(1)"},
                         {"K_Qty1", "@QTY NOT NULL DEFAULT 0"},
                         {"K_Qty2", "@QTY NOT NULL DEFAULT 0"},
                         {price, "@MONEY NOT NULL DEFAULT 0"},
                         {sum, "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Takhfif", "@MONEY NOT NULL DEFAULT 0"},
                         {"Tax", "@MONEY NOT NULL DEFAULT 0"},
                         {"Duty", "@MONEY NOT NULL DEFAULT 0"},
                         {"Ctrl_Flag", "SMALLINT NOT NULL DEFAULT 0"},
                         {"Hazineh", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Profit", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Desc", "VARCHAR(250)"},
                         {"K_Height", "@QTY NOT NULL DEFAULT 0"},
                         {"K_Width", "@QTY NOT NULL DEFAULT 0"},
                         {"K_Num", "@QTY NOT NULL DEFAULT 0"}});
}

} // namespace

// The issued invoices' whole shape. The sale's and the sales return's tables exist from the
// steps of the sale rules and the counter's return; the purchase's are made here. A line is
// keyed by its invoice's number (NuFO, NuKH, NuBFO, NuBKH), as the counter's returns already
// write theirs; its description lives on the line.
REGISTER_SCHEMA_CODE(7800, CompanyYear, "issued invoices: headers, lines, dispatch notes",
                     [](tavrik::db::Connection& c) {
                         createTableIfMissing(c, "H_KH", R"SQL(
CREATE TABLE H_KH (
    Id_KH @ID,
    NuKH INTEGER NOT NULL
);
CREATE UNIQUE INDEX IX_H_KH_NuKH ON H_KH (NuKH);
)SQL");
                         createTableIfMissing(c, "D_KH", R"SQL(
CREATE TABLE D_KH (
    RowId @ID,
    NuKH INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL
);
CREATE INDEX IX_D_KH_NuKH ON D_KH (NuKH);
)SQL");
                         createTableIfMissing(c, "D_BKH", R"SQL(
CREATE TABLE D_BKH (
    RowId @ID,
    NuBKH INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL
);
CREATE INDEX IX_D_BKH_NuBKH ON D_BKH (NuBKH);
)SQL");
                         billHeaderColumns(c, "H_FO", "FO", "Nu_Havaleh", "Debit_AccCode");
                         billHeaderColumns(c, "H_KH", "KH", "Nu_Resid", "Credit_AccCode");
                         billHeaderColumns(c, "H_BFO", "BFO", "Nu_Resid", "Credit_AccCode");
                         billHeaderColumns(c, "H_BKH", "BKH", "Nu_Havaleh", "Debit_AccCode");
                         for (const char* t : {"H_FO", "H_KH"})
                             addColumnsIfMissing(
                                 c, QString::fromLatin1(t),
                                 {{"Pr_Haz_Haml", "@MONEY NOT NULL DEFAULT 0"},
                                  {"Acc_Tarafe_H", "VARCHAR(20)"},
                                  {"Divided_Kind_Haz_Haml", "@BIT NOT NULL DEFAULT 0"}});
                         addColumnsIfMissing(
                             c, QStringLiteral("H_FO"),
                             {{"Fo_T_Tel1", "VARCHAR(50)"}, {"Fo_T_Addr", "VARCHAR(250)"}});
                         billLineColumns(c, "D_FO", "Price_FO", "Sum_FO");
                         billLineColumns(c, "D_KH", "Price_KH", "Sum_KH");
                         billLineColumns(c, "D_BFO", "Price", "Sum_BFO");
                         billLineColumns(c, "D_BKH", "Price_BKH", "Sum_BKH");
                         // The working copy remembers the kind and the invoice it was made of.
                         addColumnsIfMissing(c, QStringLiteral("TmpHFactor"),
                                             {{"Bill_Kind", "SMALLINT"},
                                              {"TaxRef", "VARCHAR(15)"},
                                              {"ExC_Code", "VARCHAR(5)"},
                                              {"Number_bar", "INTEGER"},
                                              {"AccCode_HazFactor", "VARCHAR(20)"},
                                              {"Party_AccCode", "VARCHAR(20)"}});
                         createTableIfMissing(c, "TmpGhabzErsal", R"SQL(
CREATE TABLE TmpGhabzErsal (
    AutoID @ID,
    TmpHeader_ID BIGINT NOT NULL,
    TmpDetail_RowID BIGINT NOT NULL DEFAULT 0,
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    K_Qty1 @QTY NOT NULL DEFAULT 0,
    HDate @DATETIME,
    DriverName VARCHAR(100),
    CarName VARCHAR(100),
    CarNu VARCHAR(50),
    Note VARCHAR(250),
    Baskoll_Nu VARCHAR(50),
    Extra1 VARCHAR(100),
    Extra2 VARCHAR(100),
    Extra3 VARCHAR(250)
);
CREATE INDEX IX_TmpGhabzErsal_Line ON TmpGhabzErsal (TmpHeader_ID, TmpDetail_RowID, K_Code);
)SQL");
                     });

namespace {

namespace BillViewAnswer {
constexpr int NotFound = -1;
constexpr int NoLines = -2;
constexpr int CounterReturn = -3;
constexpr int Failed = -5;
} // namespace BillViewAnswer

struct CopySource
{
    int kind;
    const char* header;
    const char* number;
    const char* date;
    const char* desc;
    const char* ghabz;
    const char* party;
    const char* lines;
    const char* price;
};

// The issued invoice copied into the working tables: its header with the totals, note,
// description, party, warehouse document and voucher, its goods lines (the sale's F lines; its
// award lines stay out) with their tracking rows' keys unchanged.
void createBillView(ProcContext& c, const CopySource& s)
{
    auto& db = c.connection();
    const tavrik::db::Field numberField = c.in(s.number);
    if (numberField.isNull()) {
        c.refuse(BillViewAnswer::NotFound);
        return;
    }
    const int number = numberField.toInt();
    const auto tok = [](const char* v) { return QString::fromLatin1(v); };
    Query h(db, QStringLiteral("SELECT * FROM &H WHERE &N = :N"));
    h.macro(QStringLiteral("H"), tavrik::db::SqlFragment::identifier(tok(s.header)))
        .macro(QStringLiteral("N"), tavrik::db::SqlFragment::identifier(tok(s.number)))
        .bind(QStringLiteral("N"), number);
    if (!h.first()) {
        c.refuse(BillViewAnswer::NotFound);
        return;
    }
    // A sales return issued at the counter is corrected there, not here.
    if (s.kind == 2 && !h[u"Cash_Code"].isNull() && !h[u"Cash_Code"].toString().isEmpty()) {
        c.refuse(BillViewAnswer::CounterReturn);
        return;
    }
    const QString lineFilter =
        s.kind == 0 ? QStringLiteral(" AND COALESCE(K_Kind, 'F') = 'F'") : QString();
    const int lines = Query::scalar(db,
                                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N%3")
                                        .arg(tok(s.lines), tok(s.number), lineFilter),
                                    {{QStringLiteral("N"), Value(number)}})
                          .toInt();
    if (lines == 0) {
        c.refuse(BillViewAnswer::NoLines);
        return;
    }
    Query ins(db, QStringLiteral(
                      "INSERT INTO TmpHFactor (Tarikh_faktor, TmpH_Time, Note, TDesc, Un_Takhfif, "
                      "NuFactor, NuGhabz, S_A_Num, NuMoney, Bill_Kind, Party_AccCode, ExC_Code, "
                      "Sum_Kahandeh, Sum_Afzayandeh) VALUES (:D, :Now, :Note, :Desc, :Un, :Nu, "
                      ":G, :S, :M, :K, :P, :E, :Ka, :Af) RETURNING Id"));
    const auto textOrNull = [](const tavrik::db::Field& f) {
        return f.isNull() || f.toString().isEmpty() ? Value::null(Value::Type::Text)
                                                    : Value(f.toString());
    };
    const auto intOrNull = [](const tavrik::db::Field& f) {
        return f.isNull() ? Value::null(Value::Type::Integer) : Value(f.toInt());
    };
    ins.bind(QStringLiteral("D"), h[tok(s.date)].toDateTime())
        .bind(QStringLiteral("Now"), QDateTime::currentDateTime())
        .bind(QStringLiteral("Note"), textOrNull(h[u"Note"]))
        .bind(QStringLiteral("Desc"), textOrNull(h[tok(s.desc)]))
        .bind(QStringLiteral("Un"), h[u"UnTakhfif"].toCurrency())
        .bind(QStringLiteral("Nu"), number)
        .bind(QStringLiteral("G"), intOrNull(h[tok(s.ghabz)]))
        .bind(QStringLiteral("S"), intOrNull(h[u"S_A_Num"]))
        .bind(QStringLiteral("M"), intOrNull(h[u"Nu_Money"]))
        .bind(QStringLiteral("K"), s.kind)
        .bind(QStringLiteral("P"), textOrNull(h[tok(s.party)]))
        .bind(QStringLiteral("E"), textOrNull(h[u"ExC_Code"]))
        .bind(QStringLiteral("Ka"), h[u"Tot_Ka"].toCurrency())
        .bind(QStringLiteral("Af"), h[u"Tot_Af"].toCurrency());
    h.close();
    if (!ins.first()) {
        c.refuse(BillViewAnswer::Failed);
        return;
    }
    const qint64 id = ins.at(0).toInt64();
    ins.close();
    if (id <= 0 || id > std::numeric_limits<int>::max()) {
        c.refuse(BillViewAnswer::Failed);
        return;
    }
    // The rows' sums triggers recompute the header's totals for every row written while the
    // header exists: the lines are copied while the header stands aside under the negative id,
    // and one touch of a row totals them once.
    const auto moveHeader = [&](qint64 from, qint64 to) {
        Query(db, QStringLiteral("UPDATE TmpHFactor SET Id = :To WHERE Id = :From"))
            .bind(QStringLiteral("To"), qlonglong(to))
            .bind(QStringLiteral("From"), qlonglong(from))
            .exec();
    };
    moveHeader(id, -id);
    Query(db, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, K_Qty1, K_Qty2, "
                             "Price, Takhfif, K_Tax, K_Duty, K_Profit, Hazineh, K_Kind, K_Height, "
                             "K_Width, K_Num, CtrMojodi) SELECT :Id, D.A_Code, D.K_Code, D.K_Desc, "
                             "D.K_Qty1, D.K_Qty2, D.&P, D.Sum_Takhfif, D.Tax, D.Duty, D.K_Profit, "
                             "D.Hazineh, 'F', D.K_Height, D.K_Width, D.K_Num, D.Ctrl_Flag FROM &L "
                             "D WHERE D.&N = :N%1 ORDER BY D.RowId")
                  .arg(lineFilter.isEmpty() ? QString()
                                            : QStringLiteral(" AND COALESCE(D.K_Kind, 'F') = 'F'")))
        .macro(QStringLiteral("P"), tavrik::db::SqlFragment::identifier(tok(s.price)))
        .macro(QStringLiteral("L"), tavrik::db::SqlFragment::identifier(tok(s.lines)))
        .macro(QStringLiteral("N"), tavrik::db::SqlFragment::identifier(tok(s.number)))
        .bind(QStringLiteral("Id"), qlonglong(id))
        .bind(QStringLiteral("N"), number)
        .exec();
    moveHeader(-id, id);
    Query(db, QStringLiteral("UPDATE TmpDFactor SET K_Kind = K_Kind WHERE RowID = (SELECT "
                             "MIN(RowID) FROM TmpDFactor WHERE Id = :Id)"))
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
    c.setReturn(int(id));
}

const CopySource kSale{
    0, "H_FO", "NuFO", "FO_Date", "FO_Desc", "Nu_Havaleh", "Debit_AccCode", "D_FO", "Price_FO"};
const CopySource kPurchase{1,          "H_KH",           "NuKH", "KH_Date", "KH_Desc",
                           "Nu_Resid", "Credit_AccCode", "D_KH", "Price_KH"};
const CopySource kSalesReturn{2,          "H_BFO",          "NuBFO", "BFO_Date", "BFO_Desc",
                              "Nu_Resid", "Credit_AccCode", "D_BFO", "Price"};
const CopySource kPurchaseReturn{3,          "H_BKH",      "NuBKH",         "BKH_Date",
                                 "BKH_Desc", "Nu_Havaleh", "Debit_AccCode", "D_BKH",
                                 "Price_BKH"};

} // namespace

// The working copy of an issued invoice: RETURN_VALUE its id, or -1 no such invoice, -2 it has
// no goods lines, -3 a sales return issued at the counter, -5 the copy could not be made.
REGISTER_PROCEDURE(Create_View_FO, {{"NuFO", In, Int}},
                   [](ProcContext& c) { createBillView(c, kSale); });
REGISTER_PROCEDURE(Create_View_KH, {{"NuKH", In, Int}},
                   [](ProcContext& c) { createBillView(c, kPurchase); });
REGISTER_PROCEDURE(Create_View_BFO, {{"NuBFO", In, Int}},
                   [](ProcContext& c) { createBillView(c, kSalesReturn); });
REGISTER_PROCEDURE(Create_View_BKH, {{"NuBKH", In, Int}},
                   [](ProcContext& c) { createBillView(c, kPurchaseReturn); });

// The distribution discount of a copy: each goods line's discount becomes the retail discount
// rule's amount for its goods, unit price and quantity at the copy's date (dbo.CalcRetailTakhfif),
// for a party that is a person; the lines of a plain account keep theirs. RETURN_VALUE 1, or -1
// no such copy.
REGISTER_PROCEDURE(CalcCapillaryDiscount, {{"TmpHID", In, Int64}, {"GAccCode", In, Text}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       const Value id(qlonglong(c.in("TmpHID").toInt64()));
                       if (Query::scalar(db,
                                         QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id "
                                                        "= :T"),
                                         {{QStringLiteral("T"), id}})
                               .toInt() == 0) {
                           c.refuse(-1);
                           return;
                       }
                       const QString acc = c.in("GAccCode").toString().trimmed();
                       if (Query::scalar(db,
                                         QStringLiteral("SELECT COUNT(*) FROM Guys_Acc WHERE "
                                                        "Acc_Code = :A"),
                                         {{QStringLiteral("A"), Value(acc)}})
                               .toInt() == 0) {
                           c.setReturn(1);
                           return;
                       }
                       Query(db, QStringLiteral("UPDATE TmpDFactor SET Takhfif = ROUND(COALESCE("
                                                "CalcRetailTakhfif(K_Code, Price, K_Qty1), 0), 0) "
                                                "WHERE Id = :T AND COALESCE(K_Kind, 'F') = 'F'"))
                           .bind(QStringLiteral("T"), id)
                           .exec();
                       c.setReturn(1);
                   });
