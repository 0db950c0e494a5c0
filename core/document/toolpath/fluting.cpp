/*
 * Gives the two fluting enums their text form through the JSON layer's enum_name.
 */
#include "core/document/toolpath/fluting.hpp"

namespace core::project_store {

std::string_view to_str(FluteType type) { return core_types::json::enum_name(type); }

std::string_view to_str(FluteRampType type) { return core_types::json::enum_name(type); }

}  // namespace core::project_store
