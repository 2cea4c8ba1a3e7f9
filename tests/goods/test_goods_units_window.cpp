// The units window offscreen: the name search keeps the units whose name holds the text in
// any letter case and empties the list for a text no name holds; on a branch the writes are
// off and their keys do nothing; the export items need the export right.
#include "app/Access.h"
#include "common/Dialogs.h"
#include "goods/master/MasterResult.h"
#include "goods/ui/master/Uunit.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods::ui;

namespace {

class UnitsWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES "
                                      "(1, 'Box', 0), (2, 'small BOX', 0), (3, 'کیلوگرم', 1), "
                                      "(4, 'گرم', 1)"));
    }
    void TearDown() override
    {
        app::Installation.IsBranch = false;
        DbTest::TearDown();
    }
    QStringList names(TFunit& w)
    {
        QStringList out;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            out << w.model()->rawValue(r, 2).toString();
        return out;
    }
};

} // namespace

TEST_P(UnitsWindow, TheSearchKeepsNamesHoldingTheTextInAnyCase)
{
    TFunit w(nullptr, year());
    w.show();
    EXPECT_EQ(w.model()->rowCount(), 4);
    struct Case
    {
        QString typed;
        QStringList kept;
    } cases[] = {
        {QStringLiteral("box"), {QStringLiteral("Box"), QStringLiteral("small BOX")}},
        {QStringLiteral("OX"), {QStringLiteral("Box"), QStringLiteral("small BOX")}},
        {QStringLiteral("گرم"), {QStringLiteral("کیلوگرم"), QStringLiteral("گرم")}},
        {QStringLiteral("لیتر"), {}},
        {QStringLiteral("  "),
         {QStringLiteral("Box"), QStringLiteral("small BOX"), QStringLiteral("کیلوگرم"),
          QStringLiteral("گرم")}},
    };
    for (const Case& c : cases) {
        w.cxTextEdit1->setText(c.typed);
        EXPECT_EQ(names(w), c.kept) << c.typed.toStdString();
    }
    // Delete in the search box empties it and the filter.
    w.cxTextEdit1->setText(QStringLiteral("box"));
    QTest::keyClick(w.cxTextEdit1, Qt::Key_Delete);
    EXPECT_TRUE(w.cxTextEdit1->text().isEmpty());
    EXPECT_EQ(w.model()->rowCount(), 4);
}

TEST_P(UnitsWindow, OnABranchOnlySearchingRemains)
{
    app::Installation.IsBranch = true;
    app::UserAccess.F_Unit = {app::TI_Create, app::TI_Edit, app::TI_Delete};
    TFunit w(nullptr, year());
    w.show();
    for (QPushButton* b : {w.Btn_New, w.Btn_Edit, w.Btn_Delete})
        EXPECT_FALSE(b->isEnabled());
    test::ScriptedAnswerer answers;
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        QTest::keyClick(w.cxGrid1, k);
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_TRUE(w.isVisible());
    app::UserAccess = {};
}

// The tax id column is typed into: a key opens its editor, Enter writes the row (trimmed, at most
// 100 characters, NULL when emptied) also on a branch; without the edit right the old value
// stays and the no-right message is shown once the editor has closed.
TEST_P(UnitsWindow, TheTaxIdIsTypedIntoTheListWithTheEditRight)
{
    app::Installation.IsBranch = true;
    year().execute(QStringLiteral("UPDATE Unit1 SET Tax_UnitID = 'OLD' WHERE U_Code1 = 1"));
    const auto stored = [&] {
        return db::Query::scalar(year(),
                                 QStringLiteral("SELECT Tax_UnitID FROM Unit1 WHERE U_Code1 = 1"));
    };
    struct Case
    {
        bool right;
        QString typed;
        QVariant kept; // null: NULL stored
        bool refused;
    } cases[] = {
        {true, QStringLiteral("  TX-9 "), QStringLiteral("TX-9"), false},
        {true, QString(110, u'7'), QString(100, u'7'), false},
        {true, QString(), QVariant(), false},
        {false, QStringLiteral("TX-1"), QStringLiteral("OLD"), true},
    };
    for (const Case& c : cases) {
        year().execute(QStringLiteral("UPDATE Unit1 SET Tax_UnitID = 'OLD' WHERE U_Code1 = 1"));
        app::UserAccess.F_Unit = c.right ? decltype(app::UserAccess.F_Unit){app::TI_Edit}
                                         : decltype(app::UserAccess.F_Unit){};
        test::ScriptedAnswerer answers;
        TFunit w(nullptr, year());
        w.show();
        QApplication::setActiveWindow(&w);
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.model()->index(0, 0));
        // A typed key opens the cell's editor with that key in it; only the tax column has one.
        QTest::keyClick(w.cxGrid1, Qt::Key_X);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << c.typed.toStdString();
        EXPECT_EQ(editor->text(), QStringLiteral("x"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits on a later turn of the event loop, a refusal's message after it.
        const bool settled = QTest::qWaitFor(
            [&] {
                return c.refused ? !answers.texts().isEmpty()
                                 : w.model()->displayText(0, 0) == c.kept.toString();
            },
            5000);
        EXPECT_TRUE(settled) << c.typed.toStdString();
        const db::Field now = stored();
        if (c.kept.isNull())
            EXPECT_TRUE(now.isNull()) << now.toString().toStdString();
        else
            EXPECT_EQ(now.toString(), c.kept.toString()) << c.typed.toStdString();
        EXPECT_EQ(answers.texts(),
                  c.refused ? QStringList{goods::master::NoRightText} : QStringList{})
            << c.typed.toStdString();
        EXPECT_EQ(w.model()->displayText(0, 0), c.kept.toString());
        // The other columns take no typing.
        w.cxGrid1->setCurrentIndex(w.model()->index(0, 2));
        QTest::keyClick(w.cxGrid1, Qt::Key_X);
        EXPECT_EQ(QApplication::focusWidget(), w.cxGrid1);
    }
    app::UserAccess = {};
}

// The export items: nothing without the export right but its message; with it the save dialog
// proposes the list's name with the item's filter, and the filtered list is written in that
// format (text with ";" between the fields, a field holding one quoted); Cancel writes nothing.
TEST_P(UnitsWindow, ExportNeedsTheRightAndWritesTheFilteredList)
{
    year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES "
                                  "(5, 'box; of ten', 0)"));
    TFunit w(nullptr, year());
    w.show();
    ASSERT_TRUE(w.BtnExport && w.BtnExport->menu());
    const QList<QAction*> items = w.BtnExport->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2]->text(), QStringLiteral("Text استخراج به فايل"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("units"));

    app::ExtraUserRights = 0;
    {
        test::ScriptedAnswerer answers;
        items[2]->trigger();
        EXPECT_EQ(answers.texts(),
                  QStringList{QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\n"
                                             "لطفاً براي بررسي اختيارات خود با مدير برنامه تماس "
                                             "بگيريد")});
        EXPECT_EQ(answers.shown().size(), 1) << "no save dialog without the right";
    }
    app::ExtraUserRights = app::kExtraExportRight;
    {
        test::ScriptedAnswerer answers;
        answers.chooseSaveFile(QString());
        items[0]->trigger();
        ASSERT_EQ(answers.shown().size(), 1);
        EXPECT_TRUE(answers.shown()[0].isSaveFile);
        EXPECT_EQ(answers.shown()[0].saveFile.proposedName, QStringLiteral("لیست واحدها"));
        EXPECT_EQ(answers.shown()[0].saveFile.filter, QStringLiteral("Exel files (*.xlsx)"));
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
    w.cxTextEdit1->setText(QStringLiteral("box"));
    const struct
    {
        int tag;
        const char* suffix;
        const char* starts;
    } cases[] = {
        {0, ".xlsx", "PK"}, {1, ".html", "<!DOCTYPE html>"}, {2, ".txt", ""}, {3, ".xml", "<?xml"}};
    for (const auto& c : cases) {
        test::ScriptedAnswerer answers;
        answers.chooseSaveFile(file + QString::number(c.tag));
        items[c.tag]->trigger();
        EXPECT_TRUE(answers.texts().isEmpty()) << c.tag << answers.texts().join(u'|').toStdString();
        QFile f(file + QString::number(c.tag) + QLatin1String(c.suffix));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith(c.starts)) << c.tag;
        if (c.tag == 2) {
            const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 4) << bytes.toStdString(); // the header and three boxes
            EXPECT_EQ(lines[0].count(u';'), w.cxGrid1->model()->columnCount() - 1);
            EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("\"box; of ten\"")));
            EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("گرم")));
        }
    }
    app::ExtraUserRights = 0;
}

TAVRIK_INSTANTIATE_DB_TEST(UnitsWindow);
