#include "StartupWarmup.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>

namespace orvanto {
namespace {

// Loads the OpenGL vendor library and the DRI driver beside it. Mesa ships its drivers as one
// file under several names, so loading the software one also readies the hardware ones.
// Handles are kept: the libraries are used for the rest of the run.
void loadGraphicsDriver() {
    void* vendor = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (vendor == nullptr) {
        return;
    }
    std::string folder;
    if (const char* configured = std::getenv("LIBGL_DRIVERS_PATH");
        configured != nullptr && *configured != '\0') {
        folder = configured;
        folder = folder.substr(0, folder.find(':'));
    } else {
        char origin[4096] = {};
        if (dlinfo(vendor, RTLD_DI_ORIGIN, origin) != 0) {
            return;
        }
        folder = std::string(origin) + "/dri";
    }
    dlopen((folder + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
}

} // namespace

StartupWarmup::StartupWarmup(Graphics graphics) : graphics_(graphics), thread_([this] { run(); }) {}

void StartupWarmup::run() {
    FcInit();
    if (graphics_ == Graphics::openGl && !cancelled_) {
        loadGraphicsDriver();
    }
}

StartupWarmup::~StartupWarmup() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace orvanto
