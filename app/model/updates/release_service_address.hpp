#pragma once
// The release service the update check asks: the build option
// QUARN_RELEASE_SERVICE_URL, an https origin without a trailing slash, or
// empty when the build names none.

#include <string_view>

namespace app::updates {

std::string_view release_service_address();

}  // namespace app::updates
