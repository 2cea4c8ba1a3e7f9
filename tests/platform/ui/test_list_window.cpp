// The list window offscreen over a small goods list: the shared keys reach the window's
// commands only while changes are allowed and the right is held, the entry panel keeps the
// keyboard while it is open, the search box narrows the list, and a caught error is shown as
// the convention says.
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/CaughtError.h"
#include "platform/ui/widgets/GridView.h"
#include "platform/ui/widgets/ListWindow.h"
#include "tests/platform/ui/GridFixture.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrik;
using namespace tavrik::ui;
using tavrik::test::DbTest;

namespace {

// A list window cut down to what the tests watch. A command that runs leaves its trace in calls,
// or for Create in an open entry panel, so a test can see both which key arrived and in what
// order.
class Names : public ListWindow
{
public:
    explicit Names(db::Connection& c) : ListWindow(nullptr, c)
    {
        makeSearchBox(QStringLiteral("نام :"), "Ed_Search", 50, 1);
        makeGrid("cxGrid1");
        entry = makeEntryPanel(QStringLiteral("نام :"), "Ed_Name", 50);
        bar = makeBar({{"Btn_Select", QStringLiteral("انتخاب")},
                       {"Btn_New", QStringLiteral("ايجاد")},
                       {"Btn_Edit", QStringLiteral("اصلاح")},
                       {"Btn_Delete", QStringLiteral("حذف")},
                       {"Btn_Back", QStringLiteral("بازگشت")}});
        setNothingPickedText(QStringLiteral("هيچ داده اي انتخاب نشده است"));
        // The rule looks into granted when it is asked, not when it is set, so a test can take a
        // right away from a finished window and the next key already feels it.
        setRights([this](ListAction a) { return granted.contains(int(a)); },
                  QStringLiteral("no right"));
        setSource(test::goodsSource(), 0, 1);
    }
    void NewClick() override
    {
        if (mayDo(ListAction::Create))
            openEntry(QStringLiteral("new"), QString());
    }
    void EditClick() override
    {
        if (mayDo(ListAction::Edit))
            calls << QStringLiteral("edit");
    }
    void DeleteClick() override
    {
        // mayDo is asked before anything is done. With the right missing this override adds
        // nothing to calls, and the one visible result is the text given to setRights.
        if (mayDo(ListAction::Delete))
            calls << QStringLiteral("delete");
    }
    void EntryOkClick() override
    {
        // The box is read before closeEntry, so the recorded text does not depend on what closing
        // does to the box.
        calls << QStringLiteral("ok ") + entry.box->text();
        closeEntry();
    }
    using ListWindow::setChangesAllowed;

    EntryPanel entry;
    Buttons bar;
    // Every right the window asks about is held at the start. The actions are kept as int, and the
    // lookup in the rights rule has to make the same cast.
    QSet<int> granted{int(ListAction::Create), int(ListAction::Edit), int(ListAction::Delete)};
    QStringList calls;
};

class ListWindowTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The first and third names begin with the same word, but the word searched for below
        // stands in the third alone, so that search must narrow three rows to one.
        test::createGoods(year(), {{1, QStringLiteral("A1"), QStringLiteral("شیر")},
                                   {2, QStringLiteral("A2"), QStringLiteral("پنیر")},
                                   {3, QStringLiteral("A3"), QStringLiteral("شیرکاکائو")}});
    }
};

TEST_P(ListWindowTest, TheSharedKeysReachACommandOnlyWhenItMayRun)
{
    Names w(year());
    w.show();
    // In place before the first key, so that it collects every message text. The later comparison
    // with exactly one "no right" thus also proves that the permitted edit and delete showed
    // nothing.
    test::ScriptedAnswerer answers;
    QTest::keyClick(w.grid(), Qt::Key_F4);
    QTest::keyClick(w.grid(), Qt::Key_F3);
    // The order matters as well: F4 is Edit and was pressed first, F3 is Delete.
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("edit"), QStringLiteral("delete")}));

    // Without the right: the message, nothing done.
    w.calls.clear();
    w.granted.remove(int(ListAction::Delete));
    QTest::keyClick(w.grid(), Qt::Key_F3);
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("no right")});

    // A list whose changes are not allowed: its buttons off and its keys silent.
    answers.clear();
    // The Delete right is still missing here, while Create and Edit are held. A key that got
    // through would therefore show itself: F3 by the "no right" message, F4 by an entry in calls,
    // F2 by an open panel.
    w.setChangesAllowed(false);
    for (QPushButton* b : {w.bar.create, w.bar.edit, w.bar.remove})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w.bar.select->isEnabled());
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        QTest::keyClick(w.grid(), key);
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_FALSE(w.entry.panel->isVisible());
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_P(ListWindowTest, TheEntryPanelKeepsTheKeyboardWhileOpen)
{
    Names w(year());
    w.show();
    // Setting the text is enough to narrow the list; the row count is checked straight after, with
    // no key pressed.
    w.searchBox()->setText(QStringLiteral("کاکائو"));
    EXPECT_EQ(w.model()->rowCount(), 1);
    QTest::keyClick(w.searchBox(), Qt::Key_Return);
    // The window's focusWidget() is asked instead of the grid's hasFocus(), because it gives the
    // right answer even when the offscreen window is not the active one.
    EXPECT_EQ(w.focusWidget(), w.grid());
    QTest::keyClick(w.grid(), Qt::Key_F2);
    // An ASSERT, since the rest of the test types into the panel and would mean nothing with the
    // panel closed.
    ASSERT_TRUE(w.entry.panel->isVisible());
    EXPECT_EQ(w.searchBox()->text(), QString()); // the whole list again
    EXPECT_EQ(w.model()->rowCount(), 3);
    EXPECT_FALSE(w.grid()->isEnabled());
    EXPECT_FALSE(w.bar.back->isEnabled());
    // F3 and Ctrl+S go to the box, not to the list; Esc closes the panel, not the window.
    QTest::keyClick(w.entry.box, Qt::Key_F3);
    QTest::keyClick(w.entry.box, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.entry.box, Qt::Key_Escape);
    EXPECT_FALSE(w.entry.panel->isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.grid()->isEnabled());
    EXPECT_TRUE(w.bar.create->isEnabled());
    // Enter in the box is OK.
    QTest::keyClick(w.grid(), Qt::Key_F2);
    // openEntry was given an empty text, so the typed letters are the whole content of the box and
    // the record is exactly "ok Doogh".
    QTest::keyClicks(w.entry.box, QStringLiteral("Doogh"));
    QTest::keyClick(w.entry.box, Qt::Key_Return);
    EXPECT_EQ(w.calls, QStringList{QStringLiteral("ok Doogh")});
    EXPECT_FALSE(w.entry.panel->isVisible());

    // Ctrl+S picks the current row; Esc closes with mrCancel.
    QTest::keyClick(w.grid(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.result(), int(mrOk));
    // The first window already carries its result, so Esc needs a window of its own.
    Names other(year());
    other.show();
    QTest::keyClick(other.grid(), Qt::Key_Escape);
    EXPECT_EQ(other.result(), int(mrCancel));
}

TEST(CaughtError, TheTextShownForEachKindOfError)
{
    // Pairs of a key's name and the text to show for it. The name is matched without regard to
    // case: the second case below has "ix_unit_name" in the server's text and still finds
    // IX_Unit_Name.
    const QList<DuplicateText> keys{{QStringLiteral("IX_Unit_Name"), QStringLiteral("dup name")},
                                    {QStringLiteral("PK_Unit"), QStringLiteral("dup code")}};
    struct Case
    {
        const char* what;
        db::DbError error;
        QString shown;
    } cases[] = {
        {"the key named on the error",
         db::DbError(db::DbError::Kind::UniqueViolation, QStringLiteral("UNIQUE failed"),
                     QStringLiteral("2067"), QStringLiteral("PK_Unit")),
         QStringLiteral("dup code")},
        {"the key named only in the server's text",
         db::DbError(db::DbError::Kind::Other,
                     QStringLiteral("duplicate key value violates \"ix_unit_name\""),
                     QStringLiteral("23505")),
         QStringLiteral("dup name")},
        {"another key",
         db::DbError(db::DbError::Kind::UniqueViolation, QStringLiteral("UNIQUE failed"),
                     QStringLiteral("2067"), QStringLiteral("IX_Other")),
         QStringLiteral("failed\r\n2067\r\nUNIQUE failed")},
    };
    // A known key gives its own text alone, even when the error's kind is Other and the name
    // stands only in the message. An unknown key falls back to the title, the code and the message
    // on lines of their own: "failed", "2067", "UNIQUE failed".
    for (const Case& c : cases)
        EXPECT_EQ(CaughtErrorText(c.error, QStringLiteral("failed"), keys), c.shown) << c.what;
    // A plain exception has no code, so two parts remain, and the separator passed last replaces
    // the usual line break between them.
    EXPECT_EQ(CaughtErrorText(std::runtime_error("disk"), QStringLiteral("failed"), keys, u"\r"_qs),
              QStringLiteral("failed\rdisk"));
}

TAVRIK_INSTANTIATE_DB_TEST(ListWindowTest);

} // namespace
