#pragma once

#include <optional>
#include <string>

namespace vessamar::platform {

// The current user's login name as the system reports it, in UTF-8, or
// nothing when it cannot be read or is not valid text.
std::optional<std::string> login_name();

}  // namespace vessamar::platform
