/*
 * Decides which warehouses a user may see, describes the warehouse grid, and reads and edits
 * warehouse rows. A stored list is parsed into a WarehouseVisibility, whose condition() supplies
 * the SQL filter for the grids. AddAnbarToUserLists extends the stored lists and refreshes the
 * caller's copy, which has to be parsed again to take effect. EditWarehouse combines ReadWarehouse
 * and HasNegativeStock inside its own transaction. The remaining functions translate numeric
 * answers, each with its own numbering.
 */
#include "goods/warehouses/Warehouses.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::goods {

using db::Query;
using db::SqlFragment;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

// The text " 1, 2,,1 " gives the codes 1 and 2: blanks are trimmed, empty pieces skipped and
// repeats dropped. ALL is recognised in any letter case, but only as the whole text; in "1,ALL" it
// is kept as an ordinary code. Blank text leaves no codes and grants nothing.
WarehouseVisibility WarehouseVisibility::parse(const QString& list)
{
    WarehouseVisibility v;
    const QString t = list.trimmed();
    if (t.compare(u"ALL", Qt::CaseInsensitive) == 0) {
        v.all = true;
        return v;
    }
    for (const QString& code : t.split(u',', Qt::SkipEmptyParts)) {
        const QString c = code.trimmed();
        if (!c.isEmpty() && !v.codes.contains(c))
            v.codes << c;
    }
    return v;
}

// An empty fragment means no restriction, so it is returned for ALL alone. A list without codes
// has to yield a condition that is false for every row, or it would open all warehouses.
SqlFragment WarehouseVisibility::condition(const SqlFragment& column) const
{
    if (all)
        return {};
    if (codes.isEmpty())
        return "1 = 0";
    return column + SqlFragment(" IN (") + SqlFragment::quotedList(codes) + SqlFragment(")");
}

// The globals are read at each call, so a result obtained earlier does not follow a later change
// of the user's list.
QString WarehouseListInForce()
{
    return app::Opt.VisUserIsActive ? app::ViAnbar : QStringLiteral("ALL");
}

tavrik::ui::GridSource WarehouseListSource(const WarehouseVisibility& visible)
{
    // The LEFT JOIN to Personnel keeps warehouses without a keeper in the list. The control text
    // is a two-way choice: any flag other than 1, NULL included, gets the second wording.
    GridSource g;
    // The key is the code's number: codes below "900" are digits as the server gives them; a
    // code of other characters gets a key of its own above them.
    g.from = "(SELECT A.A_Code, A.A_Name, A.CtrlMojodi, A.M_PCode, P.P_Name, P.P_FName, CASE WHEN "
             "A.CtrlMojodi = 1 THEN 'دارد' ELSE 'ندارد' END AS CtrlText, ROW_NUMBER() OVER (ORDER "
             "BY A.A_Code) AS RowKey FROM AnbarId A LEFT JOIN Personnel P ON P.P_Code = A.M_PCode "
             "WHERE A.A_Code < '900') W";
    g.where = visible.condition("W.A_Code");
    g.key = "W.RowKey";
    auto col = [](const char* name, const QString& title, SqlFragment expr, int width) {
        GridColumn c = GridColumn::of(name, title, expr, ColumnKind::Text);
        c.width = width;
        return c;
    };
    g.columns = {
        col("P_Name", QStringLiteral("مسئول انبار"), "W.P_Name", 180),
        col("CtrlText", QStringLiteral("کنترل"), "W.CtrlText", 70),
        col("A_Name", QStringLiteral("نام انبار"), "W.A_Name", 240),
        col("A_Code", QStringLiteral("کد انبار"), "W.A_Code", 80),
    };
    // Index 2 is A_Name in the list just above; inserting or moving columns before it requires
    // changing this number.
    g.columns[2].searchable = true;
    return g;
}

// No transaction is opened here, so the read joins the one its caller holds, which EditWarehouse
// relies on. The keeper code is trimmed so that a blank or padded value reads as no keeper.
std::optional<WarehouseRow> ReadWarehouse(db::Connection& c, const QString& code)
{
    Query q(c, QStringLiteral("SELECT A_Code, A_Name, CtrlMojodi, M_PCode FROM AnbarId WHERE "
                              "A_Code = :A"));
    q.bind(QStringLiteral("A"), code);
    if (!q.first())
        return std::nullopt;
    return WarehouseRow{q.at(0).toString(), q.at(1).toString(), q.at(2).toInt() == 1,
                        q.at(3).toString().trimmed()};
}

void AddAnbarToUserLists(db::Connection& c, const QString& code, const QString& userCode,
                         const QString& activeUser, QString& viAnbar)
{
    {
        // The inner block ends the transaction's scope before the list is read back, so the read
        // sees the committed value.
        db::Transaction t(c);
        // With code 7, "1,2" becomes "1,2,7", a blank or NULL list becomes "7", and " all " is
        // left as it is. A NULL fails the first test, since comparing it gives unknown, and is
        // caught by the second. No branch checks whether the code is already listed; parse drops
        // such a repeat. The two statements differ just in the WHERE that limits the change to one
        // user.
        Query q(c,
                userCode.isEmpty()
                    ? QStringLiteral("UPDATE Users SET Vi_Anbar = CASE WHEN UPPER(TRIM(Vi_Anbar)) "
                                     "= 'ALL' THEN Vi_Anbar WHEN Vi_Anbar IS NULL OR "
                                     "TRIM(Vi_Anbar) = '' THEN :C ELSE Vi_Anbar || ',' || :C "
                                     "END")
                    : QStringLiteral("UPDATE Users SET Vi_Anbar = CASE WHEN UPPER(TRIM(Vi_Anbar)) "
                                     "= 'ALL' THEN Vi_Anbar WHEN Vi_Anbar IS NULL OR "
                                     "TRIM(Vi_Anbar) = '' THEN :C ELSE Vi_Anbar || ',' || :C "
                                     "END WHERE User_Code = :U"));
        // One bind serves both uses of :C. The code is cut to 50 characters first.
        q.bind(QStringLiteral("C"), code.left(50));
        // The placeholder :U exists just in the single-user statement, so it must not be bound for
        // the other.
        if (!userCode.isEmpty())
            q.bind(QStringLiteral("U"), userCode);
        q.exec();
        t.commit();
    }
    // Reading the stored value avoids repeating the CASE logic here, and it is also right when
    // another user's list was the one changed. With an empty activeUser the query is prepared but
    // first() is not called.
    Query back(c, QStringLiteral("SELECT Vi_Anbar FROM Users WHERE User_Code = :U"));
    back.bind(QStringLiteral("U"), activeUser);
    if (!activeUser.isEmpty() && back.first())
        viAnbar = back.at(0).toString();
}

// One matching row settles the question, hence LIMIT 1. A NULL stock does not count as negative.
bool HasNegativeStock(db::Connection& c, const QString& code)
{
    Query q(c, QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND Mojodi < 0 LIMIT 1"));
    q.bind(QStringLiteral("A"), code);
    return q.first();
}

WarehouseEdit EditWarehouse(db::Connection& c, const QString& code, const QString& name,
                            bool ctrlMojodi, const QString& keeper)
{
    db::Transaction t(c);
    // The stored row supplies the old flag for the comparison below, so a new name or keeper can
    // be saved despite negative stock as long as the flag stays the same. The early returns leave
    // before any write.
    const std::optional<WarehouseRow> row = ReadWarehouse(c, code);
    if (!row)
        return WarehouseEdit::Gone;
    // The stock is read in the transaction that writes the flag: a sale of another station
    // cannot slip in between.
    if (row->CtrlMojodi != ctrlMojodi && HasNegativeStock(c, code))
        return WarehouseEdit::NegativeStock;
    // The keeper is trimmed before the empty test, so blanks are stored as NULL rather than as a
    // code that matches nobody. A longer value is cut to 6 characters.
    const QString k = keeper.trimmed();
    Query(c, QStringLiteral("UPDATE AnbarId SET A_Name = :N, CtrlMojodi = :C, M_PCode = :P WHERE "
                            "A_Code = :A"))
        .bind(QStringLiteral("N"), name.trimmed())
        .bind(QStringLiteral("C"), ctrlMojodi ? 1 : 0)
        .bind(QStringLiteral("P"),
              k.isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(k.left(6)))
        .bind(QStringLiteral("A"), code)
        .exec();
    t.commit();
    return WarehouseEdit::Saved;
}

// The kind tells the caller what to do and the text what to show, so callers need not test the
// numbers themselves. Of all the answers, -2 alone asks a question, because the deletion can be
// repeated with the goods included.
DelAnberIdReaction DelAnberIdAnswer(int rv)
{
    using R = DelAnberIdReaction;
    switch (rv) {
    case 1:
        return {R::Deleted, QStringLiteral("انبار مورد نظر به درستي حذف شد")};
    case -1:
        return {R::Refused, QStringLiteral("بروز خطا در هنگام حذف انبار")};
    case -2:
        return {R::AskWithGoods,
                QStringLiteral("انبار مورد نظر داراي کالا است ولي براي هيچ يک از کالاها کارکردي "
                               "ثبت نشده است\rايا ميخواهيد انبار انبار مورد نظر با تمام کالاهايش "
                               "حذف شود؟")};
    case -3:
        return {R::Refused,
                QStringLiteral("تنها اين انبار در سيستم وجود دارد ، نمي توان ان را حذف نماييد")};
    case -4:
        return {R::Refused,
                QStringLiteral("کالايي در انبار داراي کارکرد است ، نميتوانيد انبار را حذف نماييد")};
    case -5:
        return {R::Refused,
                QStringLiteral("کالايي در انبار داراي موجودي است ، نميتوانيد انبار را حذف نماييد")};
    case -6:
        return {
            R::Refused,
            QStringLiteral("در انباري که مايل به حذف آن هستيد کالايي وجود دارد که در پيش فاکتور "
                           "يا فاکتور موقت استفاده شده است\r\nشما نمي توانيد انبار مورد نظر را "
                           "حذف نماييد!")};
    case -7:
        return {R::Refused,
                QStringLiteral("انباري را که مايل به حذف آن هستيد ، هماکنون در حال استفاده "
                               "ميباشد\r\nشما نمي توانيد انبار مورد نظر را حذف نماييد!")};
    case -8:
        return {R::Refused,
                QStringLiteral(" انباري که مايل به حذف آن هستيد، بعنوان انبار پیش فرض در سیستم "
                               "فروشگاهی تعیین شده است.\r\nشما نمي توانيد انبار مورد نظر را حذف "
                               "نماييد!")};
    // The empty braces take the member defaults: kind Silent and no text.
    default:
        return {};
    }
}

namespace WarehouseTexts {

// Numbers without a case, such as -3 or -4, give an empty string. Success returns the shared
// Created text, so changing that constant changes this answer as well.
QString CreateAnswer(int rv)
{
    switch (rv) {
    case 1:
        return Created;
    case -5:
        return QStringLiteral("رويکرد خطا در هنگام ساخت انبار جديد");
    case -2:
        return QStringLiteral("کد انبار داده شده به برنامه تکراري است");
    case -1:
        return QStringLiteral(
            "تعداد انبار هاي شما زياد شده است. کد انبار نمي توان بيش از 1000 باشد");
    default:
        return {};
    }
}

// The same number differs in meaning from CreateAnswer: -2 is a duplicate warehouse code there and
// an absence of any goods here. Each result must go to the function for its own procedure.
QString CreateAllGoodsAnswer(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral(
            "تمامي کالاهاي تعريف شده براي سيستم به درستي براي انبار جديد ايجاد شد");
    case -5:
        return QStringLiteral("خطا در ايجاد تمام کالا ها براي انبار مورد نظر");
    case -3:
        return QStringLiteral("براي انبار مورد نظر قبلاًکالا ايجاد شده است");
    case -2:
        return QStringLiteral("هيچ کالايي براي سيستم تعريف نشده است");
    case -1:
        return QStringLiteral("انباري با شماره مورد نظر وجود ندارد");
    default:
        return {};
    }
}

} // namespace WarehouseTexts

} // namespace tavrik::goods
