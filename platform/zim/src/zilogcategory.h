#pragma once

// The categories of the library's debug lines, as ziSetLogFilter() names them.
namespace ziLogCategory {

constexpr const char* net = "zim.net";
constexpr const char* device = "zim.device";
constexpr const char* connection = "zim.connection";

} // namespace ziLogCategory
