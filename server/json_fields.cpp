/*
 * Reads JSON values strictly and throws a Refusal with status 400 at the first thing wrong.
 * ParseJsonObject makes the object, and JsonFields wraps it and rejects unknown names at once. The
 * getters then go through Field for presence before they check type and range. JsonFields holds
 * only a reference, so the parsed object must outlive it.
 */
#include "server/json_fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace games {

namespace {

Refusal WrongType(const std::string& name, const char* what) {
    return Refusal(400, "bad-field", "'" + name + "' must be " + what);
}

}  // namespace

nlohmann::json ParseJsonObject(const std::string& body) {
    // With false as the last argument the parser reports bad input as a discarded value instead of
    // throwing its own exception.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded()) throw Refusal(400, "bad-json", "the body is not JSON");
    if (!value.is_object()) throw Refusal(400, "bad-json", "the body must be a JSON object");
    return value;
}

JsonFields::JsonFields(const nlohmann::json& object, std::span<const char* const> known) : _object(object) {
    if (!object.is_object()) throw Refusal(400, "bad-field", "an object was expected");
    for (const auto& [key, value] : object.items()) {
        const bool isKnown = std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; });
        if (!isKnown) throw Refusal(400, "unknown-field", "unknown field '" + key + "'");
    }
}

const nlohmann::json& JsonFields::Field(const char* name) const {
    const auto found = _object.find(name);
    if (found == _object.end()) throw Refusal(400, "missing-field", std::string("'") + name + "' is missing");
    return *found;
}

std::int64_t WholeValue(const nlohmann::json& value, const std::string& name, std::int64_t low,
                        std::int64_t high) {
    // The type comes from how the number was written: 3 passes, but 3.0 is a floating-point value
    // and is refused.
    if (!value.is_number_integer()) throw WrongType(name, "a whole number");
    // Checked before the conversion, which would wrap: 18446744073709551615 would turn into -1 and
    // could pass a range that allows it.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw Refusal(400, "out-of-range", "'" + name + "' is out of range");
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high)
        throw Refusal(400, "out-of-range",
                      "'" + name + "' must be in " + std::to_string(low) + ".." + std::to_string(high));
    return number;
}

std::int64_t JsonFields::Whole(const char* name, std::int64_t low, std::int64_t high) const {
    return WholeValue(Field(name), name, low, high);
}

std::optional<std::int64_t> JsonFields::OptionalWhole(const char* name, std::int64_t low,
                                                      std::int64_t high) const {
    // Only an absent field gives nullopt; one present as null goes on to Whole and is refused for
    // its type.
    if (!Has(name)) return std::nullopt;
    return Whole(name, low, high);
}

double JsonFields::Real(const char* name, double low, double high) const {
    const nlohmann::json& value = Field(name);
    if (!value.is_number()) throw WrongType(name, "a number");
    const double number = value.get<double>();
    // Whole numbers are accepted here too. The finite test is needed because a NaN would pass both
    // comparisons.
    if (!std::isfinite(number) || number < low || number > high)
        throw Refusal(400, "out-of-range", std::string("'") + name + "' is out of range");
    return number;
}

std::string JsonFields::Text(const char* name, std::size_t maxBytes) const {
    const nlohmann::json& value = Field(name);
    if (!value.is_string()) throw WrongType(name, "a string");
    const std::string& text = value.get_ref<const std::string&>();
    // Counts bytes, not characters: "é" in UTF-8 takes 2.
    if (text.size() > maxBytes) throw Refusal(400, "out-of-range", std::string("'") + name + "' is too long");
    return text;
}

// Checks only the number of entries; their types are left to the caller, for instance through
// WholeValue. The reference points into the parsed object.
const nlohmann::json& JsonFields::Array(const char* name, std::size_t minSize, std::size_t maxSize) const {
    const nlohmann::json& value = Field(name);
    if (!value.is_array()) throw WrongType(name, "an array");
    if (value.size() < minSize || value.size() > maxSize)
        throw Refusal(400, "out-of-range",
                      std::string("'") + name + "' must hold " + std::to_string(minSize) + " to " +
                          std::to_string(maxSize) + " entries");
    return value;
}

}  // namespace games
