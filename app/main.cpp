// The tavrik executable. Until the start-up chain is in place it opens the demo database
// and shows a plain main window with the active company.
#include "database/Installer.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

using namespace tavrik;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString dataFolder = qEnvironmentVariable("TAVRIK_DATA", QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = dataFolder;
    database::Installer installer(s);
    QString caption;
    try {
        db::Connection master(installer.settingsFor(database::kMasterDb, database::Area::Master));
        master.open();
        db::Query q(master, QStringLiteral("SELECT c.Co_Name, y.Year_Name FROM Active_Co a "
                                           "JOIN Company c ON c.Co_Id = a.Co_Id "
                                           "JOIN Active_Year ay ON ay.Co_Id = a.Co_Id "
                                           "JOIN Years y ON y.Co_Id = a.Co_Id AND y.Year_Id = ay.A_Year"));
        if (q.first())
            caption = q[u"Co_Name"].toString() + QStringLiteral(" - ") + q[u"Year_Name"].toString();
    } catch (const db::DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("TAVRIK"), e.message());
        return 0;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("TAVRIK ") + caption);
    w.setCentralWidget(new QLabel(caption));
    w.resize(1024, 700);
    w.show();
    if (app.arguments().contains(QStringLiteral("--quit-when-shown")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
