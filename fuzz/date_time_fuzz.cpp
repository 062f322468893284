// Date, time and number texts in each culture the game formats with; what parses must format and
// parse back to the same value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/culture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static const char* const NAMES[] = {"en-US", "de-DE", "fr-FR", "xx-XX"};
    const platform::Culture& culture = platform::Culture::Get(input.PickValueInArray(NAMES));
    const auto kind = input.ConsumeBool() ? platform::DateTimeKind::Utc : platform::DateTimeKind::Local;
    // The picks above take their bytes from the end of the input, so the text is its leading part.
    const std::string text = input.ConsumeRemainingBytesAsString();

    if (auto when = culture.ParseDateTime(text, kind)) {
        // Both parses use the same kind, and only whole seconds are compared, so a fraction of a
        // second that the text form does not carry is no failure.
        auto back = culture.ParseDateTime(culture.FormatDateTime(*when), kind);
        if (!back || back->Ticks() / platform::TimeSpan::TICKS_PER_SECOND !=
                         when->Ticks() / platform::TimeSpan::TICKS_PER_SECOND)
            std::abort();
    }
    if (auto n = culture.ParseInt64(text)) {
        // The comparison is between optionals, so a formatted number that no longer parses aborts
        // just like one that changed.
        if (culture.ParseInt64(culture.FormatInteger(*n)) != n) std::abort();
    }
    culture.ParseInt32(text);
    // Infinity and NaN are not formatted again, and a finite value is only run through, not
    // compared.
    if (auto f = culture.ParseFloat(text); f && std::isfinite(*f))
        culture.ParseFloat(culture.FormatFloat(*f));
    return 0;
}
