// Checks the web build's compatibility headers (compat/libcxx13) against what the standard library
// gives natively: floating-point to_chars / from_chars and the coroutine support library. Built by
// the web build and run under node by the parity tests; exits 1 and names every case that failed.
#include <charconv>
#include <cmath>
#include <coroutine>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace {

int failures = 0;

// Prints the failed case and carries on, so a single run can report several failures.
void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// An error from to_chars becomes "<error>", which equals none of the expected texts, so the case
// fails in Expect.
template <class Real, class... Format>
std::string Text(Real value, Format... format) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return result.ec == std::errc{} ? std::string(buffer, result.ptr) : "<error>";
}

void ToChars() {
    struct Case {
        std::string got, expected;
    };
    // Without a precision, to_chars gives the shortest text that reads back as the same value, so
    // 1/3 has 16 digits as a double and 8 as a float. With precision 2, 123.456 is rounded to
    // 123.46.
    const Case cases[] = {
        {Text(0.1, std::chars_format::scientific), "1e-01"},
        {Text(0.1f, std::chars_format::scientific), "1e-01"},
        {Text(1.0 / 3), "0.3333333333333333"},
        {Text(1.0f / 3), "0.33333334"},
        {Text(std::numeric_limits<float>::max(), std::chars_format::scientific), "3.4028235e+38"},
        {Text(16777216.0f, std::chars_format::scientific), "1.6777216e+07"},
        {Text(-2.5e-7, std::chars_format::scientific), "-2.5e-07"},
        {Text(123.456, std::chars_format::fixed, 2), "123.46"},
        {Text(0.5, std::chars_format::fixed), "0.5"},
        {Text(1e300, std::chars_format::scientific), "1e+300"},
    };
    for (const Case& c : cases) Expect(c.got == c.expected, "to_chars gave " + c.got + ", not " + c.expected);

    // 0.125 needs five characters, so three cannot hold it.
    char tiny[3];
    Expect(std::to_chars(tiny, tiny + sizeof tiny, 0.125).ec == std::errc::value_too_large,
           "to_chars into a short buffer reports value_too_large");
}

// used is how many characters from_chars must consume, measured from the pointer it returns. The
// value is compared only when success is expected, since from_chars leaves it unchanged on an
// error.
template <class Real>
void Read(const std::string& text, std::chars_format format, std::errc ec, std::size_t used, Real expected) {
    Real value = -1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
    const bool ok = result.ec == ec && std::size_t(result.ptr - text.data()) == used &&
                    (ec != std::errc{} || value == expected || (std::isinf(expected) && value == expected));
    Expect(ok, "from_chars of \"" + text + "\"");
}

void FromChars() {
    const auto general = std::chars_format::general;
    Read<float>("0.1", general, std::errc{}, 3, 0.1f);
    Read<float>("1e-3", general, std::errc{}, 4, 1e-3f);
    // Reading stops at the first character that cannot belong to the number: the x is left, after
    // six characters.
    Read<double>("12.5e3x", general, std::errc{}, 6, 12500.0);
    // A hexadecimal prefix is not recognised, so just the 0 before the x is read; the signed case
    // below also takes the minus, which makes two characters.
    Read<double>("0x10", general, std::errc{}, 1, 0.0);
    Read<double>("-0x10", general, std::errc{}, 2, -0.0);
    // Fixed format takes no exponent, so reading ends after the 1.
    Read<double>("1e5", std::chars_format::fixed, std::errc{}, 1, 1.0);
    Read<double>("inf", general, std::errc{}, 3, std::numeric_limits<double>::infinity());
    // from_chars accepts neither a leading plus nor a leading space, and an empty text holds no
    // number; the returned pointer stays at the start.
    Read<float>("+1", general, std::errc::invalid_argument, 0, 0.0f);
    Read<float>(" 1", general, std::errc::invalid_argument, 0, 0.0f);
    Read<float>("", general, std::errc::invalid_argument, 0, 0.0f);
    Read<double>("1e400", general, std::errc::result_out_of_range, 5, 0.0);
    // Rounded once, straight to float: through double this text would round to the float below.
    Read<float>("1.00000005960464477539062500001", general, std::errc{}, 31, 1.00000012f);
}

// A minimal generator handle. It has no destructor, so whoever holds it must call destroy() on the
// handle.
struct Task {
    struct promise_type {
        int value = 0;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the frame alive, so done() and the promise can still be read
        // after the last step.
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(int v) {
            value = v;
            return {};
        }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Task Count(int* destroyed) {
    struct Guard {
        int* count;
        ~Guard() { ++*count; }
    } guard{destroyed};
    co_yield 1;
    co_yield 2;
}

void Coroutines() {
    int destroyed = 0;
    Task task = Count(&destroyed);
    Expect(!task.handle.done() && task.handle.promise().value == 0, "a routine waits at its start");
    task.handle.resume();
    Expect(task.handle.promise().value == 1, "the first step runs up to its first yield");
    // The second resume reaches the yield of 2; the third runs off the end, which destroys guard
    // and leaves 2 in the promise.
    task.handle.resume();
    task.handle.resume();
    Expect(task.handle.done() && task.handle.promise().value == 2, "a routine ends after its last step");
    const auto address = std::coroutine_handle<>::from_address(task.handle.address());
    Expect(address == task.handle && bool(address), "a handle survives its address");
    task.handle.destroy();
    // The count already became 1 when the body ended, so destroy() must not raise it again.
    Expect(destroyed == 1, "destroying the frame runs its locals' destructors");
    std::noop_coroutine().resume();
    Expect(!std::noop_coroutine().done(), "the no-op routine never ends");
}

}  // namespace

int main() {
    ToChars();
    FromChars();
    Coroutines();
    if (failures == 0) std::printf("compatibility headers: all cases agree\n");
    return failures == 0 ? 0 : 1;
}
