// The program's own failure kinds.
#include "core/exceptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

// Throws each failure kind from a stored exception_ptr and catches it as std::exception, to show
// that what() gives the message in UTF-8 whichever kind was thrown.
TEST(ErrorKinds, WhatGivesTheMessageAsUtf8AlsoAfterCopies)
{
    const QString message = MZO_READING_ERROR_MSG;
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(MZOReadingError(message)),
        std::make_exception_ptr(InitializeReadingException(message)),
        std::make_exception_ptr(PortConnectionError(message)),
        std::make_exception_ptr(IncorrectMessageFileException(message)),
        std::make_exception_ptr(DeviceIsNotMZOException(message)),
    };
    for (const std::exception_ptr& failure : failures) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // The cast is to a reference, so a kind not derived from MZOReadingError would throw
            // std::bad_cast and fail the test.
            SCOPED_TRACE(dynamic_cast<const MZOReadingError&>(error).kind());
            EXPECT_EQ(std::string(error.what()), message.toStdString());
            EXPECT_EQ(dynamic_cast<const MZOReadingError&>(error).message, message);
        }
    }
}
