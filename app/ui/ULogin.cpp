/*
 * Asks for the cashier's name and password before the program can be used. The dialog holds only
 * the widgets: it hands both texts to TCashierLogin, whose Answer says which boxes to clear, where
 * the focus goes and whether the login succeeded, ended or goes on. A success accepts the dialog,
 * while the exit button, Escape and an ending answer go through endApplication, which requests the
 * program's end. The event filter notes the box that last had the focus in m_lastBox, and the
 * on-screen keypad types into that box.
 */
#include "app/ui/ULogin.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/UDM2.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::app {

namespace {

// The password box shows '#' for each character.
class HashPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TFLogin::TFLogin(QWidget* parent, db::Connection* connection)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowContextHelpButtonHint),
      m_login(std::make_unique<TCashierLogin>(connection ? *connection : FDM1->MSConnection1))
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(LoginTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    PageControl = new QStackedWidget(this);
    Tb_Login = new QWidget;
    Tb_Login->setObjectName(QStringLiteral("Tb_Login"));
    PageControl->addWidget(Tb_Login);

    auto* grid = new QGridLayout(Tb_Login);
    E_Name_Karbar = new QLineEdit;
    E_Name_Karbar->setObjectName(QStringLiteral("E_Name_Karbar"));
    E_Name_Karbar->setMaxLength(50);
    E_Pass_Karbar = new QLineEdit;
    E_Pass_Karbar->setObjectName(QStringLiteral("E_Pass_Karbar"));
    E_Pass_Karbar->setMaxLength(50);
    E_Pass_Karbar->setEchoMode(QLineEdit::Password);
    auto* style = new HashPasswordStyle;
    // setStyle does not take ownership of the style, so the box becomes its parent and deletes it
    // along with itself.
    style->setParent(E_Pass_Karbar);
    E_Pass_Karbar->setStyle(style);
    grid->addWidget(new QLabel(QStringLiteral("نام کاربر:")), 0, 0);
    grid->addWidget(E_Name_Karbar, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("رمز ورود:")), 1, 0);
    grid->addWidget(E_Pass_Karbar, 1, 1);

    // Two small buttons show or hide an on-screen numeric keypad.
    for (int i = 0; i < 2; ++i) {
        auto* kb = new QToolButton;
        kb->setObjectName(i == 0 ? QStringLiteral("B_KeyboardName")
                                 : QStringLiteral("B_KeyboardPass"));
        kb->setText(QStringLiteral("⌨"));
        kb->setToolTip(QStringLiteral("صفحه کیبورد"));
        // The button takes no focus, so the cursor stays in the box that is being filled.
        kb->setFocusPolicy(Qt::NoFocus);
        connect(kb, &QToolButton::clicked, this, [this, i] {
            m_lastBox = i == 0 ? E_Name_Karbar : E_Pass_Karbar;
            toggleKeypad();
        });
        grid->addWidget(kb, i, 2);
    }

    B_Vorod = new QPushButton(QStringLiteral("ورود"));
    B_Vorod->setObjectName(QStringLiteral("B_Vorod"));
    // Return belongs to eventFilter; an auto-default button of a dialog would be pressed by it as
    // well.
    B_Vorod->setAutoDefault(false);
    B_KHoroj = new QPushButton(QStringLiteral("خروج"));
    B_KHoroj->setObjectName(QStringLiteral("B_KHoroj"));
    B_KHoroj->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_Vorod);
    buttons->addWidget(B_KHoroj);
    grid->addLayout(buttons, 2, 0, 1, 3);

    m_keypad = new QWidget(this);
    m_keypad->setObjectName(QStringLiteral("Pnl_Keyboard"));
    // The dialog runs right to left, which would mirror the digit rows to 9 8 7.
    m_keypad->setLayoutDirection(Qt::LeftToRight);
    auto* keys = new QGridLayout(m_keypad);
    const QStringList labels = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("0"), QStringLiteral("←")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QToolButton;
        b->setText(labels[i]);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(36, 30);
        connect(b, &QToolButton::clicked, this, [this, key = labels[i]] { typeKey(key); });
        // Three keys to a row: "0" has index 9 and lands in row 3, column 0, and the arrow with
        // index 10 stands beside it in column 1.
        keys->addWidget(b, i / 3, i % 3);
    }
    m_keypad->hide();

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(PageControl);
    outer->addWidget(m_keypad);
    // The dialog keeps the size its contents need, so it grows and shrinks as the keypad is shown
    // and hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Tb_Login->setFixedSize(524, 165);

    connect(B_Vorod, &QPushButton::clicked, this, &TFLogin::B_VorodClick);
    connect(B_KHoroj, &QPushButton::clicked, this, &TFLogin::B_KHorojClick);
    connect(E_Name_Karbar, &QLineEdit::textChanged, this, [this] { m_login->NameChanged(); });
    E_Name_Karbar->installEventFilter(this);
    E_Pass_Karbar->installEventFilter(this);
}

TFLogin::~TFLogin() = default;

bool TFLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Return moves from the name to the password, and from there it logs in. The key is
        // swallowed, so the dialog's own handling of Return does not see it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == E_Name_Karbar)
                E_Pass_Karbar->setFocus();
            else if (watched == E_Pass_Karbar)
                B_VorodClick();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        m_lastBox = qobject_cast<QLineEdit*>(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void TFLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    E_Name_Karbar->setFocus();
}

void TFLogin::B_VorodClick()
{
    TCashierLogin::Answer a;
    try {
        a = m_login->B_VorodClick(E_Name_Karbar->text(), E_Pass_Karbar->text());
    } catch (const std::exception& e) {
        // Not the login's to handle: the program's handler logs and shows it.
        ReportUnhandledException(e);
        // No answer was received, so the boxes and the focus stay as they are and the dialog
        // remains open.
        return;
    }
    if (a.clearName)
        E_Name_Karbar->clear();
    if (a.clearPassword)
        E_Pass_Karbar->clear();
    if (a.focus == TCashierLogin::Focus::Name)
        E_Name_Karbar->setFocus();
    else if (a.focus == TCashierLogin::Focus::Password)
        E_Pass_Karbar->setFocus();
    // Any other step leaves the dialog open for the next try.
    if (a.step == TCashierLogin::Step::Success)
        accept();
    else if (a.step == TCashierLogin::Step::End)
        endApplication();
}

void TFLogin::B_KHorojClick()
{
    endApplication();
}

void TFLogin::reject()
{
    // Escape or the window closed with the cancel result: the application ends as well.
    endApplication();
}

void TFLogin::endApplication()
{
    // The end is requested once: a second Escape, or a close that follows from RequestTerminate,
    // comes back through reject() and stops here.
    if (m_ending)
        return;
    m_ending = true;
    RequestTerminate();
    // The base version is named on purpose; the override would lead back into this method and the
    // dialog would stay open.
    QDialog::reject();
}

void TFLogin::toggleKeypad()
{
    m_keypad->setVisible(!m_keypad->isVisible());
    if (m_lastBox)
        m_lastBox->setFocus();
}

void TFLogin::typeKey(const QString& key)
{
    // Until one of the boxes has been noted, the name box takes the keys.
    QLineEdit* box = m_lastBox ? m_lastBox : E_Name_Karbar;
    // Both calls act at the cursor like typing: a selection is replaced or removed, and the limit
    // of 50 characters holds.
    if (key == u"←")
        box->backspace();
    else
        box->insert(key);
    box->setFocus();
}

} // namespace tavrik::app
