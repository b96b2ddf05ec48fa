// Programs built without a desktop backend (the tools, the tests): they run
// headless, and asking for the desktop says so.
#include "platform/backend.h"

namespace plat {

TBackend* OpenDesktopBackend() {
    front::Fail("this program was built without a desktop backend");
    return nullptr;
}

}  // namespace plat
