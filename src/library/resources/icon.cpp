// The library's icon "KWTALKER": two plugs joined by a lane of bits.
#include "library/resources/library_resources.h"

namespace brisk::resources {
namespace {

// clang-format off
constexpr const char* kRows[] = {
    "                ",
    "  bbbb    bbbb  ",
    " bwwwwb  bwwwwb ",
    " bw..wb  bw..wb ",
    " bw..wb  bw..wb ",
    " bwwwwb  bwwwwb ",
    "  bbbb    bbbb  ",
    "   gg      gg   ",
    "   gg      gg   ",
    "   gyyyyyyyyg   ",
    "   g y y y yg   ",
    "   gyyyyyyyyg   ",
    "   gg      gg   ",
    "   gggggggggg   ",
    "                ",
    "                ",
};
// clang-format on

constexpr IconResource kIcon = {16, 16, kRows};

}  // namespace

void registerIcon(HINSTANCE instance) { RegisterIcon(instance, "KWTALKER", &kIcon); }

}  // namespace brisk::resources
