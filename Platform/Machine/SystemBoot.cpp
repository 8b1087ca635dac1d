/*
 * Builds the boot configuration from the driver image found beside this library and a callback
 * that creates the boards. The callback runs when the boot asks for devices, so the machine
 * description is not read earlier.
 */
#include "Platform/Machine/SystemBoot.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "Platform/Board/Machine.h"
#include "Platform/Files/SystemRoot.h"

namespace ztc::machine {

namespace {

// The folder of this library, where the build and the install put the driver plug-in too.
std::filesystem::path LibraryFolder() {
  // Looking up a function of this library yields the path of the file that contains it.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SystemBootConfiguration), &info) != 0 && info.dli_fname != nullptr) {
    return std::filesystem::path(info.dli_fname).parent_path();
  }
  return {};
}

}  // namespace

ks::BootConfiguration SystemBootConfiguration() {
  ks::BootConfiguration configuration;
  const auto folder = LibraryFolder();
  configuration.driverImage = folder / "libTressil.so";
  // If neither name exists, the unprefixed one stays in the configuration.
  if (!std::filesystem::exists(configuration.driverImage)) configuration.driverImage = folder / "Tressil.so";
  configuration.serviceName = "TRESSIL";
  configuration.devices = [] {
    std::vector<std::shared_ptr<hw::IPciDevice>> devices;
    for (auto& device : board::CreateMachineDevices(ztc::SystemRoot())) devices.push_back(std::move(device));
    return devices;
  };
  return configuration;
}

void UseSystemBoot() {
  static std::once_flag installed;
  // Concurrent callers wait until the first has installed the configuration; later calls change
  // nothing.
  std::call_once(installed, [] { ks::SetDefaultBootConfiguration(SystemBootConfiguration()); });
}

}  // namespace ztc::machine
