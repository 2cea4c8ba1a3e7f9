#include "accounting/ui/USelectTarafHesab.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcPartyPicker, "tavrik.app.partypicker")

namespace tavrik::app::ui {

using db::Query;

namespace {

// The search text as typed (Persian or Arabic digits read as Western ones), cut to what any
// code or name column holds; a LIKE pattern of it whose wild cards are plain spaces.
QString searchText(const QString& typed)
{
    return NormalizeNumberText(typed).left(60);
}

QString likeOf(const QString& s)
{
    QString p = s;
    p.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + p + u'%';
}

} // namespace

QList<PartyRow> ReadPartyRows(db::Connection& c, PartyPage page, const QString& demandCode,
                              int filter, const QString& search, const QString& visible, int limit)
{
    const QString heading = demandCode.trimmed().left(20);
    const QString s = searchText(search);
    QString sql;
    switch (page) {
    case PartyPage::Persons:
        sql = QStringLiteral(
            "SELECT g.Guy_Code, g.G_Name, MIN(a.Acc_Code) AS Acc, g.Tel, g.Addr, g.G_Credit, "
            "g.Mobile FROM Guys g JOIN Guys_Acc a ON a.G_Code = g.Guy_Code WHERE (:H = '' OR "
            "SUBSTR(a.Acc_Code, 1, :N) = :H) AND (:F NOT IN (0, 1) OR g.G_Kind = :F OR g.G_Kind = "
            "2) AND (:S = '' OR g.Guy_Code = :S OR g.Mobile = :S OR g.G_Name LIKE :P ESCAPE '\\') "
            "AND (:V = '' "
            "OR UPPER(:V) = 'ALL' OR (',' || :V || ',') LIKE ('%,' || g.Guy_Code || ',%')) GROUP "
            "BY g.Guy_Code, g.G_Name, g.Tel, g.Addr, g.G_Credit, g.Mobile ORDER BY g.Guy_Code "
            "LIMIT :Lim");
        break;
    case PartyPage::Personnel:
        sql = QStringLiteral(
            "SELECT p.P_Code, TRIM(COALESCE(p.P_FName, '') || ' ' || COALESCE(p.P_Name, '')), "
            "MIN(a.Acc_Code) AS Acc, p.P_Tel, p.P_Add, 0, p.P_Mobile FROM Personnel p JOIN "
            "Personnel_Acc a ON a.Personnel_Code = p.P_Code WHERE (:H = '' OR SUBSTR(a.Acc_Code, "
            "1, :N) = :H) AND (:F = :F) AND (:S = '' OR p.P_Code = :S OR p.P_Mobile = :S OR "
            "p.P_Name LIKE :P ESCAPE '\\' OR p.P_FName LIKE :P ESCAPE '\\') AND (:V = :V) GROUP BY "
            "p.P_Code, p.P_FName, "
            "p.P_Name, p.P_Tel, p.P_Add, p.P_Mobile ORDER BY p.P_Code LIMIT :Lim");
        break;
    case PartyPage::Accounts:
        sql = QStringLiteral(
            "SELECT a.Acc_Code, a.Acc_Name, a.Acc_Code, '', '', 0, '' FROM Accounting_Code a "
            "WHERE COALESCE(a.Has_Child, 0) = 0 AND (:H = '' OR SUBSTR(a.Acc_Code, 1, :N) = :H) "
            "AND (:F = :F) AND (:S = '' OR a.Acc_Code = :S OR a.Acc_Name LIKE :P ESCAPE '\\') AND "
            "(:V = :V) "
            "ORDER BY a.Acc_Code LIMIT :Lim");
        break;
    }
    Query q(c, sql);
    // Text parameters are never NULL: an empty filter is the empty text.
    const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    q.bind(QStringLiteral("H"), text(heading))
        .bind(QStringLiteral("N"), int(heading.size()))
        .bind(QStringLiteral("F"), filter)
        .bind(QStringLiteral("S"), text(s))
        .bind(QStringLiteral("P"), likeOf(s))
        .bind(QStringLiteral("V"), text(visible.trimmed().left(1000)))
        .bind(QStringLiteral("Lim"), qBound(1, limit, 5000));
    q.exec();
    const int kind = page == PartyPage::Persons     ? SK_GuyCode
                     : page == PartyPage::Personnel ? Sk_Personnel
                                                    : SK_AccCode;
    QList<PartyRow> rows;
    while (q.next()) {
        PartyRow r;
        r.value.TH_SelectedKind = kind;
        r.value.TH_Code = q.at(0).toString().trimmed();
        r.value.TH_Name = q.at(1).toString().trimmed();
        r.value.TH_Dem_AccCode = q.at(2).toString().trimmed();
        r.value.TH_Tell = q.at(3).toString().trimmed();
        r.value.TH_Addr = q.at(4).toString().trimmed();
        r.value.TH_Credit = q.at(5).isNull() ? Currency() : q.at(5).toCurrency();
        r.mobile = q.at(6).toString().trimmed();
        rows << r;
    }
    return rows;
}

TFSelectTarafHesab::TFSelectTarafHesab(QWidget* owner, db::Connection& c)
    : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FSelectTarafHesab"));
    setWindowTitle(QStringLiteral("انتخاب طرف حساب"));
    setLayoutDirection(Qt::RightToLeft);

    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("جستجو (کد، نام یا موبایل) :"), this));
    Ed_Search = new QLineEdit(this);
    Ed_Search->setObjectName(QStringLiteral("Ed_Search"));
    Ed_Search->setMaxLength(60);
    top->addWidget(Ed_Search, 1);
    auto* filterBox = new QGroupBox(this);
    filterBox->setObjectName(QStringLiteral("RzRadioGroup1"));
    auto* fl = new QHBoxLayout(filterBox);
    auto* group = new QButtonGroup(filterBox);
    const QString items[] = {QStringLiteral("خريدار"), QStringLiteral("فروشنده"),
                             QStringLiteral("همه")};
    for (int i = 0; i < 3; ++i) {
        RzRadioGroup1[i] = new QRadioButton(items[i], filterBox);
        RzRadioGroup1[i]->setObjectName(QStringLiteral("RzRadioGroup1_%1").arg(i));
        group->addButton(RzRadioGroup1[i], i);
        fl->addWidget(RzRadioGroup1[i]);
    }
    RzRadioGroup1[2]->setChecked(true);
    top->addWidget(filterBox);
    lay->addLayout(top);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    const auto makePage = [&](const char* name, const QString& caption, int index) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(2, 2, 2, 2);
        auto* g = new QTableWidget(0, 5, page);
        g->setObjectName(QStringLiteral("Grid%1").arg(index));
        g->setHorizontalHeaderLabels({QStringLiteral("کد"), QStringLiteral("نام"),
                                      QStringLiteral("کد حساب"), QStringLiteral("تلفن"),
                                      QStringLiteral("اعتبار")});
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->verticalHeader()->hide();
        g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        g->setColumnWidth(0, 90);
        g->setColumnWidth(2, 120);
        g->setColumnWidth(3, 110);
        g->setColumnWidth(4, 110);
        g->installEventFilter(this);
        connect(g, &QTableWidget::cellDoubleClicked, this, &TFSelectTarafHesab::choose);
        pl->addWidget(g);
        m_grids[index] = g;
        Pages->addTab(page, caption);
        return page;
    };
    TabGuys = makePage("TabGuys", QStringLiteral("اشخاص و شرکتها"), 0);
    TabPersonnel = makePage("TabPersonnel", QStringLiteral("پرسنل"), 1);
    TabAccCode = makePage("TabAccCode", QStringLiteral("کدهای حسابداری"), 2);
    lay->addWidget(Pages, 1);

    auto* bottom = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("انتخاب  Enter"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto* back = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    back->setObjectName(QStringLiteral("BtnBack"));
    bottom->addWidget(ok);
    bottom->addStretch(1);
    bottom->addWidget(back);
    lay->addLayout(bottom);
    resize(720, 480);

    connect(ok, &QPushButton::clicked, this, &TFSelectTarafHesab::choose);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(Ed_Search, &QLineEdit::textEdited, this, &TFSelectTarafHesab::refresh);
    connect(group, &QButtonGroup::idClicked, this, &TFSelectTarafHesab::refresh);
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        RzRadioGroup1[0]->parentWidget()->setEnabled(currentPage() == PartyPage::Persons);
        refresh();
    });
    Ed_Search->installEventFilter(this);
}

TFSelectTarafHesab::~TFSelectTarafHesab() = default;

void TFSelectTarafHesab::hidePage(QWidget* page)
{
    const int i = Pages->indexOf(page);
    if (i >= 0)
        Pages->setTabVisible(i, false);
}

void TFSelectTarafHesab::setPartyFilter(int item)
{
    RzRadioGroup1[qBound(0, item, 2)]->setChecked(true);
}

QTableWidget* TFSelectTarafHesab::grid(PartyPage page) const
{
    return m_grids[int(page)];
}

PartyPage TFSelectTarafHesab::currentPage() const
{
    const QWidget* w = Pages->currentWidget();
    return w == TabPersonnel ? PartyPage::Personnel
           : w == TabAccCode ? PartyPage::Accounts
                             : PartyPage::Persons;
}

void TFSelectTarafHesab::readProperties()
{
    if (property("THVK_Kind").isValid())
        TH_ViewKind =
            property("THVK_Kind").toString() == QStringLiteral("THVK_All") ? THVK_All : THVK_Guys;
    if (property("Demand_Code_On").isValid())
        Demand_Code_On = property("Demand_Code_On").toString();
    if (property("PartyFilter").isValid())
        setPartyFilter(property("PartyFilter").toInt());
    if (property("HidePersonnel").toBool())
        hidePage(TabPersonnel);
    if (property("HideAccCode").toBool())
        hidePage(TabAccCode);
}

void TFSelectTarafHesab::refresh()
{
    const PartyPage page = currentPage();
    int filter = 2;
    for (int i = 0; i < 3; ++i)
        if (RzRadioGroup1[i]->isChecked())
            filter = i;
    QList<PartyRow> rows;
    try {
        rows = ReadPartyRows(m_conn, page, Demand_Code_On, filter, Ed_Search->text(), app::ViGuys);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    QTableWidget* g = m_grids[int(page)];
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TTarafHesabValue& v = rows[r].value;
        const QString cells[] = {v.TH_Code, v.TH_Name, v.TH_Dem_AccCode, v.TH_Tell,
                                 page == PartyPage::Persons ? MoneyText(v.TH_Credit) : QString()};
        for (int col = 0; col < 5; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col != 1)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            g->setItem(r, col, item);
        }
    }
    m_rows[int(page)] = rows;
    if (!rows.isEmpty())
        g->setCurrentCell(0, 1);
}

void TFSelectTarafHesab::choose()
{
    const PartyPage page = currentPage();
    QTableWidget* g = m_grids[int(page)];
    const int row = g->currentRow();
    const QList<PartyRow>& rows = m_rows[int(page)];
    if (row < 0 || row >= rows.size())
        return;
    Selected_TH = rows[row].value;
    setProperty("TH_SelectedKind", Selected_TH.TH_SelectedKind);
    setProperty("TH_Code", Selected_TH.TH_Code);
    setProperty("TH_Name", Selected_TH.TH_Name);
    setProperty("TH_Dem_AccCode", Selected_TH.TH_Dem_AccCode);
    qCInfo(lcPartyPicker).noquote()
        << "chosen kind" << Selected_TH.TH_SelectedKind << "code" << Selected_TH.TH_Code
        << "account" << Selected_TH.TH_Dem_AccCode;
    accept();
}

void TFSelectTarafHesab::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    readProperties();
    if (TH_ViewKind == THVK_Guys)
        Pages->setCurrentWidget(TabGuys);
    refresh();
    Ed_Search->setFocus();
    qCInfo(lcPartyPicker).noquote()
        << "shown demand" << Demand_Code_On << "rows" << m_rows[int(currentPage())].size();
}

bool TFSelectTarafHesab::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == Ed_Search) {
        QTableWidget* g = m_grids[int(currentPage())];
        if (k->key() == Qt::Key_Down && g->rowCount() > 0) {
            g->setFocus();
            return true;
        }
        if (enter) {
            choose();
            return true;
        }
        return false;
    }
    if (enter) {
        choose();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::app::ui
