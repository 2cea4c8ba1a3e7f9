/*
 * Lets the user keep extra price pairs for goods: a filtered goods list on one side, the pairs of
 * the current item on the other. ApplyFilter builds the goods model, a row change sets m_code in
 * currentGoodsChanged, and loadPairs fills the price table for that code. Adding, editing and
 * deleting write to the database at once and then read the pairs again, so the table shows what is
 * stored. An empty m_code means that no item is current, and m_loading marks the time when the
 * table is filled by code and not by the user.
 */
#include "goods/ui/prices/UKalaPrices.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

using tavrik::ui::MakeButton;

// Builds the widgets and connects them, but reads no goods itself. The first ApplyFilter runs from
// the callback given to PriceWindowReady at the end, so everything it touches must exist by then.
TFKalaPrices::TFKalaPrices(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FKalaPrices"));
    setWindowTitle(PriceTexts::PairsCaption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto* goods = new QGroupBox(QStringLiteral("لیست کالاها"), this);
    Lookups = new GoodsLookups(goods, m_conn);
    BtnFilter = MakeButton(goods, "BtnFilter", QStringLiteral("فيلتر گذاري = F6"));
    BtnClear = MakeButton(goods, "BtnClear", QStringLiteral("حذف فيلتر = F5"));
    EdName = tavrik::ui::MakeTextBox(goods, "EdName", 100);
    EdCode = tavrik::ui::MakeTextBox(goods, "EdCode", 30);
    BtnImport = new QToolButton(goods);
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    BtnImport->setText(QStringLiteral("Excel"));
    BtnImport->setToolTip(QStringLiteral("فراخواني ليست اشخاص از فايل اکسل"));
    GridKala = new tavrik::ui::GridView(goods);
    GridKala->setObjectName(QStringLiteral("GridKala"));
    GridKala->setEditTriggers(QAbstractItemView::NoEditTriggers);
    {
        auto* g = new QGridLayout(goods);
        g->addWidget(Lookups->LblGroup, 0, 0);
        g->addWidget(Lookups->CbGroup, 0, 1);
        g->addWidget(Lookups->LblSection, 1, 0);
        g->addWidget(Lookups->CbSection, 1, 1);
        g->addWidget(Lookups->LblMaker, 2, 0);
        g->addWidget(Lookups->CbMaker, 2, 1);
        g->addWidget(BtnFilter, 0, 2);
        g->addWidget(BtnClear, 1, 2);
        g->addWidget(BtnImport, 2, 2);
        g->addWidget(new QLabel(QStringLiteral("جستجوي نام کالا :"), goods), 3, 0);
        g->addWidget(EdName, 3, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("جستجوي کد کالا :"), goods), 4, 0);
        g->addWidget(EdCode, 4, 1, 1, 2);
        g->addWidget(GridKala, 5, 0, 1, 3);
    }
    auto* prices = new QGroupBox(QStringLiteral("لیست قیمت کالا"), this);
    LCode = new QLabel(prices);
    LCode->setObjectName(QStringLiteral("LCode"));
    LName = new QLabel(prices);
    LName->setObjectName(QStringLiteral("LName"));
    LName->setStyleSheet(QStringLiteral("color: #0040a0; font-weight: bold;"));
    // Column 0 holds the delete button, 1 the consumer price and 2 the single-item price.
    // loadPairs, pairEdited and DeleteRow use these numbers directly, so a new column order must
    // be carried through all of them.
    GridPrices = new QTableWidget(0, 3, prices);
    GridPrices->setObjectName(QStringLiteral("GridPrices"));
    GridPrices->setHorizontalHeaderLabels({QStringLiteral("حذف"), QStringLiteral("قیمت مصرف کننده"),
                                           QStringLiteral("قیمت فروش تکی")});
    GridPrices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Comes after the call that stretches every column, as that call would otherwise undo this
    // exception for the narrow delete column.
    GridPrices->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Cx_FOPrice = tavrik::ui::MakeMoneyBox(prices, "Cx_FOPrice");
    Cx_MPrice = tavrik::ui::MakeMoneyBox(prices, "Cx_MPrice");
    Sp_New = MakeButton(prices, "Sp_New", QStringLiteral("+"));
    {
        auto* v = new QVBoxLayout(prices);
        auto* head = new QHBoxLayout;
        head->addWidget(LCode);
        head->addWidget(LName, 1);
        v->addLayout(head);
        v->addWidget(GridPrices, 1);
        auto* add = new QGridLayout;
        add->addWidget(new QLabel(QStringLiteral("قیمت فروش تکی :"), prices), 0, 0);
        add->addWidget(Cx_FOPrice, 0, 1);
        add->addWidget(new QLabel(QStringLiteral("قیمت مصرف کننده :"), prices), 1, 0);
        add->addWidget(Cx_MPrice, 1, 1);
        add->addWidget(Sp_New, 0, 2, 2, 1);
        v->addLayout(add);
    }
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("بازگشت   Esc"));
    auto* lay = new QVBoxLayout(this);
    auto* panels = new QHBoxLayout;
    panels->addWidget(goods, 3);
    panels->addWidget(prices, 2);
    lay->addLayout(panels, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnBack);
    lay->addLayout(bottom);
    resize(980, 640);

    connect(BtnFilter, &QPushButton::clicked, this, &TFKalaPrices::ApplyFilter);
    connect(BtnClear, &QPushButton::clicked, this, &TFKalaPrices::ClearFilter);
    Lookups->useTextBoxes(EdName, EdCode, [this] { ApplyFilter(); });
    connect(BtnImport, &QToolButton::clicked, this, &TFKalaPrices::ImportClick);
    connect(Sp_New, &QPushButton::clicked, this, &TFKalaPrices::AddClick);
    // Closing accepts in every case: each change is already written when it is made, so there is
    // nothing to cancel.
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::accept);
    // cellChanged also fires when code puts an item in the table, which is why loadPairs raises
    // m_loading while it fills the rows.
    connect(GridPrices, &QTableWidget::cellChanged, this, &TFKalaPrices::pairEdited);
    PriceWindowReady(this, [this] {
        ApplyFilter();
        Cx_FOPrice->setFocus();
    });
}

TFKalaPrices::~TFKalaPrices() = default;

int TFKalaPrices::GoodsCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Reads the goods for the current filter into a new model and replaces the old one only when that
// read succeeds. After a database error the former list, its current row and its pairs stay as
// they were.
void TFKalaPrices::ApplyFilter()
{
    const GoodsFilter f = Lookups->filter(&m_conn, app::ActiveUserCode);
    tavrik::ui::GridSource src = ActiveGoodsSource(m_conn.engine(), f);
    // Name, shown code and goods code only.
    for (tavrik::ui::GridColumn& col : src.columns)
        col.visible = col.name == u"K_Name1" || col.name == u"K_UserCode" || col.name == u"K_Code";
    auto* model = new tavrik::ui::PagedTableModel(m_conn, src, this);
    try {
        model->goFirst();
    } catch (const db::DbError& e) {
        delete model;
        app::ReportUnhandledException(e);
        return;
    }
    // The grid moves to the new model before the old one is deleted, so that it is not left
    // pointing at a freed model.
    GridKala->setGridModel(model);
    delete m_model;
    m_model = model;
    // A Qt item view gets a new selection model with each new model, so this connection has to be
    // made again after every swap and not once in the constructor.
    connect(GridKala->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFKalaPrices::currentGoodsChanged);
    if (m_model->rowCount() > 0)
        GridKala->setCurrentIndex(m_model->index(0, src.columnIndex(QStringLiteral("K_Name1"))));
    // Needed for an empty list, where no row becomes current and no signal comes: it clears the
    // item shown before. With rows present the signal may already have loaded the same pairs.
    currentGoodsChanged();
}

void TFKalaPrices::ClearFilter()
{
    Lookups->clear();
    ApplyFilter();
}

// Takes the item from the grid's current row. With no current index the row is -1, so the code and
// both labels are emptied and loadPairs leaves an empty table.
void TFKalaPrices::currentGoodsChanged()
{
    const int row = GridKala->currentIndex().row();
    if (!m_model || row < 0 || row >= m_model->rowCount()) {
        m_code.clear();
        LCode->clear();
        LName->clear();
    } else {
        const auto& src = m_model->source();
        // The pairs are read and added by K_Code, not by the user's code that the grid also shows.
        m_code = m_model->rawValue(row, src.columnIndex(QStringLiteral("K_Code"))).toString();
        LCode->setText(m_code);
        LName->setText(m_model->displayText(row, src.columnIndex(QStringLiteral("K_Name1"))));
    }
    loadPairs();
}

// Rebuilds the whole price table from the database for m_code. Items and buttons of the former
// rows are destroyed, so callers must not use a cell pointer after this call.
void TFKalaPrices::loadPairs()
{
    m_loading = true;
    GridPrices->setRowCount(0);
    if (!m_code.isEmpty()) {
        try {
            const QList<PricePair> pairs = ReadPricePairs(m_conn, m_code);
            GridPrices->setRowCount(int(pairs.size()));
            for (int r = 0; r < pairs.size(); ++r) {
                auto* del = new QPushButton(QStringLiteral("حذف"), GridPrices);
                del->setFocusPolicy(Qt::NoFocus);
                // The button carries no row number. When clicked it looks for itself in column 0
                // and passes the row where it is found.
                connect(del, &QPushButton::clicked, this, [this, del] {
                    for (int i = 0; i < GridPrices->rowCount(); ++i)
                        if (GridPrices->cellWidget(i, 0) == del)
                            DeleteRow(i);
                });
                GridPrices->setCellWidget(r, 0, del);
                auto* consumer = new QTableWidgetItem(PriceBoxText(pairs[r].consumer));
                // The pair's row id travels in the consumer price cell. Both pairEdited and
                // DeleteRow read it from column 1, so it must stay on this item.
                consumer->setData(Qt::UserRole, qlonglong(pairs[r].rowId));
                GridPrices->setItem(r, 1, consumer);
                auto* single = new QTableWidgetItem(PriceBoxText(pairs[r].single));
                // Only the consumer price can be typed over in the table. A different single-item
                // price takes a new pair and the deletion of the old one.
                single->setFlags(single->flags() & ~Qt::ItemIsEditable);
                GridPrices->setItem(r, 2, single);
            }
        } catch (const db::DbError& e) {
            app::ReportUnhandledException(e);
        }
    }
    // Reached after a database error too, so later edits by the user are not ignored.
    m_loading = false;
}

// Stores a consumer price typed into the table. Changes made while loadPairs fills the rows, and
// changes in other columns, are passed over.
void TFKalaPrices::pairEdited(int row, int column)
{
    if (m_loading || column != 1)
        return;
    QTableWidgetItem* item = GridPrices->item(row, 1);
    const auto v = ParseCurrencyText(item->text());
    try {
        // As typed, without the add's checks; a text that is no amount changes nothing.
        if (v)
            SetPairConsumerPrice(m_conn, item->data(Qt::UserRole).toLongLong(), *v);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    // Runs whatever the outcome: an unreadable text or a failed write gives way to the stored
    // price, and an accepted one comes back in the usual format.
    loadPairs();
}

// Adds a pair for the current item from the two boxes; without a current item it does nothing.
void TFKalaPrices::AddClick()
{
    if (m_code.isEmpty())
        return;
    // A box that yields no amount is passed on as a default Currency, and CheckPricePair decides
    // whether the pair is acceptable.
    const Currency single = Cx_FOPrice->currency().value_or(Currency());
    const Currency consumer = Cx_MPrice->currency().value_or(Currency());
    const QString refusal = CheckPricePair(single, consumer);
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        Cx_MPrice->setFocus();
        return;
    }
    try {
        AddPricePair(m_conn, m_code, single, consumer);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        // Leaves before the boxes are cleared, so the typed amounts are still there for another
        // try.
        return;
    }
    loadPairs();
    Cx_FOPrice->clear();
    Cx_MPrice->clear();
    // Back to the first box for the next pair: Enter leads from here to the consumer price, and
    // Enter there adds again.
    Cx_FOPrice->setFocus();
}

void TFKalaPrices::DeleteRow(int row)
{
    QTableWidgetItem* item = GridPrices->item(row, 1);
    // A row outside the table has no item, and the test stops there without asking the question.
    if (!item || ShowQuestionMessage(PriceTexts::AskDelete) != mrYes)
        return;
    try {
        DeletePricePair(m_conn, item->data(Qt::UserRole).toLongLong());
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    loadPairs();
}

void TFKalaPrices::ImportClick()
{
    // The spreadsheet import of the exchange subsystem, on its page of discounts and prices.
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFImportExcel"), this, true,
                                        app::ImportArgs{.page = app::ImportArgs::Page::Discounts});
    auto* d = qobject_cast<QDialog*>(w);
    // A window that is not a dialog is not run and counts as not accepted. Only an accepted import
    // reads the goods again.
    const bool ok = d && d->exec() == QDialog::Accepted;
    w->deleteLater();
    if (ok)
        ApplyFilter();
}

// Handles the keys of the watched widgets. Ctrl+S, F6 and F5 are tested without regard to the
// widget; the later tests depend on where the focus is. Returning true keeps the key from the
// widget itself.
bool TFKalaPrices::eventFilter(QObject* o, QEvent* e)
{
    // ReadPriceKey gets the closing action for Esc. An escaped key is reported as handled, and an
    // event without a key goes to the base class.
    const PriceKey key = ReadPriceKey(e, [this] { accept(); });
    if (!key.key || key.escaped)
        return key.escaped || QDialog::eventFilter(o, e);
    QKeyEvent* k = key.key;
    const bool enter = key.enter;
    if (IsKey(k, Qt::Key_S, Qt::ControlModifier)) {
        // Nothing is left to store at this point, so Ctrl+S just closes the window; with an empty
        // goods list it shows a message and stays open.
        if (GoodsCount() > 0) {
            accept();
        } else {
            ShowInfoMessage(PriceTexts::NothingToSave);
            GridPrices->setFocus();
        }
        return true;
    }
    if (IsKey(k, Qt::Key_F6)) {
        ApplyFilter();
        return true;
    }
    if (IsKey(k, Qt::Key_F5)) {
        ClearFilter();
        return true;
    }
    if (enter && o == GridKala) {
        Cx_FOPrice->setFocus();
        return true;
    }
    if (enter && o == Cx_FOPrice) {
        Cx_MPrice->setFocus();
        return true;
    }
    if (enter && (o == Cx_MPrice || o == Sp_New)) {
        AddClick();
        return true;
    }
    if (enter && o == EdName) {
        GridKala->setFocus();
        return true;
    }
    if (o == EdCode && (enter || IsKey(k, Qt::Key_Down))) {
        GridKala->setFocus();
        return true;
    }
    if (o == EdCode && IsKey(k, Qt::Key_Up)) {
        EdName->setFocus();
        return true;
    }
    if (IsKey(k, Qt::Key_Delete) && (o == EdName || o == EdCode)) {
        // Delete empties the whole box instead of one character. The cast holds because only the
        // two line edits pass the test above.
        static_cast<QLineEdit*>(o)->clear();
        ApplyFilter();
        return true;
    }
    if (enter && Lookups->enterInBox(o))
        return true;
    if (enter && o == Lookups->CbMaker) {
        EdName->setFocus();
        return true;
    }
    if (enter && o == BtnBack) {
        accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
