#include "platform/standins/stand_in_os_bridge.hpp"

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw OsBridgeError("no activity on the desktop: " + what);
}

}  // namespace

OsObjectId DesktopOsBridge::FindClass(const std::string& className) {
    Fail("class " + className);
}
OsObjectId DesktopOsBridge::GetStaticObjectField(OsObjectId, const std::string& field) {
    Fail("field " + field);
}
OsObjectId DesktopOsBridge::NewObject(const std::string& className, const std::vector<OsValue>&) {
    Fail("object " + className);
}
void DesktopOsBridge::Call(OsObjectId, const std::string& method, const std::vector<OsValue>&) {
    Fail(method);
}
std::string DesktopOsBridge::CallString(OsObjectId, const std::string& method, const std::vector<OsValue>&) {
    Fail(method);
}

}  // namespace platform
