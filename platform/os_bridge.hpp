// The bridge to the operating system's objects (classes, the running activity, intents). Every object
// the bridge hands out is a handle that must be released; OsRef releases it on every path. A call that
// fails says why in its Result.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace platform {

using OsObjectId = std::uint64_t;  // 0 is no object

struct OsObjectArg {
    OsObjectId id = 0;
};
using OsValue = std::variant<bool, std::int32_t, std::int64_t, std::string, OsObjectArg>;

class OsBridge {
  public:
    virtual ~OsBridge() = default;
    virtual qv::Result<OsObjectId> FindClass(const std::string& className) = 0;
    virtual qv::Result<OsObjectId> GetStaticObjectField(OsObjectId classId, const std::string& field) = 0;
    virtual qv::Result<OsObjectId> NewObject(const std::string& className, const std::vector<OsValue>& args) = 0;
    virtual qv::Status Call(OsObjectId object, const std::string& method, const std::vector<OsValue>& args) = 0;
    virtual qv::Result<std::string> CallString(OsObjectId object, const std::string& method,
                                               const std::vector<OsValue>& args) = 0;
    virtual void Release(OsObjectId object) = 0;
};

// Owns one handle of the bridge and releases it when it goes.
class OsRef {
  public:
    OsRef() = default;
    OsRef(OsBridge& bridge, OsObjectId id) : _bridge(&bridge), _id(id) {}
    OsRef(OsRef&& other) noexcept : _bridge(other._bridge), _id(std::exchange(other._id, 0)) {}
    OsRef& operator=(OsRef&& other) noexcept {
        if (this != &other) {
            Reset();
            _bridge = other._bridge;
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    OsRef(const OsRef&) = delete;
    OsRef& operator=(const OsRef&) = delete;
    ~OsRef() { Reset(); }

    OsObjectId id() const { return _id; }
    OsObjectArg arg() const { return OsObjectArg{_id}; }

  private:
    void Reset() {
        if (_bridge && _id) _bridge->Release(_id);
        _id = 0;
    }
    OsBridge* _bridge = nullptr;
    OsObjectId _id = 0;
};

// The handle a bridge call handed out, owned from that moment; or why the call failed.
inline qv::Result<OsRef> Own(OsBridge& bridge, qv::Result<OsObjectId> handed) {
    if (!handed) return qv::Fail(handed.error());
    return OsRef(bridge, *handed);
}

}  // namespace platform
