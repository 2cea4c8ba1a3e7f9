#pragma once

// The centre's master data on a branch: the change list the centre keeps per branch (goods,
// their five properties, units, makers, groups and sections, retail discounts; persons, their
// groups and regions), taken in passes. A pass records the list in branch.BrEdtObject,
// announces each kind's change ids to the centre (in batches of 200), stages the current data
// of the listed objects kind by kind in temporary tables of the engine's connection (a kind
// whose count differs from what is pending is refused and its table left as it was), applies
// the staged changes, marks each applied change (DoAct) and confirms the marked ones to the
// centre, which then stops listing them; the local list is emptied after the confirmation.
// A call starts by confirming what an interrupted one left.
//
// Every apply step is safe to run again: a new object that already exists is edited, a
// deleted one that is gone counts as deleted, so a change applied but not yet marked when the
// program stopped is applied once more to the same end. Referenced kinds (properties, units,
// makers, groups, person groups and regions) are applied before the goods, discounts and
// persons that name them, and their deletions after; within that, in change-id order.
//
// Values from the centre reach SQL only as bound parameters. The persons' card and club-site
// passwords are kept as the persons module keeps them, never logged, and their staging rows
// are dropped as soon as the pass is over.

#include "exchange/branch/BranchSyncData.h"

#include <QList>
#include <QString>

namespace tavrik::exchange::branch {

// The object kinds of the change list, in the order a pass fetches them.
enum class ObjKind
{
    Kprp5,
    Kprp4,
    Kprp3,
    Kprp2,
    Kprp1,
    KUnit,
    Kala,
    Saz,
    GIKala,
    Discount,
    Guys,
    GGroup,
    GRegion
};

// The kind's ObjKind text ("Unit" for KUnit).
QString ObjKindName(ObjKind k);
// The staging kind (1 to 13) of the engine's staging tables.
int StagingKindOf(ObjKind k);
inline const QList<ObjKind> kKalaObjList = {
    ObjKind::Kprp5, ObjKind::Kprp4, ObjKind::Kprp3, ObjKind::Kprp2,  ObjKind::Kprp1,
    ObjKind::KUnit, ObjKind::Kala,  ObjKind::Saz,   ObjKind::GIKala, ObjKind::Discount};
inline const QList<ObjKind> kGuysObjList = {ObjKind::Guys, ObjKind::GGroup, ObjKind::GRegion};

namespace MasterTexts {
inline const QString GoodsFetchFailed = QStringLiteral("خطا در فراخوانی اطلاعات کالاها از مرکز");
inline const QString PersonsFetchFailed = QStringLiteral("خطا در فراخوانی اطلاعات اشخاص از مرکز");
inline const QString SendIdsFailed = QStringLiteral("بروز خطا در ارسال لیست درخواست جهت مرکز");
inline const QString ConfirmRefused = QStringLiteral("خطا در بروزرسانی جدول object  ها در مرکز");
inline const QString ClearFailed = QStringLiteral("خطا در حذف داده ها از جدول");
inline const QString SubCodesFailed = QStringLiteral("خطا در فراخوانی کدهای فرعی");
inline const QString MissingStaged = QStringLiteral("خطا در ثبت تغییرات دریافتی از مرکز\r\nنوع شی "
                                                    ": Unit\r\nکد شی  : ");
inline const QString MissingStagedKala =
    QStringLiteral("خطا در ثبت تغییرات دریافتی از مرکز\r\nنوع شی : Kala \r\nکد شی  : ");
// Said when a pass ends without applying anything the centre listed.
inline const QString NothingApplied =
    QStringLiteral("مرکز تغییراتی را فهرست کرد که هیچ یک در شعبه ثبت نشد؛ دریافت متوقف شد.");
inline const QString TooManyPasses =
    QStringLiteral("تعداد دفعات دریافت تغییرات از مرکز از حد مجاز گذشت؛ دریافت متوقف شد.");
// A goods item whose group the branch does not have is filed under another.
inline const QString GroupSubstituted =
    QStringLiteral("گروه %1 کالای %2 در شعبه وجود ندارد؛ کالا در گروه %3 ثبت شد.");
} // namespace MasterTexts

// The steps of the change-list passes on one engine, each as the engine runs it; public for
// the tests of each step.
class MasterDataSync
{
public:
    explicit MasterDataSync(TBranchSyncData& engine) : e(engine) {}

    bool GetCntEdtObjFromCenter(TCntObjGroup group);
    void ConfirmEdtObjectsAtCentre();
    bool SendDoneEdtObjectIDs();

    // Fetching.
    bool SaveEdtObject(int changeId, const QString& editKind, const QString& objKind,
                       const QString& editTime, const QString& editDate, const QString& objCode);
    bool GetObjFromCenter(ObjKind k);
    QString SendEdtObjectIDs(const QString& objKind);
    // The kind's fetch step: k entries answered must equal `expected`.
    bool FetchList(ObjKind k, int expected);
    void ClearKalaOCodeIfKalaEdited(qint32& total);
    bool GetKalaOCodeList();

    // Applying one change by its kind's text (trimmed, any case); false for a kind without an
    // apply step too (`known` says which).
    bool ApplyChange(const QString& objKind, int cntId, bool* known = nullptr);
    bool ApplyUnitItem(int cntId);
    bool ApplyKalaGroupItem(int cntId);
    bool ApplyMakerItem(int cntId);
    bool ApplyKPropItem(int n, int cntId);
    bool ApplyKalaItem(int cntId);
    bool ApplyDiscountItem(int cntId);
    bool ApplyGuyGroupItem(int cntId);
    bool ApplyGRegionItem(int cntId);
    bool ApplyGuysItem(int cntId);
    // Marks an applied change (DoAct); the walk writes the marks in one transaction after each
    // batch of applies is committed. A change applied but not yet marked when the process
    // stops is applied again, to the same end.
    void MarkEdtObjectDone(int cntId);
    void FlushMarks();
    // The changes applied in one transaction of the walk.
    static constexpr int kApplyBatch = 200;

    // Changes applied by the last walk.
    int appliedInLastWalk() const { return m_applied; }

private:
    bool walk(bool goods, bool persons);
    void dropPersonStaging();

    TBranchSyncData& e;
    int m_applied = 0;
    QList<int> m_marks;
};

} // namespace tavrik::exchange::branch
