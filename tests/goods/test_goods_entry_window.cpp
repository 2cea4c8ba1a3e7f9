// The goods window offscreen on both engines: a goods item entered by keyboard and saved in
// continuous creation, the next one prepared (name, group, section, maker and units kept, the
// three prices zeroed, the next code proposed); Persian digits in the price boxes; the picture
// limits; Esc asks only after something was typed; the maker dialog's checks; the web
// description dialog; the supplier agreement of page 3 with its checks and its row; groups,
// sections and units made on the spot by each edition's rule (the unit through the shared
// dialog); the property panel by business kind and its values picked from their lists.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/ShareForm.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "goods/entry/GoodsEntry.h"
#include "goods/ui/entry/UKalaDialogs.h"
#include "goods/ui/entry/UKala_NE.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/master/UGroupItem_NE.h"
#include "goods/ui/master/UKalaProperty.h"
#include "platform/db/Query.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
namespace EWT = entry::EntryTexts;

namespace {

// Gives the tests a small seeded year database and drives the goods entry window offscreen with
// key events and direct widget calls. A test inserts any extra rows first, opens the window
// through window(), then checks focus, the message texts caught by a ScriptedAnswerer and the rows
// written. The seed holds a single selectable group, section, maker, unit and warehouse, so
// preselected values and proposed codes are predictable. Modal dialogs block the key press that
// opens them, so their steps are queued on a zero timer beforehand. Rights and captions are
// globals, and the tests that change them put the old value back.
class GoodsWindow : public test::DbTest
{
protected:
    // The base class is set up first, and only then is year() used to insert the seed rows.
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', "
                                      "'مرکزی')"));
        // Group 96 has two jobs. It is the row the group list must leave out, and as the greatest
        // group code it makes creating a new group fail until a test deletes it.
        year().execute(QStringLiteral(
            "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'لبنیات', "
            "NULL, 1), ('01001', 'شیر', '01', 2), ('96', 'سیستمی', NULL, 1)"));
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')"));
        // The maker code has eight digits, and the barcode made by F2 begins with them.
        year().execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES "
                                      "('62612345', 'کاله')"));
    }
    // Hands the caller sole ownership, as the window has no parent. The settings are assigned
    // before FormInit() so that it starts from them; a test wanting another business kind passes
    // it here instead of changing it later.
    std::unique_ptr<TFKala_NE> window(int businessKind = 8)
    {
        auto w = std::make_unique<TFKala_NE>(nullptr, year());
        w->FormKind = Fkala_New;
        w->CreateKalaContinuous = true;
        w->WarehouseList = QStringLiteral("ALL");
        w->BusinessKind = businessKind;
        w->KitEdition = entry::Edition::Standard;
        w->FormInit();
        w->show();
        // Lets the show and focus events arrive, since tests read the focused widget as soon as
        // they have the window.
        QApplication::processEvents();
        return w;
    }
    // The events queued by the key are processed before returning, so focus and text can be
    // checked on the next line. When the key opens a modal dialog, the click itself does not
    // return until that dialog closes.
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    // Typed one character at a time as the keyboard sends it, Persian letters and digits too.
    static void type(QWidget* w, const QString& text)
    {
        // A line edit inserts the text carried by the event, so Key_unknown is enough and a
        // Persian letter needs no key code of its own. Unlike setText(), this takes the path of
        // real typing, character by character.
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
    // The value comes back as text, which is why counts are compared with strings such as "1".
    QString scalar(const QString& sql) { return db::Query::scalar(year(), sql).toString(); }
    // Group 01 and its section chosen, the code proposed.
    static void chooseSection(TFKala_NE& w)
    {
        // The group comes before the section that belongs to it. findData() returns -1 for an
        // unknown code, which would leave the box with nothing chosen. The code is proposed by an
        // explicit call because no Enter key is sent here.
        w.LookupGroup->setCurrentIndex(w.LookupGroup->findData(QStringLiteral("01")));
        w.LookupItem->setCurrentIndex(w.LookupItem->findData(QStringLiteral("01001")));
        w.ProposeKalaCode();
    }
    // Runs `inDialog` on the modal dialog the action opens. Focus is asked of the window itself
    // (focusWidget()), since a box dropped down or a closed dialog leaves no active window
    // offscreen.
    template <class Dialog>
    static void inModal(const std::function<void()>& action,
                        const std::function<void(Dialog&)>& inDialog)
    {
        // Shows that the steps really ran: without it, an action that opens no dialog could pass
        // with none of the checks in inDialog made.
        bool seen = false;
        // The timer has to be queued before action(), which blocks inside the dialog's own event
        // loop; it fires in that loop, when the dialog is already the active modal widget. The
        // captured references stay valid because action() returns within this function.
        QTimer::singleShot(0, [&] {
            // The cast gives null for a dialog of another type, so a wrong dialog fails here
            // instead of being driven.
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            seen = true;
            inDialog(*d);
        });
        action();
        EXPECT_TRUE(seen);
    }
};

} // namespace

TEST_P(GoodsWindow, ContinuousCreationSavesAndPreparesTheNextGoods)
{
    auto w = window();
    // Groups from 95 on are not offered for new goods; the only maker, unit and warehouse are
    // chosen already.
    EXPECT_EQ(w->LookupGroup->count(), 1);
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("62612345"));
    EXPECT_EQ(w->LookupUnit1->currentText(), QStringLiteral("عدد"));
    EXPECT_EQ(w->Warehouses->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupGroup);

    // Group, section, then the name by Enter.
    w->LookupGroup->setCurrentIndex(0);
    // From here the Enter key is followed through the whole form: group, section, maker, name,
    // unit, user code, then the prices. A change in the tab chain shows up at the first step that
    // lands elsewhere.
    key(w->LookupGroup, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupItem);
    key(w->LookupItem, Qt::Key_Return);
    // The code is built from the group 01, the last three digits of the section 01001 and an
    // eight-digit number: 01, 001 and 00000001.
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000001"));
    EXPECT_EQ(QApplication::focusWidget(), w->LookupSazandeh);
    key(w->LookupSazandeh, Qt::Key_Return);
    // With business kind 8 the maker is followed directly by the name. With kind 3, used in a
    // later test, Enter stops at the property boxes first.
    EXPECT_EQ(QApplication::focusWidget(), w->cxKalaName);
    type(w->cxKalaName, QStringLiteral("شیر کم چرب"));
    key(w->cxKalaName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupUnit1);
    key(w->LookupUnit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->CxKalaCodeUser);
    // F2 in the user code makes the maker's barcode, into both boxes.
    key(w->CxKalaCodeUser, Qt::Key_F2);
    // The thirteen digits are the maker's 62612345, then 0001, then the EAN-13 check digit. The
    // odd places add up to 18 and the even ones to 12, times 3 is 36; 54 in all needs 6 to reach
    // 60.
    EXPECT_EQ(w->cxBarCode->text(), QStringLiteral("6261234500016"));
    EXPECT_EQ(w->CxKalaCodeUser->text(), QStringLiteral("6261234500016"));
    key(w->CxKalaCodeUser, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->K_PriceKh);
    // Prices in Persian and Arabic-Indic digits.
    type(w->K_PriceKh, QStringLiteral("۱۰۰۰"));
    key(w->K_PriceKh, Qt::Key_Return);
    type(w->K_PriceFo, QStringLiteral("١٢٠٠"));
    key(w->K_PriceFo, Qt::Key_Return);
    type(w->K_PriceRetail, QStringLiteral("1300"));
    key(w->K_PriceRetail, Qt::Key_Return);
    type(w->K_PriceFo2, QStringLiteral("1400"));
    {
        // The answerer lives only for this block, so its texts are exactly the messages of this
        // one save. Later steps create a fresh one for the same reason.
        test::ScriptedAnswerer answers;
        key(w->K_PriceFo2, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Created});
    }
    // The columns are read by position below, so the SELECT list and the indexes 0 to 9 have to
    // change together.
    db::Query q(year(), QStringLiteral("SELECT K_Name1, Barcode, K_CodeUser, K_PrKH, K_PrFo, "
                                       "K_PrRe, P_Fo2, M_Code, U_Code1, K_GI FROM KalaId WHERE "
                                       "K_Code = '01-001-00000001'"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.at(0).toString(), QStringLiteral("شیر کم چرب"));
    EXPECT_EQ(q.at(1).toString(), QStringLiteral("6261234500016"));
    EXPECT_EQ(q.at(2).toString(), QStringLiteral("6261234500016"));
    // Digits typed in Persian, Arabic-Indic and Latin form all have to arrive as plain amounts:
    // 1000, 1200 and 1300.
    EXPECT_EQ(q.at(3).toCurrency(), Currency::fromRials(1000));
    EXPECT_EQ(q.at(4).toCurrency(), Currency::fromRials(1200));
    EXPECT_EQ(q.at(5).toCurrency(), Currency::fromRials(1300));
    EXPECT_EQ(q.at(6).toCurrency(), Currency::fromRials(1400));
    EXPECT_EQ(q.at(7).toString(), QStringLiteral("62612345"));
    EXPECT_EQ(q.at(8).toInt(), 1);
    // The goods row stores the full section code, which already contains the group.
    EXPECT_EQ(q.at(9).toString(), QStringLiteral("01001"));
    // Warehouse 001 was ticked when the window opened, and saving gives the new goods item its one
    // inventory row there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = "
                                    "'01-001-00000001' AND A_Code = '001'")),
              QStringLiteral("1"));

    // The next one: name, group, section, maker and unit kept, three prices zeroed, codes
    // cleared, the next code proposed, the name focused.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->cxKalaName->text(), QStringLiteral("شیر کم چرب"));
    EXPECT_EQ(QApplication::focusWidget(), w->cxKalaName);
    EXPECT_EQ(w->LookupGroup->currentData().toString(), QStringLiteral("01"));
    EXPECT_EQ(w->LookupItem->currentData().toString(), QStringLiteral("01001"));
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("62612345"));
    EXPECT_EQ(w->LookupUnit1->currentData().toString(), QStringLiteral("1"));
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000002"));
    EXPECT_TRUE(w->cxBarCode->text().isEmpty());
    EXPECT_TRUE(w->CxKalaCodeUser->text().isEmpty());
    // An empty price box has no currency value, and value_or() turns that into 1, so the check
    // fails unless the box really holds a zero.
    for (auto* p : {w->K_PriceKh, w->K_PriceFo, w->K_PriceRetail})
        EXPECT_TRUE(p->currency().value_or(Currency::fromRials(1)).isZero())
            << p->objectName().toStdString();
    // The fourth price is not among the three that are zeroed; it keeps the 1400 typed for the
    // saved item.
    EXPECT_EQ(w->K_PriceFo2->currency(), Currency::fromRials(1400));

    // The same name again is the server's refusal; the entry stays.
    {
        // The prepared entry still carries the saved name, so pressing Ctrl+S without typing
        // anything is already the duplicate case.
        test::ScriptedAnswerer answers;
        key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::DupName});
    }
    // The refused save did not use up the proposed number, and 00000002 is still on offer for the
    // corrected name.
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000002"));
    w->cxKalaName->setText(QStringLiteral("شیر پرچرب"));
    {
        test::ScriptedAnswerer answers;
        key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Created});
    }
    // Two saves succeeded and one was refused, so two rows also shows that the refusal wrote
    // nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId")), QStringLiteral("2"));
    // Esc asks now (a name is typed); No keeps the window.
    {
        test::ScriptedAnswerer answers;
        // The answer is queued before the key, because the question is asked and answered while
        // key() is still running.
        answers.answerMessage(mrNo);
        key(w->cxKalaName, Qt::Key_Escape);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Unsaved});
    }
    EXPECT_TRUE(w->isVisible());
}

TEST_P(GoodsWindow, EscAsksOnlyAfterSomethingWasTyped)
{
    // The maker, unit and warehouse are already chosen in this untouched window. Such preselection
    // does not count as a change, so Esc closes without asking and the result is mrAbort.
    auto w = window();
    {
        test::ScriptedAnswerer answers;
        key(w->LookupGroup, Qt::Key_Escape);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    EXPECT_EQ(w->result(), mrAbort);
    // A code typed over the proposal is a change: Esc asks, and No keeps the window.
    w = window();
    QApplication::processEvents();
    chooseSection(*w);
    // The proposal for the first goods item ends in 00000001, so 00000077 can only be read as the
    // user's own code.
    w->cxKalaCode->setText(QStringLiteral("01-001-00000077"));
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo);
        key(w->cxKalaCode, Qt::Key_Escape);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Unsaved});
    }
    EXPECT_TRUE(w->isVisible());
    w = window();
    w->cxKalaName->setText(QStringLiteral("x"));
    {
        test::ScriptedAnswerer answers;
        // The Cancel button differs from Esc in two ways: it does not ask even though a name is
        // typed, and it ends with mrCancel instead of mrAbort.
        w->Btn_Cancel->click();
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    EXPECT_EQ(w->result(), mrCancel);
}

// At 800 x 640, the size the goods list gives it at 1024 x 768, every caption sits beside its
// box and beside nothing else, the barcode box shows a whole barcode, and every box carries
// its column's width.
TEST_P(GoodsWindow, At800PixelsEveryCaptionStandsBesideItsBoxAndTheBarcodeIsWhole)
{
    auto w = window();
    w->resize(800, 640);
    QApplication::processEvents();
    // Checks first that the layout can shrink to 800 pixels. A wider minimum would mean the
    // geometry below no longer belongs to the intended size.
    EXPECT_LE(w->minimumSizeHint().width(), 800);
    // Puts labels and boxes into the same window coordinates, so their rectangles can be compared.
    const auto inWindow = [&w](const QWidget* c) {
        return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
    };
    QList<QWidget*> boxes;
    // Takes only visible boxes that are direct children of the window; controls inside panels or
    // on pages have another parent and are left out, as the captions loop does too.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->isVisible() && c->parentWidget() == w.get() &&
            (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
             qobject_cast<QPushButton*>(c)))
            boxes << c;
    int captions = 0;
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->parentWidget() != w.get() || l->text().isEmpty())
            continue;
        ++captions;
        const QRect r = inWindow(l);
        // An unwrapped caption needs its full hint or its text is cut off. A wrapped one may break
        // into lines, so a hint for one line says little and 100 pixels is the lower bound.
        EXPECT_GE(r.width(), l->wordWrap() ? 100 : l->sizeHint().width())
            << l->text().toStdString();
        for (const QWidget* b : boxes)
            EXPECT_FALSE(r.intersects(inWindow(b)))
                << l->text().toStdString() << " over " << b->objectName().toStdString();
    }
    // Guards the loop above: if the filter stopped matching labels, it would pass without having
    // compared anything.
    EXPECT_GE(captions, 10);
    const QFontMetrics fm = w->cxBarCode->fontMetrics();
    // The width is measured in the box's own font for thirteen digits, with 8 pixels to spare, so
    // the check holds whatever font the machine uses.
    EXPECT_GE(w->cxBarCode->width(), fm.horizontalAdvance(QStringLiteral("6260000072030")) + 8);
    EXPECT_EQ(w->cxBarCode->maxLength(), 30);
    // A proposed code such as 01-001-00000001 fills this exactly: 2 + 3 + 8 digits and two hyphens
    // make 15.
    EXPECT_EQ(w->cxKalaCode->maxLength(), 15);
    // The note takes no more than its column.
    w->Cx_Note->setPlainText(QString(600, u'x'));
    // 600 characters are set and 500 remain, so the limit also holds for text that is set at once
    // and not typed.
    EXPECT_EQ(w->Cx_Note->toPlainText().size(), 500);
}

TEST_P(GoodsWindow, ThePictureIsHeldToItsSizeAndTheWebStoreLimits)
{
    auto w = window();
    QTemporaryDir dir;
    // Writes a real PNG of the given side and appends zero bytes until the file has padTo bytes,
    // so dimensions and file size can be tested apart. Bytes after the end of the image do not
    // stop it from loading. With padTo 0 the count is negative, which gives an empty array, and
    // the file stays as saved.
    auto picture = [&dir](const char* name, int side, int padTo) {
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = dir.filePath(QString::fromLatin1(name));
        img.save(path, "PNG");
        QFile f(path);
        f.open(QIODevice::Append);
        f.write(QByteArray(int(padTo - f.size()), '\0'));
        return path;
    };
    test::ScriptedAnswerer answers;
    // 51200 bytes, 50 times 1024, is the largest file accepted here; the next picture has a single
    // byte more and is refused.
    EXPECT_TRUE(w->TakePicture(picture("limit.png", 10, 51200)));
    EXPECT_TRUE(answers.texts().isEmpty());
    // The stored size equals the padded file's size, so the bytes are kept as read from disk and
    // not encoded again.
    EXPECT_EQ(w->Entry().picture.bytes.size(), 51200);
    EXPECT_EQ(w->Entry().picture.type, QStringLiteral("png"));
    EXPECT_FALSE(w->TakePicture(picture("over.png", 10, 51201)));
    // A refused picture also removes the one accepted before it; the entry does not fall back to
    // the earlier picture.
    EXPECT_TRUE(w->Entry().picture.isNull());
    // This file is small in bytes, so only its 321-pixel side can be the reason for the refusal.
    // The messages are compared in order: file size first, then dimensions.
    EXPECT_FALSE(w->TakePicture(picture("wide.png", 321, 0)));
    EXPECT_EQ(answers.texts(), (QStringList{master::PictureTexts::TooLarge, EWT::PictureSize}));
}

TEST_P(GoodsWindow, TheMakerDialogChecksAndTheMakerIsChosenAfterwards)
{
    // The rights are global to the program, so the old set is copied here and put back at the end
    // for the tests that follow.
    app::TAccess keep = app::UserAccess;
    app::UserAccess.F_Sazandeh = {app::TI_Create};
    auto w = window();
    w->LookupSazandeh->setFocus();
    test::ScriptedAnswerer answers;
    // Queued before F2 is pressed, because that key press does not return until the maker dialog
    // has closed.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFSazandeh_NE*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->EdName->setText(QStringLiteral("پاک"));
        // The box drops the letter, so 12a34567 becomes the seven digits 1234567 and the first
        // Ctrl+S is refused for length. Typing 8 completes the eight digits, and the second Ctrl+S
        // saves from the same dialog.
        QTest::keyClicks(d->EdMCode, QStringLiteral("12a34567"));
        EXPECT_EQ(d->EdMCode->text(), QStringLiteral("1234567"));
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(d->EdMCode, QStringLiteral("8"));
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
    });
    key(w->LookupSazandeh, Qt::Key_F2);
    EXPECT_EQ(answers.texts(), (QStringList{EWT::MakerCodeLength, EWT::MakerCreated}));
    // The new maker takes the place of the one that was preselected, without the user opening the
    // list.
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("12345678"));
    app::UserAccess = keep;
}

TEST_P(GoodsWindow, TheTaxIdentifierIsPickedByTypedWords)
{
    QTemporaryDir dir;
    {
        // The zero-length file is closed at the end of this block, before a connection opens it as
        // the database TaxGoods.
        QFile empty(dir.filePath(QStringLiteral("TaxGoods.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        // The connection is confined to this block, so it is gone by the time the window reads the
        // same file.
        db::ConnectionSettings s;
        s.dataFolder = dir.path();
        s.database = QStringLiteral("TaxGoods");
        db::Connection local(s);
        local.open();
        local.execute(QStringLiteral("CREATE TABLE TblExcelTax (id VARCHAR(20), \"Desc\" "
                                     "VARCHAR(250), Tax NUMERIC, Taxable INTEGER)"));
        local.execute(QStringLiteral("INSERT INTO TblExcelTax VALUES ('2710000', 'Milk low fat', "
                                     "9, 1), ('2710001', 'Bread', 0, 0)"));
    }
    auto w = window();
    // The path is set on a window that is already open, so the file is looked up when the button
    // is clicked.
    w->TaxGoodsFile = dir.filePath(QStringLiteral("TaxGoods.db"));
    test::ScriptedAnswerer answers;
    QTimer::singleShot(0, [] {
        QWidget* pick = QApplication::activeModalWidget();
        ASSERT_TRUE(pick);
        auto* filter = pick->findChild<QLineEdit*>(QStringLiteral("TaxFilter"));
        auto* list = pick->findChild<QTableWidget*>(QStringLiteral("TaxList"));
        ASSERT_TRUE(filter && list);
        EXPECT_EQ(list->rowCount(), 2);
        // The words are matched in any order and without regard to case: "fat milk" finds "Milk
        // low fat", and "Bread" drops out of the list.
        QTest::keyClicks(filter, QStringLiteral("fat milk"));
        EXPECT_EQ(list->rowCount(), 1);
        // Enter in the filter does not pick yet; a second Enter, in the list, takes the row and
        // closes the dialog.
        QTest::keyClick(filter, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Return);
    });
    w->Btn_TaxPick->click();
    EXPECT_EQ(w->Cx_TaxCode->text(), QStringLiteral("2710000"));
    EXPECT_EQ(w->Cx_TaxName->text(), QStringLiteral("Milk low fat"));
    // Everything comes from the picked row: the code, the name, Taxable 1 as the ticked box and
    // Tax 9 as the rate.
    EXPECT_TRUE(w->Ch_KalaHasTax->isChecked());
    EXPECT_EQ(w->Entry().taxRate, Currency::fromRials(9));
    EXPECT_EQ(answers.texts(), QStringList{EWT::TaxAssigned});
}

TEST_P(GoodsWindow, AfterAWarehouseActionEveryWarehouseIsMarkedAgain)
{
    // The second warehouse has to exist before the window opens. With two of them none is ticked
    // in advance, unlike the single warehouse of the first test.
    year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('002', 'شعبه')"));
    const app::TAccess keep = app::UserAccess;
    app::UserAccess.F_Anbar = {};
    auto w = window();
    ASSERT_EQ(w->Warehouses->rowCount(), 2);
    EXPECT_EQ(w->Warehouses->item(0, 0)->checkState(), Qt::Unchecked);
    // Makes the second warehouse the current row, the one the deletion is about.
    w->Warehouses->setCurrentCell(1, 1);
    {
        // A deletion refused for want of the right changes nothing.
        test::ScriptedAnswerer answers;
        w->DeleteAnbarClick();
        EXPECT_EQ(answers.texts(), QStringList{goods::master::NoRightText});
    }
    EXPECT_EQ(w->Warehouses->item(1, 0)->checkState(), Qt::Unchecked);
    app::UserAccess.F_Anbar = {app::TI_Delete};
    {
        test::ScriptedAnswerer answers;
        // With the right granted, the deletion gets as far as its question, and No leaves both
        // warehouses in the table. Still, both rows are ticked afterwards: past the rights check,
        // the marks are reset even if nothing was deleted.
        answers.answerMessage(mrNo);
        w->DeleteAnbarClick();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AnbarId")), QStringLiteral("2"));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(w->Warehouses->item(r, 0)->checkState(), Qt::Checked) << r;
    app::UserAccess = keep;
}

// A plain test without the fixture, since this dialog is driven here without a database.
TEST(GoodsWebDialog, TheDescriptionIsRequiredAndEscNeverAsks)
{
    TFkalaWeb_NE d(nullptr);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d.Cx_Rate);
    EXPECT_EQ(d.Cx_Rate->value(), 1);
    EXPECT_EQ(d.Cx_Rate->maximum(), 5);
    {
        test::ScriptedAnswerer answers;
        // Enter in the rate box acts as confirm. The description is still empty, so the dialog
        // answers with a message and stays open.
        QTest::keyClick(d.Cx_Rate, Qt::Key_Return);
        EXPECT_EQ(answers.texts(), QStringList{EWT::NoWebDesc});
    }
    EXPECT_TRUE(d.isVisible());
    // Only an empty description is refused: three spaces are enough for Ctrl+S to accept.
    d.Cx_Desc->setPlainText(QStringLiteral("   "));
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d.result(), mrOk);
    TFkalaWeb_NE e(nullptr);
    e.show();
    e.Cx_Desc->setPlainText(QStringLiteral("x"));
    test::ScriptedAnswerer none;
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_EQ(e.result(), mrCancel);
    EXPECT_TRUE(none.texts().isEmpty());
}

TEST_P(GoodsWindow, ASupplierAgreementIsCheckedAndWrittenWithTheGoods)
{
    // Supplier 7 gets all the agreements below and supplier 8 none, so a list of one shows that
    // suppliers without an agreement are left out.
    year().execute(QStringLiteral("INSERT INTO BoExhibitors (ExhCode, ExhName) VALUES (7, 'پخش "
                                  "البرز'), (8, 'بی قرارداد')"));
    year().execute(QStringLiteral("INSERT INTO BoBooth (BoothName) VALUES ('غرفه یک')"));
    // Agreements refer to the supplier by the generated ExhRID and not by ExhCode 7, so the key is
    // read back before they are inserted.
    const qint64 rid =
        db::Query::scalar(year(),
                          QStringLiteral("SELECT ExhRID FROM BoExhibitors WHERE ExhCode = 7"))
            .toInt64();
    // The agreement dates are counted in days from this moment, so the test does not depend on the
    // day it runs.
    const QDateTime now = QDateTime::currentDateTime();
    struct A
    {
        int number;
        const char* kind;
        // Number 4 ended yesterday and must not be offered. The other three include today, number
        // 3 with just a day on either side, which gives the count of 3 checked below.
        int fromDays, toDays;
    } agreements[] = {{1, "P", -30, 30}, {2, "F", -30, 30}, {3, "b", -1, 1}, {4, "P", -60, -1}};
    for (const A& a : agreements)
        db::Query(year(), QStringLiteral("INSERT INTO BoAgree (BoAg_Num, ExhID, BoothID, AgAzDate, "
                                         "AgTaDate, BoAgKind, BoAg_PayPeriod) VALUES (:N, :E, 1, "
                                         ":F, :T, :K, 'M')"))
            .bind(QStringLiteral("N"), a.number)
            .bind(QStringLiteral("E"), db::Value(qlonglong(rid)))
            .bind(QStringLiteral("F"), now.addDays(a.fromDays))
            .bind(QStringLiteral("T"), now.addDays(a.toDays))
            .bind(QStringLiteral("K"), QString::fromLatin1(a.kind))
            .exec();
    auto w = window(2);
    // Page 3 lists the suppliers that have an agreement; the box needs a supplier.
    EXPECT_FALSE(w->LookUp_BExh->isEnabled());
    w->RbExternal->setChecked(true);
    ASSERT_EQ(w->LookUp_BExh->count(), 1);
    // Ticking the agreement box with no supplier chosen does not hold: the window takes the tick
    // off again at once.
    w->RzCheckBox1->setChecked(true);
    EXPECT_FALSE(w->RzCheckBox1->isChecked());
    chooseSection(*w);
    w->cxKalaName->setText(QStringLiteral("پنیر امانی"));

    // By keyboard on page 3: Ctrl+3, then Enter from the source to the supplier, Space ticks the
    // agreement box; only the agreements in force are offered.
    key(w->cxKalaName, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(w->focusWidget(), w->RbExternal);
    key(w->RbExternal, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->LookUp_BExh);
    w->LookUp_BExh->setCurrentIndex(0);
    key(w->LookUp_BExh, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->RzCheckBox1);
    key(w->RzCheckBox1, Qt::Key_Space);
    ASSERT_TRUE(w->RzCheckBox1->isChecked());
    EXPECT_TRUE(w->Panel_Agree->isEnabled());
    ASSERT_EQ(w->extlBoothAgree->count(), 3);
    key(w->RzCheckBox1, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->extlBoothAgree);
    // Another supplier drops the agreement.
    w->LookUp_BExh->setCurrentIndex(-1);
    EXPECT_FALSE(w->RzCheckBox1->isChecked());
    EXPECT_EQ(w->extlBoothAgree->count(), 0);

    // The case without a supplier has to stay first, because the loop never clears the supplier
    // itself. As a share of sales, 0 and 100 are refused and 12.5 is stored as P|12.5. As a fixed
    // amount 5000 is fine and stored as F|5000. Agreement 2 takes no share, so nothing is typed
    // and F|0 is stored.
    struct Case
    {
        int agreement;        // BoAg_Num, 0 for no supplier at all
        int valueKind;        // 0 share of sales, 1 fixed amount
        const char* share;    // typed
        QStringList messages; // shown on confirm
        const char* row;      // BoKala's kind|share of the new goods item, empty for none
    } cases[] = {
        {0, 0, "", {EWT::NoSupplier}, ""},
        {1, 0, "0", {EWT::NoShare}, ""},
        {1, 0, "۱۰۰", {EWT::BadShare}, ""},
        {1, 0, "۱۲٫۵", {EWT::Created, EWT::AgreementAdded}, "P|12.5"},
        {3, 1, "۵۰۰۰", {EWT::Created, EWT::AgreementAdded}, "F|5000"},
        {2, 0, "", {EWT::Created, EWT::AgreementAdded}, "F|0"},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agreement);
        // Read before saving, because a successful save replaces it with the next proposed code.
        const QString code = w->cxKalaCode->text();
        // The name carries the number of items saved so far, which keeps saved names distinct; a
        // duplicate name would be refused. Refused cases reuse the same name, as nothing was
        // stored under it.
        w->cxKalaName->setText(QStringLiteral("پنیر امانی %1").arg(made));
        if (c.agreement > 0) {
            w->LookUp_BExh->setCurrentIndex(0);
            w->RzCheckBox1->setChecked(true);
            // The item text begins with the agreement number. The numbers here have one digit, so
            // a prefix match cannot mistake one agreement for another.
            int index = -1;
            for (int i = 0; i < w->extlBoothAgree->count(); ++i)
                if (w->extlBoothAgree->itemText(i).startsWith(QString::number(c.agreement)))
                    index = i;
            ASSERT_GE(index, 0);
            w->extlBoothAgree->setCurrentIndex(index);
            EXPECT_EQ(w->Lbl_Booth->text(), QStringLiteral("غرفه یک"));
            // Only the agreements that take a share offer the share.
            EXPECT_EQ(w->Cx_BoothKalaPrice->isEnabled(), c.agreement != 2);
            if (w->Cx_BoothKalaPrice->isEnabled()) {
                w->Cx_BoothKalaValueKind->setCurrentIndex(c.valueKind);
                // Typing adds to what is there, and a refused case leaves its share in the box, so
                // it is emptied first.
                w->Cx_BoothKalaPrice->clear();
                type(w->Cx_BoothKalaPrice, QString::fromUtf8(c.share));
            }
        }
        {
            test::ScriptedAnswerer answers;
            key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(answers.texts(), c.messages);
        }
        if (QString::fromUtf8(c.row).isEmpty()) {
            // Refused: on page 3, at the field, nothing written.
            EXPECT_EQ(w->Pages->currentIndex(), 2);
            EXPECT_EQ(w->focusWidget(), c.agreement == 0
                                            ? static_cast<QWidget*>(w->LookUp_BExh)
                                            : static_cast<QWidget*>(w->Cx_BoothKalaPrice));
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId")), QString::number(made));
            continue;
        }
        ++made;
        // One query ties the three records together: the share row, its agreement and the goods
        // item. A row under the wrong supplier or a missing agreement leaves the result empty.
        db::Query q(year(), QStringLiteral("SELECT b.K_ShareKind, b.K_Share, a.BoAg_Num, "
                                           "k.K_ProviderKind, k.K_ProviderCode FROM BoKala b JOIN "
                                           "BoAgree a ON a.BoAg_Id = b.BoAg_Id JOIN KalaId k ON "
                                           "k.K_Code = b.K_Code WHERE b.K_Code = :K AND b.ExhId = "
                                           ":E"));
        q.bind(QStringLiteral("K"), code).bind(QStringLiteral("E"), db::Value(qlonglong(rid)));
        ASSERT_TRUE(q.first()) << code.toStdString();
        EXPECT_EQ(q.at(0).toString() + u'|' + q.at(1).toCurrency().toString(),
                  QString::fromUtf8(c.row));
        EXPECT_EQ(q.at(2).toInt(), c.agreement);
        EXPECT_EQ(q.at(3).toString(), QStringLiteral("E"));
        // The goods item stores the supplier's code 7, while the share row is found through the
        // generated key.
        EXPECT_EQ(q.at(4).toInt(), 7);
    }
    // The table has three accepted cases, so three rows in all means the refused ones left none
    // behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BoKala")), QStringLiteral("3"));
}

TEST_P(GoodsWindow, QuickCreationsFollowTheRightOfEachEditionInTheWindowAndTheService)
{
    // Without this the groups created below would be refused for their code, as 96 is the
    // greatest, and not for the missing right under test.
    year().execute(QStringLiteral("DELETE FROM GI_Kala WHERE GI_Code = '96'"));
    const app::TAccess keep = app::UserAccess;
    app::TAccess granted;
    granted.F_GroupItem = {app::TI_Create};
    granted.F_Unit = {app::TI_Create};
    // Standard allows quick creation without any right, Lumaris requires the right, and Sundal
    // refuses even with it.
    struct Case
    {
        entry::Edition edition;
        bool rights;
        bool allowed;
    } cases[] = {
        {entry::Edition::Standard, false, true},
        {entry::Edition::Lumaris, false, false},
        {entry::Edition::Lumaris, true, true},
        {entry::Edition::Sundal, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        app::UserAccess = c.rights ? granted : app::TAccess();
        // The service refuses by itself, whichever window calls it.
        const master::MasterResult direct =
            entry::CreateGroupFromGoods(year(), app::UserAccess, c.edition,
                                        QStringLiteral("گروه مستقیم %1").arg(n), {}, QString());
        // For the group only the refusal for want of a right is compared; the section call below
        // also requires that an allowed creation succeeds.
        EXPECT_EQ(direct.kind == master::MasterResult::Kind::NoRight, !c.allowed);
        EXPECT_EQ(
            entry::CreateSectionFromGoods(year(), app::UserAccess, c.edition, QStringLiteral("01"),
                                          QStringLiteral("بخش مستقیم %1").arg(n), {}, QString())
                .done(),
            c.allowed);
        auto w = window();
        // The edition is changed after the window has been initialised, and F2 below still follows
        // it.
        w->KitEdition = c.edition;
        chooseSection(*w);
        // A refusal opens no dialog: an opened one is answered by cancel.
        for (QWidget* box :
             {static_cast<QWidget*>(w->LookupGroup), static_cast<QWidget*>(w->LookupItem),
              static_cast<QWidget*>(w->LookupUnit1)}) {
            test::ScriptedAnswerer answers;
            bool opened = false;
            // The timer fires whether or not a dialog appears. When creation is refused it finds
            // no modal dialog and leaves opened false; when one did open, done() closes it so that
            // key() can return.
            QTimer::singleShot(0, [&opened] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    opened = true;
                    d->done(mrCancel);
                }
            });
            box->setFocus();
            key(box, Qt::Key_F2);
            EXPECT_EQ(opened, c.allowed) << box->objectName().toStdString();
            EXPECT_EQ(answers.texts(),
                      c.allowed ? QStringList() : QStringList{master::NoRightText});
            // Lets a timer that is still pending run while the opened it refers to exists.
            QApplication::processEvents();
        }
        ++n;
    }
    app::UserAccess = keep;
}

TEST_P(GoodsWindow, AGroupASectionAndAUnitAreMadeFromTheWindowAndChosen)
{
    auto w = window();
    // A section needs a group first.
    {
        test::ScriptedAnswerer answers;
        key(w->LookupItem, Qt::Key_F2);
        EXPECT_EQ(answers.texts(), QStringList{EWT::PickGroupFirst});
        EXPECT_EQ(w->focusWidget(), w->LookupGroup);
        // Moving to the group box may leave its list dropped down; it is closed so that the next
        // key reaches the box itself.
        w->LookupGroup->hidePopup();
    }
    // A new group while group 96 exists: the greatest code decides, the dialog refuses.
    {
        test::ScriptedAnswerer answers;
        // After 96 the next group code would no longer be below 95. The refusal keeps the dialog
        // open, so it has to be cancelled or key() would not return.
        inModal<TFGroupItem_NE>([&] { key(w->LookupGroup, Qt::Key_F2); },
                                [](TFGroupItem_NE& d) {
                                    EXPECT_EQ(d.FormType, ft_NewGroup);
                                    d.cxGIName->setText(QStringLiteral("خشکبار"));
                                    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
                                    EXPECT_TRUE(d.isVisible());
                                    d.Btn_Cancel->click();
                                });
        EXPECT_EQ(answers.texts(), QStringList{master::GroupTexts::CodeBelow95});
    }
    year().execute(QStringLiteral("DELETE FROM GI_Kala WHERE GI_Code = '96'"));
    {
        test::ScriptedAnswerer answers;
        inModal<TFGroupItem_NE>([&] { key(w->LookupGroup, Qt::Key_F2); },
                                [](TFGroupItem_NE& d) {
                                    // The spaces around the name are removed when it is saved, as
                                    // the text in the group box shows afterwards.
                                    d.cxGIName->setText(QStringLiteral(" خشکبار "));
                                    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
                                });
        EXPECT_EQ(answers.texts(), QStringList{master::GroupTexts::GroupCreated});
    }
    EXPECT_EQ(w->LookupGroup->currentText(), QStringLiteral("خشکبار"));
    EXPECT_EQ(w->focusWidget(), w->LookupGroup);
    w->LookupGroup->hidePopup();
    const QString group = w->LookupGroup->currentData().toString();
    // With 96 gone the greatest code is 01, so the new group becomes 02.
    EXPECT_EQ(group, QStringLiteral("02"));
    // A section of the chosen group, preset in the dialog; the code follows from it.
    {
        test::ScriptedAnswerer answers;
        inModal<TFGroupItem_NE>([&] { key(w->LookupItem, Qt::Key_F2); },
                                [&group](TFGroupItem_NE& d) {
                                    EXPECT_EQ(d.FormType, ft_NewItem);
                                    EXPECT_EQ(d.groupCode(), group);
                                    QApplication::processEvents();
                                    EXPECT_EQ(d.focusWidget(), d.cxGIName);
                                    d.cxGIName->setText(QStringLiteral("پسته"));
                                    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
                                });
        EXPECT_EQ(answers.texts(), QStringList{master::GroupTexts::SectionCreated});
    }
    EXPECT_EQ(w->LookupItem->currentText(), QStringLiteral("پسته"));
    EXPECT_EQ(w->focusWidget(), w->LookupItem);
    w->LookupItem->hidePopup();
    key(w->LookupItem, Qt::Key_Return);
    // For group 02 the expected code is 02, the last three digits of the new section's code, and
    // 00000001, as the section has no goods yet.
    EXPECT_EQ(w->cxKalaCode->text(), group + u'-' +
                                         w->LookupItem->currentData().toString().right(3) +
                                         QStringLiteral("-00000001"));

    // A unit through the shared dialog's unit page: a blank name is refused there; the name,
    // the decimal choice and the tax identifier are stored; the new unit is chosen.
    {
        test::ScriptedAnswerer answers;
        inModal<app::TFShareForm>([&] { key(w->LookupUnit1, Qt::Key_F2); },
                                  [](app::TFShareForm& f) {
                                      EXPECT_EQ(f.windowTitle(), EWT::UnitCaption);
                                      QApplication::processEvents();
                                      EXPECT_EQ(f.focusWidget(), f.Unit->NAME_UNIT);
                                      // The first Ctrl+S meets a blank name and the dialog stays
                                      // open, so the same dialog is filled in and saved by the
                                      // second one. That gives the two messages in this order.
                                      QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
                                      EXPECT_TRUE(f.isVisible());
                                      f.Unit->NAME_UNIT->setText(QStringLiteral(" کیلو "));
                                      f.Unit->RzRadioButton2->setChecked(true);
                                      f.Unit->Cx_TaxCode->setText(QStringLiteral("164"));
                                      QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
                                  });
        EXPECT_EQ(answers.texts(), (QStringList{app::ShareTexts::NoUnitName, EWT::UnitCreated}));
    }
    // The search uses the name without the spaces that were typed, so finding the row also shows
    // that they were removed.
    db::Query u(year(), QStringLiteral("SELECT U_Code1, PointFlag, Tax_UnitID FROM Unit1 WHERE "
                                       "Name = 'کیلو'"));
    ASSERT_TRUE(u.first());
    EXPECT_TRUE(u.at(1).toBool());
    EXPECT_EQ(u.at(2).toString(), QStringLiteral("164"));
    EXPECT_EQ(w->LookupUnit1->currentData().toString(), u.at(0).toString());
    // The decimal choice made in the dialog also reaches the goods window, through the unit that
    // was just chosen.
    EXPECT_TRUE(w->PointFlag->isChecked());
    EXPECT_EQ(w->focusWidget(), w->LookupUnit1);
    w->LookupUnit1->hidePopup();
}

TEST_P(GoodsWindow, ThePropertyPanelFollowsTheBusinessKind)
{
    // Property boxes are shown without gaps from the first. Kind 3 shows two of the five, kind 6
    // all five with the ISBN caption on the barcode, and kinds 1 and 9 none, but they show the
    // thickness panel.
    struct Case
    {
        int kind;
        int shown; // boxes shown, from the first
        bool thickness;
        bool isbn;
    } cases[] = {{1, 0, true, false}, {3, 2, false, false}, {4, 1, true, false},
                 {6, 5, false, true}, {9, 0, true, false},  {12, 5, false, false}};
    const QString keepCaption = app::KPropCaption1;
    // The caption is a global that the window takes over when it is built, so it is set before the
    // loop and restored after it.
    app::KPropCaption1 = QStringLiteral("جنس");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = window(c.kind);
        // The captions are those of the business kind, set at start-up.
        if (c.shown > 0) {
            EXPECT_EQ(w->Lbl_Prop[0]->text(), QStringLiteral("جنس :"));
        }
        EXPECT_EQ(w->Panel_Prop->isVisibleTo(w.get()), c.shown > 0);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(w->CoProp[n]->isVisibleTo(w.get()), n < c.shown) << n;
        // isHidden() looks only at the panel's own flag, so the result does not depend on whether
        // its page is the one in front.
        EXPECT_EQ(!w->Panel_Thickness->isHidden(), c.thickness);
        EXPECT_EQ(w->Lbl_Barcode->text() == master::IsbnCaption, c.isbn);
    }
    app::KPropCaption1 = keepCaption;
}

TEST_P(GoodsWindow, PropertyValuesArePickedOrMadeFromTheirListsAndSaved)
{
    // The three lists get the same two values with ids 1 and 2. arg() replaces every %1, so the
    // table name and its id column change together.
    for (int n = 1; n <= 3; ++n)
        year().execute(QStringLiteral("INSERT INTO Kala_Prop%1 (KPr%1_ID, KPr_Name) VALUES (1, "
                                      "'نخی'), (2, 'پشمی')")
                           .arg(n));
    auto w = window(3);
    chooseSection(*w);
    ASSERT_EQ(w->CoProp[0]->count(), 2);
    // From the section the maker, then the first property box (it is empty).
    key(w->LookupItem, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->LookupSazandeh);
    key(w->LookupSazandeh, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->CoProp[0]);
    // F2: the value list; a search and Ctrl+S pick a value.
    inModal<TFKalaProperty>([&] { key(w->CoProp[0], Qt::Key_F2); },
                            [](TFKalaProperty& p) {
                                EXPECT_EQ(p.KalaProperty_Type, master::KalaPropertyType::KPT1);
                                // The search text is only the beginning of the second value, and
                                // it is enough to leave that value as the one Ctrl+S picks, with
                                // id 2.
                                p.Ed_Search->setText(QStringLiteral("پشم"));
                                QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
                            });
    EXPECT_EQ(w->CoProp[0]->currentText(), QStringLiteral("پشمی"));
    // Enter goes on to the next empty box shown; the third is not shown for this kind.
    key(w->CoProp[0], Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->CoProp[1]);
    // A value made in the list is there at once and chosen.
    inModal<TFKalaProperty>([&] { key(w->CoProp[1], Qt::Key_F2); },
                            [](TFKalaProperty& p) {
                                // The value is first stored through the entry boxes, then searched
                                // for and picked like an existing one. It is the third in its
                                // list, so its id is 3.
                                p.NewClick();
                                p.Ed_Name->setText(QStringLiteral("ابریشم"));
                                p.EntryOkClick();
                                p.Ed_Search->setText(QStringLiteral("ابریشم"));
                                QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
                            });
    EXPECT_EQ(w->CoProp[1]->currentText(), QStringLiteral("ابریشم"));
    key(w->CoProp[1], Qt::Key_Return);
    // No further property box is shown for kind 3, so Enter moves on to the name.
    EXPECT_EQ(w->focusWidget(), w->cxKalaName);
    w->cxKalaName->setText(QStringLiteral("پارچه"));
    {
        test::ScriptedAnswerer answers;
        key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Created});
    }
    // Joining a null into a string would make the whole text null, so the third id is replaced by
    // the word null. The expected 2|3|null is the picked value, the newly made one and the box
    // that is not shown.
    EXPECT_EQ(scalar(QStringLiteral("SELECT K_PropID1 || '|' || K_PropID2 || '|' || "
                                    "COALESCE(CAST(K_PropID3 AS VARCHAR(9)), 'null') FROM "
                                    "KalaId WHERE K_Name1 = 'پارچه'")),
              QStringLiteral("2|3|null"));
    // The properties stay for the next goods item.
    EXPECT_EQ(w->CoProp[0]->currentText(), QStringLiteral("پشمی"));
}

// The TEST_P cases run only through this instantiation, which supplies their database parameter;
// the plain web dialog test does not need it.
TAVRIK_INSTANTIATE_DB_TEST(GoodsWindow);
