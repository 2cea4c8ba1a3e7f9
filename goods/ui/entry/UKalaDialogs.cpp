/*
 * Builds and runs two modal dialogs, one for a maker and one for the web description of a goods
 * item. Each constructor creates the boxes, buttons and key handling, and chosen pictures are kept
 * as bytes beside a scaled preview that setPicture changes together with them. ConfirmClick checks
 * the boxes and closes with mrOk when they pass; the cancel buttons close with mrCancel at once.
 * The opener tests that result and then reads the boxes and pictures while the dialog object still
 * exists.
 */
#include "goods/ui/entry/UKalaDialogs.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/entry/GoodsEntry.h"
#include "goods/ui/master/MasterDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

namespace EntryTexts = entry::EntryTexts;

namespace {

// Bytes that cannot be decoded clear the label just as a null picture does, so no earlier preview
// stays behind. The scaling keeps the proportions: a 320 x 320 picture in the 96 x 72 box is drawn
// 72 x 72.
void showPictureIn(QLabel* label, const master::GoodsPicture& p)
{
    QPixmap px;
    if (!p.isNull() && px.loadFromData(p.bytes))
        label->setPixmap(px.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        label->clear();
}

// The size is fixed because showPictureIn scales to label->size(), which must already be right
// when a picture is set before the dialog is first laid out.
QLabel* pictureBox(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedSize(96, 72);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The event type is tested first, because the cast to QKeyEvent is valid for key events only.
// Key_Return is the main key and Key_Enter the one on the keypad.
bool isEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// A picture the user chooses: the file's bytes, at most the size limit.
std::optional<master::GoodsPicture> choosePicture(QWidget* owner, bool limited)
{
    // The answer has two kinds of nothing. An empty optional means that no file was chosen, and
    // the callers then keep the present picture. A null picture means that the file was refused,
    // and the callers set it, which clears the former picture.
    const QString path = PickPictureFile(owner);
    if (path.isEmpty())
        return std::nullopt;
    master::GoodsPicture p;
    const master::PictureFile r = master::ReadPictureFile(path, p);
    if (r == master::PictureFile::TooLarge && limited) {
        ShowInfoMessage(master::PictureTexts::TooLarge);
        return master::GoodsPicture{};
    }
    if (r == master::PictureFile::Unsupported) {
        ShowInfoMessage(master::PictureTexts::CannotSave);
        return master::GoodsPicture{};
    }
    if (r != master::PictureFile::Ok)
        return master::GoodsPicture{};
    return p;
}

} // namespace

// The captions, boxes and notes are built first and the signals connected last. The numbers given
// to MakeTextBox are the longest texts the boxes take.
TFSazandeh_NE::TFSazandeh_NE(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FSazandeh_NE"));
    setWindowTitle(EntryTexts::MakerCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    EdName = tavrik::ui::MakeTextBox(this, "EdName", 51);
    EdBName = tavrik::ui::MakeTextBox(this, "EdBName", 81);
    EdMCode = tavrik::ui::MakeTextBox(this, "EdMCode", 8);
    EdMCode->setLayoutDirection(Qt::LeftToRight);
    // Only the digits 0 to 9 can be typed.
    EdMCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), this));
    // Hints only steer an input method or an on-screen keyboard and refuse nothing; the validator
    // above is what keeps other characters out.
    EdMCode->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhLatinOnly);
    grid->addWidget(new QLabel(QStringLiteral("نام توليد کننده :"), this), 0, 0);
    grid->addWidget(EdName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("نام تـــــــجاري :"), this), 1, 0);
    grid->addWidget(EdBName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("کد توليد کننده :"), this), 2, 0);
    grid->addWidget(EdMCode, 2, 1);
    for (const char* note :
         {"توجه نماييد که کد توليد کننده کـــالا در ايجاد بارکد ",
          " براي کــالا نقش مهمي ايفا مي کنـد بنابراین در", " صحت اين کد دقت فرمائيد.",
          "کد توليد کننده : = کد سازنده + کد کشور", "کد توليد کننده نمي تواند با صفر آغاز شود."})
        lay->addWidget(new QLabel(QString::fromUtf8(note), this));
    auto* pic = new QHBoxLayout;
    Image1 = pictureBox(this, "Image1");
    Btn_SelectPic = tavrik::ui::MakeButton(this, "Btn_SelectPic", QStringLiteral("انتخاب تصوير"));
    Btn_DelPic = tavrik::ui::MakeButton(this, "Btn_DelPic", QStringLiteral("حذف تصوير"));
    pic->addWidget(Image1);
    pic->addWidget(Btn_SelectPic);
    pic->addWidget(Btn_DelPic);
    pic->addStretch();
    lay->addLayout(pic);
    auto* buttons = new QHBoxLayout;
    Btn_Ok =
        tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"),
                               {}, tavrik::ui::ButtonKeys::EnterPresses);
    Btn_Cancel =
        tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addStretch();
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    lay->addLayout(buttons);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFSazandeh_NE::ConfirmClick);
    // done is called directly, so this button passes by reject and its question about dropping the
    // entry.
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_DelPic, &QPushButton::clicked, this, [this] { setPicture({}); });
    connect(Btn_SelectPic, &QPushButton::clicked, this, [this] {
        if (const auto p = choosePicture(this, true))
            setPicture(*p);
    });
    for (QLineEdit* e : {EdName, EdBName, EdMCode})
        e->installEventFilter(this);
}

// The bytes returned by picture() and the preview change here together. An empty picture clears
// both, which is how the delete button works.
void TFSazandeh_NE::setPicture(const master::GoodsPicture& p)
{
    m_picture = p;
    showPictureIn(Image1, p);
}

void TFSazandeh_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Image1->show();
    EdName->setFocus();
}

// CheckMakerDialog answers an empty message when the values pass. Otherwise box tells where to
// send the user: 0 is the name, any other value the maker code, and the dialog stays open.
void TFSazandeh_NE::ConfirmClick()
{
    const entry::MakerCheck c = entry::CheckMakerDialog(EdName->text(), EdMCode->text());
    if (!c.message.isEmpty()) {
        ShowInfoMessage(c.message);
        (c.box == 0 ? EdName : EdMCode)->setFocus();
        return;
    }
    done(mrOk);
}

// QDialog calls this for Esc and for closing the window by its frame. MayDropEntry is told whether
// the name holds more than blanks, and a refusal leaves the dialog open. The result is mrAbort,
// not the mrCancel of the button.
void TFSazandeh_NE::reject()
{
    if (MayDropEntry(!EdName->text().trimmed().isEmpty()))
        done(mrAbort);
}

// Enter walks from the name to the trade name, the maker code and the OK button. The key is
// consumed, because QDialog would otherwise take it as a press of its default button.
bool TFSazandeh_NE::eventFilter(QObject* o, QEvent* e)
{
    if (isEnter(e)) {
        if (o == EdName)
            EdBName->setFocus();
        else if (o == EdBName)
            EdMCode->setFocus();
        else
            Btn_Ok->setFocus();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Keys arrive here when the focused box has not used them. Ctrl+S takes the same path as the OK
// button; Esc goes on to QDialog, which calls reject.
void TFSazandeh_NE::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
        ConfirmClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

TFkalaWeb_NE::TFkalaWeb_NE(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FkalaWeb_NE"));
    setWindowTitle(EntryTexts::WebCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    CX_Code = tavrik::ui::MakeShownBox(this, "CX_Code");
    Cx_Name = tavrik::ui::MakeShownBox(this, "Cx_Name", false);
    Cx_Desc = new QPlainTextEdit(this);
    Cx_Desc->setObjectName(QStringLiteral("Cx_Desc"));
    // Tab leaves the description for the next box instead of putting a tab character into the
    // text.
    Cx_Desc->setTabChangesFocus(true);
    Cx_Rate = new QSpinBox(this);
    Cx_Rate->setObjectName(QStringLiteral("Cx_Rate"));
    Cx_Rate->setRange(1, 5);
    Cx_Rate->setValue(1);
    grid->addWidget(new QLabel(QStringLiteral("کد کالا :"), this), 0, 0);
    grid->addWidget(CX_Code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("نام کالا:"), this), 1, 0);
    grid->addWidget(Cx_Name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("شرح :"), this), 2, 0);
    grid->addWidget(Cx_Desc, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("امتياز کالا:"), this), 3, 0);
    grid->addWidget(Cx_Rate, 3, 1);
    const char* captions[] = {"تصوير کوچک :", "تصوير متوسط :", "تصوير بزرگ :"};
    auto* pics = new QHBoxLayout;
    for (int n = 0; n < 3; ++n) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(QString::fromUtf8(captions[n]), this));
        // Object names count from 1 and the array from 0, so n = 0 makes Image1. The temporary
        // QByteArray lives until the call returns, long enough because pictureBox copies the name
        // into a QString.
        Image[n] = pictureBox(this, QByteArray("Image" + QByteArray::number(n + 1)).constData());
        col->addWidget(Image[n]);
        auto* sel = tavrik::ui::MakeButton(
            this, QByteArray("Btn_SelectPic" + QByteArray::number(n + 1)).constData(),
            QStringLiteral("انتخاب تصوير"));
        auto* del = tavrik::ui::MakeButton(
            this, QByteArray("Btn_DelPic" + QByteArray::number(n + 1)).constData(),
            QStringLiteral("حذف تصوير"));
        col->addWidget(sel);
        col->addWidget(del);
        pics->addLayout(col);
        // No size limit applies to the web pictures.
        connect(sel, &QPushButton::clicked, this, [this, n] {
            // n is captured by value, since the loop variable is gone by the time a button is
            // clicked.
            if (const auto p = choosePicture(this, false))
                setPicture(n, *p);
        });
        connect(del, &QPushButton::clicked, this, [this, n] { setPicture(n, {}); });
    }
    lay->addLayout(pics);
    auto* buttons = new QHBoxLayout;
    Btn_Ok =
        tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"));
    Btn_Cancel =
        tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addStretch();
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    lay->addLayout(buttons);
    connect(Btn_Ok, &QPushButton::clicked, this, &TFkalaWeb_NE::ConfirmClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The filter sits on the rating alone, so Enter in the description still starts a new line.
    Cx_Rate->installEventFilter(this);
}

// Index 0 is small, 1 medium and 2 large. Any other index is ignored, because it would fall
// outside both arrays.
void TFkalaWeb_NE::setPicture(int n, const master::GoodsPicture& p)
{
    if (n < 0 || n > 2)
        return;
    Pictures[n] = p;
    showPictureIn(Image[n], p);
}

void TFkalaWeb_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Cx_Rate->setFocus();
}

void TFkalaWeb_NE::ConfirmClick()
{
    // Only an empty text is refused: blanks are a description.
    if (Cx_Desc->toPlainText().isEmpty()) {
        ShowInfoMessage(EntryTexts::NoWebDesc);
        Cx_Desc->setFocus();
        return;
    }
    done(mrOk);
}

// Enter on the rating, the box that has the focus when the dialog opens, confirms directly and is
// consumed so that the dialog does not handle it again.
bool TFkalaWeb_NE::eventFilter(QObject* o, QEvent* e)
{
    if (o == Cx_Rate && isEnter(e)) {
        ConfirmClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Esc closes at once with mrCancel and asks nothing. Left to QDialog it would end through reject,
// with that method's own result code.
void TFkalaWeb_NE::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
        ConfirmClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::goods::ui
