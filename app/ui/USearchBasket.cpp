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

TFSearchBasket::~TFSearchBasket()
{
    tavrik::ui::DisconnectChildrenFrom(this);
}

TFSearchBasket::TFSearchBasket(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FSearchBasket"));
    setWindowTitle(B::Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("جستجوی نام سبد کالا :"), this));
    Ed_Search = new QLineEdit(this);
    Ed_Search->setObjectName(QStringLiteral("Ed_Search"));
    search->addWidget(Ed_Search);
    lay->addLayout(search);
    cxGridBasket = new tavrik::ui::GridView(this);
    cxGridBasket->setObjectName(QStringLiteral("cxGridBasket"));
    lay->addWidget(cxGridBasket, 2);
    cxGridLines = new tavrik::ui::GridView(this);
    cxGridLines->setObjectName(QStringLiteral("cxGridLines"));
    lay->addWidget(cxGridLines, 1);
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
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    lay->addLayout(bottom);

    m_baskets = new tavrik::ui::PagedTableModel(m_conn, basketSource(), this);
    m_baskets->setSort(3, Qt::AscendingOrder);
    cxGridBasket->setGridModel(m_baskets);
    m_lines = new tavrik::ui::PagedTableModel(m_conn, lineSource(0), this);
    cxGridLines->setGridModel(m_lines);
    ApplyDefaultGridStyle(this);
    m_baskets->goFirst();
    if (m_baskets->rowCount() > 0)
        cxGridBasket->setCurrentIndex(m_baskets->index(0, 0));
    followBasket();

    connect(cxGridBasket->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFSearchBasket::followBasket);
    connect(m_baskets, &QAbstractItemModel::modelReset, this, &TFSearchBasket::followBasket);
    connect(Ed_Search, &QLineEdit::textChanged, this, &TFSearchBasket::applySearch);
    connect(cxGridBasket, &QAbstractItemView::doubleClicked, this, &TFSearchBasket::ConfirmClick);
    connect(cxGridBasket, &tavrik::ui::GridView::rowActivated, this,
            [this] { DefualtNum->setFocus(); });
    connect(DefualtNum, &QLineEdit::editingFinished, this, &TFSearchBasket::checkQty);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFSearchBasket::ConfirmClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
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
    return n && *n > 0 ? int(std::min<qint64>(*n, 1000000)) : 1;
}

void TFSearchBasket::checkQty()
{
    const auto n = DefualtNum->integer();
    if (!n || *n <= 0) {
        ShowInfoMessage(B::BadQty);
        DefualtNum->setText(QStringLiteral("1"));
    }
}

void TFSearchBasket::applySearch()
{
    const QString t = Ed_Search->text().trimmed();
    if (t.isEmpty())
        m_baskets->clearFilters();
    else
        m_baskets->setColumnFilter(1, tavrik::ui::Match::Contains, t);
    m_baskets->goFirst();
    if (m_baskets->rowCount() > 0)
        cxGridBasket->setCurrentIndex(m_baskets->index(0, 0));
    followBasket();
}

void TFSearchBasket::followBasket()
{
    const qint64 basket = currentBasket().value_or(0);
    auto* old = m_lines;
    m_lines = new tavrik::ui::PagedTableModel(m_conn, lineSource(basket), this);
    cxGridLines->setGridModel(m_lines);
    delete old;
    m_lines->goFirst();
}

void TFSearchBasket::ConfirmClick()
{
    if (const auto b = currentBasket()) {
        SelectedBasket = *b;
        done(mrOk);
        return;
    }
    ShowInfoMessage(B::NothingToPick);
    done(mrCancel);
}

void TFSearchBasket::done(int r)
{
    QDialog::done(r);
    if (ReleaseOnClose)
        deleteLater();
}

bool TFSearchBasket::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (k->key() == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_S) {
            ConfirmClick();
            return true;
        }
        if (watched == Ed_Search && (enter || k->key() == Qt::Key_Down)) {
            cxGridBasket->setFocus();
            return true;
        }
        if (watched == Ed_Search && k->key() == Qt::Key_Delete) {
            Ed_Search->clear();
            return true;
        }
        if (watched == DefualtNum && enter) {
            checkQty();
            ConfirmClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::app
