// Exceptions of the preset-file code: each carries its message text.
#pragma once

#include <exception>
#include <string>

// An exception here owns its message text and hands out a pointer into it, so the result of what()
// must not outlive the object. The kinds declared at the end add no state, only a distinct type to
// catch, and a handler for QZ_Exception takes each of them.
class QZ_Exception : public std::exception
{
public:
    explicit QZ_Exception(std::string msg) : message(std::move(msg)) {}
    QZ_Exception(const QZ_Exception&) = default;
    ~QZ_Exception() override = default;
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// The inherited constructor is explicit. The macro omits the closing semicolon, so each use
// supplies it.
#define QZ_DECLARE_EXCEPTION(Name)                                                                 \
    class Name : public QZ_Exception                                                               \
    {                                                                                              \
    public:                                                                                        \
        using QZ_Exception::QZ_Exception;                                                          \
    }

QZ_DECLARE_EXCEPTION(FormatException);
QZ_DECLARE_EXCEPTION(IndexOutOfBoundsException);
QZ_DECLARE_EXCEPTION(NotStandardConformException);
QZ_DECLARE_EXCEPTION(NullPointerException);
QZ_DECLARE_EXCEPTION(ValueNotSetException);
QZ_DECLARE_EXCEPTION(ValueTypeException);
