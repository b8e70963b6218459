// Skin settings brought back into the ranges their descriptors give.
#include "QZ_ViewControl.h"

#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Looks the setting up in a fresh table from getProperties and writes the corrected number through
// the descriptor's value pointer, straight into the control's field; setProperty is not called.
bool QZ_ViewControl::clampProperty(const char* propertyName)
{
    if (!propertyName)
        return false;
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int count = getProperties(table);
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        const QZ_PropertyDescriptor& d = table[i];
        // Written as a negation so that a NaN bound also skips the entry; std::clamp needs ordered
        // limits.
        if (!d.value || !(d.min <= d.max) || std::strncmp(d.name, propertyName, sizeof d.name) != 0)
            continue;
        if (d.type == QZ_PropertyDescriptor::kFloat)
        {
            float* field = static_cast<float*>(d.value);
            // NaN is tested first because std::clamp would hand it back unchanged.
            const float kept = std::isnan(*field) ? d.defaultValue : std::clamp(*field, d.min, d.max);
            if (kept != *field)
            {
                QZ_STD::trace("%s: %s %f is out of range, kept to %f", name, d.name, static_cast<double>(*field),
                              static_cast<double>(kept));
                *field = kept;
                changed = true;
            }
        }
        else if (d.type == QZ_PropertyDescriptor::kInt && !d.names)
        {
            auto* field = static_cast<std::int32_t*>(d.value);
            // Limits round inward: 0.5 to 3.7 becomes 1 to 3, so 4 is kept to 3.
            const auto low = static_cast<std::int32_t>(std::ceil(d.min));
            const auto high = static_cast<std::int32_t>(std::floor(d.max));
            // A range holding no whole number crosses over: 1.2 to 1.8 gives low 2, high 1;
            // std::max then makes both 2.
            const std::int32_t kept = std::clamp(*field, low, std::max(low, high));
            if (kept != *field)
            {
                QZ_STD::trace("%s: %s %d is out of range, kept to %d", name, d.name, static_cast<int>(*field),
                              static_cast<int>(kept));
                *field = kept;
                changed = true;
            }
        }
    }
    return changed;
}
