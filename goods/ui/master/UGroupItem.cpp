/*
 * Shows the goods groups and their sections as a two-level tree and lets the user create, rename
 * and delete them. refreshTree reads the groups, while fillSections reads a group's sections only
 * when they are needed. followCurrent copies the tree's current row into m_group, m_item and the
 * two labels, and the operations work from these, not from the tree. After a change the tree is
 * rebuilt and locate finds the row to stand on. Buttons and function keys end in the same click
 * methods, each of which first asks mayChange.
 */
#include "goods/ui/master/UGroupItem.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/master/GoodsGroups.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/master/UGroupItem_NE.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

namespace GroupTexts = master::GroupTexts;

namespace {

// Both roles sit on column 0: the row's code, and whether its sections have already been read.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;

QTreeWidgetItem* makeItem(const master::GroupRow& r)
{
    auto* it = new QTreeWidgetItem(
        QStringList{r.code, r.name, r.level == 1 ? QStringLiteral("گروه") : QStringLiteral("بخش")});
    it->setData(0, kCodeRole, r.code);
    // A section counts as loaded from the start, so fillSections returns at once for it; only a
    // level 1 row starts unloaded.
    it->setData(0, kLoadedRole, r.level != 1);
    // Shows the expand arrow before any child exists. Without it an unread group could not be
    // opened by the mouse, and itemExpanded would not come to load it.
    if (r.level == 1)
        it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return it;
}

} // namespace

TFGroupItem::TFGroupItem(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FGroupItem"));
    setWindowTitle(GroupTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(620, 520);
    auto* lay = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("جستجوي نام :"), this));
    Ed_SearchName = tavrik::ui::MakeTextBox(this, "Ed_SearchName", 50);
    search->addWidget(Ed_SearchName, 2);
    search->addWidget(new QLabel(QStringLiteral("جستجوي کد :"), this));
    Ed_SearchCode = tavrik::ui::MakeTextBox(this, "Ed_SearchCode", 5);
    Ed_SearchCode->setLayoutDirection(Qt::LeftToRight);
    search->addWidget(Ed_SearchCode, 1);
    lay->addLayout(search);

    cxDBTreeList1 = new QTreeWidget(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setHeaderLabels(
        {QStringLiteral("کد"), QStringLiteral("نام"), QStringLiteral("سطح")});
    cxDBTreeList1->header()->resizeSection(0, 120);
    cxDBTreeList1->header()->resizeSection(1, 320);
    lay->addWidget(cxDBTreeList1, 1);

    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel(QStringLiteral("نام گروه :"), this));
    Lbl_GroupName = new QLabel(this);
    Lbl_GroupName->setObjectName(QStringLiteral("Lbl_GroupName"));
    names->addWidget(Lbl_GroupName, 1);
    names->addWidget(new QLabel(QStringLiteral("نام بخش :"), this));
    Lbl_ItemName = new QLabel(this);
    Lbl_ItemName->setObjectName(QStringLiteral("Lbl_ItemName"));
    names->addWidget(Lbl_ItemName, 1);
    lay->addLayout(names);

    auto* buttons = new QHBoxLayout;
    B_NewGroup = tavrik::ui::MakeButton(this, "B_NewGroup", QStringLiteral("گروه جديد F2"));
    B_NewItem = tavrik::ui::MakeButton(this, "B_NewItem", QStringLiteral("بخش جديد Ctrl+F2"));
    B_Delete = tavrik::ui::MakeButton(this, "B_Delete", QStringLiteral("حذف F3"));
    B_Edit = tavrik::ui::MakeButton(this, "B_Edit", QStringLiteral("اصلاح نام F4"));
    B_Back = tavrik::ui::MakeButton(this, "B_Back", QStringLiteral("بازگشت Esc"));
    for (QPushButton* b : {B_NewGroup, B_NewItem, B_Delete, B_Edit, B_Back})
        buttons->addWidget(b);
    lay->addLayout(buttons);

    // In a branch the tree can still be browsed and searched; only the four changing buttons are
    // disabled.
    if (branchLocked())
        for (QPushButton* b : {B_NewGroup, B_NewItem, B_Delete, B_Edit})
            b->setEnabled(false);

    connect(B_NewGroup, &QPushButton::clicked, this, &TFGroupItem::NewGroupClick);
    connect(B_NewItem, &QPushButton::clicked, this, &TFGroupItem::NewItemClick);
    connect(B_Delete, &QPushButton::clicked, this, &TFGroupItem::DeleteClick);
    connect(B_Edit, &QPushButton::clicked, this, &TFGroupItem::EditClick);
    connect(B_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cxDBTreeList1, &QTreeWidget::itemExpanded, this, &TFGroupItem::fillSections);
    connect(cxDBTreeList1, &QTreeWidget::currentItemChanged, this, &TFGroupItem::followCurrent);
    // currentItemChanged is silent when the row is already current. After clearChoice a double
    // click on that same row is what chooses it again.
    connect(cxDBTreeList1, &QTreeWidget::itemDoubleClicked, this, &TFGroupItem::followCurrent);
    // Only the search boxes are filtered; other keys reach the window through keyPressEvent.
    for (QWidget* w : {static_cast<QWidget*>(Ed_SearchName), static_cast<QWidget*>(Ed_SearchCode)})
        w->installEventFilter(this);
    // A window made before the company-year connection opens (the program's own checks) lists
    // nothing.
    if (m_conn.isOpen())
        refreshTree();
}

bool TFGroupItem::branchLocked() const
{
    return app::Installation.IsBranch;
}

// A branch is refused without a word, a missing right with a message.
bool TFGroupItem::mayChange(app::TypeItem item) const
{
    if (branchLocked())
        return false;
    if (!app::UserAccess.F_GroupItem.contains(item)) {
        ShowInfoMessage(master::NoRightText);
        return false;
    }
    return true;
}

void TFGroupItem::refreshTree()
{
    // m_item is empty when a group is chosen, so the section's code goes first and the group's
    // code is the fallback.
    const QString keep = m_item.isEmpty() ? m_group : m_item;
    QStringList open;
    for (int i = 0; i < cxDBTreeList1->topLevelItemCount(); ++i)
        if (cxDBTreeList1->topLevelItem(i)->isExpanded())
            open << cxDBTreeList1->topLevelItem(i)->data(0, kCodeRole).toString();
    // Held to the end of the method. With signals blocked, clearing and refilling do not run
    // followCurrent, so m_group and m_item survive the rebuild, and the closing locate moves the
    // row without touching the labels.
    const QSignalBlocker b(cxDBTreeList1);
    cxDBTreeList1->clear();
    try {
        for (const master::GroupRow& g : master::ReadGroups(m_conn)) {
            QTreeWidgetItem* it = makeItem(g);
            cxDBTreeList1->addTopLevelItem(it);
            if (open.contains(g.code)) {
                // setExpanded emits nothing while the signals are blocked, so the sections are
                // loaded by hand first.
                fillSections(it);
                it->setExpanded(true);
            }
        }
    } catch (const db::DbError& e) {
        // The tree keeps the groups added before the error, and the earlier row is not looked for.
        app::LogFormError(objectName(), e);
        ShowInfoMessage(e.message());
        return;
    }
    if (!keep.isEmpty())
        locate(keep);
}

void TFGroupItem::fillSections(QTreeWidgetItem* groupItem)
{
    if (!groupItem || groupItem->data(0, kLoadedRole).toBool())
        return;
    // An empty group is marked too, so it is not queried again until refreshTree makes new items.
    groupItem->setData(0, kLoadedRole, true);
    const auto rows = master::ReadSections(m_conn, groupItem->data(0, kCodeRole).toString());
    for (const master::GroupRow& s : rows)
        groupItem->addChild(makeItem(s));
    // Takes back the arrow forced by makeItem, now that the group is known to have no sections.
    if (rows.isEmpty())
        groupItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Makes the row with this code current and returns true, loading and opening its group if needed.
// On false the current row is unchanged.
bool TFGroupItem::locate(const QString& code)
{
    for (int i = 0; i < cxDBTreeList1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = cxDBTreeList1->topLevelItem(i);
        const QString gc = g->data(0, kCodeRole).toString();
        if (gc == code) {
            cxDBTreeList1->setCurrentItem(g);
            return true;
        }
        // Only groups whose code begins the wanted one are loaded: for "12003" group "12" is read
        // and "13" is skipped. If the section is not there, the loop goes on to the next group.
        if (code.startsWith(gc) && code.size() > gc.size()) {
            fillSections(g);
            for (int j = 0; j < g->childCount(); ++j)
                if (g->child(j)->data(0, kCodeRole).toString() == code) {
                    g->setExpanded(true);
                    cxDBTreeList1->setCurrentItem(g->child(j));
                    return true;
                }
        }
    }
    // A section whose code does not begin with its group's.
    const auto row = master::ReadGroupRow(m_conn, code);
    // Reached only when the first pass fails, so the usual case is spared this extra read. A
    // section "40001" with parent "12" is then found under group "12". An unknown code, or a row
    // without a parent, ends in false.
    if (row && !row->parent.isEmpty())
        for (int i = 0; i < cxDBTreeList1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = cxDBTreeList1->topLevelItem(i);
            if (g->data(0, kCodeRole).toString() != row->parent)
                continue;
            fillSections(g);
            for (int j = 0; j < g->childCount(); ++j)
                if (g->child(j)->data(0, kCodeRole).toString() == code) {
                    g->setExpanded(true);
                    cxDBTreeList1->setCurrentItem(g->child(j));
                    return true;
                }
        }
    return false;
}

void TFGroupItem::followCurrent()
{
    QTreeWidgetItem* it = cxDBTreeList1->currentItem();
    // No current row leaves the last choice as it was.
    if (!it)
        return;
    // Having a parent is what makes a row a section. m_group then holds the parent's code, so a
    // chosen section has its group beside it.
    if (QTreeWidgetItem* parent = it->parent()) {
        m_item = it->data(0, kCodeRole).toString();
        m_group = parent->data(0, kCodeRole).toString();
        m_groupName = parent->text(1);
        Lbl_ItemName->setText(it->text(1));
        Lbl_GroupName->setText(m_groupName);
    } else {
        m_group = it->data(0, kCodeRole).toString();
        m_groupName = it->text(1);
        // An empty m_item is the sign the other methods read as "a group is chosen".
        m_item.clear();
        Lbl_GroupName->setText(m_groupName);
        Lbl_ItemName->clear();
    }
}

// Forgets the choice but leaves the tree's current row alone, so a row can look selected while
// deleting or renaming asks the user to pick one.
void TFGroupItem::clearChoice()
{
    Lbl_GroupName->clear();
    Lbl_ItemName->clear();
    m_group.clear();
    m_item.clear();
    cxDBTreeList1->setFocus();
}

void TFGroupItem::NewGroupClick()
{
    if (!mayChange(app::TI_Create))
        return;
    TFGroupItem_NE dlg(this, m_conn);
    dlg.FormType = ft_NewGroup;
    if (dlg.exec() != mrOk)
        return;
    const auto r = master::CreateGroup(m_conn, app::UserAccess, dlg.name(), dlg.NewGCode,
                                       dlg.picture(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "new group" << r.code << r.newCode;
    ShowMessages(r);
    // The new row exists in the tree only after this. The locate that follows runs with signals
    // on, so the new group also becomes the choice.
    refreshTree();
    if (r.done()) {
        cxDBTreeList1->setFocus();
        locate(r.newCode);
    }
}

void TFGroupItem::NewItemClick()
{
    if (!mayChange(app::TI_Create))
        return;
    TFGroupItem_NE dlg(this, m_conn);
    dlg.FormType = ft_NewItem;
    // The chosen group is only a proposal; the section is created under the group the dialog
    // returns.
    dlg.setGroupCode(m_group);
    if (dlg.exec() != mrOk)
        return;
    const auto r = master::CreateSection(m_conn, app::UserAccess, dlg.groupCode(), dlg.name(),
                                         dlg.picture(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "new section" << r.code << r.newCode;
    ShowMessages(r);
    refreshTree();
    cxDBTreeList1->setFocus();
    if (r.done())
        locate(r.newCode);
}

void TFGroupItem::DeleteClick()
{
    if (!mayChange(app::TI_Delete))
        return;
    if (Lbl_GroupName->text().isEmpty() && Lbl_ItemName->text().isEmpty()) {
        ShowInfoMessage(GroupTexts::PickToDelete);
        cxDBTreeList1->setFocus();
        refreshTree();
        return;
    }
    // With group "12" and section "12003" chosen, "12003" is deleted; with m_item empty it is
    // "12".
    const QString code = m_item.isEmpty() ? m_group : m_item;
    if (code.isEmpty()) {
        ShowInfoMessage(GroupTexts::PickToDeleteNoCode);
        cxDBTreeList1->setFocus();
        refreshTree();
        return;
    }
    // The question is handed over as a callback, so DeleteGroup decides whether and when it is
    // asked.
    const auto r = master::DeleteGroup(
        m_conn, app::UserAccess, code,
        [] {
            return ShowQuestionMessage(GroupTexts::DeleteSure, mtWarning, mbYes | mbNo) == mrYes;
        },
        objectName());
    // Ends silently and keeps the choice and the tree.
    if (r.kind == master::MasterResult::Kind::Invalid)
        return; // not Yes
    qCInfo(lcGoodsMaster).noquote() << "delete group" << code << r.code;
    ShowMessages(r);
    // value(0) gives an empty string when there are no messages, where at(0) would need at least
    // one. A read-only row is unchanged, so the tree is not read again.
    if (r.messages.value(0) == GroupTexts::ReadOnlyRow) {
        clearChoice();
        return;
    }
    // Must come before refreshTree, which would otherwise take the deleted code from m_item or
    // m_group and go looking for it.
    clearChoice();
    refreshTree();
}

void TFGroupItem::EditClick()
{
    if (!mayChange(app::TI_Edit))
        return;
    if (Lbl_GroupName->text().isEmpty() && Lbl_ItemName->text().isEmpty()) {
        ShowInfoMessage(GroupTexts::PickToRename);
        cxDBTreeList1->setFocus();
        return;
    }
    const QString code = m_item.isEmpty() ? m_group : m_item;
    master::GoodsPicture pic;
    master::PictureFile state = master::PictureFile::Ok;
    // Reads the row afresh instead of trusting the tree; a code no longer found ends the method
    // without a message.
    const auto row = master::ReadGroupRow(m_conn, code, &pic, &state);
    if (!row)
        return;
    if (row->readOnly) {
        ShowInfoMessage(GroupTexts::ReadOnlyRow);
        clearChoice();
        return;
    }
    // Only a notice: the name can still be changed.
    if (state == master::PictureFile::Unsupported)
        ShowInfoMessage(master::PictureTexts::CannotLoad);
    TFGroupItem_NE dlg(this, m_conn);
    if (m_item.isEmpty()) {
        dlg.FormType = ft_NewGroup;
    } else {
        dlg.FormType = ft_NewItem;
        dlg.setGroupCode(m_group);
        // Renaming does not move a section, so its group is shown but cannot be changed.
        dlg.LookupGroup->setEnabled(false);
    }
    dlg.cxGIName->setText(row->name);
    dlg.setPicture(pic);
    dlg.Renaming = true;
    if (dlg.exec() != mrOk)
        return;
    const auto r =
        master::RenameGroup(m_conn, app::UserAccess, code, dlg.name(), dlg.picture(), objectName());
    ShowMessages(r);
    // After a database error the choice stays, so F4 can be pressed again for the same row.
    if (r.kind == master::MasterResult::Kind::DbError)
        return;
    // The reverse of the order in DeleteClick: the code still exists, so the tree returns to the
    // renamed row before the choice is dropped.
    refreshTree();
    clearChoice();
}

bool TFGroupItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter and Down are consumed here, so Enter does not go on to the dialog's default
        // button.
        if (watched == Ed_SearchName && enter) {
            cxDBTreeList1->setFocus();
            return true;
        }
        if (watched == Ed_SearchName && k->key() == Qt::Key_Down) {
            Ed_SearchCode->setFocus();
            return true;
        }
        if (watched == Ed_SearchCode && (enter || k->key() == Qt::Key_Down)) {
            cxDBTreeList1->setFocus();
            return true;
        }
    }
    // By the time of the release the box has taken the key, so text() holds the new character; at
    // the press it would be one behind.
    if (event->type() == QEvent::KeyRelease &&
        (watched == Ed_SearchName || watched == Ed_SearchCode)) {
        auto* line = static_cast<QLineEdit*>(watched);
        // An emptied box leaves the tree where it is.
        if (!line->text().isEmpty()) {
            const auto row = watched == Ed_SearchName
                                 ? master::FindGroupByName(m_conn, line->text())
                                 : master::FindGroupByCode(m_conn, line->text());
            // Moving to the found row also changes the choice through followCurrent, so typing
            // here decides what F3 and F4 act on.
            if (row)
                locate(row->code);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFGroupItem::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_F2:
        // In a branch the function keys are swallowed without a message, matching the disabled
        // buttons.
        if (!branchLocked())
            ctrl ? NewItemClick() : NewGroupClick();
        return;
    case Qt::Key_F3:
        if (!branchLocked())
            DeleteClick();
        return;
    case Qt::Key_F4:
        if (!branchLocked())
            EditClick();
        return;
    case Qt::Key_Escape:
        // Closes with mrCancel, the same result as the back button.
        done(mrCancel);
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::goods::ui
