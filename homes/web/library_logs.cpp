#include "platform/library_logs.hpp"

namespace platform {

// In a browser the libraries' lines go to the page's console, where nobody playing sees them.
void RouteLibraryLogs() {}

}  // namespace platform
