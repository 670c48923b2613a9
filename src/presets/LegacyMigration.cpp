#include "presets/LegacyMigration.h"

#include <mutex>

namespace Vexoran
{
namespace
{
void migrateLegacyPresets() {}
} // namespace

void migrateLegacyPresetsOnce()
{
    static std::once_flag once;
    std::call_once (once, migrateLegacyPresets);
}
} // namespace Vexoran
