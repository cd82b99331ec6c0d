#pragma once
// An environment variable set for a scope: the value it had before, or its
// absence, comes back when the guard ends, also when a failed assertion
// leaves the test early. Tests set variables through this guard only.
#include <QByteArray>

#include <optional>

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

    // A new value while the guard holds; the end restores the one from before
    // the guard all the same.
    void set(const QByteArray& value);

private:
    QByteArray name_;
    std::optional<QByteArray> earlier_;
};
