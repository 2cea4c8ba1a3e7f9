/*
 * Lets the user pick an existing shareholder, person or personnel member whose data will start a
 * new record of another kind. The constructor builds a tab for each list except the hidden kind's,
 * and typing in the search box moves within the current tab's list without filtering it. Picking
 * works on whichever tab is current: ActiveList finds the view, currentRow its row, and the code
 * is read from that row. The confirm button, a double click and Enter in a list all end in Accept,
 * which stores PGSSelectedKind and PGSSelectedCode and then closes the dialog. Callers should read
 * those two only after the dialog was accepted.
 */
#include "persons/ui/UPGS_Code.h"

#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyList.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTabWidget>

namespace tavrik::persons::ui {

namespace {

// The threshold is warning, so the qCInfo lines below, which write record codes, stay silent
// unless a logging rule enables this category.
Q_LOGGING_CATEGORY(lcPicker, "tavrik.persons.picker", QtWarningMsg)

// Each level's code and name columns: 0 and 1 in every list.
constexpr int kPickCode = 0;
constexpr int kPickName = 1;

// The keys that show another level from any control: Ctrl+Page Down or Ctrl+Tab the next,
// Ctrl+Page Up or Ctrl+Shift+Tab the previous (an MDI frame may keep Ctrl+Tab for itself).
// 1, -1, or 0 for another key.
int levelStep(const QKeyEvent* k)
{
    // Only Ctrl is tested, so other modifiers may be held as well: Ctrl+Shift+Page Down still
    // gives 1.
    if (!(k->modifiers() & Qt::ControlModifier))
        return 0;
    switch (k->key()) {
    case Qt::Key_PageDown:
        return 1;
    case Qt::Key_PageUp:
    // Qt usually reports Shift+Tab as Key_Backtab; the Key_Tab case checks Shift itself for when
    // it arrives as a plain Tab.
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_Tab:
        return k->modifiers() & Qt::ShiftModifier ? -1 : 1;
    default:
        return 0;
    }
}

} // namespace

// The hidden level is the kind being created, so its list is not offered as a source. The
// visibility value narrows the persons list alone; the other two sources don't take it.
TFPGS_Code::TFPGS_Code(QWidget* owner, db::Connection& c, Level hidden, const QString& visibility)
    : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FPGS_Code"));
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral("جستجوي نام:"), this));
    SearchBox = new QLineEdit(this);
    SearchBox->setObjectName(QStringLiteral("SearchBox"));
    search->addWidget(SearchBox, 1);
    v->addLayout(search);
    cxGrid1 = new QTabWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    const auto makeList = [this](const char* name) {
        auto* g = new tavrik::ui::GridView(this);
        g->setObjectName(QString::fromLatin1(name));
        // The filter sees keys before the view does, which is how Enter accepts and the level keys
        // work while a list has focus.
        g->installEventFilter(this);
        connect(g, &QAbstractItemView::doubleClicked, this, &TFPGS_Code::Accept);
        return g;
    };
    G1L_Saham = makeList("G1L_Saham");
    G1L_Guys = makeList("G1L_Guys");
    G1L_Personnel = makeList("G1L_Personnel");
    // Only the levels shown read their lists.
    try {
        if (hidden != Saham) {
            cxGrid1->addTab(G1L_Saham, QStringLiteral("سهامدار"));
            open(G1L_Saham, new tavrik::ui::PagedTableModel(c, ShareholderPickSource(), this),
                 kPickCode);
        } else {
            // The view is already a child of the dialog; left out of the tabs and not hidden, it
            // would be shown loose over the layout.
            G1L_Saham->hide();
        }
        if (hidden != Guys) {
            cxGrid1->addTab(G1L_Guys, QStringLiteral("اشخاص"));
            // Persons open sorted by name, while the other two lists open sorted by code.
            open(G1L_Guys,
                 new tavrik::ui::PagedTableModel(c, PersonPickSource(c.engine(), visibility), this),
                 kPickName);
        } else {
            G1L_Guys->hide();
        }
        if (hidden != Personnel) {
            cxGrid1->addTab(G1L_Personnel, QStringLiteral("پرسنل"));
            open(G1L_Personnel, new tavrik::ui::PagedTableModel(c, PersonnelPickSource(), this),
                 kPickCode);
        } else {
            G1L_Personnel->hide();
        }
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    // The created kind's words, then the listed kinds'.
    QString created, listed;
    // With Guys hidden, the created word is "person" and the listed words are "shareholder or
    // personnel"; both the title and Label2 are filled from this pair.
    switch (hidden) {
    case Guys:
        created = QStringLiteral("شخص");
        listed = QStringLiteral("سهامدار يا پرسنل");
        break;
    case Saham:
        created = QStringLiteral("سهامدار");
        listed = QStringLiteral("شخص يا پرسنل");
        break;
    case Personnel:
        created = QStringLiteral("پرسنل");
        listed = QStringLiteral("شخص يا سهامدار");
        break;
    }
    setWindowTitle(QStringLiteral("برداشت اطلاعات براي ايجاد %1 جديد").arg(created));
    // Tells the user that picking from these lists gives the new record and its source the same
    // shared accounting codes; Label3 adds that anyone wanting separate codes should not use the
    // picker. The five arguments are matched by position, so the created word goes to %1, %3 and
    // %4 and the listed words to %2 and %5.
    Label2 = new QLabel(QStringLiteral("اگر اطلاعات مورد نياز براي ايجاد %1 جديد را از اين قسمت "
                                       "(%2) انتخاب نماييد براي ايجاد اين %3 ، کدهاي حسابداري  "
                                       "مشترک في مابين %4 و %5 بصورت يکسان ايجاد ميگردد ")
                            .arg(created, listed, created, created, listed),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label3 = new QLabel(
        QStringLiteral("در صورتي که تمايل داريد بـراي هر يک ، در  سرفصل هاي حسابداري مشترک کد "
                       "حسابداري مجزا ايجاد شود، از اين امکان استفاده ننماييد. لازم به تذکر است "
                       "که اگر کدهاي حسابداري بصورت مشترک ايجاد گردند گزارش صورتحساب در قسمتهاي "
                       "مختلف بصورت يکسان خواهد بود"),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    v->addWidget(cxGrid1, 1);
    v->addWidget(Label2);
    v->addWidget(Label3);
    auto* buttons = new QHBoxLayout();
    dxButton2 = tavrik::ui::MakeButton(this, "dxButton2", QStringLiteral("تاييد"));
    dxButton1 = tavrik::ui::MakeButton(this, "dxButton1", QStringLiteral("انصراف"));
    buttons->addWidget(dxButton2);
    buttons->addWidget(dxButton1);
    buttons->addStretch();
    v->addLayout(buttons);
    resize(640, 480);
    app::ApplyDefaultGridStyle(this);
    connect(dxButton2, &QPushButton::clicked, this, &TFPGS_Code::Accept);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for the user's typing only, so setting the text from code would not move
    // the list.
    connect(SearchBox, &QLineEdit::textEdited, this, &TFPGS_Code::locate);
    // Connected after the tabs are added, so the change signal from the first addTab is not
    // logged.
    connect(cxGrid1, &QTabWidget::currentChanged, this, [this] {
        qCInfo(lcPicker).noquote() << "level" << (ActiveList() ? ActiveList()->objectName() : "")
                                   << "current" << CurrentCode();
    });
    SearchBox->installEventFilter(this);
    SearchBox->setFocus();
    qCInfo(lcPicker).noquote() << "picker opened levels" << cxGrid1->count() << "current"
                               << CurrentCode();
}

// Sorts before the first row is made current, so the starting row is the first in that order. An
// empty list gets no current row. The models passed in have the dialog as their parent and are
// deleted with it.
void TFPGS_Code::open(tavrik::ui::GridView* view, tavrik::ui::PagedTableModel* model,
                      int sortColumn)
{
    model->setSort(sortColumn, Qt::AscendingOrder);
    view->setGridModel(model);
    if (model->rowCount() > 0)
        view->setCurrentIndex(model->index(0, kPickName));
}

// Null when there is no tab at all, so callers check it before use.
tavrik::ui::GridView* TFPGS_Code::ActiveList() const
{
    return qobject_cast<tavrik::ui::GridView*>(cxGrid1->currentWidget());
}

// Gives -1 for a missing view or model or an empty list. When there are rows but none is current
// it gives 0, so confirming then takes the first row.
int TFPGS_Code::currentRow(tavrik::ui::GridView* view) const
{
    if (!view || !view->gridModel() || view->gridModel()->rowCount() == 0)
        return -1;
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : 0;
}

// Empty when the active list has no row to offer; otherwise the code without surrounding spaces.
QString TFPGS_Code::CurrentCode() const
{
    tavrik::ui::GridView* view = ActiveList();
    const int row = currentRow(view);
    return row < 0 ? QString() : view->gridModel()->rawValue(row, kPickCode).toString().trimmed();
}

// Blank text leaves the current row where it is. Trimming serves that test alone: the search gets
// the text as typed, spaces included.
void TFPGS_Code::locate(const QString& text)
{
    tavrik::ui::GridView* view = ActiveList();
    if (!view || text.trimmed().isEmpty())
        return;
    // A database error is shown by the grid and moves nothing.
    if (view->locatePrefix(kPickName, text))
        qCInfo(lcPicker).noquote() << "located" << CurrentCode();
}

// Wraps round at both ends. Going back adds n - 1 instead of subtracting 1, which keeps the index
// from going negative: with 2 tabs, back from tab 0 gives (0 + 1) % 2 = 1. A single tab stays put.
void TFPGS_Code::nextLevel(bool forward)
{
    const int n = cxGrid1->count();
    if (n > 1)
        cxGrid1->setCurrentIndex((cxGrid1->currentIndex() + (forward ? 1 : n - 1)) % n);
}

// Stores the result and closes with QDialog::accept; an empty list shows a message naming its kind
// and keeps the dialog open. The result must be stored before accept(), since the caller may read
// it as soon as the dialog ends.
void TFPGS_Code::Accept()
{
    tavrik::ui::GridView* view = ActiveList();
    if (!view)
        return;
    const int row = currentRow(view);
    if (row < 0) {
        ShowInfoMessage(view == G1L_Saham  ? QStringLiteral("سهامداري وجود ندارد")
                        : view == G1L_Guys ? QStringLiteral("اشخاصي وجود ندارد")
                                           : QStringLiteral("پرسنلي وجود ندارد"));
        return;
    }
    PGSSelectedKind = view == G1L_Saham  ? QStringLiteral("SAHAM")
                      : view == G1L_Guys ? QStringLiteral("GUYS")
                                         : QStringLiteral("PERSONNEL");
    PGSSelectedCode = view->gridModel()->rawValue(row, kPickCode).toString().trimmed();
    qCInfo(lcPicker).noquote() << "picked" << PGSSelectedKind << PGSSelectedCode;
    accept();
}

// Catches the level keys when focus is on a control without the event filter, such as a button,
// from which an unused key travels up to the dialog.
void TFPGS_Code::keyPressEvent(QKeyEvent* e)
{
    if (const int step = levelStep(e)) {
        nextLevel(step > 0);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Serves the search box and the lists. Returning true stops the key there; an Enter let through
// could reach QDialog, which may press its default button.
bool TFPGS_Code::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (const int step = levelStep(k)) {
            nextLevel(step > 0);
            return true;
        }
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // From the search box, Enter or Down only moves focus to the list, so accepting takes a
        // second Enter there.
        if (watched == SearchBox && (enter || k->key() == Qt::Key_Down)) {
            if (tavrik::ui::GridView* view = ActiveList())
                view->setFocus();
            return true;
        }
        if (watched != SearchBox && enter) {
            Accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::persons::ui
