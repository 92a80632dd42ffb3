#pragma once
// KVX map packages: a ZIP archive of one JSON data file per layer ("layers/<id>.json") and
// "manifest.json" last. Writing packs layers; reading gives them back, with line and polygon
// geometry simplified for display unless the full geometry is asked for. Stateless: any
// instance serves.
#include "core/date_time.h"
#include "core/user_error.h"
#include "models/map_compiler_models.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>

#include <cstddef>
#include <vector>

namespace formloom {

// The writer refuses the layers it was given (none, a bad label field, a number without a
// JSON form) or cannot encode them.
class KvxStateError : public UserError {
public:
    using UserError::UserError;
};

// The file read is not a package this reader can read.
class KvxFormatError : public UserError {
public:
    using UserError::UserError;
};

// Which geometry a read gives the layers.
enum class KvxGeometry {
    DisplaySimplified, // lines and polygons simplified for display
    Full               // as stored
};

class KvxPackageService {
public:
    // The name of the worker threads that read packages.
    static constexpr const char* kDecoderThreadName = "Lumecarta KVX decoder";

    // Writes the layers as a package at `path` (".kvx" appended unless it ends so, in any
    // case) on a fresh background worker; the future yields the path written or rethrows
    // the failure. The file is replaced atomically; nothing is written on a failure.
    QFuture<QString> exportPackage(std::vector<MapLayerSource> layers, QString path, QString packageName) const;

    // The same on the calling thread, created at `createdAt` (UTC). Returns the path
    // written. Throws KvxStateError when the layers cannot be packed and FileWriteError
    // when the file cannot be written.
    QString writePackage(const std::vector<MapLayerSource>& layers, const QString& path, const QString& packageName,
                         const DateTime& createdAt) const;

    // The archive bytes of a package of `layers`. Throws KvxStateError.
    QByteArray encodePackage(const std::vector<MapLayerSource>& layers, const QString& packageName,
                             const DateTime& createdAt) const;

    // Reads the package at `path` on a fresh worker named kDecoderThreadName, with display
    // simplification; the future yields the layers or rethrows the failure.
    QFuture<std::vector<MapLayerSource>> open(QString path) const;

    // Reads the layer at `layerIndex` of the list open() gives for `path` on a fresh
    // worker, with its geometry in full (for writing it again).
    QFuture<MapLayerSource> openLayerInFull(QString path, std::size_t layerIndex) const;

    // Reads the package at `path` on the calling thread. Throws FileReadError and
    // KvxFormatError.
    std::vector<MapLayerSource> readPackage(const QString& path,
                                            KvxGeometry geometry = KvxGeometry::DisplaySimplified) const;

    // Reads one layer, as readPackage would give it at `layerIndex`, in full, without
    // decoding the features of the others. Throws KvxFormatError when there is no such layer.
    MapLayerSource readLayer(const QString& path, std::size_t layerIndex) const;

    // Reads package bytes; `sourcePath` becomes every layer's source path.
    static std::vector<MapLayerSource> decodePackage(QByteArray bytes, const QString& sourcePath, KvxGeometry geometry);

    // The destination path with ".kvx" appended unless it already ends so (in any case).
    static QString packagePath(const QString& path);
};

} // namespace formloom
