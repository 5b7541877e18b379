// The message of the error an action raises, for tests that compare it.
#pragma once

#include <functional>
#include <string>

#include "platform/TError.h"

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TError& error) {
        return error.what();
    }
    return "no error";
}
