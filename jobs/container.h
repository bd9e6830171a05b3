// How containers made from the window are named. (The cipher component
// turns a password into a container's key: ICryptComponent::SetContainerPassword.)
#pragma once

#include <ctime>
#include <string>

namespace jobs {

inline constexpr const char* kContainerExtension = ".orvlomre";

// folder + "/" + file-name part of `sourceFile` + "_yyyy.mm.dd.hh.nn.ss" of
// `localTime` + ".orvlomre".
std::string ContainerName(const std::string& folder, const std::string& sourceFile,
                          const std::tm& localTime);

}  // namespace jobs
