/*
 * Hands each libFuzzer input to the property-list check and returns 0.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Vexoran::Fuzzing::propertyList (data, size);
    return 0;
}
