#pragma once

namespace Vexoran
{
/** Copies host presets left in the user data folder into the legacy host folder, once per
    process and before the library first touches that folder. The copy itself arrives with the
    migration work; until then this is the place the library calls it from. */
void migrateLegacyPresetsOnce();
} // namespace Vexoran
