/*
 * Builds the report text of a caught exception: rethrowing it lets the handlers tell its type, one
 * line is made of kind and message, and a trace that isn't empty goes in front of it.
 */
#include "core/failure_report.h"

#include "core/exceptions.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {

QString readable_type_name(const std::type_info& type)
{
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle hands over a malloc buffer, so the deleter has to be std::free.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromLatin1(name.get());
    return QString::fromLatin1(type.name());
#else
    QString name = QString::fromLatin1(type.name());
    for (const auto prefix : {QStringLiteral("class "), QStringLiteral("struct ")})
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    return name;
#endif
}

QString kind_and_message(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
    if (!failure)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& error) {
        return QString::fromLatin1(error.kind()) + QStringLiteral(": ") + error.message;
    } catch (const std::exception& error) {
        // std::exception is polymorphic, so typeid gives the type actually thrown rather than the
        // base.
        return readable_type_name(typeid(error)) + QStringLiteral(": ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

}  // namespace

QString failure_report(std::exception_ptr failure, const QString& trace)
{
    const QString last_line = kind_and_message(failure);
    return trace.isEmpty() ? last_line : trace + QLatin1Char('\n') + last_line;
}
