#include "persons/ui/UPGS_Code.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

namespace tavrik::persons::ui {

namespace {

QTableWidget* makeList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    return t;
}

void fill(QTableWidget* t, db::Connection& c, const QString& sql, const QString& vi = {})
{
    db::Query q(c, sql);
    if (sql.contains(QLatin1String(":Vi")))
        q.bind(QStringLiteral("Vi"), vi);
    q.exec();
    int row = 0;
    while (q.next()) {
        t->insertRow(row);
        for (int col = 0; col < t->columnCount(); ++col)
            t->setItem(row, col, new QTableWidgetItem(q.at(col).toString()));
        ++row;
    }
    if (row)
        t->setCurrentCell(0, 0);
}

} // namespace

TFPGS_Code::TFPGS_Code(QWidget* owner, db::Connection& c, Level hidden, const QString& visibility)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FPGS_Code"));
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral("جستجوي نام:"), this));
    SearchBox = new QLineEdit(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    search->addWidget(SearchBox, 1);
    v->addLayout(search);
    cxGrid1 = new QTabWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    G1L_Saham = makeList(this, "G1L_Saham",
                         {QStringLiteral("کد"), QStringLiteral("نام سهامدار"),
                          QStringLiteral("کد ملي"), QStringLiteral("شرح")});
    G1L_Guys =
        makeList(this, "G1L_Guys",
                 {QStringLiteral("کد شخص"), QStringLiteral("نام شخص"), QStringLiteral("کد ملي"),
                  QStringLiteral("تلفن"), QStringLiteral("موبايل")});
    G1L_Personnel = makeList(this, "G1L_Personnel",
                             {QStringLiteral("کد پرسنل"), QStringLiteral("نام پرسنل"),
                              QStringLiteral("نام پدر"), QStringLiteral("کد ملي")});
    // The created kind's words, then the listed kinds'.
    QString created, listed;
    try {
        if (hidden != Saham) {
            cxGrid1->addTab(G1L_Saham, QStringLiteral("سهامدار"));
            fill(G1L_Saham, c,
                 QStringLiteral("SELECT Sh_Code, Sh_Name, Sh_NCode, Sh_Desc FROM SahamDaran ORDER "
                                "BY Sh_Code"));
        }
        if (hidden != Guys) {
            cxGrid1->addTab(G1L_Guys, QStringLiteral("اشخاص"));
            fill(G1L_Guys, c,
                 QStringLiteral("SELECT g.Guy_Code, g.G_Name, g.National_Code, g.Tel, g.Mobile "
                                "FROM Guys g WHERE (:Vi = 'ALL' OR (',' || :Vi || ',') LIKE ('%,' "
                                "|| g.Guy_Code || ',%')) ORDER BY g.G_Name LIMIT 5000"),
                 visibility.isEmpty() ? QStringLiteral("ALL") : visibility);
        }
        if (hidden != Personnel) {
            cxGrid1->addTab(G1L_Personnel, QStringLiteral("پرسنل"));
            fill(G1L_Personnel, c,
                 QStringLiteral("SELECT P_Code, P_Name, P_FName, P_NCode FROM Personnel ORDER BY "
                                "P_Code"));
        }
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    switch (hidden) {
    case Guys:
        created = QStringLiteral("شخص");
        listed = QStringLiteral("سهامدار يا پرسنل");
        break;
    case Saham:
        created = QStringLiteral("سهامدار");
        listed = QStringLiteral("شخص يا پرسنل");
        break;
    case Personnel:
        created = QStringLiteral("پرسنل");
        listed = QStringLiteral("شخص يا سهامدار");
        break;
    }
    setWindowTitle(QStringLiteral("برداشت اطلاعات براي ايجاد %1 جديد").arg(created));
    Label2 = new QLabel(QStringLiteral("اگر اطلاعات مورد نياز براي ايجاد %1 جديد را از اين قسمت "
                                       "(%2) انتخاب نماييد براي ايجاد اين %3 ، کدهاي حسابداري  "
                                       "مشترک في مابين %4 و %5 بصورت يکسان ايجاد ميگردد ")
                            .arg(created, listed, created, created, listed),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label3 = new QLabel(
        QStringLiteral("در صورتي که تمايل داريد بـراي هر يک ، در  سرفصل هاي حسابداري مشترک کد "
                       "حسابداري مجزا ايجاد شود، از اين امکان استفاده ننماييد. لازم به تذکر است "
                       "که اگر کدهاي حسابداري بصورت مشترک ايجاد گردند گزارش صورتحساب در قسمتهاي "
                       "مختلف بصورت يکسان خواهد بود"),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    v->addWidget(cxGrid1, 1);
    v->addWidget(Label2);
    v->addWidget(Label3);
    auto* buttons = new QHBoxLayout();
    dxButton2 = tavrik::ui::MakeButton(this, "dxButton2", QStringLiteral("تاييد"));
    dxButton1 = tavrik::ui::MakeButton(this, "dxButton1", QStringLiteral("انصراف"));
    buttons->addWidget(dxButton2);
    buttons->addWidget(dxButton1);
    buttons->addStretch();
    v->addLayout(buttons);
    resize(640, 480);
    connect(dxButton2, &QPushButton::clicked, this, &TFPGS_Code::Accept);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    connect(SearchBox, &QLineEdit::textEdited, this, &TFPGS_Code::locate);
    for (QTableWidget* t : {G1L_Saham, G1L_Guys, G1L_Personnel}) {
        connect(t, &QTableWidget::cellDoubleClicked, this, &TFPGS_Code::Accept);
        t->installEventFilter(this);
    }
    SearchBox->installEventFilter(this);
}

QTableWidget* TFPGS_Code::activeList() const
{
    return qobject_cast<QTableWidget*>(cxGrid1->currentWidget());
}

void TFPGS_Code::locate(const QString& text)
{
    QTableWidget* t = activeList();
    if (!t)
        return;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 1)->text().startsWith(text, Qt::CaseInsensitive)) {
            t->setCurrentCell(r, 0);
            return;
        }
}

void TFPGS_Code::Accept()
{
    QTableWidget* t = activeList();
    if (!t)
        return;
    const int row = t->currentRow();
    if (t->rowCount() == 0 || row < 0) {
        ShowInfoMessage(t == G1L_Saham  ? QStringLiteral("سهامداري وجود ندارد")
                        : t == G1L_Guys ? QStringLiteral("اشخاصي وجود ندارد")
                                        : QStringLiteral("پرسنلي وجود ندارد"));
        return;
    }
    PGSSelectedKind = t == G1L_Saham  ? QStringLiteral("SAHAM")
                      : t == G1L_Guys ? QStringLiteral("GUYS")
                                      : QStringLiteral("PERSONNEL");
    PGSSelectedCode = t->item(row, 0)->text();
    accept();
}

bool TFPGS_Code::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == SearchBox && (enter || k->key() == Qt::Key_Down)) {
            if (QTableWidget* t = activeList())
                t->setFocus();
            return true;
        }
        if (watched != SearchBox && enter) {
            Accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::persons::ui
