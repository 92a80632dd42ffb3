#pragma once
// The texts of the Data Viewer's package commands: file names made safe, layer names made
// unique, the names a package gets from its path, the status line after an open and the
// lines of the layer information dialog.
#include "models/map_compiler_models.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace formloom::package_command_texts {

// `text` with every run of < > : " / \ | ? * turned into one "_", trimmed; "field_data" when empty.
QString safeFileName(const QString& text);
// A readable name of the coordinate system `crsText` describes.
QString describeCrs(const std::optional<QString>& crsText);
// The name a single-layer package's layer takes: the path's last segment ('/' separates)
// without a trailing ".kvx" in any letter case.
QString layerBaseName(const QString& path);
// The package name an open into an empty window sets: the path after its final '/' or '\'
// without a trailing ".kvx" in any letter case.
QString packageNameOf(const QString& path);
// `name` when no name in `taken` equals it, else "<base> N" with the smallest N >= 2 that
// none does; a blank name counts as "Layer".
QString uniqueLayerName(const QString& name, const QStringList& taken);
// "n layer(s) added · t total layer(s) loaded."
QString layersAddedStatus(qsizetype added, qsizetype total);
// The seven lines of the layer information dialog, joined by line breaks.
QString layerInformation(const MapLayerSource& layer);

} // namespace formloom::package_command_texts
