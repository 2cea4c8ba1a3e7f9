/*
 * Shows a dialog for one scale's fields and hands them back as a ScaleRecord. The caller may fill
 * it with setRecord, runs it, and reads record() after mrOk; OkClick ends it that way only when
 * CheckScaleInput has no objection. maskedAddress gives the address the same form for the check
 * and for the result. The scale's id has no place here, so the caller has to carry it.
 */
#include "devices/ui/UScale_NE.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "devices/scales/ScaleStore.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrik::devices::ui {

TFScale_NE::TFScale_NE(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FScale_NE"));
    setWindowTitle(QStringLiteral("ايجاد و اصلاح ترازو"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Cx_Name = tavrik::ui::MakeTextBox(this, "Cx_Name", 128);
    Cx_IP = new QLineEdit(this);
    Cx_IP->setObjectName(QStringLiteral("Cx_IP"));
    Cx_IP->setLayoutDirection(Qt::LeftToRight);
    // The escaped dots are fixed separators, and 0 in a mask allows a digit without requiring one,
    // so short groups such as 1 or 5 can be typed.
    Cx_IP->setInputMask(QStringLiteral("000\\.000\\.000\\.000;_"));
    Cx_port = tavrik::ui::MakeNumberBox(this, "Cx_port");
    Cx_Location = tavrik::ui::MakeTextBox(this, "Cx_Location", 128);
    form->addRow(QStringLiteral("نام ترازو :"), Cx_Name);
    form->addRow(QStringLiteral("آدرس شبكه  :"), Cx_IP);
    form->addRow(QStringLiteral("شماره پورت منتسب به ترازو:"), Cx_port);
    form->addRow(QStringLiteral("محل ترازو:"), Cx_Location);
    lay->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Btn_Ok = tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد  Ctrl+S"));
    Btn_Cancel = tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف  Esc"));
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    lay->addLayout(buttons);
    resize(420, sizeHint().height());
    connect(Btn_Ok, &QPushButton::clicked, this, &TFScale_NE::OkClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFScale_NE::OkClick);
    // Only these five send Enter through eventFilter; a field added to the form has to be listed
    // here and in the chain there.
    for (QWidget* w : {static_cast<QWidget*>(Cx_Name), static_cast<QWidget*>(Cx_IP),
                       static_cast<QWidget*>(Cx_port), static_cast<QWidget*>(Cx_Location),
                       static_cast<QWidget*>(Btn_Ok)})
        w->installEventFilter(this);
    Cx_Name->setFocus();
}

QString TFScale_NE::maskedAddress(const QString& text)
{
    QStringList groups = text.split(u'.');
    if (groups.size() != 4)
        return text;
    for (QString& g : groups) {
        g = NormalizeNumberText(g).remove(u'_').trimmed();
        if (!g.isEmpty())
            g = g.rightJustified(3, u'0');
    }
    return groups.join(u'.');
}

void TFScale_NE::setRecord(const ScaleRecord& r)
{
    Cx_Name->setText(r.Scale_Name);
    Cx_IP->setText(r.Scale_IP);
    Cx_port->setText(QString::number(r.Scale_Port));
    Cx_Location->setText(r.S_Location);
}

ScaleRecord TFScale_NE::record() const
{
    ScaleRecord r;
    r.Scale_Name = Cx_Name->text().trimmed();
    r.Scale_IP = maskedAddress(Cx_IP->text());
    // A box without a number yields port 0.
    r.Scale_Port = int(Cx_port->integer().value_or(0));
    r.S_Location = Cx_Location->text().trimmed();
    return r;
}

void TFScale_NE::OkClick()
{
    const ScaleCheck check =
        CheckScaleInput(Cx_Name->text(), Cx_port->text(), maskedAddress(Cx_IP->text()));
    if (!check.message.isEmpty()) {
        ShowInfoMessage(check.message);
        // check.control is an object name, so the names set in the constructor must match it; an
        // unknown name only leaves the focus where it was.
        if (auto* w = findChild<QWidget*>(check.control))
            w->setFocus();
        return;
    }
    done(mrOk);
}

// Enter is consumed on the watched widgets because QDialog would otherwise answer it by clicking
// its default button, with fields perhaps still unfilled.
bool TFScale_NE::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Cx_Name)
                Cx_IP->setFocus();
            else if (watched == Cx_IP)
                Cx_port->setFocus();
            else if (watched == Cx_port)
                Cx_Location->setFocus();
            else if (watched == Cx_Location)
                Btn_Ok->setFocus();
            else if (watched == Btn_Ok)
                OkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::devices::ui
