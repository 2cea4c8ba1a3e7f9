/*
 * Lists accounts in a table, narrows them as the user types and hands the picked one back in
 * Chosen. The first show reads the accounts into m_rows and fills one table row for each entry.
 * Filtering then only hides rows, so a table row number is also an index into m_rows, and code
 * that sorts or removes table rows must keep the two in step. Double click, the OK button, Ctrl+S
 * and Enter in the grid all go through take(), which fills Chosen before accept() closes the
 * dialog.
 */
#include "accounting/ui/UsearchCode.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/DbError.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcSearchCode, "tavrik.accounting.searchcode")

namespace tavrik::accounting::ui {

// The connection is kept by reference, so it must outlive the dialog. Nothing is read from the
// database yet, which leaves the caller time to call setUserCode.
TFSearchCode::TFSearchCode(QWidget* owner, db::Connection& c, TSearchType searchType,
                           const QString& searchFilter)
    : QDialog(owner), m_conn(c), m_type(searchType), m_filter(searchFilter.trimmed()),
      m_userCode(app::ActiveUserCode)
{
    setObjectName(QStringLiteral("FSearchCode"));
    setWindowTitle(QStringLiteral("جستجو"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("جستجو در نام :"), this));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(60);
    filters->addWidget(Edit2, 2);
    filters->addWidget(new QLabel(QStringLiteral("جستجو در کد :"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit1->setLayoutDirection(Qt::LeftToRight);
    filters->addWidget(Edit1, 1);
    lay->addLayout(filters);
    cxGrid1 = new QTableWidget(0, 3, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("کد حساب"), QStringLiteral("نام حساب"), QStringLiteral("حساب والد")});
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1->setColumnWidth(0, 130);
    cxGrid1->setColumnWidth(2, 200);
    lay->addWidget(cxGrid1, 1);
    auto* bottom = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("تاييد  Ctrl+S"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // A QPushButton in a dialog is auto-default, so Enter could press it; this is off because
    // eventFilter gives Enter its own meaning.
    BtnOk->setAutoDefault(false);
    BtnBack = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    BtnBack->setAutoDefault(false);
    bottom->addWidget(BtnOk);
    bottom->addStretch(1);
    bottom->addWidget(BtnBack);
    lay->addLayout(bottom);
    resize(600, 440);

    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                       static_cast<QWidget*>(cxGrid1)})
        w->installEventFilter(this);
    connect(BtnOk, &QPushButton::clicked, this, &TFSearchCode::confirm);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFSearchCode::confirm);
    // Each box filters alone: a change in one recomputes every row from that box and drops the
    // effect of the other.
    connect(Edit2, &QLineEdit::textChanged, this, [this] { applyFilter(Edit2); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { applyFilter(Edit1); });
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (take(row))
            accept();
    });
    app::ApplyDefaultGridStyle(this);
}

TFSearchCode::~TFSearchCode() = default;

// Before the first show this only stores the code. Afterwards it reads the list again at once, and
// a DbError from that read goes to the caller.
void TFSearchCode::setUserCode(const QString& userCode)
{
    m_userCode = userCode;
    if (m_loaded)
        load();
}

QStringList TFSearchCode::shownCodes() const
{
    QStringList out;
    for (int r = 0; r < cxGrid1->rowCount(); ++r)
        if (!cxGrid1->isRowHidden(r))
            out << m_rows.value(r).code;
    return out;
}

void TFSearchCode::load()
{
    m_rows = ReadLevelAccounts(m_conn, m_userCode, m_type, m_filter);
    // Set only after the read has returned: if the first read throws, the flag stays false and the
    // next show tries again.
    m_loaded = true;
    cxGrid1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const AccountRow& a = m_rows[r];
        const QString cells[] = {a.code, a.name, a.parentName};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col == 0)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            cxGrid1->setItem(r, col, item);
        }
    }
    if (!m_rows.isEmpty())
        cxGrid1->setCurrentCell(0, 1);
    qCInfo(lcSearchCode).noquote()
        << "level" << int(m_type) << "prefix" << m_filter << "rows" << m_rows.size();
}

void TFSearchCode::applyFilter(QLineEdit* box)
{
    const bool byName = box == Edit2;
    const QString text = byName ? box->text() : NormalizeNumberText(box->text());
    // Becomes the topmost match: with matches in rows 2 and 4 it ends as 2, and the selection goes
    // there. With no match the current cell is not moved, so it may lie on a hidden row, which
    // take() refuses.
    int first = -1;
    for (int r = 0; r < cxGrid1->rowCount(); ++r) {
        const AccountRow& a = m_rows.at(r);
        const bool shown =
            text.trimmed().isEmpty() || MatchesWordPattern(byName ? a.name : a.code, text);
        cxGrid1->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    if (first >= 0)
        cxGrid1->setCurrentCell(first, 1);
}

// Refuses -1, which currentRow() gives when nothing is current, and a row hidden by a filter.
// Callers close the dialog only on true.
bool TFSearchCode::take(int row)
{
    if (row < 0 || row >= m_rows.size() || cxGrid1->isRowHidden(row))
        return false;
    Chosen = m_rows[row];
    qCInfo(lcSearchCode).noquote() << "taken" << Chosen.code;
    return true;
}

void TFSearchCode::confirm()
{
    // Covers both an empty read and a filter that hides every row; take() alone would refuse
    // without a message.
    if (shownCodes().isEmpty()) {
        ShowInfoMessage(SearchCodeTexts::EmptyLevel);
        return;
    }
    if (take(cxGrid1->currentRow()))
        accept();
}

void TFSearchCode::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_loaded)
        return;
    // Qt does not support exceptions leaving an event handler, so a failed read is reported here
    // and the dialog stays open with an empty list.
    try {
        load();
    } catch (const db::DbError& ex) {
        app::ReportUnhandledException(ex);
    }
}

bool TFSearchCode::event(QEvent* e)
{
    const bool done = QDialog::event(e);
    // At each activation, also after a message box: the prefix into the code filter, the
    // keyboard to the name filter.
    if (e->type() == QEvent::WindowActivate) {
        // setText emits textChanged only when the text differs. With prefix 11 and the box edited
        // to 1102, activation puts 11 back and filters by code again; with 11 still there the rows
        // stay as they are.
        Edit1->setText(m_filter);
        Edit1->end(false);
        Edit2->setFocus();
    }
    return done;
}

bool TFSearchCode::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (o == Edit1 || o == Edit2) {
        auto* box = static_cast<QLineEdit*>(o);
        if (key == Qt::Key_Delete) {
            // Delete empties the whole box. clear() sends no textChanged when the box is already
            // empty, so applyFilter is called directly to bring back rows the other box has
            // hidden.
            box->clear();
            applyFilter(box);
            return true;
        }
        if (key == Qt::Key_Down && box == Edit2) {
            Edit1->setFocus();
            return true;
        }
        if (key == Qt::Key_Up && box == Edit1) {
            Edit2->setFocus();
            return true;
        }
        // Enter in a filter box only moves to the grid; a second Enter there takes the row.
        if (enter || (key == Qt::Key_Down && box == Edit1)) {
            cxGrid1->setFocus();
            return true;
        }
        return false;
    }
    if (o == cxGrid1 && enter) {
        if (take(cxGrid1->currentRow()))
            accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::accounting::ui
