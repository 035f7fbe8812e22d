#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

// The one way library/ and notes/ report a failure: a value, or the whole user-facing message of the step that
// failed, built by the function that failed ("Cannot create file "…". Permission denied"), so a caller only
// shows it. It is shaped like C++23's std::expected<T, QString>, which this project cannot use yet: clang 14,
// which builds the fuzzer, does not accept GCC 12's <expected>.
namespace base {

struct Failure {
    QString message;
};

inline Failure failure(QString message)
{
    return Failure{std::move(message)};
}

// Asking a result for what it does not hold is a programming error: it stops the program with a clear text in
// every build, the optimised ones the tests run included, instead of reading an empty value or message.
inline void requireSuccess(bool ok, const QString &error)
{
    if (!ok) [[unlikely]]
        qFatal("Result::value() asked of a failure: %s", qUtf8Printable(error));
}

inline void requireFailure(bool ok)
{
    if (ok) [[unlikely]]
        qFatal("Result::error() asked of a success");
}

template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {}
    Result(Failure failed)
        : m_error(std::move(failed.message))
    {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T &value() const & { return checked(); }
    T &value() & { return checked(); }
    T &&value() && { return std::move(checked()); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    // Only on failure.
    const QString &error() const
    {
        requireFailure(ok());
        return m_error;
    }
    // The message on failure, else fallback (as std::expected::error_or).
    QString errorOr(const QString &fallback) const { return ok() ? fallback : m_error; }

private:
    const T &checked() const
    {
        requireSuccess(ok(), m_error);
        return *m_value;
    }
    T &checked()
    {
        requireSuccess(ok(), m_error);
        return *m_value;
    }

    std::optional<T> m_value;
    QString m_error;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failed)
        : m_ok(false)
        , m_error(std::move(failed.message))
    {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }

    // Only on failure.
    const QString &error() const
    {
        requireFailure(m_ok);
        return m_error;
    }
    QString errorOr(const QString &fallback) const { return m_ok ? fallback : m_error; }

private:
    bool m_ok = true;
    QString m_error;
};

} // namespace base
