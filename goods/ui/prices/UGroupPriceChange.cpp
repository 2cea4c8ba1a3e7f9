/*
 * Changes the prices of many goods at once, chosen by all goods, by group or section, or by part
 * of the name. Open puts the panel in its starting state, criterionChanged keeps just the inputs
 * of the chosen criterion usable, and ConfirmClick checks the input, asks, and sends what Request
 * collects to RunUpdateKPriceByGroup. CancelClick resets and hides the panel after a run as well
 * as on cancelling, then emits closed. TFGroupPriceChange wraps the panel in a modal dialog that
 * opens it when shown and ends on that signal.
 */
#include "goods/ui/prices/UGroupPriceChange.h"

#include "app/AppGlobals.h"
#include "app/SaleRules.h"
#include "app/UDM1.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/prices/UChangePrice.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"

#include <QButtonGroup>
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
#include <QVBoxLayout>

// The threshold is warning, so the info line written after each run appears only when logging
// rules switch this category on.
Q_LOGGING_CATEGORY(lcGroupPrice, "tavrik.goods.groupprice", QtWarningMsg)

namespace tavrik::goods::ui {

// Builds the panel and leaves it hidden; the starting values and enabled states are set by Open,
// which has to be called before use.
TGroupPriceChange::TGroupPriceChange(QWidget* parent, db::Connection& c) : QFrame(parent), m_conn(c)
{
    setObjectName(QStringLiteral("PnlGroupPrice"));
    setFrameShape(QFrame::StyledPanel);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(PriceTexts::GroupCaption, this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; color: #0040a0;"));
    lay->addWidget(title);

    auto* goods = new QGroupBox(this);
    auto* gl = new QGridLayout(goods);
    RbAll = new QRadioButton(QStringLiteral("تغییر قیمت بر روی تمامی کالا"), goods);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    RbGroup = new QRadioButton(QStringLiteral("تغيير قيمت بر اساس گروه و يا بخش کالا :"), goods);
    RbGroup->setObjectName(QStringLiteral("RbGroup"));
    RbName = new QRadioButton(QStringLiteral("تغيير قيمت بر اساس نام کالا :"), goods);
    RbName->setObjectName(QStringLiteral("RbName"));
    Lookups = new GoodsLookups(goods, m_conn);
    EdName = tavrik::ui::MakeTextBox(goods, "EdName", 100);
    gl->addWidget(RbAll, 0, 0, 1, 4);
    gl->addWidget(RbGroup, 1, 0);
    gl->addWidget(Lookups->CbGroup, 1, 1);
    gl->addWidget(Lookups->CbSection, 1, 2);
    gl->addWidget(RbName, 2, 0);
    gl->addWidget(new QLabel(QStringLiteral("قسمتي از نام کالاها :"), goods), 2, 1);
    gl->addWidget(EdName, 2, 2);
    // GoodsLookups brings a maker box as well, but this panel has no criterion for it and does not
    // lay it out.
    Lookups->CbMaker->hide();
    lay->addWidget(goods);

    auto* mid = new QHBoxLayout;
    auto* value = new QGroupBox(this);
    auto* vl = new QGridLayout(value);
    RbPercent = new QRadioButton(QStringLiteral("درصد"), value);
    RbPercent->setObjectName(QStringLiteral("RbPercent"));
    RbAmount = new QRadioButton(QStringLiteral("مبلغ"), value);
    RbAmount->setObjectName(QStringLiteral("RbAmount"));
    SpPercent = new QSpinBox(value);
    SpPercent->setObjectName(QStringLiteral("SpPercent"));
    SpPercent->setRange(0, 1000);
    SpPercent->setLayoutDirection(Qt::LeftToRight);
    EdAmount = tavrik::ui::MakeMoneyBox(value, "EdAmount");
    vl->addWidget(RbPercent, 0, 0);
    vl->addWidget(SpPercent, 0, 1);
    vl->addWidget(new QLabel(QStringLiteral("%"), value), 0, 2);
    vl->addWidget(RbAmount, 1, 0);
    vl->addWidget(EdAmount, 1, 1);
    m_boxes = MakePriceChangeBoxes(this, Qt::Horizontal, QStringLiteral(" رند شدن ارقام "));
    // The public pointers refer to the same widgets as m_boxes, so a change through either is seen
    // by m_boxes.fill in Request.
    OpAdd = m_boxes.OpAdd;
    OpSub = m_boxes.OpSub;
    Rounds = m_boxes.Rounds;
    RndUp = m_boxes.RndUp;
    RndDown = m_boxes.RndDown;
    vl->addWidget(m_boxes.operation, 2, 0, 1, 3);
    mid->addWidget(value);
    mid->addWidget(m_boxes.rounding);
    auto* lines = new QVBoxLayout;
    lines->addWidget(new QLabel(QStringLiteral("گروره هدف تغییر قیمت را انتخاب نمایید :"), this));
    lstPriceKind = MakePriceKindList(this);
    lines->addWidget(lstPriceKind);
    mid->addLayout(lines);
    lay->addLayout(mid);
    BtnOk = tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تائيد"));
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCancel);
    lay->addLayout(bottom);

    // clicked rather than toggled, so that Open can check RbAll in code without triggering the
    // focus moves and popups meant for the user.
    for (QRadioButton* r : {RbAll, RbGroup, RbName})
        connect(r, &QRadioButton::clicked, this, &TGroupPriceChange::criterionChanged);
    // Keeps one of the two value boxes enabled at a time; the Enter handling for the rounding
    // buttons relies on this. Choosing percent leaves the focus on its radio button, from where
    // Enter leads to the spin.
    auto valueKind = [this] {
        SpPercent->setEnabled(RbPercent->isChecked());
        EdAmount->setEnabled(!RbPercent->isChecked());
        if (!RbPercent->isChecked())
            EdAmount->setFocus();
    };
    connect(RbPercent, &QRadioButton::clicked, this, valueKind);
    connect(RbAmount, &QRadioButton::clicked, this, valueKind);
    // Offers the section as soon as a group is chosen. The visibility test keeps the list from
    // popping up while the panel is hidden.
    connect(Lookups, &GoodsLookups::groupChosen, this, [this](bool chosen) {
        if (chosen && Lookups->CbSection->isVisible()) {
            Lookups->CbSection->setFocus();
            Lookups->CbSection->showPopup();
        }
    });
    connect(BtnOk, &QPushButton::clicked, this, &TGroupPriceChange::ConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TGroupPriceChange::CancelClick);
    // Has to follow the creation of the widgets: findChildren sees only those that exist now, and
    // one added later would miss the Enter and Escape handling.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // An explicitly hidden child is not shown along with its parent, so the panel stays out of
    // sight until Open.
    hide();
}

// Clears the inputs of the criteria not chosen, so no leftover value stays behind a disabled box.
// Going from group to name, for example, clears and disables both lookups, then enables and
// focuses EdName with its text kept.
void TGroupPriceChange::criterionChanged()
{
    const bool byGroup = RbGroup->isChecked();
    const bool byName = RbName->isChecked();
    if (!byGroup)
        Lookups->clear();
    Lookups->CbGroup->setEnabled(byGroup);
    // A section is offered only within a group, so the box stays disabled while no group is
    // picked.
    Lookups->CbSection->setEnabled(byGroup && !Lookups->group().isEmpty());
    if (!byName)
        EdName->clear();
    EdName->setEnabled(byName);
    if (byGroup) {
        Lookups->CbGroup->setFocus();
        if (Lookups->CbGroup->isVisible())
            Lookups->CbGroup->showPopup();
    } else if (byName) {
        EdName->setFocus();
    }
}

// Sets the enabled states by hand because checking a radio button in code does not emit clicked.
// The ticked price lines are not reset here; CancelClick does that when the panel closes.
void TGroupPriceChange::Open()
{
    Lookups->reload();
    Lookups->clear();
    SpPercent->setValue(0);
    EdAmount->setText(QStringLiteral("0"));
    RbPercent->setChecked(true);
    SpPercent->setEnabled(true);
    EdAmount->setEnabled(false);
    OpAdd->setChecked(true);
    Rounds[0]->setChecked(true);
    RndUp->setChecked(true);
    RbAll->setChecked(true);
    Lookups->CbGroup->setEnabled(false);
    Lookups->CbSection->setEnabled(false);
    EdName->clear();
    EdName->setEnabled(false);
    // Shown and raised first, as the focus can only land on a visible widget and siblings in the
    // same parent may cover the panel.
    show();
    raise();
    RbAll->setFocus();
}

// Only collects; it does not check anything. ConfirmClick must have refused an empty group, an
// empty name and an unreadable amount beforehand.
GroupPriceRequest TGroupPriceChange::Request() const
{
    GroupPriceRequest r;
    if (RbGroup->isChecked()) {
        // The section wins over its group.
        if (!Lookups->section().isEmpty()) {
            // With both a group and a section picked, only the section's code is sent, under KI;
            // with the group alone, its code goes under KG.
            r.filterKid = QStringLiteral("KI");
            r.filterValue = Lookups->section();
        } else {
            r.filterKid = QStringLiteral("KG");
            r.filterValue = Lookups->group();
        }
    } else if (RbName->isChecked()) {
        r.filterKid = QStringLiteral("KN");
        // Sent as typed, without trimming, just as CountGoodsByName received it, so the count the
        // user confirmed was made with the same text.
        r.filterValue = EdName->text();
    } else {
        r.filterKid = QStringLiteral("AL");
    }
    r.priceKind = BuildPriceKind(TickedLines(lstPriceKind));
    m_boxes.fill(r);
    // Only the chosen kind of value is filled in; the other field keeps its default.
    if (RbPercent->isChecked())
        r.percent = SpPercent->value();
    else
        r.amount = EdAmount->currency().value_or(Currency());
    r.userCode = app::ActiveUserCode;
    return r;
}

// Each refusal before the run returns with the panel open and the input intact. Once the call has
// been made the panel closes whatever the outcome, so a refused change has to be entered again.
void TGroupPriceChange::ConfirmClick()
{
    if (RbGroup->isChecked() && Lookups->group().isEmpty()) {
        ShowInfoMessage(PriceTexts::NoGroup);
        Lookups->CbGroup->setFocus();
        Lookups->CbGroup->showPopup();
        return;
    }
    if (RbName->isChecked() && EdName->text().trimmed().isEmpty()) {
        ShowInfoMessage(PriceTexts::NoName);
        EdName->setFocus();
        return;
    }
    // A name part can match more goods than expected, so the user sees the count first. A failed
    // count ends here, before any price is touched; a count of 0 is still put to the user.
    if (RbName->isChecked()) {
        int n = 0;
        try {
            n = CountGoodsByName(m_conn, EdName->text());
        } catch (const db::DbError& e) {
            ShowInfoMessage(app::RuleTexts::DatabaseError + QStringLiteral("\r\n") + e.message());
            return;
        }
        // Only Yes goes on: a closed question is no consent to change prices.
        if (ShowQuestionMessage(QStringLiteral("تعداد کالاهاي مورد تغيير ") + QString::number(n) +
                                QStringLiteral(" عدد مي باشد. آيا عمليات را ادامه مي دهيد")) !=
            mrYes)
            return;
    }
    // Must come before the next check, where value_or turns unreadable text into zero and would
    // hide the typing error. An empty box passes here and is judged as zero below.
    if (!RbPercent->isChecked() && !EdAmount->text().trimmed().isEmpty() && !EdAmount->currency()) {
        ShowInfoMessage(PriceTexts::BadAmount);
        EdAmount->setFocus();
        return;
    }
    const ChangeInputCheck check =
        CheckChangeInput(RbPercent->isChecked(), SpPercent->text(),
                         EdAmount->currency().value_or(Currency()), TickedLines(lstPriceKind));
    if (!check.message.isEmpty()) {
        // The check names the input to correct: "percent" and "amount" lead to their boxes, and
        // any other value leads to the list of price lines.
        ShowInfoMessage(check.message);
        (check.focus == u"percent"  ? static_cast<QWidget*>(SpPercent)
         : check.focus == u"amount" ? static_cast<QWidget*>(EdAmount)
                                    : lstPriceKind)
            ->setFocus();
        return;
    }
    if (ShowQuestionMessage(PriceTexts::AskGroup) != mrYes)
        return;
    const GroupPriceRequest r = Request();
    // There are three outcomes: a failed call shows the database error, a negative answer is a
    // refusal with its own text, and zero or more means done. failed is tested first, so
    // returnValue decides only when the call went through.
    const GroupPriceResult g = RunUpdateKPriceByGroup(m_conn, r);
    qCInfo(lcGroupPrice).noquote()
        << "filter" << r.filterKid << r.filterValue.value_or(QString()) << "kind" << r.priceKind
        << "answer" << g.returnValue << (g.failed ? g.error : QString());
    if (g.failed) {
        // Logged by the call; the user is told too, never left with a silent close.
        ShowInfoMessage(app::RuleTexts::DatabaseError + QStringLiteral("\r\n") + g.error);
    } else if (g.returnValue < 0) {
        ShowInfoMessage(GroupPriceRefusalText(g.returnValue));
    } else {
        ShowInfoMessage(PriceTexts::ChangeDone);
        // Recorded only after a successful change and with a known user. It has to run before
        // CancelClick, which clears the lookups whose texts go into the entry.
        if (!app::ActiveUserCode.isEmpty() && app::FDM1)
            app::FDM1->SabteUserActivity(app::ActiveUserCode.toInt(), 2, PriceTexts::GroupActivity,
                                         Lookups->CbGroup->currentText() + QStringLiteral("-") +
                                             Lookups->CbSection->currentText());
    }
    CancelClick();
}

// Shared by the cancel button, Escape and the end of ConfirmClick.
void TGroupPriceChange::CancelClick()
{
    RbGroup->setChecked(false);
    RbName->setChecked(false);
    Lookups->clear();
    EdName->clear();
    SpPercent->setValue(0);
    EdAmount->setText(QStringLiteral("0"));
    Rounds[0]->setChecked(true);
    // Needed because Open leaves the list alone: ticks left here would carry over into the next
    // change.
    UntickLines(lstPriceKind);
    hide();
    lower();
    // Emitted last, when the panel is already reset and hidden, since the listener may close the
    // window around it.
    Q_EMIT closed();
}

// Leads Enter through the form: group, section if enabled, percent button, percent box, OK, and on
// OK it confirms. Keys on widgets not named here go on to Qt.
bool TGroupPriceChange::eventFilter(QObject* o, QEvent* e)
{
    if (!isVisible())
        return QFrame::eventFilter(o, e);
    // On Escape the callback closes the panel. That key is then reported as handled, so it does
    // not also reach the surrounding dialog and reject it.
    const PriceKey key = ReadPriceKey(e, [this] { CancelClick(); });
    if (!key.key || key.escaped)
        return key.escaped || QFrame::eventFilter(o, e);
    const bool enter = key.enter;
    if (!enter)
        return QFrame::eventFilter(o, e);
    if (o == Lookups->CbGroup) {
        if (Lookups->CbSection->isEnabled())
            Lookups->CbSection->setFocus();
        else
            RbPercent->setFocus();
        return true;
    }
    if (o == Lookups->CbSection) {
        RbPercent->setFocus();
        return true;
    }
    if (o == RbPercent) {
        SpPercent->setFocus();
        return true;
    }
    for (QRadioButton* r : Rounds)
        if (o == r) {
            (SpPercent->isEnabled() ? static_cast<QWidget*>(SpPercent) : EdAmount)->setFocus();
            return true;
        }
    if (o == SpPercent || o == EdAmount) {
        BtnOk->setFocus();
        return true;
    }
    if (o == BtnOk) {
        ConfirmClick();
        return true;
    }
    if (o == BtnCancel) {
        CancelClick();
        return true;
    }
    return QFrame::eventFilter(o, e);
}

TFGroupPriceChange::TFGroupPriceChange(QWidget* owner, db::Connection& c) : QDialog(owner)
{
    setObjectName(QStringLiteral("FGroupPriceChange"));
    setWindowTitle(PriceTexts::GroupCaption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    Panel = new TGroupPriceChange(this, c);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Panel);
    // Cancelling emits closed too, so exec returns Accepted either way and does not tell whether
    // prices were changed.
    connect(Panel, &TGroupPriceChange::closed, this, &QDialog::accept);
    // Its size before it shows, so that the opener centres it.
    Panel->show();
    // Hidden widgets take no room in a layout, so the panel has to count as shown while the size
    // is worked out.
    adjustSize();
    // Hidden again so that showEvent finds it closed and calls Open.
    Panel->hide();
}

// The test keeps a repeated show event, such as restoring a minimised window, from resetting what
// the user has entered. After CancelClick the panel is hidden, so the next showing starts afresh.
void TFGroupPriceChange::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!Panel->isVisible())
        Panel->Open();
}

} // namespace tavrik::goods::ui
