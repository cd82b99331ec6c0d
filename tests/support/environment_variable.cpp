/*
 * Swaps a process-wide variable for a scope; `earlier_` stays without a value when it was unset,
 * so the destructor can tell unset from set but empty.
 */
#include "support/environment_variable.h"

#include <QtGlobal>

EnvironmentVariable::EnvironmentVariable(const char* name, const QByteArray& value) : name_(name)
{
    if (qEnvironmentVariableIsSet(name))
        earlier_ = qgetenv(name);
    qputenv(name, value);
}

void EnvironmentVariable::set(const QByteArray& value)
{
    qputenv(name_.constData(), value);
}

EnvironmentVariable::~EnvironmentVariable()
{
    if (earlier_)
        qputenv(name_.constData(), *earlier_);
    else
        qunsetenv(name_.constData());
}
