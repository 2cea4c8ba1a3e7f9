/*
 * Lets the user pick a region from a tree, moving the current item by code, by name or by a
 * repeated search. The constructor reads the regions once and fills m_regions and m_items in
 * parallel, so a row number means the same region in both. The searches yield such a row, select
 * turns it into a tree item, and currentRow turns the current item back into a row for the result.
 * An event filter on the two boxes and the tree handles the keys.
 */
#include "persons/ui/UFindRegion.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace tavrik::persons::ui {

TFFindRegion::TFFindRegion(QWidget* owner, db::Connection& c) : QDialog(owner)
{
    setObjectName(QStringLiteral("FFindRegion"));
    setWindowTitle(QStringLiteral("انتخاب مسير"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::Tool);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    SEdit1 = new QLineEdit(this);
    SEdit1->setObjectName(QStringLiteral("SEdit1"));
    // Codes are typed left to right, although the dialog itself runs right to left.
    SEdit1->setLayoutDirection(Qt::LeftToRight);
    RH_SEdit1 = new QLineEdit(this);
    RH_SEdit1->setObjectName(QStringLiteral("RH_SEdit1"));
    form->addRow(QStringLiteral(" جستجو در کد :"), SEdit1);
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(RH_SEdit1, 1);
    BtnFilter = tavrik::ui::MakeButton(this, "BtnFilter", QStringLiteral("فيلتر گذاري = F6"));
    nameRow->addWidget(BtnFilter);
    form->addRow(QStringLiteral(" جستجو در نام :"), nameRow);
    v->addLayout(form);
    cxDBTreeList1 = new QTreeWidget(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setHeaderLabels({QStringLiteral("کد مسير"), QStringLiteral("نام مسير")});
    cxDBTreeList1->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(cxDBTreeList1, 1);
    auto* buttons = new QHBoxLayout();
    dxButton39 = tavrik::ui::MakeButton(this, "dxButton39", QStringLiteral("تأييد"),
                                        QStringLiteral("Ctrl+S"));
    dxButton40 =
        tavrik::ui::MakeButton(this, "dxButton40", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(dxButton39);
    buttons->addWidget(dxButton40);
    buttons->addStretch();
    v->addLayout(buttons);
    resize(520, 440);

    // When the read fails the dialog still opens, with an empty tree after the message; Accept
    // then does nothing and only cancelling closes it.
    try {
        m_regions = ReadRegions(c);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    QHash<int, QTreeWidgetItem*> byId;
    for (const Region& r : m_regions) {
        // A parent is found only if it came earlier in the list; a region with parent 0, or with
        // one not met yet, becomes a top-level item.
        QTreeWidgetItem* parent = r.parent ? byId.value(r.parent) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(cxDBTreeList1);
        item->setText(0, QString::number(r.id));
        item->setText(1, r.fullName.isEmpty() ? r.name : r.fullName);
        byId.insert(r.id, item);
        // Nested items are appended too, one for each region, which keeps index n here equal to
        // index n in m_regions.
        m_items << item;
    }
    cxDBTreeList1->expandAll();
    if (!m_items.isEmpty())
        cxDBTreeList1->setCurrentItem(m_items.first());

    // textEdited fires for the user's typing only, so text set by code starts no search.
    connect(SEdit1, &QLineEdit::textEdited, this,
            [this](const QString& t) { select(m_search.locateCode(t)); });
    connect(RH_SEdit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The stepping search is restarted before the lookup, so F6 does not carry on from a
        // search for the earlier text.
        m_search.restart();
        select(m_search.locateName(t));
    });
    connect(BtnFilter, &QPushButton::clicked, this, &TFFindRegion::FindNext);
    connect(dxButton39, &QPushButton::clicked, this, &TFFindRegion::Accept);
    connect(dxButton40, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxDBTreeList1, &QTreeWidget::itemDoubleClicked, this, &TFFindRegion::Accept);
    // Key presses go to the child that has the focus, so the dialog must filter these three to see
    // them first.
    for (QWidget* w : {static_cast<QWidget*>(SEdit1), static_cast<QWidget*>(RH_SEdit1),
                       static_cast<QWidget*>(cxDBTreeList1)})
        w->installEventFilter(this);
}

int TFFindRegion::currentRow() const
{
    // Gives -1 when the tree has no current item, since the list holds no null pointer.
    return int(m_items.indexOf(cxDBTreeList1->currentItem()));
}

int TFFindRegion::SelectedId() const
{
    const int row = currentRow();
    // 0 stands for no selection, so the opener can tell it from a chosen region.
    return row < 0 ? 0 : m_regions[row].id;
}

QString TFFindRegion::SelectedName() const
{
    const int row = currentRow();
    return row < 0 ? QString() : m_regions[row].name.trimmed();
}

void TFFindRegion::select(int row)
{
    // A row out of range, such as -1, leaves the current item where it is.
    if (row >= 0 && row < m_items.size())
        cxDBTreeList1->setCurrentItem(m_items[row]);
}

void TFFindRegion::FindNext()
{
    // The search starts from the current row, and on Found `row` is the one to select, so pressing
    // F6 again goes on from the last hit.
    int row = currentRow();
    const RegionSearch::Step s = m_search.step(RH_SEdit1->text(), row);
    if (s == RegionSearch::Step::Found) {
        // Disabling the tree takes the focus from it, and a disabled widget cannot receive it, so
        // setFocus has to follow the re-enabling.
        cxDBTreeList1->setEnabled(false);
        select(row);
        cxDBTreeList1->setEnabled(true);
        cxDBTreeList1->setFocus();
        return;
    }
    ShowInfoMessage(RegionSearch::message(s));
    // After a search without a hit the name box gets the focus with its text selected, ready to be
    // typed over; with nothing to search for, the focus stays put.
    if (s != RegionSearch::Step::NothingToSearch) {
        RH_SEdit1->setFocus();
        RH_SEdit1->selectAll();
    }
}

void TFFindRegion::Accept()
{
    if (!m_regions.isEmpty() && currentRow() >= 0)
        accept();
}

void TFFindRegion::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    SEdit1->setFocus();
}

bool TFFindRegion::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (k->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Enter in the code box only moves to the tree, and a second Enter there accepts. Returning
    // true keeps the key from the dialog, which could press its default button.
    if (watched == SEdit1 && enter) {
        cxDBTreeList1->setFocus();
        return true;
    }
    // A hit moves the focus to the tree, so F6 must work there as well for stepping on.
    if ((watched == RH_SEdit1 || watched == cxDBTreeList1) && k->key() == Qt::Key_F6) {
        FindNext();
        return true;
    }
    if (watched == cxDBTreeList1 &&
        (enter || (k->key() == Qt::Key_S && k->modifiers() & Qt::ControlModifier))) {
        Accept();
        return true;
    }
    // This serves Ctrl+S in the two search boxes, as the tree's own case has returned above. Enter
    // in the name box matches no case and takes Qt's normal path.
    if (k->key() == Qt::Key_S && k->modifiers() & Qt::ControlModifier) {
        Accept();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::persons::ui
