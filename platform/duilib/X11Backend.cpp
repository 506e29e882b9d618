#include "Backend.h"

namespace DuiLib {

std::unique_ptr<Backend> createX11Backend()
{
    return nullptr;
}

}  // namespace DuiLib
