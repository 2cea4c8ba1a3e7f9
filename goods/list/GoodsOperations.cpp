/*
 * Carries out the changes the goods window makes to goods items and builds the statements its
 * lists and labels print from. The heavier changes go through stored procedures, whose return
 * value or output parameter is turned into an answer holding a flag and a message for the user. A
 * database error from such a call is logged under the form's name and reported in the answer
 * instead of being thrown. Activity-log entries are written only after the change has succeeded,
 * and where a function holds its own transaction, after its commit. Changes of the active flag or
 * section also leave notices for the branches, whose place in the order depends on the database
 * engine.
 */
#include "goods/list/GoodsOperations.h"

#include "app/SaleRules.h"
#include "goods/list/GoodsList.h"
#include "platform/base/Error.h"
#include "platform/db/BoundList.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <QDateTime>

namespace tavrik::goods::list {

namespace T = OpTexts;
using db::Query;
using db::StoredProc;
using db::Value;

// Saves the goods item, its user lists and its supplier agreement under one transaction, so they
// stand or fall together. A refusal by SaveNewKala returns its answer as it is, before any commit;
// an exception in the later steps rolls back the saved item as well.
CreateAnswer CreateKala(db::Connection& c, const entry::KalaEntry& e, entry::KalaGrant grant,
                        const QString& activeUser, const QString& formName)
{
    CreateAnswer a;
    db::Transaction t(c);
    a.save = entry::SaveNewKala(c, e, formName);
    if (!a.save.done)
        return a;
    try {
        // Any grant but Nobody adds the item to user lists: Everyone is passed as an empty user
        // code, any other grant as the active user's code.
        if (grant != entry::KalaGrant::Nobody)
            entry::AddKalaToUserLists(c, e.code.trimmed(),
                                      grant == entry::KalaGrant::Everyone ? QString() : activeUser);
        // The agreement step is tried only where the table BoKala exists. A false result leaves
        // the agreement message empty and does not stop the creation; only an exception does.
        if (db::tableExists(c, QStringLiteral("BoKala")) && entry::AddKalaToAgreement(c, e))
            a.agreementMessage = ListTexts::AgreementAdded;
        t.commit();
    } catch (const std::exception& err) {
        // Nothing of the creation stays: the goods item is not made.
        app::LogFormError(formName, err);
        t.rollback();
        // SaveNewKala had already reported success, so its answer is turned back into a failure
        // here; otherwise the caller would go on with an item that was rolled back.
        a.save.done = false;
        a.save.code = 0;
        a.save.message = T::InsertError;
        // Also replaces a success text set before the failure: if the agreement was added and the
        // commit then threw, the user reads that adding it failed.
        if (!a.agreementMessage.isEmpty() || e.agreementId > 0)
            a.agreementMessage = ListTexts::AgreementFailed;
        return a;
    }
    // Reached only after the commit, so a creation that was rolled back leaves no activity entry.
    LogGoodsActivity(1, entry::EntryTexts::ActivityText, e.code.trimmed());
    return a;
}

// Turns a return value of Del_Kala into the text shown to the user. Zero and positive values mean
// deleted; -1 to -20 each give a reason; any other negative value, such as -21, gets the general
// text with the number appended.
QString DelKalaMessage(int rv)
{
    switch (rv) {
    case -1:
        return QStringLiteral("کالاي مورد نظر داراي موجودي است");
    case -2:
        return QStringLiteral("کالاي مورد نظر در بعضي انبار ها داراي موجودي است");
    case -3:
        return QStringLiteral("ارزش ريالي کالا صفر نمي باشد");
    case -4:
        return QStringLiteral("کالاي مورد نظر داراي کارکرد حسابداري ميباشد");
    case -5:
        return T::DeleteError;
    case -6:
        return QStringLiteral("کالاي مورد نظر داراي کارکرد است");
    case -7:
        return QStringLiteral("با اين کد يک حواله ثبت شده است");
    case -8:
        return QStringLiteral("با اين کد يک رسيد ثبت شده است.");
    case -9:
        return QStringLiteral("اين کالا در يکي از فاکتورهاي موقت يا پيش فاکتورها استفاده شده است.");
    case -10:
        return QStringLiteral(" کد اين کالا در جدول تمپ کالا وجود دارد");
    case -11:
        return QStringLiteral(" کد اين کالا در جدول تمپ تاريخ انقضا وجود دارد");
    case -12:
        return QStringLiteral("کد اين کالا در جدول تمپ طرح وجود دارد");
    case -13:
        return QStringLiteral("کد اين کالا در جدول تمپ رنگ وجود دارد");
    case -14:
        return QStringLiteral("کد اين کالا در جدول تمپ سريال وجود دارد");
    case -15:
        return QStringLiteral(
            "کالاي مورد نظر داراي کالاي جز مي باشد و يا در فرمول توليد کالا بکار رفته است.");
    case -16:
        return QStringLiteral("کالاي مورد نظر به عنوان جزء کالا به کار رفته است ");
    case -17:
        return QStringLiteral("کد اين کالا در جدول جايزه استفاده شده است");
    case -18:
        return QStringLiteral("این کد کالا در یکی از فاکتورهای مربوط به شعب استفاده شده است");
    case -19:
        return QStringLiteral("این کد کالا در تگ انبارگردانی استفاده شده است.");
    case -20:
        return QStringLiteral("این کالا دارای قرارداد تامین کننده می باشد");
    default:
        break;
    }
    if (rv < 0)
        return QStringLiteral("خطای مدیریت نشده در حذف کالا \rError Code is Equal : ") +
               QString::number(rv);
    return T::Deleted;
}

// Deletes one goods item through the procedure, which decides whether it may go. A refusal is an
// ordinary answer with a negative code, while dbError marks a call that failed and so has no
// return value to read.
DeleteAnswer DeleteKala(db::Connection& c, const QString& code, const QString& formName)
{
    DeleteAnswer a;
    StoredProc sp(c, QStringLiteral("Del_Kala;1"));
    sp.param(QStringLiteral("K_Code")) = code.left(15);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        a.dbError = true;
        a.message = T::DeleteError;
        return a;
    }
    a.code = sp.returnValue();
    // Must use the same boundary as DelKalaMessage, where zero also counts as deleted; otherwise
    // flag and message would contradict each other.
    a.deleted = a.code >= 0;
    a.message = DelKalaMessage(a.code);
    if (a.deleted)
        LogGoodsActivity(3, T::ActDelete, code);
    return a;
}

// Deletes those of the given goods that the procedure lets go, block by block, and counts the rest
// as kept. Stopping through the progress callback or by a database error still commits and logs
// the blocks already done, and the counts cover only those blocks.
BulkDeleteAnswer DeleteWithoutUse(db::Connection& c, const QStringList& codes, bool allGoods,
                                  const QString& formName,
                                  const std::function<bool(int, int)>& progress)
{
    // The most codes one call of the procedure takes.
    constexpr int kBlock = 250;
    BulkDeleteAnswer r;
    StoredProc sp(c, QStringLiteral("Del_KalaWithoutUse"));
    const int total = int(codes.size());
    // One commit for the run: each block is a savepoint of it, so a database error keeps the
    // deletions of the blocks before it.
    db::Transaction t(c);
    QStringList deleted;
    // Called only after a commit, on both ways out, so the log names no deletion that could still
    // be undone. It uses the codes the procedure returned, not the ones asked for.
    const auto logDeleted = [&] {
        for (const QString& code : deleted)
            LogGoodsActivity(3, allGoods ? T::ActDeleteIdleAll : T::ActDeleteIdleMarked, code);
    };
    for (int i = 0; i < total; i += kBlock) {
        // Asked before each block with the number of codes already handled: 600 codes give 0, 250
        // and 500, then 600 at the end. A false answer leaves the loop but still passes through
        // the commit below.
        if (progress && !progress(i, total))
            break;
        // The last block may be shorter: with 600 codes the blocks hold 250, 250 and 100.
        const QStringList block = codes.mid(i, kBlock);
        QStringList lines;
        lines.reserve(block.size());
        for (const QString& code : block)
            lines << code.left(15);
        // Codes travel as one text with a line feed between them, and the deleted ones come back
        // in the same form, so both sides must keep this separator.
        sp.param(QStringLiteral("K_Codes")) = Value(lines.join(u'\n'));
        try {
            sp.execProc();
        } catch (const db::DbError& e) {
            app::LogFormError(formName, e);
            // Keeps the earlier blocks; leaving without this commit would lose deletions that the
            // answer already counts.
            t.commit();
            logDeleted();
            r.stopped = true;
            r.message = T::DeleteError;
            return r;
        }
        // Skipping empty parts matters when nothing was deleted: splitting an empty text would
        // otherwise give one empty code and count it as a deletion.
        const QStringList gone =
            sp.param(QStringLiteral("Deleted")).asString().split(u'\n', Qt::SkipEmptyParts);
        r.deleted += int(gone.size());
        // What the procedure did not return was kept: a block of 250 with 240 codes returned adds
        // 240 to deleted and 10 to kept.
        r.kept += int(block.size() - gone.size());
        deleted << gone;
    }
    t.commit();
    logDeleted();
    if (progress)
        progress(total, total);
    r.message = r.kept == 0 ? ListTexts::Success
                            : QStringLiteral("تعداد ") + QString::number(r.kept) +
                                  QStringLiteral(" کالا بدليل کارکرد حذف نشدند");
    return r;
}

namespace {

// The notices of changed goods to the branches. On PostgreSQL they are written in the
// change's transaction; SQLite keeps the branch tables in a file of their own, which one
// transaction does not write atomically with the year's, so there they follow the change's
// commit in a transaction of the branch file.
class BranchNotices
{
public:
    // Callers collect codes, then call both writeWithChange before their commit and
    // writeAfterCommit after it. The engine lets exactly one of the two write, so leaving out
    // either call loses the notices on one engine.
    explicit BranchNotices(db::Connection& c) : m_conn(c) {}
    void add(const QString& code) { m_codes << code; }
    void addAll() { m_all = true; }
    // Inside the change's transaction.
    void writeWithChange()
    {
        if (!m_conn.isSQLite())
            write();
    }
    // After its commit.
    void writeAfterCommit()
    {
        if (!m_conn.isSQLite())
            return;
        // The goods change is already committed when this runs, so this transaction covers the
        // notices alone and cannot undo the change.
        db::Transaction t(m_conn, db::Connection::Lock::Write, QStringLiteral("branch"));
        write();
        t.commit();
    }

private:
    void write()
    {
        // The cross join yields one notice for each pair of branch and goods item: 3 branches and
        // 1,000 items give 3,000 rows, without sending the codes one by one.
        if (m_all)
            Query(m_conn, QStringLiteral("INSERT INTO branch.CntEdObject (BrCode, EdtKind, "
                                         "ObjKind, ObjCode) SELECT b.BrCode, 'Edt', 'Kala', "
                                         "K.K_Code FROM branch.Branch b CROSS JOIN KalaId K"))
                .exec();
        for (const QString& code : m_codes)
            app::NotifyBranchesKalaEdited(m_conn, code);
    }
    db::Connection& m_conn;
    QStringList m_codes;
    bool m_all = false;
};

} // namespace

// Sets the active flag on the given codes or, without them, on all goods the user may see. Given
// codes are taken as they are; visibility is not applied to them. The result is the row count
// reported by the update, not the number of notices.
int SetGoodsActive(db::Connection& c, const std::optional<QStringList>& codes,
                   const std::optional<QStringList>& visibility, bool active)
{
    const QStringList list = codes ? *codes : VisibleGoodsCodes(c, visibility);
    BranchNotices notices(c);
    int changed = 0;
    {
        db::Transaction t(c);
        // Both must be absent for the update without a condition. A visibility list, even an empty
        // one, has to take the other branch, or goods hidden from the user would change too.
        if (!codes && !visibility) {
            // Every goods item: one statement, and one notice per goods item and branch.
            Query up(c, QStringLiteral("UPDATE KalaId SET Active = :A"));
            up.bind(QStringLiteral("A"), active ? 1 : 0).exec();
            changed = int(up.rowsAffected());
            notices.addAll();
        } else {
            // The marked or visible goods: one statement for the whole list.
            Query up(c, QStringLiteral("UPDATE KalaId SET Active = :A WHERE ") +
                            db::InBoundList(c, QStringLiteral("K_Code"), QStringLiteral("K")));
            up.bind(QStringLiteral("A"), active ? 1 : 0)
                .bind(QStringLiteral("K"), db::BoundList(list))
                .exec();
            changed = int(up.rowsAffected());
            for (const QString& code : list)
                notices.add(code);
        }
        notices.writeWithChange();
        // The inner block ends the year's transaction before writeAfterCommit opens the one for
        // the branch file.
        t.commit();
    }
    notices.writeAfterCommit();
    return changed;
}

// Moves the marked goods to another section with one update, using the same transaction and notice
// order as SetGoodsActive. Notices and log entries follow the list of codes, while the result is
// the number of rows the update touched.
int ChangeGoodsSection(db::Connection& c, const QStringList& codes, const QString& section)
{
    BranchNotices notices(c);
    int changed = 0;
    {
        db::Transaction t(c);
        // The marked goods: one statement for the whole list.
        Query up(c, QStringLiteral("UPDATE KalaId SET K_GI = :G WHERE ") +
                        db::InBoundList(c, QStringLiteral("K_Code"), QStringLiteral("K")));
        up.bind(QStringLiteral("G"), section.left(20))
            .bind(QStringLiteral("K"), db::BoundList(codes))
            .exec();
        changed = int(up.rowsAffected());
        for (const QString& code : codes)
            notices.add(code);
        notices.writeWithChange();
        t.commit();
    }
    notices.writeAfterCommit();
    for (const QString& code : codes)
        LogGoodsActivity(2, T::ActGroup, code);
    return changed;
}

// Adds a sub-code to a goods item. A blank text is refused without calling the database; otherwise
// the procedure's return value says whether the sub-code was added or what it clashes with.
SubCodeAnswer AddSubCode(db::Connection& c, const QString& goods, const QString& subCode,
                         const QString& formName)
{
    SubCodeAnswer a;
    if (subCode.trimmed().isEmpty()) {
        a.message = T::SubEmpty;
        return a;
    }
    StoredProc sp(c, QStringLiteral("Add_KalaOCode;1"));
    sp.param(QStringLiteral("K_Code")) = goods;
    // Trimmed first and then cut, so leading spaces do not use up the 30 characters.
    sp.param(QStringLiteral("K_OCode")) = subCode.trimmed().left(30);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        a.dbError = true;
        a.message = T::InsertError;
        return a;
    }
    a.code = sp.returnValue();
    switch (a.code) {
    case 1:
        a.added = true;
        a.message = T::SubAdded;
        // The entry names both codes, sub-code first: sub-code 123 of goods item 01-001-00000001
        // is logged as 123(01-001-00000001). RemoveSubCode writes the same form.
        LogGoodsActivity(1, T::ActSubAdd,
                         subCode.trimmed() + QStringLiteral("(") + goods + QStringLiteral(")"));
        break;
    case -1:
    case -5:
        a.message = T::SubIsCode;
        break;
    case -2:
        a.message = T::SubIsFani;
        break;
    case -3:
        a.message = T::SubIsUser;
        break;
    case -4:
        a.message = T::SubIsBarcode;
        break;
    case -10:
        a.message = T::SubFailed;
        break;
    // Other return values set neither the flag nor a message; the caller still has the number in
    // the answer's code.
    default:
        break;
    }
    return a;
}

// The sub-code is bound as given, without the trim and cut that AddSubCode applies, so pass it in
// the form SubCodesOf returns.
void RemoveSubCode(db::Connection& c, const QString& goods, const QString& subCode)
{
    Query(c, QStringLiteral("DELETE FROM KalaOCode WHERE K_Code = :K AND K_OCode = :O"))
        .bind(QStringLiteral("K"), goods)
        .bind(QStringLiteral("O"), subCode)
        .exec();
    LogGoodsActivity(3, T::ActSubRemove,
                     subCode + QStringLiteral("(") + goods + QStringLiteral(")"));
}

QStringList SubCodesOf(db::Connection& c, const QString& goods)
{
    QStringList out;
    Query q(c, QStringLiteral("SELECT K_OCode FROM KalaOCode WHERE K_Code = :K ORDER BY K_OCode"));
    q.bind(QStringLiteral("K"), goods);
    q.exec();
    while (q.next())
        out << q.at(0).toString();
    return out;
}

// The inner join gives nullopt both for an unknown goods item and for one without a web row. A
// stored picture that cannot be loaded throws and ends the whole read, so no partly filled result
// is returned.
std::optional<WebProperty> ReadWebProperty(db::Connection& c, const QString& goods)
{
    Query q(c, QStringLiteral("SELECT K.K_WebRate, W.K_WDesc, W.K_SPic, W.K_SPic_ImgType, "
                              "W.K_MPic, W.K_MPic_ImgType, W.K_LPic, W.K_LPic_ImgType FROM KalaId "
                              "K JOIN Kala_WebProp W ON W.K_Code = K.K_Code WHERE K.K_Code = :K"));
    q.bind(QStringLiteral("K"), goods);
    if (!q.first())
        return std::nullopt;
    WebProperty w;
    w.rate = q.at(0).isNull() ? 0 : q.at(0).toInt();
    w.description = q.at(1).isNull() ? QString() : q.at(1).toString();
    master::GoodsPicture* pics[] = {&w.small, &w.medium, &w.large};
    for (int i = 0; i < 3; ++i) {
        // Bytes and type alternate from column 2 on: small is 2 and 3, medium 4 and 5, large 6 and
        // 7. The select list and the order of pics must change together.
        const db::Field bytes = q.at(2 + 2 * i);
        if (bytes.isNull())
            continue;
        if (master::StoredPicture(bytes.toBytes(), q.at(3 + 2 * i).toString(), *pics[i]) !=
            master::PictureFile::Ok)
            throw Error(master::PictureTexts::CannotLoad);
    }
    return w;
}

// Saves the web description and pictures through the procedure and then the rate by a statement of
// its own. An unsupported picture type throws Error before the procedure runs, while a database
// error of the procedure comes back as a message.
WebAnswer WriteWebProperty(db::Connection& c, const QString& goods, const WebProperty& w,
                           const QString& formName)
{
    WebAnswer a;
    StoredProc sp(c, QStringLiteral("UpdateKalaProperty;1"));
    sp.param(QStringLiteral("KCode")) = goods;
    sp.param(QStringLiteral("Kind")) = QStringLiteral("WEB");
    sp.param(QStringLiteral("Date")) = QDateTime::currentDateTime();
    sp.param(QStringLiteral("K_WDesc")) = w.description;
    const struct
    {
        const char *bytes, *type;
        const master::GoodsPicture& pic;
    } pics[] = {{"SPic", "SPic_ImgType", w.small},
                {"MPic", "MPic_ImgType", w.medium},
                {"LPic", "LPic_ImgType", w.large}};
    for (const auto& p : pics) {
        if (!p.pic.isNull() && !master::IsStoredPictureType(master::PictureTypeOf(p.pic.bytes)))
            throw Error(master::PictureTexts::CannotSave);
        // A missing picture is sent as a null of the right type for both bytes and type name, so
        // the two parameters agree and no value from another picture is left in them.
        sp.param(QLatin1String(p.bytes)) =
            p.pic.isNull() ? Value::null(Value::Type::Bytes) : Value(p.pic.bytes);
        sp.param(QLatin1String(p.type)) = p.pic.isNull()
                                              ? Value::null(Value::Type::Text)
                                              : Value(master::PictureTypeOf(p.pic.bytes));
    }
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        a.message = T::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message();
        return a;
    }
    a.code = sp.returnValue();
    if (a.code == -1) {
        a.message = T::WebFailed;
    } else if (a.code == 1) {
        // The procedure is not given the rate, so it is written here, and only after a return
        // value of 1; a refused save leaves the old rate in place.
        Query(c, QStringLiteral("UPDATE KalaId SET K_WebRate = :R WHERE K_Code = :K"))
            .bind(QStringLiteral("R"), w.rate)
            .bind(QStringLiteral("K"), goods)
            .exec();
        a.saved = true;
        a.message = T::WebSaved;
    }
    return a;
}

// Only builds the text and its bound values; the caller runs it. Blank filters add no condition
// and the others are joined by AND. The inner join on Unit1 leaves out goods whose first unit has
// no row there.
PrintStatement BuildPrintStatement(const QString& name, const QString& group,
                                   const QString& section,
                                   const std::optional<QStringList>& visibility)
{
    PrintStatement s;
    // The goods columns a list prints (the pictures stay out of a report's rows).
    s.sql = QStringLiteral("SELECT K.K_Code, K.K_Name1, K.K_CodeUser, K.Barcode, K.K_GI, "
                           "K.K_PrKH, K.K_PrFo, K.K_PrRe, K.All_Inventory, U.Name AS Name FROM "
                           "KalaId K INNER JOIN Unit1 U ON K.U_Code1 = U.U_Code1");
    QStringList where;
    if (!name.trimmed().isEmpty()) {
        where << QStringLiteral("K.K_Name1 LIKE :KName");
        s.params.emplace_back(QStringLiteral("KName"), Value(u'%' + name.trimmed() + u'%'));
    }
    // The group is the first two characters of the section code: group 12 takes in section 12345,
    // while the section filter below needs the whole code to match.
    if (!group.trimmed().isEmpty()) {
        where << QStringLiteral("(SUBSTR(K.K_GI, 1, 2) = :KGroup)");
        s.params.emplace_back(QStringLiteral("KGroup"), Value(group.trimmed()));
    }
    if (!section.trimmed().isEmpty()) {
        where << QStringLiteral("(K.K_GI = :KSection)");
        s.params.emplace_back(QStringLiteral("KSection"), Value(section.trimmed()));
    }
    // No list means no restriction, but an empty list means nothing is visible and becomes 1 = 0,
    // so the report stays empty instead of showing everything. Two codes give K.K_Code IN (:KV0,
    // :KV1).
    if (visibility) {
        QStringList in;
        for (int i = 0; i < visibility->size(); ++i) {
            in << QStringLiteral(":KV%1").arg(i);
            s.params.emplace_back(QStringLiteral("KV%1").arg(i), Value(visibility->at(i)));
        }
        where << (in.isEmpty() ? QStringLiteral("1 = 0")
                               : QStringLiteral("K.K_Code IN (") + in.join(u", ") + u')');
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    s.sql += QStringLiteral(" ORDER BY K.K_Code");
    return s;
}

// Selects the label columns for the chosen codes. The statement sets no order, and a code given
// twice does not repeat its row, so the number of copies cannot be expressed through the list.
PrintStatement BuildLabelStatement(const QStringList& codes)
{
    PrintStatement s;
    QStringList in;
    for (int i = 0; i < codes.size(); ++i) {
        in << QStringLiteral(":KC%1").arg(i);
        s.params.emplace_back(QStringLiteral("KC%1").arg(i), Value(codes[i]));
    }
    // With no codes the condition reads IN (NULL), which is valid SQL and matches no row.
    s.sql = QStringLiteral("SELECT K_Code, K_Name1, K_PrRe, P_Fo2, K_PrFo, K_CodeUser, Barcode "
                           "FROM KalaId WHERE K_Code IN (") +
            (in.isEmpty() ? QStringLiteral("NULL") : in.join(u", ")) + QStringLiteral(")");
    return s;
}

} // namespace tavrik::goods::list
