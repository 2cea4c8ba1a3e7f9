/*
 * Asks for the details of a new person in a right-to-left dialog and lets it end with mrOk only
 * when they pass the checks. Each key pressed in one of the eight boxes goes through eventFilter
 * first, which handles the shortcuts, then the walk from box to box, then the filter on
 * characters. Confirming by button, Ctrl+S or the last box leads to ConfirmClick and
 * ValidateDraftGuy, which looks for the name and mobile in Guys. This code only reads that table;
 * the result tells the caller how the dialog ended: mrOk, mrCancel from the cancel button, or
 * mrAbort after Esc.
 */
#include "retail/ui/UDraftGuys_NE.h"

#include "app/AppGlobals.h"
#include "app/ui/UDefined_Value.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <algorithm>

Q_LOGGING_CATEGORY(lcDraftGuys, "tavrik.retail.persons", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

// What filterKey lets into a box; the kind is chosen there from the box itself.
enum class Keys
{
    Any,
    Digits, // digits, '-' and Backspace
    Latin   // Backspace, '*', '-', '.', digits, '@', Latin letters and '_'
};

QLineEdit* draftBox(QWidget* parent, const char* name, int maxLength, bool leftToRight)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 or less leaves the line edit's own default limit in place.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    // The dialog runs right to left, so boxes for numbers and Latin text must be turned back one
    // by one.
    if (leftToRight) {
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignLeft);
    }
    return e;
}

// A Persian or Arabic-Indic digit as the Western one; 0 when the character is none of them.
QChar westernDigit(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= u'0' && u <= u'9')
        return ch;
    // Each block holds its ten digits in order, so the distance from its zero is the value: 0x06F5
    // gives '0' + 5, the Western '5'.
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    return QChar();
}

} // namespace

TFDraftGuys_NE::TFDraftGuys_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FDraftGuys_NE"));
    setWindowTitle(DraftGuyTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    EdGName = draftBox(this, "EdGName", 62, false);
    EdMeliCode = draftBox(this, "EdMeliCode", 20, true);
    EdHomeTel = draftBox(this, "EdHomeTel", 11, true);
    EdMobile = draftBox(this, "EdMobile", 11, true);
    EdPostalCode = draftBox(this, "EdPostalCode", 20, true);
    EdAddress = draftBox(this, "EdAddress", 150, false);
    EdMail = draftBox(this, "EdMail", 100, true);
    EdWWW = draftBox(this, "EdWWW", 100, true);
    chkbIsLoyalGuys = new QCheckBox(DraftGuyTexts::Club, this);
    chkbIsLoyalGuys->setObjectName(QStringLiteral("chkbIsLoyalGuys"));
    chkbIsLoyalGuys->setEnabled(false);
    BtnOk = new QPushButton(DraftGuyTexts::Confirm, this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    BtnCancel = new QPushButton(DraftGuyTexts::Cancel, this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    connect(BtnOk, &QPushButton::clicked, this, &TFDraftGuys_NE::ConfirmClick);
    // The cancel button calls done() directly and so leaves without a question. reject() would not
    // do here, as it is overridden to run EscapeClick, which may ask first.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* g = new QGridLayout(this);
    auto required = [this](const QString& caption) {
        auto* l = new QLabel(caption + QStringLiteral(" <span style=\"color:red\">*</span>"), this);
        l->setTextFormat(Qt::RichText);
        return l;
    };
    g->addWidget(required(QStringLiteral("نام :")), 0, 0);
    g->addWidget(EdGName, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("کد ملی :"), this), 1, 0);
    g->addWidget(EdMeliCode, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("تلفن :"), this), 1, 2);
    g->addWidget(EdHomeTel, 1, 3);
    g->addWidget(required(QStringLiteral("موبایل :")), 2, 0);
    g->addWidget(EdMobile, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("کد پستی :"), this), 2, 2);
    g->addWidget(EdPostalCode, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("آدرس :"), this), 3, 0);
    g->addWidget(EdAddress, 3, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("پست الکترونیک :"), this), 4, 0);
    g->addWidget(EdMail, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("وب سایت :"), this), 4, 2);
    g->addWidget(EdWWW, 4, 3);
    g->addWidget(chkbIsLoyalGuys, 5, 0, 1, 4);
    g->addWidget(BtnOk, 6, 1);
    g->addWidget(BtnCancel, 6, 2);

    // Only the boxes are watched. With the focus on a button, Ctrl+S does nothing here, while Esc
    // still arrives through the dialog's reject().
    for (QWidget* w :
         {EdGName, EdMeliCode, EdHomeTel, EdMobile, EdPostalCode, EdAddress, EdMail, EdWWW})
        w->installEventFilter(this);
}

void TFDraftGuys_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EdGName->setFocus();
    // Must come after the dialog is laid out, because the order is worked out from the widgets'
    // places on it.
    ArrangeTabOrder();
}

void TFDraftGuys_NE::ArrangeTabOrder()
{
    QList<QWidget*> children;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            children << w;
    // Rows go from top to bottom. Within a row the right edge decides: a box at x 300 and 100 wide
    // ends at 400 and comes before one that ends at 200. Only widgets with exactly the same top
    // count as one row.
    std::stable_sort(children.begin(), children.end(), [this](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(this, QPoint(0, 0)), pb = b->mapTo(this, QPoint(0, 0));
        if (pa.y() != pb.y())
            return pa.y() < pb.y();
        return pa.x() + a->width() > pb.x() + b->width(); // right to left
    });
    for (int i = 1; i < children.size(); ++i)
        setTabOrder(children[i - 1], children[i]);
}

bool TFDraftGuys_NE::FindGuyByName(const QString& name, QString& code)
{
    // The name must match as the database compares it, and a person without a code is not found.
    // Of several matches the lowest code is taken; code is written only when there is one.
    Query q(m_conn, QStringLiteral("SELECT Guy_Code FROM Guys WHERE G_Name = :N AND Guy_Code IS "
                                   "NOT NULL ORDER BY Guy_Code"));
    q.bind(QStringLiteral("N"), name);
    if (!q.first())
        return false;
    code = q.at(0).toString();
    return true;
}

bool TFDraftGuys_NE::FindGuyByMobile(const QString& mobile, QString& code)
{
    Query q(m_conn, QStringLiteral("SELECT Guy_Code FROM Guys WHERE Mobile = :M AND Guy_Code IS "
                                   "NOT NULL ORDER BY Guy_Code"));
    q.bind(QStringLiteral("M"), mobile);
    if (!q.first())
        return false;
    code = q.at(0).toString();
    return true;
}

bool TFDraftGuys_NE::ValidateDraftGuy()
{
    const QString name = EdGName->text().trimmed();
    const QString mobile = EdMobile->text().trimmed();
    // Shows the text, then puts the user in the box at fault, with its content selected where it
    // is to be typed over. It returns false so that a check can refuse in one statement.
    auto refuse = [](const QString& text, QLineEdit* box, bool select) {
        ShowInfoMessage(text);
        box->setFocus();
        if (select)
            box->selectAll();
        return false;
    };
    if (name.isEmpty())
        return refuse(DraftGuyTexts::NoName, EdGName, false);
    if (mobile.isEmpty())
        return refuse(DraftGuyTexts::NoMobile, EdMobile, false);
    // The entry must be 11 characters long and begin with 09, so a number typed without its
    // leading zero is refused. This runs before the searches, so a malformed number costs no
    // query.
    if (mobile.size() != 11 || !mobile.startsWith(QLatin1String("09")))
        return refuse(DraftGuyTexts::BadMobile, EdMobile, false);
    QString code;
    // Takes code by reference, so it must be called only after one of the searches has filled it.
    // The text is copied first because replace() changes the string it works on.
    auto duplicate = [&]() -> QString {
        return DraftGuyTexts::Duplicate +
               QString(DraftGuyTexts::DuplicateCode).replace(QLatin1String("%s"), code);
    };
    if (FindGuyByName(name, code))
        return refuse(duplicate(), EdGName, true);
    if (FindGuyByMobile(mobile, code))
        return refuse(duplicate(), EdMobile, true);
    // Once the next year has been created no new person is accepted, however good the entries are.
    // It is tested last, so faults in the boxes are reported first.
    if (app::ActiveYearFlags.testFlag(app::Create_Next_Year)) {
        ShowInfoMessage(DraftGuyTexts::NextYearCreated);
        return false;
    }
    return true;
}

void TFDraftGuys_NE::ConfirmClick()
{
    if (ValidateDraftGuy())
        done(mrOk);
}

void TFDraftGuys_NE::EscapeClick()
{
    // Any text in the name box, even a space, brings the question, and every answer but yes keeps
    // the dialog open. With an empty name it closes at once with mrAbort.
    if (!EdGName->text().isEmpty() &&
        ShowQuestionMessage(DraftGuyTexts::AskLeave, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    done(mrAbort);
}

void TFDraftGuys_NE::reject()
{
    // The window's own close (the title bar, Esc through the dialog) is the Esc of the form.
    EscapeClick();
}

void TFDraftGuys_NE::openCityList()
{
    auto* list = new app::TFDefined_Value(this, &m_conn);
    // open() returns at once, so the list must live on the heap and delete itself after closing.
    // The handler below reads the selection while the list still exists.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Defined_Value_Type = app::DFT_City;
    connect(list, &QDialog::finished, this, [this, list](int result) {
        if (result == QDialog::Accepted || result == mrOk) {
            const QString city = list->GetSelectedNote().trimmed();
            if (!city.isEmpty()) {
                // The city goes in front of the address already typed, with a Persian comma
                // between, or stands alone when there is none. The result is cut to the box's 150
                // characters, so an overlong one loses its end and keeps the city.
                const QString rest = EdAddress->text().trimmed();
                EdAddress->setText((rest.isEmpty() ? city : city + QStringLiteral(" ، ") + rest)
                                       .left(EdAddress->maxLength()));
            }
            qCInfo(lcDraftGuys).noquote() << "city list closed, address" << EdAddress->text();
        }
        EdAddress->setFocus();
    });
    qCInfo(lcDraftGuys) << "city list opened";
    list->open();
}

bool TFDraftGuys_NE::filterKey(QObject* watched, QKeyEvent* k)
{
    const Keys kind = watched == EdMeliCode || watched == EdHomeTel || watched == EdMobile ||
                              watched == EdPostalCode
                          ? Keys::Digits
                      : watched == EdMail || watched == EdWWW ? Keys::Latin
                                                              : Keys::Any;
    // These keys are left to the box: keys without text such as the arrows, Backspace, and Ctrl
    // combinations such as copy and paste.
    if (kind == Keys::Any || k->text().isEmpty() || k->key() == Qt::Key_Backspace ||
        (k->modifiers() & Qt::ControlModifier))
        return false;
    // The cast holds because any kind but Any means that watched is one of the six line edits
    // compared above.
    auto* edit = static_cast<QLineEdit*>(watched);
    QString typed;
    for (QChar ch : k->text()) {
        const QChar digit = westernDigit(ch);
        if (!digit.isNull())
            typed += digit;
        else if (ch == u'-')
            typed += ch;
        else if (kind == Keys::Latin && (ch == u'*' || ch == u'.' || ch == u'@' || ch == u'_' ||
                                         (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')))
            typed += ch;
        else if (!ch.isPrint())
            return false; // a control key (Enter, Tab) goes on
    }
    // The characters are inserted by hand because a Persian digit has to arrive as the Western
    // one. insert() replaces a selection and respects the box's maximum length.
    if (!typed.isEmpty())
        edit->insert(typed);
    return true; // every other key is dropped
}

bool TFDraftGuys_NE::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    ++NumOfKeyUp;
    const int key = k->key();
    // Ctrl must be the only modifier, so Ctrl+Shift+S does not confirm.
    if (key == Qt::Key_S && k->modifiers() == Qt::ControlModifier) {
        ConfirmClick();
        return true;
    }
    // Taken here so that the dialog does not handle the same Esc again through reject() and ask
    // twice.
    if (key == Qt::Key_Escape) {
        EscapeClick();
        return true;
    }
    if (key == Qt::Key_F2 && watched == EdAddress) {
        openCityList();
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Shift+Tab arrives as another key, Backtab, so going backwards follows the order set by
    // ArrangeTabOrder.
    const bool tab = key == Qt::Key_Tab && k->modifiers() == Qt::NoModifier;
    // Enter moves on from every box. Tab is handled here only in the name, mail and web boxes;
    // elsewhere it follows the normal tab order.
    if (enter || (tab && (watched == EdGName || watched == EdMail || watched == EdWWW))) {
        // The order of entry differs from the screen in one place: the address comes before the
        // postal code, though it stands a row lower.
        static const auto order = [](TFDraftGuys_NE* w) {
            return QList<QWidget*>{w->EdGName,   w->EdMeliCode,   w->EdHomeTel, w->EdMobile,
                                   w->EdAddress, w->EdPostalCode, w->EdMail,    w->EdWWW};
        };
        // The web box ends the chain, so Enter or Tab there confirms instead of looking for a next
        // box.
        if (watched == EdWWW) {
            ConfirmClick();
            return true;
        }
        const QList<QWidget*> chain = order(this);
        const qsizetype i = chain.indexOf(static_cast<QWidget*>(watched));
        if (i >= 0 && i + 1 < chain.size())
            chain[i + 1]->setFocus();
        return true;
    }
    // Comes last, so that the shortcuts and the moves above work in the filtered boxes too.
    if (filterKey(watched, k))
        return true;
    return QDialog::eventFilter(watched, e);
}

} // namespace tavrik::retail::ui
