// Strict reading of a request's JSON object: only the fields a call knows, each of its type and within
// its range, so that bad input is refused with the field it came from before anything is done.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace games {

// The largest whole number every client (JavaScript's doubles included) reads exactly.
inline constexpr std::int64_t MAX_SAFE_WHOLE = (std::int64_t{1} << 53) - 1;

// A request that cannot be taken: its HTTP status, a reason code and words for a person.
class Refusal : public std::runtime_error {
  public:
    Refusal(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status(status), code(std::move(code)) {}
    int status;
    std::string code;
};

// Parses a body as one JSON object; 400 "bad-json" otherwise.
nlohmann::json ParseJsonObject(const std::string& body);

class JsonFields {
  public:
    // 400 "unknown-field" for a field not in `known`.
    JsonFields(const nlohmann::json& object, std::span<const char* const> known);
    JsonFields(const nlohmann::json& object, std::initializer_list<const char*> known)
        : JsonFields(object, std::span<const char* const>(known.begin(), known.size())) {}

    std::int64_t Whole(const char* name, std::int64_t low, std::int64_t high) const;
    std::optional<std::int64_t> OptionalWhole(const char* name, std::int64_t low, std::int64_t high) const;
    double Real(const char* name, double low, double high) const;
    std::string Text(const char* name, std::size_t maxBytes) const;
    const nlohmann::json& Array(const char* name, std::size_t minSize, std::size_t maxSize) const;
    bool Has(const char* name) const { return _object.contains(name); }

  private:
    const nlohmann::json& Field(const char* name) const;
    const nlohmann::json& _object;
};

// A whole number from a JSON value already picked out (an array's element), with the same checks.
std::int64_t WholeValue(const nlohmann::json& value, const std::string& name, std::int64_t low,
                        std::int64_t high);

}  // namespace games
