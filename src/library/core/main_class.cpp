#include "library/core/main_class.h"

namespace brisk {

const char* const kMainClassName = "Kwtalker";
const char* const kMainTitle = "Brisklane By Tolvenhurst Version 2.1";

}  // namespace brisk
