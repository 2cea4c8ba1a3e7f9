// Qt's standard dialogs in Persian (the translations the program loads at start, the
// designer's save dialog with solar modification dates that keep their order right to left)
// and the designer's Persian words and tree labels.
#include "common/ui/PersianDialogs.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ui/DesignerTexts.h"
#include "platform/report/ui/ReportDesigner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// Runs `act` on the modal dialog once it is shown.
void whenShown(std::function<void(QWidget*)> act)
{
    // Call this before the code that opens the dialog, since that code blocks until the dialog
    // closes; the timer then fires inside the dialog's own event loop. Whatever act captures by
    // reference must live until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        // Stopped before act runs, because act may process events itself and the timer would then
        // fire again on the same dialog. deleteLater() is used since the timer is still emitting
        // its signal here.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

bool waitFor(const std::function<bool()>& ready, int ms = 5000)
{
    // Keeps the event loop turning while it waits, so background work and focus changes can
    // arrive. The condition is evaluated once more at the end, even after success, so it must be
    // cheap and give the same result when repeated.
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

// The Unicode characters left-to-right isolate and pop directional isolate. They are invisible,
// but they keep the parts of a date such as 1405/09/25 14:30 in order within right-to-left text,
// and expected strings must include them.
constexpr QChar kLri(0x2066);
constexpr QChar kPdi(0x2069);

} // namespace

TEST(PersianDialogs, ModifiedTimesReadAsSolarDatesInOneLeftToRightIsolate)
{
    struct Case
    {
        QDateTime time;
        QString shown;
    };
    // The first two cases lie on either side of the solar new year: 1404 ends with day 29 of month
    // 12. The third is the 271st day of 1405: six months of 31 days and two of 30 make 246, and 25
    // more lead to 09/25.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 21), QTime(10, 5)), QStringLiteral("1405/01/01 10:05")},
        {QDateTime(QDate(2026, 3, 20), QTime(23, 59)), QStringLiteral("1404/12/29 23:59")},
        {QDateTime(QDate(2026, 12, 16), QTime(0, 0)), QStringLiteral("1405/09/25 00:00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FileDialogDateText(c.time), kLri + c.shown + kPdi) << c.shown.toStdString();
    // An invalid time gives an empty text, without the isolate characters around nothing.
    EXPECT_TRUE(ui::FileDialogDateText(QDateTime()).isEmpty());
}

TEST(PersianDialogs, TheDesignersSaveDialogIsPersianWithSolarDates)
{
    ASSERT_TRUE(ui::InstallPersianDialogs(*qApp))
        << "Qt's Persian translations are missing (scripts/setup installs them)";
    EXPECT_TRUE(ui::InstallPersianDialogs(*qApp)); // a second call changes nothing
    EXPECT_EQ(QApplication::translate("QFileDialog", "&Save"), u"&ذخیره");
    EXPECT_EQ(QApplication::translate("QPlatformTheme", "Cancel"), u"انصراف");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Factor_S.fr3"));
    {
        // The content is flushed before the time is set, as a later write would move the
        // modification time to now. The inner block closes the file before the dialog lists it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<TavrikReport/>");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(14, 30)),
                                  QFile::FileModificationTime));
    }

    report::Report r = report::Report::newReport();
    // The dialog is expected to open on the folder of this file, where the loop below looks for
    // its row.
    r.fileName = file;
    QApplication::setLayoutDirection(Qt::RightToLeft);
    report::ReportDesigner designer(r, nullptr);
    QString shownDate, acceptText, header;
    bool rightToLeft = false;
    // Scheduled ahead of saveAs(), which does not return while the dialog is open. The callback
    // only collects values and the checks follow afterwards, so the dialog is closed whatever it
    // shows.
    whenShown([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        // Closing an unexpected dialog lets saveAs() return, and the test then fails on the empty
        // values instead of hanging.
        if (!d) {
            w->close();
            return;
        }
        rightToLeft = d->layoutDirection() == Qt::RightToLeft;
        if (auto* box = d->findChild<QDialogButtonBox*>())
            if (QPushButton* b = box->button(QDialogButtonBox::Save))
                acceptText = b->text();
        // The folder is read in the background: wait for the file's row.
        QAbstractItemModel* m = d->proxyModel();
        // treeView is the object name of the detail list inside Qt's own file dialog. The rows are
        // read through the proxy model because that is what the user sees.
        auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        if (m && view)
            waitFor([&] {
                // The root index is fetched anew on each pass, as rows are still arriving while
                // the folder loads.
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < m->rowCount(root); ++row) {
                    if (m->index(row, 0, root).data().toString() != u"Factor_S.fr3")
                        continue;
                    // Column 3 of Qt's file system model is the modification date, after name,
                    // size and type.
                    shownDate = m->index(row, 3, root).data().toString();
                    header = m->headerData(3, Qt::Horizontal).toString();
                    return true;
                }
                return false;
            });
        // Ends the dialog as if cancelled, which makes saveAs() return false.
        d->reject();
    });
    EXPECT_FALSE(designer.saveAs()); // the dialog is cancelled: nothing is written
    EXPECT_TRUE(rightToLeft);
    EXPECT_EQ(acceptText, u"&ذخیره");
    EXPECT_EQ(header, u"تاریخ تغییر");
    EXPECT_EQ(shownDate, kLri + QStringLiteral("1405/09/25 14:30") + kPdi);
}

namespace {

QTreeWidgetItem* treeItemNamed(QTreeWidget* tree, const QString& name)
{
    // The prefix search alone would also find Page10 when asked for Page1, so the first word of
    // the label is then compared exactly. Gives null if no label begins with that name.
    const auto found = tree->findItems(name, Qt::MatchStartsWith | Qt::MatchRecursive);
    for (QTreeWidgetItem* it : found)
        if (it->text(0).section(u' ', 0, 0) == name)
            return it;
    return nullptr;
}

} // namespace

TEST(Designer, TreeLabelsFollowEveryEdit)
{
    report::Report r = report::Report::newReport();
    report::ReportDesigner d(r, nullptr);
    d.show();
    // A widget gets keyboard focus only in the active window, and the typing below depends on
    // that.
    QApplication::setActiveWindow(&d);
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("tvReport"));
    ASSERT_NE(tree, nullptr);
    // The page is selected first so that the band goes into it, and the memo then goes into the
    // new band.
    ASSERT_TRUE(d.selectItem(QStringLiteral("Page1")));
    d.addBand(report::BandType::ReportTitle);
    report::ReportObject* memo = d.addObject(report::ObjectKind::Memo);
    ASSERT_NE(memo, nullptr);

    // Typing into the text editor keeps its focus and still changes the label.
    auto* editor = d.findChild<QPlainTextEdit*>(QStringLiteral("prop_text"));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    ASSERT_TRUE(waitFor([&] { return editor->hasFocus(); }));
    editor->selectAll();
    // The letters arrive one by one, and each changes the text. An update of the tree that took
    // the focus away would interrupt a user in the middle of a word.
    QTest::keyClicks(editor, QStringLiteral("total"));
    EXPECT_TRUE(editor->hasFocus());
    QTreeWidgetItem* item = treeItemNamed(tree, memo->name);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text(0).endsWith(u"] total")) << item->text(0).toStdString();

    // Properties set from code: the name, visibility (grey), a data set's name.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("name"), QStringLiteral("Sum")));
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("visible"), QStringLiteral("false")));
    // Looked up again under the new name, since the item found earlier may no longer stand for the
    // memo.
    item = treeItemNamed(tree, QStringLiteral("Sum"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->foreground(0).color(), QColor(Qt::gray));
    d.addDataSet();
    // Applies to the selected item, which is now the data set just added. The old label DataSet1
    // must disappear and not remain beside the new one.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("name"), QStringLiteral("Lines")));
    EXPECT_NE(treeItemNamed(tree, QStringLiteral("Lines")), nullptr);
    EXPECT_EQ(treeItemNamed(tree, QStringLiteral("DataSet1")), nullptr);
}

TEST(Designer, KindsAndPropertiesShowPersianWithTheTemplatesNames)
{
    report::Report r = report::Report::newReport();
    report::ReportDesigner d(r, nullptr);
    auto* table = d.findChild<QTableWidget*>(QStringLiteral("tblProperties"));
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("tvReport"));
    ASSERT_TRUE(table && tree);

    // Every property of every kind of item has its Persian word, the own name beside it.
    auto checkTable = [&](const QString& what) {
        // An assertion that fails here leaves only this lambda, and the test goes on with the next
        // item. The check on the row count keeps an empty table from passing without a single
        // comparison.
        ASSERT_GT(table->rowCount(), 0) << what.toStdString();
        for (int row = 0; row < table->rowCount(); ++row) {
            // The cell carries the template's own name as user data and shows the Persian word
            // with that name in brackets, as in عرض (width).
            const QString own = table->item(row, 0)->data(Qt::UserRole).toString();
            EXPECT_FALSE(report::persianPropertyName(own).isEmpty())
                << what.toStdString() << ": " << own.toStdString();
            EXPECT_EQ(table->item(row, 0)->text(),
                      report::persianPropertyName(own) + QStringLiteral(" (") + own + u')');
        }
    };
    ASSERT_TRUE(d.selectItem(QStringLiteral("Page1")));
    checkTable(QStringLiteral("page"));
    // Walks the band types by number, which relies on Child being the last value and on there
    // being no gaps. A type added after Child would not be covered.
    for (int t = 0; t <= int(report::BandType::Child); ++t) {
        // Selected again on each pass, because adding a band moves the selection to that band.
        ASSERT_TRUE(d.selectItem(QStringLiteral("Page1")));
        report::Band* band = d.addBand(report::BandType(t));
        checkTable(band->name);
        EXPECT_TRUE(treeItemNamed(tree, band->name)
                        ->text(0)
                        .contains(report::persianBandTypeName(report::BandType(t)) +
                                  QStringLiteral(" (") + report::bandTypeName(report::BandType(t)) +
                                  u')'));
    }
    for (report::ObjectKind k :
         {report::ObjectKind::Memo, report::ObjectKind::Picture, report::ObjectKind::Line,
          report::ObjectKind::Shape, report::ObjectKind::Barcode}) {
        // ReportTitle1 is the name the designer gave to the title band added in the loop above, so
        // this part depends on that loop having run.
        ASSERT_TRUE(d.selectItem(QStringLiteral("ReportTitle1")));
        report::ReportObject* o = d.addObject(k);
        ASSERT_NE(o, nullptr);
        checkTable(o->name);
        EXPECT_FALSE(report::persianObjectKindName(k).isEmpty());
        EXPECT_TRUE(treeItemNamed(tree, o->name)->text(0).contains(report::objectKindLabel(k)));
    }
    d.addDataSet();
    checkTable(QStringLiteral("data set"));
    d.addVariable();
    checkTable(QStringLiteral("variable"));
    EXPECT_EQ(report::propertyLabel(QStringLiteral("width")), u"عرض (width)");
}
