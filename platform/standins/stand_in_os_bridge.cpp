/*
 * Answers every request for an operating system object with an error that names the class, field,
 * object or method asked for, so callers take their failure path on the desktop.
 */
#include "platform/standins/stand_in_os_bridge.hpp"

namespace platform {

namespace {

qv::Error Fail(const std::string& what) {
    return qv::Fail("no activity on the desktop: " + what);
}

}  // namespace

qv::Result<OsObjectId> StandInOsBridge::FindClass(const std::string& className) {
    return Fail("class " + className);
}
qv::Result<OsObjectId> StandInOsBridge::GetStaticObjectField(OsObjectId, const std::string& field) {
    // The class id is ignored: FindClass hands none out, so there is nothing to look up.
    return Fail("field " + field);
}
qv::Result<OsObjectId> StandInOsBridge::NewObject(const std::string& className, const std::vector<OsValue>&) {
    return Fail("object " + className);
}
qv::Status StandInOsBridge::Call(OsObjectId, const std::string& method, const std::vector<OsValue>&) {
    return Fail(method);
}
qv::Result<std::string> StandInOsBridge::CallString(OsObjectId, const std::string& method,
                                                    const std::vector<OsValue>&) {
    return Fail(method);
}

}  // namespace platform
