// The grid view offscreen: the list keys, moving and scrolling past the rows held, the footer,
// saved layouts, and the export of the filtered list.
#include "common/PersianWords.h"
#include "platform/ui/widgets/GridExport.h"
#include "platform/ui/widgets/GridFilterRow.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/platform/ui/GridFixture.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::ui;
using tavrik::test::DbTest;
using tavrik::test::GoodsRow;

namespace {

constexpr int kRows = 200;

void press(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&w, &down);
}

void type(QWidget& w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &down);
    }
}

// Lets the filter row's delay pass until `done` holds (at most two seconds).
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class GridViewTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        std::vector<GoodsRow> rows;
        for (int i = 1; i <= kRows; ++i)
            rows.push_back({i, QStringLiteral("V%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("کالای %1").arg(i % 10), Currency::fromScaled(i * 2500),
                            Quantity::fromWhole(1)});
        test::createGoods(year(), rows);
        m_model = std::make_unique<PagedTableModel>(year(), test::goodsSource());
        m_model->setPageSize(20);
        m_model->setMaxRows(60);
        m_model->goFirst();
        m_view = std::make_unique<GridView>();
        m_view->setGridModel(m_model.get());
        m_view->resize(600, 300);
        m_view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_view.reset();
        m_model.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<PagedTableModel> m_model;
    std::unique_ptr<GridView> m_view;
};

TEST_P(GridViewTest, ListKeysReportTheCurrentRow)
{
    EXPECT_EQ(m_view->layoutDirection(), Qt::RightToLeft);
    std::vector<std::pair<const char*, qint64>> got;
    QObject::connect(m_view.get(), &GridView::addRequested, [&] { got.emplace_back("add", 0); });
    QObject::connect(m_view.get(), &GridView::deleteRequested,
                     [&](qint64 k) { got.emplace_back("delete", k); });
    QObject::connect(m_view.get(), &GridView::changeRequested,
                     [&](qint64 k) { got.emplace_back("change", k); });
    QObject::connect(m_view.get(), &GridView::rowActivated,
                     [&](qint64 k) { got.emplace_back("pick", k); });
    press(*m_view, Qt::Key_Down);
    press(*m_view, Qt::Key_F2);
    press(*m_view, Qt::Key_F3);
    press(*m_view, Qt::Key_F4);
    press(*m_view, Qt::Key_Return);
    press(*m_view, Qt::Key_Enter, Qt::KeypadModifier);
    const std::vector<std::pair<const char*, qint64>> want{
        {"add", 0}, {"delete", 2}, {"change", 2}, {"pick", 2}, {"pick", 2}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_STREQ(got[i].first, want[i].first);
        EXPECT_EQ(got[i].second, want[i].second);
    }
}

TEST_P(GridViewTest, MovingAndScrollingReadThePagesAhead)
{
    // Down past every page: each row in turn, never more rows held than allowed.
    for (int i = 1; i < 150; ++i)
        press(*m_view, Qt::Key_Down);
    EXPECT_EQ(m_view->currentKey(), 150);
    EXPECT_LE(m_model->rowCount(), m_model->maxRows());
    for (int i = 0; i < 40; ++i)
        press(*m_view, Qt::Key_Up);
    EXPECT_EQ(m_view->currentKey(), 110);
    press(*m_view, Qt::Key_PageDown);
    const qint64 paged = m_view->currentKey().value_or(0);
    EXPECT_GT(paged, 110);
    press(*m_view, Qt::Key_PageUp);
    EXPECT_LT(m_view->currentKey().value_or(kRows), paged);

    press(*m_view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m_view->currentKey(), kRows);
    press(*m_view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m_view->currentKey(), 1);
    EXPECT_EQ(m_model->rowCount(), 20);

    // Dragging the scroll bar to its end reads on, keeping the top row where it was.
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int top = bar->value();
    EXPECT_GT(m_model->rowCount(), 20);
    EXPECT_EQ(m_model->keyAt(top), top + 1);

    EXPECT_TRUE(m_view->locate(0, QStringLiteral("V0177")));
    EXPECT_EQ(m_view->currentKey(), 177);
}

TEST_P(GridViewTest, FooterShowsTheSumsOfTheFilter)
{
    ASSERT_TRUE(m_view->footer()->isVisible());
    m_view->updateFooter();
    Currency all;
    for (int i = 1; i <= kRows; ++i)
        all += Currency::fromScaled(i * 2500);
    EXPECT_EQ(m_view->footerText(2), GroupAmountDigits(all));
    EXPECT_EQ(m_view->footerText(3), QStringLiteral("200"));
    EXPECT_EQ(m_view->footerText(0), QString());

    // Typed with a Persian digit; i % 10 == 7: 20 rows.
    ASSERT_TRUE(m_model->setColumnFilter(1, Match::Equals, QStringLiteral("کالای ۷")));
    m_view->updateFooter();
    Currency some;
    for (int i = 7; i <= kRows; i += 10)
        some += Currency::fromScaled(i * 2500);
    EXPECT_EQ(m_view->footerText(2), GroupAmountDigits(some));
    EXPECT_EQ(m_view->footerText(3), QStringLiteral("20"));
}

TEST_P(GridViewTest, LayoutIsSavedPerWindowAndGrid)
{
    QTemporaryDir dir;
    const GridLayoutStore store(dir.path());
    m_view->setLayoutStorage(&store, QStringLiteral("FTestcxGrid1"));
    QHeaderView* h = m_view->horizontalHeader();
    h->moveSection(h->visualIndex(2), 0);
    m_view->setColumnWidth(1, 250);
    m_view->setColumnHidden(3, true);
    const GridLayout shown = m_view->currentLayout();
    ASSERT_TRUE(m_view->saveLayout());

    GridView other;
    other.setGridModel(m_model.get());
    EXPECT_NE(other.currentLayout(), shown);
    other.setLayoutStorage(&store, QStringLiteral("FTestcxGrid1"));
    ASSERT_TRUE(other.restoreLayout());
    EXPECT_EQ(other.currentLayout(), shown);
    EXPECT_EQ(other.currentLayout().columns.front().name, QStringLiteral("Price"));

    GridView fresh;
    fresh.setGridModel(m_model.get());
    fresh.setLayoutStorage(&store, QStringLiteral("FOthercxGrid1"));
    EXPECT_FALSE(fresh.restoreLayout());
}

TEST_P(GridViewTest, ExportWritesTheFilteredListInTheColumnsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(m_model->setColumnFilter(1, Match::Equals, QStringLiteral("کالای 3")));
    m_view->setColumnHidden(3, true);
    m_view->setColumnHidden(4, true);
    const QString txt = dir.filePath(QStringLiteral("list.txt"));
    EXPECT_EQ(m_view->exportList(report::TableFormat::Text, txt, QStringLiteral("کالا")), -1)
        << "export needs the right";
    EXPECT_FALSE(QFile::exists(txt));

    m_view->setExportAllowed(true);
    EXPECT_EQ(m_view->exportList(report::TableFormat::Text, txt, QStringLiteral("کالا")), 20);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 22); // header, 20 rows, sums
    EXPECT_EQ(lines[0], QStringLiteral("کد کالا\tنام کالا\tقیمت"));
    EXPECT_EQ(lines[1], QStringLiteral("V0003\tکالای 3\t0.75"));
    Currency sum;
    for (int i = 3; i <= kRows; i += 10)
        sum += Currency::fromScaled(i * 2500);
    EXPECT_EQ(lines[21], QStringLiteral("\t\t") + sum.toString());

    for (const auto format :
         {report::TableFormat::Xlsx, report::TableFormat::Html, report::TableFormat::Xml}) {
        const QString file =
            dir.filePath(QStringLiteral("list.") + report::tableFormatSuffix(format));
        EXPECT_EQ(m_view->exportList(format, file, QStringLiteral("کالا")), 20);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray head = out.read(5);
        if (format == report::TableFormat::Xlsx)
            EXPECT_TRUE(head.startsWith("PK")); // a zip
        else
            EXPECT_TRUE(head.startsWith("<")) << head.constData();
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    }
    // A folder that does not exist: an error, and no file.
    const QString lost = dir.filePath(QStringLiteral("none/list.txt"));
    EXPECT_EQ(m_view->exportList(report::TableFormat::Text, lost, QString()), -1);
    EXPECT_FALSE(QFile::exists(lost));
}

// The filter row: a box under each column's header that follows the columns, reached (Up on
// the first row) and left by keyboard, narrowing the list a moment after each keystroke.
TEST_P(GridViewTest, FilterRowFollowsTheColumnsAndFiltersByKeyboard)
{
    enum
    {
        Code = 0,
        Name = 1,
        Price = 2
    };
    GridFilterRow* row = m_view->showFilterRow();
    QApplication::processEvents();
    QHeaderView* h = m_view->horizontalHeader();
    const auto placed = [&](int c) {
        const QLineEdit* b = row->box(c);
        return b && b->isVisible() && b->x() == h->sectionViewportPosition(c) &&
               b->width() == h->sectionSize(c);
    };
    // Between the header and the rows, each box under its column, right to left.
    EXPECT_LE(h->geometry().bottom(), row->geometry().top());
    EXPECT_LE(row->geometry().bottom(), m_view->viewport()->geometry().top());
    for (int c : {Code, Name, Price})
        EXPECT_TRUE(placed(c)) << c;
    EXPECT_GT(row->box(Code)->x(), row->box(Name)->x());
    EXPECT_NE(row->box(Code)->toolTip().indexOf(u"↑"), -1);
    m_view->setColumnWidth(Name, 230);
    h->moveSection(h->visualIndex(Price), 0);
    m_view->setColumnHidden(Code, true);
    QApplication::processEvents();
    EXPECT_FALSE(row->box(Code)->isVisible());
    EXPECT_TRUE(placed(Name));
    EXPECT_TRUE(placed(Price));
    EXPECT_GT(row->box(Price)->x(), row->box(Name)->x()); // moved in front
    m_view->resize(300, 300);
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(placed(Name));
    m_view->horizontalScrollBar()->setValue(0);
    m_view->resize(600, 300);
    m_view->setColumnHidden(Code, false);
    h->moveSection(h->visualIndex(Price), 2);
    QApplication::processEvents();

    // Up on the first row goes to the box of the current column; on another row it moves up.
    m_view->setFocus();
    m_view->setCurrentIndex(m_model->index(1, Name));
    press(*m_view, Qt::Key_Up);
    ASSERT_TRUE(m_view->hasFocus());
    EXPECT_EQ(m_view->currentIndex().row(), 0);
    press(*m_view, Qt::Key_Up);
    ASSERT_TRUE(row->box(Name)->hasFocus());
    type(*row->box(Name), QStringLiteral("کالاي 3")); // Arabic yeh typed, Persian stored
    EXPECT_EQ(m_model->countRows().rows, kRows);      // not yet: a moment after the last key
    ASSERT_TRUE(waitFor([&] { return m_model->countRows().rows == 20; }));
    // Tab to the price; an amount in Persian digits is an equal value.
    press(*row->box(Name), Qt::Key_Tab);
    ASSERT_TRUE(row->box(Price)->hasFocus());
    type(*row->box(Price), QStringLiteral("۰٫۷۵"));
    press(*row->box(Price), Qt::Key_Down); // applies at once and goes into the grid
    EXPECT_TRUE(m_view->hasFocus());
    EXPECT_EQ(m_view->currentKey(), 3);
    EXPECT_EQ(m_view->currentIndex().column(), int(Price));
    // A text that is no amount turns its box red and filters nothing.
    press(*m_view, Qt::Key_Up);
    ASSERT_TRUE(row->box(Price)->hasFocus());
    type(*row->box(Price), QStringLiteral("x"));
    row->apply();
    EXPECT_TRUE(row->isInvalid(Price));
    EXPECT_EQ(m_model->countRows().rows, 20);
    // Shift+Tab back to the name, whose box is emptied: the whole list again.
    press(*row->box(Price), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(row->box(Name)->hasFocus());
    row->box(Name)->selectAll();
    press(*row->box(Name), Qt::Key_Backspace);
    press(*row->box(Name), Qt::Key_Return);
    EXPECT_TRUE(m_view->hasFocus());
    row->clear();
    EXPECT_FALSE(row->isInvalid(Price));
    EXPECT_EQ(m_model->countRows().rows, kRows);
    // Tab past the last box goes into the grid.
    const int last = h->logicalIndex(h->count() - 1);
    m_view->setCurrentIndex(m_model->index(0, last));
    press(*m_view, Qt::Key_Up);
    ASSERT_TRUE(row->box(last)->hasFocus());
    press(*row->box(last), Qt::Key_Tab);
    EXPECT_TRUE(m_view->hasFocus());
}

// The header's drop-down buttons: each column with a box has one at its section's end; it,
// or Alt+Down in the box, lists the column's values under the other boxes' filters, and the
// value picked (Enter or a click) filters the column exactly; "(همه)" empties the box, Esc
// closes the list and changes nothing.
TEST_P(GridViewTest, HeaderButtonsListTheValuesAndTheOnePickedFiltersExactly)
{
    enum
    {
        Code = 0,
        Name = 1,
        Price = 2
    };
    year().execute(QStringLiteral(
        "INSERT INTO GridGoods (Id, Code, Name) VALUES (201, 'V0201', 'کالای 1 بزرگ')"));
    m_model->goFirst();
    GridFilterRow* row = m_view->showFilterRow();
    QApplication::processEvents();
    QHeaderView* h = m_view->horizontalHeader();
    for (int c : {Code, Name, Price}) {
        const QRect r = m_view->filterButtonRect(c);
        ASSERT_FALSE(r.isEmpty()) << c;
        EXPECT_EQ(r.left(), h->sectionViewportPosition(c)) << c; // the end, right to left
    }
    EXPECT_NE(row->box(Name)->toolTip().indexOf(u"Alt+↓"), -1);
    EXPECT_NE(row->box(Name)->toolTip().indexOf(u"="), -1);

    // Under the code's filter, the names of its rows only.
    row->box(Code)->setText(QStringLiteral("V01"));
    row->apply();
    ASSERT_EQ(m_model->countRows().rows, 100);
    ASSERT_TRUE(row->focusBox(Name));
    press(*row->box(Name), Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = row->valueList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->layoutDirection(), Qt::RightToLeft);
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(0)->text(), GridFilterRow::kAll);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("کالای 0"));
    EXPECT_EQ(list->currentRow(), 0);
    press(*list, Qt::Key_Down);
    press(*list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("کالای 1"));
    press(*list, Qt::Key_Return);
    EXPECT_EQ(row->valueList(), nullptr);
    EXPECT_EQ(row->box(Name)->text(), QStringLiteral("=کالای 1"));
    EXPECT_TRUE(row->isFiltering(Name));
    EXPECT_EQ(m_model->countRows().rows, 10); // at once
    // Without the code's filter: the 20 named so, not the name that holds it.
    row->box(Code)->clear();
    row->apply();
    EXPECT_EQ(m_model->countRows().rows, 20);
    row->box(Name)->setText(QStringLiteral("کالای 1"));
    row->apply();
    EXPECT_EQ(m_model->countRows().rows, 21); // typed without '=': contains
    row->box(Name)->setText(QStringLiteral("=کالای 1"));
    row->apply();

    // The header's button opens the list at the value the box holds, and never sorts.
    const QPoint at = m_view->filterButtonRect(Name).center();
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(t, QPointF(at), h->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &click);
    }
    list = row->valueList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_model->query().sortColumn(), -1);
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("کالای 1"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("کالای 1 بزرگ"));
    // "(همه)" empties the box: the whole list.
    press(*list, Qt::Key_Home);
    press(*list, Qt::Key_Return);
    EXPECT_EQ(row->box(Name)->text(), QString());
    EXPECT_FALSE(row->isFiltering(Name));
    EXPECT_EQ(m_model->countRows().rows, kRows + 1);
    // Esc closes it and changes nothing.
    press(*row->box(Name), Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(row->valueList(), nullptr);
    press(*row->valueList(), Qt::Key_Escape);
    EXPECT_EQ(row->valueList(), nullptr);
    EXPECT_EQ(m_model->countRows().rows, kRows + 1);

    // An amount: the value in the box as typed, an equal amount.
    ASSERT_TRUE(row->openValues(Price));
    list = row->valueList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), kRows + 1); // NULL is no value
    press(*list, Qt::Key_Down);
    press(*list, Qt::Key_Down);
    EXPECT_EQ(list->currentItem()->text(), GroupAmountDigits(Currency::fromScaled(5000)));
    press(*list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(row->isInvalid(Price));
    EXPECT_EQ(m_model->countRows().rows, 1);
    EXPECT_EQ(m_model->keyAt(0), 2);
}

// In a list that sorts by index only, a click on a heading with its index sorts (and shows the
// order); a click on any other heading keeps the order, the indicator and the rows.
TEST_P(GridViewTest, OnlyHeadingsWithTheirIndexSort)
{
    ui::GridSource s = test::goodsSource();
    s.sortBy(QStringLiteral("Name"), "IX_GridGoods_Name", "COALESCE(g.Name, '')");
    PagedTableModel model(year(), s);
    model.goFirst();
    m_view->setGridModel(&model);
    QApplication::processEvents();
    QHeaderView* h = m_view->horizontalHeader();
    const auto clickHeading = [&](int column) {
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                        h->height() / 2);
        for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(
                t, QPointF(at), h->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &click);
        }
        QApplication::processEvents();
    };
    const struct
    {
        int column;
        int sortedBy;
        qint64 firstKey;
    } clicks[] = {
        {2, -1, 1}, // the price: no index, the key order stays
        {1, 1, 10}, // the name: "کالای 0" first, the lowest key of it is 10
        {0, 1, 10}, // the code: no index, the name order stays
        {4, 1, 10}, // the date
    };
    for (const auto& c : clicks) {
        clickHeading(c.column);
        EXPECT_EQ(model.query().sortColumn(), c.sortedBy) << c.column;
        EXPECT_EQ(h->sortIndicatorSection(), c.sortedBy) << c.column;
        EXPECT_EQ(model.keyAt(0).value_or(-1), c.firstKey) << c.column;
    }
    m_view->setGridModel(m_model.get());
}

TAVRIK_INSTANTIATE_DB_TEST(GridViewTest);

} // namespace
