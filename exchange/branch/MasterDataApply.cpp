// Applying one staged change of the centre's master data: the insert, edit or delete of its
// kind with the kind's value rules, then the change marked applied. Every step may run again
// to the same end (a new row that exists is edited, a deleted one that is gone is deleted).
#include "exchange/branch/MasterData.h"

#include "goods/entry/GoodsEntry.h"
#include "goods/master/PropertyValues.h"
#include "persons/GuyRecord.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavrik::exchange::branch {

namespace {

using db::Query;
using db::StoredProc;
using db::Value;

// Builds a centre request of the wanted type with the engine's branch code, user and password
// already in it, so that a call site fills in only the fields of its own operation. The
// credentials are read from the engine at each call, so a request made after a new login carries
// the new ones.
template <class Op> Op applyRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// Replaces the Arabic yeh (U+064A) and kaf (U+0643) with the Persian yeh (U+06CC) and keheh
// (U+06A9). The two pairs look alike but compare as different characters, so a name stored with
// the other form would not be found by an equal search. The string is taken by value, so the
// caller's text is left as it was.
QString persianLetters(QString s)
{
    s.replace(QChar(1610), QChar(1740));
    s.replace(QChar(1603), QChar(1705));
    return s;
}

// Blank text becomes a typed null and other text loses its outer spaces: "  " gives null, " 12 "
// gives "12". The null carries the Text type because a bound parameter or a procedure argument has
// no other text to take its type from.
Value textOrNullTrimmed(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Value::null(Value::Type::Text) : Value(t);
}

// Zero stands for "no reference" in the staged ids, and a null column reads as zero through n(),
// so both end up as null in the branch tables instead of pointing at a row numbered 0.
Value idOrNull(qint64 id)
{
    return id == 0 ? Value::null(Value::Type::Integer) : Value(qlonglong(id));
}

// The statement must name its single parameter :V, which is how the callers can pass an id or a
// code through the same helper. The answer tells only whether a first row came back; the
// operations below use it to turn a repeated insert into an edit and a repeated delete into a
// success.
bool exists(db::Connection& c, const QString& sql, const Value& v)
{
    return Query(c, sql).bind(QStringLiteral("V"), v).first();
}

// The staged row of one change, read whole (no statement stays open on the staging tables
// while the change is applied); none when the kind's table has none.
std::optional<db::Row> stagedRow(TBranchSyncData& e, ObjKind k, int cntId)
{
    // The table name comes from the engine's own staging definition and not from the centre, which
    // is why it may be put into the SQL text; the change id is bound.
    const QString table = TBranchSyncData::StagingTableDefinition(StagingKindOf(k)).name;
    // The schema prefix pins the lookup to the temporary tables of this connection: "temp." on
    // SQLite, "pg_temp." on PostgreSQL. Without it a permanent table of the same name could
    // answer.
    const QString schema =
        e.connection().isSQLite() ? QStringLiteral("temp.") : QStringLiteral("pg_temp.");
    Query q(e.connection(),
            QStringLiteral("SELECT * FROM %1%2 WHERE CntID = :I").arg(schema, table));
    q.bind(QStringLiteral("I"), cntId);
    try {
        if (!q.first())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // no staging table: nothing was staged for the kind
    }
    return q.row();
}

// Gives the column's text untrimmed. Callers trim where the value is a code used as a key, since a
// trailing space would make the key miss its row.
QString s(const db::Row& q, const char* col)
{
    return q[QString::fromLatin1(col)].toString();
}
// A null column reads as 0, which idOrNull turns back into null on the way to the branch's tables.
// A caller that does not use idOrNull stores the 0 itself, as with G_Kind.
qint64 n(const db::Row& q, const char* col)
{
    return q[QString::fromLatin1(col)].isNull() ? 0 : q[QString::fromLatin1(col)].toInt64();
}
// A flag counts as set at exactly 1: a null reads as 0 through n() and is false, and so is any
// other number, such as 2 or -1.
bool b(const db::Row& q, const char* col)
{
    return n(q, col) == 1;
}
// A null amount reads as a zero Currency, so the zero tests on tax, box size and credit cover a
// missing value too.
Currency m(const db::Row& q, const char* col)
{
    return q[QString::fromLatin1(col)].isNull() ? Currency()
                                                : q[QString::fromLatin1(col)].toCurrency();
}

// Normalises the operation letter, so "n " and "N" select the same branch. The apply steps know N
// (new), E (edit) and D (delete); another letter matches none of them and leaves the change
// failed.
QString rowKind(const db::Row& q)
{
    return s(q, "RowKind").trimmed().toUpper();
}

// Gives the operator's text for a New_Unit answer, followed by the unit's name. An answer without
// a text yields an empty string, which the caller takes as "log the number alone". The same
// contract holds for the other refusal tables below.
QString refusalOfNewUnit(int rv, const QString& name)
{
    switch (rv) {
    case -123:
        return QStringLiteral("بروز خطا در ثبت واحد جدید : ") + name;
    case -3:
        return QStringLiteral("نام واحد تکراری است : ") + name;
    case -2:
        return QStringLiteral("کد واحد پیشنهادی تکراری است : ") + name;
    default:
        return {};
    }
}

// Answers of New_Kala_Group. Here -1 means the limit of 100 groups is passed and -2 that no new
// code could be made; the section procedure uses the same numbers for other reasons, so the two
// tables cannot be merged.
QString refusalOfNewGroup(int rv)
{
    switch (rv) {
    case -1525:
        return QStringLiteral("خطا در هنگام ایجاد گروه کالا");
    case -2:
        return QStringLiteral("بروز خطا در هنگام ايجاد کد جديد");
    case -1:
        return QStringLiteral("کد گروه بيشتر از 100 شده است شما ديگر نمي توانيد گروه کالا ايجاد "
                              "کنيد");
    default:
        return {};
    }
}

// Answers of New_Kala_Item, which makes a section inside a group: -1 is a wrong group code, -2 the
// limit of 1000 sections in one group, -3 a failure to make the new code. NewKalaGroup picks this
// table or the one above by the row's level.
QString refusalOfNewSection(int rv)
{
    switch (rv) {
    case -1525:
        return QStringLiteral("خطا در ایجا بخش کالا");
    case -3:
        return QStringLiteral("بروز خطا در هنگام ايجاد کد جديد");
    case -2:
        return QStringLiteral("براي هر گروه تنها ميتوان 1000 بخش ايجاد نمود");
    case -1:
        return QStringLiteral("کد گروهي که ميخواهيد بخش مورد نظر را در آن ايجاد نماييد اشتباه "
                              "است");
    default:
        return {};
    }
}

// Answers of New_Sazandeh: -1 is a repeated name and -2 a repeated code. The numbering belongs to
// this procedure; in New_Unit a repeated name is -3.
QString refusalOfNewMaker(int rv, const QString& name)
{
    switch (rv) {
    case -1525:
        return QStringLiteral("خطا در ایجاد سازنده کالا:") + name;
    case -2:
        return QStringLiteral("کد سازنده نمي توان تکراري باشد:") + name;
    case -1:
        return QStringLiteral("نام سازنده نمي توان تکراري باشد :") + name;
    default:
        return {};
    }
}

// Answers of New_Kala. From -2 to -7 each one names the value that must be unique and was not:
// name, goods code, barcode, user code, technical code, and a clash with the table of secondary
// codes. The text ends with the goods code, so the operator can find the item; -1 and -1525 share
// the general failure text.
QString refusalOfNewKala(int rv, const QString& code)
{
    switch (rv) {
    case -1525:
    case -1:
        return QStringLiteral("خطا در ساخت کالاي جديد: ") + code;
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد کالا استفاده مي شود کارشده است: ") + code;
    case -7:
        return QStringLiteral("در جدول کدهای فرعی ، کالایی با کد وارد شده وجود دارد. کد کالا نمی "
                              "تواند تکراری باشد.: ") +
               code;
    case -6:
        return QStringLiteral("کد فني کالاي وارد شده تکراري است. کد فني کالا نمي توان تکراري "
                              "باشد: ") +
               code;
    case -5:
        return QStringLiteral("کد کاربر وارد شده تکراري است. کد کاربر براي کالا نمي توان تکراري "
                              "باشد: ") +
               code;
    case -4:
        return QStringLiteral(
                   "بارکد کالاي وارد شده تکراري است. بارکد کالا نمي توان تکراري باشد: ") +
               code;
    case -3:
        return QStringLiteral("کد کالاي وارد شده تکراري است. کد کالا نمي توان تکراري باشد: ") +
               code;
    case -2:
        return QStringLiteral("نام کالاي وارد شده تکراري است. نام کالا نمي توان تکراري باشد: ") +
               code;
    default:
        return {};
    }
}

// Answers of New_Guy. The texts end in a colon because NewGuy appends the person's name; a text
// added here should keep that ending.
QString refusalOfNewGuy(int rv)
{
    switch (rv) {
    case -1525:
        return QStringLiteral("خطا در ایجاد شخص یا شرکت جدید:");
    case -15:
        return QStringLiteral("شماره موبایل وارد شده قبلا برای شخص دیگری تعیین شده است.:");
    case -10:
        return QStringLiteral("در ساخت کد حسابداري براي شرکت ايرادي رخ داده است:");
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد اشخاص استفاده مي شود کارشده است:");
    case -5:
        return QStringLiteral("کد عضويت در باشگاه مشتريان تکراري مي باشد:");
    case -4:
        return QStringLiteral("نام شخص يا شرکت تکراري ميباشد:");
    case -3:
        return QStringLiteral("کد شخص يا شرکت تکراري ميباشد:");
    case -2:
        return QStringLiteral("براي ثبت مانده حساب شخص،ابتدا بايد کد حساب سرمايه افتتاحيه شرکت را "
                              "به سيستم معرفي نمائيد:");
    case -1:
        return QStringLiteral("براي شخص مورد نظر مانده حساب بايد ثبت گردد\rاما سند افتتاحيه قطعي "
                              "شده است :");
    default:
        return {};
    }
}

// Answers of Del_Guy, each a reason for keeping the person: activity in the system, an opening
// balance in an opening document already made final, use as an attachment in a document, or
// activity on the account. Unlike the texts of New_Guy these are complete sentences, with nothing
// appended.
QString refusalOfDelGuy(int rv)
{
    switch (rv) {
    case -5:
        return QStringLiteral("شخص مورد نظر در سيستم داراي کارکرد است و شما نمي توانيد آن را حذف "
                              "نماييد");
    case -3:
        return QStringLiteral("براي شخص مورد نظر ، مانده حساب اوليه درون سند افتتاحيه ثبت شده "
                              "است\rولي هماکنون سند افتتاحيه به حالت قطعي در آمده است");
    case -2:
        return QStringLiteral("اين شخص به عنوان الحاق در سند بکار رفته است");
    case -1:
        return QStringLiteral("حساب اين شخص داراي کارکرد است");
    default:
        return {};
    }
}

// The parameter text some failure logs carry: name=value pairs.
QString paramText(std::initializer_list<std::pair<const char*, QString>> params)
{
    // Joins the pairs in the order given, for example "GR_Id=7, GR_Name=North, PGR_Id=2". The
    // result is meant for the log and is not escaped, so it should not be parsed back.
    QStringList parts;
    for (const auto& [k, v] : params)
        parts << QLatin1String(k) + u'=' + v;
    return parts.join(QStringLiteral(", "));
}

} // namespace

// A per-change context of the operations: the engine and its connection.
class MasterApply
{
public:
    // Holds two references and no copies, so the object must not outlive the engine or its
    // connection. The apply steps make one as a local for each change, which also gives every
    // change its own empty list of deferred log rows.
    explicit MasterApply(TBranchSyncData& engine) : e(engine), c(engine.connection()) {}

    // Units.
    bool UpdateUnit(qint64 id, const QString& name, bool point)
    {
        try {
            Query u(c, QStringLiteral("UPDATE Unit1 SET Name = :N, PointFlag = :P WHERE "
                                      "U_Code1 = :I"));
            u.bind(QStringLiteral("N"), name.trimmed())
                .bind(QStringLiteral("P"), point ? 1 : 0)
                .bind(QStringLiteral("I"), id)
                .exec();
            // The answer depends on a row having been changed: an edit of a unit the branch does
            // not have gives false, and applyStaged then leaves the change unmarked.
            return u.rowsAffected() > 0;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("EditUnit"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates the unit under the centre's own id, so goods that name the unit by that id find it
    // at the branch. When the id already exists the call becomes an edit, which makes a second run
    // after an interruption end in the same state.
    bool NewUnit(qint64 id, const QString& name, bool point)
    {
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM Unit1 WHERE U_Code1 = :V"), id))
                return UpdateUnit(id, name, point);
            StoredProc sp(c, QStringLiteral("New_Unit;1"));
            sp.param(QStringLiteral("Sn_UnitID")) = Value(qlonglong(id));
            sp.param(QStringLiteral("U_Name")) = Value(name);
            sp.param(QStringLiteral("U_PointFlag")) = Value(point);
            sp.execProc();
            const int rv = sp.returnValue();
            // New_Unit reports success with 123, not with the 1 that the other procedures called
            // here use. Testing for 1 would report every created unit as a failure.
            if (rv == 123)
                return true;
            e.LogBadMessage(QStringLiteral("New_Unit"),
                            QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            // The raw number is logged first and in every refused case; the readable text follows
            // as a second entry only when the number is known. An unknown answer therefore still
            // leaves a trace.
            if (const QString t = refusalOfNewUnit(rv, name); !t.isEmpty())
                e.LogBadMessage(t, QString());
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_Unit"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    bool DelUnit(qint64 id)
    {
        try {
            if (!Query(c, QStringLiteral("SELECT 1 FROM Unit1")).first())
                return false;
            Query(c, QStringLiteral("DELETE FROM Unit1 WHERE U_Code1 = :I"))
                .bind(QStringLiteral("I"), id)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("DelUnit"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // Goods groups and sections.
    bool UpdateKalaGroup(const QString& code, const QString& name)
    {
        // Only the name is written. The level and the parent in the staged row are not passed to
        // an edit, so an edit never moves a section to another group.
        try {
            Query(c, QStringLiteral("UPDATE GI_Kala SET GI_Name = :N WHERE GI_Code = :C"))
                .bind(QStringLiteral("N"), name)
                .bind(QStringLiteral("C"), code)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("EditGI"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates a goods group when `level` is 1 and a section under `parent` for any other level.
    // Both live in GI_Kala under their full code, so one existence check serves both, but each has
    // its own procedure, its own parameters and its own table of refusals. `label` is chosen
    // before the try block so that the catch can name the right procedure too.
    bool NewKalaGroup(const QString& code, const QString& name, int level, const QString& parent)
    {
        const bool group = level == 1;
        const QString label =
            group ? QStringLiteral("New_Kala_Group") : QStringLiteral("New_Kala_Item");
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM GI_Kala WHERE GI_Code = :V"), code))
                return UpdateKalaGroup(code, name);
            StoredProc sp(c, group ? QStringLiteral("New_Kala_Group;1")
                                   : QStringLiteral("New_Kala_Item;1"));
            if (group) {
                sp.param(QStringLiteral("GI_Name")) = Value(name);
                sp.param(QStringLiteral("Readonly")) = Value(false);
                sp.param(QStringLiteral("NewCode")) = Value(code);
                sp.param(QStringLiteral("GI_Pic")) = Value::null(Value::Type::Bytes);
            } else {
                sp.param(QStringLiteral("KG_Code")) = Value(parent);
                sp.param(QStringLiteral("KI_Name")) = Value(name);
                // The section procedure takes its parent's code and its own part apart, so the
                // full code is cut: the three characters after the first two. With GI_Code "05012"
                // the new section gets "012", while "05" is expected to arrive separately as
                // `parent`.
                sp.param(QStringLiteral("NewCode")) = Value(code.mid(2, 3));
                sp.param(QStringLiteral("KI_Pic")) = Value::null(Value::Type::Bytes);
            }
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(label, QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            const QString t = group ? refusalOfNewGroup(rv) : refusalOfNewSection(rv);
            if (!t.isEmpty())
                e.LogBadMessage(t, QString());
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(label, QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // The procedure is called without an existence check first, because it reports a missing group
    // itself with its own answer.
    bool DelKalaGroup(const QString& code)
    {
        try {
            StoredProc sp(c, QStringLiteral("dbo.Del_GI_Kala;1"));
            sp.param(QStringLiteral("GI_Code")) = Value(code);
            sp.execProc();
            // Gone already (-5) is what the change asks for; a group still holding sections or
            // goods is kept, and so is the change, to be offered again.
            const int rv = sp.returnValue();
            if (rv == 1 || rv == -5)
                return true;
            // The code is passed as the third argument so that the log row says which group was
            // refused; the number alone would not.
            e.LogBadMessage(QStringLiteral("DelGi"),
                            QStringLiteral("RETURN_VALUE : ") + QString::number(rv), code);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("DelGi"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // Makers, by their code (the goods name a maker by it; the centre's row id is not the
    // branch's).
    bool UpdateMaker(const QString& code, const QString& name, const QString& bName)
    {
        // Takes the name before the second name, while NewMaker takes them the other way round.
        // Both are plain strings, so the compiler does not notice a swap; check the order at every
        // call.
        try {
            Query(c, QStringLiteral("UPDATE Sazandeh SET SZ_Name = :N, SZ_B_Name = :B WHERE "
                                    "M_Code = :C"))
                .bind(QStringLiteral("N"), name)
                .bind(QStringLiteral("B"), textOrNullTrimmed(bName))
                .bind(QStringLiteral("C"), code)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("EditSazande"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates a maker under the centre's code, or edits the one that already has it. The argument
    // order is code, second name, name, and the edit is called with the last two exchanged to suit
    // UpdateMaker.
    bool NewMaker(const QString& code, const QString& bName, const QString& name)
    {
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM Sazandeh WHERE M_Code = :V"), code))
                return UpdateMaker(code, name, bName);
            StoredProc sp(c, QStringLiteral("New_Sazandeh;1"));
            sp.param(QStringLiteral("SZ_Name")) = Value(name);
            // A blank second name is stored as null, the same as UpdateMaker does, so a maker
            // created and then edited with the same data does not change.
            sp.param(QStringLiteral("SZ_B_Name")) = textOrNullTrimmed(bName);
            sp.param(QStringLiteral("M_Code")) = Value(code);
            sp.param(QStringLiteral("sz_Pic")) = Value::null(Value::Type::Bytes);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("New_Sazandeh"),
                            QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            if (const QString t = refusalOfNewMaker(rv, name); !t.isEmpty())
                e.LogBadMessage(t, QString());
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_Sazandeh"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    bool DelMaker(const QString& code)
    {
        try {
            // A delete that finds no row raises no error, so a maker that is already gone counts
            // as deleted. If the database refuses the statement, that arrives as an exception, is
            // logged, and the change stays unmarked.
            Query(c, QStringLiteral("DELETE FROM Sazandeh WHERE M_Code = :C"))
                .bind(QStringLiteral("C"), code)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("DelSazande"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // Goods properties.
    bool UpdateKalaProp(int k, qint64 id, const QString& name)
    {
        try {
            // `k` is the property's number, 1 to 5, and selects its table and key column.
            // Identifiers cannot be bound as parameters, so they enter through macros from this
            // fixed lookup, while the name and the id from the centre stay bound.
            const auto p = goods::master::PropertyTableOf(goods::master::KalaPropertyType(k));
            Query(c, QStringLiteral("UPDATE &T SET KPr_Name = :N WHERE &K = :I"))
                .macro(QStringLiteral("T"), p.table)
                .macro(QStringLiteral("K"), p.key)
                .bind(QStringLiteral("N"), name)
                .bind(QStringLiteral("I"), id)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("EditProp"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates a value of property `k` under the centre's id, or renames the existing one. The
    // description is used only at creation; when the id is already there, just the name is brought
    // up to date.
    bool NewKalaProp(int k, qint64 id, const QString& name, const QString& desc)
    {
        try {
            const auto p = goods::master::PropertyTableOf(goods::master::KalaPropertyType(k));
            Query has(c, QStringLiteral("SELECT 1 FROM &T WHERE &K = :I"));
            has.macro(QStringLiteral("T"), p.table)
                .macro(QStringLiteral("K"), p.key)
                .bind(QStringLiteral("I"), id);
            if (has.first())
                return UpdateKalaProp(k, id, name);
            // Each property has its own procedure, named by its number: for k = 3 this calls
            // New_KProp3. The number must therefore be the same one PropertyTableOf was asked for
            // above, or the check and the insert would look at different tables.
            StoredProc sp(c, QStringLiteral("New_KProp%1;1").arg(k));
            sp.param(QStringLiteral("Sn_PropID")) = Value(qlonglong(id));
            sp.param(QStringLiteral("KPr_Name")) = Value(name);
            sp.param(QStringLiteral("KPr_Desc")) = Value(desc);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("CreateNewProp"),
                            QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("CreateNewProp"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    bool DelKalaProp(int k, qint64 id)
    {
        try {
            const auto p = goods::master::PropertyTableOf(goods::master::KalaPropertyType(k));
            // As with makers, no row found is a success, so the deletion can be repeated. Nothing
            // here looks for goods that still carry the value; the order of the walk puts these
            // deletions after the goods.
            Query(c, QStringLiteral("DELETE FROM &T WHERE &K = :I"))
                .macro(QStringLiteral("T"), p.table)
                .macro(QStringLiteral("K"), p.key)
                .bind(QStringLiteral("I"), id)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("DelProp"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // Goods.
    struct Units
    {
        // The three values that depend on the box size, worked out together so that UpdateKala and
        // NewKala store the same for the same staged row: the second unit, the number of first
        // units in it, and the ratio between the two.
        Value u2, nuInBox, ratio;
    };
    static Units unitsOf(const db::Row& r)
    {
        const Currency box = m(r, "K_NuInBox");
        // Without a box size there is no second unit: the staged U_Code2 is ignored and stored as
        // null, and both quantities are zero. This test also keeps the division below from
        // dividing by zero.
        if (box.isZero())
            return {Value::null(Value::Type::Integer), Quantity(), Quantity()};
        // The ratio is one divided by the box size, rounded to three decimals. For a box of 12,
        // 1000 / 12 is 83.33, which rounds to 83 and gives 0.083; for a box of 4 it is exactly
        // 0.25.
        const double ratio = std::round(1000.0 / box.toDouble()) / 1000.0;
        return {idOrNull(n(r, "U_Code2")),
                Quantity::fromDouble(box.toDouble(), Rounding::HalfAwayFromZero),
                Quantity::fromDouble(ratio, Rounding::HalfAwayFromZero)};
    }
    // The group to file a goods item under: its own when the branch has it, else an existing
    // one, said in the information texts.
    QString groupOf(const db::Row& r)
    {
        const QString staged = s(r, "K_GI").trimmed();
        // CheckObjectExists gives back the same code when the group exists, so a different answer
        // means a substitute was chosen. If the branch has no group at all the answer is empty,
        // and UpdateKala then stores null.
        const QString local = e.CheckObjectExists(QStringLiteral("K_GI"), staged);
        if (local != staged)
            e.LogGoodMessage(MasterTexts::GroupSubstituted.arg(staged, s(r, "K_Code"), local));
        return local;
    }
    // Rewrites the goods item in one statement, so it is changed whole or not at all. Columns the
    // centre does not send are set to fixed values here, such as full visibility in the invoice
    // search and zero weight, so a local change to them is lost with the next edit from the
    // centre. P_Fo2 is the only sale price written; columns not named in the statement keep their
    // values.
    bool UpdateKala(const db::Row& r)
    {
        const QString code = s(r, "K_Code").trimmed();
        try {
            const Units u = unitsOf(r);
            // The tax rate decides all three tax fields: when it is zero, HasTax is 0 and the duty
            // rate is stored as zero even if the staged row has one. With a rate of 6 and a duty
            // of 3, both are kept and HasTax becomes 1. NewKala follows the same rule.
            const Currency tax = m(r, "TaxRate");
            // Read once because it is compared and then stored: a negative price becomes zero, a
            // positive one is kept as it is.
            const Currency fo2 = m(r, "P_Fo2");
            Query(c, QStringLiteral(
                         "UPDATE KalaId SET Barcode = :Barcode, M_Code = :M_Code, K_GI = :K_GI, "
                         "K_Desc = :K_Desc, K_CodeFani = :K_CodeFani, K_CodeUser = :K_CodeUser, "
                         "K_Type = :K_Type, K_Name1 = :K_Name1, K_Name2 = :K_Name2, U_Code1 = "
                         ":U_Code1, U_Code2 = :U_Code2, R_Unit1_2 = :R_Unit1_2, K_NuInBox = "
                         ":K_NuInBox, Point_Flag = :Point_Flag, CtrMojodi = :CtrMojodi, Active = "
                         ":Active, Exp_Flag = :Exp_Flag, Model_Flag = :Model_Flag, Serial_Flag = "
                         ":Serial_Flag, VisibilityOnFactorSearch = 1, Karmozd_Per = 0, P_Fo2 = "
                         ":P_Fo2, Price2Percent = 0, HasTax = :HasTax, TaxRate = :TaxRate, "
                         "DutyRate = :DutyRate, K_PropID1 = :P1, K_PropID2 = :P2, K_PropID3 = "
                         ":P3, K_PropID4 = :P4, K_Thickness = NULL, K_HasDimension = 0, "
                         "K_SalePeriod = 0, K_WebView = 0, K_Weight = 0 WHERE K_Code = :K_Code"))
                .bind(QStringLiteral("Barcode"), textOrNullTrimmed(s(r, "Barcode")))
                .bind(QStringLiteral("M_Code"), textOrNullTrimmed(s(r, "M_Code")))
                .bind(QStringLiteral("K_GI"), textOrNullTrimmed(groupOf(r)))
                .bind(QStringLiteral("K_Desc"), textOrNullTrimmed(s(r, "K_Desc")))
                .bind(QStringLiteral("K_CodeFani"), textOrNullTrimmed(s(r, "K_CodeFani")))
                .bind(QStringLiteral("K_CodeUser"), textOrNullTrimmed(s(r, "K_CodeUser")))
                .bind(QStringLiteral("K_Type"), textOrNullTrimmed(s(r, "K_Type")))
                .bind(QStringLiteral("K_Name1"), persianLetters(s(r, "K_Name1")))
                .bind(QStringLiteral("K_Name2"), textOrNullTrimmed(persianLetters(s(r, "K_Name2"))))
                .bind(QStringLiteral("U_Code1"), idOrNull(n(r, "U_Code1")))
                .bind(QStringLiteral("U_Code2"), u.u2)
                .bind(QStringLiteral("R_Unit1_2"), u.ratio)
                .bind(QStringLiteral("K_NuInBox"), u.nuInBox)
                .bind(QStringLiteral("Point_Flag"), b(r, "Point_Flag") ? 1 : 0)
                .bind(QStringLiteral("CtrMojodi"), b(r, "CtrMojodi") ? 1 : 0)
                .bind(QStringLiteral("Active"), b(r, "Active") ? 1 : 0)
                .bind(QStringLiteral("Exp_Flag"), b(r, "Exp_Flag") ? 1 : 0)
                .bind(QStringLiteral("Model_Flag"), b(r, "Model_Flag") ? 1 : 0)
                .bind(QStringLiteral("Serial_Flag"), b(r, "Serial_flag") ? 1 : 0)
                .bind(QStringLiteral("P_Fo2"), fo2 > Currency() ? fo2 : Currency())
                .bind(QStringLiteral("HasTax"), tax.isZero() ? 0 : 1)
                .bind(QStringLiteral("TaxRate"), tax.isZero() ? Currency() : tax)
                .bind(QStringLiteral("DutyRate"), tax.isZero() ? Currency() : m(r, "DutyRate"))
                .bind(QStringLiteral("P1"), idOrNull(n(r, "K_PropID1")))
                .bind(QStringLiteral("P2"), idOrNull(n(r, "K_PropID2")))
                .bind(QStringLiteral("P3"), idOrNull(n(r, "K_PropID3")))
                .bind(QStringLiteral("P4"), idOrNull(n(r, "K_PropID4")))
                .bind(QStringLiteral("K_Code"), code)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            // The code is part of the logged name because the exception text alone need not say
            // which goods item failed.
            e.LogBadMessage(QStringLiteral("Error On Edit_Kala with Kala : ") + code +
                                QStringLiteral(" "),
                            QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates a goods item through New_Kala, or edits it when the code exists. The procedure and
    // the entries in the users' goods lists share one transaction, so neither remains without the
    // other. The repeat check runs before that transaction is opened, since the edit is a single
    // statement and needs none.
    bool NewKala(const db::Row& r)
    {
        const QString code = s(r, "K_Code").trimmed();
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :V"), code))
                return UpdateKala(r);
            QString name = s(r, "K_Name1");
            // Another item may already use the name, and New_Kala refuses a repeated one. The code
            // is then appended: "Tea" with code 1001 becomes "Tea1001", cut to 60 characters. A
            // free name is passed unchanged.
            if (exists(c, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Name1 = :V"), name))
                name = QString(name + code).left(60);
            const Units u = unitsOf(r);
            const Currency tax = m(r, "TaxRate");
            const Currency fo2 = m(r, "P_Fo2");
            db::Transaction tr(c);
            StoredProc sp(c, QStringLiteral("New_Kala;1"));
            // Returns a reference, so an assignment to p("...") writes straight into the
            // procedure's parameter. Returning by value would compile and set nothing in the
            // procedure.
            auto p = [&sp](const char* nm) -> db::ProcParam& {
                return sp.param(QLatin1String(nm));
            };
            // The one input that does not come from the staged row: the AnbarList is taken from
            // the engine's FBrAnbar, so the engine must have its branch settings before goods are
            // applied.
            p("AnbarList") = Value(e.FBrAnbar);
            p("K_Code") = Value(code);
            p("Barcode") = textOrNullTrimmed(s(r, "Barcode"));
            p("K_Name1") = Value(name);
            p("K_Name2") = textOrNullTrimmed(s(r, "K_Name2"));
            p("M_Code") = textOrNullTrimmed(s(r, "M_Code"));
            p("U_Code1") = idOrNull(n(r, "U_Code1"));
            p("K_GI") = Value(groupOf(r));
            p("K_Desc") = textOrNullTrimmed(s(r, "K_Desc"));
            p("U_Code2") = u.u2;
            p("K_NuInBox") = u.nuInBox;
            p("R_Unit1_2") = u.ratio;
            p("Point_Flag") = Value(b(r, "Point_Flag"));
            p("CtrMojodi") = Value(b(r, "CtrMojodi"));
            // The procedure's parameter is K_Active while the staged column is Active; the edit
            // writes the same value to the column Active.
            p("K_Active") = Value(b(r, "Active"));
            p("Exp_Flag") = Value(b(r, "Exp_Flag"));
            p("Model_Flag") = Value(b(r, "Model_Flag"));
            p("Serial_flag") = Value(b(r, "Serial_flag"));
            p("VisibilityOnFactorSearch") = Value(true);
            p("K_Pic") = Value::null(Value::Type::Bytes);
            p("K_CodeFani") = textOrNullTrimmed(s(r, "K_CodeFani"));
            p("K_CodeUser") = textOrNullTrimmed(s(r, "K_CodeUser"));
            // A new item starts with these amounts at zero. Unlike the fixed values in UpdateKala,
            // most of them are set only here, so prices entered at the branch later survive an
            // edit from the centre.
            for (const char* zero : {"Karmozd_Per", "Price2Percent", "P_Fo3", "P_Fo4", "P_Fo5",
                                     "K_PriceKh", "K_PriceFo", "K_PriceOmdeh"})
                p(zero) = Value(Currency());
            p("K_Weight") = Value(Quantity());
            p("P_Fo2") = Value(fo2 > Currency() ? fo2 : Currency());
            p("HasTax") = Value(!tax.isZero());
            p("TaxRate") = Value(tax.isZero() ? Currency() : tax);
            p("DutyRate") = Value(tax.isZero() ? Currency() : m(r, "DutyRate"));
            p("K_Type") = textOrNullTrimmed(s(r, "K_Type"));
            p("K_PropID1") = idOrNull(n(r, "K_PropID1"));
            p("K_PropID2") = idOrNull(n(r, "K_PropID2"));
            p("K_PropID3") = idOrNull(n(r, "K_PropID3"));
            p("K_PropID4") = idOrNull(n(r, "K_PropID4"));
            p("K_Thickness") = Value::null(Value::Type::Quantity);
            p("K_HasDimension") = Value(false);
            p("K_SalePeriod") = Value(0);
            p("K_WebView") = Value(false);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv != 1) {
                // The failure log is written after the refused work is undone, not inside it.
                const QString refusal = sp.param(QStringLiteral("Field_Refusal")).asString();
                tr.rollback();
                e.LogBadMessage(QStringLiteral("Error In New_Kala of Code : ") + code,
                                QStringLiteral(" //RETURN_VALUE : ") + QString::number(rv));
                if (const QString t = refusalOfNewKala(rv, code); !t.isEmpty())
                    e.LogBadMessage(t, QString());
                // For this answer the procedure gives its reason in the output parameter
                // Field_Refusal, so that text is logged with the goods code in addition to the
                // number.
                if (rv == db::FieldRefusedAnswer)
                    e.LogBadMessage(QStringLiteral("New_Kala"), refusal, code);
                return false;
            }
            // Done after the procedure has succeeded and before the commit: the item must exist
            // first, and an exception here must leave no item that the users' lists do not have.
            goods::entry::AddKalaToUserLists(c, code, QString());
            tr.commit();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_Kala"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Deletes through Del_Kala. An item that is already gone is a success, so a deletion applied
    // before an interruption can be applied again; any answer but 1 is logged with the code and
    // keeps the change unmarked.
    bool DelKala(const QString& code)
    {
        try {
            if (!exists(c, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :V"), code))
                return true;
            StoredProc sp(c, QStringLiteral("Del_Kala;1"));
            sp.param(QStringLiteral("K_Code")) = Value(code);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("Del_Kala"),
                            QStringLiteral("RETURN_VALUE : ") + QString::number(rv), code);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("Del_Kala"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // Person groups.
    bool UpdateGuyGroup(qint64 id, const QString& name, const QString& desc)
    {
        // Besides the name and description, both formula columns are cleared, so a formula entered
        // at the branch does not survive an edit from the centre. The parent is not touched.
        try {
            Query(c, QStringLiteral("UPDATE Guy_Group SET GG_Name = :N, GG_Desc = :D, GG_Formula "
                                    "= NULL, GG_PFurmula = NULL WHERE GG_Id = :I"))
                .bind(QStringLiteral("N"), name)
                .bind(QStringLiteral("D"), textOrNullTrimmed(desc))
                .bind(QStringLiteral("I"), id)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("Error In Update Guy_Group"),
                            QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates a person group under the centre's id and parent, or edits the existing one, in which
    // case the parent is not used. Note the order of the arguments: the description comes before
    // the parent here, the reverse of NewGuyRegion.
    bool NewGuyGroup(qint64 id, const QString& name, const QString& desc, qint64 parent)
    {
        // Built before the try block so that both the refusal and the exception can log the same
        // values.
        const QString params = paramText({{"GG_ID", QString::number(id)},
                                          {"GG_Name", name},
                                          {"GG_Desc", desc},
                                          {"GGP_Id", QString::number(parent)}});
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM Guy_Group WHERE GG_Id = :V"), id))
                return UpdateGuyGroup(id, name, desc);
            StoredProc sp(c, QStringLiteral("New_GuyGroup;1"));
            sp.param(QStringLiteral("GG_ID")) = Value(qlonglong(id));
            sp.param(QStringLiteral("GG_Name")) = Value(name);
            sp.param(QStringLiteral("GG_PFUrmula")) = Value::null(Value::Type::Text);
            sp.param(QStringLiteral("GG_FOrmula")) = Value::null(Value::Type::Text);
            sp.param(QStringLiteral("GG_Desc")) = textOrNullTrimmed(desc);
            sp.param(QStringLiteral("GGP_Id")) = Value(qlonglong(parent));
            sp.param(QStringLiteral("GG_IsPriceGroup")) = Value(false);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("New_GuyGroup"),
                            QStringLiteral("Return_Value = ") + QString::number(rv), params);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_GuyGroup"), QString::fromUtf8(ex.what()), params);
            return false;
        }
    }
    bool DelGuyGroup(qint64 id)
    {
        try {
            // A group that is already gone is what the change asks for, so the procedure is not
            // called and the change can be marked.
            if (!exists(c, QStringLiteral("SELECT 1 FROM Guy_Group WHERE GG_Id = :V"), id))
                return true;
            StoredProc sp(c, QStringLiteral("Del_GuyGroup;1"));
            sp.param(QStringLiteral("GG_Id")) = Value(qlonglong(id));
            sp.execProc();
            return sp.returnValue() == 1;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Person regions, by the region's own id.
    bool UpdateGuyRegion(qint64 id, const QString& name, const QString& desc)
    {
        // Writes the name and the description only. A region keeps the parent it was created with,
        // even when the staged edit names another.
        try {
            Query(c, QStringLiteral("UPDATE Guy_Region SET GR_Name = :N, GR_Desc = :D WHERE "
                                    "GR_Id = :I"))
                .bind(QStringLiteral("N"), name)
                .bind(QStringLiteral("D"), desc)
                .bind(QStringLiteral("I"), id)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("EditNewGRegion"), QString::fromUtf8(ex.what()),
                            paramText({{"GR_Id", QString::number(id)}, {"GR_Name", name}}));
            return false;
        }
    }
    // Creates a region under the centre's id and below `parent`, or edits the one that exists.
    // Persons refer to regions by this id in G_Region, which is why it must be the centre's and
    // not one drawn at the branch.
    bool NewGuyRegion(qint64 id, const QString& name, qint64 parent, const QString& desc)
    {
        const QString params = paramText({{"GR_Id", QString::number(id)},
                                          {"GR_Name", name},
                                          {"PGR_Id", QString::number(parent)}});
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM Guy_Region WHERE GR_Id = :V"), id))
                return UpdateGuyRegion(id, name, desc);
            StoredProc sp(c, QStringLiteral("New_GuyRegion;1"));
            sp.param(QStringLiteral("GR_Id")) = Value(qlonglong(id));
            sp.param(QStringLiteral("GR_Name")) = Value(name);
            sp.param(QStringLiteral("PGR_Id")) = Value(qlonglong(parent));
            sp.param(QStringLiteral("GR_Desc")) = Value(desc);
            // The centre sends nothing for the visit fields, so a new region starts with no
            // manager, no visitor and schedule 0. The edit leaves these columns alone, so what the
            // branch enters there later is kept.
            sp.param(QStringLiteral("GR_ManageOfVisit")) = Value::null(Value::Type::Text);
            sp.param(QStringLiteral("GR_Visitor")) = Value::null(Value::Type::Text);
            sp.param(QStringLiteral("GR_VisitSchID")) = Value(0);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("New_GuyRegion"),
                            QStringLiteral("Return_Value : ") + QString::number(rv), params);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_GuyRegion"), QString::fromUtf8(ex.what()), params);
            return false;
        }
    }
    bool DelGuyRegion(qint64 id)
    {
        const QString params = paramText({{"GR_Id", QString::number(id)}});
        try {
            // The same rule as for the person groups: a missing region is a finished deletion, so
            // a repeated change succeeds without calling the procedure.
            if (!exists(c, QStringLiteral("SELECT 1 FROM Guy_Region WHERE GR_Id = :V"), id))
                return true;
            StoredProc sp(c, QStringLiteral("Del_GuyRegion;1"));
            sp.param(QStringLiteral("GR_Id")) = Value(qlonglong(id));
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            e.LogBadMessage(QStringLiteral("Del_GuyRegion"),
                            QStringLiteral("Return_Value = ") + QString::number(rv), params);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("Del_GuyRegion"), QString::fromUtf8(ex.what()), params);
            return false;
        }
    }

    // Persons. The province follows from the city the centre names, when the branch knows it.
    Value provinceOf(qint64 city)
    {
        // City 0 means none was given, so no query is made. A city the branch's TaxCity table does
        // not list also gives null, and the person is still saved with the city code but without a
        // province.
        if (city == 0)
            return Value::null(Value::Type::Integer);
        const auto v = Query::scalar(c,
                                     QStringLiteral("SELECT OstanCode FROM TaxCity WHERE "
                                                    "CityCode = :C"),
                                     {{QStringLiteral("C"), Value(qlonglong(city))}});
        return v.isNull() ? Value::null(Value::Type::Integer) : Value(v.toInt64());
    }
    bool UpdateGuy(const db::Row& r)
    {
        // Read outside the try block because the catch needs it as well: the failure log gets the
        // code alone and not the row, which holds the card and club-site passwords.
        const QString code = s(r, "Guy_Code").trimmed();
        try {
            const QString name = persianLetters(s(r, "G_Name").trimmed());
            const Currency credit = m(r, "G_Credit");
            // Replaces the person's data in one statement. The group and the BYPrice and BYKind
            // settings are reset here whatever the branch had set; columns not named keep their
            // values.
            Query u(c, QStringLiteral(
                           "UPDATE Guys SET G_Name = :G_Name, G_Kind = :G_Kind, G_Credit = "
                           ":G_Credit, Addr = :Addr, Tel = :Tel, Tax_Code = :Tax_Code, Office_Adr "
                           "= :Office_Adr, Office_Tel1 = :Office_Tel1, Office_Tel2 = "
                           ":Office_Tel2, Fax = :Fax, Mail = :Mail, Web = :Web, Postal_Code = "
                           ":Postal_Code, National_Code = :National_Code, Mobile = :mobile, Note "
                           "= :Note, Office_Name = :Office_Name, Print_Title = :Print_Title, "
                           "GurantName = :GurantName, GurantTel = :GurantTel, GurantMobile = "
                           ":GurantMobile, GurantAddr = :GurantAddr, GurantDesc = :GurantDesc, "
                           "G_RFIDCode = :G_RFIDCode, G_RFIDPass = :G_RFIDPass, LoyaltySitePass "
                           "= :LoyaltySitePass, G_SMSNumber = :G_SMSNumber, RecommenderID = "
                           ":RecommenderID, BYPrice = 0, BYKind = 0, G_Group = NULL, G_Region = "
                           ":G_Region, Tax_GKind = :Tax_GKind, Tax_Skind = :Tax_Skind, "
                           "Tax_PreTelCode = :Tax_PreTelCode, Tax_OstanCode = :Tax_OstanCode, "
                           "Tax_CityCode = :Tax_CityCode WHERE Guy_Code = :Guy_Code"));
            u.bind(QStringLiteral("G_Name"), textOrNullTrimmed(name))
                .bind(QStringLiteral("G_Kind"), n(r, "G_Kind"))
                .bind(QStringLiteral("G_Credit"),
                      QString::number(credit.isZero() ? 0 : credit.whole()))
                .bind(QStringLiteral("Addr"), s(r, "Addr").trimmed());
            // In this list the staged column and the SQL placeholder share one name, written the
            // same way; that is why the statement says :mobile for the column Mobile. A new field
            // needs its placeholder in the statement and its name here. Blank values become null.
            for (const char* col : {"Tel",           "Tax_Code",      "Office_Adr",
                                    "Office_Tel1",   "Office_Tel2",   "Fax",
                                    "Mail",          "Web",           "Postal_Code",
                                    "National_Code", "mobile",        "Note",
                                    "Print_Title",   "GurantName",    "GurantTel",
                                    "GurantMobile",  "GurantAddr",    "GurantDesc",
                                    "G_RFIDCode",    "G_RFIDPass",    "LoyaltySitePass",
                                    "G_SMSNumber",   "RecommenderID", "Tax_PreTelCode"})
                u.bind(QLatin1String(col), textOrNullTrimmed(s(r, col)));
            // Bound apart from the list because the staged column is spelled Office_name and the
            // placeholder Office_Name.
            u.bind(QStringLiteral("Office_Name"), textOrNullTrimmed(s(r, "Office_name")))
                .bind(QStringLiteral("G_Region"), idOrNull(n(r, "G_Region")))
                .bind(QStringLiteral("Tax_GKind"), n(r, "Tax_GKind"))
                .bind(QStringLiteral("Tax_Skind"), n(r, "Tax_Skind"))
                .bind(QStringLiteral("Tax_OstanCode"), provinceOf(n(r, "Tax_CityCode")))
                .bind(QStringLiteral("Tax_CityCode"), idOrNull(n(r, "Tax_CityCode")))
                .bind(QStringLiteral("Guy_Code"), code)
                .exec();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("Update Guys"), QString::fromUtf8(ex.what()), code);
            return false;
        }
    }
    // Creates a person through New_Guy, or edits the one with that code. As with goods, the
    // procedure and the entries that make the person visible to users are committed together, and
    // a refusal undoes both before anything is logged.
    bool NewGuy(const db::Row& r)
    {
        const QString code = s(r, "Guy_Code").trimmed();
        try {
            if (exists(c, QStringLiteral("SELECT 1 FROM Guys WHERE Guy_Code = :V"), code))
                return UpdateGuy(r);
            QString name = s(r, "G_Name").trimmed();
            // A name already in use gets the code appended and is cut to 60 characters: "Ahmadi"
            // with code 205 becomes "Ahmadi205". An empty name skips the check and is passed as
            // null.
            if (!name.isEmpty() &&
                exists(c, QStringLiteral("SELECT 1 FROM Guys WHERE G_Name = :V"), name))
                name = QString(name + code).left(60);
            db::Transaction tr(c);
            StoredProc sp(c, QStringLiteral("New_Guy;1"));
            // The same shorthand as in NewKala: it must return a reference for the assignments to
            // reach the procedure.
            auto p = [&sp](const char* nm) -> db::ProcParam& {
                return sp.param(QLatin1String(nm));
            };
            p("G_Code") = Value(code);
            p("D_SH_Code") = Value::null(Value::Type::Text);
            p("D_P_Code") = Value::null(Value::Type::Text);
            p("G_Name") = textOrNullTrimmed(name);
            p("G_Kind") = Value(n(r, "G_Kind"));
            p("G_Credit") = Value(m(r, "G_Credit"));
            p("Addr") = textOrNullTrimmed(s(r, "Addr"));
            // Here the staged column and the procedure's parameter have the same name. The fields
            // set one by one around this loop either differ in name or type, or need a value rule
            // of their own.
            for (const char* col :
                 {"Tel",          "Tax_Code",     "Office_Adr",  "Office_Tel1", "Office_Tel2",
                  "Fax",          "Mail",         "Web",         "Postal_Code", "National_Code",
                  "mobile",       "Note",         "Print_Title", "GurantName",  "GurantTel",
                  "GurantMobile", "GurantAddr",   "GurantDesc",  "G_RFIDCode",  "G_RFIDPass",
                  "G_SMSNumber",  "RecommenderID"})
                p(col) = textOrNullTrimmed(s(r, col));
            p("Office_Name") = textOrNullTrimmed(s(r, "Office_name"));
            // The parameter's name is spelled differently from the staged column LoyaltySitePass,
            // so it cannot join the loop above; the spelling has to match the procedure.
            p("LuyalitySitePass") = textOrNullTrimmed(s(r, "LoyaltySitePass"));
            p("BYPrice") = Value(Currency());
            p("BYKind") = Value(false);
            p("G_Group") = Value::null(Value::Type::Integer);
            p("G_Region") = idOrNull(n(r, "G_Region"));
            p("Tax_GKind") = Value(n(r, "Tax_GKind"));
            p("Tax_Skind") = Value(n(r, "Tax_Skind"));
            p("Tax_PreTelCode") = Value(s(r, "Tax_PreTelCode"));
            p("Tax_OstanCode") = provinceOf(n(r, "Tax_CityCode"));
            p("Tax_CityCode") = idOrNull(n(r, "Tax_CityCode"));
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv != 1) {
                // The failure log is written after the refused work is undone, not inside it.
                const QString refusal = sp.param(QStringLiteral("Field_Refusal")).asString();
                tr.rollback();
                e.LogBadMessage(QStringLiteral("New_Guy : "),
                                QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
                // The person's staged name is added, not the name with the code appended, so that
                // the operator sees the name the centre uses.
                if (const QString t = refusalOfNewGuy(rv); !t.isEmpty())
                    e.LogBadMessage(t + s(r, "G_Name").trimmed(), QString());
                if (rv == db::FieldRefusedAnswer)
                    e.LogBadMessage(QStringLiteral("New_Guy"), refusal, code);
                return false;
            }
            // Inside the transaction and after the procedure, since the person must exist first.
            // If this step throws, the commit is not reached and the change is not marked.
            persons::AddGuyToUsersVisibility(c, code, QString());
            tr.commit();
            return true;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("New_Guy"), QString::fromUtf8(ex.what()), code);
            return false;
        }
    }
    // Deletes through Del_Guy; a person already gone counts as deleted. A refusal is the usual
    // outcome for a person with activity: the reason is logged, false is returned, and the change
    // stays pending.
    bool DelGuy(const QString& code)
    {
        try {
            if (!exists(c, QStringLiteral("SELECT 1 FROM Guys WHERE Guy_Code = :V"), code))
                return true;
            StoredProc sp(c, QStringLiteral("Del_Guy;1"));
            sp.param(QStringLiteral("G_Code")) = Value(code);
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            if (const QString t = refusalOfDelGuy(rv); !t.isEmpty())
                e.LogBadMessage(QStringLiteral("Error on : Del_Guy"), t);
            return false;
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("Exception on : Del_Guy"), QString::fromUtf8(ex.what()),
                            QStringLiteral("اين شخص يا شرکت در اسناد حسابداري کارکرد دارد. شما "
                                           "قادر به حذف آن نميباشيد"));
            return false;
        }
    }

    // Retail discounts.
    bool DelRetailDiscount(qint64 id)
    {
        // A discount that does not exist counts as deleted. ApplyDiscountItem depends on this: it
        // runs this step ahead of every insert, for a new discount as well as for an edited one.
        // Failures go through bad(), because the caller has a transaction open.
        try {
            if (!exists(c, QStringLiteral("SELECT 1 FROM RetailDiscount_H WHERE RD_ID = :V"), id))
                return true;
            StoredProc sp(c, QStringLiteral("Del_RetailDiscount;1"));
            sp.param(QStringLiteral("RD_ID")) = Value(qlonglong(id));
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            bad(QStringLiteral("Del_RetailDiscount"),
                QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            return false;
        } catch (const std::exception& ex) {
            bad(QStringLiteral("Del_RetailDiscount"), QString::fromUtf8(ex.what()));
            return false;
        }
    }
    // Creates the discount's header from the staged row. The goods are not among the parameters:
    // ApplyDiscountItem has put them into TmpKalaRetail_Discount beforehand. There is no existence
    // check either, so the caller must first have removed a discount of the same id.
    bool NewRetailDiscount(const db::Row& r)
    {
        try {
            StoredProc sp(c, QStringLiteral("New_RetailDiscount;1"));
            sp.param(QStringLiteral("SugRD_ID")) = Value(n(r, "Dis_Id"));
            sp.param(QStringLiteral("Dis_FromDate")) = Value(s(r, "Dis_AzDate"));
            sp.param(QStringLiteral("Dis_ToDate")) = Value(s(r, "Dis_TaDate"));
            const QString from = s(r, "Dis_AzTime").trimmed();
            const QString to = s(r, "Dis_TaTime").trimmed();
            // A blank start becomes 00:01:00 and a blank end 23:59:00, so a discount sent without
            // hours covers nearly the whole day. Each side is filled on its own: a start of
            // 09:00:00 with no end runs from nine until 23:59:00.
            sp.param(QStringLiteral("Dis_FromTime")) =
                Value(from.isEmpty() ? QStringLiteral("00:01:00") : from);
            sp.param(QStringLiteral("Dis_ToTime")) =
                Value(to.isEmpty() ? QStringLiteral("23:59:00") : to);
            sp.param(QStringLiteral("Dis_Note")) = Value(s(r, "Dis_Note"));
            sp.param(QStringLiteral("Dis_KindOfKala")) = Value(s(r, "Dis_KindOfKala"));
            // Keeps the low eight bits, so the value passed lies between 0 and 255: 1 stays 1, and
            // 257 would become 1.
            sp.param(QStringLiteral("Dis_FreeKind")) = Value(n(r, "Dis_FreeKind") & 0xff);
            sp.param(QStringLiteral("Dis_FreeQty")) = Value(m(r, "Dis_FreeQty"));
            sp.execProc();
            const int rv = sp.returnValue();
            if (rv == 1)
                return true;
            bad(QStringLiteral("New_RetailDiscount"),
                QStringLiteral("RETURN_VALUE : ") + QString::number(rv));
            return false;
        } catch (const std::exception& ex) {
            bad(QStringLiteral("New_RetailDiscount"), QString::fromUtf8(ex.what()));
            return false;
        }
    }

    // While deferred, failure-log rows wait for the enclosing transaction to end, so a rollback
    // does not take them with it.
    void bad(const QString& name, const QString& result, const QString& params = {})
    {
        // Each waiting row is stored as name, result and parameters in that order, the order in
        // which replay() reads them.
        if (m_defer)
            m_deferred.append({name, result, params});
        else
            e.LogBadMessage(name, result, params);
    }
    void defer() { m_defer = true; }
    // Ends the deferral and writes the waiting rows in the order they arose. It must be called
    // after the transaction has ended, on the error path as well as the normal one, or the rows
    // are lost with this object. The list is emptied, so a second call writes nothing twice.
    void replay()
    {
        m_defer = false;
        for (const auto& d : std::as_const(m_deferred))
            e.LogBadMessage(d[0], d[1], d[2]);
        m_deferred.clear();
    }

    TBranchSyncData& e;
    db::Connection& c;

private:
    bool m_defer = false;
    QList<QStringList> m_deferred;
};

// Only notes the id in memory; the database learns of it in FlushMarks. If the program stops in
// between, the change is still listed as pending and is applied again.
void MasterDataSync::MarkEdtObjectDone(int cntId)
{
    m_marks << cntId;
}

void MasterDataSync::FlushMarks()
{
    // With nothing to mark, no write transaction is opened, so an empty batch does not hold up
    // other writers.
    if (m_marks.isEmpty())
        return;
    // Takes the write lock at the start, on the "branch" database that holds BrEdtObject, and
    // writes all the marks together. The changes themselves must be committed before this runs: a
    // mark that outlived its change would have the centre stop listing something the branch never
    // got.
    db::Transaction tr(e.connection(), db::Connection::Lock::Write, QStringLiteral("branch"));
    Query q(e.connection(),
            QStringLiteral("UPDATE branch.BrEdtObject SET DoAct = 1 WHERE CntID = :I"));
    for (int id : std::as_const(m_marks))
        q.bind(QStringLiteral("I"), id).exec();
    tr.commit();
    // The list is emptied after the commit, so if a mark or the commit throws, the ids are still
    // here for the next flush. Setting DoAct to 1 a second time changes nothing.
    m_marks.clear();
}

// One change: the staged row, its kind's operation by RowKind, the mark and the texts.
template <class Run>
static bool applyStaged(MasterDataSync& sync, TBranchSyncData& e, ObjKind k, int cntId,
                        const QString& missing, bool markFirst, Run run)
{
    // The row is read whole before the operation starts. If it is missing, the change is logged
    // with its id and neither applied nor marked, so it remains in the list.
    auto row = stagedRow(e, k, cntId);
    if (!row) {
        e.LogBadMessage(missing + QString::number(cntId), QString());
        return false;
    }
    // `run` performs the operation and returns an Outcome; the binding goes by position, so the
    // order of success, good text and bad text must stay as in that struct.
    const auto [ok, good, bad] = run(*row, rowKind(*row));
    if (ok) {
        // The flag changes only the order of the mark and the message, not whether they happen.
        // Goods, properties and persons are marked first; the other kinds send the message first.
        if (markFirst) {
            sync.MarkEdtObjectDone(cntId);
            e.LogGoodMessage(good);
        } else {
            e.LogGoodMessage(good);
            sync.MarkEdtObjectDone(cntId);
        }
    } else if (!bad.isEmpty()) {
        // The closing text of a failure goes out as information, since writing the failure log is
        // left to the operations themselves. An empty text is skipped, which a step uses when it
        // has already reported the failure in its own words.
        e.LogGoodMessage(bad);
    }
    return ok;
}

namespace {
// What an apply step hands to applyStaged: the result and one text for each case. Both texts are
// built whatever the result, and applyStaged sends the one that fits.
struct Outcome
{
    bool ok;
    QString good, bad;
};
} // namespace

// Applies one unit change. `ok` starts false, so a RowKind other than N, E or D runs nothing and
// is reported as a failure; the other apply steps follow the same pattern.
bool MasterDataSync::ApplyUnitItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(*this, e, ObjKind::KUnit, cntId, MasterTexts::MissingStaged, false,
                       [&](const db::Row& r, const QString& kind) {
                           const qint64 id = n(r, "Unit_ID");
                           const QString nm = s(r, "Unit_Name");
                           bool ok = false;
                           if (kind == u"N")
                               ok = a.NewUnit(id, nm, b(r, "Unit_PointFlag"));
                           else if (kind == u"E")
                               ok = a.UpdateUnit(id, nm, b(r, "Unit_PointFlag"));
                           else if (kind == u"D")
                               ok = a.DelUnit(id);
                           const QString v = QStringLiteral("(%1 : %2).").arg(id).arg(nm);
                           return Outcome{
                               ok,
                               QStringLiteral("ثبت تغییرات در اطلاعات کالا واحد به درستی انجام "
                                              "شد") +
                                   v,
                               QStringLiteral("بروز خطا در ثبت تغییرات در اطلاعات کالا واحد ") + v};
                       });
}

// Groups and sections share one kind and one staging table; for a new row GI_Lvl tells them apart
// inside NewKalaGroup. A section needs its group to exist already, which the order by change id
// provides when the centre lists the group first.
bool MasterDataSync::ApplyKalaGroupItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::GIKala, cntId, MasterTexts::MissingStaged, false,
        [&](const db::Row& r, const QString& kind) {
            const QString code = s(r, "GI_Code").trimmed();
            const QString nm = s(r, "GI_Name");
            bool ok = false;
            if (kind == u"N")
                ok = a.NewKalaGroup(code, nm, int(n(r, "GI_Lvl")), s(r, "GI_PCode").trimmed());
            else if (kind == u"E")
                ok = a.UpdateKalaGroup(code, nm);
            else if (kind == u"D")
                ok = a.DelKalaGroup(code);
            const QString v = QStringLiteral(" (%1 : %2).").arg(code, nm);
            return Outcome{ok,
                           QStringLiteral("ثبت تغییرات در گروه و بخش کالا  به درستی انجام شد") + v,
                           QStringLiteral("بروز خطا در ثبت تغییرات گروه و بخش کالا") + v};
        });
}

// Works by M_Code. The centre's Sz_ID appears in the message only and must not be used as a key
// here. The two names are passed in a different order to NewMaker and UpdateMaker, as their
// signatures require.
bool MasterDataSync::ApplyMakerItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::Saz, cntId, MasterTexts::MissingStaged, false,
        [&](const db::Row& r, const QString& kind) {
            const QString code = s(r, "M_Code").trimmed();
            bool ok = false;
            if (kind == u"N")
                ok = a.NewMaker(code, s(r, "SZ_B_Name"), s(r, "SZ_Name"));
            else if (kind == u"E")
                ok = a.UpdateMaker(code, s(r, "SZ_Name"), s(r, "SZ_B_Name"));
            else if (kind == u"D")
                ok = a.DelMaker(code);
            const QString v = QStringLiteral(" (%1 : %2).").arg(n(r, "Sz_ID")).arg(code);
            return Outcome{
                ok, QStringLiteral("ثبت تغییرات در اطلاعات سازنده کالا به درستی انجام شد") + v,
                QStringLiteral("بروز خطا در ثبت تغییرات در اطلاعات سازنده کالا") + v};
        });
}

// `k` must be 1 to 5, since it indexes both tables below as k - 1 without a check; ApplyChange
// calls it from a loop with exactly that range.
bool MasterDataSync::ApplyKPropItem(int k, int cntId)
{
    static const char* const ordinals[] = {"اول", "دوم", "سوم", "چهارم", "پنجم"};
    // Listed from the first property to the fifth, so that kinds[k - 1] fits the number. ObjKind
    // itself runs from Kprp5 down to Kprp1, so casting the number to the enum would pick the wrong
    // kind.
    const ObjKind kinds[] = {ObjKind::Kprp1, ObjKind::Kprp2, ObjKind::Kprp3, ObjKind::Kprp4,
                             ObjKind::Kprp5};
    MasterApply a(e);
    return applyStaged(
        *this, e, kinds[k - 1], cntId, MasterTexts::MissingStaged, true,
        [&](const db::Row& r, const QString& kind) {
            const qint64 id = n(r, "KPr_ID");
            const QString nm = s(r, "KPr_Name");
            bool ok = false;
            if (kind == u"N")
                ok = a.NewKalaProp(k, id, nm, s(r, "KPr_Desc"));
            else if (kind == u"E")
                ok = a.UpdateKalaProp(k, id, nm);
            else if (kind == u"D")
                ok = a.DelKalaProp(k, id);
            const QString ord = QString::fromUtf8(ordinals[k - 1]);
            const QString v = QStringLiteral(" (%1 : %2).").arg(id).arg(nm);
            // This step writes its failure to the failure log itself, with the property's ordinal
            // in the text, and returns an empty bad text so that applyStaged does not report it
            // twice.
            if (!ok)
                e.LogBadMessage(QStringLiteral("بروز خطا در ثبت مشخصه %1 کالا ها").arg(ord) + v,
                                QString());
            return Outcome{
                ok, QStringLiteral("ثبت تغییرات در مشخصه %1 کالا به درستی انجام شد").arg(ord) + v,
                QString()};
        });
}

// Applies one goods change. The whole staged row goes to NewKala and UpdateKala, which share its
// value rules, while a deletion needs the code alone. Units, makers, groups and properties the row
// names should have been applied before it.
bool MasterDataSync::ApplyKalaItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::Kala, cntId, MasterTexts::MissingStagedKala, true,
        [&](const db::Row& r, const QString& kind) {
            const QString code = s(r, "K_Code").trimmed();
            bool ok = false;
            if (kind == u"N")
                ok = a.NewKala(r);
            else if (kind == u"E")
                ok = a.UpdateKala(r);
            else if (kind == u"D")
                ok = a.DelKala(code);
            const QString v = QStringLiteral(" (%1 : %2).").arg(code, s(r, "K_Name1"));
            return Outcome{ok, QStringLiteral("ثبت تغییرات در اطلاعات کالا به درستی انجام شد") + v,
                           QStringLiteral("بروز خطا در ثبت تغییرات در اطلاعات کالا") + v};
        });
}

bool MasterDataSync::ApplyDiscountItem(int cntId)
{
    MasterApply a(e);
    db::Connection& c = e.connection();
    // Removes the temporary table of a discount's goods. It is run both before the table is
    // created and at the end, so one discount's goods never mix with the next one's. A failure is
    // logged and shown but not thrown, because the outcome of the discount is decided elsewhere.
    auto dropGoods = [&] {
        try {
            c.execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                      (c.isSQLite() ? QStringLiteral("temp.") : QStringLiteral("pg_temp.")) +
                      QStringLiteral("TmpKalaRetail_Discount"));
        } catch (const std::exception& ex) {
            app::LogMessage(QStringLiteral("BranchSyncData"), QString::fromUtf8(ex.what()));
            e.ShowBox(QStringLiteral("خطا در حذف جدول موقت دریافت تخفیف های فروش "));
        }
    };
    return applyStaged(
        *this, e, ObjKind::Discount, cntId, MasterTexts::MissingStaged, false,
        [&](const db::Row& r, const QString& kind) {
            const qint64 id = n(r, "Dis_Id");
            bool ok = false;
            try {
                // The service is null until a connect has passed. This is the one apply step here
                // that calls the centre, because the staged row carries the discount's header but
                // not its goods.
                if (!e.service())
                    throw std::runtime_error("not connected to the centre");
                // The call is made before this step opens its transaction, so the step does not
                // hold one of its own open while it waits for the centre. A failed call ends in
                // the outer catch with the existing discount untouched.
                auto req = applyRequest<centre::ws_GetDisCountKala>(e);
                req.DisCountID = qint32(id);
                const auto answer = e.service()->call(req);
                dropGoods();
                try {
                    // The @ID, @MONEY and @BIT marks are not SQL: database::ddl turns them into
                    // the column types of the engine in use, so the same statement serves SQLite
                    // and PostgreSQL.
                    c.execute(
                        database::ddl(QStringLiteral("CREATE TEMP TABLE TmpKalaRetail_Discount "
                                                     "(K_RowId @ID, K_Code VARCHAR(15) NOT NULL, "
                                                     "K_Name VARCHAR(120) NOT NULL, K_Price "
                                                     "@MONEY DEFAULT 0, Kind @BIT)"),
                                      c.engine()));
                } catch (const std::exception&) {
                    e.ShowBox(QStringLiteral("خطا در ایجاد جدول موقت دریافت تخفیف های فروش "));
                    // Thrown on to the outer catch, which logs it and sets the result to false;
                    // the box above only informs the user.
                    throw;
                }
                e.LogGoodMessage(QStringLiteral("لیست کالاهای تخفیف دار:"));
                Query ins(c, QStringLiteral("INSERT INTO TmpKalaRetail_Discount (K_Code, K_Name, "
                                            "Kind, K_Price) VALUES (:C, :N, :K, :P)"));
                for (const auto& g : answer.ws_GetDisCountKalaResult.value()) {
                    const auto price = g.BrD_FreeQty.value().toCurrency();
                    // An amount that cannot be read stops the whole discount. This happens before
                    // the old one is deleted, so the branch keeps what it had instead of a
                    // discount with a missing or zero amount.
                    if (!price)
                        throw std::runtime_error("the centre's answer is not valid: BrD_FreeQty");
                    ins.bind(QStringLiteral("C"), g.BrD_KCode.value())
                        .bind(QStringLiteral("N"), QStringLiteral(""))
                        .bind(QStringLiteral("K"), g.BrD_FreeKind.value() != 0 ? 1 : 0)
                        .bind(QStringLiteral("P"), *price)
                        .exec();
                }
                // An edit replaces the discount whole or leaves it as it was.
                a.defer();
                try {
                    db::Transaction tr(c);
                    if (kind == u"N" || kind == u"E")
                        ok = a.DelRetailDiscount(id) && a.NewRetailDiscount(r);
                    else if (kind == u"D")
                        ok = a.DelRetailDiscount(id);
                    if (ok)
                        tr.commit();
                } catch (...) {
                    // When this handler runs, the Transaction object has already been destroyed by
                    // the unwinding, so the waiting log rows are written outside it. The exception
                    // then goes on to the outer catch.
                    a.replay();
                    throw;
                }
                // Stands after the block that holds the transaction, for the same reason: rows
                // written while it was open would vanish when a refused change is undone.
                a.replay();
                e.LogGoodMessage(
                    QStringLiteral("لیست کالاهای مربوط به یک تخفیف به درستی فراخوانی شد."));
            } catch (const std::exception& ex) {
                e.LogBadMessage(QStringLiteral("GetDisCountKala"), QString::fromUtf8(ex.what()));
                // Set again because the exception may come after the operation had returned true,
                // for example from the commit; the change must not be marked then.
                ok = false;
            }
            dropGoods();
            return Outcome{
                ok,
                QStringLiteral("ثبت اطلاعات تخفیفات اعمال شده از مرکز به درستی انجام شد (%1 : %2)")
                    .arg(id)
                    .arg(s(r, "Dis_Note")),
                QStringLiteral("بروز خطا در ثبت داده های تخفیف اعمال شده از مرکز")};
        });
}

// Applies one person-group change. The parent is passed for a new group only, so the parent must
// have been applied earlier in the list.
bool MasterDataSync::ApplyGuyGroupItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::GGroup, cntId, MasterTexts::MissingStaged, false,
        [&](const db::Row& r, const QString& kind) {
            const qint64 id = n(r, "GG_Id");
            bool ok = false;
            if (kind == u"N")
                ok = a.NewGuyGroup(id, s(r, "GG_Name"), s(r, "GG_Desc"), n(r, "GGP_Id"));
            else if (kind == u"E")
                ok = a.UpdateGuyGroup(id, s(r, "GG_Name"), s(r, "GG_Desc"));
            else if (kind == u"D")
                ok = a.DelGuyGroup(id);
            return Outcome{ok,
                           QStringLiteral("ثبت اطلاعات گروه بندی اشخاص به درستی انجام شد (%1 : %2)")
                               .arg(id)
                               .arg(s(r, "GG_Name")),
                           QStringLiteral("بروز خطا در ثبت داده های لیست گروه بندی اشخاص")};
        });
}

bool MasterDataSync::ApplyGRegionItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::GRegion, cntId, MasterTexts::MissingStaged, false,
        [&](const db::Row& r, const QString& kind) {
            // The region's own id is its key; the parent id only places a new region.
            const qint64 id = n(r, "GR_Id");
            const QString nm = s(r, "GR_Name");
            bool ok = false;
            if (kind == u"N")
                ok = a.NewGuyRegion(id, nm, n(r, "PGR_Id"), s(r, "GR_Desc"));
            else if (kind == u"E")
                ok = a.UpdateGuyRegion(id, nm, s(r, "GR_Desc"));
            else if (kind == u"D")
                ok = a.DelGuyRegion(id);
            // The message shows the parent's id beside the region's name, while the operations
            // above work by the region's own id.
            const QString v = QStringLiteral("(%1 : %2)").arg(n(r, "PGR_Id")).arg(nm);
            return Outcome{
                ok, QStringLiteral("ثبت اطلاعات ناحیه بندی اشخاص بدرستی انجام شد") + v + u'.',
                QStringLiteral("بروز خطا در ثبت داده های لیست ناحیه بندی اشخاص ") + v};
        });
}

// Applies one person change. The texts name the person by code and name only; the row also holds
// passwords, so it must not be added to a message whole.
bool MasterDataSync::ApplyGuysItem(int cntId)
{
    MasterApply a(e);
    return applyStaged(
        *this, e, ObjKind::Guys, cntId, MasterTexts::MissingStaged, true,
        [&](const db::Row& r, const QString& kind) {
            const QString code = s(r, "Guy_Code").trimmed();
            bool ok = false;
            if (kind == u"N")
                ok = a.NewGuy(r);
            else if (kind == u"E")
                ok = a.UpdateGuy(r);
            else if (kind == u"D")
                ok = a.DelGuy(code);
            const QString v = QStringLiteral(" (%1 : %2) ").arg(code, s(r, "G_Name"));
            return Outcome{ok,
                           QStringLiteral("ثبت اطلاعت شخص گرفته شده از مرکز به درستی انجام شد") + v,
                           QStringLiteral("بروز خطا در ثبت داده های دریافتی از اشخاص") + v};
        });
}

// Finds the apply step by the kind's text, so " Kala" and "KALA" are the same kind. False can mean
// a failed apply or a kind without a step; a caller that has to tell them apart passes `known`,
// which is false only in the second case.
bool MasterDataSync::ApplyChange(const QString& objKind, int cntId, bool* known)
{
    const QString k = objKind.trimmed().toUpper();
    if (known)
        *known = true;
    if (k == u"GUYS")
        return ApplyGuysItem(cntId);
    if (k == u"GGROUP")
        return ApplyGuyGroupItem(cntId);
    if (k == u"GREGION")
        return ApplyGRegionItem(cntId);
    if (k == u"KALA")
        return ApplyKalaItem(cntId);
    if (k == u"UNIT")
        return ApplyUnitItem(cntId);
    if (k == u"SAZ")
        return ApplyMakerItem(cntId);
    if (k == u"GIKALA")
        return ApplyKalaGroupItem(cntId);
    if (k == u"DISCOUNT")
        return ApplyDiscountItem(cntId);
    // Covers the five property kinds: "Kprp3" becomes KPRP3 and runs ApplyKPropItem with 3. The
    // loop bounds are what keeps the index in that step within its tables.
    for (int p = 1; p <= 5; ++p)
        if (k == QStringLiteral("KPRP%1").arg(p))
            return ApplyKPropItem(p, cntId);
    if (known)
        *known = false;
    return false;
}

QString TBranchSyncData::CheckObjectExists(const QString& ObjectType, const QString& ObjectValue)
{
    // The table and column names enter the SQL text through macros, so they are built from
    // literals chosen here; the type the caller names only selects between them, and the value is
    // bound.
    db::SqlFragment table, column;
    if (ObjectType == u"M_Code") {
        table = db::SqlFragment("Sazandeh");
        column = db::SqlFragment("M_Code");
    } else if (ObjectType == u"K_GI") {
        table = db::SqlFragment("GI_Kala");
        column = db::SqlFragment("GI_Code");
    } else {
        // An unknown type gives an empty answer without a query, the same answer as for a table
        // with no rows.
        return {};
    }
    Query has(m_db, QStringLiteral("SELECT &C FROM &T WHERE &C = :V"));
    has.macro(QStringLiteral("T"), table).macro(QStringLiteral("C"), column);
    has.bind(QStringLiteral("V"), ObjectValue);
    if (has.first())
        return ObjectValue.left(10);
    has.close();
    // The substitute is the lowest code in the table, so the same missing code leads to the same
    // substitute as long as the table does not change. With groups 01, 03 and 07 present, a
    // request for 05 gives 01.
    Query any(m_db, QStringLiteral("SELECT &C FROM &T ORDER BY &C LIMIT 1"));
    any.macro(QStringLiteral("T"), table).macro(QStringLiteral("C"), column);
    return any.first() ? any.at(0).toString().left(10) : QString();
}

} // namespace tavrik::exchange::branch
