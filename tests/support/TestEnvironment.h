#pragma once

#include <string>

namespace Vexoran::Testing
{
/** Points HOME and the XDG folders at a fresh temporary folder for this process. */
void redirectUserFolders();

/** The temporary home made by redirectUserFolders(). */
const std::string& temporaryHome();
} // namespace Vexoran::Testing
