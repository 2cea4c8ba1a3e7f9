/*
 * Keeps the sub-codes of one goods item, or searches the sub-codes of all goods, in one dialog of
 * two stacked pages. The constructor builds both pages but reads nothing; showEvent does the
 * reading, so the opener has to set KalaCode and KalaName before the window is shown. On the first
 * page an added or removed sub-code goes through the list functions and the list box is then read
 * again. On the second, two boxes steer the search and filter of one paged model.
 */
#include "goods/ui/list/UKalaOCode.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/list/GoodsOperations.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

namespace tavrik::goods::ui {

namespace T = list::OpTexts;
using tavrik::ui::MakeButton;

namespace {

// One row per sub-code, so an item with three sub-codes shows its name three times. The inner join
// leaves out goods without a sub-code.
tavrik::ui::GridSource allSubCodes(db::Engine engine)
{
    tavrik::ui::GridSource s;
    s.from = "KalaOCode O JOIN KalaId K ON K.K_Code = O.K_Code";
    s.key = engine == db::Engine::PostgreSQL ? db::SqlFragment("K.K_RowId")
                                             : db::SqlFragment("O.rowid");
    auto name = tavrik::ui::GridColumn::of("K_Name1", QStringLiteral("نام کالا"), "K.K_Name1",
                                           tavrik::ui::ColumnKind::Text);
    name.width = 300;
    name.searchable = true;
    auto code = tavrik::ui::GridColumn::of("K_Code", QStringLiteral("کد کالا"), "K.K_Code",
                                           tavrik::ui::ColumnKind::Text);
    // The goods code travels with each row but is neither shown nor marked searchable.
    code.visible = false;
    auto sub = tavrik::ui::GridColumn::of("K_OCode", QStringLiteral("کد فرعي"), "O.K_OCode",
                                          tavrik::ui::ColumnKind::Text, true);
    sub.width = 160;
    sub.searchable = true;
    // The order matters: showEvent sorts by index 0 (the name) and search() filters index 2 (the
    // sub-code). A column put in front of either shifts both.
    s.columns = {name, code, sub};
    return s;
}

} // namespace

TFKalaOCode::TFKalaOCode(QWidget* owner, db::Connection& c, Page page)
    : QDialog(owner), m_conn(c), m_page(page)
{
    setObjectName(QStringLiteral("FKalaOCode"));
    setWindowTitle(page == Tb_New ? T::SubCaption : T::SubListCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(620, 440);
    auto* v = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    v->addWidget(Pages, 1);

    auto* pNew = new QWidget(Pages);
    pNew->setObjectName(QStringLiteral("Tb_New"));
    auto* nv = new QVBoxLayout(pNew);
    auto* nf = new QFormLayout();
    L_Code = new QLabel(pNew);
    L_Code->setObjectName(QStringLiteral("L_Code"));
    L_Name = new QLabel(pNew);
    L_Name->setObjectName(QStringLiteral("L_Name"));
    nf->addRow(QStringLiteral("کد کالا :"), L_Code);
    nf->addRow(QStringLiteral("نام کالا :"), L_Name);
    nv->addLayout(nf);
    MSOCode = new QListWidget(pNew);
    MSOCode->setObjectName(QStringLiteral("MSOCode"));
    nv->addWidget(MSOCode, 1);
    auto* addRow = new QHBoxLayout();
    addRow->addWidget(new QLabel(QStringLiteral("کد جديد :"), pNew));
    Cx_KalaCode = tavrik::ui::MakeTextBox(pNew, "Cx_KalaCode", 30);
    Cx_KalaCode->setLayoutDirection(Qt::LeftToRight);
    addRow->addWidget(Cx_KalaCode, 1);
    BtnAdd = MakeButton(pNew, "BtnAdd", QStringLiteral("افزودن"));
    BtnRemove = MakeButton(pNew, "BtnRemove", QStringLiteral("حذف"), QStringLiteral("F3"));
    addRow->addWidget(BtnAdd);
    addRow->addWidget(BtnRemove);
    nv->addLayout(addRow);
    Pages->addWidget(pNew);

    auto* pSearch = new QWidget(Pages);
    pSearch->setObjectName(QStringLiteral("Tb_Search"));
    auto* sv = new QVBoxLayout(pSearch);
    auto* sf = new QHBoxLayout();
    sf->addWidget(new QLabel(QStringLiteral("نام کالا :"), pSearch));
    EdName = new QLineEdit(pSearch);
    EdName->setObjectName(QStringLiteral("EdName"));
    sf->addWidget(EdName, 2);
    sf->addWidget(new QLabel(QStringLiteral("کد فرعي :"), pSearch));
    EdSubCode = new QLineEdit(pSearch);
    EdSubCode->setObjectName(QStringLiteral("EdSubCode"));
    EdSubCode->setLayoutDirection(Qt::LeftToRight);
    sf->addWidget(EdSubCode, 1);
    sv->addLayout(sf);
    GridAll = new tavrik::ui::GridView(pSearch);
    GridAll->setObjectName(QStringLiteral("GridAll"));
    sv->addWidget(GridAll, 1);
    Pages->addWidget(pSearch);

    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("بازگشت   Esc"));
    v->addWidget(BtnBack, 0, Qt::AlignLeft);
    // The enum value is the stack index: pNew was added first (Tb_New = 0) and pSearch second
    // (Tb_Search = 1), so the two addWidget calls must keep that order.
    Pages->setCurrentIndex(page);
    connect(BtnAdd, &QPushButton::clicked, this, &TFKalaOCode::AddClick);
    connect(BtnRemove, &QPushButton::clicked, this, &TFKalaOCode::RemoveClick);
    connect(BtnBack, &QPushButton::clicked, this, [this] { done(mrOk); });
    // textEdited comes from the user's typing only, not from clear() or setText(), so emptying
    // EdName below does not start a second search.
    connect(EdName, &QLineEdit::textEdited, this, &TFKalaOCode::search);
    connect(EdSubCode, &QLineEdit::textEdited, this, [this] {
        EdName->clear();
        search();
    });
    // No event filter is installed in this constructor directly; the keys handled in eventFilter
    // depend on this call.
    PreviewKeys(this);
}

void TFKalaOCode::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    L_Code->setText(KalaCode);
    L_Name->setText(KalaName);
    // The item's own list is read again at each showing.
    if (m_page == Tb_New) {
        refresh();
        Cx_KalaCode->setFocus();
    } else {
        // The paged model is made once, at the first showing, and belongs to the dialog; later
        // showings keep it with its filters.
        if (!m_all) {
            m_all = new tavrik::ui::PagedTableModel(m_conn, allSubCodes(m_conn.engine()), this);
            m_all->setSort(0, Qt::AscendingOrder);
            GridAll->setGridModel(m_all);
        }
        EdName->setFocus();
    }
}

void TFKalaOCode::refresh()
{
    MSOCode->clear();
    MSOCode->addItems(list::SubCodesOf(m_conn, KalaCode));
    // A current row lets F3 work at once. With an empty list there is none, and RemoveClick
    // returns without asking.
    if (MSOCode->count() > 0)
        MSOCode->setCurrentRow(0);
}

void TFKalaOCode::search()
{
    if (!m_all)
        return;
    // The two boxes share one filter: each change replaces the other's.
    try {
        // A sub-code that is more than blanks wins over the name: " 12 " filters column 2 by "12",
        // while blanks alone fall through to the name search.
        if (!EdSubCode->text().trimmed().isEmpty()) {
            m_all->setSearch(QString());
            m_all->setColumnFilter(2, tavrik::ui::Match::Contains, EdSubCode->text().trimmed());
        } else {
            // Drops the column filter left by an earlier sub-code, which would otherwise still
            // narrow the name search.
            m_all->clearFilters();
            m_all->setSearch(EdName->text());
        }
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
}

void TFKalaOCode::AddClick()
{
    const list::SubCodeAnswer a =
        list::AddSubCode(m_conn, KalaCode, Cx_KalaCode->text(), objectName());
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    // After a database error the typed code stays in the box as it was.
    if (a.dbError)
        return;
    if (a.added) {
        refresh();
        Cx_KalaCode->clear();
    }
    // After a success the box is empty and ready for the next code; after a refusal the rejected
    // text is selected, so typing replaces it.
    Cx_KalaCode->setFocus();
    Cx_KalaCode->selectAll();
}

void TFKalaOCode::RemoveClick()
{
    if (!MSOCode->currentItem())
        return;
    if (ShowQuestionMessage(T::SureRemove, mtConfirmation) != mrYes)
        return;
    list::RemoveSubCode(m_conn, KalaCode, MSOCode->currentItem()->text());
    ShowInfoMessage(T::Removed);
    // Selects the first row again, so a second F3 aims at that row and not at the neighbour of the
    // removed one.
    refresh();
}

bool TFKalaOCode::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Esc ends with mrOk, as the back button does, instead of QDialog's own reject.
        if (IsKey(k, Qt::Key_Escape)) {
            done(mrOk);
            return true;
        }
        // Enter is consumed here; passed on, it could press the dialog's default button.
        if (enter && o == Cx_KalaCode) {
            AddClick();
            return true;
        }
        // Limited to the first page, since the list it removes from is hidden on the other.
        if (IsKey(k, Qt::Key_F3) && m_page == Tb_New) {
            RemoveClick();
            return true;
        }
        // Enter in either box, or Down in the sub-code box, moves to the grid. Down in the name
        // box is excluded because the next test sends it to the sub-code box.
        if ((o == EdName || o == EdSubCode) && (enter || k->key() == Qt::Key_Down) &&
            !(o == EdName && k->key() == Qt::Key_Down)) {
            GridAll->setFocus();
            return true;
        }
        if (o == EdName && k->key() == Qt::Key_Down) {
            EdSubCode->setFocus();
            return true;
        }
        // Delete empties the whole box, not one character. clear() does not emit textEdited, so
        // the search is run by hand.
        if ((o == EdName || o == EdSubCode) && k->key() == Qt::Key_Delete) {
            static_cast<QLineEdit*>(o)->clear();
            search();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
