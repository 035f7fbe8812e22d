#pragma once

#include <QString>

#include <optional>
#include <utility>

// The one way library/ and notes/ report a failure: a value, or the user-facing reason the step failed.
// It is shaped like C++23's std::expected<T, QString>, which this project cannot use yet: clang 14, which
// builds the fuzzer, does not accept GCC 12's <expected>.
namespace base {

// The reason of a failed step, ready to show to the user ("Cannot create file "…". Permission denied").
struct Failure {
    QString message;
};

inline Failure failure(QString message)
{
    return Failure{std::move(message)};
}

template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failed) : m_error(std::move(failed.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const & { return *m_value; }
    const T *operator->() const { return &*m_value; }

    // The reason; empty on success.
    const QString &error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failed) : m_ok(false), m_error(std::move(failed.message)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString &error() const { return m_error; }

private:
    bool m_ok = true;
    QString m_error;
};

} // namespace base
