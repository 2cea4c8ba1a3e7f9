// tavrik-tax-middleware: the service that reports the shop's invoices to the taxpayers'
// system for the program's stations. Usage: tavrik-tax-middleware [--config FILE] [--port N]
// (the settings file defaults to tavrik.INI in the working folder; --port 0 takes a free port,
// printed on the first line of standard output as "listening on <scheme>://<address>:<port>").
#include "database/Registration.h"
#include "platform/station/IniFile.h"
#include "tools/tax-middleware/MiddlewareSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

using namespace tavrik;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrik-tax-middleware"));
    QCommandLineParser cl;
    cl.addHelpOption();
    cl.addOption({QStringLiteral("config"), QStringLiteral("The settings file."),
                  QStringLiteral("file"), QStringLiteral("tavrik.INI")});
    cl.addOption({QStringLiteral("port"), QStringLiteral("The port, over the settings."),
                  QStringLiteral("port")});
    cl.process(app);
    try {
        database::registerDatabase();
        app::IniFile ini(cl.value(QStringLiteral("config")));
        if (!ini.load())
            throw Error(QStringLiteral("the settings file %1 cannot be read").arg(ini.path()));
        taxmw::MiddlewareSettings s =
            taxmw::ReadMiddlewareSettings(ini, QFileInfo(ini.path()).absolutePath());
        if (cl.isSet(QStringLiteral("port"))) {
            bool ok = false;
            const int port = cl.value(QStringLiteral("port")).toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                throw Error(QStringLiteral("--port is not a port"));
            s.server.port = quint16(port);
        }
        std::unique_ptr<taxmw::TaxUpstream> upstream;
        if (s.simulated)
            upstream = std::make_unique<taxmw::SimulatedTaxSystem>();
        else
            upstream = std::make_unique<taxmw::HttpTaxUpstream>(s.upstream);
        taxmw::TaxService service(s.database, *upstream);
        taxmw::TaxHttpServer server(s.server, service);
        server.start();
        std::printf("listening on %s://%s:%u\n", qPrintable(server.scheme()),
                    qPrintable(s.server.address.toString()), unsigned(server.port()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrik-tax-middleware: %s\n", qPrintable(errorMessage(e)));
        return 1;
    }
}
