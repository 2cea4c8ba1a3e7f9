/*
 * Lets the user pick one goods basket from a searchable list while a second grid shows the lines
 * of the current one. Row changes, model resets and search text all lead to followBasket, which
 * rebuilds the line model for the basket then current. ConfirmClick stores the choice in
 * SelectedBasket and closes with mrOk; DefaultQty gives the quantity typed beside it. Closing goes
 * through done, which can also release the window.
 */
#include "app/ui/USearchBasket.h"

#include "app/UDM1.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/Teardown.h"
#include "common/ui/WidgetFactory.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::app {

namespace B = BasketTexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

namespace {

// Every key with at least one line, with the total of its lines.
GridSource basketSource()
{
    GridSource s;
    // The grouping sits in a subquery so that the outer columns can use KPrice like a plain
    // column. Lines of 2 at 500 and 1 at 300 give a basket total of 1300.
    s.from = db::SqlFragment(
        "(SELECT r.Row_Id, r.P_BasketName, r.Pos_KeyCode, SUM(b.K_Price * b.K_Qty) AS KPrice "
        "FROM Pos_Key_Redifinition r JOIN Pos_Basket b ON b.Pr_Row_Id = r.Row_Id GROUP BY "
        "r.Row_Id, r.P_BasketName, r.Pos_KeyCode) k");
    s.key = db::SqlFragment("k.Row_Id");
    s.columns = {
        GridColumn::of("KPrice", QStringLiteral("قیمت کل سبد "), "k.KPrice", ColumnKind::Money),
        GridColumn::of("P_BasketName", QStringLiteral("نام سبد "), "k.P_BasketName",
                       ColumnKind::Text),
        GridColumn::of("Pos_KeyCode", QStringLiteral("کلید سبد "), "k.Pos_KeyCode",
                       ColumnKind::Text),
        GridColumn::of("Row_Id", QStringLiteral("کد سبد "), "k.Row_Id", ColumnKind::Integer, true)};
    return s;
}

GridSource lineSource(qint64 basket)
{
    GridSource s;
    // The outer join keeps a line whose goods code has no KalaId row; its name is then null.
    s.from = db::SqlFragment("Pos_Basket b LEFT JOIN KalaId g ON g.K_Code = b.K_Code");
    s.where = db::SqlFragment("b.Pr_Row_Id = :Basket");
    s.key = db::SqlFragment("b.RowId");
    s.params = {{QStringLiteral("Basket"), basket}};
    GridColumn user =
        GridColumn::of("K_CodeUser", QStringLiteral("کد کاربر"), "g.K_CodeUser", ColumnKind::Text);
    user.visible = false;
    s.columns = {
        GridColumn::of("KPrice", QStringLiteral("جمع قیمت"), "b.K_Qty * b.K_Price",
                       ColumnKind::Money),
        GridColumn::of("K_Price", QStringLiteral("قیمت"), "b.K_Price", ColumnKind::Money, true),
        GridColumn::of("K_Qty", QStringLiteral("تعداد "), "b.K_Qty", ColumnKind::Quantity, true),
        GridColumn::of("K_Name1", QStringLiteral("نام کالا "), "g.K_Name1", ColumnKind::Text),
        GridColumn::of("K_Code", QStringLiteral("کد کالا"), "b.K_Code", ColumnKind::Text, true),
        user};
    return s;
}

} // namespace

// Runs while the object is still a whole TFSearchBasket. QObject deletes the child widgets later,
// when the members followBasket uses are already gone.
TFSearchBasket::~TFSearchBasket()
{
    tavrik::ui::DisconnectChildrenFrom(this);
}

// Without a connection the window uses FDM1's, so FDM1 must exist by then.
TFSearchBasket::TFSearchBasket(QWidget* AOwner, db::Connection* connection)
    : ListWindow(AOwner, connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FSearchBasket"));
    setWindowTitle(B::Caption);
    resize(640, 480);
    Ed_Search = makeSearchBox(QStringLiteral("جستجوی نام سبد کالا :"), "Ed_Search", 32767, 1);
    cxGridBasket = makeGrid("cxGridBasket", 2);
    cxGridLines = new tavrik::ui::GridView(this);
    cxGridLines->setObjectName(QStringLiteral("cxGridLines"));
    body()->addWidget(cxGridLines, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("تعداد پيش فرض :"), this));
    DefualtNum = tavrik::ui::MakeNumberBox(this, "DefualtNum");
    DefualtNum->setText(QStringLiteral("1"));
    bottom->addWidget(DefualtNum);
    bottom->addStretch();
    Btn_Ok = new QPushButton(QStringLiteral("تاييد"), this);
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
    Btn_Cancel = new QPushButton(QStringLiteral("انصراف"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    for (QPushButton* b : {Btn_Ok, Btn_Cancel}) {
        // Otherwise Enter in a field could press one of these buttons; listKey decides what Enter
        // does in the quantity box.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    body()->addLayout(bottom);

    m_baskets = setSource(basketSource(), 3);
    // A first model for basket 0, which stands for no basket; followBasket below replaces and
    // deletes it.
    m_lines = new tavrik::ui::PagedTableModel(m_conn, lineSource(0), this);
    cxGridLines->setGridModel(m_lines);
    ApplyDefaultGridStyle(this);
    m_baskets->goFirst();
    goFirstRow();
    // Called by hand because the signals that normally trigger it are connected only afterwards.
    followBasket();
    connect(cxGridBasket->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFSearchBasket::followBasket);
    connect(m_baskets, &QAbstractItemModel::modelReset, this, &TFSearchBasket::followBasket);
    // After the list window's own search: the lines follow the basket it leaves current.
    connect(Ed_Search, &QLineEdit::textChanged, this, &TFSearchBasket::followBasket);
    connect(cxGridBasket, &QAbstractItemView::doubleClicked, this, &TFSearchBasket::ConfirmClick);
    // Activating a row moves on to the quantity instead of confirming; Enter there confirms, as a
    // double click on the row does.
    connect(cxGridBasket, &tavrik::ui::GridView::rowActivated, this,
            [this] { DefualtNum->setFocus(); });
    connect(DefualtNum, &QLineEdit::editingFinished, this, &TFSearchBasket::checkQty);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFSearchBasket::ConfirmClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

std::optional<qint64> TFSearchBasket::currentBasket() const
{
    if (m_baskets->rowCount() == 0)
        return std::nullopt;
    return cxGridBasket->currentKey();
}

int TFSearchBasket::DefaultQty() const
{
    const auto n = DefualtNum->integer();
    // Empty, zero or negative input counts as 1. The cap is applied before the narrowing to int,
    // so 2500000 gives 1000000.
    return n && *n > 0 ? int(std::min<qint64>(*n, 1000000)) : 1;
}

void TFSearchBasket::checkQty()
{
    const auto n = DefualtNum->integer();
    // Only the lower bound is checked here; a number above a million stays in the box and is
    // capped by DefaultQty.
    if (!n || *n <= 0) {
        ShowInfoMessage(B::BadQty);
        DefualtNum->setText(QStringLiteral("1"));
    }
}

void TFSearchBasket::followBasket()
{
    const qint64 basket = currentBasket().value_or(0);
    auto* old = m_lines;
    m_lines = new tavrik::ui::PagedTableModel(m_conn, lineSource(basket), this);
    // The view gets the new model before the old one is deleted, so it never points at a deleted
    // model.
    cxGridLines->setGridModel(m_lines);
    delete old;
    m_lines->goFirst();
}

void TFSearchBasket::ConfirmClick()
{
    if (const auto b = currentBasket()) {
        // Set before done ends the dialog. With no current basket it keeps its value, and the
        // window closes as cancelled after the message.
        SelectedBasket = *b;
        done(mrOk);
        return;
    }
    ShowInfoMessage(B::NothingToPick);
    done(mrCancel);
}

void TFSearchBasket::done(int r)
{
    ListWindow::done(r);
    // Deletion is deferred because done is usually reached from a signal of one of the window's
    // own children, which must survive until that call returns.
    if (ReleaseOnClose)
        deleteLater();
}

bool TFSearchBasket::listKey(QObject* watched, QKeyEvent* k)
{
    if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_S) {
        ConfirmClick();
        return true;
    }
    if (watched == DefualtNum && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // A bad quantity is reported and reset to 1 first; the confirmation then goes ahead with
        // 1.
        checkQty();
        ConfirmClick();
        return true;
    }
    return false;
}

} // namespace tavrik::app
