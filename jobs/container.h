// The container format: how a cipher component is set up for a container,
// and how containers made from the window are named.
#pragma once

#include <ctime>
#include <string>

#include "crypto/crypt_component.h"

namespace jobs {

// The fixed initialisation vector text of every container.
inline constexpr const char* kContainerIv = "6028405561870946";
inline constexpr const char* kContainerExtension = ".orvlomre";

// Applies the container settings to a fresh instance: AES, CBC, 256-bit key
// from the SHA-256 digest of `password`, the fixed vector.
void SetUpContainerCipher(crypto::CryptComponent& crypt, const std::string& password);

// folder + "/" + file-name part of `sourceFile` + "_yyyy.mm.dd.hh.nn.ss" of
// `localTime` + ".orvlomre".
std::string ContainerName(const std::string& folder, const std::string& sourceFile,
                          const std::tm& localTime);

}  // namespace jobs
