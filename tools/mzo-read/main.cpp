// mzo-read: reads the logs of МЗО-И units, or searches the line for them,
// without a window (scheduled downloads, a first look at a site).
#include "console.h"
#include "mzo_read.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    return run_mzo_read(QCoreApplication::arguments().mid(1), console);
}
