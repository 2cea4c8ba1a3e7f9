/*
 * Shows the sector goods linked to one master goods in a grid and lets the user create, re-rate,
 * unlink or link them. The caller sets MasterKalaCode before the dialog is shown, because the
 * first show reads the master and fills the grid. An action checks its right, gathers input from
 * another dialog, the current row or both, hands the change to the sector functions on the shared
 * connection and then reloads the grid. New_Code carries a created or picked code into that
 * reload.
 */
#include "goods/ui/sector/UKalaSector.h"

#include "app/Access.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/sector/UKalaSector_NE.h"
#include "goods/ui/sector/UtreeListOfKala.h"
#include "platform/db/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSector, "tavrik.goods.sector", QtWarningMsg)

namespace tavrik::goods::ui {

namespace {
// Tells the user about a refusal itself, so a caller only has to return when the answer is false.
bool sectorRight(app::TypeAmaliat bit)
{
    if (app::UserAccess.F_SectorKala.contains(bit))
        return true;
    ShowInfoMessage(master::NoRightText);
    return false;
}
} // namespace

// Builds widgets and key bindings only. MasterKalaCode is still empty here, so nothing is read
// from the database until showEvent.
TFKalaSector::TFKalaSector(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FKalaSector"));
    setWindowTitle(QStringLiteral("تعريف کالاي جزء"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    KalaName = tavrik::ui::MakeShownBox(this, "KalaName", false);
    UnitName = tavrik::ui::MakeShownBox(this, "UnitName", false);
    GrdSector = new QTableView(this);
    GrdSector->setObjectName(QStringLiteral("GrdSector"));
    GrdSector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdSector->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdSector->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdSector->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_model = new QStandardItemModel(this);
    // The column order is a contract: RefreshList appends rate, name, code, and currentSector
    // reads the rate from column 0 and the code from column 2.
    m_model->setHorizontalHeaderLabels({QStringLiteral("نرخ تبديل"),
                                        QStringLiteral("نام کالاي جزء"),
                                        QStringLiteral("کد کالاي جزء")});
    GrdSector->setModel(m_model);
    HeaderBar = new QTabBar(this);
    HeaderBar->setObjectName(QStringLiteral("HeaderBar"));
    HeaderBar->setFocusPolicy(Qt::NoFocus);
    HeaderBar->setExpanding(true);
    // The position of a caption selects the case in the handler below: 0 links, 1 edits, 2
    // deletes, 3 creates. Reorder both together, or a click on "F2" would run another action.
    for (const char* t :
         {" F5 = ارتباط با کالاي موجود", "F4 = اصــــلاح", " F3 = حذف کالا", " F2 = کالاي جديد"})
        HeaderBar->addTab(QString::fromUtf8(t));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("کالاي عمده :"), this));
    top->addWidget(KalaName, 3);
    top->addWidget(UnitName, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(GrdSector, 1);
    main->addWidget(HeaderBar);
    resize(720, 420);
    // tabBarClicked fires even for the tab that is already current, so the same action can be run
    // twice in a row; currentChanged would stay silent. A click beside the tabs gives -1, which no
    // case matches.
    connect(HeaderBar, &QTabBar::tabBarClicked, this, [this](int i) {
        switch (i) {
        case 0:
            LinkClick();
            break;
        case 1:
            EditClick();
            break;
        case 2:
            DeleteClick();
            break;
        case 3:
            NewClick();
            break;
        }
    });
    const auto key = [this](int k, void (TFKalaSector::*fn)()) {
        auto* s = new QShortcut(QKeySequence(k), this);
        connect(s, &QShortcut::activated, this, fn);
    };
    key(Qt::Key_F2, &TFKalaSector::NewClick);
    key(Qt::Key_F3, &TFKalaSector::DeleteClick);
    key(Qt::Key_F4, &TFKalaSector::EditClick);
    key(Qt::Key_F5, &TFKalaSector::LinkClick);
    app::ApplyDefaultGridStyle(this);
}

void TFKalaSector::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    // Set before the reading, so a later show neither reads again nor repeats the error report
    // after a failure.
    m_shown = true;
    try {
        const sector::MasterGoods m = sector::ReadMasterGoods(m_conn, MasterKalaCode);
        KalaName->setText(m.K_Name1);
        UnitName->setText(m.UnitName);
        // A unit given by the caller wins; 0 means none was given, and the master's own unit is
        // used.
        if (MasterU_Code == 0)
            MasterU_Code = m.U_Code1;
        RefreshList();
    } catch (const db::DbError& err) {
        app::ReportUnhandledException(err);
    }
    GrdSector->setFocus();
}

// Rebuilds all rows and restores the selection by goods code, since row numbers may shift. A row
// that was current wins: with A current and New_Code = C, A stays selected; with no current row, C
// is selected if listed.
void TFKalaSector::RefreshList()
{
    // Must be read before the rows are removed, because emptying the model also loses the current
    // index.
    const QString keep = currentSector();
    m_model->removeRows(0, m_model->rowCount());
    for (const sector::SectorLink& l : sector::SectorLinksOf(m_conn, MasterKalaCode)) {
        m_model->appendRow({new QStandardItem(l.SectorRate.toString()),
                            new QStandardItem(l.SectorName), new QStandardItem(l.SectorCode)});
        if (l.SectorCode == keep || (keep.isEmpty() && l.SectorCode == New_Code))
            GrdSector->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
    }
    // Neither code was found, for example after the current row was unlinked, so the first row is
    // taken and the F3 and F4 actions still have a target.
    if (!GrdSector->currentIndex().isValid() && m_model->rowCount() > 0)
        GrdSector->setCurrentIndex(m_model->index(0, 0));
    qCInfo(lcSector).noquote() << "sector list" << MasterKalaCode << "rows" << m_model->rowCount();
}

int TFKalaSector::RowCount() const
{
    return m_model->rowCount();
}

// An empty result means no row is current. The rate is the text shown in the grid, and the
// caller's string is left alone when there is no row.
QString TFKalaSector::currentSector(QString* rate) const
{
    const QModelIndex i = GrdSector->currentIndex();
    if (!i.isValid())
        return {};
    if (rate)
        *rate = m_model->item(i.row(), 0)->text();
    return m_model->item(i.row(), 2)->text();
}

void TFKalaSector::NewClick()
{
    if (!sectorRight(app::FA_New))
        return;
    TFKalaSector_NE d(this, m_conn, MasterU_Code);
    d.SelectedKalaName = KalaName->text();
    d.KindForm = 0;
    if (d.exec() != QDialog::Accepted)
        return;
    // The entry is read after exec() has returned, which works because the form lives on the stack
    // and keeps its widgets until the method ends.
    const sector::MasterResult r =
        sector::CreateSectorGoods(m_conn, MasterKalaCode, d.entry(), objectName());
    qCInfo(lcSector).noquote() << "new sector" << r.newCode << "answer" << r.code << r.done();
    if (r.done()) {
        New_Code = r.newCode;
        RefreshList();
    }
    ShowMessages(r);
}

void TFKalaSector::EditClick()
{
    if (!sectorRight(app::FA_Edit))
        return;
    QString rate;
    const QString code = currentSector(&rate);
    if (code.isEmpty())
        return;
    TFKalaSector_NE d(this, m_conn, MasterU_Code);
    d.SelectedKalaName = KalaName->text();
    d.KindForm = 1;
    // Fills the form from the stored goods and the grid's rate, and locks everything but the rate;
    // hence only the rate is passed on below.
    d.FillFrom(code, rate);
    if (d.exec() != QDialog::Accepted)
        return;
    Quantity q;
    // The form has already accepted this entry through the same check, so the returned text is
    // ignored and the call serves to get the rate as a Quantity.
    sector::CheckSectorEntry(d.entry(), &q);
    const sector::MasterResult r =
        sector::ChangeSectorRate(m_conn, MasterKalaCode, code, q, objectName());
    qCInfo(lcSector).noquote() << "sector rate" << code << q.toString() << r.done();
    ShowMessages(r);
    RefreshList();
}

void TFKalaSector::DeleteClick()
{
    if (!sectorRight(app::FA_Del))
        return;
    const QString code = currentSector();
    if (code.isEmpty())
        return;
    // Any answer other than 6 leaves the link as it is.
    if (ShowQuestionMessage(sector::SectorText::UnlinkQuestion) != 6)
        return;
    const sector::MasterResult r =
        sector::UnlinkSectorGoods(m_conn, MasterKalaCode, code, objectName());
    if (r.done())
        RefreshList();
    ShowMessages(r);
}

// Runs in three stages: pick an existing goods, check its unit against the master's, then ask for
// the rate. Leaving at any stage returns before LinkSectorGoods, so no link is written.
void TFKalaSector::LinkClick()
{
    if (!sectorRight(app::FA_View))
        return;
    TFtreeListOfKala picker(this, m_conn);
    picker.ShowFormType.CanSelectedType = Kala_Only;
    picker.SetStartPage(QStringLiteral("KALA_ONLY"));
    if (picker.exec() != QDialog::Accepted)
        return;
    New_Code = picker.Selected_KalaOnly().K_code;
    if (New_Code.isEmpty())
        return;
    // Checked before the rate form opens, because that form locks the unit of an existing goods
    // and the user could not correct it there.
    const QString why = sector::CheckLinkUnit(m_conn, MasterU_Code, New_Code);
    if (!why.isEmpty()) {
        ShowInfoMessage(why);
        return;
    }
    TFKalaSector_NE d(this, m_conn, MasterU_Code);
    d.SelectedKalaName = KalaName->text();
    d.KindForm = 2;
    // There is no link yet and so no rate to show; the box starts empty and must be typed.
    d.FillFrom(New_Code, {});
    if (d.exec() != QDialog::Accepted)
        return;
    Quantity q;
    sector::CheckSectorEntry(d.entry(), &q);
    const sector::MasterResult r =
        sector::LinkSectorGoods(m_conn, MasterKalaCode, New_Code, q, objectName());
    qCInfo(lcSector).noquote() << "link sector" << New_Code << "answer" << r.code;
    if (r.done())
        RefreshList();
    ShowMessages(r);
}

} // namespace tavrik::goods::ui
