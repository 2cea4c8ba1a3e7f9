// The main window offscreen: each action's right and refusal, one window per kind, the sale
// windows' numbers, the keys, the status panes after login and the size classes of the bar.
#include "app/ui/TileButton.h"
#include "app/ui/ULogin.h"
#include "app/ui/UMainForm.h"
#include "platform/db/Query.h"
#include "tests/app/test_login_counter.h"

#include <QAction>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::test::CounterTest;

namespace {

// The session the main window handed the last sales return and daily report it opened: those
// windows are stood in for here by plain ones that keep what they were given.
std::optional<CounterSessionArgs> bfoSession, dailySession;

// Puts plain builders in place of the real sales return and daily report windows, so a test can
// read the session the main window passed to them. The work sits in the initialiser of a
// function-local static: the first SetUp of the process runs it, and later calls find it done.
void registerSessionProbes()
{
    static const bool done = [] {
        // The builder keeps the address of a namespace-level optional, which outlives the
        // fixtures. The address of a fixture member would dangle after the first test, because the
        // registration is not repeated.
        const auto probe = [](std::optional<CounterSessionArgs>* into) {
            return [into](QWidget* owner, const WindowArgs& args) -> QWidget* {
                // A window opened with another kind of arguments gives null here and empties the
                // optional, so has_value() then fails in the test instead of showing the session
                // of an earlier window.
                const auto* a = ArgsOf<CounterSessionArgs>(args);
                *into = a ? std::optional(*a) : std::nullopt;
                return new QWidget(owner);
            };
        };
        RegisterChildWindow(QStringLiteral("TFPosBfo"), probe(&bfoSession));
        RegisterChildWindow(QStringLiteral("TFRep_FDaily"), probe(&dailySession));
        return true;
    }();
    (void)done;
}

// Gives each test a fresh main window over the counter's data, already shown and with no login
// waiting. Tests that need rights call login() with a capability text, trigger actions on the
// form, and then read the windows, the tiles and the texts recorded in answers.
class MainWindow : public CounterTest
{
protected:
    void SetUp() override
    {
        CounterTest::SetUp();
        // Comes before the form exists, so that no action can reach the real builders of these two
        // windows first.
        registerSessionProbes();
        form = std::make_unique<TMainForm>(nullptr, &counter());
        // Cleared before show(): showing may activate the window, and an activation with a login
        // pending opens the modal login window, which nothing here would answer.
        form->LoginPending = false;
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form was given a pointer to counter(), so it goes before the base fixture takes its
        // own things down.
        form.reset();
        CounterTest::TearDown();
    }
    // Logs the cashier in with a capability text, as the login window does.
    void login(const QString& capability, const QString& accessibility = QStringLiteral("11"))
    {
        // There is no WHERE clause: the texts go to the whole table, so the cashier's group need
        // not be known. They are written before the login below, which turns them into rights.
        db::Query(
            year(),
            QStringLiteral("UPDATE CashierGroup SET ChrG_Capability = :C, ChrG_Accessibility = :A"))
            .bind(QStringLiteral("C"), capability)
            .bind(QStringLiteral("A"), accessibility)
            .exec();
        TCashierLogin l(counter());
        // A failed ASSERT leaves this helper but not the calling test, so later failures in that
        // test may only follow from this one. The message carries the texts shown, which give the
        // reason for the refusal.
        ASSERT_EQ(l.B_VorodClick(w.userName, w.password).step, TCashierLogin::Step::Success)
            << answers.texts().join(u'|').toStdString();
    }
    QStringList windows() const
    {
        // The names come back sorted, so a test need not care about opening order, and duplicates
        // stay: two open sales returns give FPosBfo twice.
        QStringList r;
        for (QWidget* c : form->childWindows())
            r << c->objectName();
        r.sort();
        return r;
    }
    // Lets closed windows and their frames go (each goes a turn of the event loop later).
    static void settle()
    {
        // One closing can lead to another: the window goes first, and its frame may only then be
        // posted for deletion. Several short turns let such a chain run out.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(10);
            // Deferred deletes are not carried out by an ordinary processEvents() call outside an
            // event loop, so they are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Looks at direct children of the bar only, so a button nested deeper would not be counted as
    // a tile.
    QList<QToolButton*> tiles() const
    {
        return form->dxtlbr1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    }

    std::unique_ptr<TMainForm> form;
};

} // namespace

// The first capability character governs the sale and the second the sales return: with 01 the
// first is refused and opens nothing, and the second opens with the session of the cashier logged
// in.
TEST_P(MainWindow, CapabilityTextZeroOneAllowsSalesReturnsButNoSale)
{
    login(QStringLiteral("01"), QStringLiteral("10"));
    form->SodoreFactor->trigger();
    EXPECT_EQ(answers.texts(), QStringList{MainTexts::NoSale});
    EXPECT_TRUE(windows().isEmpty());

    form->SodorBFO->trigger();
    // The object name is the class name without its leading T: class TFPosBfo, name FPosBfo. The
    // class name itself is kept in the windowClass property.
    QWidget* bfo = form->findChildWindow(QStringLiteral("FPosBfo"));
    ASSERT_NE(bfo, nullptr);
    EXPECT_EQ(bfo->property("windowClass").toString(), u"TFPosBfo");
    EXPECT_EQ(bfo->property("tag").toInt(), TagPosBfo);
    // Filled by the probe while trigger() ran. This is an ASSERT because the lines below
    // dereference the optional, which is undefined when it is empty.
    ASSERT_TRUE(bfoSession.has_value());
    EXPECT_EQ(bfoSession->cashierCode, w.cashierCode);
    EXPECT_EQ(bfoSession->stationCode, w.stationCode);
    EXPECT_EQ(bfoSession->shiftId, w.shiftId);
    EXPECT_TRUE(bfoSession->chooseWarehouse) << "accessibility 10: the warehouse may be chosen";
    // The single 1 brings the four operations together; there is no separate character for editing
    // or deleting a return in this text.
    EXPECT_EQ(UserAccess.F_BFO_Access, (AccessToAmaliat{FA_New, FA_View, FA_Edit, FA_Del}));
    // The one text is still the sale's refusal from above, so opening the return showed nothing.
    EXPECT_EQ(answers.texts().size(), 1);
    // a sales return opens anew each time
    form->SodorBFO->trigger();
    EXPECT_EQ(windows(), (QStringList{QStringLiteral("FPosBfo"), QStringLiteral("FPosBfo")}));
}

// Twenty zeros refuse the twenty actions of the table, and each must show exactly its own text.
TEST_P(MainWindow, EachActionRefusesWithItsOwnTextWithoutItsRight)
{
    login(QString(20, u'0'));
    // Several rows share a text, for example Daily_Work and Rep_Workly both expect NoDaily. The
    // action's object name in the failure message therefore tells which row broke.
    const std::pair<QAction*, QString> cases[] = {
        {form->SodoreFactor, MainTexts::NoSale},        {form->View_Factor, MainTexts::NoView},
        {form->SodorBFO, MainTexts::NoAccess},          {form->Daily_Work, MainTexts::NoDaily},
        {form->Cashier_Work, MainTexts::NoCashierWork}, {form->Cash_Work, MainTexts::NoCashWork},
        {form->Rep_Workly, MainTexts::NoDaily},         {form->RepKala, MainTexts::NoRepKala},
        {form->RepAnbar, MainTexts::NoRepAnbar},        {form->Pricelist, MainTexts::NoPriceList},
        {form->KardexKala, MainTexts::NoKardex},        {form->NewGuys, MainTexts::NoAccess},
        {form->NewKala, MainTexts::NoAuthority},        {form->NewUnitKala, MainTexts::NoAuthority},
        {form->NewGroupitem, MainTexts::NoAccess},      {form->NewAnbar, MainTexts::NoAccess},
        {form->AssignKalaAnbar, MainTexts::NoAccess},   {form->Bill_Guy, MainTexts::NoAccess},
        {form->RepListBedehKaran, MainTexts::NoAccess}, {form->ResidVajh, MainTexts::NoAccess},
    };
    for (const auto& [action, text] : cases) {
        // Cleared for each row, so the comparison below fails for an action that shows nothing or
        // shows two boxes, as well as for a wrong text.
        answers.clear();
        action->trigger();
        EXPECT_EQ(answers.texts(), QStringList{text}) << action->objectName().toStdString();
    }
    EXPECT_TRUE(windows().isEmpty());
}

// The nine counter actions each open one window and add one tile, without a message. Back office
// actions stay refused even with a text of twenty ones.
TEST_P(MainWindow, EveryCounterRightOpensItsWindowOnceAndTheBackOfficeStaysClosed)
{
    login(QString(20, u'1'));
    for (QAction* a :
         {form->View_Factor, form->Daily_Work, form->Cashier_Work, form->Cash_Work,
          form->Rep_Workly, form->RepKala, form->RepAnbar, form->Pricelist, form->KardexKala})
        a->trigger();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    // Listed in the order windows() sorts them, by character code. The underscore comes after the
    // capitals, so F_RepCashWork follows FRetail_NE. A new window in this list has to be put at
    // its sorted place.
    EXPECT_EQ(windows(), (QStringList{QStringLiteral("FPriceList"), QStringLiteral("FRepAnbar"),
                                      QStringLiteral("FRepKala"), QStringLiteral("FRepKardexKala"),
                                      QStringLiteral("FRep_FDaily"), QStringLiteral("FRep_FWork"),
                                      QStringLiteral("FRetail_NE"), QStringLiteral("F_RepCashWork"),
                                      QStringLiteral("F_RepCashierWork")}));
    EXPECT_EQ(tiles().size(), 9);
    QWidget* daily = form->findChildWindow(QStringLiteral("FRep_FDaily"));
    ASSERT_TRUE(dailySession.has_value());
    EXPECT_EQ(dailySession->cashierCode, w.cashierCode);
    EXPECT_EQ(dailySession->stationCode, w.stationCode);
    EXPECT_EQ(daily->property("tag").toInt(), TagRep_FDaily);
    QWidget* work = form->findChildWindow(QStringLiteral("FRep_FWork"));
    // TFRep_FWork gets the general window for work to come. Its label LblPending carries the text
    // for the user, while the class name is found only in the property checked below.
    EXPECT_EQ(work->findChild<QLabel*>(QStringLiteral("LblPending"))->text(),
              MainTexts::PendingWindow)
        << "a window to come says so, without its class name";
    EXPECT_EQ(work->property("windowClass").toString(), u"TFRep_FWork");
    // the rights these test are never granted by the login
    for (QAction* a : {form->NewGuys, form->NewKala, form->Bill_Guy, form->ResidVajh})
        a->trigger();
    // Four actions give four refusals. The count starts from nothing, since the nine actions above
    // were shown to add no text.
    EXPECT_EQ(answers.texts().size(), 4);
}

// The window pointer is kept and compared again after the second call, so a new window of the same
// name in place of the old one would fail the test.
TEST_P(MainWindow, ASecondCallBringsTheOpenWindowToTheFront)
{
    login(QString(20, u'1'));
    form->Pricelist->trigger();
    QWidget* prices = form->findChildWindow(QStringLiteral("FPriceList"));
    form->RepAnbar->trigger();
    // The stock report has to be in front first, or the price list coming forward below would
    // prove nothing.
    EXPECT_EQ(form->activeChildWindow()->objectName(), u"FRepAnbar");
    form->Pricelist->trigger();
    EXPECT_EQ(form->activeChildWindow(), prices);
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(tiles().size(), 2);
    // a tile brings its window back too, restored when it was minimised
    form->MdiArea->currentSubWindow()->showMinimized();
    // Called directly with the tag a tile carries, so no press and no animation have to be waited
    // for.
    form->dxTileBarItemClick(TagPriceList);
    EXPECT_EQ(form->activeChildWindow(), prices);
    EXPECT_FALSE(form->MdiArea->currentSubWindow()->isMinimized());
    // closing a window takes its tile away
    form->MdiArea->currentSubWindow()->close();
    // close() leaves the deletion to a deferred event. It is sent here so that the tile count is
    // read after the window is gone: two tiles become one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tiles().size(), 1);
}

// With the rights to both lists in place, F11 must still open the price list, and F12 then adds
// the goods ledger window beside it.
TEST_P(MainWindow, F11OpensThePriceListNeverTheDebtors)
{
    login(QString(20, u'1'));
    // The login does not grant this right, so it is set by hand. Without it, the debtors' list
    // staying closed could be due to a refusal and not to the key.
    UserAccess.FR_BedehkaranList = true;
    // Shortcuts work in the active window, and offscreen no window manager makes the form active.
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_F11);
    EXPECT_EQ(windows(), QStringList{QStringLiteral("FPriceList")});
    QTest::keyClick(form.get(), Qt::Key_F12);
    EXPECT_EQ(windows(),
              (QStringList{QStringLiteral("FPriceList"), QStringLiteral("FRepKardexKala")}));
    // UserAccess is global and outlives the form, so the right is taken back for the tests that
    // follow.
    UserAccess.FR_BedehkaranList = false;
}

// Three sales get the numbers 1 to 3. Once the last sale window is closed the count starts over,
// so the next one is 1 and not 4.
TEST_P(MainWindow, SaleWindowsAreNumberedAgainFromOneOnceAllAreClosed)
{
    login(QString(20, u'1'));
    for (int i = 0; i < 3; ++i)
        form->SodoreFactor->trigger();
    ASSERT_EQ(form->lst1->count(), 3);
    // Items count from zero, so item(2) is the third sale and its caption ends in 3.
    EXPECT_EQ(form->lst1->item(2)->text(), MainTexts::SaleTile + u'3');
    EXPECT_EQ(form->FFactorCounter, 3);
    EXPECT_EQ(tiles().size(), 3);
    auto* third = form->dxtlbr1->findChild<QToolButton*>(QStringLiteral("dxTileItem3"));
    ASSERT_NE(third, nullptr);
    // The layout gives the tile its height while events are processed; read earlier, the height
    // would not yet be the final one.
    QCoreApplication::processEvents();
    EXPECT_GE(third->height(), 47) << "the number and the caption have room";
    form->MdiArea->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->lst1->count(), 0);
    EXPECT_TRUE(tiles().isEmpty());
    form->SodoreFactor->trigger();
    EXPECT_EQ(form->FFactorCounter, 1);
    EXPECT_EQ(form->lst1->item(0)->text(), QStringLiteral("فاکتور فروش -  1"));
    // A sale window carries its number as its tag, where the report windows carry a fixed Tag
    // constant.
    EXPECT_EQ(form->activeChildWindow()->property("tag").toInt(), 1);
}

TEST_P(MainWindow, TheFirstActivationLogsInAndFillsTheStatusPanes)
{
    form->LoginPending = true;
    // Prepared before the activation, because the login window is modal: FormActivate() does not
    // return until it closes, so the names must be filled in and the button clicked from inside
    // its loop.
    whenModal([this](QWidget* m) {
        auto* login = qobject_cast<TFLogin*>(m);
        ASSERT_NE(login, nullptr);
        login->E_Name_Karbar->setText(w.userName);
        login->E_Pass_Karbar->setText(w.password);
        login->B_Vorod->click();
    });
    form->FormActivate();
    EXPECT_FALSE(form->LoginPending);
    EXPECT_FALSE(TerminateRequested()) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(form->RzStatusPane4->text(), QStringLiteral("نام کاربر: ") + w.cashierFamily);
    EXPECT_EQ(form->RzStatusPane6->text(), QStringLiteral("ایستگاه فروش :") + w.stationName);
    EXPECT_EQ(form->RzStatusPane2->text(), QStringLiteral(" تاريخ : ") + ServerSHDate + u' ');
    // Checked separately, because with an empty date the pane above would still match its label
    // with nothing behind it.
    EXPECT_FALSE(ServerSHDate.isEmpty());
    EXPECT_FALSE(form->RzStatusPane5->text().isEmpty());
    // later activations do not log in again
    form->FormActivate();
    // The second activation has no modal handler prepared, and the cashier of the first login is
    // still the active one.
    EXPECT_EQ(ActiveCashierCode, w.cashierCode);
}

// LoginPending is already false from SetUp, so the refusal of the year is seen alone: one message,
// and then the request to end.
TEST_P(MainWindow, AnEarlierFiscalYearEndsTheApplication)
{
    ActiveYearEditable = false;
    form->FormActivate();
    EXPECT_EQ(answers.texts(), QStringList{MainTexts::OldYear});
    EXPECT_TRUE(TerminateRequested());
}

// 768 is the last height with the narrow bar, limited to a width of 104; from 769 the bar is
// limited to a height of 75 instead.
TEST_P(MainWindow, TheOpenWindowBarFollowsTheScreenHeight)
{
    form->ArrangeOpenWindowBar(768);
    EXPECT_EQ(form->cxgrpbx1->maximumWidth(), 104);
    EXPECT_EQ(form->cxgrpbx1->maximumHeight(), QWIDGETSIZE_MAX);
    form->ArrangeOpenWindowBar(769);
    EXPECT_EQ(form->cxgrpbx1->maximumHeight(), 75);
    // QWIDGETSIZE_MAX is Qt's value for no limit. Changing from one form to the other must lift
    // the earlier limit, or the bar would be held to 104 by 75.
    EXPECT_EQ(form->cxgrpbx1->maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_P(MainWindow, TilesBreakLongCaptionsBetweenWordsAndTheBarScrolls)
{
    form->resize(1024, 768);
    form->ArrangeOpenWindowBar(768);
    const QString caption = QStringLiteral("گزارش كاركرد در محدوده تاريخي");
    // Names T0 to T14 and tags 900 to 914 keep the tiles apart; the long word below takes 950,
    // outside that range.
    for (int i = 0; i < 15; ++i)
        form->AddTileBtnForAllOpenForm(caption + QString::number(i), QStringLiteral("T%1").arg(i),
                                       900 + i);
    // and one word longer than the bar is wide
    const QString word = QString(40, QChar(0x0628));
    form->AddTileBtnForAllOpenForm(word, QStringLiteral("Long"), 950);
    QCoreApplication::processEvents();
    EXPECT_LT(form->cxgrpbx1->minimumSizeHint().height(), 400)
        << "sixteen tiles scroll instead of stretching the frame";
    // One sample ends in a single digit and the other in two, so the captions differ in length.
    for (int i : {3, 13}) {
        auto* t = form->dxtlbr1->findChild<TTileButton*>(QStringLiteral("dxTileItemT%1").arg(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->toolTip(), caption + QString::number(i));
        EXPECT_GT(t->shownLines().size(), 1) << "the narrow bar breaks the caption";
        // Joining the lines with single spaces must give the caption back, which shows that it was
        // broken at spaces and lost no character.
        EXPECT_EQ(t->shownLines().join(u' '), caption + QString::number(i)) << "nothing is cut";
        EXPECT_LE(t->fontMetrics().height() * t->shownLines().size(), t->height());
    }
    auto* t = form->dxtlbr1->findChild<TTileButton*>(QStringLiteral("dxTileItemLong"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->shownLines().size(), 1);
    // A word without a space has no place to break, so it stays on one line and is shortened,
    // ending in U+2026, the ellipsis. The check after this one drops that sign and expects the
    // beginning of the word.
    EXPECT_TRUE(t->shownLines().first().endsWith(QChar(0x2026)));
    // (a joiner keeps the last letter's joined form before the ellipsis)
    EXPECT_TRUE(word.startsWith(t->shownLines().first().chopped(1).remove(QChar(0x200D))));
}

// At 1024 x 768 the command tiles have room for their captions on one line, the panels' tiles
// show theirs whole, and a tile whose action has a key shows it, unless its caption already does.
TEST_P(MainWindow, CommandTilesShowTheirCaptionsWholeAndTheirKeys)
{
    form->setGeometry(0, 0, 1024, 768);
    // The panels are shown one after another, with events processed in between, because a tile in
    // a hidden panel has not been laid out and its lines would say nothing.
    for (QFrame* panel : {form->ptcReport, form->PtcEmkanat, form->PtcForosh}) {
        panel->show();
        QCoreApplication::processEvents();
        // (seven reports share one row: some take two lines)
        for (auto* t : panel->findChildren<TTileButton*>())
            EXPECT_EQ(t->shownLines().join(u' '), t->caption().simplified())
                << t->objectName().toStdString();
        panel->hide();
    }
    QCoreApplication::processEvents();
    // An empty second value means that the tile must show no key. B_SodorFo and B_sodor share
    // Ctrl+F.
    const std::pair<const char*, const char*> keys[] = {
        {"B_SodorFo", "Ctrl+F"}, {"B_sodor", "Ctrl+F"}, {"B_Close", "Ctrl+F4"}, {"B_PricList", ""},
        {"B_RepKardex", ""},     {"B_OpenCash", ""},    {"B_DelFacor", ""}};
    for (const auto& [name, key] : keys) {
        auto* t = form->findChild<TTileButton*>(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->keyText(), QString::fromLatin1(key)) << name;
    }
    for (auto* t : form->tbMain->findChildren<TTileButton*>()) {
        // Tiles that are not visible are passed over, as they may have no layout yet. The visible
        // ones must fit on a single line, which is stricter than the check of the panels above.
        if (t->isVisible()) {
            EXPECT_EQ(t->shownLines(), QStringList{t->caption().simplified()})
                << t->objectName().toStdString();
        }
    }
}

// The windows close themselves, not their frame: the frame goes with them, with its tile, and
// the keyboard goes to the window left in front, or to the first tile.
TEST_P(MainWindow, AWindowThatClosesItselfTakesItsFrameAndTileAway)
{
    login(QString(20, u'1'));
    QApplication::setActiveWindow(form.get());
    // The tile expected to have the keyboard once no window is left.
    auto* first = form->findChild<QToolButton*>(QStringLiteral("B_SodorFo"));
    struct Case
    {
        const char* how;
        std::function<void(QWidget*)> close;
    };
    // Four ways for a window to go. The last starts from the outside: parentWidget() of a window
    // in the area is its QMdiSubWindow, the frame.
    const Case cases[] = {
        {"close(), deleted on close",
         [](QWidget* win) {
             win->setAttribute(Qt::WA_DeleteOnClose);
             win->close();
         }},
        {"close(), kept", [](QWidget* win) { win->close(); }},
        {"deleted later", [](QWidget* win) { win->deleteLater(); }},
        {"its frame closed", [](QWidget* win) { win->parentWidget()->close(); }},
    };
    // Each round opens two windows and closes them one by one, so both focus rules are tried for
    // each way of closing: first to the window left, then to the first tile.
    for (const Case& c : cases) {
        form->Pricelist->trigger();
        form->RepAnbar->trigger();
        QWidget* prices = form->findChildWindow(QStringLiteral("FPriceList"));
        QWidget* stock = form->activeChildWindow();
        ASSERT_EQ(stock->objectName(), u"FRepAnbar");
        c.close(stock);
        settle();
        EXPECT_EQ(form->MdiArea->subWindowList().size(), 1) << c.how;
        EXPECT_EQ(windows(), QStringList{QStringLiteral("FPriceList")}) << c.how;
        EXPECT_EQ(tiles().size(), 1) << c.how;
        EXPECT_EQ(form->activeChildWindow(), prices) << c.how;
        // The focus may be on the window or on a widget inside it. isAncestorOf() is false for the
        // widget itself, hence the second comparison.
        EXPECT_TRUE(prices->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == prices)
            << c.how;
        // the last one: the keyboard on the first tile
        c.close(prices);
        settle();
        EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty()) << c.how;
        EXPECT_TRUE(tiles().isEmpty()) << c.how;
        EXPECT_EQ(QApplication::focusWidget(), first) << c.how;
        // the window opens again, as a new one
        form->RepAnbar->trigger();
        EXPECT_NE(form->findChildWindow(QStringLiteral("FRepAnbar")), nullptr) << c.how;
        form->MdiArea->closeAllSubWindows();
        // Leaves the area empty for the next round, which counts its windows from nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window opened from a tile by keyboard gives the keyboard back to that tile when it closes
// and no other window is open; a window still open takes it first. A window not built yet
// closes with Esc.
TEST_P(MainWindow, TheKeyboardGoesBackToTheTileThatOpenedTheWindow)
{
    login(QString(20, u'1'));
    form->setGeometry(0, 0, 1024, 768);
    form->show();
    QApplication::setActiveWindow(form.get());
    // A tile inside a hidden panel cannot take the keyboard, so the panel is opened before the
    // tiles are focused.
    form->ptcReport->show();
    QCoreApplication::processEvents();
    auto* prices = form->findChild<TTileButton*>(QStringLiteral("B_PricList"));
    auto* work = form->findChild<TTileButton*>(QStringLiteral("B_RepWork"));
    ASSERT_NE(prices, nullptr);
    ASSERT_NE(work, nullptr);
    prices->setFocus(Qt::TabFocusReason);
    QTest::keyClick(prices, Qt::Key_Return);
    QTest::qWait(300); // the press is animated
    QWidget* list = form->findChildWindow(QStringLiteral("FPriceList"));
    ASSERT_NE(list, nullptr);
    work->setFocus(Qt::TabFocusReason);
    QTest::keyClick(work, Qt::Key_Return);
    QTest::qWait(300);
    QWidget* pending = form->findChildWindow(QStringLiteral("FRep_FWork"));
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(IsPendingWindow(pending));
    // Esc closes the window to come; the price list in front takes the keyboard.
    pending->setFocus(Qt::OtherFocusReason);
    // Sent to whichever widget has the focus, as a real key press would be, and not straight to
    // the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    // Looked up by name, because the pending pointer may no longer be used once settle() has
    // deleted its window.
    EXPECT_EQ(form->findChildWindow(QStringLiteral("FRep_FWork")), nullptr);
    EXPECT_EQ(form->activeChildWindow(), list);
    list->close();
    settle();
    EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
    // The tile of the price list gets the keyboard, not the tile of the work report, although that
    // one was pressed later: what counts is the window that closed last.
    EXPECT_EQ(QApplication::focusWidget(), prices)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
}

// A window that refuses to close (its question answered No) keeps its frame and its tile.
TEST_P(MainWindow, AWindowThatRefusesToCloseKeepsItsFrame)
{
    // Stands for a window whose closing question was answered No: as an event filter it takes the
    // close event before the window sees it.
    struct Stubborn : QObject
    {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::Close)
                return false;
            // A close event starts out accepted, so returning true alone would still let close()
            // succeed. Ignoring it is what makes close() return false.
            e->ignore();
            return true;
        }
    } stubborn;
    login(QString(20, u'1'));
    form->Pricelist->trigger();
    QWidget* prices = form->findChildWindow(QStringLiteral("FPriceList"));
    prices->installEventFilter(&stubborn);
    EXPECT_FALSE(prices->close());
    // Gives a wrongly posted deletion of the frame time to run, so that the counts below would
    // notice it.
    QTest::qWait(20);
    EXPECT_EQ(form->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(form->findChildWindow(QStringLiteral("FPriceList")), prices);
    EXPECT_EQ(tiles().size(), 1);
    // Lets the window close normally again when the form is taken down.
    prices->removeEventFilter(&stubborn);
}

TEST_P(MainWindow, EnterPressesTheFocusedTile)
{
    login(QString(20, u'1'));
    form->Pricelist->trigger();
    QWidget* prices = form->findChildWindow(QStringLiteral("FPriceList"));
    form->RepAnbar->trigger();
    ASSERT_NE(form->activeChildWindow(), prices);
    QToolButton* tile = nullptr;
    // The tile is found by its tag property, and the pointer stays null when no tile carries
    // TagPriceList, which the ASSERT below catches.
    for (QToolButton* t : tiles())
        if (t->property("tag").toInt() == TagPriceList)
            tile = t;
    ASSERT_NE(tile, nullptr);
    QApplication::setActiveWindow(form.get());
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Return);
    QTest::qWait(300); // the press is animated
    EXPECT_EQ(form->activeChildWindow(), prices);

    // and a command tile of the bar
    auto* sales = form->findChild<QToolButton*>(QStringLiteral("B_Forosh"));
    ASSERT_NE(sales, nullptr);
    int clicks = 0;
    QObject::connect(sales, &QToolButton::clicked, [&] { ++clicks; });
    sales->setFocus();
    // Key_Enter is the key of the number pad, while the tile above was pressed with Key_Return, so
    // both keys are covered.
    QTest::keyClick(sales, Qt::Key_Enter);
    QTest::qWait(300);
    EXPECT_EQ(clicks, 1);
}

TEST_P(MainWindow, TheMenuFontComesFromTheCompanyOptionsWhenInstalled)
{
    const QFont standard = form->tbMain->font();
    // A family that is not installed leaves the menu font as it was, size and style included.
    form->ApplyMenuFont(QStringLiteral("No Such Font 123"), 14, QStringLiteral("BU"));
    EXPECT_EQ(form->tbMain->font(), standard);
    const QString installed = QFontDatabase::families().value(0);
    ASSERT_FALSE(installed.isEmpty());
    form->ApplyMenuFont(installed, 13, QStringLiteral("BU"));
    const QFont f = form->tbMain->font();
    EXPECT_EQ(f.family(), installed);
    EXPECT_EQ(f.pointSize(), 13);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.italic());
}

TEST_P(MainWindow, ExitAsksFirst)
{
    // The answer is queued before the trigger, since the question is asked inside that call. No
    // leaves the program running; Yes, queued for the second call, requests the end.
    answers.answerMessage(mrNo);
    form->Close->trigger();
    EXPECT_EQ(answers.texts(), QStringList{MainTexts::ExitQuestion});
    EXPECT_FALSE(TerminateRequested());
    answers.answerMessage(mrYes);
    form->Close->trigger();
    EXPECT_TRUE(TerminateRequested());
}

// GoogleTest puts tests and parameters together when it registers them at the start, so the TEST_P
// below this line is included as well.
TAVRIK_INSTANTIATE_DB_TEST(MainWindow);

// With a default person at the station the sales return starts with that person and the
// person's balance.
TEST_P(MainWindow, TheSalesReturnStartsWithTheStationsPersonAndBalance)
{
    // Ties person 1 to account 1103 and books 70000 against 20000 on it, so the balance is 50000
    // rials on the side written as بد.
    for (const char* sql :
         {"INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '1103')",
          "INSERT INTO HeadS (A_Num, M_Num) VALUES (900, 900)",
          "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (900, '1103', 70000, 20000)"})
        year().execute(QString::fromLatin1(sql));
    login(QString(20, u'1'));
    // BfoPropertyFactor is global. It is emptied so that the values below can only come from this
    // opening, and emptied again at the end for later tests.
    BfoPropertyFactor = TPropertyFactor();
    form->SodorBFO->trigger();
    EXPECT_EQ(BfoPropertyFactor.Factor_CFAF, A_Yes);
    EXPECT_EQ(BfoPropertyFactor.G_Code, QStringLiteral("1"));
    EXPECT_EQ(BfoPropertyFactor.G_AccCode, QStringLiteral("1103"));
    EXPECT_EQ(BfoPropertyFactor.G_TashKhis, QStringLiteral("بد"));
    EXPECT_EQ(BfoPropertyFactor.G_Mandeh, Currency::fromRials(50000));
    BfoPropertyFactor = TPropertyFactor();
}
