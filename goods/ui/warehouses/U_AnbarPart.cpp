/*
 * Shows the sections and shelves of one warehouse as a tree and runs the create, rename, delete
 * and select commands on its current row. RefreshTree reads the parts into m_nodes and gives each
 * tree item its index there; CurrentNode turns the current item back into a part, and the commands
 * start from that. Create, rename and delete go to the database and then read the tree again,
 * create and delete only when the answer is 1. AnbarId and AnbarName must be set before the first
 * show, because that is when the tree is loaded.
 */
#include "goods/ui/warehouses/U_AnbarPart.h"

#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "goods/ui/warehouses/U_AnbarPart_NE.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

using tavrik::ui::MakeButton;

namespace {
const QString kAnbarPartSource = QStringLiteral("F_AnbarPart");
}

TF_AnbarPart::TF_AnbarPart(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("F_AnbarPart"));
    setWindowTitle(QStringLiteral("بخش ها و قفسه هاي انبار"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    LbAnbarName = new QLabel(this);
    LbAnbarName->setObjectName(QStringLiteral("LbAnbarName"));
    cxTreeList1 = new QTreeWidget(this);
    cxTreeList1->setObjectName(QStringLiteral("cxTreeList1"));
    cxTreeList1->setColumnCount(2);
    cxTreeList1->setHeaderLabels({QStringLiteral("نام بخش"), QStringLiteral("كد بخش")});
    cxTreeList1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    cxTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click picks a node only on the selection page; on the maintenance page this handler
    // does nothing.
    connect(cxTreeList1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (PageControl1->currentWidget() == TB_Select)
            SelectClick();
    });

    PageControl1 = new QStackedWidget(this);
    TB_Creat = new QWidget(PageControl1);
    TB_Creat->setObjectName(QStringLiteral("TB_Creat"));
    BtnNew = MakeButton(TB_Creat, "BtnNew", QStringLiteral("جدید"), QStringLiteral("F2"));
    auto* menu = new QMenu(BtnNew);
    QAction* section = menu->addAction(QStringLiteral(" ايجاد بخش "));
    section->setObjectName(QStringLiteral("MnNewSection"));
    section->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* shelf = menu->addAction(QStringLiteral("ايجاد قفسه "));
    shelf->setObjectName(QStringLiteral("MnNewShelf"));
    shelf->setShortcut(QKeySequence(QStringLiteral("Ctrl+F2")));
    BtnNew->setMenu(menu);
    connect(section, &QAction::triggered, this, &TF_AnbarPart::NewSectionClick);
    connect(shelf, &QAction::triggered, this, &TF_AnbarPart::NewShelfClick);
    BtnDelete = MakeButton(TB_Creat, "BtnDelete", QStringLiteral("حذف "), QStringLiteral(" F3"));
    BtnEdit = MakeButton(TB_Creat, "BtnEdit", QStringLiteral("اصلاح "), QStringLiteral(" F4"));
    BtnBack = MakeButton(TB_Creat, "BtnBack", QStringLiteral("بازگشت "), QStringLiteral(" Esc"));
    connect(BtnDelete, &QPushButton::clicked, this, &TF_AnbarPart::DeleteClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TF_AnbarPart::RenameClick);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    {
        auto* h = new QHBoxLayout(TB_Creat);
        h->setContentsMargins(0, 0, 0, 0);
        for (QPushButton* b : {BtnNew, BtnDelete, BtnEdit})
            h->addWidget(b);
        h->addStretch(1);
        h->addWidget(BtnBack);
    }
    TB_Select = new QWidget(PageControl1);
    TB_Select->setObjectName(QStringLiteral("TB_Select"));
    BtnSelect = MakeButton(TB_Select, "BtnSelect", QStringLiteral("انتخـــــــــاب"));
    connect(BtnSelect, &QPushButton::clicked, this, &TF_AnbarPart::SelectClick);
    {
        auto* h = new QHBoxLayout(TB_Select);
        h->setContentsMargins(0, 0, 0, 0);
        h->addStretch(1);
        h->addWidget(BtnSelect);
    }
    PageControl1->addWidget(TB_Creat);
    PageControl1->addWidget(TB_Select);
    // The stack is held to the height of one button row, so that the tree takes all the remaining
    // space when the dialog grows.
    PageControl1->setFixedHeight(BtnNew->sizeHint().height() + 4);

    auto* main = new QVBoxLayout(this);
    main->addWidget(LbAnbarName);
    main->addWidget(cxTreeList1, 1);
    main->addWidget(PageControl1);
    resize(460, 420);

    // The keys work on either page.
    PreviewKeys(this);
    // This context narrows the shortcuts from the default, the whole window, to the widget with
    // the focus. Elsewhere in the dialog F2 and Ctrl+F2 then arrive as ordinary key presses, which
    // previewKey handles.
    section->setShortcutContext(Qt::WidgetShortcut);
    shelf->setShortcutContext(Qt::WidgetShortcut);
    app::ApplyDefaultGridStyle(this);
    ShowCreatePage();
}

void TF_AnbarPart::ShowCreatePage()
{
    PageControl1->setCurrentWidget(TB_Creat);
}

void TF_AnbarPart::ShowSelectPage()
{
    PageControl1->setCurrentWidget(TB_Select);
}

// The tree is loaded here and not in the constructor, because the caller fills AnbarId and
// AnbarName after construction. m_shown limits this to the first show, so showing the same dialog
// again keeps its tree and current row.
void TF_AnbarPart::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    LbAnbarName->setText(QStringLiteral("نام انبار : ") + AnbarName);
    RefreshTree();
    cxTreeList1->setFocus();
}

// Rebuilds m_nodes and the tree together and makes the part with the id `current` the current row.
// Without an id it tries to stay on the part that is current now.
void TF_AnbarPart::RefreshTree(std::optional<qint64> current)
{
    // The id has to be taken before m_nodes is replaced: the old items hold indexes into the old
    // list, which could point to other parts in the new one.
    if (!current)
        if (const auto n = CurrentNode())
            current = n->AP_ID;
    m_nodes = ReadWarehouseParts(m_conn, AnbarId);
    cxTreeList1->clear();
    QHash<qint64, QTreeWidgetItem*> sections;
    QTreeWidgetItem* select = nullptr;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const PartNode& n = m_nodes[i];
        // A shelf finds its section only if the section came earlier in m_nodes. With section 5
        // read first, a shelf whose AP_Under is 5 hangs below it; read the other way round, the
        // lookup gives null and the shelf becomes a top-level item.
        QTreeWidgetItem* parent = n.AP_Under ? sections.value(*n.AP_Under) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(cxTreeList1);
        item->setText(0, n.AP_Name);
        item->setText(1, QString::number(n.AP_ID));
        // The item keeps its position in m_nodes, not the part's id, so m_nodes must not be
        // reordered or changed without rebuilding the tree.
        item->setData(0, Qt::UserRole, qulonglong(i));
        if (!n.AP_Under)
            sections.insert(n.AP_ID, item);
        if (current && n.AP_ID == *current)
            select = item;
    }
    cxTreeList1->expandAll();
    // When the wanted part is gone or none was asked for, the first top-level item becomes
    // current, so only an empty tree leaves the commands without a node.
    if (!select && cxTreeList1->topLevelItemCount() > 0)
        select = cxTreeList1->topLevelItem(0);
    if (select)
        cxTreeList1->setCurrentItem(select);
}

// Returns a copy, so callers can go on using the part after RefreshTree has replaced m_nodes.
// Empty when no row is current or its index lies outside the list.
std::optional<PartNode> TF_AnbarPart::CurrentNode() const
{
    const QTreeWidgetItem* item = cxTreeList1->currentItem();
    if (!item)
        return std::nullopt;
    const auto i = size_t(item->data(0, Qt::UserRole).toULongLong());
    if (i >= m_nodes.size())
        return std::nullopt;
    return m_nodes[i];
}

// Common path of both create commands: the name dialog, then one procedure call, then a message
// chosen by its answer. `shelf` picks the dialog page, the texts and whether a parent section is
// sent.
void TF_AnbarPart::create(bool shelf)
{
    const std::optional<PartNode> current = CurrentNode();
    TF_AnbarPart_NE dlg(this, m_conn, AnbarId, AnbarName);
    dlg.ParentId = current ? current->AP_ID : 0;
    // A section is proposed only when the current row is one. With the cursor on section 5 the box
    // starts at 5; on a shelf below it, or with no row, the box starts blank and the user has to
    // choose.
    if (shelf)
        dlg.ShowPartPage(current && !current->AP_Under ? std::optional(current->AP_ID)
                                                       : std::nullopt);
    else
        dlg.ShowSectionPage();
    if (dlg.exec() != mrOk)
        return;
    db::StoredProc sp(m_conn, QStringLiteral("New_AnbarPart;1"));
    sp.param(QStringLiteral("A_Code")) = AnbarId;
    sp.param(QStringLiteral("AP_Name")) = dlg.TypedName();
    // A new section is sent with a null AP_Parent, in line with the tree, where a part without
    // AP_Under is a section.
    const std::optional<qint64> section = shelf ? dlg.ChosenSection() : std::nullopt;
    sp.param(QStringLiteral("AP_Parent")) =
        section ? db::Value(*section) : db::Value::null(db::Value::Type::Integer);
    try {
        sp.execProc();
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    // Only answer 1 reads the tree again, and it stays on the row that was current, not on the new
    // part. An answer not listed here shows no message.
    switch (sp.returnValue()) {
    case 1:
        ShowInfoMessage(shelf ? PartTexts::ShelfCreated : PartTexts::SectionCreated);
        RefreshTree();
        break;
    case -2:
        ShowInfoMessage(shelf ? PartTexts::ShelfDuplicate : PartTexts::SectionDuplicate);
        break;
    case -1:
        ShowInfoMessage(shelf ? PartTexts::ShelfFailed : PartTexts::SectionFailed);
        break;
    default:
        break;
    }
}

void TF_AnbarPart::NewSectionClick()
{
    create(false);
}

void TF_AnbarPart::NewShelfClick()
{
    create(true);
}

void TF_AnbarPart::RenameClick()
{
    const std::optional<PartNode> n = CurrentNode();
    if (!n) {
        ShowInfoMessage(PartTexts::NothingToRename);
        return;
    }
    TF_AnbarPart_NE dlg(this, m_conn, AnbarId, AnbarName);
    dlg.ParentId = n->AP_ID;
    // A shelf is renamed on the shelf page with its section shown but locked, since only the id
    // and the new name are passed on.
    if (n->AP_Under)
        dlg.ShowPartPage(n->AP_Under, n->AP_Name, false);
    else
        dlg.ShowSectionPage(n->AP_Name);
    if (dlg.exec() != mrOk)
        return;
    try {
        if (RenameWarehousePart(m_conn, n->AP_ID, dlg.TypedName()))
            ShowInfoMessage(PartTexts::Renamed);
    } catch (const db::DbError& e) {
        // A name already in use is recognised by the name of the violated constraint, so renaming
        // IX_AnbarPart in the database would lose this message. Other database errors are only
        // logged.
        if (e.constraint().compare(QStringLiteral("IX_AnbarPart"), Qt::CaseInsensitive) == 0)
            ShowInfoMessage(PartTexts::RenameDuplicate + e.nativeCode());
        app::LogFormError(kAnbarPartSource, e);
    }
    // Runs after a caught database error as well, so the tree shows what the database holds and
    // the cursor stays on the same part.
    RefreshTree(n->AP_ID);
}

void TF_AnbarPart::DeleteClick()
{
    const std::optional<PartNode> n = CurrentNode();
    if (!n) {
        ShowInfoMessage(PartTexts::NothingToDelete);
        return;
    }
    if (ShowQuestionMessage(PartTexts::AskDelete, mtWarning) != mrYes)
        return;
    db::StoredProc sp(m_conn, QStringLiteral("Del_AnbarPart;1"));
    sp.param(QStringLiteral("AP_ID")) = n->AP_ID;
    try {
        sp.execProc();
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    // An empty text means that this answer has nothing to tell the user.
    const QString text = PartTexts::DeleteAnswer(sp.returnValue());
    if (!text.isEmpty())
        ShowInfoMessage(text);
    // After a shelf is deleted, its section becomes current. For a deleted section AP_Under is
    // empty, so RefreshTree looks for the old current id, no longer finds it and falls back to the
    // first top-level item.
    if (sp.returnValue() == 1)
        RefreshTree(n->AP_Under);
}

// Closes with OK and leaves the row current, so the caller can still read it through CurrentNode.
// The shelf check applies to K_Assign only; with K_select any node will do.
void TF_AnbarPart::SelectClick()
{
    const std::optional<PartNode> n = CurrentNode();
    if (!n) {
        ShowInfoMessage(PartTexts::NothingToSelect);
        return;
    }
    if (KindForm == K_Assign && !AssignablePart(*n)) {
        ShowInfoMessage(PartTexts::PickAShelf);
        return;
    }
    done(mrOk);
}

// Returns true when the key was one of the commands, which tells both callers not to pass it on.
bool TF_AnbarPart::previewKey(QKeyEvent* e)
{
    if (IsKey(e, Qt::Key_F2, Qt::ControlModifier))
        NewShelfClick();
    else if (IsKey(e, Qt::Key_F2))
        NewSectionClick();
    else if (IsKey(e, Qt::Key_F3))
        DeleteClick();
    else if (IsKey(e, Qt::Key_F4))
        RenameClick();
    else
        return false;
    return true;
}

void TF_AnbarPart::keyPressEvent(QKeyEvent* e)
{
    if (!previewKey(e))
        QDialog::keyPressEvent(e);
}

bool TF_AnbarPart::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && previewKey(static_cast<QKeyEvent*>(e)))
        return true;
    // Enter picks the current node on the selection page. It is consumed here because QDialog
    // would otherwise answer it by clicking its default button.
    if (o == cxTreeList1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            PageControl1->currentWidget() == TB_Select) {
            SelectClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
