// The change-list passes with the centre, their confirmation, and a new customer registered at
// the centre from the sale counter.
#include "exchange/branch/MasterData.h"

#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tavrik::exchange::branch {

namespace {

using db::Query;

// Builds an empty request of type Op with the branch's credentials already in it, so a caller adds
// just the fields of its own operation.
template <class Op> Op loopRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// Where a change goes in the walk: what others name first, then what names them, then the
// deletions of what others name (its users gone or moved by then).
int walkRank(const QString& objKind, const QString& editKind)
{
    // The object kind is compared without regard to case or outer blanks, the edit kind without
    // regard to blanks only. A deletion of GUYS still ranks 1, since the kind is tested first,
    // while a deletion of GGROUP ranks 2 and another edit of GGROUP ranks 0.
    const QString k = objKind.trimmed().toUpper();
    if (k == u"KALA" || k == u"DISCOUNT" || k == u"GUYS")
        return 1;
    return editKind.trimmed() == u"Del" ? 2 : 0;
}

} // namespace

// Each kind has its own try, so one table that cannot be dropped does not keep the others. IF
// EXISTS covers a pass that staged no persons, and the temp schema prefix keeps the statement off
// a permanent table of the same name.
void MasterDataSync::dropPersonStaging()
{
    // The persons' rows carry their card and club-site passwords: gone once the pass is over.
    for (ObjKind k : {ObjKind::Guys, ObjKind::GGroup, ObjKind::GRegion}) {
        try {
            e.connection().execute(
                QStringLiteral("DROP TABLE IF EXISTS ") +
                (e.connection().isSQLite() ? QStringLiteral("temp.") : QStringLiteral("pg_temp.")) +
                TBranchSyncData::StagingTableDefinition(StagingKindOf(k)).name);
        } catch (const std::exception&) {
            e.ShowBox(BranchTexts::StagingDropFailed);
        }
    }
}

// Sends the ids of the applied changes (DoAct = 1) to the centre in batches and returns true if
// the centre ends up holding them all. With no ids and so no batches, 0 equals 0 and the answer is
// true, so the confirmation still goes ahead.
bool MasterDataSync::SendDoneEdtObjectIDs()
{
    QList<qint32> ids;
    Query q(e.connection(),
            QStringLiteral("SELECT CntID FROM branch.BrEdtObject WHERE DoAct = 1 ORDER BY CntID"));
    q.exec();
    while (q.next())
        ids << qint32(q.at(0).toInt64());
    q.close();
    e.ClearCenterExcludeIDs();
    qint64 last = 0;
    // Each answer is taken as the running total at the centre, not the size of the batch. With 250
    // ids sent as 100, 100 and 50, the last answer has to be 250. An answer of 0 or less stops the
    // sending, and the shorter total then makes the result false.
    for (const QString& batch : centre::BuildExcludeIdBatches(ids)) {
        const int answer = e.AppendCenterExcludeIDs(batch);
        if (answer <= 0)
            break;
        last = answer;
    }
    return last == ids.size();
}

// Tells the centre which changes were applied, then empties the local list. The order matters:
// every return before the delete leaves the rows and their marks in place, so a later confirmation
// can send the same ids again.
void MasterDataSync::ConfirmEdtObjectsAtCentre()
{
    if (!SendDoneEdtObjectIDs())
        return;
    try {
        if (!e.service())
            throw std::runtime_error("not connected to the centre");
        auto r = loopRequest<centre::DoUpdateUbject>(e);
        r.ToDate = e.CntServerDate;
        r.ToTime = e.CntServerTime;
        const auto answer = e.service()->call(r);
        // A missing result counts as an error and -1 as a refusal; both keep the local list. Any
        // other value lets the delete below run.
        if (!answer.DoUpdateUbjectResult.present())
            throw std::runtime_error("the centre gave no answer");
        if (answer.DoUpdateUbjectResult.value() == -1) {
            e.ShowBox(MasterTexts::ConfirmRefused);
            return;
        }
    } catch (const std::exception& ex) {
        e.LogBadMessage(QStringLiteral("Update_UoloadedServerData"), QString::fromUtf8(ex.what()));
        return;
    }
    try {
        db::Transaction tr(e.connection(), db::Connection::Lock::Write, QStringLiteral("branch"));
        // The whole list goes, applied or not, because the next pass records a new one from the
        // centre's answer. If the delete fails the user is told and the caller carries on.
        Query(e.connection(), QStringLiteral("DELETE FROM branch.BrEdtObject")).exec();
        tr.commit();
    } catch (const std::exception&) {
        e.ShowBox(MasterTexts::ClearFailed);
    }
}

// Applies the recorded changes that are not yet marked, limited to goods, persons or both. Returns
// false at the first change that fails, after settling those before it. An exception goes on to
// the caller once the open batch is undone.
bool MasterDataSync::walk(bool goods, bool persons)
{
    struct Change
    {
        int id;
        QString kind;
        // From walkRank(); the lower rank is applied first.
        int rank;
    };
    QList<Change> changes;
    Query q(e.connection(), QStringLiteral("SELECT CntID, ObjKind, EdtKind FROM "
                                           "branch.BrEdtObject WHERE DoAct = 0 ORDER BY CntID"));
    q.exec();
    while (q.next())
        changes.append({int(q.at(0).toInt64()), q.at(1).toString(),
                        walkRank(q.at(1).toString(), q.at(2).toString())});
    q.close();
    // The sort has to be stable so that changes of equal rank keep their CntID order. For 5 =
    // GUYS, 6 = GGROUP deleted and 7 = GREGION edited, the ranks are 1, 2 and 0, and the walk
    // takes 7, 5, 6.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.rank < b.rank; });
    m_applied = 0;
    m_marks.clear();
    // Share of the progress bar for one applied change: 8 changes give 12.5 each. The empty case
    // is kept apart to avoid dividing by zero.
    const double step = changes.isEmpty() ? 0 : 100.0 / changes.size();
    // The applies go in transactions of kApplyBatch changes on the company-year file, each
    // committed before its changes are marked (the marks are in the branch file): a stop in
    // between leaves them to be applied again, to the same end. Failure-log rows wait for the
    // commit so that no transaction writes two files.
    std::optional<db::Transaction> batch;
    int inBatch = 0;
    // Closes the current batch and writes its marks, in that order. It may be called with no batch
    // open, as happens when the last change has just filled one.
    const auto settle = [&] {
        if (batch) {
            batch->commit();
            batch.reset();
        }
        inBatch = 0;
        e.DeferFailureLog(false);
        FlushMarks();
    };
    try {
        for (const Change& ch : changes) {
            const QString k = ch.kind.trimmed().toUpper();
            // Whatever is not one of the three person kinds counts as goods, so a kind unknown
            // here is tried in a goods pass and left out of a persons pass.
            const bool goodsKind = k != u"GUYS" && k != u"GGROUP" && k != u"GREGION";
            if ((goodsKind && !goods) || (!goodsKind && !persons))
                continue;
            // The batch is opened by the first change that is really tried, so a walk in which all
            // are filtered out starts no transaction on the company-year file.
            if (!batch) {
                batch.emplace(e.connection());
                e.DeferFailureLog(true);
            }
            bool known = false;
            bool ok = false;
            {
                // Each change whole or not at all within its batch: a failed one is undone
                // alone and leaves the batch usable (on PostgreSQL too).
                db::Transaction one(e.connection());
                ok = ApplyChange(ch.kind, ch.id, &known);
                if (ok)
                    one.commit();
            }
            if (!known)
                continue; // a kind without an apply step: neither applied nor marked
            // The inner transaction has already ended without a commit, so settle() keeps the
            // earlier changes of the batch and not this one.
            if (!ok) {
                settle();
                return false;
            }
            ++m_applied;
            e.AdvanceProgress(step);
            // Only applied changes count towards the batch. If kApplyBatch were 100, 250 applied
            // changes would be settled after 100 and 200, and the call after the loop would take
            // the last 50.
            if (++inBatch >= kApplyBatch)
                settle();
        }
        settle();
    } catch (...) {
        // The open batch is undone with its marks; the failure-log rows are still written.
        batch.reset();
        m_marks.clear();
        e.DeferFailureLog(false);
        throw;
    }
    return true;
}

// Runs passes until the centre has nothing more to list: record the list, fetch the objects, apply
// the changes, confirm them. Only an empty list makes the answer true; each other way out of the
// loop leaves it false.
bool MasterDataSync::GetCntEdtObjFromCenter(TCntObjGroup group)
{
    if (!e.ConnectToCenter())
        return false;
    const bool goods = group != TCntObjGroup::GuyGroup;
    const bool persons = group != TCntObjGroup::KalaGroup;
    bool answer = false;
    bool more = true;
    bool lastApply = true;
    bool failed = false;
    qint32 total = 0;
    int passes = 0;
    e.ResetProgress();
    try {
        // Applied changes left over from an earlier run are confirmed first, before a new list is
        // asked for.
        ConfirmEdtObjectsAtCentre();
    } catch (const std::exception& ex) {
        e.LogBadMessage(QStringLiteral("GetCntEdtObjFromCenter"), QString::fromUtf8(ex.what()));
        return false;
    }
    while (more && lastApply && !failed) {
        // With MaxChangePasses at 3, three lists are asked for and the fourth turn stops here,
        // even if the third pass went well.
        if (passes++ >= e.MaxChangePasses) {
            e.LogBadMessage(MasterTexts::TooManyPasses, QString());
            answer = false;
            break;
        }
        try {
            auto r = loopRequest<centre::ws_CntObjList>(e);
            r.ObjKind = group == TCntObjGroup::AllGroup    ? QString()
                        : group == TCntObjGroup::KalaGroup ? QStringLiteral("Kala")
                                                           : QStringLiteral("Guys");
            const auto list = e.service()->call(r).ws_CntObjListResult.value();
            if (list.isEmpty()) {
                more = false;
                answer = true;
                break;
            }
            {
                // The list is recorded whole or not at all, in one commit of the branch file.
                db::Transaction tr(e.connection(), db::Connection::Lock::Write,
                                   QStringLiteral("branch"));
                for (const auto& entry : list)
                    if (!SaveEdtObject(entry.RowID.value(), entry.EdtKind.value(),
                                       entry.ObjKind.value(), entry.EdtTime.value(),
                                       entry.EdtDate.value(), entry.ObjCode.value())) {
                        failed = true;
                        break;
                    }
                // Without the commit, the transaction ends with the block and the entries saved
                // before the failed one are undone.
                if (!failed)
                    tr.commit();
            }
            if (failed) {
                answer = false;
                break;
            }
            // The breaks below leave only the loop over kinds, so this flag carries the failure
            // out to the pass. All kinds are fetched before walk() because its order by rank mixes
            // them.
            bool kindFailed = false;
            if (goods) {
                ClearKalaOCodeIfKalaEdited(total);
                for (ObjKind k : kKalaObjList)
                    if (!GetObjFromCenter(k)) {
                        e.ShowBox(MasterTexts::GoodsFetchFailed);
                        kindFailed = true;
                        break;
                    }
            }
            if (persons && !kindFailed)
                for (ObjKind k : kGuysObjList)
                    if (!GetObjFromCenter(k)) {
                        e.ShowBox(MasterTexts::PersonsFetchFailed);
                        kindFailed = true;
                        break;
                    }
            if (kindFailed) {
                answer = false;
                failed = true;
                break;
            }
            lastApply = walk(goods, persons);
            if (!lastApply)
                answer = false;
            // Runs after a failed walk too, so that the changes applied before the failure are
            // still confirmed.
            ConfirmEdtObjectsAtCentre();
            // A centre that keeps listing what this branch cannot apply ends the passes.
            if (lastApply && m_applied == 0) {
                e.LogBadMessage(MasterTexts::NothingApplied, QString());
                answer = false;
                break;
            }
        } catch (const std::exception& ex) {
            e.LogBadMessage(QStringLiteral("GetCntEdtObjFromCenter"), QString::fromUtf8(ex.what()));
            e.ShowBox(BranchTexts::ReceiveFailed);
            answer = false;
            failed = true;
        }
    }
    // Stands after the loop so that a finished, a stopped and a failed run all reach it.
    dropPersonStaging();
    // total stays 0 unless ClearKalaOCodeIfKalaEdited() changes it, and then nothing is fetched.
    // The test does not look at failed, so a run that broke off in a later fetch still comes here.
    // A failure turns even a true answer to false.
    if (goods && lastApply && total > 0 && !GetKalaOCodeList()) {
        e.LogBadMessage(MasterTexts::SubCodesFailed, QString());
        answer = false;
    }
    return answer;
}

// Each call gets its own MasterDataSync, so marks and counts do not pass from one run to the next.
bool TBranchSyncData::GetCntEdtObjFromCenter(TCntObjGroup ObjGroup)
{
    MasterDataSync sync(*this);
    return sync.GetCntEdtObjFromCenter(ObjGroup);
}

bool TBranchSyncData::GetKalaListFromCenter()
{
    if (!ConnectToCenter())
        return false;
    return GetCntEdtObjFromCenter(TCntObjGroup::KalaGroup);
}

bool TBranchSyncData::GetGuysFromCenter()
{
    if (!ConnectToCenter())
        return false;
    return GetCntEdtObjFromCenter(TCntObjGroup::GuyGroup);
}

// Registers a person at the centre and returns true only with a usable code in NewGCode. On every
// false return NewGCode is empty.
bool TBranchSyncData::CreateNewGuyInCenter(const QString& GName, const QString& GTel,
                                           const QString& GAddr, const QString& GMobile,
                                           const QString& GFax, const QString& GMail,
                                           const QString& GOfficeName, const QString& GOfficeAddr,
                                           const QString& PostalCode, const QString& NationalCode,
                                           const QString& GNote, QString& NewGCode)
{
    NewGCode.clear();
    if (!ConnectToCenter())
        return false;
    try {
        auto r = loopRequest<centre::New_Guys>(*this);
        r.GName = GName;
        r.Addr = GAddr;
        r.Tel = GTel;
        r.Mobile = GMobile;
        r.Fax = GFax;
        r.Mail = GMail;
        r.Office_Name = GOfficeName;
        r.Office_Adr = GOfficeAddr;
        r.Postal_Code = PostalCode;
        r.National_Code = NationalCode;
        r.GNote = GNote;
        const auto answer = BranchService->call(r);
        if (!answer.New_GuysResult.present())
            throw std::runtime_error("the centre gave no answer");
        const int result = answer.New_GuysResult.value();
        if (result > 0) {
            // The code the branch stores the person under: a code a person here can have.
            const QString code = answer.pNewGCode.value().trimmed();
            // One to five digits are accepted: "00123" passes with its zeros kept, while "123456"
            // and "12A" throw and end in the catch below, which clears NewGCode and logs the
            // message.
            if (code.isEmpty() || code.size() > 5 ||
                !std::all_of(code.begin(), code.end(), [](QChar ch) { return ch.isDigit(); }))
                throw std::runtime_error("the centre's answer is not valid: pNewGCode");
            NewGCode = code;
            return true;
        }
        static const struct
        {
            int code;
            const char* text;
        } refusals[] = {
            {-15, "شماره موبایل وارد شده قبلا برای شخص دیگری تعیین شده است."},
            {-10, "در ساخت کد حسابداري براي شرکت ايرادي رخ داده است"},
            {-8, "با کد والدي که براي ايجاد اشخاص استفاده مي شود کارشده است"},
            {-5, "کد عضويت در باشگاه مشتريان تکراري مي باشد"},
            {-4, "نام شخص يا شرکت تکراري ميباشد"},
            {-3, "کد شخص يا شرکت تکراري ميباشد"},
            {-2, "براي ثبت مانده حساب شخص،ابتدا بايد کد حساب سرمايه افتتاحيه شرکت را به سيستم "
                 "معرفي نمائيد"},
            {-1, "براي شخص مورد نظر مانده حساب بايد ثبت گردد\r اما سند افتتاحيه قطعي شده است"},
        };
        // A result of -5 is logged under "New_Guys:-5" with its text. A result without a row
        // returns false with no log entry, so a further code needs a row here to be reported.
        for (const auto& refusal : refusals)
            if (refusal.code == result)
                LogBadMessage(QStringLiteral("New_Guys:%1").arg(result),
                              QString::fromUtf8(refusal.text));
        return false;
    } catch (const std::exception& ex) {
        NewGCode.clear();
        LogBadMessage(QStringLiteral("New_Guys"), QString::fromUtf8(ex.what()),
                      QStringLiteral("Error in Exec New_Guys"));
        return false;
    }
}

} // namespace tavrik::exchange::branch
