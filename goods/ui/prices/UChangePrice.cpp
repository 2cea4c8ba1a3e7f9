/*
 * Changes the prices of many marked goods at once, either by putting in new prices or by shifting
 * them by a percent or an amount. The filter boxes build a goods list, ApplyFilter swaps in a new
 * model for each filter, and the marks stay in one set of the window that each model shares.
 * RunClick reads the open tab, checks the input, asks twice, and then works on the marked goods
 * that the present filter still holds. Afterwards it refreshes the list, reports the counts and
 * empties the input. The event filter steers the keyboard through the same actions.
 */
#include "goods/ui/prices/UChangePrice.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/widgets/GridView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The threshold is warnings, so the info line written after each run appears only when logging
// rules switch this category on.
Q_LOGGING_CATEGORY(lcChangePrice, "tavrik.goods.prices", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::GridView;
using tavrik::ui::MakeButton;

// A leading "//" makes a line a heading: the two characters are cut off, the text is bold, and it
// can be neither selected nor ticked. The headings land on rows 0 and 4, and TickedLines depends
// on that.
QListWidget* MakePriceKindList(QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("lstPriceKind"));
    const char* const lines[] = {"//قیمتهای اصلی",  "قیمت خرید کالا",      "قیمت فروش عمده",
                                 "قیمت فروش خرده",  "//سایر قیمتهای فروش", "قیمت فروش سوم",
                                 "قیمت فروش چهارم", "قیمت فروش پنجم"};
    for (const char* t : lines) {
        const QString s = QString::fromUtf8(t);
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto* item = new QListWidgetItem(l);
        if (s.startsWith(QStringLiteral("//"))) {
            item->setText(s.mid(2));
            item->setFlags(Qt::ItemIsEnabled);
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        } else {
            item->setText(s);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    l->setMinimumHeight(170);
    return l;
}

// Maps the six price lines to their rows, skipping the headings at 0 and 4: the tick on row 5, the
// third sale price, becomes entry 3 of the result. The table must be altered along with the lines
// in MakePriceKindList.
ChangeLines TickedLines(const QListWidget* list)
{
    static const int rows[] = {1, 2, 3, 5, 6, 7};
    ChangeLines t{};
    for (int i = 0; i < ChangeLineCount; ++i)
        t[size_t(i)] = list->item(rows[i])->checkState() == Qt::Checked;
    return t;
}

// Headings are skipped by their flags, because setting a check state on one would make a check box
// appear there.
void UntickLines(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
            list->item(i)->setCheckState(Qt::Unchecked);
}

// Builds the widgets first, then the layout, then the connections. Since the connections come
// last, the start values set on the way trigger none of the handlers, and states such as the
// disabled amount box are set by hand.
TFChangePrice::TFChangePrice(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FChangePrice"));
    setWindowTitle(PriceTexts::ChangeCaption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    ED_Filter = tavrik::ui::MakeTextBox(this, "ED_Filter", 100);
    ED_CodeFilter = tavrik::ui::MakeTextBox(this, "ED_CodeFilter", 30);
    Lookups = new GoodsLookups(this, m_conn);
    BtnFilter = MakeButton(this, "BtnFilter", QStringLiteral("فيلتر گذاري = F6"));
    BtnClear = MakeButton(this, "BtnClear", QStringLiteral("حذف فيلتر = Delete"));
    ChAll = new QCheckBox(QStringLiteral("انتخاب همه"), this);
    ChAll->setObjectName(QStringLiteral("ChAll"));
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The grid gets a bare pointer to this store, while the window holds it in m_layouts. The
    // storage key is made from the window's object name, so that name has to be set before this
    // point; changing it would lose touch with layouts saved earlier.
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    cxGrid1->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    // Made without a parent; addTab hands it to the tab widget.
    auto* replace = new QWidget;
    replace->setObjectName(QStringLiteral("TabReplace"));
    {
        // The three tables run in parallel, one entry per price slot, and their order is the slot
        // order used for Ticks, Edits and the price array in RunClick.
        static const char* const ticks[] = {"Ch_KH",  "Ch_FO",  "Ch_RE", "Ch_Fo2",
                                            "Ch_FO3", "Ch_FO4", "Ch_FO5"};
        static const char* const edits[] = {"cx_prKH",  "Cx_prFo",  "Cx_prRe", "Cx_PrFo2",
                                            "Cx_PrFo3", "Cx_PrFo4", "Cx_PrFo5"};
        const QString captions[] = {QStringLiteral("اصلاح قيمت خـــريد "),
                                    QStringLiteral("اصلاح قيمت فروش عمده "),
                                    QStringLiteral("اصلاح قيمت خرده فروشی "),
                                    QStringLiteral("اصلاح قيمت مصرف کننده(فروش دوم) "),
                                    QStringLiteral("اصلاح قيمت فروش سوم"),
                                    QStringLiteral("اصلاح قيمت فروش چهارم"),
                                    QStringLiteral("اصلاح قيمت فروش پنجم")};
        auto* g = new QGridLayout(replace);
        for (int i = 0; i < SlotCount; ++i) {
            Ticks[size_t(i)] = new QCheckBox(captions[i], replace);
            Ticks[size_t(i)]->setObjectName(QString::fromLatin1(ticks[i]));
            Edits[size_t(i)] = tavrik::ui::MakeMoneyBox(replace, edits[i]);
            // Fills downwards in fours, with tick and box side by side: slot 5 goes to row 5 % 4 =
            // 1 and columns 2 and 3.
            g->addWidget(Ticks[size_t(i)], i % 4, (i / 4) * 2);
            g->addWidget(Edits[size_t(i)], i % 4, (i / 4) * 2 + 1);
            connect(Ticks[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
                if (on)
                    Edits[size_t(i)]->setFocus();
            });
        }
    }
    Tabs->addTab(replace, QStringLiteral("جایگزینی قیمت"));
    auto* change = new QWidget;
    change->setObjectName(QStringLiteral("TabChange"));
    {
        auto* h = new QHBoxLayout(change);
        auto* left = new QVBoxLayout;
        left->addWidget(
            new QLabel(QStringLiteral("گروره هدف تغییر قیمت را انتخاب نمایید :"), change));
        lstPriceKind = MakePriceKindList(change);
        left->addWidget(lstPriceKind);
        h->addLayout(left);
        auto* mid = new QGridLayout;
        Rz1 = new QRadioButton(QStringLiteral("درصد"), change);
        Rz1->setObjectName(QStringLiteral("Rz1"));
        Rz2 = new QRadioButton(QStringLiteral("مبلغ"), change);
        Rz2->setObjectName(QStringLiteral("Rz2"));
        Rz1->setChecked(true);
        Rz_Percent = new QSpinBox(change);
        Rz_Percent->setObjectName(QStringLiteral("Rz_Percent"));
        Rz_Percent->setRange(0, 100);
        Rz_Percent->setLayoutDirection(Qt::LeftToRight);
        Ed_Price = tavrik::ui::MakeMoneyBox(change, "Ed_Price");
        // Percent is the starting choice; valueKind switches the two boxes from then on.
        Ed_Price->setEnabled(false);
        mid->addWidget(Rz1, 0, 0);
        mid->addWidget(Rz_Percent, 0, 1);
        mid->addWidget(Rz2, 1, 0);
        mid->addWidget(Ed_Price, 1, 1);
        m_boxes = MakePriceChangeBoxes(change, Qt::Vertical, QStringLiteral("  رند شدن ارقام "));
        // These members point at the same buttons as m_boxes, so reading either gives the same
        // state.
        OpAdd = m_boxes.OpAdd;
        OpSub = m_boxes.OpSub;
        Rounds = m_boxes.Rounds;
        RndUp = m_boxes.RndUp;
        RndDown = m_boxes.RndDown;
        mid->addWidget(m_boxes.operation, 2, 0, 1, 2);
        h->addLayout(mid);
        h->addWidget(m_boxes.rounding);
    }
    Tabs->addTab(change, QStringLiteral("اصلاح قیمت"));
    dxButton5 = MakeButton(this, "dxButton5", QStringLiteral("تائيد"));
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("Esc  بازگشت"));

    auto* lay = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("جستجوي نام کالا :"), this), 0, 0);
    filters->addWidget(ED_Filter, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("جستجوي کد کالا :"), this), 0, 2);
    filters->addWidget(ED_CodeFilter, 0, 3);
    filters->addWidget(Lookups->LblGroup, 1, 0);
    filters->addWidget(Lookups->CbGroup, 1, 1);
    filters->addWidget(Lookups->LblSection, 1, 2);
    filters->addWidget(Lookups->CbSection, 1, 3);
    filters->addWidget(Lookups->LblMaker, 1, 4);
    filters->addWidget(Lookups->CbMaker, 1, 5);
    filters->addWidget(BtnFilter, 0, 4);
    filters->addWidget(BtnClear, 0, 5);
    lay->addLayout(filters);
    lay->addWidget(ChAll);
    lay->addWidget(cxGrid1, 1);
    lay->addWidget(Tabs);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dxButton5);
    bottom->addStretch(1);
    bottom->addWidget(BtnBack);
    lay->addLayout(bottom);
    resize(980, 640);

    // The list is read again after each edit in either box, without waiting for the filter button.
    Lookups->useTextBoxes(ED_Filter, ED_CodeFilter, [this] { ApplyFilter(); });
    connect(BtnFilter, &QPushButton::clicked, this, [this] {
        ApplyFilter();
        cxGrid1->setFocus();
    });
    connect(BtnClear, &QPushButton::clicked, this, &TFChangePrice::ClearFilter);
    // Uses clicked, not toggled, so that setChecked in MarkAll and resetForm does not mark or
    // unmark goods.
    connect(ChAll, &QCheckBox::clicked, this, &TFChangePrice::MarkAll);
    // Switching the choice toggles both buttons and so runs this twice; it only sets states from
    // the current choice, which makes the repetition harmless.
    auto valueKind = [this] {
        Rz_Percent->setEnabled(Rz1->isChecked());
        Ed_Price->setEnabled(Rz2->isChecked());
        if (Rz2->isChecked())
            Ed_Price->setFocus();
    };
    connect(Rz1, &QRadioButton::toggled, this, valueKind);
    connect(Rz2, &QRadioButton::toggled, this, valueKind);
    connect(dxButton5, &QPushButton::clicked, this, &TFChangePrice::RunClick);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    // The first reading waits until the window is shown, so there is no model before that and the
    // other methods test m_model.
    PriceWindowReady(this, [this] {
        ApplyFilter();
        ED_Filter->setFocus();
    });
}

TFChangePrice::~TFChangePrice() = default;

// The list, MarkAll and MarkedCodes all take their goods from here, which keeps them to the same
// goods and to those the active user may see.
GoodsFilter TFChangePrice::filter() const
{
    // The two boxes share one filter: the last one typed in holds.
    return Lookups->filter(&m_conn, app::ActiveUserCode);
}

int TFChangePrice::RowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Puts a new model in place of the old one. The first page is read before the grid is touched, so
// a failed reading is reported and leaves the old list standing. Marks survive because each model
// refers to m_marks.
void TFChangePrice::ApplyFilter()
{
    auto* model = new MarkedGoodsModel(
        m_conn, WithMarkColumn(ActiveGoodsSource(m_conn.engine(), filter())), m_marks, this);
    try {
        model->goFirst();
    } catch (const db::DbError& e) {
        delete model;
        app::ReportUnhandledException(e);
        return;
    }
    const bool first = !m_model;
    // Taken before the model changes, so that widths and order the user has just set carry over to
    // the new list. The first time there is nothing to carry, and the saved layout is restored
    // instead.
    const tavrik::ui::GridLayout columns =
        first ? tavrik::ui::GridLayout() : cxGrid1->currentLayout();
    cxGrid1->setGridModel(model);
    if (first)
        cxGrid1->restoreLayout();
    else
        cxGrid1->applyLayout(columns);
    // Deleted only now that the grid has let go of it; on the first pass the pointer is null and
    // this does nothing.
    delete m_model;
    m_model = model;
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
}

// The marks are kept. Resetting the group may throw the focus to the maker box, so the focus is
// set after it; emptying the text boxes does not start a reading, which leaves the one at the end.
void TFChangePrice::ClearFilter()
{
    Lookups->clear();
    ED_Filter->clear();
    ED_CodeFilter->clear();
    ED_Filter->setFocus();
    ApplyFilter();
}

// Marks or unmarks the goods of the whole filter, beyond the pages read so far, and leaves marks
// outside the filter alone. The codes are fetched before the first change, so a failed query
// alters no mark.
void TFChangePrice::MarkAll(bool on)
{
    try {
        const QStringList codes = ActiveGoodsCodes(m_conn, filter());
        for (const QString& k : codes)
            if (on)
                m_marks.insert(k);
            else
                m_marks.remove(k);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    ChAll->setChecked(on);
    // The model cannot notice changes made directly to the set, so the views are told to redraw.
    if (m_model)
        Q_EMIT m_model->dataChanged(
            m_model->index(0, 0),
            m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
}

// With marks on A and B and a filter that holds B and C, only B is returned; A keeps its mark for
// a later filter. No query is made when nothing is marked. A database error passes to the caller,
// and RunClick catches it.
QStringList TFChangePrice::MarkedCodes() const
{
    QStringList out;
    if (m_marks.isEmpty())
        return out;
    // Only the rows the filtered list holds, in its order.
    for (const QString& k : ActiveGoodsCodes(m_conn, filter()))
        if (m_marks.contains(k))
            out << k;
    return out;
}

// Reads the change tab as it stands. Only one of percent and amount is filled, by the chosen
// button, and the other keeps its default. An amount box without a value counts as zero; RunClick
// has run its input check before this is called.
GroupPriceRequest TFChangePrice::ChangeRequest() const
{
    GroupPriceRequest r;
    r.filterKid = QStringLiteral("KC");
    r.priceKind = BuildPriceKind(TickedLines(lstPriceKind));
    m_boxes.fill(r);
    if (Rz1->isChecked())
        r.percent = Rz_Percent->value();
    else
        r.amount = Ed_Price->currency().value_or(Currency());
    r.userCode = app::ActiveUserCode;
    return r;
}

// Nothing is written until the input has passed its check and both questions have been answered
// with yes. The open tab is noted once at the start and decides the check, the run and the log
// text.
void TFChangePrice::RunClick()
{
    const bool replaceTab = Tabs->currentIndex() == 0;
    // Declared outside the branch because the run below needs the same values that were checked.
    SevenPrices p{};
    std::array<bool, SlotCount> ticked{};
    if (replaceTab) {
        for (int i = 0; i < SlotCount; ++i) {
            ticked[size_t(i)] = Ticks[size_t(i)]->isChecked();
            p[size_t(i)] = Edits[size_t(i)]->currency().value_or(Currency());
        }
        // The check can put its own questions to the user through the callback, so it may end the
        // run without a message. A slot of -1 names no box; otherwise that box gets the focus,
        // after being set to 0 if the check asks for it.
        const PriceCheck r = CheckReplacement(
            p, ticked, [](const QString& q) { return ShowQuestionMessage(q) == mrYes; });
        if (!r.ok()) {
            if (!r.message.isEmpty())
                ShowInfoMessage(r.message);
            if (r.cleared)
                Edits[size_t(r.slot)]->setText(QStringLiteral("0"));
            if (r.slot >= 0)
                Edits[size_t(r.slot)]->setFocus();
            return;
        }
    } else {
        // The percent goes in as the text of the box, not as its number.
        const ChangeInputCheck r =
            CheckChangeInput(Rz1->isChecked(), Rz_Percent->text(),
                             Ed_Price->currency().value_or(Currency()), TickedLines(lstPriceKind));
        if (!r.message.isEmpty()) {
            // The message comes first and the focus after it, on the box at fault; a focus name
            // other than percent or amount leads to the list of price kinds.
            ShowInfoMessage(r.message);
            (r.focus == u"percent"  ? static_cast<QWidget*>(Rz_Percent)
             : r.focus == u"amount" ? static_cast<QWidget*>(Ed_Price)
                                    : lstPriceKind)
                ->setFocus();
            return;
        }
    }
    // The second question is asked only after a yes to the first, and a no to either leaves all
    // input in place.
    if (ShowQuestionMessage(PriceTexts::AskAll) != mrYes ||
        ShowQuestionMessage(PriceTexts::AskMarked) != mrYes)
        return;
    PriceRunSummary s;
    try {
        // Inside the try because it queries the database. The codes are read after the questions,
        // so the run uses the goods the filter holds at that moment.
        const QStringList codes = MarkedCodes();
        s = replaceTab ? ReplaceMarkedGoods(m_conn, codes, ReplacementValues(p, ticked))
                       : ChangeMarkedGoods(m_conn, codes, ChangeRequest(),
                                           [](const QString& m) { ShowInfoMessage(m); });
    } catch (const db::DbError& e) {
        // Leaves before the reset, so what was typed is still there for another attempt.
        app::ReportUnhandledException(e);
        return;
    }
    qCInfo(lcChangePrice).noquote() << (replaceTab ? "replace" : "change") << "changed" << s.changed
                                    << "refused" << s.refused << "failed" << s.failed;
    // Brings the new prices into the list before the summary is shown.
    if (m_model)
        m_model->refresh();
    ShowInfoMessage(PriceRunMessage(s));
    resetForm();
}

// Empties the prices and the percent or amount, while the ticked price kinds, the operation, the
// rounding and the marks remain. Unticking a price does not move the focus, since that handler
// acts only on ticking.
void TFChangePrice::resetForm()
{
    for (int i = 0; i < SlotCount; ++i) {
        Ticks[size_t(i)]->setChecked(false);
        Edits[size_t(i)]->clear();
    }
    Rz_Percent->setValue(0);
    Ed_Price->clear();
    if (ChAll->isChecked())
        ChAll->setChecked(false);
}

// Returning true means the key is used up and neither the watched widget nor the dialog sees it.
// Keys that work anywhere come first, then those tied to one widget, and the rest go to the base
// class.
bool TFChangePrice::eventFilter(QObject* o, QEvent* e)
{
    const PriceKey key = ReadPriceKey(e, [this] { reject(); });
    // Escape has already closed the dialog inside ReadPriceKey and is reported as used; events
    // that are not key presses take the normal way.
    if (!key.key || key.escaped)
        return key.escaped || QDialog::eventFilter(o, e);
    QKeyEvent* k = key.key;
    const bool enter = key.enter;
    if (IsKey(k, Qt::Key_F6)) {
        ApplyFilter();
        cxGrid1->setFocus();
        return true;
    }
    // Space is taken from the grid and flips the mark of the current row; with no current row,
    // toggle ignores the -1.
    if (o == cxGrid1 && IsKey(k, Qt::Key_Space) && m_model) {
        m_model->toggle(cxGrid1->currentIndex().row());
        return true;
    }
    // Enter means the search is finished and goes to the list, while Down steps through the filter
    // boxes: name, code, then group.
    if (o == ED_Filter && (enter || IsKey(k, Qt::Key_Down))) {
        (enter ? static_cast<QWidget*>(cxGrid1) : ED_CodeFilter)->setFocus();
        return true;
    }
    if (o == ED_CodeFilter && (enter || IsKey(k, Qt::Key_Down))) {
        (enter ? static_cast<QWidget*>(cxGrid1) : Lookups->CbGroup)->setFocus();
        return true;
    }
    if (enter) {
        // Enter walks the price boxes in slot order, ticked or not: from slot 2 to slot 3, and
        // from the last one to the confirm button.
        for (int i = 0; i < SlotCount; ++i)
            if (o == Edits[size_t(i)]) {
                (i + 1 < SlotCount ? static_cast<QWidget*>(Edits[size_t(i + 1)]) : dxButton5)
                    ->setFocus();
                return true;
            }
        if (o == Rz_Percent || o == Ed_Price) {
            dxButton5->setFocus();
            return true;
        }
        if (o == Rz1) {
            Rz_Percent->setFocus();
            return true;
        }
        // Enter on a button is carried out here and swallowed, so the dialog's own handling of
        // Enter does not act on it as well.
        if (o == dxButton5) {
            RunClick();
            return true;
        }
        if (o == BtnBack) {
            reject();
            return true;
        }
        // Covers the group and section boxes; the maker box is not among them, so it follows
        // separately and ends the chain at the list.
        if (Lookups->enterInBox(o))
            return true;
        if (o == Lookups->CbMaker) {
            cxGrid1->setFocus();
            return true;
        }
    }
    // In the two search boxes this takes the place of deleting a character: the whole filter goes.
    // Elsewhere, such as in the price boxes, Delete keeps its usual effect.
    if (IsKey(k, Qt::Key_Delete) && (o == ED_Filter || o == ED_CodeFilter || o == cxGrid1)) {
        ClearFilter();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
