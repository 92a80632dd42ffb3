/*
 * Turns layer names into ids made only of a-z, 0-9 and single underscores. It also gives a list of
 * layers distinct ids, in list order, by numbering each repeat of an id already handed out.
 */
#include "models/map_layer_id.h"

#include "models/map_compiler_models.h"

#include <QSet>

namespace formloom {

QString safeLayerId(QStringView name)
{
    const QString lower = name.toString().toLower();
    QString id;
    id.reserve(lower.size());
    bool pendingSeparator = false;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // The isEmpty check drops separators before the first kept character, and a pending
            // separator is only written once a letter or digit follows, so none trails: "
            // Roads--Main!" gives "roads_main".
            if (pendingSeparator && !id.isEmpty())
                id += QLatin1Char('_');
            pendingSeparator = false;
            id += c;
        } else {
            pendingSeparator = true;
        }
    }
    return id.isEmpty() ? QStringLiteral("layer") : id;
}

std::vector<QString> uniqueLayerIds(const std::vector<MapLayerSource>& layers)
{
    std::vector<QString> ids;
    ids.reserve(layers.size());
    QSet<QString> taken;
    for (const MapLayerSource& layer : layers) {
        const QString base = safeLayerId(layer.id);
        QString id = base;
        // n starts at 2 and climbs until the id is free, so even a numbered id can be bumped
        // again: safe ids "roads", "roads", "roads_2" give "roads", "roads_2", "roads_2_2".
        for (int n = 2; taken.contains(id); ++n)
            id = base + QLatin1Char('_') + QString::number(n);
        taken.insert(id);
        ids.push_back(id);
    }
    return ids;
}

} // namespace formloom
