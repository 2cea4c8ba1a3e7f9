/*
 * Shows the detail accounts of one person above the account groups in which a further one can be
 * created, and runs the creation and the detaching. The opener calls SetGuy first, because
 * showEvent loads both lists for the code stored there. RefreshLists reads the database and keeps
 * the groups in m_groups, from which applyFilter rebuilds the lower list at each change of the
 * search text without a new query. The two write handlers take their account code from column 0 of
 * the current row and then refresh both lists.
 */
#include "persons/ui/UGuyTafzil.h"

#include "app/AppGlobals.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyRecord.h"
#include "platform/db/DbError.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace tavrik::persons::ui {

namespace {

// Builds a read-only table with single row selection. Column 1 is stretched, so each caller must
// pass at least two headers and put the account name second.
QTableWidget* makeDetailList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name column takes the room left.
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    t->verticalHeader()->hide();
    return t;
}

// Gives an empty text when no row is current or the cell has no item. The click handlers take that
// as "nothing chosen" and return.
QString cell(const QTableWidget* t, int col)
{
    const int row = t->currentRow();
    return row >= 0 && t->item(row, col) ? t->item(row, col)->text() : QString();
}

// The typed words as a case-blind pattern, '*' any run, enclosed in '*' on both sides.
QRegularExpression searchPattern(const QString& typed)
{
    QString like;
    app::BuildLikePattern(typed, like);
    QString rx;
    // The outer stars let the words stand anywhere in the name. If like is "ab*c", full is
    // "*ab*c*" and the finished pattern is "^.*ab.*c.*$".
    const QString full = QStringLiteral("*") + like + QStringLiteral("*");
    for (const QChar ch : full) {
        // '%' and '_' act as wildcards too, as in SQL LIKE. Other characters are escaped, so a
        // typed "(" or "." matches itself and cannot break the expression.
        if (ch == u'*' || ch == u'%')
            rx += QStringLiteral(".*");
        else if (ch == u'_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    return QRegularExpression(QStringLiteral("^") + rx + QStringLiteral("$"),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

TFGuyTafzil::TFGuyTafzil(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FGuyTafzil"));
    setWindowTitle(QStringLiteral("ايجاد ساير حسابهاي تفضيلي براي شخص مورد نظر"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 520);
    auto* v = new QVBoxLayout(this);
    auto* who = new QHBoxLayout();
    who->addWidget(new QLabel(QStringLiteral("کد شرکت :"), this));
    Lb_GuyCode = new QLabel(this);
    Lb_GuyCode->setObjectName(QStringLiteral("Lb_GuyCode"));
    who->addWidget(Lb_GuyCode);
    who->addSpacing(24);
    who->addWidget(new QLabel(QStringLiteral("نام شرکت :"), this));
    Lb_GuyName = new QLabel(this);
    Lb_GuyName->setObjectName(QStringLiteral("Lb_GuyName"));
    who->addWidget(Lb_GuyName, 1);
    v->addLayout(who);

    CRDBGrid2 = makeDetailList(this, "CRDBGrid2",
                               {QStringLiteral("کد حسابداري"), QStringLiteral("نام حساب"),
                                QStringLiteral("نام حساب والد"), QStringLiteral("حساب والد")});
    v->addWidget(CRDBGrid2, 1);
    auto* detach = new QHBoxLayout();
    SpeedButton5 =
        tavrik::ui::MakeButton(this, "SpeedButton5", QStringLiteral("جدا کردن کد حسابداري از شخص"));
    detach->addWidget(SpeedButton5);
    detach->addStretch();
    v->addLayout(detach);

    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral("جستجو در سر گروه:"), this));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    search->addWidget(Edit2, 1);
    v->addLayout(search);
    DBGrid1 = makeDetailList(
        this, "DBGrid1",
        {QStringLiteral("کد حساب"), QStringLiteral("نام حساب"), QStringLiteral("سطح")});
    v->addWidget(DBGrid1, 1);
    auto* create = new QHBoxLayout();
    create->addWidget(
        new QLabel(QStringLiteral("ساخت کد حسابداري براي اين شرکت در اين گروه :"), this));
    SpeedButton1 = tavrik::ui::MakeButton(this, "SpeedButton1", QStringLiteral("ساخت کد"));
    create->addWidget(SpeedButton1);
    create->addStretch();
    dxButton1 = tavrik::ui::MakeButton(this, "dxButton1", QStringLiteral("بازگشت    Esc"));
    create->addWidget(dxButton1);
    v->addLayout(create);

    connect(SpeedButton1, &QPushButton::clicked, this, &TFGuyTafzil::CreateAccountClick);
    connect(SpeedButton5, &QPushButton::clicked, this, &TFGuyTafzil::DetachAccountClick);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires when the program changes the text, so the Delete key's clear() in
    // eventFilter refilters the list as well.
    connect(Edit2, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { CreateAccountClick(); });
    Edit2->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    // Rights decide the two writes; the service checks them again.
    SpeedButton1->setEnabled(MayChangeDetailAccounts(false));
    SpeedButton5->setEnabled(MayChangeDetailAccounts(true));
}

// Stores the person without loading anything, so it has to be called before the dialog is shown.
void TFGuyTafzil::SetGuy(const QString& code, const QString& name)
{
    m_code = code;
    Lb_GuyCode->setText(code);
    Lb_GuyName->setText(name);
}

void TFGuyTafzil::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loading waits for the show event because m_code is still empty during construction.
    RefreshLists();
    Edit2->setFocus();
}

void TFGuyTafzil::RefreshLists()
{
    // The accounts go into a local list first. If either query throws, the method returns before
    // it touches the tables or m_groups, and the earlier contents stay on screen.
    QList<PersonAccount> mine;
    try {
        mine = PersonAccounts(m_conn, m_code);
        // No visibility list limits accounts yet: every group is allowed.
        m_groups = AvailableGroups(m_conn, m_code, QStringLiteral("ALL"));
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        return;
    }
    CRDBGrid2->setRowCount(int(mine.size()));
    for (int r = 0; r < mine.size(); ++r) {
        const PersonAccount& a = mine[r];
        // The order must match the headers given to CRDBGrid2. The account code has to stay in
        // column 0, where DetachAccountClick reads it.
        const QString texts[] = {a.accCode, a.accName, a.parentName, a.parentCode};
        for (int c = 0; c < 4; ++c)
            CRDBGrid2->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    if (!mine.isEmpty())
        CRDBGrid2->setCurrentCell(0, 0);
    // Fills the lower list from the fresh m_groups under the search text still in the box, so a
    // refresh does not lose the filter.
    applyFilter();
}

void TFGuyTafzil::applyFilter()
{
    const QString typed = Edit2->text().trimmed();
    // The default expression is a placeholder: with an empty search text the loop below never uses
    // it and every group is listed.
    const QRegularExpression rx = typed.isEmpty() ? QRegularExpression() : searchPattern(typed);
    DBGrid1->setRowCount(0);
    int row = 0;
    for (const AccountGroup& g : std::as_const(m_groups)) {
        // The search looks at the group's name; its code is not compared.
        if (!typed.isEmpty() && !rx.match(g.accName).hasMatch())
            continue;
        DBGrid1->insertRow(row);
        DBGrid1->setItem(row, 0, new QTableWidgetItem(g.accCode));
        DBGrid1->setItem(row, 1, new QTableWidgetItem(g.accName));
        DBGrid1->setItem(row, 2, new QTableWidgetItem(QString::number(g.level)));
        ++row;
    }
    // The first match becomes current, so the create button has a target at once. With no match
    // there is no current row, cell() gives an empty text and CreateAccountClick does nothing.
    if (row)
        DBGrid1->setCurrentCell(0, 0);
}

void TFGuyTafzil::CreateAccountClick()
{
    const QString group = cell(DBGrid1, 0);
    if (m_code.isEmpty() || group.isEmpty())
        return;
    CreatePersonAccount(m_conn, m_code, group,
                        app::Installation.Role == app::InstallRole::NetworkServer);
    // Both lists are read again, since a new account can change the person's accounts as well as
    // the groups still available.
    RefreshLists();
}

void TFGuyTafzil::DetachAccountClick()
{
    const QString account = cell(CRDBGrid2, 0);
    if (m_code.isEmpty() || account.isEmpty())
        return;
    try {
        DetachPersonAccount(m_conn, m_code, account);
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
    // Runs after a failure too, so the lists show what the database really holds.
    RefreshLists();
}

bool TFGuyTafzil::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == Edit2) {
            // Enter is consumed here, otherwise it would go on to QDialog, which can press its
            // default button.
            if (enter || k->key() == Qt::Key_Down) {
                DBGrid1->setFocus();
                return true;
            }
            // Delete empties the whole search box instead of removing one character.
            if (k->key() == Qt::Key_Delete) {
                Edit2->clear();
                return true;
            }
        }
        if (watched == DBGrid1 && enter) {
            CreateAccountClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::persons::ui
