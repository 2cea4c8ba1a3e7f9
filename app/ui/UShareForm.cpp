/*
 * Builds one modal dialog out of a stack of small input pages and routes its keys, its closing and
 * its data requests to the page on show. The constructor creates the pages and styles their
 * tables; a caller then picks a page, and the first show installs the key filters and prepares
 * that page. From then on a key reaches the dialog's own shortcuts first, then the page, then the
 * Enter actions registered per widget. The static pickers are replaceable functions, so tests or
 * other windows can stand in for them.
 */
#include "app/ui/UShareForm.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/ui/LabelReport.h"
#include "app/ui/U_PrintLabel_NE.h"
#include "common/Dialogs.h"
#include "common/ui/Teardown.h"
#include "database/procedures/shared_lists.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrik::app {

// With QT_LOGGING_RULES=tavrik.shareform.info=true the page shown and how the dialog closes
// are written, for the tests of the real program.
Q_LOGGING_CATEGORY(lcShareForm, "tavrik.shareform", QtWarningMsg)

using db::Query;
namespace T = ShareTexts;

namespace {

bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The least picker of the accounting subsystem's voucher search: the non-final vouchers of a
// set, newest first.
QString pickNonFinalVoucher(QWidget* owner, db::Connection& c, int sanadKind)
{
    // There is no OK button: activating a row accepts, and any other way out yields an empty
    // string. An empty table gives an empty list with no current item, which also ends as an empty
    // string.
    QDialog d(owner);
    d.setObjectName(QStringLiteral("FFindSanad"));
    d.setWindowTitle(T::FindSanadCaption);
    d.setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(namedLabel(&d, "Caption", T::FindSanadCaption));
    auto* list = new QListWidget(&d);
    list->setObjectName(sanadKind == 2 ? QStringLiteral("MSSanad2")
                                       : QStringLiteral("Ms_Find_Open"));
    lay->addWidget(list);
    // Kind 2 reads HeadS2; every other value falls back to HeadS.
    Query q(c, sanadKind == 2 ? QStringLiteral("SELECT M_Num FROM HeadS2 WHERE Fiexd = 0 ORDER BY "
                                               "M_Num DESC")
                              : QStringLiteral("SELECT M_Num FROM HeadS WHERE Fiexd = 0 ORDER BY "
                                               "M_Num DESC"));
    q.exec();
    while (q.next())
        list->addItem(QString::number(q[u"M_Num"].toInt64()));
    // The query sorts descending, so row 0 is the highest M_Num and is preselected for the
    // keyboard.
    if (list->count() > 0)
        list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemActivated, &d, &QDialog::accept);
    if (d.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}

} // namespace

QString GridStyleSheet(const QString& name)
{
    // The predefined sheets, by the names the desktop option stores.
    static const QHash<QString, QString> sheets = {
        {QStringLiteral("Standard"),
         QStringLiteral("QTableView { gridline-color: #b8b8b8; selection-background-color: "
                        "#3874c8; selection-color: white; } QHeaderView::section { "
                        "background: #e4e4e4; padding: 2px; border: 1px solid #b8b8b8; }")},
        {QStringLiteral("Blue"),
         QStringLiteral("QTableView { background: white; alternate-background-color: #e8f0fb; "
                        "gridline-color: #9fb6d9; selection-background-color: #2f5f9e; "
                        "selection-color: white; } QHeaderView::section { background: #c9daf2; "
                        "padding: 2px; border: 1px solid #9fb6d9; }")},
        {QStringLiteral("Green"),
         QStringLiteral("QTableView { background: white; alternate-background-color: #eaf5e6; "
                        "gridline-color: #a7cc9b; selection-background-color: #3d7f2c; "
                        "selection-color: white; } QHeaderView::section { background: #cfe8c6; "
                        "padding: 2px; border: 1px solid #a7cc9b; }")},
    };
    // The lookup ignores surrounding blanks but not case: " Blue " finds the sheet, "blue" does
    // not. An unknown name gives an empty string, which ApplyDefaultGridStyle takes as "leave the
    // grids alone".
    return sheets.value(name.trimmed());
}

bool ApplyDefaultGridStyle(QWidget* window)
{
    if (!window)
        return false;
    const QString sheet = GridStyleSheet(Opt.DefaultGridStyleName);
    if (sheet.isEmpty())
        return false;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        // Lists and trees are item views too, but the sheets are written for QTableView, so they
        // are skipped.
        if (!qobject_cast<QTableView*>(view))
            continue;
        // Updates are held back so that the row colours and the sheet show in one repaint. The
        // result is true once a sheet was found, even if the window has no table.
        view->setUpdatesEnabled(false);
        view->setAlternatingRowColors(true);
        view->setStyleSheet(sheet);
        view->setUpdatesEnabled(true);
    }
    return true;
}

std::function<QString(QWidget*, db::Connection&, int)> TFShareForm::VoucherPicker =
    pickNonFinalVoucher;
std::function<bool(QWidget*, const TFShareForm::LabelReportRequest&, const std::function<void()>&)>
    TFShareForm::LabelReport = ShowLabelReport;
std::function<bool(QWidget*, db::Connection&, qint64)> TFShareForm::LabelModelEditor =
    EditLabelModel;
// Has no default here, so it stays empty until something installs a picker; test it before
// calling.
std::function<std::optional<TSelectedTH>(QWidget*, db::Connection&, const QString&)>
    TFShareForm::PersonPicker;

TFShareForm::~TFShareForm()
{
    // Runs while m_enter and the other members still exist. The child widgets are deleted later,
    // by the QWidget base destructor, when those members are already gone.
    tavrik::ui::DisconnectChildrenFrom(this);
}

// Only a reference to the connection is kept, so it must outlive the dialog. Without an argument
// FDM1 must already exist, because it is dereferenced here.
TFShareForm::TFShareForm(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FShareForm"));
    setWindowTitle(T::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(452, 291);
    // Without FDM0 the fields keep their header defaults, false and 0.
    if (FDM0) {
        ThisYearIsFirst = FDM0->ThisYearIsFirst;
        CoId = FDM0->Active_Co_Id;
    }
    NextYearCreated = ActiveYearFlags.testFlag(Create_Next_Year);
    auto* lay = new QVBoxLayout(this);
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    lay->addWidget(cxPageControl1);
    buildPages();
    // Must follow buildPages, since only table views that already exist are found and styled.
    ApplyDefaultGridStyle(this);
}

void TFShareForm::buildPages()
{
    Sandogh = new TShareAccountPage(*this, Tb_Sandogh);
    Hazineh = new TShareAccountPage(*this, Tb_Hazineh);
    Daramad = new TShareAccountPage(*this, Tb_Daramad);
    Unit = new TShareUnitPage(*this);
    GroupS = new TShareGroupSPage(*this);
    GetSanad = new TShareGetSanadPage(*this);
    NewSanad = new TShareNewSanadPage(*this);
    Cheque = new TShareChequePage(*this);
    Ghate = new TShareGhatePage(*this);
    Label = new TShareLabelPage(*this);
    Profit = new TShareProfitPage(*this);
    Resid = new TShareResidPage(*this);
    SanadDesc = new TShareSanadDescPage(*this);
    SearchFactor = new TShareSearchFactorPage(*this);
    const QHash<int, QWidget*> pages = {
        {Tb_Sandogh, Sandogh},
        {Tb_Hazineh, Hazineh},
        {Tb_Daramad, Daramad},
        {Tb_Unit, Unit},
        {Tb_GroupS, GroupS},
        {Tb_GetSanadNumber, GetSanad},
        {Tb_NewSanadNU, NewSanad},
        {TB_ChapCheqe, Cheque},
        {Tb_NewSanadNuForGhate, Ghate},
        {Tb_ChapBarcode, Label},
        {TB_SodVaZian, Profit},
        {Tb_ResidPrintFactor, Resid},
        {Tb_SanadDesc, SanadDesc},
        {Tb_SearchFactor, SearchFactor},
    };
    // The stack index must equal the Page number, so all 32 slots are filled in order. Slot 18
    // gets SanadDesc; slot 19 has no entry and gets a plain widget named "Page19". Without these
    // fillers Tb_SearchFactor would not sit at 22.
    for (int i = 0; i < PageCount; ++i) {
        QWidget* page = pages.value(i);
        if (!page) {
            // Pages no window opens stay empty.
            page = new QWidget(cxPageControl1);
            page->setObjectName(QStringLiteral("Page%1").arg(i));
        }
        cxPageControl1->addWidget(page);
    }
}

TSharePage* TFShareForm::currentPage() const
{
    // The filler pages are plain QWidgets, so the cast gives nullptr for them and callers have to
    // test the result.
    return qobject_cast<TSharePage*>(cxPageControl1->currentWidget());
}

void TFShareForm::OpenChequeModels(const QString& bankAccCode)
{
    Cheque->OpenChequeModels(bankAccCode);
}

qint64 TFShareForm::chosenChequeModel() const
{
    return Cheque->chosenChequeModel();
}

void TFShareForm::OpenModelBarcode()
{
    Label->OpenModelBarcode();
}

qint64 TFShareForm::chosenModel() const
{
    return Label->chosenModel();
}

int TFShareForm::labelCountLimit() const
{
    return Label->labelCountLimit();
}

std::optional<qint64> TFShareForm::currentInvoice() const
{
    return SearchFactor->currentInvoice();
}

QString TFShareForm::PickVoucherNumber()
{
    // An unset picker looks the same to the caller as a cancelled one: an empty string.
    return VoucherPicker ? VoucherPicker(this, m_conn, SanadKind) : QString();
}

std::optional<qint64> TFShareForm::SearchInvoiceOfPerson(QWidget* owner, ParentFormKind kind,
                                                         db::Connection* connection)
{
    // The dialog lives on the stack, and FShareForm points to it only while it runs. The page is
    // set before exec because the first show prepares whichever page is current, and the invoice
    // is read before the dialog is destroyed.
    TFShareForm f(owner, connection);
    FShareForm = &f;
    f.setActivePage(Tb_SearchFactor);
    f.setWindowTitle(SearchFactorTexts::Caption);
    f.PFKind = kind;
    const int result = f.exec();
    FShareForm = nullptr;
    if (result != mrOk)
        return std::nullopt;
    return f.currentInvoice();
}

void TFShareForm::setActivePage(int page)
{
    // An index outside 0 to 31 is ignored and the current page stays. Choose the page before the
    // first show, as a later switch does not call prepare on the new page.
    if (page >= 0 && page < PageCount)
        cxPageControl1->setCurrentIndex(page);
}

int TFShareForm::activePage() const
{
    return cxPageControl1->currentIndex();
}

void TFShareForm::onEnter(QWidget* w, std::function<void()> action)
{
    // A second registration for the same widget replaces the first.
    m_enter.insert(w, std::move(action));
}

void TFShareForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs once per dialog: hiding and showing it again neither prepares the page anew nor adds
    // filters. Only widgets that exist at this moment get the filter, so a control created later,
    // even in prepare, is not covered.
    if (m_prepared)
        return;
    m_prepared = true;
    // Every key of the dialog's boxes comes here first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    qCInfo(lcShareForm).noquote() << "page" << activePage() << windowTitle();
    if (TSharePage* page = currentPage())
        page->prepare();
}

void TFShareForm::closeWith(int result)
{
    const TSharePage* page = currentPage();
    // Only Abort can ask, and any answer but Yes keeps the dialog open. Abort on a page with an
    // empty main text closes at once with 3; OK and Cancel never ask.
    if (result == mrAbort && page && !page->mainText().isEmpty() &&
        ShowQuestionMessage(T::UnsavedQuestion, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    qCInfo(lcShareForm).noquote() << "closed" << result;
    done(result);
}

void TFShareForm::reject()
{
    // QDialog calls reject for the close box. closeWith ends in done and not in reject, so this
    // does not call itself.
    closeWith(mrCancel);
}

void TFShareForm::keyPressEvent(QKeyEvent* e)
{
    // Serves keys that reach the dialog itself, as the filter sits on its children only. Esc is
    // consumed here before QDialog could turn it into a reject, which would report Cancel instead
    // of Abort.
    if (handleKey(e))
        return;
    QDialog::keyPressEvent(e);
}

bool TFShareForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // The shared keys and the page go first, so a page can claim Enter before the actions below. A
    // key that nobody accepts travels on to the parent widgets and can come through handleKey
    // again, so a page's key method should not act on a key and then return false.
    if (handleKey(k))
        return true;
    if (isEnter(k) && k->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto it = m_enter.constFind(w);
        // A registered action wins over the button click, so a button listed in m_enter runs its
        // action and is not clicked.
        if (it != m_enter.constEnd()) {
            (*it)();
            return true;
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFShareForm::handleKey(QKeyEvent* k)
{
    TSharePage* page = currentPage();
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (k->key() == Qt::Key_Escape) {
        // The key counts as handled even when the user chooses to stay; passing it on would let
        // QDialog act on Esc as well.
        closeWith(mrAbort);
        return true;
    }
    // Ctrl+S, Ctrl+P and Ctrl+F3 are the dialog's on every page; a page without them ignores
    // them.
    if (ctrl && (k->key() == Qt::Key_S || k->key() == Qt::Key_P || k->key() == Qt::Key_F3)) {
        // Consumed even when the slot has no page, so these combinations never reach the focused
        // control. S confirms, P prints and F3 selects; other modifiers held along with Ctrl make
        // no difference.
        if (page && k->key() == Qt::Key_S)
            page->confirm();
        else if (page && k->key() == Qt::Key_P)
            page->print();
        else if (page)
            page->select();
        return true;
    }
    return page && page->key(k);
}

} // namespace tavrik::app
