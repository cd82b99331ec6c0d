/*
 * Runs the program as a child process without the display variables and collects its exit status
 * and both output streams.
 */
#include "support/mzo_read_process.h"

#include <QProcess>
#include <QProcessEnvironment>

MzoReadRun run_mzo_read(const QString& workdir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(workdir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("MZO_READ_PROGRAM"), arguments);
    MzoReadRun run;
    // Up to 30 s for the start, then 300 s for the end; past either, `status` keeps its -1.
    if (!process.waitForStarted(30000) || !process.waitForFinished(300000)) {
        // Ended and waited for here, so that `process` is not destroyed while its child still
        // runs.
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("mzo-read did not run: ") + process.errorString();
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    return run;
}
