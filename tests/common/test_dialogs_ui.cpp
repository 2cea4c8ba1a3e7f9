// The real Qt dialogs offscreen: layout direction, captions, sizes, keys and results.
#include "common/Dialogs.h"
#include "common/ui/InputBoxes.h"
#include "common/ui/MsgDlgForm.h"
#include "common/ui/QtDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::ui;

namespace {

// Runs `act` on the modal dialog (of that object name, when given) once it is shown.
void whenShown(std::function<void(QWidget*)> act, const QString& name = QString())
{
    // The box functions block until their dialog closes, so the action has to be armed before the
    // call. The timer fires inside the dialog's own event loop and looks every 10 ms until a
    // matching visible modal widget is there.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, name] {
        QWidget* w = QApplication::activeModalWidget();
        // The name matters when one box follows another: without it the action could hit the first
        // box while that one is still the active modal widget.
        if (!w || !w->isVisible() || (!name.isEmpty() && w->objectName() != name))
            return;
        // Stopped before acting, so that an event loop run by the action cannot start it a second
        // time. The timer is deleted later because this lambda belongs to its connection and is
        // still running.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

void press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The click goes straight to the widget it is given, so the focused child is looked up anew on
    // each call. After a Tab the next key therefore reaches the newly focused button.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key, mods);
}

class QtDialogsTest : public ::testing::Test
{
protected:
    // Each test installs the Qt service for itself and takes it out again afterwards, so that it
    // does not stay behind for tests that expect none.
    void SetUp() override { installQtDialogs(); }
    void TearDown() override { uninstallQtDialogs(); }
};

MessageRequest request(const QString& msg, MsgDlgButtons buttons, MsgDlgType type = mtConfirmation)
{
    // The direction is derived from the text just as for the business calls. The box is silent and
    // has no caption of its own.
    return {msg, type, buttons, HasNonLatinText(msg), false, QString()};
}

} // namespace

TEST_F(QtDialogsTest, InformationBoxClosesWithEnterAndEscape)
{
    whenShown([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral(" .:[  اطلاع  ]:."));
        EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
        auto buttons = w->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("&بستن"));
        press(w, Qt::Key_Return);
    });
    // Called directly with the direction and the beep given, so the Persian title and button come
    // from the right-to-left flag passed here.
    EXPECT_EQ(
        ShowMessageDialog(QStringLiteral("اطلاعات ذخيره شد"), mtInformation, mbClose, true, false),
        mrClose);

    whenShown([](QWidget* w) {
        // A caption goes in parentheses behind the type's title, followed by three blanks instead
        // of the two used without a caption.
        EXPECT_EQ(w->windowTitle(), QStringLiteral(" .:[  Information (Goods)   ]:."));
        EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(w->findChild<QPushButton*>()->text(), QStringLiteral("&Close"));
        press(w, Qt::Key_Escape);
    });
    ShowInfoMessage(QStringLiteral("Saved."), QStringLiteral("Goods"));
    // Once the call has returned, no modal dialog may be left to block the windows behind it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogsTest, QuestionBoxAnswersByKeys)
{
    whenShown([](QWidget* w) { press(w, Qt::Key_Return); }); // Yes has the focus
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("آيا مطمئن هستيد؟")), mrYes);

    whenShown([](QWidget* w) {
        // Tab moves the focus from Yes to No, and the Return after it presses the button that has
        // the focus then.
        press(w, Qt::Key_Tab); // to No
        press(w, Qt::Key_Return);
    });
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("آيا مطمئن هستيد؟")), mrNo);

    whenShown([](QWidget* w) { press(w, Qt::Key_Escape); });
    EXPECT_EQ(
        ShowQuestionMessage(QStringLiteral("آيا مطمئن هستيد؟"), mtWarning, mbYes | mbNo | mbCancel),
        mrCancel);
}

TEST_F(QtDialogsTest, OkRetryClosesOnlyThroughOkOrEscape)
{
    whenShown([](QWidget* w) {
        press(w, Qt::Key_Return); // Retry has the focus: nothing happens
        press(w, Qt::Key_Enter);
        // The 50 ms give the event loop time to carry out a close that the two keys might have
        // started; only then does the visibility check prove something. With the dialog as
        // context, the call is dropped if the dialog is gone.
        QTimer::singleShot(50, w, [w] {
            EXPECT_TRUE(w->isVisible());
            w->findChild<QPushButton*>(QStringLiteral("Btn2"))->click(); // OK
        });
    });
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("کالا يافت نشد"), mtError, mbOK | mbRetry), mrOk);

    // Escape answers mrCancel although the box has no Cancel button.
    whenShown([](QWidget* w) { press(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("کالا يافت نشد"), mtError, mbOK | mbRetry),
              mrCancel);
}

TEST_F(QtDialogsTest, LayoutFollowsTheText)
{
    struct Case
    {
        const char16_t* text;
        bool rtl;
    };
    // The second text is English, but its digit counts as non-Latin, so the whole box turns:
    // mirrored positions and Persian labels.
    const Case cases[] = {{u"Printer is not ready.", false},
                          {u"Printer 2 is not ready", true},
                          {u"چاپگر آماده نيست", true}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The caller owns the returned form. Its geometry is set when it is created, so it can be
        // measured without being shown.
        std::unique_ptr<TMsgDlgForm> f(CreateMessageDialog(request(text, mbYes | mbNo | mbCancel)));
        EXPECT_EQ(f->layoutDirection() == Qt::RightToLeft, c.rtl) << text.toStdString();
        const int cw = f->width();
        // The slots belong to the kind of button, not to its place in the row: Cancel sits in slot
        // 3 although it is the third button here, and slot 2 is for OK.
        QPushButton* yes = f->Btns[0];
        QPushButton* cancel = f->Btns[3];
        ASSERT_TRUE(yes && cancel);
        // The first requested button is leftmost left-to-right, rightmost right-to-left.
        EXPECT_EQ(yes->x(), c.rtl ? 2 * 83 + 8 : 8);
        // Buttons are 75 wide with gaps of 8, a step of 83. Left-to-right, Yes stands at 8, No at
        // 91 and Cancel at 2 * 83 + 8 = 174. Right-to-left, Yes and Cancel change places.
        EXPECT_EQ(cancel->x(), c.rtl ? 8 : 2 * 83 + 8);
        EXPECT_EQ(yes->size(), QSize(75, 25));
        // The icon is 32 wide with a margin of 8, so its mirrored left edge is the width less 40.
        // Left-to-right the text starts behind it at 8 + 32 + 8 = 48; mirrored, it starts at the
        // margin.
        EXPECT_EQ(f->Img->geometry(), QRect(c.rtl ? cw - 40 : 8, 8, 32, 32));
        EXPECT_EQ(f->Txt->x(), c.rtl ? 8 : 48);
        EXPECT_EQ(yes->text(), c.rtl ? QStringLiteral("&بله") : QStringLiteral("&Yes"));
        EXPECT_EQ(cancel->text(), c.rtl ? QStringLiteral("انصراف") : QStringLiteral("Cancel"));
    }
}

TEST_F(QtDialogsTest, HeightCountsTheLines)
{
    // The lone carriage return and the CR LF pair count as one line break each, which makes three
    // lines, not four.
    std::unique_ptr<TMsgDlgForm> f(
        CreateMessageDialog(request(QStringLiteral("یک\rدو\r\nسه"), mbOK, mtWarning)));
    // Rebuilds the font the dialog is expected to use, the application's message box font with the
    // family changed, because the expected height depends on its metrics.
    QFont font = QApplication::font("QMessageBox");
    font.setFamily(QStringLiteral("Tahoma"));
    const QFontMetrics fm(font);
    EXPECT_EQ(f->height(), 3 * (fm.ascent() + fm.descent()) + 4 + 65);
    EXPECT_EQ(f->windowTitle(), QStringLiteral(" .:[  اخطار  ]:."));
    EXPECT_EQ(f->Btns[2]->text(), QStringLiteral("بازگشت"));
    // A long line widens the dialog.
    std::unique_ptr<TMsgDlgForm> wide(
        CreateMessageDialog(request(QString(120, u'x') + QStringLiteral(" y"), mbOK)));
    // The text starts at 48 in a left-to-right box, so the 64 added to its width leaves 16 on the
    // right.
    EXPECT_EQ(
        wide->width(),
        QFontMetrics(wide->font()).horizontalAdvance(QString(120, u'x') + QStringLiteral(" y")) +
            64);
}

TEST_F(QtDialogsTest, CtrlCCopiesTheDialogAsText)
{
    whenShown([](QWidget* w) {
        // Copying does not close the box, so Escape has to follow to let the blocked call return.
        press(w, Qt::Key_C, Qt::ControlModifier);
        press(w, Qt::Key_Escape);
    });
    ShowQuestionMessage(QStringLiteral("Delete the row"), mtConfirmation, mbYes | mbNo);
    // The rule of 27 dashes stands before and after the title, the message and the buttons. The
    // button names lose their ampersand, and three blanks follow each of them.
    const QString dashes = QString(27, u'-') + u'\n';
    EXPECT_EQ(QApplication::clipboard()->text(), dashes + QStringLiteral(" .:[  Confirm  ]:.\n") +
                                                     dashes + QStringLiteral("Delete the row\n") +
                                                     dashes + QStringLiteral("Yes   No   \n") +
                                                     dashes);
}

TEST_F(QtDialogsTest, InputBoxesByKeys)
{
    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->text(), QStringLiteral("پيش فرض"));
        // The default text is selected when the box opens, so the first typed letter replaces it.
        EXPECT_EQ(edit->selectedText(), QStringLiteral("پيش فرض"));
        EXPECT_EQ(edit->layoutDirection(), Qt::RightToLeft);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        press(w, Qt::Key_Return);
    });
    QString text;
    EXPECT_TRUE(InputTextBox({}, QStringLiteral("عنوان"), QStringLiteral("متن"),
                             QStringLiteral("پيش فرض"), text));
    EXPECT_EQ(text, QStringLiteral("abc"));

    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->layoutDirection(), Qt::LeftToRight);
        // The amount is shown with grouped thousands and the unit behind it. Both are rebuilt
        // during typing: 2500 becomes 2,500 with the unit, and the call still reads 2500 rials
        // from it.
        EXPECT_EQ(edit->text(), QStringLiteral("1,250,000ريال"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2500"));
        EXPECT_EQ(edit->text(), QStringLiteral("2,500ريال"));
        press(w, Qt::Key_Return);
    });
    Currency amount;
    EXPECT_TRUE(InputCurrencyBox({}, {}, {}, Currency::fromRials(1250000), {}, {}, amount));
    EXPECT_EQ(amount, Currency::fromRials(2500));

    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        edit->selectAll();
        // 100.5 lies just above the maximum of 100, so the box takes the text and the bound check
        // refuses it.
        QTest::keyClicks(edit, QStringLiteral("100.5"));
        // The input box closes first and the check runs afterwards, still inside the blocked call.
        // The handler for the refusal must therefore be armed from here, and it waits for the
        // message form by name.
        press(w, Qt::Key_Return);
        // Then the refusal, an information box.
        whenShown(
            [](QWidget* box) {
                EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Txt"))->text(),
                          DialogTexts::OutOfRange);
                press(box, Qt::Key_Return);
            },
            QStringLiteral("TMsgDlgForm"));
    });
    double number = 0;
    EXPECT_FALSE(InputNumberBox({}, {}, {}, 1, 1, 1, 100, number)); // refused after closing
    EXPECT_EQ(number, -1);

    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->layoutDirection(), Qt::LeftToRight);
        // The box opens with today's date in a mask. Typing from position 0 overwrites its digits
        // and steps over the slashes, so eight digits fill the whole date.
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QStringLiteral("14020517"));
        EXPECT_EQ(edit->text(), QStringLiteral("1402/05/17"));
        press(w, Qt::Key_Return);
    });
    QString date;
    EXPECT_TRUE(InputDateBox({}, {}, {}, date));
    EXPECT_EQ(date, QStringLiteral("1402/05/17"));

    // A date left unfinished is refused after closing, with the message.
    whenShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("Edit"));
        edit->setCursorPosition(0);
        // Seven digits leave the last position holding a digit of the default date. Deleting it
        // makes the date incomplete, and the mask shows the gap as an underscore.
        QTest::keyClicks(edit, QStringLiteral("1402051"));
        edit->del();
        EXPECT_EQ(edit->displayText(), QStringLiteral("1402/05/1_"));
        press(w, Qt::Key_Return);
        whenShown(
            [](QWidget* box) {
                EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Txt"))->text(),
                          DialogTexts::InvalidDate);
                press(box, Qt::Key_Escape);
            },
            QStringLiteral("TMsgDlgForm"));
    });
    EXPECT_FALSE(InputDateBox({}, {}, {}, date));
    // The variable still held 1402/05/17 from the call before, so this shows that the refusal
    // emptied it.
    EXPECT_TRUE(date.isEmpty());

    // Closing the window counts as Escape: the result is mrCancel although just Yes and No were
    // offered.
    whenShown([](QWidget* w) { w->close(); });
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("آيا مطمئن هستيد؟")), mrCancel);

    whenShown([](QWidget* w) { press(w, Qt::Key_Escape); });
    date = QStringLiteral("kept");
    EXPECT_FALSE(InputDateBox({}, {}, {}, date));
    EXPECT_EQ(date, QStringLiteral("kept"));
}

TEST_F(QtDialogsTest, InputBoxLayoutInAverageCharacters)
{
    InputRequest r;
    r.kind = InputKind::Date;
    r.prompt = QStringLiteral("تاريخ");
    TInputBoxForm f(r);
    const QSize unit = AverageCharSize(f.font());
    // Widths are in quarters of an average character. With an average of 6 pixels the form is 280
    // * 6 / 4 = 420 wide and the edit 396, which leaves 24 for the sides.
    EXPECT_EQ(f.width(), 280 * unit.width() / 4);
    EXPECT_EQ(f.Edit->width(), 264 * unit.width() / 4);
    EXPECT_EQ(f.AcceptButton->x(), f.Edit->x());
    // The step between the two buttons is a fixed 80 pixels and does not grow with the font.
    EXPECT_EQ(f.BackButton->x(), f.Edit->x() + 80);
    EXPECT_EQ(f.AcceptButton->text(), QStringLiteral("قبول"));
    EXPECT_EQ(f.BackButton->text(), QStringLiteral("بازگشت"));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the margin of 13.
    EXPECT_EQ(f.height(), f.BackButton->geometry().bottom() + 1 + 13);
    EXPECT_EQ(f.layoutDirection(), Qt::RightToLeft);
}

namespace {

// The columns a band of rows of an image has ink in, against the colour at its bottom left.
std::pair<int, int> inkColumns(const QImage& image, int top, int height)
{
    const QRgb paper = image.pixel(0, image.height() - 1);
    // The start values lie outside the image, so the first inked pixel replaces both. A band
    // without ink returns its right column as -1, left of its left one.
    int left = image.width(), right = -1;
    for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != paper) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

// Every line of a right-to-left message is drawn whole, also one that ends in a blank (which the
// text engine would still count at the right, pushing the line's first letter out of the box).
TEST_F(QtDialogsTest, RightToLeftLinesEndingInABlankAreDrawnWhole)
{
    // The second line is the critical one, with a blank at its end. The first and third have none
    // and serve as comparison.
    const QStringList lines{
        QStringLiteral("با توجه به اینکه مشتری مورد نظر (مشتری عمومی) دارای مانده بدهی"),
        QStringLiteral("به مبلغ 1,250,000 ریال می باشد، آیا بابت فاکتور برگشتی وجه "),
        QStringLiteral("فاکتور به ایشان عودت می شود؟")};
    const QString msg = lines.join(QStringLiteral("\r\n"));
    std::unique_ptr<TMsgDlgForm> f(CreateMessageDialog(request(msg, mbYes | mbNo)));
    // The form has to be shown and its pending events handled before the label is grabbed, so that
    // the picture has the final layout.
    f->show();
    QCoreApplication::processEvents();
    const QImage label = f->Txt->grab().toImage();
    const QFontMetrics fm(f->Txt->font());
    for (int i = 0; i < int(lines.size()); ++i) {
        // The same line drawn alone with room on both sides.
        QImage alone(fm.horizontalAdvance(lines[i]) + 40, fm.height(), QImage::Format_RGB32);
        // Uses the label's own background, so that the smoothed edges of the letters blend the
        // same way in both pictures.
        alone.fill(label.pixel(0, label.height() - 1));
        {
            // The painter lives in its own block because it must have finished before the image is
            // read.
            QPainter p(&alone);
            p.setFont(f->Txt->font());
            p.setPen(f->Txt->palette().color(QPalette::WindowText));
            // The point is the baseline, hence the ascent, and 20 is half of the 40 extra pixels.
            // The trimmed blank would leave no ink anyway.
            p.drawText(QPoint(20, fm.ascent()), lines[i].trimmed());
        }
        const auto [l0, r0] = inkColumns(alone, 0, alone.height());
        // Line i fills the band from i times the font height downwards. The widths of the ink are
        // compared, not its position, since the label aligns the line differently; one pixel of
        // difference is allowed for rounding.
        const auto [l1, r1] = inkColumns(label, i * fm.height(), fm.height());
        EXPECT_NEAR(r1 - l1, r0 - l0, 1) << "line " << i << " is cut";
        EXPECT_LE(r1, label.width() - 1);
    }
    // The copy keeps the message as it was given.
    EXPECT_EQ(f->MessageText, lines.join(u'\n'));
}

// A box belongs to the active window. Should that window go while the box is open, the box goes
// with it: the call answers Escape's result (for an input box: nothing typed) and frees nothing
// a second time.
TEST_F(QtDialogsTest, ABoxWhoseWindowGoesWhileItIsOpenAnswersEscape)
{
    // The first round opens a question box, the second an input box.
    for (int kind = 0; kind < 2; ++kind) {
        auto* owner = new QWidget;
        owner->show();
        QApplication::setActiveWindow(owner);
        // The window must really be active before the box opens, as the box takes the active
        // window for its parent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
        QPointer<QWidget> box;
        // Capturing by reference is possible because the call below blocks while the action runs,
        // so the locals are still alive.
        whenShown([&](QWidget* w) {
            box = w;
            EXPECT_EQ(w->parentWidget(), owner);
            // Deletes the box too, as a child of the window, while its event loop is still
            // running. The action must not touch the box after this.
            delete owner;
        });
        if (kind == 0) {
            EXPECT_EQ(ShowQuestionMessage(QStringLiteral("آيا مطمئن هستيد؟")), mrCancel);
        } else {
            QString value = QStringLiteral("unchanged");
            EXPECT_FALSE(InputTextBox({}, QStringLiteral("t"), QStringLiteral("p"),
                                      QStringLiteral("d"), value));
            EXPECT_EQ(value, u"unchanged");
        }
        EXPECT_TRUE(box.isNull());
    }
}
