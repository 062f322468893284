#include "platform/standins/stand_in_os_bridge.hpp"

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw OsBridgeError("no activity on the desktop: " + what);
}

}  // namespace

OsObjectId StandInOsBridge::FindClass(const std::string& className) {
    Fail("class " + className);
}
OsObjectId StandInOsBridge::GetStaticObjectField(OsObjectId, const std::string& field) {
    Fail("field " + field);
}
OsObjectId StandInOsBridge::NewObject(const std::string& className, const std::vector<OsValue>&) {
    Fail("object " + className);
}
void StandInOsBridge::Call(OsObjectId, const std::string& method, const std::vector<OsValue>&) {
    Fail(method);
}
std::string StandInOsBridge::CallString(OsObjectId, const std::string& method, const std::vector<OsValue>&) {
    Fail(method);
}

}  // namespace platform
