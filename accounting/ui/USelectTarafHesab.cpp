/*
 * Lets the user choose one party from three lists (persons and companies, accounting codes,
 * personnel) and leaves the choice in Selected_TH with the account found for the demanded heading.
 * Free functions read the data and hold the rules; the dialog holds the lists, the searches and
 * the keys. A row becomes a choice through PickGuy, PickPersonnel or PickAccCode, and Select then
 * runs CheckPick and accepts the dialog unless something is refused. The accounts tab shows either
 * a flat list or a four-level tree whose path is kept in m_treeLastCode and m_taken. Call setArgs
 * before the first show, since showEvent reads its results once.
 */
#include "accounting/ui/USelectTarafHesab.h"

#include "accounting/ui/UAccCode_NE.h"
#include "accounting/ui/UFindCode.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"
#include "platform/ui/GridQuery.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcPartyPicker, "tavrik.app.partypicker")

namespace tavrik::app::ui {

using db::Query;
using db::SqlFragment;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

namespace PT {
// These texts also serve as reason codes: CheckPick compares the refusal it gets with BadAccount
// and NoParty to decide where the focus goes, so the two must stay different from each other and
// from Centre.
const QString NoParty = QStringLiteral("لطفاً طرف حساب را انتخاب نماييد.");
const QString BadAccount =
    QStringLiteral("کد حسابداري طرف حساب انتخاب شده صحيح نيست.\rلطفاً دوباره سعي نماييد.");
const QString Centre =
    QStringLiteral("کد انتخاب شده مربوط به مرکز می باشد . امکان انتخاب وجود ندارد.");
const QString NoGuys = QStringLiteral("هنوز هيچ شخص يا شرکتي براي سيستم ايجاد نشده است. لطفاً "
                                      "ابتدا شخص يا شرکت مورد نظر را ايجاد نماييد.");
const QString NoDetail = QStringLiteral("براي شخص يا شرکت انتخاب شده کد حسابداري متناسب ايجاد "
                                        "نشده است. لطفاً شخص ديگري را انتخاب نماييد.");
const QString NoAccounts = QStringLiteral("هيچ حسابي ايجاد نشده است.");
const QString NoSubsidiary =
    QStringLiteral("در اين حساب معيني ايجاد نشده است. لطفا\" کد ديگري را انتخاب کنيد.");
const QString NoDetailLevel =
    QStringLiteral("اين معين داراي تفصيل نمي باشد لطفا\" کد ديگري را انتخاب کنيد");
const QString NotFinal = QStringLiteral(
    "كد حسابداري انتخاب شده صحيح نمي باشد\rفقط با آخرين كد سطح حساب مي توان كار كرد.");
// Indexed by the zero-based tree level in TakeTreeLevel, which clamps its level to 1 to 3. An
// empty fourth level is reported by PickAccCode with NoDetailLevel instead, so three entries are
// enough.
const QString EmptyLevel[3] = {
    QStringLiteral("هنوز هيچ کد حسابداري براي سيستم ايجاد نشده است. شما ابتدا بايد کدينگ "
                   "حسابداري سيستم را ايجاد نماييد."),
    QStringLiteral("هنوز هيچ حساب کلي براي سيستم ايجاد نشده است. شما ابتدا بايد کدينگ حسابداري "
                   "سيستم را ايجاد نماييد."),
    QStringLiteral("هنوز هيچ حساب معيني براي سيستم ايجاد نشده است. شما ابتدا بايد کدينگ "
                   "حسابداري سيستم را ايجاد نماييد")};
} // namespace PT

// Set through PartyRecords::install and not owned here: installing another one does not delete the
// earlier. While it is null, the create, edit and delete commands return without doing anything.
PartyRecords* g_records = nullptr;

// The kind's condition of the persons list, program text chosen by the item.
SqlFragment kindCondition(int kind)
{
    // The argument is the index of the radio button, not a G_Kind value. Item 0 lists kinds 0 and
    // 2, item 1 lists kinds 1 and 2, item 3 lists kind 2 alone, and item 2 falls to the default.
    // Kind 2 thus shows under buyers and sellers alike. A person whose G_Kind is null matches no
    // branch, not even the default.
    switch (kind) {
    case 0:
        return SqlFragment("g.G_Kind IN (0, 2)");
    case 1:
        return SqlFragment("g.G_Kind IN (1, 2)");
    case 3:
        return SqlFragment("g.G_Kind = 2");
    default:
        return SqlFragment("g.G_Kind IN (0, 1, 2)");
    }
}

QString cell(const QString& s)
{
    return s.trimmed();
}

// Persian and Arabic yeh and kaf read alike, letter case aside.
QString folded(QString s)
{
    // WordsMatch runs both the cell text and the typed text through this. Folding one side alone
    // would make equal words differ, for example a name stored with U+064A and typed with U+06CC.
    s.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9));
    return tavrik::ui::text::westernDigits(s).toCaseFolded();
}

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers)
{
    // Sorting is left off on purpose of the callers: the pick methods use the current row number
    // directly as an index into m_allCodes, m_level or m_personnel, so table order has to equal
    // list order.
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(false);
    return g;
}

QLineEdit* makeBox(QWidget* parent, const char* name, int length = 60)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    return e;
}

int firstShownRow(const QTableWidget* g)
{
    // Gives -1 for an empty table and for one whose rows are all hidden, so callers must test the
    // result before using it as a row.
    for (int r = 0; r < g->rowCount(); ++r)
        if (!g->isRowHidden(r))
            return r;
    return -1;
}

} // namespace

// ---- Reads ----

tavrik::ui::GridSource PickerGuySource(db::Engine engine, const GuyListFilter& f)
{
    // Runs no query; it only describes the list for a PagedTableModel. Each optional condition
    // adds its text and its bound value in the same branch, so the statement does not end up with
    // a placeholder that has no value.
    tavrik::ui::GridSource s;
    s.from = "Guys g";
    SqlFragment where = SqlFragment("(g.G_Active IS NULL OR g.G_Active = 1) AND ") +
                        kindCondition(f.kind) +
                        SqlFragment(" AND (:Vi = 'ALL' OR (',' || :Vi || ',') LIKE ('%,' || "
                                    "g.Guy_Code || ',%'))");
    // A blank list is bound as ALL, which switches the condition off. Otherwise commas are put
    // round both sides so that whole codes match: with the list 12,15 the text becomes ,12,15,
    // which contains ,12, but not ,2, or ,1,.
    s.params = {{QStringLiteral("Vi"),
                 db::Value(f.visibility.trimmed().isEmpty() ? QStringLiteral("ALL")
                                                            : f.visibility.trimmed())}};
    // BuyerKind narrows the list only when buyers are shown; with another kind the buyer choice is
    // ignored even if a button is still checked. Choice 1 binds M and choice 2 binds S, while 0
    // adds no condition.
    if (f.kind == 0 && (f.buyer == 1 || f.buyer == 2)) {
        where = where + SqlFragment(" AND g.BuyerKind = :BK");
        s.params.emplace_back(QStringLiteral("BK"),
                              db::Value(f.buyer == 1 ? QStringLiteral("M") : QStringLiteral("S")));
    }
    if (f.group) {
        where = where + SqlFragment(" AND g.Guy_Code IN (SELECT m.Guy_Code FROM "
                                    "Guy_Group_Member m WHERE m.GG_ID = :GG)");
        s.params.emplace_back(QStringLiteral("GG"), db::Value(*f.group));
    }
    s.where = where;
    // PostgreSQL tables have no implicit rowid as SQLite's do, so there the key is the table's own
    // G_RowId column.
    s.key = engine == db::Engine::PostgreSQL ? SqlFragment("g.G_RowId") : SqlFragment("g.rowid");
    s.searchIndex = "IX_Guys_Search";
    const auto col = [](const char* name, const char* title, SqlFragment expr, ColumnKind kind,
                        int width) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.width = width;
        return c;
    };
    // Hidden, yet it has to be among the columns: filterByCode looks it up by name to filter on
    // what is typed in the mobile box.
    GridColumn mobile = col("Mobile", "موبايل", "g.Mobile", ColumnKind::Text, 100);
    mobile.visible = false;
    GridColumn kind = col(
        "Guy_Kind", "نوع",
        "CASE g.G_Kind WHEN 0 THEN 'خريدار' WHEN 1 THEN 'فروشنده' WHEN 2 THEN 'همکار' ELSE '' END",
        ColumnKind::Text, 70);
    // The name column is narrower when the 110 wide balance column stands beside it.
    GridColumn name =
        col("G_Name", "نام شخص / شرکت", "g.G_Name", ColumnKind::Text, f.balances ? 250 : 340);
    name.searchable = true;
    GridColumn code = col("Guy_Code", "کد شخص ", "g.Guy_Code", ColumnKind::Text, 80);
    code.notNull = true;
    s.columns = {mobile};
    if (f.balances) {
        // The balance of the person's accounts under the debtors' and creditors' headings (all
        // of them when neither is set): one aggregate over the accounts' running totals, which
        // the vouchers' triggers keep, for the rows of the page only.
        GridColumn mandeh = col(
            "Gmandeh", "مانده حساب",
            "(SELECT ABS(COALESCE(SUM(ac.Bedeh - ac.Bestan), 0)) FROM Guys_Acc ga JOIN "
            "Accounting_Code ac ON ac.Acc_Code = ga.Acc_Code WHERE ga.G_Code = g.Guy_Code AND "
            "(NOT EXISTS (SELECT 1 FROM AutoCode au WHERE COALESCE(au.Acc_Bedeh, '') <> '' OR "
            "COALESCE(au.Acc_Bestan, '') <> '') OR EXISTS (SELECT 1 FROM AutoCode au WHERE "
            "(COALESCE(au.Acc_Bedeh, '') <> '' AND SUBSTR(ga.Acc_Code, 1, LENGTH(au.Acc_Bedeh)) "
            "= au.Acc_Bedeh) OR (COALESCE(au.Acc_Bestan, '') <> '' AND SUBSTR(ga.Acc_Code, 1, "
            "LENGTH(au.Acc_Bestan)) = au.Acc_Bestan))))",
            ColumnKind::Money, 110);
        // Sorting or filtering on this value would need the aggregate for every person rather than
        // for the rows of one page. The value carries no sign: accounts with 500 in Bedeh and 800
        // in Bestan show 300, the same as the reverse.
        mandeh.sortable = false;
        mandeh.filterable = false;
        s.columns.push_back(mandeh);
    }
    // Name and code must remain the last two columns, in this order: applyGuyConditions and
    // filterByCode place the cursor by counting back from the end, which also works when the
    // balance column is absent.
    s.columns.push_back(kind);
    s.columns.push_back(name);
    s.columns.push_back(code);
    s.sortBy(QStringLiteral("G_Name"), "IX_Guys_NamePick", "COALESCE(g.G_Name, '')");
    s.sortBy(QStringLiteral("Guy_Code"), engine == db::Engine::PostgreSQL
                                             ? SqlFragment("IX_Guys_CodeOrder")
                                             : SqlFragment("PK_Guys"));
    return s;
}

QString UserVisibility(db::Connection& c, const char* column, const QString& userCode)
{
    // ALL means no restriction, and it is the answer for a blank user code, for a user without a
    // row and for a null or blank column.
    if (userCode.trimmed().isEmpty())
        return QStringLiteral("ALL");
    // The column name picks one of two fixed statements and is never put into the SQL. A name
    // other than Vi_Acc reads Vi_Guys. The user code is cut to its first four characters before it
    // is bound.
    const db::Field v =
        Query::scalar(c,
                      QString::fromLatin1(qstrcmp(column, "Vi_Acc") == 0
                                              ? "SELECT Vi_Acc FROM Users WHERE User_Code = :U"
                                              : "SELECT Vi_Guys FROM Users WHERE User_Code = :U"),
                      {{QStringLiteral("U"), db::Value(userCode.trimmed().left(4))}});
    return v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("ALL")
                                                          : v.toString().trimmed();
}

bool InVisibility(const QString& list, const QString& code)
{
    // A blank list and ALL in either letter case admit every code. Otherwise a whole item has to
    // equal the code after both are trimmed: the list "12, 15" admits 15 but not 5.
    const QString l = list.trimmed();
    if (l.isEmpty() || l.compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0)
        return true;
    for (const QString& item : l.split(u','))
        if (item.trimmed() == code.trimmed())
            return true;
    return false;
}

bool WordsMatch(const QString& text, const QString& typed)
{
    // Both sides are folded first, so the search ignores letter case and the two forms of yeh and
    // kaf. filterTable calls this for each row.
    return accounting::ContainsAllWords(folded(text), folded(typed));
}

QList<AccRow> ReadPickerAccounts(db::Connection& c, const QString& parent, const QString& userCode,
                                 accounting::AccountingKind kind)
{
    // The parent selects the mode: an empty one gives the final accounts for the flat list, "0"
    // gives the first tree level, and another code gives the accounts directly beneath it.
    // Prefixes excluded for the accounting kind are left out in all three.
    const QStringList excluded = accounting::ExcludedPrefixes(c, kind);
    if (parent.isEmpty())
        return accounting::ReadFinalAccounts(c, userCode, excluded);
    QList<AccRow> rows;
    for (const AccRow& r : accounting::ReadVisibleAccounts(c, userCode)) {
        // A first-level account may be stored with a blank parent or with "0", so both are
        // accepted, but only together with level 1. Deeper levels compare the parent code alone.
        const bool under = parent == u"0" ? (r.parent.isEmpty() || r.parent == u"0") && r.level == 1
                                          : r.parent == parent;
        // One matching prefix is enough to drop the row. With an excluded prefix of 61, for
        // instance, 6102 goes and 6201 stays.
        bool out = !under;
        for (const QString& p : excluded)
            out = out || r.code.startsWith(p);
        if (!out)
            rows << r;
    }
    return rows;
}

QList<PersonnelRow> ReadPickerPersonnel(db::Connection& c)
{
    // The column order has to follow the order of the PersonnelRow fields, because the rows are
    // built by position: code, name, father's name, telephone, address, mobile. Inactive members
    // are not listed.
    Query q(c, QStringLiteral("SELECT P_Code, P_Name, P_FName, P_Tel, P_Add, P_Mobile FROM "
                              "Personnel WHERE P_IsActice = 1 ORDER BY P_Name, P_Code"));
    q.setReadOnly(true);
    q.exec();
    QList<PersonnelRow> rows;
    while (q.next())
        rows << PersonnelRow{cell(q.at(0).toString()), cell(q.at(1).toString()),
                             cell(q.at(2).toString()), cell(q.at(3).toString()),
                             cell(q.at(4).toString()), cell(q.at(5).toString())};
    return rows;
}

QString GuyDemandHeading(int gKind, const QString& demand, const QString& accBedeh,
                         const QString& accBestan)
{
    // Kinds 0 and 2 take the debtors' heading and kind 1 the creditors', even when the caller
    // demanded another heading. The given demand survives only for other kinds, including the -1
    // that stands for a null G_Kind. The result may be blank, and then PickGuyInto looks for no
    // account.
    if (gKind == 0 || gKind == 2)
        return accBedeh.trimmed();
    if (gKind == 1)
        return accBestan.trimmed();
    return demand;
}

PickOutcome PickGuyInto(db::Connection& c, const QString& guyCode, QString& demand,
                        TTarafHesabValue& th, const QString& accBedeh, const QString& accBestan)
{
    // Fills the value from the stored person, then finds the person's account under the heading.
    // The outcome is complete when the account is found or no heading applies. When the account is
    // missing, the person's data is still filled in but TH_Dem_AccCode stays blank.
    Query q(c, QStringLiteral("SELECT Guy_Code, G_Name, Tel, Addr, G_Credit, Note, G_Group, "
                              "G_Region, LoyaltyScore, Print_Title, Mobile, National_Code, "
                              "Tax_GKind, Tax_SKind, G_Kind FROM Guys WHERE Guy_Code = :G"));
    q.bind(QStringLiteral("G"), guyCode);
    if (!q.first()) {
        // Kind and code are reset together so that an earlier choice cannot pass for this one;
        // CheckPickRefusal refuses either of them.
        th.TH_SelectedKind = SK_NonSelected;
        th.TH_Code.clear();
        return {false, PT::NoGuys};
    }
    th.TH_SelectedKind = SK_GuyCode;
    th.TH_Code = cell(q.at(0).toString());
    th.TH_Name = cell(q.at(1).toString());
    th.TH_Tell = cell(q.at(2).toString());
    th.TH_Addr = cell(q.at(3).toString());
    // The credit is kept as typed text: as a plain number when it is one above 0.
    th.TH_Credit.clear();
    // Group separators, Latin or Arabic, are removed before parsing. "1,500,000" becomes
    // "1500000", while "0", a negative amount and text that is no number leave the credit blank.
    if (const auto credit = Currency::parse(cell(q.at(4).toString()).remove(u',').remove(u'،'));
        credit && *credit > Currency())
        th.TH_Credit = credit->toFixed(0);
    th.Th_Desc = cell(q.at(5).toString());
    th.TH_Group = q.at(6).isNull() ? 0 : q.at(6).toInt();
    th.TH_Region = q.at(7).isNull() ? 0 : q.at(7).toInt();
    th.TH_LoyaltyScore = q.at(8).isNull() ? QStringLiteral("0") : q.at(8).toCurrency().toFixed(0);
    th.TH_PrintTiltel = cell(q.at(9).toString());
    th.TH_Mobile = cell(q.at(10).toString());
    th.TH_NationalCode = cell(q.at(11).toString());
    th.TH_Tax_GKind = q.at(12).isNull() ? 0 : q.at(12).toInt();
    th.TH_Tax_SKind = q.at(13).isNull() ? 0 : q.at(13).toInt();
    th.TH_Dem_AccCode.clear();
    // A null kind becomes -1, which GuyDemandHeading does not recognise, so the demanded heading
    // is left as it was.
    const int gKind = q.at(14).isNull() ? -1 : q.at(14).toInt();
    // demand is a reference, and PickGuy passes the window's Demand_Code_On. The heading chosen
    // here therefore stays in the window, and CheckPick later judges the choice by the same
    // heading that the account was searched under.
    demand = GuyDemandHeading(gKind, demand, accBedeh, accBestan);
    if (demand.trimmed().isEmpty())
        return {true, {}};
    const db::Field acc = Query::scalar(c, QStringLiteral("SELECT Guy_AccCode(:G, :H) AS Acc_Code"),
                                        {{QStringLiteral("G"), db::Value(th.TH_Code)},
                                         {QStringLiteral("H"), db::Value(demand.trimmed())}});
    // A null or blank answer means that the person has no account for the heading. That is
    // reported as incomplete, which keeps PickGuy from leading on to Select.
    if (acc.isNull() || acc.toString().trimmed().isEmpty())
        return {false, PT::NoDetail};
    th.TH_Dem_AccCode = acc.toString().trimmed();
    return {true, {}};
}

PickOutcome PickPersonnelInto(db::Connection& c, const PersonnelRow& p, const QString& demand,
                              TTarafHesabValue& th)
{
    // Works as PickGuyInto does, but from a row already read, and with a heading that is taken as
    // given: it does not depend on the person's kind and is not written back.
    th.TH_SelectedKind = Sk_Personnel;
    th.TH_Code = p.code;
    th.TH_Name = p.name;
    th.TH_Tell = p.tel;
    th.TH_Addr = p.addr;
    // Credit, description, group and region do not come from a personnel row, so they are reset
    // here; otherwise values of a person taken earlier would remain in the same object.
    th.TH_Credit.clear();
    th.Th_Desc.clear();
    th.TH_Group = 0;
    th.TH_Region = 0;
    th.TH_LoyaltyScore = QStringLiteral("0");
    th.TH_Dem_AccCode.clear();
    if (demand.trimmed().isEmpty())
        return {true, {}};
    // MIN makes the choice definite when several accounts lie under the heading: of 110205 and
    // 110207 under 1102 the first is taken. It also yields one null row when none match, which the
    // test below catches. SUBSTR compares the prefix literally, without the wild cards of LIKE.
    const db::Field acc =
        Query::scalar(c,
                      // The member's account under the heading (its code starts with it).
                      QStringLiteral("SELECT MIN(Acc_Code) FROM Personnel_Acc WHERE "
                                     "Personnel_Code = :C AND SUBSTR(Acc_Code, 1, LENGTH(:P)) = "
                                     ":P"),
                      {{QStringLiteral("C"), db::Value(p.code)},
                       {QStringLiteral("P"), db::Value(demand.trimmed())}});
    if (acc.isNull() || acc.toString().trimmed().isEmpty())
        return {false, PT::NoDetail};
    th.TH_Dem_AccCode = acc.toString().trimmed();
    return {true, {}};
}

void PickAccInto(const AccRow& a, TTarafHesabValue& th)
{
    // An account is its own posting account, so the code goes into both fields and the
    // demanded-account test in CheckPickRefusal is met without a lookup. Callers pass final
    // accounts only.
    th.TH_SelectedKind = SK_AccCode;
    th.TH_Code = a.code;
    th.TH_Dem_AccCode = a.code;
    th.TH_Name = a.name.trimmed();
    th.Th_Desc.clear();
}

QString CheckPickRefusal(const TTarafHesabValue& th, const QString& demand, bool branch,
                         const QString& centreCode)
{
    // The tests run from the general to the particular, and an empty result means accepted. A
    // missing name counts as no party, just like a missing code.
    if (th.TH_SelectedKind == SK_NonSelected || th.TH_Code.trimmed().isEmpty() ||
        th.TH_Name.trimmed().isEmpty())
        return PT::NoParty;
    // An account is required only when a heading was demanded. With demand 1102 and a blank
    // TH_Dem_AccCode the pick is refused; with a blank demand the same pick passes.
    if (!demand.trimmed().isEmpty() && th.TH_Dem_AccCode.trimmed().isEmpty())
        return PT::BadAccount;
    // On a branch installation the centre's own code may not be chosen as a party. A blank centre
    // code switches the comparison off.
    if (branch && !centreCode.trimmed().isEmpty() && th.TH_Code.trimmed() == centreCode.trimmed())
        return PT::Centre;
    return {};
}

PartyRecords* PartyRecords::installed()
{
    return g_records;
}

void PartyRecords::install(PartyRecords* records)
{
    g_records = records;
}

// ---- The window ----

TFSelectTarafHesab::TFSelectTarafHesab(QWidget* owner, db::Connection& c)
    : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FSelectTarafHesab"));
    setWindowTitle(QStringLiteral("انتخاب طرف حساب"));
    setLayoutDirection(Qt::RightToLeft);
    // The controls must exist before the rest of the constructor, since the group list below is
    // filled into CxGroup.
    build();
    m_kind = accounting::ui::CompanyAccountingKind();
    // These are the starting headings. They are replaced below when AutoCode has a row, and they
    // stay in force when the table is empty, the connection is closed or the reading fails.
    m_accBedeh = Opt.Acc_Bedeh;
    m_accBestan = Opt.Acc_Bestan;
    try {
        m_filter.visibility = UserVisibility(m_conn, "Vi_Guys", ActiveUserCode);
        if (m_conn.isOpen()) {
            // The default headings as the company-year database holds them now.
            Query h(m_conn, QStringLiteral("SELECT Acc_Bedeh, Acc_Bestan FROM AutoCode ORDER BY "
                                           "RowId"));
            // Only the first row by RowId counts. Its values replace both headings even when they
            // are blank.
            if (h.first()) {
                m_accBedeh = cell(h.at(0).toString());
                m_accBestan = cell(h.at(1).toString());
            }
            // Price groups are left out, so the box offers the remaining groups. The group id
            // travels as item data, and applyGuyConditions reads it from there.
            Query q(m_conn, QStringLiteral("SELECT GG_Id, GG_Name FROM Guy_Group WHERE "
                                           "COALESCE(GG_IsPriceGroup, 0) = 0 ORDER BY GG_Id"));
            q.exec();
            while (q.next())
                CxGroup->addItem(cell(q.at(1).toString()), QVariant::fromValue(q.at(0).toInt64()));
        }
    } catch (const db::DbError& e) {
        // A failed read is logged and the window still opens.
        LogFormError(objectName(), e);
    }
    // Index -1 stands for no group chosen: applyGuyConditions adds the group condition only from
    // index 0 upwards.
    CxGroup->setCurrentIndex(-1);
    // Must be set before the first call of applyGuyConditions, because the balance column is put
    // into the source only when this is on.
    m_filter.balances = Opt.CalcMandeInSelectTaraf;
}

TFSelectTarafHesab::~TFSelectTarafHesab() = default;

void TFSelectTarafHesab::build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Persons.
    TabGyys = new QWidget;
    TabGyys->setObjectName(QStringLiteral("TabGyys"));
    {
        auto* v = new QVBoxLayout(TabGyys);
        v->setContentsMargins(2, 2, 2, 2);
        auto* form = new QGridLayout;
        cxTextEdit1 = makeBox(TabGyys, "cxTextEdit1");
        Ed_GuysCode = makeBox(TabGyys, "Ed_GuysCode", 20);
        Ed_mobile = makeBox(TabGyys, "Ed_mobile", 20);
        CxGroup = new QComboBox(TabGyys);
        CxGroup->setObjectName(QStringLiteral("CxGroup"));
        CxGroup->setPlaceholderText(QStringLiteral("گروه تبلیغاتی"));
        form->addWidget(new QLabel(QStringLiteral("نام شرکت (F6):"), TabGyys), 0, 0);
        form->addWidget(cxTextEdit1, 0, 1, 1, 3);
        form->addWidget(new QLabel(QStringLiteral("کــــــد شرکت : "), TabGyys), 1, 0);
        form->addWidget(Ed_GuysCode, 1, 1);
        form->addWidget(new QLabel(QStringLiteral("موبايل:"), TabGyys), 1, 2);
        form->addWidget(Ed_mobile, 1, 3);
        form->addWidget(new QLabel(QStringLiteral("گروه :"), TabGyys), 2, 0);
        form->addWidget(CxGroup, 2, 1, 1, 3);
        v->addLayout(form);
        auto* kinds = new QGroupBox(TabGyys);
        kinds->setObjectName(QStringLiteral("RzRadioGroup1"));
        auto* kl = new QHBoxLayout(kinds);
        kl->setContentsMargins(4, 2, 4, 2);
        auto* kg = new QButtonGroup(kinds);
        const QString kindItems[] = {QStringLiteral("&خريــــدار"), QStringLiteral("&فروشنده"),
                                     QStringLiteral("&هــمه"), QStringLiteral("ه&مکار")};
        // The button ids become GuyListFilter::kind and go to kindCondition unchanged, so the
        // order of the captions must match its cases. Item 2, all kinds, is the starting choice.
        for (int i = 0; i < 4; ++i) {
            RzRadioGroup1[i] = new QRadioButton(kindItems[i], kinds);
            RzRadioGroup1[i]->setObjectName(QStringLiteral("RzRadioGroup1_%1").arg(i));
            kg->addButton(RzRadioGroup1[i], i);
            kl->addWidget(RzRadioGroup1[i]);
        }
        RzRadioGroup1[2]->setChecked(true);
        auto* buyers = new QGroupBox(TabGyys);
        buyers->setObjectName(QStringLiteral("Rz_Buyer"));
        auto* bl = new QHBoxLayout(buyers);
        bl->setContentsMargins(4, 2, 4, 2);
        auto* bg = new QButtonGroup(buyers);
        const QString buyerItems[] = {QStringLiteral("همــه"), QStringLiteral("خریدار عمده"),
                                      QStringLiteral("خریدار خرده")};
        for (int i = 0; i < 3; ++i) {
            Rz_Buyer[i] = new QRadioButton(buyerItems[i], buyers);
            Rz_Buyer[i]->setObjectName(QStringLiteral("Rz_Buyer_%1").arg(i));
            bg->addButton(Rz_Buyer[i], i);
            bl->addWidget(Rz_Buyer[i]);
        }
        Rz_Buyer[0]->setChecked(true);
        auto* row = new QHBoxLayout;
        row->addWidget(kinds, 3);
        row->addWidget(buyers, 2);
        v->addLayout(row);
        cxGrid1 = new tavrik::ui::GridView(TabGyys);
        cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
        v->addWidget(cxGrid1, 1);
        // idClicked answers to the user's clicks and not to setChecked. Code that checks a button
        // itself, such as setPartyFilter and tabChanged, therefore calls applyGuyConditions
        // afterwards.
        connect(kg, &QButtonGroup::idClicked, this, [this] {
            applyGuyConditions();
            if (isVisible() && onTab(TabGyys))
                cxTextEdit1->setFocus();
        });
        connect(bg, &QButtonGroup::idClicked, this, [this] { applyGuyConditions(); });
        connect(CxGroup, &QComboBox::activated, this, [this] { applyGuyConditions(); });
        // textEdited likewise stays silent when code clears or sets a box. That is why the code
        // that clears a box also resets its filter with a call of its own.
        connect(cxTextEdit1, &QLineEdit::textEdited, this, [this] { FilterGuysByName(); });
        connect(Ed_GuysCode, &QLineEdit::textEdited, this,
                [this] { filterByCode(Ed_GuysCode, QStringLiteral("Guy_Code")); });
        connect(Ed_mobile, &QLineEdit::textEdited, this,
                [this] { filterByCode(Ed_mobile, QStringLiteral("Mobile")); });
        // PickGuy runs first, so the activated row replaces whatever was chosen before; Select on
        // its own reads the current row only while nothing is chosen.
        connect(cxGrid1, &tavrik::ui::GridView::rowActivated, this, [this] {
            if (PickGuy())
                Select();
        });
        connect(cxGrid1, &tavrik::ui::GridView::addRequested, this, [this] { CreateRecord(); });
        connect(cxGrid1, &tavrik::ui::GridView::deleteRequested, this, [this] { DeleteRecord(); });
        connect(cxGrid1, &tavrik::ui::GridView::changeRequested, this, [this] { EditRecord(); });
    }
    PageControl->addTab(TabGyys, QStringLiteral("Ctrl+1 اشخاص يا شرکتها"));

    // Accounts.
    TabAccCode = new QWidget;
    TabAccCode->setObjectName(QStringLiteral("TabAccCode"));
    {
        auto* v = new QVBoxLayout(TabAccCode);
        v->setContentsMargins(2, 2, 2, 2);
        auto* choice = new QGroupBox(TabAccCode);
        choice->setObjectName(QStringLiteral("RzRadioGroup2"));
        auto* cl = new QHBoxLayout(choice);
        cl->setContentsMargins(4, 2, 4, 2);
        TreeChoice = new QRadioButton(QStringLiteral("انتخاب بصورت درختي Ctrl+T"), choice);
        TreeChoice->setObjectName(QStringLiteral("RzRadioGroup2_0"));
        AllCodesChoice =
            new QRadioButton(QStringLiteral("انتخاب از تمام کدهاي حسابداري Ctrl+A"), choice);
        AllCodesChoice->setObjectName(QStringLiteral("RzRadioGroup2_1"));
        AllCodesChoice->setChecked(true);
        cl->addWidget(TreeChoice);
        cl->addWidget(AllCodesChoice);
        v->addWidget(choice);
        // Each accounts page: its name and code boxes above its list.
        const auto accSearchBoxes = [&](QWidget* page, const char* nameBox, QLineEdit*& name,
                                        const char* codeBox, QLineEdit*& code) {
            auto* l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            auto* f = new QFormLayout;
            name = makeBox(page, nameBox);
            code = makeBox(page, codeBox, 20);
            f->addRow(QStringLiteral("نام حساب (F6):"), name);
            f->addRow(QStringLiteral("کد حساب :"), code);
            l->addLayout(f);
            return l;
        };
        AccPages = new QStackedWidget(TabAccCode);
        AccPages->setObjectName(QStringLiteral("AccPages"));
        auto* all = new QWidget;
        all->setObjectName(QStringLiteral("Cx_AllCode"));
        {
            auto* av = accSearchBoxes(all, "cxTextEdit2", cxTextEdit2, "cxTextEdit3", cxTextEdit3);
            CRDBGrid1 = makeTable(all, "CRDBGrid1",
                                  {QStringLiteral("کد حساب"), QStringLiteral("نام حساب"),
                                   QStringLiteral("حساب والد")});
            CRDBGrid1->setColumnWidth(0, 100);
            CRDBGrid1->setColumnWidth(1, 220);
            CRDBGrid1->horizontalHeader()->setStretchLastSection(true);
            av->addWidget(CRDBGrid1, 1);
        }
        auto* tree = new QWidget;
        tree->setObjectName(QStringLiteral("Cx_Tree"));
        {
            auto* tv = accSearchBoxes(tree, "cxTextEdit4", cxTextEdit4, "cxTextEdit5", cxTextEdit5);
            auto* labels = new QGridLayout;
            // Each call fills two neighbouring cells, the caption at column c and the value at c +
            // 1, so the calls use columns 0 and 2. The values show the path taken through the
            // tree.
            const auto label = [&](const char* name, const QString& caption, int r, int c) {
                labels->addWidget(new QLabel(caption, tree), r, c);
                auto* l = new QLabel(tree);
                l->setObjectName(QString::fromLatin1(name));
                l->setStyleSheet(QStringLiteral("color: #1f3f8f; font-weight: bold;"));
                labels->addWidget(l, r, c + 1);
                return l;
            };
            Label9 = label("Label9", QStringLiteral("گـروه :"), 0, 0);
            Label12 = label("Label12", QStringLiteral("کــــــل :"), 0, 2);
            Label10 = label("Label10", QStringLiteral("معين :"), 1, 0);
            Label11 = label("Label11", QStringLiteral("تفضيل :"), 1, 2);
            tv->addLayout(labels);
            auto* creates = new QHBoxLayout;
            // The level is that of the account to be created, not of the page shown: 2, 3 and 4
            // for the three buttons. The first level has no button.
            const auto create = [&](const char* name, const QString& caption, int level) {
                auto* b = new QPushButton(caption, tree);
                b->setObjectName(QString::fromLatin1(name));
                b->setAutoDefault(false);
                connect(b, &QPushButton::clicked, this,
                        [this, level] { CreateAccCodeInTree(level); });
                creates->addWidget(b);
                return b;
            };
            SpeedButton1 = create("SpeedButton1", QStringLiteral("ايجاد حساب کل جديد"), 2);
            SpeedButton3 = create("SpeedButton3", QStringLiteral("ايجاد حساب معين جديد"), 3);
            SpeedButton5 = create("SpeedButton5", QStringLiteral("ايجاد حساب تفضيل جديد"), 4);
            tv->addLayout(creates);
            TreePanels = new QStackedWidget(tree);
            TreePanels->setObjectName(QStringLiteral("TreePanels"));
            // One table per tree level, in level order, so that the page index plus one is the
            // level. Made without a parent, each table is taken over by the stack when it is
            // added.
            for (int i = 0; i < 4; ++i) {
                G[i] = makeTable(nullptr, "",
                                 {QStringLiteral("کد حساب"), QStringLiteral("نام حساب"),
                                  QStringLiteral("کد والد ")});
                G[i]->setObjectName(QStringLiteral("G%1").arg(i + 1));
                G[i]->setColumnWidth(0, 110);
                G[i]->setColumnWidth(1, 240);
                G[i]->horizontalHeader()->setStretchLastSection(true);
                G[i]->installEventFilter(this);
                connect(G[i], &QTableWidget::cellDoubleClicked, this,
                        [this, i] { gridActivated(G[i]); });
                TreePanels->addWidget(G[i]);
            }
            tv->addWidget(TreePanels, 1);
        }
        AccPages->addWidget(all);
        AccPages->addWidget(tree);
        v->addWidget(AccPages, 1);
        connect(TreeChoice, &QRadioButton::clicked, this, [this] { SetTreeView(true); });
        connect(AllCodesChoice, &QRadioButton::clicked, this, [this] { SetTreeView(false); });
        connect(cxTextEdit2, &QLineEdit::textEdited, this,
                [this](const QString& t) { filterTable(CRDBGrid1, 1, t); });
        connect(cxTextEdit3, &QLineEdit::textEdited, this,
                [this](const QString& t) { filterTable(CRDBGrid1, 0, t); });
        // FilterStr keeps the last text that was not blank, so emptying the box shows the rows
        // again without losing it.
        connect(cxTextEdit4, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (!t.trimmed().isEmpty())
                FilterStr = t.trimmed();
            filterTable(G[TreePanels->currentIndex()], 1, t);
        });
        connect(cxTextEdit5, &QLineEdit::textEdited, this,
                [this](const QString& t) { filterTable(G[TreePanels->currentIndex()], 0, t); });
        CRDBGrid1->installEventFilter(this);
        connect(CRDBGrid1, &QTableWidget::cellDoubleClicked, this,
                [this] { gridActivated(CRDBGrid1); });
    }
    PageControl->addTab(TabAccCode, QStringLiteral("Ctrl+2 کدهاي حسابداري"));

    // Personnel.
    TabPersonnel = new QWidget;
    TabPersonnel->setObjectName(QStringLiteral("TabPersonnel"));
    {
        auto* v = new QVBoxLayout(TabPersonnel);
        v->setContentsMargins(2, 2, 2, 2);
        auto* f = new QFormLayout;
        Ed_Personnel = makeBox(TabPersonnel, "Ed_Personnel");
        f->addRow(QStringLiteral("نام پرسنل (F6):"), Ed_Personnel);
        v->addLayout(f);
        cxGridPersonnel =
            makeTable(TabPersonnel, "cxGridPersonnel",
                      {QStringLiteral("کد پرسنل"), QStringLiteral("نام و نام خانوادگي پرسنل"),
                       QStringLiteral("نام پدر")});
        cxGridPersonnel->setColumnWidth(0, 90);
        cxGridPersonnel->setColumnWidth(1, 250);
        cxGridPersonnel->horizontalHeader()->setStretchLastSection(true);
        v->addWidget(cxGridPersonnel, 1);
        connect(Ed_Personnel, &QLineEdit::textEdited, this,
                [this](const QString& t) { filterTable(cxGridPersonnel, 1, t); });
        cxGridPersonnel->installEventFilter(this);
        connect(cxGridPersonnel, &QTableWidget::cellDoubleClicked, this,
                [this] { gridActivated(cxGridPersonnel); });
    }
    PageControl->addTab(TabPersonnel, QStringLiteral("Ctrl+3 اسامي پرسنل"));
    lay->addWidget(PageControl, 1);

    // The header bar: edit, delete, create.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("cxHeader1"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    HeaderEdit = new QPushButton(QStringLiteral("F4 =  اصــــلاح "), header);
    HeaderEdit->setObjectName(QStringLiteral("cxHeader1_Edit"));
    HeaderDelete = new QPushButton(QStringLiteral(" F3 = حذف "), header);
    HeaderDelete->setObjectName(QStringLiteral("cxHeader1_Delete"));
    HeaderCreate = new QPushButton(QStringLiteral(" F2 = ايجاد "), header);
    HeaderCreate->setObjectName(QStringLiteral("cxHeader1_Create"));
    // Without focus these buttons leave the cursor in the list or box, so the current row stays
    // the target. Auto default is off because a QDialog would otherwise let Enter press one of
    // them, and here Enter moves from a search box to its list.
    for (QPushButton* b : {HeaderEdit, HeaderDelete, HeaderCreate}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        hl->addWidget(b);
    }
    connect(HeaderEdit, &QPushButton::clicked, this, [this] { EditRecord(); });
    connect(HeaderDelete, &QPushButton::clicked, this, [this] { DeleteRecord(); });
    connect(HeaderCreate, &QPushButton::clicked, this, [this] { CreateRecord(); });
    lay->addWidget(header);

    auto* bottom = new QHBoxLayout;
    dxButton2 = new QPushButton(QStringLiteral("انتخاب"), this);
    dxButton2->setObjectName(QStringLiteral("dxButton2"));
    dxButton3 = new QPushButton(QStringLiteral("تغيير انتخاب"), this);
    dxButton3->setObjectName(QStringLiteral("dxButton3"));
    dxButton3->hide();
    dxButton1 = new QPushButton(QStringLiteral("بازگشت"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    for (QPushButton* b : {dxButton2, dxButton3, dxButton1}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    bottom->addWidget(dxButton2);
    bottom->addWidget(dxButton3);
    bottom->addStretch(1);
    bottom->addWidget(dxButton1);
    lay->addLayout(bottom);
    connect(dxButton2, &QPushButton::clicked, this, [this] { Select(); });
    connect(dxButton3, &QPushButton::clicked, this, [this] { ChangeTreeSelection(); });
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    // setArgs can move the current tab by hiding or disabling it before the window is shown. The
    // m_shown test keeps such moves from reading lists and resetting the filters that setArgs has
    // just set.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (m_shown)
            tabChanged();
    });

    // The boxes pass their keys through eventFilter, which gives them the arrow, Enter and Delete
    // behaviour and lets the window's shortcuts work while a box has the focus.
    for (QLineEdit* e : {cxTextEdit1, Ed_GuysCode, Ed_mobile, cxTextEdit2, cxTextEdit3, cxTextEdit4,
                         cxTextEdit5, Ed_Personnel})
        e->installEventFilter(this);
    cxGrid1->installEventFilter(this);
    resize(640, 540);
}

bool TFSelectTarafHesab::branch() const
{
    return Installation.IsBranch;
}

bool TFSelectTarafHesab::onTab(QWidget* tab) const
{
    return PageControl->currentWidget() == tab;
}

int TFSelectTarafHesab::treeLevelShown() const
{
    return TreePanels->currentIndex() + 1;
}

void TFSelectTarafHesab::setArgs(const app::PartyPickerArgs& a)
{
    // A view other than accounts or personnel opens on persons. The value is only stored here;
    // showEvent turns it into the current tab.
    TH_ViewKind = a.view == app::PartyPickerArgs::View::AccCode     ? THVK_AccCode
                  : a.view == app::PartyPickerArgs::View::Personnel ? THVK_Personnel
                                                                    : THVK_Guys;
    Demand_Code_On = a.demandCode;
    setTabState(TabGyys, a.persons);
    setTabState(TabAccCode, a.accounts);
    setTabState(TabPersonnel, a.personnel);
    // A negative kind leaves the list on all kinds and unread until showEvent. A kind from 0 on
    // reads the list at once.
    if (a.guyKind >= 0)
        setPartyFilter(a.guyKind);
}

void TFSelectTarafHesab::setTabState(QWidget* tab, app::PartyPickerArgs::Tab state)
{
    const int i = PageControl->indexOf(tab);
    if (i < 0)
        return;
    // There are three states: Hidden removes the tab from view, Shown makes it usable, and the
    // remaining one leaves it visible but disabled. The Ctrl+1 to Ctrl+3 keys respect both
    // settings.
    PageControl->setTabVisible(i, state != app::PartyPickerArgs::Tab::Hidden);
    PageControl->setTabEnabled(i, state == app::PartyPickerArgs::Tab::Shown);
}

void TFSelectTarafHesab::setPartyFilter(int item)
{
    // An item out of range is clamped, so 7 becomes 3, and the array is not read past its end.
    RzRadioGroup1[qBound(0, item, 3)]->setChecked(true);
    applyGuyConditions();
}

void TFSelectTarafHesab::applyGuyConditions()
{
    // Rebuilds the persons list from the state of the controls. It is called after each change of
    // kind, buyer or group, and again by CreateRecord so that a new person is read in.
    int kind = 2;
    for (int i = 0; i < 4; ++i)
        if (RzRadioGroup1[i]->isChecked())
            kind = i;
    // The buyer choice has meaning for item 0 only. PickerGuySource applies the same rule, so a
    // button that is checked but disabled has no effect.
    for (QRadioButton* b : Rz_Buyer)
        b->setEnabled(kind == 0);
    m_filter.kind = kind;
    m_filter.buyer = 0;
    for (int i = 0; i < 3; ++i)
        if (Rz_Buyer[i]->isChecked())
            m_filter.buyer = i;
    if (CxGroup->currentIndex() >= 0)
        m_filter.group = CxGroup->currentData().toLongLong();
    if (!m_conn.isOpen())
        return;
    // The conditions are part of the source, so a change of them needs a new model rather than a
    // refresh of the old one.
    auto* model =
        new tavrik::ui::PagedTableModel(m_conn, PickerGuySource(m_conn.engine(), m_filter), this);
    try {
        model->setSort(model->source().columnIndex(QStringLiteral("G_Name")), Qt::AscendingOrder);
    } catch (const db::DbError& e) {
        // If the first read fails, the new model is dropped and the list shown before stays in
        // use, with m_guys still pointing to it.
        delete model;
        ReportUnhandledException(e);
        return;
    }
    // The view gets the new model before the old one is deleted, so it is at no moment left with a
    // deleted model.
    auto* old = m_guys;
    m_guys = model;
    cxGrid1->setGridModel(m_guys);
    delete old;
    m_guysOpen = true;
    // The searches typed so far still apply.
    if (!cxTextEdit1->text().trimmed().isEmpty())
        FilterGuysByName();
    if (!Ed_GuysCode->text().trimmed().isEmpty())
        filterByCode(Ed_GuysCode, QStringLiteral("Guy_Code"));
    if (!Ed_mobile->text().trimmed().isEmpty())
        filterByCode(Ed_mobile, QStringLiteral("Mobile"));
    // Puts the cursor on the name in the first row, so that Enter or the select button has a
    // person to take. The name is the last column but one.
    if (m_guys->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_guys->index(0, m_guys->columnCount() - 2));
}

void TFSelectTarafHesab::FilterGuysByName()
{
    if (!m_guys)
        return;
    // A blank box removes the search but leaves the filters of the code and mobile boxes in place.
    const QString t = cxTextEdit1->text().trimmed();
    if (t.isEmpty()) {
        cxGrid1->setSearch(QString());
        return;
    }
    FilterStr = t;
    // "#%code#%" takes the person of that code among all the listed persons and selects.
    if (t.size() > 4 && t.startsWith(QStringLiteral("#%")) && t.endsWith(QStringLiteral("#%"))) {
        const QString code = t.mid(2, t.size() - 4);
        cxGrid1->setSearch(QString());
        if (cxGrid1->locate(m_guys->source().columnIndex(QStringLiteral("Guy_Code")), code))
            Select();
        return;
    }
    // The words are bound values compared literally (their wild cards escaped), never text of
    // an expression; "+" and "-" separate words as blanks do.
    QString words = t;
    words.replace(u'+', u' ').replace(u'-', u' ');
    cxGrid1->setSearch(words);
}

void TFSelectTarafHesab::filterByCode(QLineEdit* box, const QString& column)
{
    if (!m_guys)
        return;
    // The column is looked up by name because its position shifts when the balance column is
    // present. The digits are converted so that codes typed on a Persian keyboard are compared in
    // western digits.
    const int c = m_guys->source().columnIndex(column);
    try {
        m_guys->setColumnFilter(c, tavrik::ui::Match::Contains,
                                tavrik::ui::text::westernDigits(box->text().trimmed()));
    } catch (const db::DbError& e) {
        ReportUnhandledException(e);
    }
    // The first match becomes current, on the code column, which is the last one.
    if (m_guys->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_guys->index(0, m_guys->columnCount() - 1));
}

void TFSelectTarafHesab::filterTable(QTableWidget* g, int column, const QString& typed)
{
    // The visibility of every row is set anew from this one column, so a search by name and a
    // search by code in the same table replace each other and do not add up. An empty text is how
    // callers show all rows again.
    for (int r = 0; r < g->rowCount(); ++r) {
        const QTableWidgetItem* it = g->item(r, column);
        g->setRowHidden(r, !WordsMatch(it ? it->text() : QString(), typed));
    }
    // When nothing matches, the current cell stays where it was, now on a hidden row. For that
    // reason the pick methods test isRowHidden before they use the current row.
    const int first = firstShownRow(g);
    if (first >= 0)
        g->setCurrentCell(first, 1);
}

void TFSelectTarafHesab::fillAccGrid(QTableWidget* g, const QList<AccRow>& rows, bool withParent)
{
    // Row r of the table shows rows[r], and the pick methods rely on it to find the account again.
    // The third column holds the parent's name in the flat list and the parent's code in the tree.
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const AccRow& a = rows[r];
        const QString cells[] = {a.code, a.name, withParent ? a.parentName : a.parent};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col == 0)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            g->setItem(r, col, item);
        }
    }
    if (!rows.isEmpty())
        g->setCurrentCell(0, 1);
}

void TFSelectTarafHesab::openAllCodes()
{
    // An empty parent asks for the final accounts. After a failed read the list is emptied along
    // with the table, so no row can point at an account of an earlier reading.
    try {
        m_allCodes = ReadPickerAccounts(m_conn, QString(), ActiveUserCode, m_kind);
    } catch (const db::DbError& e) {
        ReportUnhandledException(e);
        m_allCodes.clear();
    }
    fillAccGrid(CRDBGrid1, m_allCodes, true);
}

void TFSelectTarafHesab::openPersonnel()
{
    try {
        m_personnel = ReadPickerPersonnel(m_conn);
    } catch (const db::DbError& e) {
        ReportUnhandledException(e);
        m_personnel.clear();
    }
    // List and table are refilled together, keeping their rows in step. The filter at the end
    // applies the text still in the search box, as after an edit or a deletion.
    cxGridPersonnel->setRowCount(int(m_personnel.size()));
    for (int r = 0; r < m_personnel.size(); ++r) {
        const PersonnelRow& p = m_personnel[r];
        const QString cells[] = {p.code, p.name, p.fatherName};
        for (int col = 0; col < 3; ++col)
            cxGridPersonnel->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    if (!m_personnel.isEmpty())
        cxGridPersonnel->setCurrentCell(0, 1);
    filterTable(cxGridPersonnel, 1, Ed_Personnel->text());
}

void TFSelectTarafHesab::tabChanged()
{
    // On a branch installation the create, edit and delete bar stays disabled on all tabs.
    // Elsewhere it is disabled on the accounts tab only, where new accounts are made with the
    // tree's own buttons.
    const bool records = !branch();
    if (onTab(TabGyys)) {
        HeaderEdit->parentWidget()->setEnabled(records);
        dxButton3->hide();
        cxTextEdit1->clear();
        // Changing to this tab starts it afresh with all kinds. The button has to be checked
        // before applyGuyConditions, which reads the filter from the buttons.
        RzRadioGroup1[2]->setChecked(true);
        applyGuyConditions();
        cxTextEdit1->setFocus();
    } else if (onTab(TabAccCode)) {
        HeaderEdit->parentWidget()->setEnabled(false);
        // The list is read before SetTreeView, which only clears the boxes and filters rows that
        // are already in the table.
        openAllCodes();
        m_treeLastCode = QStringLiteral("0");
        AllCodesChoice->setChecked(true);
        SetTreeView(false);
    } else {
        HeaderEdit->parentWidget()->setEnabled(records);
        openPersonnel();
        dxButton3->hide();
        Ed_Personnel->clear();
        filterTable(cxGridPersonnel, 1, QString());
        Ed_Personnel->setFocus();
    }
}

void TFSelectTarafHesab::SetTreeView(bool tree)
{
    (tree ? TreeChoice : AllCodesChoice)->setChecked(true);
    // Serves the radio buttons, the Ctrl+T and Ctrl+A keys and calls from other methods, so it
    // sets the button as well as the page. The button that starts the tree over is shown in the
    // tree view only.
    AccPages->setCurrentIndex(tree ? 1 : 0);
    dxButton3->setVisible(tree);
    if (tree) {
        cxTextEdit4->clear();
        cxTextEdit5->clear();
        if (m_level[0].isEmpty() || TreePanels->currentIndex() == 0)
            OpenTreeLevel(1);
        else
            OpenTreeLevel(TreePanels->currentIndex() + 1);
        cxTextEdit4->setFocus();
    } else {
        // Clearing the boxes does not trigger their filters, so the rows hidden by the last search
        // are shown again by an explicit call.
        cxTextEdit2->clear();
        cxTextEdit3->clear();
        filterTable(CRDBGrid1, 1, QString());
        cxTextEdit2->setFocus();
    }
}

void TFSelectTarafHesab::OpenTreeLevel(int level)
{
    // Shows one level of the tree, reading it anew each time. Below the first level the rows are
    // the children of m_treeLastCode, so TakeTreeLevel has to store the parent before the next
    // level is opened.
    const int i = qBound(1, level, 4) - 1;
    try {
        m_level[i] = ReadPickerAccounts(m_conn, i == 0 ? QStringLiteral("0") : m_treeLastCode,
                                        ActiveUserCode, m_kind);
    } catch (const db::DbError& e) {
        ReportUnhandledException(e);
        m_level[i].clear();
    }
    // The grid is filled also after a failed read, then with no rows, so that it agrees with the
    // emptied list.
    fillAccGrid(G[i], m_level[i], false);
    TreePanels->setCurrentIndex(i);
    cxTextEdit5->clear();
    cxTextEdit4->clear();
    cxTextEdit4->setFocus();
}

bool TFSelectTarafHesab::TakeTreeLevel(int level)
{
    // Records the current row as the step taken on this level; the caller then opens the next one.
    // Levels are clamped to 1 to 3 because the fourth has nothing below it.
    const int i = qBound(1, level, 3) - 1;
    const int r = G[i]->currentRow();
    // With no usable row, because the level is empty or the search hid everything, the message for
    // that level is shown and the whole window is closed without a choice. Callers must not open a
    // further level after false.
    if (m_level[i].isEmpty() || r < 0 || r >= m_level[i].size() || G[i]->isRowHidden(r)) {
        ShowInfoMessage(PT::EmptyLevel[i]);
        Selected_TH.TH_Dem_AccCode.clear();
        Selected_TH.TH_SelectedKind = SK_NonSelected;
        reject();
        return false;
    }
    // The same code is kept twice: m_treeLastCode is the parent for the next reading, and m_taken
    // holds the whole path that CreateAccCodeInTree passes on.
    m_treeLastCode = m_level[i][r].code;
    m_taken[i] = m_treeLastCode;
    // Codes taken further down belonged to another branch of the tree. Taking a new first level,
    // for example, clears the second and third, so a new account cannot be created under a mixed
    // path.
    for (int j = i + 1; j < 3; ++j)
        m_taken[j].clear();
    // The label names do not follow the levels: the first three are Label9, Label12 and Label10,
    // and the fourth level uses Label11.
    QLabel* labels[] = {Label9, Label12, Label10};
    labels[i]->setText(m_level[i][r].name.trimmed());
    return true;
}

void TFSelectTarafHesab::CreateAccCodeInTree(int level)
{
    using accounting::ui::AccPage;
    const AccPage page = level == 2   ? AccPage::General
                         : level == 3 ? AccPage::Subsidiary
                                      : AccPage::Detail;
    // Only the ancestors of the new account are passed: the first code for level 2, the first two
    // for level 3 and all three for level 4. The others go as blank strings. No value returned
    // means that no account was created, and the tree stays as it is.
    const std::optional<QString> code = accounting::ui::CreateAccountCode(
        this, m_conn, page, m_taken[0], level > 2 ? m_taken[1] : QString(),
        level > 3 ? m_taken[2] : QString());
    if (!code)
        return;
    // The level shown is read again and the new code goes beside its level's caption.
    OpenTreeLevel(TreePanels->currentIndex() + 1);
    (level == 2 ? Label12 : level == 3 ? Label10 : Label11)->setText(*code);
    qCInfo(lcPartyPicker).noquote() << "account created" << *code;
}

void TFSelectTarafHesab::ChangeTreeSelection()
{
    // Forgets the path, clears the four captions and goes back to the first level. m_treeLastCode
    // needs no reset here, since the first level is read from "0" and the next step down
    // overwrites it.
    for (QString& t : m_taken)
        t.clear();
    for (QLabel* l : {Label9, Label12, Label10, Label11})
        l->clear();
    OpenTreeLevel(1);
}

void TFSelectTarafHesab::PickAccCode()
{
    // In the flat list a final account is taken directly and the method ends there. Otherwise the
    // tree decides: levels 1 and 2 only lead further down, and an account can be taken from level
    // 3 on.
    if (AccPages->currentIndex() == 0) {
        const int r = CRDBGrid1->currentRow();
        if (m_allCodes.isEmpty() || r < 0 || CRDBGrid1->isRowHidden(r)) {
            ShowInfoMessage(PT::NoAccounts);
            SetTreeView(true);
            ChangeTreeSelection();
        } else if (m_allCodes[r].isFinal()) {
            PickAccInto(m_allCodes[r], Selected_TH);
            return;
        }
    }
    // A step down leaves Selected_TH unfilled. CheckPick sees from this that nothing has been
    // chosen yet and keeps the window open.
    const int level = TreePanels->currentIndex() + 1;
    if (level <= 2) {
        if (TakeTreeLevel(level))
            OpenTreeLevel(level + 1);
        return;
    }
    const int i = level - 1;
    const int r = G[i]->currentRow();
    // Unlike TakeTreeLevel, an empty third or fourth level does not close the window: the user
    // gets a message and starts again from the first level.
    if (m_level[i].isEmpty() || r < 0 || r >= m_level[i].size() || G[i]->isRowHidden(r)) {
        ShowInfoMessage(level == 3 ? PT::NoSubsidiary : PT::NoDetailLevel);
        ChangeTreeSelection();
        return;
    }
    const AccRow& a = m_level[i][r];
    // A final account ends the search on either level. One that is not final opens the fourth
    // level when it stands on the third, and is refused on the fourth, as there is no deeper level
    // to go to.
    if (a.isFinal()) {
        PickAccInto(a, Selected_TH);
        (level == 3 ? Label10 : Label11)->setText(a.name.trimmed());
    } else if (level == 3) {
        if (TakeTreeLevel(3))
            OpenTreeLevel(4);
    } else {
        ShowInfoMessage(PT::NotFinal);
    }
}

QString TFSelectTarafHesab::currentGuyCode() const
{
    // Blank when no list has been read or no row is current; the callers treat that as no person.
    // The raw value is read from the model by column name, so it does not depend on which column
    // the cursor is in.
    if (!m_guys)
        return {};
    const QModelIndex at = cxGrid1->currentIndex();
    if (!at.isValid())
        return {};
    return m_guys->rawValue(at.row(), m_guys->source().columnIndex(QStringLiteral("Guy_Code")))
        .toString()
        .trimmed();
}

bool TFSelectTarafHesab::PickGuy()
{
    // Takes the current person into Selected_TH and reports whether the pick is complete. Without
    // a current row, kind and code are reset so that an earlier choice does not survive.
    const QString code = currentGuyCode();
    PickOutcome o;
    if (code.isEmpty()) {
        Selected_TH.TH_SelectedKind = SK_NonSelected;
        Selected_TH.TH_Code.clear();
        o = {false, PT::NoGuys};
    } else {
        try {
            // Demand_Code_On may come back changed to the heading that fits the person's kind.
            o = PickGuyInto(m_conn, code, Demand_Code_On, Selected_TH, m_accBedeh, m_accBestan);
        } catch (const db::DbError& e) {
            ReportUnhandledException(e);
            return false;
        }
    }
    if (!o.message.isEmpty())
        ShowInfoMessage(o.message);
    qCInfo(lcPartyPicker).noquote() << "person taken" << Selected_TH.TH_Code << "account"
                                    << Selected_TH.TH_Dem_AccCode << "complete" << o.complete;
    return o.complete;
}

bool TFSelectTarafHesab::PickPersonnel()
{
    const int r = cxGridPersonnel->currentRow();
    PickOutcome o;
    // A row hidden by the search may still be the current one, so it counts as no choice. The
    // bounds test guards the index into m_personnel.
    if (m_personnel.isEmpty() || r < 0 || r >= m_personnel.size() ||
        cxGridPersonnel->isRowHidden(r)) {
        Selected_TH.TH_SelectedKind = SK_NonSelected;
        Selected_TH.TH_Code.clear();
        o = {false, PT::NoGuys};
    } else {
        try {
            o = PickPersonnelInto(m_conn, m_personnel[r], Demand_Code_On, Selected_TH);
        } catch (const db::DbError& e) {
            ReportUnhandledException(e);
            return false;
        }
    }
    if (!o.message.isEmpty())
        ShowInfoMessage(o.message);
    return o.complete;
}

bool TFSelectTarafHesab::CheckPick()
{
    // On the accounts tab the row is taken here, because Select takes rows for the other two tabs
    // only. If the step merely opened a deeper level, the kind is still unselected and the window
    // stays open without a message.
    if (onTab(TabAccCode) && Selected_TH.TH_SelectedKind == SK_NonSelected) {
        PickAccCode();
        if (Selected_TH.TH_SelectedKind == SK_NonSelected)
            return false;
    }
    // Without FDM1 the centre code goes as blank, and CheckPickRefusal then skips the comparison
    // with the centre.
    const QString refusal = CheckPickRefusal(Selected_TH, Demand_Code_On, branch(),
                                             FDM1 ? FDM1->CntCodeInBranch : QString());
    if (refusal.isEmpty())
        return true;
    if (refusal == PT::BadAccount && onTab(TabAccCode)) {
        SetTreeView(true);
        cxTextEdit4->setFocus();
        PickAccCode();
        return false;
    }
    // After the message the focus returns to the search box of the current tab. On the accounts
    // tab this happens only when nothing was chosen, and the tree is shown for it.
    ShowInfoMessage(refusal);
    if (onTab(TabGyys))
        cxTextEdit1->setFocus();
    else if (onTab(TabPersonnel))
        Ed_Personnel->setFocus();
    else if (refusal == PT::NoParty) {
        SetTreeView(true);
        cxTextEdit4->setFocus();
    }
    return false;
}

void TFSelectTarafHesab::Select()
{
    // A choice already made by activating a row is kept and not read again. Otherwise the current
    // row is taken first, and a failed pick ends here because its message has already been shown.
    if (Selected_TH.TH_SelectedKind == SK_NonSelected) {
        if (onTab(TabGyys) && m_guys && m_guys->rowCount() > 0 && !PickGuy())
            return;
        if (onTab(TabPersonnel) && !m_personnel.isEmpty() && !PickPersonnel())
            return;
    }
    // This is the one way to accept(): the select button, an activated row and the "#%" search all
    // come through here, so a choice cannot leave the window unchecked.
    if (!CheckPick())
        return;
    qCInfo(lcPartyPicker).noquote()
        << "chosen kind" << Selected_TH.TH_SelectedKind << "code" << Selected_TH.TH_Code
        << "account" << Selected_TH.TH_Dem_AccCode;
    accept();
}

void TFSelectTarafHesab::gridActivated(QObject* grid)
{
    // Shared by a double click and by Enter in a table, which eventFilter routes here. The persons
    // grid does not come this way; it has its own rowActivated signal.
    if (grid == cxGridPersonnel) {
        if (PickPersonnel())
            Select();
    } else if (grid == CRDBGrid1) {
        Select();
    } else {
        const int level = TreePanels->currentIndex() + 1;
        if (level <= 2) {
            if (TakeTreeLevel(level))
                OpenTreeLevel(level + 1);
        } else {
            // Cleared first so that a code found afterwards proves that this very activation took
            // an account. If PickAccCode only opened the fourth level or showed a message, the
            // field stays blank and the window stays open.
            Selected_TH.TH_Dem_AccCode.clear();
            PickAccCode();
            if (!Selected_TH.TH_Dem_AccCode.isEmpty())
                Select();
        }
    }
}

void TFSelectTarafHesab::CreateRecord()
{
    PartyRecords* records = PartyRecords::installed();
    // The shortcut keys call this without passing through the button, so the conditions that
    // disable the header bar are tested again here. EditRecord and DeleteRecord do the same.
    if (!records || branch() || !HeaderCreate->parentWidget()->isEnabled())
        return;
    if (onTab(TabGyys)) {
        const QString code = records->createGuy(this, m_conn);
        // A blank code means that no person was created. Otherwise the list is rebuilt first,
        // since the new row has to be in the model before the cursor can be placed on it.
        if (!code.isEmpty()) {
            applyGuyConditions();
            cxGrid1->locate(m_guys->source().columnIndex(QStringLiteral("Guy_Code")), code);
        }
    } else if (onTab(TabPersonnel)) {
        if (!records->createPersonnel(this, m_conn).isEmpty()) {
            openPersonnel();
            cxGridPersonnel->setCurrentCell(int(m_personnel.size()) - 1, 1);
        }
    }
}

void TFSelectTarafHesab::EditRecord()
{
    PartyRecords* records = PartyRecords::installed();
    if (!records || branch() || !HeaderEdit->parentWidget()->isEnabled())
        return;
    if (onTab(TabGyys)) {
        const QString code = currentGuyCode();
        if (!code.isEmpty() && records->editGuy(this, m_conn, code)) {
            // The cursor is put back by code and not by row number, because a changed name can
            // move the person to another place in a list sorted by name.
            m_guys->refresh();
            cxGrid1->locate(m_guys->source().columnIndex(QStringLiteral("Guy_Code")), code);
        }
    } else if (onTab(TabPersonnel)) {
        const int r = cxGridPersonnel->currentRow();
        if (r >= 0 && r < m_personnel.size() &&
            records->editPersonnel(this, m_conn, m_personnel[r].code))
            openPersonnel();
    }
}

void TFSelectTarafHesab::DeleteRecord()
{
    PartyRecords* records = PartyRecords::installed();
    if (!records || branch() || !HeaderDelete->parentWidget()->isEnabled())
        return;
    if (onTab(TabGyys)) {
        const QString code = currentGuyCode();
        // The list returns to its start after a deletion, as the row the cursor stood on no longer
        // exists.
        if (!code.isEmpty() && records->deleteGuy(this, m_conn, code))
            m_guys->goFirst();
    } else if (onTab(TabPersonnel)) {
        const int r = cxGridPersonnel->currentRow();
        if (r >= 0 && r < m_personnel.size() &&
            records->deletePersonnel(this, m_conn, m_personnel[r].code))
            openPersonnel();
    }
}

void TFSelectTarafHesab::showEvent(QShowEvent* e)
{
    // The preparation below is done at the first show only; showing the window again keeps its
    // tabs, filters and cursor.
    QDialog::showEvent(e);
    if (m_shown)
        return;
    ApplyDefaultGridStyle(this);
    // Skipped when setArgs has already read the list with its own kind of person, which avoids a
    // second reading.
    if (!m_guysOpen)
        applyGuyConditions();
    const int mandeh = m_guys ? m_guys->source().columnIndex(QStringLiteral("Gmandeh")) : -1;
    if (mandeh >= 0)
        cxGrid1->setColumnHidden(mandeh, !m_filter.balances);
    const QString def = FDM2 ? FDM2->BuyerKind_DefShow.trimmed() : QString();
    Rz_Buyer[def == u"M" ? 1 : def == u"S" ? 2 : 0]->setChecked(true);
    // Must come before the tab is chosen below: currentChanged calls tabChanged only once this is
    // set, and the accounts tab depends on that call to read its list.
    m_shown = true;
    // Puts the cursor on the default person when one is configured. It only moves the cursor; the
    // person is not chosen until Select.
    if (PageControl->isTabEnabled(PageControl->indexOf(TabGyys)) && m_guys &&
        !Opt.Def_G_Code.trimmed().isEmpty())
        cxGrid1->locate(m_guys->source().columnIndex(QStringLiteral("Guy_Code")),
                        Opt.Def_G_Code.trimmed());
    HeaderEdit->parentWidget()->setEnabled(!branch());
    switch (TH_ViewKind) {
    case THVK_Guys:
        PageControl->setCurrentWidget(TabGyys);
        cxTextEdit1->setFocus();
        break;
    case THVK_Personnel:
        PageControl->setCurrentWidget(TabPersonnel);
        openPersonnel();
        Ed_Personnel->setFocus();
        break;
    case THVK_AccCode:
        // setCurrentWidget emits no signal when the tab is already current, for instance because
        // setArgs hid the others. The list would then stay unread, so tabChanged is called
        // directly.
        if (onTab(TabAccCode))
            tabChanged();
        else
            PageControl->setCurrentWidget(TabAccCode);
        break;
    }
    qCInfo(lcPartyPicker).noquote()
        << "shown demand" << Demand_Code_On << "persons" << (m_guys ? m_guys->rowCount() : 0);
}

void TFSelectTarafHesab::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Hidden and disabled tabs are passed over, so the keys cannot reach a list that the opener
    // closed off with setArgs.
    const auto tab = [this](QWidget* w) {
        const int i = PageControl->indexOf(w);
        if (PageControl->isTabVisible(i) && PageControl->isTabEnabled(i))
            PageControl->setCurrentWidget(w);
    };
    if (ctrl && e->key() == Qt::Key_1)
        tab(TabGyys);
    else if (ctrl && e->key() == Qt::Key_2)
        tab(TabAccCode);
    else if (ctrl && e->key() == Qt::Key_3)
        tab(TabPersonnel);
    else if (ctrl && e->key() == Qt::Key_T && onTab(TabAccCode))
        SetTreeView(true);
    else if (ctrl && e->key() == Qt::Key_A && onTab(TabAccCode))
        SetTreeView(false);
    else if (e->key() == Qt::Key_F2 && !ctrl)
        CreateRecord();
    else if (e->key() == Qt::Key_F3)
        DeleteRecord();
    else if (e->key() == Qt::Key_F4 && !ctrl)
        EditRecord();
    else if (e->key() == Qt::Key_F6) {
        // F6 goes to the name box of the list on view; on the accounts tab that depends on whether
        // the tree or the flat list is shown.
        if (onTab(TabGyys))
            cxTextEdit1->setFocus();
        else if (onTab(TabPersonnel))
            Ed_Personnel->setFocus();
        else
            (AccPages->currentIndex() == 1 ? cxTextEdit4 : cxTextEdit2)->setFocus();
    } else if (e->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(e);
}

bool TFSelectTarafHesab::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl+A shows why the window takes these keys itself: a line edit would use it to select its
    // text, while here it switches to the flat list. Other Ctrl combinations, such as copy and
    // paste, go on to the widget.
    if ((k->modifiers() & Qt::ControlModifier) || key == Qt::Key_F2 || key == Qt::Key_F3 ||
        key == Qt::Key_F4 || key == Qt::Key_F6 || key == Qt::Key_Escape) {
        // The form sees these first, wherever the focus is.
        if ((k->modifiers() & Qt::ControlModifier) && !(key >= Qt::Key_1 && key <= Qt::Key_3) &&
            key != Qt::Key_T && key != Qt::Key_A)
            return QDialog::eventFilter(o, e);
        keyPressEvent(k);
        return true;
    }
    QTableWidget* treeGrid = G[TreePanels->currentIndex()];
    if (auto* box = qobject_cast<QLineEdit*>(o)) {
        // Each search box is paired with the list it filters. For the tree it is the table of the
        // level on view, which is why that table is looked up anew for each key.
        QWidget* grid = box == cxTextEdit2 || box == cxTextEdit3 ? static_cast<QWidget*>(CRDBGrid1)
                        : box == cxTextEdit4 || box == cxTextEdit5 ? static_cast<QWidget*>(treeGrid)
                        : box == Ed_Personnel ? static_cast<QWidget*>(cxGridPersonnel)
                                              : static_cast<QWidget*>(cxGrid1);
        if (enter) {
            grid->setFocus();
            return true;
        }
        // Down leads from the name box to the code box and from there to the list. On the persons
        // tab the mobile box is not in this chain; it goes straight to the list, as the personnel
        // box does. Up leads back to the name box.
        if (key == Qt::Key_Down) {
            if (box == cxTextEdit1)
                Ed_GuysCode->setFocus();
            else if (box == cxTextEdit2)
                cxTextEdit3->setFocus();
            else if (box == cxTextEdit4)
                cxTextEdit5->setFocus();
            else
                grid->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            if (box == Ed_GuysCode || box == Ed_mobile)
                cxTextEdit1->setFocus();
            else if (box == cxTextEdit3)
                cxTextEdit2->setFocus();
            else if (box == cxTextEdit5)
                cxTextEdit4->setFocus();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (box == cxTextEdit4) {
                filterTable(treeGrid, 1, QString());
                return true;
            }
            // Delete empties the whole box, not one character. As clear() does not raise
            // textEdited, the matching filter is then reset by hand below.
            box->clear();
            if (box == cxTextEdit1)
                FilterGuysByName();
            else if (box == Ed_GuysCode)
                filterByCode(Ed_GuysCode, QStringLiteral("Guy_Code"));
            else if (box == Ed_mobile)
                filterByCode(Ed_mobile, QStringLiteral("Mobile"));
            else if (box == cxTextEdit2 || box == cxTextEdit3)
                filterTable(CRDBGrid1, box == cxTextEdit2 ? 1 : 0, QString());
            else if (box == cxTextEdit5)
                filterTable(treeGrid, 0, QString());
            else if (box == Ed_Personnel) {
                filterTable(cxGridPersonnel, 1, QString());
                Ed_Personnel->setFocus();
            }
            return true;
        }
        return false;
    }
    // Enter in a table activates its current row. The persons grid is excepted so that it handles
    // the key itself and reports through rowActivated.
    if (enter && o != cxGrid1) {
        gridActivated(o);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::app::ui
