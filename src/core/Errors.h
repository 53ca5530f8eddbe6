#pragma once
// The failures that a handler does not catch itself. A handler throws one and stops where it is;
// what it had already written stays. The binding that started the command shows what() in a
// message box and the program keeps running.
#include <stdexcept>
#include <string>

namespace tess {

struct PlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text that does not convert to a number.
struct ConversionError : PlatformError {
    using PlatformError::PlatformError;
};

// A file that cannot be opened, read or written, or a malformed data file.
struct InOutError : PlatformError {
    using PlatformError::PlatformError;
};

// Checked explicitly before every division whose divisor comes from data, so that no infinity
// or NaN ever reaches a cell, a loop or a pixel computation.
struct DivisionByZero : PlatformError {
    DivisionByZero() : PlatformError("Floating point division by zero") {}
    using PlatformError::PlatformError;
};

// A real number that cannot be turned into an integer or that is not finite.
struct InvalidOperation : PlatformError {
    InvalidOperation() : PlatformError("Invalid floating point operation") {}
    using PlatformError::PlatformError;
};

// Input that would need more memory or time than a desktop program may take.
struct TooLarge : PlatformError {
    using PlatformError::PlatformError;
};

// The user pressed Cancel in a long command's progress dialog.
struct Cancelled : PlatformError {
    Cancelled() : PlatformError("Cancelled.") {}
    using PlatformError::PlatformError;
};

}  // namespace tess
