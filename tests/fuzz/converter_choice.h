// The converter an input asks for: one byte picks one of the registry's entries.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace qarvo::fuzz {

inline std::string converterFor(std::uint8_t choice) {
  auto registry = converterRegistry();
  return std::string(registry[choice % registry.size()].id);
}

}  // namespace qarvo::fuzz
