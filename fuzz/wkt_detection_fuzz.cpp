// UTM zone detection on arbitrary coordinate-system texts.
#include "services/display_simplification.h"
#include "services/map_projection.h"

#include <cstdint>
#include <cstdlib>

using namespace formloom;

// Any text must get through detection without crashing; a detected UTM definition must name a zone
// from 1 to 60, or the fuzzer aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto utm = utmDefinitionFromWkt(text)) {
        if (utm->zone < 1 || utm->zone > 60)
            std::abort();
    }
    // The results are dropped, so these calls only have to finish on any text.
    wktParameter(text, u"central_meridian");
    viewerTolerance(text, std::vector<double>{0, 0, 1, 1});
    return 0;
}
