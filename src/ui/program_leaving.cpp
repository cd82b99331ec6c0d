/*
 * Turns the application's quit into one stop of the jobs, announced by `left`; a quit may come
 * through both the event and aboutToQuit, so leave() can run more than once.
 */
#include "ui/program_leaving.h"

#include "app/job_center.h"

#include <QCoreApplication>
#include <QEvent>

ProgramLeaving::ProgramLeaving(JobCenter& jobs_param, QObject* parent) : QObject(parent), jobs(jobs_param)
{
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(this);
    connect(application, &QCoreApplication::aboutToQuit, this, &ProgramLeaving::leave);
}

void ProgramLeaving::leave()
{
    jobs.leave();
    emit left();
}

bool ProgramLeaving::eventFilter(QObject* watched, QEvent* event)
{
    // The application's filter sees other objects' events too.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        leave();
    return QObject::eventFilter(watched, event);
}
