// The warehouse-and-goods picker by itself on an X display, for the X test of its serial page
// (no window of the program opens the picker on that page): `picker_on_x DATAFOLDER DATABASE`
// opens the company-year database of the program's data folder, shows the picker at the
// program's size on its serial page and writes, as the program does, each move of the focus
// (tavrik.focus) and at the end the row chosen.
#include "database/Registration.h"
#include "goods/ui/sector/UtreeListOfKala.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <exception>

using namespace tavrik;

namespace {
Q_LOGGING_CATEGORY(lcPickerFocus, "tavrik.focus", QtWarningMsg)
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: picker_on_x DATAFOLDER DATABASE\n");
        return 2;
    }
    database::registerDatabase();
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = args.at(1);
    s.database = args.at(2);
    db::Connection year(s);
    try {
        year.open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picker_on_x: %s\n", e.what());
        return 1;
    }
    QObject::connect(&app, &QApplication::focusChanged, &app, [](QWidget*, QWidget* now) {
        if (now)
            qCInfo(lcPickerFocus).noquote()
                << "focus:" << now->window()->objectName() + u'/' + now->objectName();
    });
    goods::ui::TFtreeListOfKala picker(nullptr, year);
    picker.ShowFormType.CanSelectedType = goods::ui::Kala_Serial;
    const int answer = picker.exec();
    const goods::ui::SKalaSerialValue v = picker.Selected_KalaSerial();
    std::printf("picker answer %d %s %s %s\n", answer, qPrintable(v.A_code), qPrintable(v.K_code),
                qPrintable(v.SerialNO));
    std::fflush(stdout);
    return 0;
}
