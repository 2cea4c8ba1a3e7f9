/*
 * An on-screen keyboard with digits, three rows of letters and a bottom row, which sends its keys
 * to a target widget. Clicks go to press, which turns a key's face into a SendKey call on
 * m_target. The switch key calls setLatin, which relabels the existing letter buttons instead of
 * building new ones, so a letter's face is looked up at the click.
 */
#include "retail/ui/KeyboardPanel.h"

#include "retail/ui/NumberPanel.h"

#include <QGridLayout>
#include <QPushButton>

namespace tavrik::retail::ui {

namespace {

// Both layouts have the same number of letter keys per row, so switching only relabels them.
const QStringList kPersian[3] = {
    {QStringLiteral("ض"), QStringLiteral("ص"), QStringLiteral("ث"), QStringLiteral("ق"),
     QStringLiteral("ف"), QStringLiteral("غ"), QStringLiteral("ع"), QStringLiteral("ه"),
     QStringLiteral("خ"), QStringLiteral("ح"), QStringLiteral("ج"), QStringLiteral("چ")},
    {QStringLiteral("ش"), QStringLiteral("س"), QStringLiteral("ی"), QStringLiteral("ب"),
     QStringLiteral("ل"), QStringLiteral("ا"), QStringLiteral("ت"), QStringLiteral("ن"),
     QStringLiteral("م"), QStringLiteral("ک"), QStringLiteral("گ")},
    {QStringLiteral("ظ"), QStringLiteral("ط"), QStringLiteral("ز"), QStringLiteral("ر"),
     QStringLiteral("ذ"), QStringLiteral("د"), QStringLiteral("پ"), QStringLiteral("و"),
     QStringLiteral("ژ"), QStringLiteral("آ")}};
// The rows hold 12, 11 and 10 faces. relabel counts by the Persian rows and indexes these with the
// same numbers, so a shorter row here would be read past its end.
const QStringList kLatin[3] = {
    {QStringLiteral("q"), QStringLiteral("w"), QStringLiteral("e"), QStringLiteral("r"),
     QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("u"), QStringLiteral("i"),
     QStringLiteral("o"), QStringLiteral("p"), QStringLiteral("-"), QStringLiteral("@")},
    {QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("f"),
     QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("j"), QStringLiteral("k"),
     QStringLiteral("l"), QStringLiteral("."), QStringLiteral("#")},
    {QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("v"),
     QStringLiteral("b"), QStringLiteral("n"), QStringLiteral("m"), QStringLiteral("+"),
     QStringLiteral("/"), QStringLiteral("*")}};

// The faces of the special keys are also their commands: press compares with these texts, so they
// must differ from the letters and digits of both layouts.
const QString kKeyboardBack = QStringLiteral("←");
const QString kSpace = QStringLiteral("فاصله");
const QString kKeyboardEnter = QStringLiteral("Enter");
const QString kToLatin = QStringLiteral("EN");
const QString kToPersian = QStringLiteral("فا");

} // namespace

KeyboardPanel::KeyboardPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("KeyboardPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // The panel itself takes no focus, so a click on its background does not draw the cursor away
    // from the box being typed in.
    setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(3);
    for (int d = 0; d < 10; ++d) {
        // Gives the order 1 to 9 and then 0: d = 0 makes 1, d = 8 makes 9, d = 9 makes 10 % 10 =
        // 0.
        const QString face = QString::number((d + 1) % 10);
        QPushButton* b = PadButton(this, face);
        grid->addWidget(b, 0, d);
        connect(b, &QPushButton::clicked, this, [this, face] { press(face); });
    }
    QPushButton* back = PadButton(this, kKeyboardBack);
    // Ten digits and a key two columns wide fill the same 12 columns as the longest letter row;
    // the bottom row does so with 2 + 7 + 3.
    grid->addWidget(back, 0, 10, 1, 2);
    connect(back, &QPushButton::clicked, this, [this] { press(kKeyboardBack); });
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < kPersian[r].size(); ++c) {
            QPushButton* b = PadButton(this, kPersian[r][c]);
            grid->addWidget(b, r + 1, c);
            // The button is captured and its text read at the click, because relabel changes it;
            // the digits capture a fixed face instead.
            connect(b, &QPushButton::clicked, this, [this, b] { press(b->text()); });
            // Appended row by row, the order in which relabel counts its index through the 33
            // letters.
            m_letters.append(b);
        }
    m_switch = PadButton(this, kToLatin);
    // A fixed object name, since the text of this key changes with the layout.
    m_switch->setObjectName(QStringLiteral("Pad_Switch"));
    grid->addWidget(m_switch, 4, 0, 1, 2);
    connect(m_switch, &QPushButton::clicked, this, [this] { setLatin(!m_latin); });
    QPushButton* space = PadButton(this, kSpace);
    grid->addWidget(space, 4, 2, 1, 7);
    connect(space, &QPushButton::clicked, this, [this] { press(kSpace); });
    QPushButton* enter = PadButton(this, kKeyboardEnter);
    grid->addWidget(enter, 4, 9, 1, 3);
    connect(enter, &QPushButton::clicked, this, [this] { press(kKeyboardEnter); });
}

void KeyboardPanel::setLatin(bool latin)
{
    m_latin = latin;
    relabel();
}

// Index i runs on across the rows while c starts again: row 1, column 0 is button 12, and row 2,
// column 0 is button 23.
void KeyboardPanel::relabel()
{
    int i = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < kPersian[r].size(); ++c, ++i) {
            const QString& face = m_latin ? kLatin[r][c] : kPersian[r][c];
            m_letters[i]->setText(face);
            // The object name follows the face, so button finds a letter by what it shows now;
            // after a switch to Latin, "q" is found and the Persian letter in its place is not.
            m_letters[i]->setObjectName(QStringLiteral("Pad_") + face);
        }
    // The switch key shows the layout it leads to, not the one in use.
    m_switch->setText(m_latin ? kToPersian : kToLatin);
}

QPushButton* KeyboardPanel::button(const QString& face) const
{
    // Null when no key carries that name, for example a letter of the layout not shown.
    return findChild<QPushButton*>(QStringLiteral("Pad_") + face);
}

void KeyboardPanel::press(const QString& face)
{
    // Special faces are tested first; what remains is a letter, digit or sign whose first UTF-16
    // unit serves as the key code and whose face goes along as the text. The face "5" gives 53,
    // which is Qt::Key_5. An empty face must not be passed, because at(0) needs a character.
    if (face == kKeyboardBack)
        SendKey(m_target, Qt::Key_Backspace);
    else if (face == kKeyboardEnter)
        SendKey(m_target, Qt::Key_Return);
    else if (face == kSpace)
        SendKey(m_target, Qt::Key_Space, QStringLiteral(" "));
    else
        SendKey(m_target, face.at(0).unicode(), face);
}

} // namespace tavrik::retail::ui
