/*
 * Keeps the product name in one function-local string, which starts as the program's short file
 * name until SetProductName replaces it.
 */
#include "platform/core/product.h"

#include <cerrno>  // program_invocation_short_name

namespace aqx {
namespace {

std::string& Name() {
    static std::string name = program_invocation_short_name;
    return name;
}

}  // namespace

void SetProductName(std::string_view name) {
    Name() = name;
}

const std::string& ProductName() {
    return Name();
}

}  // namespace aqx
