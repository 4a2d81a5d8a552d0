// The sans face built into the program, for a system where fontconfig finds no font at all
// (a bare container, a chroot, a rescue system): Liberation Sans, whose widths are those the
// dialog templates are laid out for. Its licence (the SIL Open Font License 1.1) is built in
// beside it.
#pragma once

#include <span>
#include <string_view>

namespace aqx {

std::span<const unsigned char> EmbeddedFace();
std::string_view EmbeddedFaceLicense();

}  // namespace aqx
