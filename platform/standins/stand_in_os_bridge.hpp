// The desktop has no activity to reach: every call fails, starting with the first.
#pragma once

#include "platform/os_bridge.hpp"

namespace platform {

class StandInOsBridge : public OsBridge {
  public:
    qv::Result<OsObjectId> FindClass(const std::string& className) override;
    qv::Result<OsObjectId> GetStaticObjectField(OsObjectId classId, const std::string& field) override;
    qv::Result<OsObjectId> NewObject(const std::string& className, const std::vector<OsValue>& args) override;
    qv::Status Call(OsObjectId object, const std::string& method, const std::vector<OsValue>& args) override;
    qv::Result<std::string> CallString(OsObjectId object, const std::string& method,
                                       const std::vector<OsValue>& args) override;
    void Release(OsObjectId) override {}
};

}  // namespace platform
