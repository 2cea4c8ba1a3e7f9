// The keyboard behaviour every window shares, offscreen: Enter presses the focused button of
// any window before the window's own keys or shortcuts, leaves boxes alone, and a closed window
// hands the keyboard to the one left in front.
#include "platform/ui/widgets/SharedKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavrik::ui;

namespace {

// A window of the kind the counter has: Enter moves on in its own key handler, and an action
// of the window listens for Enter as well.
class EntryWindow : public QWidget
{
public:
    EntryWindow()
    {
        auto* v = new QVBoxLayout(this);
        edit = new QLineEdit;
        push = new QPushButton(QStringLiteral("push"));
        tool = new QToolButton;
        box = new QCheckBox(QStringLiteral("box"));
        for (QWidget* w : std::initializer_list<QWidget*>{edit, push, tool, box})
            v->addWidget(w);
        auto* enter = new QAction(this);
        enter->setShortcut(Qt::Key_Return);
        QObject::connect(enter, &QAction::triggered, [this] { ++shortcutRuns; });
        addAction(enter);
        QObject::connect(push, &QPushButton::clicked, [this] { ++pushClicks; });
        QObject::connect(tool, &QToolButton::clicked, [this] { ++toolClicks; });
    }
    QLineEdit* edit;
    QPushButton* push;
    QToolButton* tool;
    QCheckBox* box;
    int pushClicks = 0, toolClicks = 0, shortcutRuns = 0, movedOn = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            ++movedOn;
            focusNextChild();
            return;
        }
        QWidget::keyPressEvent(e);
    }
};

class SharedKeysTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallSharedKeys(*qApp); }
};

} // namespace

TEST_F(SharedKeysTest, EnterPressesTheFocusedButtonBeforeTheWindowsKeysAndShortcuts)
{
    EntryWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case
    {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int push, tool, movedOnOrShortcut;
    };
    const Case cases[] = {
        {w.push, Qt::Key_Return, Qt::NoModifier, 1, 0, 0},
        {w.push, Qt::Key_Enter, Qt::KeypadModifier, 1, 0, 0},
        {w.tool, Qt::Key_Return, Qt::NoModifier, 0, 1, 0},
        // a box is not a button: the window's own Enter (here its shortcut) has it
        {w.box, Qt::Key_Return, Qt::NoModifier, 0, 0, 1},
        // Ctrl+Enter is some other key, the window's own
        {w.push, Qt::Key_Return, Qt::ControlModifier, 0, 0, 1},
    };
    for (const Case& c : cases) {
        w.pushClicks = w.toolClicks = w.shortcutRuns = w.movedOn = 0;
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.mods);
        EXPECT_EQ(w.pushClicks, c.push) << c.focus->metaObject()->className();
        EXPECT_EQ(w.toolClicks, c.tool) << c.focus->metaObject()->className();
        EXPECT_EQ(w.shortcutRuns + w.movedOn, c.movedOnOrShortcut)
            << c.focus->metaObject()->className();
        EXPECT_FALSE(w.box->isChecked());
    }
    // A disabled button takes no Enter.
    w.push->setFocus();
    w.push->setEnabled(false);
    w.pushClicks = 0;
    QTest::keyClick(w.push, Qt::Key_Return);
    EXPECT_EQ(w.pushClicks, 0);
}

TEST_F(SharedKeysTest, AClosedWindowHandsTheKeyboardToTheWindowLeftInFront)
{
    QMainWindow main;
    auto* home = new QPushButton("home");
    main.setCentralWidget(home);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // A dialog of the main window, and a window of its own opened from that dialog.
    QDialog dialog(&main);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget tool(&dialog, Qt::Tool);
    tool.show();
    QApplication::setActiveWindow(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));

    // Nobody (no window manager) gives the keyboard on: the one left in front takes it.
    QApplication::setActiveWindow(nullptr);
    tool.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 1000));
    QApplication::setActiveWindow(nullptr);
    dialog.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));
    EXPECT_EQ(WindowAfterClose(&dialog), &main);
    EXPECT_EQ(WindowAfterClose(&main), nullptr);
}
